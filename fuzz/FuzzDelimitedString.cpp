// The delimited text list: split by the delimited-text rules and by an exact separator.
#include "FuzzSupport.h"
#include "classDelimitedString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the delimiter, the rest is the text.
    const char delimiter = char(data[0]);
    const std::string text(AsText(data + 1, size - 1));
    TDelimitedString list = TDelimitedString::FromText(text, delimiter);
    for (int i = -1; i <= list.Count(); ++i)
        list.GetItem(i);
    list.Join();
    list.QuotedValueList();

    TDelimitedString record = TDelimitedString::FromText(text, ',');
    record.QuotedValueList();
    TDelimitedString lines(text, "\r\n", '\n');
    lines.Join();
    return 0;
}
