#include "streamUtils.h"

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/dict.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "Streams.h"
#include "SysUtils.h"
#include "XmlHandles.h"

namespace {

void InitXmlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        LIBXML_TEST_VERSION
        xmlInitParser();
    });
}

struct TContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct TObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};


const char* const NullPacketMessage =
    "Ошибка SOAP:\nСервер ORACLE ответил нулевым пакетом.\nСообщите администратору.";
const char* const BadFormatMessage =
    "Ошибка SOAP:\nНекорректный формат ответа сервера ORASOAP.\nСообщите администратору.";

// Registers every "prefix=uri" pair; false when the library refuses one.
bool RegisterNamespaces(xmlXPathContext* context, const std::string& namespaces)
{
    size_t at = 0;
    while (true) {
        at = namespaces.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return true;
        size_t end = namespaces.find(' ', at);
        if (end == std::string::npos)
            end = namespaces.size();
        const std::string pair = namespaces.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        const std::string prefix = pair.substr(0, equals);
        const std::string uri = pair.substr(equals + 1);
        if (xmlXPathRegisterNs(context, BAD_CAST prefix.c_str(), BAD_CAST uri.c_str()) != 0)
            return false;
        at = end;
    }
}

std::string ReadWhole(TStream& source)
{
    source.SetPosition(0);
    std::string bytes(size_t(source.Size()), '\0');
    source.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - 48;
    if (c >= 'A' && c <= 'F')
        return c - 55;
    return -1;
}

class TIconv {
public:
    TIconv(const std::string& from, const std::string& to) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~TIconv()
    {
        if (Opened())
            iconv_close(cd_);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Opened() const { return cd_ != iconv_t(-1); }
    iconv_t Handle() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

struct TAnswerDocument::TDoc {
    TXmlDocHandle doc;
};

TAnswerDocument::TAnswerDocument(const char* answer, int64_t length) : doc_(std::make_unique<TDoc>()), length_(length)
{
    InitXmlOnce();
    if (length > 0 && length <= INT32_MAX)
        doc_->doc.reset(xmlReadMemory(answer, int(length), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

TAnswerDocument::~TAnswerDocument() = default;

bool TAnswerDocument::Parsed() const { return doc_->doc != nullptr; }

namespace {

const char* const TooLargeMessage =
    "Ошибка SOAP:\nОтвет сервера ORASOAP слишком велик для разбора.\nСообщите администратору.";

std::string TwiceMessage(const xmlChar* name)
{
    return Format("Ошибка SOAP:\nВ ответе сервера ORASOAP поле %s указано дважды.\nСообщите администратору.",
                  reinterpret_cast<const char*>(name));
}

std::string NestedMessage(const xmlChar* name)
{
    return Format("Ошибка SOAP:\nВ ответе сервера ORASOAP поле %s содержит другие поля.\nСообщите администратору.",
                  reinterpret_cast<const char*>(name));
}

// What the library reported last while it evaluated an expression.
struct TXPathError {
    int code = 0;
};

void KeepXPathError(void* data, xmlError* error)
{
    if (error)
        static_cast<TXPathError*>(data)->code = error->code;
}

bool IsMemoryError(int code) { return code == XML_ERR_NO_MEMORY || code == XPATH_MEMORY_ERROR; }

bool IsText(const xmlNode* node) { return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE; }

bool IsBlank(const xmlChar* text)
{
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

bool HasElementChild(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

// One walk over the elements below the nodes that an expression's head selects, in document
// order; it ends at the first element that no reader could take as it stands.
class TElementWalk {
public:
    explicit TElementWalk(const TWalkCallback& callback) : callback_(callback) {}

    // False when the walk found an element in error (the callback has had the message).
    bool Below(const xmlNode* head)
    {
        for (const xmlNode* entry = head->children; entry; entry = entry->next) {
            if (entry->type != XML_ELEMENT_NODE)
                continue;
            if (!HasElementChild(entry)) {
                // An entry that is there without a value still counts (an empty error number, an
                // empty RETURN): it gives its name with no text.
                if (!entry->children) {
                    callback_(Name(entry), nullptr);
                    continue;
                }
                if (!Field(entry, head))
                    return false;
                continue;
            }
            if (!Record(entry))
                return false;
        }
        return true;
    }

    // Every element that the expression selects, as the library gives them.
    void Each(const xmlNodeSet* nodes)
    {
        for (int i = 0; i < nodes->nodeNr; ++i) {
            const xmlNode* node = nodes->nodeTab[i];
            if (node->type != XML_ELEMENT_NODE || !node->children)
                continue;
            if (HasElementChild(node))
                callback_(Name(node), nullptr);
            else
                Value(node);
        }
    }

private:
    static const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

    // A row: its columns, each once, none holding elements.
    bool Record(const xmlNode* record)
    {
        callback_(Name(record), nullptr);
        // Rows mostly name their columns as the row before did, which had each once.
        bool asBefore = true;
        names_.clear();
        for (const xmlNode* column = record->children; column; column = column->next) {
            if (column->type != XML_ELEMENT_NODE) {
                if (IsText(column) && !IsBlank(column->content))
                    return Fail(NestedMessage(record->name));
                continue;
            }
            if (HasElementChild(column))
                return Fail(NestedMessage(column->name));
            const size_t k = names_.size();
            asBefore = asBefore && k < lastNames_.size() && lastNames_[k] == column->name;
            if (!asBefore)
                for (const xmlChar* name : names_)
                    if (xmlStrEqual(name, column->name))
                        return Fail(TwiceMessage(column->name));
            names_.push_back(column->name);
            if (column->children)
                Value(column);
        }
        names_.swap(lastNames_);
        return true;
    }

    // A value directly below the head; named once among the values there.
    bool Field(const xmlNode* field, const xmlNode* head)
    {
        if (NamedBefore(head, field))
            return Fail(TwiceMessage(field->name));
        Value(field);
        return true;
    }

    // Whether a value before this one under the same parent has its name (rows repeat by nature).
    static bool NamedBefore(const xmlNode* parent, const xmlNode* node)
    {
        for (const xmlNode* other = parent->children; other != node; other = other->next)
            if (other->type == XML_ELEMENT_NODE && xmlStrEqual(other->name, node->name) && !HasElementChild(other))
                return true;
        return false;
    }

    // The element's text, comments and processing instructions left out; an element with
    // nothing but those gives no call.
    void Value(const xmlNode* node)
    {
        const xmlNode* first = node->children;
        if (IsText(first) && !first->next) {
            callback_(Name(node), first->content ? reinterpret_cast<const char*>(first->content) : "");
            return;
        }
        text_.clear();
        bool any = false;
        for (const xmlNode* child = first; child; child = child->next) {
            if (IsText(child)) {
                any = true;
                if (child->content)
                    text_ += reinterpret_cast<const char*>(child->content);
            } else if (child->type == XML_ENTITY_REF_NODE) {
                any = true;
                TXmlText content(xmlNodeGetContent(child));
                if (content)
                    text_ += reinterpret_cast<const char*>(content.get());
            }
        }
        if (any)
            callback_(Name(node), text_.c_str());
    }

    bool Fail(const std::string& message)
    {
        callback_("MessageAnsi", message.c_str());
        return false;
    }

    const TWalkCallback& callback_;
    std::string text_;
    // Names of the columns of this row and of the row before; the library keeps one copy of
    // each name, so equal names are mostly the same pointer.
    std::vector<const xmlChar*> names_, lastNames_;
};

// Whether the node lies inside the other's subtree.
bool IsInside(const xmlNode* node, const xmlNode* other)
{
    for (const xmlNode* up = node->parent; up; up = up->parent)
        if (up == other)
            return true;
    return false;
}

// Whether the document may hold an element that the expression's last step names: every
// name of a parsed document is in its dictionary, so a name missing there selects nothing
// and the answer need not be searched for it.
bool MayHoldLastStep(const xmlDoc* doc, const std::string& expression)
{
    std::string name = expression.substr(expression.find_last_of('/') + 1);
    name.erase(0, name.find(':') + 1);
    if (!doc->dict || name.empty())
        return true;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return true;
    return xmlDictExists(doc->dict, BAD_CAST name.c_str(), int(name.size())) != nullptr;
}

} // namespace

int TAnswerDocument::Walk(const std::string& xpath, const std::string& namespaces, const TWalkCallback& callback) const
{
    xmlDoc* doc = doc_->doc.get();
    if (!doc) {
        callback("MessageAnsi", length_ <= 0 ? NullPacketMessage : BadFormatMessage);
        return -1;
    }
    std::unique_ptr<xmlXPathContext, TContextFree> context(xmlXPathNewContext(doc));
    if (!context) {
        callback("MessageAnsi", TooLargeMessage);
        return -1;
    }
    TXPathError error;
    context->error = KeepXPathError;
    context->userData = &error;
    if (!RegisterNamespaces(context.get(), namespaces))
        return 0;
    // "head//*": the head's nodes are few, and the elements below them are walked here; the
    // library would first gather all of them, one node set for the whole answer.
    static const std::string AllBelow = "//*";
    const bool below = xpath.size() > AllBelow.size() && xpath.compare(xpath.size() - 3, 3, AllBelow) == 0;
    const std::string expression = below ? xpath.substr(0, xpath.size() - 3) : xpath;
    if (!MayHoldLastStep(doc, expression))
        return 0;
    std::unique_ptr<xmlXPathObject, TObjectFree> result(
        xmlXPathEvalExpression(BAD_CAST expression.c_str(), context.get()));
    if (!result || (result->type == XPATH_NODESET && !result->nodesetval && IsMemoryError(error.code))) {
        // A refused expression gives nothing; an answer the library could not hold is an error.
        if (!IsMemoryError(error.code))
            return 0;
        callback("MessageAnsi", TooLargeMessage);
        return -1;
    }
    if (result->type != XPATH_NODESET || !result->nodesetval)
        return 0;
    const xmlNodeSet* nodes = result->nodesetval;
    TElementWalk walk(callback);
    if (!below) {
        walk.Each(nodes);
        return 0;
    }
    const xmlNode* last = nullptr;
    for (int i = 0; i < nodes->nodeNr; ++i) {
        const xmlNode* head = nodes->nodeTab[i];
        // A head inside the one before was walked with it.
        if (last && IsInside(head, last))
            continue;
        if (!walk.Below(head))
            return -1;
        last = head;
    }
    return 0;
}

int WalkAnswer(const char* answer, int64_t length, const std::string& xpath, const std::string& namespaces,
               const TWalkCallback& callback)
{
    return TAnswerDocument(answer, length).Walk(xpath, namespaces, callback);
}

void HexToBinaryStream(TStream& source, TStream& target)
{
    const std::string digits = ReadWhole(source);
    for (size_t i = 0; i < digits.size(); ++i)
        if (DigitValue(static_cast<unsigned char>(digits[i])) < 0)
            throw EConvertError(Format("Недопустимый символ в шестнадцатеричном тексте изображения: код %02X, "
                                       "позиция %d",
                                       unsigned(static_cast<unsigned char>(digits[i])), int(i + 1)));
    std::string bytes;
    bytes.reserve(digits.size() / 2 + 1);
    size_t i = 0;
    if (digits.size() % 2 == 1)
        bytes += char(DigitValue(static_cast<unsigned char>(digits[i++])));
    for (; i < digits.size(); i += 2)
        bytes += char(DigitValue(static_cast<unsigned char>(digits[i])) << 4 |
                      DigitValue(static_cast<unsigned char>(digits[i + 1])));
    target.WriteString(bytes);
}

void BinaryToHexStream(TStream& source, TStream& target)
{
    static const char digits[] = "0123456789ABCDEF";
    const std::string bytes = ReadWhole(source);
    std::string text;
    text.reserve(bytes.size() * 2 + 1);
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    text += '\0';
    target.WriteString(text);
}

void RecodeStream(TStream& source, TStream& target, const std::string& fromCodePage, const std::string& toCodePage)
{
    std::string input = ReadWhole(source);
    TIconv conversion(fromCodePage, toCodePage);
    if (!conversion.Opened())
        throw Exception(Format("error open iconv from %s to %s", fromCodePage, toCodePage));
    std::string output(input.size() * 2 + 16, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    size_t produced = 0;
    auto convert = [&](char** from, size_t* fromLeft) {
        while (true) {
            char* out = output.data() + produced;
            size_t outLeft = output.size() - produced;
            size_t rc = iconv(conversion.Handle(), from, fromLeft, &out, &outLeft);
            produced = output.size() - outLeft;
            if (rc != size_t(-1))
                return;
            if (errno == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            throw Exception(Format("invalid %s text at byte %d", fromCodePage, int(input.size() - inLeft + 1)));
        }
    };
    convert(&in, &inLeft);
    convert(nullptr, nullptr); // the end of a stateful code page
    output.resize(produced);
    target.WriteString(output);
}

std::string AnsiToOem(const std::string& text)
{
    static const std::string OemCodePage = "CP866";
    TIconv conversion("UTF-8", OemCodePage + "//TRANSLIT");
    if (!conversion.Opened())
        throw Exception(Format("error open iconv from %s to %s", std::string("UTF-8"), OemCodePage));
    std::string input = text;
    std::string output(input.size() + 16, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    size_t produced = 0;
    while (inLeft > 0) {
        char* out = output.data() + produced;
        size_t outLeft = output.size() - produced;
        size_t rc = iconv(conversion.Handle(), &in, &inLeft, &out, &outLeft);
        produced = output.size() - outLeft;
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
        } else {
            // A byte that is no UTF-8: one "?" for it, and on.
            if (produced == output.size())
                output.resize(output.size() * 2);
            output[produced++] = '?';
            ++in;
            --inLeft;
        }
    }
    output.resize(produced);
    return output;
}
