#include "streamUtils.h"

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "Streams.h"
#include "SysUtils.h"

namespace {

void InitXmlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        LIBXML_TEST_VERSION
        xmlInitParser();
    });
}

struct TDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct TObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct TXmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

void IgnoreXmlError(void*, xmlError*) {}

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
    std::unique_ptr<xmlDoc, TDocFree> doc;
};

TAnswerDocument::TAnswerDocument(const char* answer, int64_t length) : doc_(std::make_unique<TDoc>()), length_(length)
{
    InitXmlOnce();
    if (length > 0 && length <= INT32_MAX)
        doc_->doc.reset(xmlReadMemory(answer, int(length), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

TAnswerDocument::~TAnswerDocument() = default;

int TAnswerDocument::Walk(const std::string& xpath, const std::string& namespaces, const TWalkCallback& callback) const
{
    xmlDoc* doc = doc_->doc.get();
    if (!doc) {
        callback("MessageAnsi", length_ <= 0 ? NullPacketMessage : BadFormatMessage);
        return -1;
    }
    std::unique_ptr<xmlXPathContext, TContextFree> context(xmlXPathNewContext(doc));
    if (!context)
        return 0;
    context->error = IgnoreXmlError;
    if (!RegisterNamespaces(context.get(), namespaces))
        return 0;
    std::unique_ptr<xmlXPathObject, TObjectFree> result(xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context.get()));
    if (!result || !result->nodesetval)
        return 0;
    const xmlNodeSet* nodes = result->nodesetval;
    for (int i = 0; i < nodes->nodeNr; ++i) {
        const xmlNode* node = nodes->nodeTab[i];
        if (node->type != XML_ELEMENT_NODE || !node->children)
            continue;
        const xmlNode* first = node->children;
        const char* name = reinterpret_cast<const char*>(node->name);
        if (first->type == XML_ELEMENT_NODE) {
            callback(name, nullptr);
        } else if (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE) {
            callback(name, first->content ? reinterpret_cast<const char*>(first->content) : "");
        } else {
            std::unique_ptr<xmlChar, TXmlCharFree> content(xmlNodeGetContent(first));
            callback(name, content ? reinterpret_cast<const char*>(content.get()) : "");
        }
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
