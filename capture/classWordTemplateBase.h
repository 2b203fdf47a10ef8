#pragma once
// The print template printer: the template language (markers, notes, bookmarks),
// the order of its passes and its progress texts; the office suite is reached only
// through the virtual operations that the Word and the OpenOffice.org printers give.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FormSplash.h"
#include "System.h"

PLATFORM_EXCEPTION(EWordTemplateError, Exception)

// Values of the questionnaire being printed (the questionnaire window gives them).
std::string QuestionnaireFieldValue(const std::string& name);
std::string IndirectFieldValue(const std::string& name);

// What the printers read for a field: QuestionnaireFieldValue, or a table a test puts in its place.
std::string TemplateFieldValue(const std::string& name);
void SetTemplateFieldSource(std::function<std::string(const std::string&)> source);

class TWordTemplateBase : public TObject {
    PLATFORM_CLASS(TWordTemplateBase)
public:
    TWordTemplateBase();
    ~TWordTemplateBase() override;

    // Opens the template of the program folder, fills it, prints it and closes it.
    void PrintTemplate(const std::string& fileName);
    // The passes over the open document.
    void FillTemplate();

    // --- the operations of an office suite -----------------------------------
    // With an empty replacement: selects the next occurrence and answers whether there was
    // one. Otherwise replaces every occurrence of find as a whole name.
    virtual bool FindReplace(const std::string& find, const std::string& replacement) = 0;
    // Extends the selection to the right until its text ends with a character of
    // delimiters or extra, at most 100 steps; answers its text.
    virtual std::string ExtendToDelimiter(const std::string& delimiters, const std::string& extra, bool down) = 0;
    // Fills from the notes: kind 0 the "#?" notes, kind 1 the "#=" notes.
    virtual void ProcessNotes(int kind) = 0;
    virtual void ProcessBookmarks() = 0;
    // Closes without saving; IsOpen := false; no failure leaves it.
    virtual void Close() = 0;
    virtual bool Open(const std::string& fileName, bool visible) = 0;
    virtual void PrintDocument() = 0;
    // Puts the replacement in place of the first count characters of the selection.
    virtual void ReplaceFound(int count, const std::string& replacement) = 0;
    // After a failed print, the document closed: ends what the printer started.
    virtual void AfterFailure() {}

    // --- the name rules -------------------------------------------------------
    static std::string NormalizeQuotes(const std::string& text);
    std::string TakeUntilDelimiter(const std::string& text, const std::string& extra) const;
    std::string TrimTrailingDelimiters(const std::string& text, const std::string& extra) const;
    // Each answers the value and puts the name found into name.
    std::string FieldMarkerValue(const std::string& text, std::string& name) const;
    std::string ConstantValue(const std::string& text, std::string& name) const;
    std::string IndirectMarkerValue(const std::string& text, std::string& name) const;
    std::string BlankNoteValue(const std::string& text, std::string& name) const;
    std::string FieldNoteValue(const std::string& text, std::string& name) const;
    // Today in the short date format.
    static std::string DateText();

    std::string Delimiters = "\a\r\t]";
    bool IsOpen = false;
    std::string FilePath;
    int Counter = 0;
    TfmSplash* Splash = nullptr;

protected:
    // A value goes into the document as a stand-in that no pass reads as markup; the
    // stand-ins become the values when the passes are over.
    std::string Protect(const std::string& value);
    void PutValues();
    // The characters before the first of text with the name.
    static std::string After(const std::string& text, char mark);

private:
    void RunPass(const std::string& marker, const std::string& progress, const std::string& extra, int kind);
    std::map<std::string, std::string> values_;
};

// 0: the OpenOffice.org printer; 1: the Word printer; else null.
TWordTemplateBase* CreateWordTemplate(int kind);

// A character that can end a name as a word does: a letter, a digit or "_".
bool IsNameCharacter(char32_t c);
