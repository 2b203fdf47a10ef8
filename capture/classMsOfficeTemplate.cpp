/*
 * Fills a .doc template with values named in its comments and prints it through an office
 * connection used as Word. Open must succeed first, since the filling and printing steps use
 * WordApp without testing it. ProcessNotes finds the marked comments, gets a name and a value for
 * each and replaces the name's placeholder in the text. Office errors leave Open and PrintDocument
 * as EWordTemplateError.
 */
#include "classMsOfficeTemplate.h"

#include <QString>

#include "FormSplashWord.h"
#include "SysUtils.h"
#include "classOpenOfficeTemplate.h"

TMsOfficeTemplate::TMsOfficeTemplate()
{
    Splash = new TfmSplashWord(Application);
}

TMsOfficeTemplate::~TMsOfficeTemplate()
{
    delete Splash;
    Splash = nullptr;
    Close();
}

bool TMsOfficeTemplate::Open(const std::string& fileName, bool visible)
{
    if (IsOpen)
        throw EWordTemplateError("OLE сервер WinWord уже активен.\nПерезапустите программу.");
    std::shared_ptr<office::IOffice> office;
    try {
        // A missing hook, an office error and an empty result all lead to the same error below.
        office = OpenOfficeConnect ? OpenOfficeConnect() : nullptr;
    } catch (const office::OfficeError&) {
    }
    if (!office)
        throw EWordTemplateError("Ошибка подключения к OLE серверу WinWord");
    WordApp = std::make_unique<office::WordApplication>(office);
    // Set before the document opens, so after a failed opening another Open is refused until
    // Close.
    IsOpen = true;
    // The extension is replaced: act.dot is looked for as act.doc under the program's folder.
    FilePath = ExtractFilePath(ExecutablePath()) + ChangeFileExt(fileName, ".doc");
    try {
        WordApp->Visible = visible;
        if (!FileExists(FilePath))
            throw office::OfficeError("no such file");
        WordApp->DocumentsOpen(FilePath, false, false, false, "", "", true);
    } catch (const office::OfficeError&) {
        // Word stays until the printer is deleted; the office process the program started ends now.
        if (OpenOfficeDisconnect)
            OpenOfficeDisconnect();
        throw EWordTemplateError("Ошибка открытия файла:\n" + FilePath + "\nВозможно он уже открыт в программе WinWord.");
    }
    return true;
}

bool TMsOfficeTemplate::FindReplace(const std::string& find, const std::string& replacement)
{
    // An empty replacement finds the text without changing it, so it cannot be used to delete.
    return WordApp->Selection().FindExecute(find, true, replacement,
                                            replacement.empty() ? office::wdReplaceNone : office::wdReplaceAll);
}

// Grows the selection until its last character is a stop: by lines while down is true, then by
// words once a line step adds nothing. QString compares whole characters, where a UTF-8 byte could
// be half a Cyrillic letter. It gives up when a move fails or after 100 rounds, and returns what
// is selected.
std::string TMsOfficeTemplate::ExtendToDelimiter(const std::string& delimiters, const std::string& extra, bool down)
{
    const QString stops = QString::fromStdString(delimiters + extra);
    office::WordSelection& selection = WordApp->Selection();
    for (int round = 0; round < 100; ++round) {
        const std::string text = selection.Text();
        const QString t = QString::fromStdString(text);
        if (!t.isEmpty() && stops.contains(t.back()))
            break;
        if (down) {
            if (selection.MoveDown(office::wdLine, 1, office::wdExtend) != 1)
                break;
            if (selection.Text() == text)
                down = false;
            continue;
        }
        if (selection.MoveRight(office::wdWord, 1, office::wdExtend) != 1)
            break;
    }
    return selection.Text();
}

void TMsOfficeTemplate::ReplaceFound(int count, const std::string& replacement)
{
    WordApp->Selection().ReplaceStart(count, replacement);
}

// With kind 0 and the name X1, "#?<X1>" in the comments becomes "##", in all places at once, and
// "VX1" in the text becomes the value. The pane is switched to the comments for the note and back
// for the text.
void TMsOfficeTemplate::ProcessNotes(int kind)
{
    const std::string marker = kind == 0 ? "#?" : "#=";
    for (int round = 0; round < 10000; ++round) {
        WordApp->SplitSpecial = office::wdPaneComments;
        if (!FindReplace(marker, ""))
            break;
        ++Counter;
        if (Splash)
            Splash->SetProgressText("Обрабатываются примечания ...\n" + IntToStr(Counter));
        const std::string text = ExtendToDelimiter(Delimiters, "", true);
        std::string name;
        const std::string value = kind == 0 ? BlankNoteValue(text, name) : FieldNoteValue(text, name);
        // The note is not found again: its marker and placeholder become "##" (its marker
        // alone when it has no placeholder in the brackets).
        if (name.empty() || !FindReplace(marker + "<" + name + ">", "##")) {
            // The selection has grown past the marker, so the marker is found again before its two
            // characters are replaced.
            FindReplace(marker, "");
            ReplaceFound(int(marker.size()), "##");
        }
        WordApp->SplitSpecial = office::wdPaneNone;
        if (!name.empty())
            FindReplace("V" + name, Protect(value));
    }
    WordApp->SplitSpecial = office::wdPaneNone;
}

void TMsOfficeTemplate::ProcessBookmarks() {}

void TMsOfficeTemplate::PrintDocument()
{
    try {
        WordApp->PdfUrl = PdfFile.empty() ? std::string() : office::FileUrl(PdfFile);
        WordApp->PrintOut(false);
    } catch (const office::OfficeError&) {
        throw EWordTemplateError("Ошибка печати.\nПроверьте настройки принтера.");
    }
}

void TMsOfficeTemplate::Close()
{
    if (IsOpen && WordApp) {
        try {
            // The changes are dropped, so the template file keeps its markers. Errors are
            // swallowed because the destructor calls Close, and WordApp is released either way.
            WordApp->Quit(office::wdDoNotSaveChanges);
        } catch (...) {
        }
        WordApp.reset();
    }
    IsOpen = false;
}

void TMsOfficeTemplate::AfterFailure()
{
    if (OpenOfficeDisconnect)
        OpenOfficeDisconnect();
}
