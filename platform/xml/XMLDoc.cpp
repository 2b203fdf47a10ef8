/*
 * Parses XML with libxml2 and copies it into a tree of IXMLNode, so nothing of the library's
 * document is needed once Parse returns. The file constructor and FromText both end in Parse,
 * which raises EDOMParseError for text it cannot use. The document owns its nodes in nodes_; root_
 * and the child lists hold plain pointers into it. Lookups walk those lists in order and change
 * nothing.
 */
#include "XMLDoc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "SysUtils.h"
#include "XmlHandles.h"

void TXmlDocFree::operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
// xmlFree follows whatever allocator the library was set up with, which plain free might not
// match.
void TXmlTextFree::operator()(xmlChar* text) const { xmlFree(text); }

namespace {

// The library gives null for a missing string; it becomes an empty one here.
std::string Utf8(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

void InitParser()
{
    // A local static is initialized once, even when several threads arrive together.
    static const bool once = [] {
        LIBXML_TEST_VERSION
        xmlInitParser();
        return true;
    }();
    (void)once;
}

} // namespace

bool IXMLNode::Is(const std::string& lowerName) const { return lowerName_ == lowerName; }

bool IXMLNode::HasAttribute(const std::string& name) const
{
    for (const auto& [k, v] : attributes_)
        if (k == name)
            return true;
    return false;
}

// An absent attribute and an empty one both give an empty string; HasAttribute tells them apart.
std::string IXMLNode::Attributes(const std::string& name) const
{
    for (const auto& [k, v] : attributes_)
        if (k == name)
            return v;
    return {};
}

// Looks at direct children alone. The argument must already be lower-case: "page" finds a PAGE
// tag, "Page" finds nothing.
IXMLNode* IXMLNode::FindNode(const std::string& lowerName) const
{
    for (IXMLNode* c : children_)
        if (c->Is(lowerName))
            return c;
    return nullptr;
}

TXMLDocument::TXMLDocument(const std::string& fileName) : fileName_(fileName)
{
    if (!FileExists(fileName))
        throw EDOMParseError("The system cannot locate the object specified: " + fileName,
                             EDOMParseError::FileNotFound, fileName);
    std::string bytes;
    try {
        bytes = LoadFileBytes(fileName);
    } catch (const Exception& e) {
        // A file that exists but cannot be read gets the same code as a missing one, with the
        // reader's own message.
        throw EDOMParseError(e.Message, EDOMParseError::FileNotFound, fileName);
    }
    Parse(bytes, fileName);
}

std::unique_ptr<TXMLDocument> TXMLDocument::FromText(const std::string& text)
{
    std::unique_ptr<TXMLDocument> doc(new TXMLDocument);
    doc->Parse(text, "");
    return doc;
}

TXMLDocument::~TXMLDocument() = default;

void TXMLDocument::Parse(const std::string& bytes, const std::string& where)
{
    InitParser();
    // No network, no external entities: a form file is read as it stands.
    TXmlDocHandle doc(xmlReadMemory(bytes.data(), int(bytes.size()), where.c_str(), nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* err = xmlGetLastError();
        std::string text = err && err->message ? Trim(err->message) : "not a well-formed document";
        if (err && err->line > 0)
            text += Format(" (line %d)", err->line);
        // The library keeps its last error until the next one; the text is ours now.
        xmlResetLastError();
        throw EDOMParseError(text, EDOMParseError::BadDocument);
    }
    xmlNode* rootElement = xmlDocGetRootElement(doc.get());
    if (!rootElement)
        throw EDOMParseError("the document has no root element", EDOMParseError::BadDocument);

    // A work list in place of recursion, so deep nesting does not use up the stack.
    std::vector<std::pair<xmlNode*, IXMLNode*>> pending;
    auto make = [&](xmlNode* x) {
        // Nodes are held by pointer, so their addresses stay good while the vector grows.
        nodes_.push_back(std::make_unique<IXMLNode>());
        IXMLNode* n = nodes_.back().get();
        n->name_ = Utf8(x->name);
        n->lowerName_ = AnsiLowerCase(n->name_);
        for (xmlAttr* a = x->properties; a; a = a->next) {
            // The library returns a new string with entities resolved; the handle frees it even if
            // storing the copy throws.
            TXmlText value(xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
            n->attributes_.emplace_back(Utf8(a->name), Utf8(value.get()));
        }
        // Joins the element's own text and CDATA pieces; text inside child elements stays with
        // them.
        for (xmlNode* c = x->children; c; c = c->next)
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
                n->text_ += Utf8(c->content);
        pending.emplace_back(x, n);
        return n;
    };
    root_ = make(rootElement);
    for (size_t i = 0; i < pending.size(); ++i) {
        // The pair is copied, not referenced: make appends to pending and may move its storage.
        auto [x, n] = pending[i];
        for (xmlNode* c = x->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                n->children_.push_back(make(c));
    }
}
