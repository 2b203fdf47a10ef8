#pragma once
// An in-memory text document behind the office interface, for the tests of the
// template language: a body text, bookmarks, text fields and a printer.

#include <functional>
#include <map>

#include "OfficeDocument.h"

namespace office {

// A bookmark over the body's characters [Start, End) (UTF-16 positions).
struct FakeBookmark {
    std::string Name;
    int Start = 0, End = 0;
};

struct FakeDocumentContent {
    std::string Body;                               // paragraphs end with "\r"
    std::vector<FakeBookmark> Bookmarks;
    std::vector<TextField> Fields;
    std::string Printer = "PDF";
};

// What a fake document did, kept after the document is gone.
struct FakeDocumentLog {
    std::vector<std::string> Printed;   // the body text at every print
    std::vector<PropertyValues> Searches;
    int FindFirstCalls = 0;
    bool Closed = false;
};

class FakeOffice : public IOffice {
public:
    // Templates by file URL.
    std::map<std::string, FakeDocumentContent> Files;
    std::shared_ptr<FakeDocumentLog> Log = std::make_shared<FakeDocumentLog>();
    // The content of the document last loaded, as it is now.
    std::shared_ptr<FakeDocumentContent> Current;
    // Called with the name of each call (and its text, after a blank); may raise to make it fail.
    std::function<void(const std::string&)> OnCall;

    std::unique_ptr<IDocument> LoadComponentFromURL(const std::string& url,
                                                    const PropertyValues& arguments) override;
};

} // namespace office
