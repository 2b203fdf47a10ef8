#pragma once
// The stream helpers of the server road: an XPath walk over a server answer with a callback
// per element, pictures as hexadecimal text, and code-page conversion of streams and texts.
// The program's own ("ANSI") texts are UTF-8; the OEM code page is CP866.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TStream;

// For each element the walk selects: its local name and its text (comments and processing
// instructions left out), null when it holds elements. The callback carries its own context,
// so two walks in two threads each report only to their own.
using TWalkCallback = std::function<void(const char* name, const char* text)>;

// Walks the elements that the XPath expression selects, in document order. namespaces:
// "prefix=uri" pairs separated by blanks. An expression "head//*" is read as entries below
// each head node: an entry holding elements is a row, whose columns each come once and hold
// none; an empty column gives no call, an empty entry its name with a null text. Answers 0,
// or -1 when the bytes are no XML document or are not whole as above (a column twice, a
// column in a column, an answer the library cannot hold): then the last call was
// "MessageAnsi" with the message for the operator. An expression or a namespace list that
// the library refuses gives no call and answers 0.
int WalkAnswer(const char* answer, int64_t length, const std::string& xpath, const std::string& namespaces,
               const TWalkCallback& callback);

// An answer parsed once for several walks (a fault walk, then a result walk), each as WalkAnswer.
class TAnswerDocument {
public:
    TAnswerDocument(const char* answer, int64_t length);
    ~TAnswerDocument();
    TAnswerDocument(const TAnswerDocument&) = delete;
    TAnswerDocument& operator=(const TAnswerDocument&) = delete;

    int Walk(const std::string& xpath, const std::string& namespaces, const TWalkCallback& callback) const;
    // Whether the bytes were an XML document.
    bool Parsed() const;

private:
    struct TDoc;
    std::unique_ptr<TDoc> doc_;
    int64_t length_;
};

// The whole source (hexadecimal digits "0"-"9", "A"-"F") as bytes at the target's position;
// an odd count makes the first digit a byte of its own. Raises EConvertError on any other
// character and then writes nothing.
void HexToBinaryStream(TStream& source, TStream& target);
// The whole source as upper-case hexadecimal text, high digit first, and one zero byte.
void BinaryToHexStream(TStream& source, TStream& target);
// The whole source converted between the code pages; raises Exception when the conversion
// cannot be opened ("error open iconv from %s to %s") or the source is not of its code page.
void RecodeStream(TStream& source, TStream& target, const std::string& fromCodePage, const std::string& toCodePage);
// The program's text in the OEM code page; a character that page lacks becomes its nearest
// form or "?".
std::string AnsiToOem(const std::string& text);
