#pragma once
// The part of an office suite's document model that the print templates use: the
// calls of a text document over the suite's object bridge. Two backs stand behind it:
// LibreOffice over UNO (LibreOffice.h) and an in-memory document for tests (FakeOffice.h).
// Texts are UTF-8; paragraph ends read as "\r", as in the template language.

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace office {

// A failure of a call into the office suite (the bridge's automation error).
class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named value of an argument list ("com.sun.star.beans.PropertyValue").
using PropertyVariant = std::variant<int, bool, std::string>;
struct PropertyValue {
    std::string Name;
    PropertyVariant Value;
};
using PropertyValues = std::vector<PropertyValue>;

// A found text range with a cursor on it.
class ITextRange {
public:
    virtual ~ITextRange() = default;
    virtual std::string String() = 0;
    virtual void SetString(const std::string& text) = 0;
    // Moves the end by count characters; answers false when it could not.
    virtual bool GoRight(int count, bool extend) = 0;
    virtual void CollapseToStart() = 0;
    // Moves the end to the end of its paragraph (of its table cell) in one step; answers
    // false when the range cannot.
    virtual bool GoToEndOfParagraph() = 0;
};

// A text field of the document; notes (annotations) carry a content.
struct TextField {
    bool IsAnnotation = false;
    std::string Content;
};

class IDocument {
public:
    virtual ~IDocument() = default;
    // A replace descriptor with SearchRegularExpression false and the text; null when not found.
    virtual std::unique_ptr<ITextRange> FindFirst(const std::string& text) = 0;
    // The dispatcher's ".uno:ExecuteSearch" on the document's frame with these arguments.
    virtual void ExecuteSearch(const PropertyValues& arguments) = 0;
    // Replaces every occurrence of find (case ignored, as the dispatcher's search ignores it)
    // by the replacement as it stands; answers how many. With wholeName not where a letter, a
    // digit or "_" goes on from an end of find that is one itself ("V1" never inside "V12").
    virtual int ReplaceAll(const std::string& find, const std::string& replacement, bool wholeName) = 0;
    virtual int BookmarkCount() = 0;
    virtual std::string BookmarkName(int index) = 0;
    virtual void SetBookmarkText(int index, const std::string& text) = 0;
    // Every text field in the order the document enumerates them.
    virtual std::vector<TextField> TextFields() = 0;
    // The printer the document prints on; empty when there is none.
    virtual std::string PrinterName() = 0;
    virtual void Print(const PropertyValues& arguments) = 0;
    // Exports the document as PDF (writer_pdf_Export) to a file URL.
    virtual void StorePdf(const std::string& url) = 0;
    // The whole body text, for tests and checks.
    virtual std::string Text() = 0;
    virtual void Close() = 0;
};

// The office suite: its desktop.
class IOffice {
public:
    virtual ~IOffice() = default;
    // LoadComponentFromURL (url, "_blank", 0, arguments); raises OfficeError when it fails.
    virtual std::unique_ptr<IDocument> LoadComponentFromURL(const std::string& url,
                                                            const PropertyValues& arguments) = 0;
};

// A file URL of a local path, every character that needs it encoded.
std::string FileUrl(const std::string& path);

} // namespace office
