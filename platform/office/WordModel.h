#pragma once
// A small Word-like object model ("Word.Application") over an office document: the
// members the Word template printer calls, with Word's constants. The comments pane is the
// document's notes, held here while the document is open (a template is never saved).

#include <memory>
#include <string>
#include <vector>

#include "OfficeDocument.h"

namespace office {

constexpr int wdLine = 5, wdWord = 2, wdExtend = 1, wdPaneComments = 15, wdPaneNone = 0;
constexpr int wdReplaceNone = 0, wdReplaceAll = 2, wdDoNotSaveChanges = 0;

class WordApplication;

class WordSelection {
public:
    explicit WordSelection(WordApplication& word) : word_(word) {}
    // Find.Execute: the next occurrence as a whole word (Replace 0), or every one (Replace 2).
    bool FindExecute(const std::string& findText, bool matchWholeWord, const std::string& replaceWith, int replace);
    std::string Text();
    int MoveDown(int unit, int count, int extend);
    int MoveRight(int unit, int count, int extend);
    // Puts text in place of the first count characters of the selection.
    void ReplaceStart(int count, const std::string& text);

private:
    friend class WordApplication;
    WordApplication& word_;
    std::unique_ptr<ITextRange> range_; // in the text
    int note_ = -1, start_ = 0, end_ = 0; // in the comments pane
};

class WordApplication {
public:
    explicit WordApplication(std::shared_ptr<IOffice> office) : office_(std::move(office)), selection_(*this) {}
    bool Visible = false;
    // Documents.Open: raises OfficeError when the file cannot be opened.
    void DocumentsOpen(const std::string& fileName, bool confirmConversions, bool readOnly, bool addToRecentFiles,
                       const std::string& passwordDocument, const std::string& passwordTemplate, bool revert);
    WordSelection& Selection() { return selection_; }
    // ActiveWindow.View.SplitSpecial.
    int SplitSpecial = wdPaneNone;
    // ActiveDocument.PrintOut (Background); raises OfficeError when there is no printer.
    void PrintOut(bool background);
    // Where PrintOut writes a PDF file instead, when set.
    std::string PdfUrl;
    void Quit(int saveChanges);
    IDocument* ActiveDocument() { return document_.get(); }
    std::vector<std::string>& Comments() { return comments_; }

private:
    std::shared_ptr<IOffice> office_;
    std::unique_ptr<IDocument> document_;
    std::vector<std::string> comments_;
    WordSelection selection_;
};

} // namespace office
