// The XML document reader of the form descriptions: any bytes give a document or EDOMParseError.
#include "FuzzSupport.h"
#include "XMLDoc.h"

namespace {
size_t Walk(const IXMLNode* node, int depth)
{
    size_t seen = node->NodeName().size() + node->Text().size();
    seen += node->Attributes("Name").size() + node->HasAttribute("Caption");
    if (depth < 64)
        for (const IXMLNode* child : node->ChildNodes())
            seen += Walk(child, depth + 1);
    node->FindNode("page");
    return seen;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto doc = TXMLDocument::FromText(std::string(AsText(data, size)));
        Check(doc->DocumentElement() != nullptr);
        Walk(doc->DocumentElement(), 0);
    } catch (const EDOMParseError&) {
    }
    return 0;
}
