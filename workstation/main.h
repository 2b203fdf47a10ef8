#pragma once
// The main window: the frame of the questionnaire windows, with the program's
// menu, tool bar and the status bar that shows a running request.

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

#include "ActnList.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "Menus.h"

class TDataSet;
class TMemoryStream;
class TThread;

class TMainForm : public TForm {
    PLATFORM_CLASS(TMainForm)
public:
    explicit TMainForm(TComponent* owner);

    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* FileNewItem;
    TMenuItem* FileOpenItem;
    TMenuItem* N1;
    TMenuItem* FileExitItem;
    TMenuItem* Window1;
    TMenuItem* Help1;
    TMenuItem* N2;
    TMenuItem* HelpAboutItem;
    TToolBar* ToolBar2;
    TStatusBar* StatusBar;
    TActionList* ActionList1;
    TAction* FileNew1;
    TAction* FileOpen1;
    TAction* FileExit1;
    TAction* HelpAbout1;
    TAction* aSetting;

    // The thread that loads a saved questionnaire now; none when idle.
    TThread* OpenThread = nullptr;

    void FileNew1Execute(TObject* sender);
    void FileOpen1Execute(TObject* sender);
    void FileExit1Execute(TObject* sender);
    void HelpAbout1Execute(TObject* sender);
    void aSettingExecute(TObject* sender);
    void N2Click(TObject* sender);
    void FileNew1Update(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void StatusBarDrawPanel(TStatusBar* bar, int panel, QPainter& canvas, const QRect& rect);
    // The application's hint (the long part of the hint under the mouse) in the request panel,
    // while the status bar shows hints; meant for the application's hint event.
    void ShowHint(const std::string& hint);

    // Shows the questionnaire window of that title, making it when needed: "Новая анкета"
    // makes a new questionnaire, any other title opens the saved one by its key.
    void OpenQuestionnaire(const std::string& title);
    // Starts loading the saved questionnaire whose key follows "ID:" in the title; its
    // window is made when the load completes. One load at a time. A window of the same
    // key is brought forward instead, unless it is the one being replaced.
    void OpenByKey(const std::string& title, const TForm* replacing = nullptr);
    // The columns of a questionnaire to read, the dates as texts "DD.MM.YYYY".
    std::string QuestionnaireSelectList() const;
    void OpenThreadDone(TObject* sender);

private:
    // Widens the column lists with the columns of the chosen form description.
    void ExtendColumnLists();
    // The questionnaire window that holds this key's record and is not closing; null when none.
    TForm* WindowOfKey(int64_t key, const TForm* except) const;
    void ReportOpenFailure(const std::string& title, const std::string& formName, const Exception& e);
};

// The title of a new questionnaire's window.
extern const char* const NewQuestionnaireTitle;

// All questionnaire columns and the date columns: each name followed by a blank, the
// names separated by ","; widened with the chosen form's columns before each open.
extern std::string AnketaColumns;
extern std::string AnketaDateColumns;
// Puts both lists back to the columns of the questionnaire view.
void ResetAnketaColumns();

// Opens the questionnaire of that title again through the main window (after "Применить"),
// in a new window even while the one it replaces is still open.
void OpenSavedQuestionnaire(const std::string& title, const TForm* replacing = nullptr);
// The window title of a questionnaire record: surname, first name and patronymic, " (ID:",
// the key and ")".
std::string QuestionnaireTitle(TDataSet* dataSet);
// The key that the up to ten characters after the first "ID:" of a title begin with (with no
// "ID:", the characters from the third on); false when they begin with no digit.
bool QuestionnaireKey(const std::string& title, int64_t& key);

// The largest picture in bytes that may be stored: the size chosen in the settings, 0 when none.
int GetImageSizeLimit();
// A picture within the limit is accepted; a larger one is refused with a message.
bool CheckImageSize(int64_t size);
bool CheckImageStreamSize(TMemoryStream* stream);

// The areas of the screens without their task bars, and that of the primary screen.
std::vector<QRect> ScreenAreas();
QRect PrimaryScreenArea();
// A stored window placement as it stands while the window can be taken by its title on one of the
// screens; otherwise centred on the primary screen, no larger than it.
QRect PlaceOnScreens(const QRect& stored, const std::vector<QRect>& screens, const QRect& primary);

extern TMainForm* MainForm;
