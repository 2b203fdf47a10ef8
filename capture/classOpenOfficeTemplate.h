#pragma once
// The template printer over OpenOffice.org's object bridge (LibreOffice here).

#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "OfficeDocument.h"
#include "classWordTemplateBase.h"

class TOpenOfficeTemplate : public TWordTemplateBase {
    PLATFORM_CLASS(TOpenOfficeTemplate)
public:
    TOpenOfficeTemplate();
    ~TOpenOfficeTemplate() override;

    bool FindReplace(const std::string& find, const std::string& replacement) override;
    std::string ExtendToDelimiter(const std::string& delimiters, const std::string& extra, bool down) override;
    void ProcessNotes(int kind) override;
    void ProcessBookmarks() override;
    void Close() override;
    bool Open(const std::string& fileName, bool visible) override;
    void PrintDocument() override;
    void ReplaceFound(int count, const std::string& replacement) override;
    void AfterFailure() override;

    static std::string FileUrl(const std::string& path);
    static office::PropertyValue MakePropertyValue(const std::string& name, office::PropertyVariant value);
    // The 19 arguments of the dispatcher's search that replaces every occurrence.
    static office::PropertyValues SearchArguments(const std::string& find, const std::string& replacement);

    // When set, the filled document goes into this PDF file instead of to the printer.
    std::string PdfFile;

    std::shared_ptr<office::IOffice> ServiceManager;
    std::unique_ptr<office::IDocument> Document;
    std::unique_ptr<office::ITextRange> FoundRange;
    // The length of the text that FoundRange was found as.
    int FoundLength = 0;

private:
    // Reads the found text and the rest of its paragraph into Stretch, once for each find.
    bool ReadStretch();
    std::string SearchedFor;
    // Names of markers whose rounds are over, with their replacements.
    std::vector<std::pair<QString, std::string>> Pending;
    QString Stretch;
    bool HasStretch = false;
};

// Gives the office suite: LibreOffice by default; tests put in another one. Raises
// office::OfficeError (or answers null) when there is none.
extern std::function<std::shared_ptr<office::IOffice>()> OpenOfficeConnect;
// Called after a failed print, so that an office process the program started ends.
extern std::function<void()> OpenOfficeDisconnect;
