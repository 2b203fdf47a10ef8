#pragma once
// The template printer for Word templates: Word's calls, made on our Word-like object
// model over the same office (LibreOffice here).

#include "WordModel.h"
#include "classWordTemplateBase.h"

class TMsOfficeTemplate : public TWordTemplateBase {
    PLATFORM_CLASS(TMsOfficeTemplate)
public:
    TMsOfficeTemplate();
    ~TMsOfficeTemplate() override;

    bool FindReplace(const std::string& find, const std::string& replacement) override;
    std::string ExtendToDelimiter(const std::string& delimiters, const std::string& extra, bool down) override;
    void ProcessNotes(int kind) override;
    void ProcessBookmarks() override;
    void Close() override;
    bool Open(const std::string& fileName, bool visible) override;
    void PrintDocument() override;
    void ReplaceFound(int count, const std::string& replacement) override;
    void AfterFailure() override;

    // When set, the filled document goes into this PDF file instead of to the printer.
    std::string PdfFile;

    std::unique_ptr<office::WordApplication> WordApp;
};
