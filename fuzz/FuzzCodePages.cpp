// The CP866 / UTF-8 conversions: the program's stream recoding and OEM texts, the dBASE
// reader's OEM texts and the emulator's text codec. Round trips must come back.
#include "FuzzSupport.h"
#include "OemText.h"
#include "Streams.h"
#include "TextCodec.h"
#include "streamUtils.h"

namespace {
void Recode(std::string_view text, const char* from, const char* to)
{
    TMemoryStream source, target;
    source.WriteBuffer(text.data(), int64_t(text.size()));
    source.SetPosition(0);
    try {
        RecodeStream(source, target, from, to);
    } catch (const Exception&) {
        // not a text of that code page
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = AsText(data, size);
    const std::string owned(text);

    Recode(text, "CP866", "UTF-8");
    Recode(text, "UTF-8", "CP866");
    AnsiToOem(owned);

    const std::string ansi = OemToAnsiText(text);
    std::string oem;
    Check(AnsiToOemText(ansi, oem) && oem == text); // every OEM byte has its character
    if (AnsiToOemText(text, oem))
        Check(OemToAnsiText(oem) == text);

    orawsv::ConvertEncoding(text, "UTF-8", "IBM866");
    orawsv::ConvertEncoding(text, "IBM866", "UTF-8");
    const std::string clean = orawsv::SanitizeUtf8(text);
    Check(orawsv::SanitizeUtf8(clean) == clean);
    orawsv::XmlEscape(clean);
    orawsv::XmlNameOfColumn(text);
    orawsv::UpperUtf8(text);
    orawsv::LowerUtf8(text);
    orawsv::Trim(text);

    std::string bytes;
    Check(orawsv::DecodeHex(orawsv::HexUpper(data, size), bytes) && bytes == text);
    orawsv::DecodeHex(text, bytes);
    if (!text.empty()) // the empty text is no Base64 to the emulator
        Check(orawsv::Base64Decode(orawsv::Base64Encode(text), bytes) && bytes == text);
    orawsv::Base64Decode(text, bytes);

    TMemoryStream hex, binary;
    hex.WriteBuffer(text.data(), int64_t(text.size()));
    hex.SetPosition(0);
    try {
        HexToBinaryStream(hex, binary);
    } catch (const EConvertError&) {
    }
    return 0;
}
