/*
 * Runs the application's main MDI window and opens questionnaires in its child windows. A new
 * questionnaire is built at once on a one-row local table. A stored one is fetched by a background
 * thread into a local table named after its key, and its window is built when the thread ends.
 * While OpenThread is set, no second load starts and the opening actions are disabled. Two global
 * column lists, extended from the form's description, decide what is asked of the server. The
 * window's placement is kept between runs, and titles carry the key by which a questionnaire is
 * found again.
 */
#include "main.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "DataOraSoap.h"
#include "CHILDWIN.h"
#include "DataLorSQLite.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "FormOpenDialog.h"
#include "FormSettings.h"
#include "Pelorin.h"
#include "FormUserLogin.h"
#include "SQLiteQuery.h"
#include "Streams.h"
#include "SysUtils.h"
#include "ThreadExecSql.h"
#include "about2.h"
#include "classApplicationStore.h"
#include "classFormFiles.h"
#include "classLogger.h"
#include "classXmlFormDesigner.h"
#include "frameEditFormDesigner.h"

TMainForm* MainForm = nullptr;

namespace {

// Small pictures of the tool bar, drawn so that no picture file is needed.
QIcon DrawToolIcon(char kind)
{
    QPixmap pix(18, 18);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1.4));
    // Any letter other than "n" and "o" draws the gear; the tool bar passes "s" for it.
    switch (kind) {
    case 'n': // a new page
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 11, 15));
        p.drawLine(QPointF(6, 6), QPointF(12, 6));
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
        break;
    case 'o': // a folder
        p.setBrush(QColor(0xF2, 0xC9, 0x4C));
        p.drawRect(QRectF(1.5, 5.5, 15, 10));
        p.drawRect(QRectF(1.5, 3.5, 6, 2));
        break;
    default: // a gear
        p.setBrush(QColor(0x9F, 0xB4, 0xCF));
        p.drawEllipse(QPointF(9, 9), 6.5, 6.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(9, 9), 2.5, 2.5);
        break;
    }
    return QIcon(pix);
}

// Reads the form's ActionList1, so the list must be created before the first action. A null
// shortcut leaves the action without a key.
TAction* MakeAction(TMainForm* form, const char* name, const char* caption, const char* hint,
                    const char* shortcut)
{
    auto* a = new TAction(form);
    a->SetName(name);
    a->SetActionList(form->ActionList1);
    a->SetCaption(caption);
    a->SetHint(hint);
    if (shortcut)
        a->SetShortCut(TextToShortCut(shortcut));
    return a;
}

// Every questionnaire window is asked before the program ends; one that is to stay keeps the program.
bool QuestionnairesMayClose(const TForm* frame)
{
    // The first window that refuses ends the loop, so the ones after it are not asked. Windows
    // already closing are passed over.
    for (int i = 0; i < frame->MDIChildCount(); ++i)
        if (auto* child = dynamic_cast<TMDIChild*>(frame->MDIChildren(i)); child && !child->Closing() && !child->MayClose())
            return false;
    return true;
}

// A tool button's hint: its action's, the key that runs the action named in the tool tip.
std::string HintWithShortCut(const TAction* action)
{
    // "Создать|Создать новую анкету" with Ctrl+N becomes "Создать (Ctrl+N)|Создать новую анкету".
    // A hint without a bar serves as both parts: "Настройки (F11)|Настройки".
    std::string hint = GetShortHint(action->Hint());
    if (action->ShortCut())
        hint += " (" + QKeySequence(QKeyCombination::fromCombined(action->ShortCut())).toString().toStdString() + ")";
    return hint + "|" + GetLongHint(action->Hint());
}

// The caption is used only when no action is given; with an action it is ignored.
TMenuItem* MakeItem(TComponent* owner, const char* name, TAction* action, const char* caption = "")
{
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    if (action)
        item->SetAction(action);
    else
        item->SetCaption(caption);
    return item;
}

} // namespace

// The order of building matters: the action list comes before the actions, and the actions before
// the menu items and tool buttons that take them.
TMainForm::TMainForm(TComponent* owner) : TForm(owner)
{
    SetName("MainForm");
    SetCaption(Application->Title);
    SetFormStyle(fsMDIForm);
    Widget()->setMinimumSize(640, 480);
    SetBounds(0, 0, 1024, 700);
    SetPosition(poScreenCenter);
    TFont bold = Font();
    bold.Style = fsBold;
    SetFont(bold);

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    FileNew1 = MakeAction(this, "FileNew1", "&Создать", "Создать|Создать новую анкету", "Ctrl+N");
    FileOpen1 = MakeAction(this, "FileOpen1", "&Открыть...", "Открыть...|Открыть существующую анкету для редактирования",
                           "Ctrl+O");
    FileExit1 = MakeAction(this, "FileExit1", "В&ыход", "Выход|Завершить работу с программой", nullptr);
    HelpAbout1 = MakeAction(this, "HelpAbout1", "&О программе...", "О программе", nullptr);
    aSetting = MakeAction(this, "aSetting", "Настройки", "Настройки", "F11");
    FileNew1->OnExecute = [this](TObject* s) { FileNew1Execute(s); };
    FileOpen1->OnExecute = [this](TObject* s) { FileOpen1Execute(s); };
    FileExit1->OnExecute = [this](TObject* s) { FileExit1Execute(s); };
    HelpAbout1->OnExecute = [this](TObject* s) { HelpAbout1Execute(s); };
    aSetting->OnExecute = [this](TObject* s) { aSettingExecute(s); };
    // These three actions share one update handler, so the settings cannot be opened from here
    // either while a questionnaire loads. Exit and help stay available.
    for (TAction* a : {FileNew1, FileOpen1, aSetting})
        a->OnUpdate = [this](TObject* s) { FileNew1Update(s); };

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    MainMenu1->SetParent(this);
    MainMenu1->SetAlign(alTop);
    File1 = MakeItem(this, "File1", nullptr, "&Анкета");
    File1->SetHint("Команды для работы с анкетами");
    FileNewItem = MakeItem(this, "FileNewItem", FileNew1);
    FileOpenItem = MakeItem(this, "FileOpenItem", FileOpen1);
    N1 = MakeItem(this, "N1", nullptr, "-");
    FileExitItem = MakeItem(this, "FileExitItem", FileExit1);
    for (TMenuItem* i : {FileNewItem, FileOpenItem, N1, FileExitItem})
        File1->Add(i);
    Help1 = MakeItem(this, "Help1", nullptr, "&Помощь");
    N2 = MakeItem(this, "N2", nullptr, "Справка");
    N2->OnClick = [this](TObject* s) { N2Click(s); };
    HelpAboutItem = MakeItem(this, "HelpAboutItem", HelpAbout1);
    Help1->Add(N2);
    Help1->Add(HelpAboutItem);
    Window1 = MakeItem(this, "Window1", nullptr, "&Окно");
    Window1->SetVisible(false);
    MainMenu1->Add(File1);
    MainMenu1->Add(Help1);

    ToolBar2 = new TToolBar(this);
    ToolBar2->SetName("ToolBar2");
    ToolBar2->SetParent(this);
    ToolBar2->SetAlign(alTop);
    for (auto [action, picture] : {std::pair{FileNew1, 'n'}, {FileOpen1, 'o'}, {aSetting, 's'}}) {
        TToolButton* button = ToolBar2->AddButton(action);
        button->SetIcon(DrawToolIcon(picture));
        button->SetHint(HintWithShortCut(action));
    }

    StatusBar = new TStatusBar(this);
    StatusBar->SetName("StatusBar");
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    // The panels are addressed by position: ShowHint writes to panel 0, and the owner-drawn one
    // beside it shows the progress of a transfer.
    StatusBar->AddPanel({"", 250, psText});
    StatusBar->AddPanel({"", 50, psOwnerDraw});
    StatusBar->AutoHint = true;
    Application->OnHint = [this](TObject*) { ShowHint(Application->Hint()); };
    // The hint handler holds this window's pointer, so it is removed when the window goes;
    // otherwise the application would call into a destroyed object.
    OnDestroy = [](TObject*) { Application->OnHint = nullptr; };
    StatusBar->OnDrawPanel = [this](TStatusBar* b, int p, QPainter& c, const QRect& r) { StatusBarDrawPanel(b, p, c, r); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // FileExit1Execute ends in Close as well, so leaving by the menu asks the questionnaires in
    // the same way.
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = QuestionnairesMayClose(this); };
    LoadKeyboardLayout("00000419", true);
}

// OpenQuestionnaire looks for an open window with the same caption first, so a window still titled
// as new is brought forward instead of a second one being made.
void TMainForm::FileNew1Execute(TObject*) { OpenQuestionnaire(NewQuestionnaireTitle); }

void TMainForm::FileOpen1Execute(TObject*)
{
    if (!fmOpenDialog)
        return;
    // The search form inside the dialog reads the login dialog's dictionaries, so they are handed
    // over before each run. Without a login dialog both sources are left empty.
    fmOpenDialog->Find->dsLookup->SetDataSet(fmUserLogin ? fmUserLogin->dsLookup->DataSet() : nullptr);
    fmOpenDialog->Find->dsTreeLookup->SetDataSet(fmUserLogin ? fmUserLogin->dsTreeLookup->DataSet() : nullptr);
    if (fmOpenDialog->Execute())
        OpenQuestionnaire(fmOpenDialog->SelectedTitle());
}

void TMainForm::FileExit1Execute(TObject*) { Close(); }

void TMainForm::HelpAbout1Execute(TObject*)
{
    if (AboutBox)
        AboutBox->ShowModal();
}

void TMainForm::aSettingExecute(TObject*)
{
    if (fmSettings)
        fmSettings->ShowModal();
}

void TMainForm::N2Click(TObject*) { ShowHelp(0); }

void TMainForm::FileNew1Update(TObject* sender)
{
    // OpenThread is set in OpenByKey and cleared in OpenThreadDone, so the actions come back
    // however the load ended.
    static_cast<TAction*>(sender)->SetEnabled(OpenThread == nullptr);
}

// The placement is the window's own area without the frame, read and written alike: a
// window manager's frame then neither moves nor grows the window from one start to the next.
void TMainForm::FormShow(TObject*)
{
    const int width = ApplicationStore->ReadInteger("MainForm_Width");
    const int height = ApplicationStore->ReadInteger("MainForm_Height");
    // A width or height of 0 or less means no usable placement, and the constructor's size and
    // position stay. Left and top are not tested, because a screen to the left of the primary one
    // has negative coordinates.
    if (width > 0 && height > 0) {
        const QRect stored(ApplicationStore->ReadInteger("MainForm_Left"), ApplicationStore->ReadInteger("MainForm_Top"),
                           width, height);
        Widget()->setGeometry(PlaceOnScreens(stored, ScreenAreas(), PrimaryScreenArea()));
    }
}

void TMainForm::FormClose(TObject*, TCloseAction&)
{
    // A window that is not shown has no placement worth keeping, so the stored one is left alone.
    if (!Visible())
        return;
    const QRect placement = Widget()->geometry();
    ApplicationStore->WriteInteger("MainForm_Left", placement.x());
    ApplicationStore->WriteInteger("MainForm_Top", placement.y());
    ApplicationStore->WriteInteger("MainForm_Width", placement.width());
    ApplicationStore->WriteInteger("MainForm_Height", placement.height());
}

std::vector<QRect> ScreenAreas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

QRect PrimaryScreenArea()
{
    // Without a primary screen the result is an empty rectangle, which PlaceOnScreens takes as no
    // place to move to.
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

// Keeps a stored placement that can still be reached, and otherwise centres the window on the
// primary screen. For example, 1024 by 700 stored at (2500, 100) has its grip at (2550, 100). With
// a single screen of 1920 by 1040 at (0, 0) that point is outside, so the window moves to (448,
// 170).
QRect PlaceOnScreens(const QRect& stored, const std::vector<QRect>& screens, const QRect& primary)
{
    // The window can be taken by its title when the middle of its top edge's first part is on a screen.
    const QPoint grip(stored.left() + std::min(stored.width(), 100) / 2, stored.top());
    for (const QRect& screen : screens)
        if (screen.contains(grip))
            return stored;
    if (primary.isEmpty())
        return stored;
    // The size shrinks to the primary area when it is larger, so that a placement from a bigger
    // screen fits.
    QRect placed(QPoint(), stored.size().boundedTo(primary.size()));
    placed.moveCenter(primary.center());
    return placed;
}

void TMainForm::StatusBarDrawPanel(TStatusBar*, int, QPainter& canvas, const QRect& rect)
{
    const int progress = dmOraSoap ? dmOraSoap->Progress : 0;
    QRect bar = rect.adjusted(2, 2, 0, -2);
    // The progress is used directly as a width in pixels. The right edge of a QRect is inclusive,
    // so 30 fills 31 pixels, and 0 has to be tested below or one column would still be painted.
    bar.setRight(bar.left() + progress);
    if (progress > 0)
        canvas.fillRect(bar, QColor(0x00, 0x00, 0x80));
}

void TMainForm::ShowHint(const std::string& hint)
{
    // While a questionnaire opens, the panel holds its request.
    if (StatusBar->AutoHint)
        StatusBar->SetPanelText(0, hint);
}

// --- questionnaires -------------------------------------------------------------------------

const char* const NewQuestionnaireTitle = "Новая анкета";

namespace {

const char* const OpenCaption = "Открытие анкеты";

// Each name is followed by a blank, so {"SEX", "INN"} gives "SEX ,INN ". Code that compares single
// names has to trim them first.
std::string ColumnList(std::initializer_list<const char*> names)
{
    std::string text;
    for (const char* name : names)
        text += (text.empty() ? "" : ",") + std::string(name) + " ";
    return text;
}

// The columns asked for before a form's description adds its own. QuestionnaireTitle reads
// ANKETA_ID, LASTNAME, FIRSTNAME and MIDNAME from the record, so these four have to stay in the
// list.
std::string InitialAnketaColumns()
{
    return ColumnList({"ANKETA_ID", "A_STATUS_CODE", "LASTNAME", "A_TYPE_CODE", "FIRSTNAME", "MIDNAME", "PHONE2",
                       "PORTRAIT", "SIGNATURE", "CREATED_ON", "EMAIL", "SEX", "A_DOC_CODE", "DOC_SERIYA", "DOC_WHEN",
                       "DOC_WHO", "DOC_NUM", "BIRTHDAY", "NOMER", "STUDBILET_NUM", "ADDR_IND_REG", "ADDR_IND_FACT",
                       "ADDR_IND_POST", "DOC_WHO2", "CODEWORD", "HR_DIVISION_ID", "ST_GROUP_ID", "LATINNAME",
                       "BIRTHPLACE", "FAMILY_STATUS", "DOC_CODWHO", "DOC_PHOTO", "DOCUMENT", "ADDRESS_REG",
                       "ADDR_COUNTRY_REG", "ADDR_REGION_REG", "ADDR_TOWN_REG", "ADDR_HOUSE_REG", "ADDR_BUILDING_REG",
                       "ADDR_STREET_REG", "ADDR_FLAT_REG", "ADDR_PHONE_REG", "ADDRESS_FACT", "ADDR_COUNTRY_FACT",
                       "ADDR_REGION_FACT", "ADDR_TOWN_FACT", "ADDR_HOUSE_FACT", "ADDR_BUILDING_FACT",
                       "ADDR_STREET_FACT", "ADDR_FLAT_FACT", "ADDRESS_POST", "ADDR_COUNTRY_POST", "ADDR_REGION_POST",
                       "ADDR_TOWN_POST", "ADDR_HOUSE_POST", "ADDR_BUILDING_POST", "ADDR_STREET_POST",
                       "ADDR_FLAT_POST", "MOBILE_PHONE", "MOBILE_OPERATOR", "NATIONALITY", "NATIONALITY_COD",
                       "MIGRANT_CARD_NUMBER", "MIGRANT_CARD_SDATE", "MIGRANT_CARD_EDATE", "VOUCHER_COD",
                       "VOUCHER_NAME", "VOUCHER_SERIA", "VOUCHER_NUMBER", "VOUCHER_SDATE", "VOUCHER_EDATE",
                       "CAMPUS_CARD_NUMBER", "IDENTIFICATION_CARD_NUMBER", "BANK_VALIDATE", "SNILS", "A_SPECIALITY",
                       "A_SPECIALITY_TYPE", "A_STUDY_FORM", "ENROLMENT_DATE", "A_TYPE_CARD", "WORKNAME", "WORKADDR",
                       "WORKPOST", "WORKPHONE", "INN"});
}

// A name here has an effect on the select list only if it is in the column list too:
// QuestionnaireSelectList goes through the columns and looks each one up among the dates.
std::string InitialAnketaDateColumns()
{
    return ColumnList({"BIRTHDAY", "MIGRANT_CARD_SDATE", "MIGRANT_CARD_EDATE", "VOUCHER_SDATE", "VOUCHER_EDATE",
                       "DOC_WHEN", "ENROLMENT_DATE"});
}

// Empty items and blanks are kept: "A ,,B" gives "A ", "" and "B", and a delimiter at the end
// gives a last empty item. Only an empty text gives no items at all.
std::vector<std::string> SplitAt(const std::string& text, char delimiter)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(delimiter, from);
        items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return items;
        from = at + 1;
    }
}

std::string JoinWith(const std::vector<std::string>& items, char delimiter)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? std::string(1, delimiter) : "") + items[i];
    return text;
}

// The dictionaries the login dialog loaded, which every questionnaire's lookups read.
bool DictionariesLoaded()
{
    return fmUserLogin && fmUserLogin->dsLookup->DataSet() && fmUserLogin->dsTreeLookup->DataSet();
}

// Needs the login dialog to exist, which DictionariesLoaded checks for OpenQuestionnaire. All
// frames are bound to the same two datasets.
void BindDictionaries(TfrEditFormDesigner* frame)
{
    frame->dsLookup->SetDataSet(fmUserLogin->dsLookup->DataSet());
    frame->dsTreeLookup->SetDataSet(fmUserLogin->dsTreeLookup->DataSet());
}

} // namespace

std::string AnketaColumns = InitialAnketaColumns();
std::string AnketaDateColumns = InitialAnketaDateColumns();

// ExtendColumnLists builds on the lists as they stand, so columns added for one form's description
// remain until this puts the initial lists back.
void ResetAnketaColumns()
{
    AnketaColumns = InitialAnketaColumns();
    AnketaDateColumns = InitialAnketaDateColumns();
}

void TMainForm::OpenQuestionnaire(const std::string& title)
{
    for (int i = 0; i < MDIChildCount(); ++i) {
        auto* child = dynamic_cast<TMDIChild*>(MDIChildren(i));
        // A window that is already closing does not count as open; bringing it forward would leave
        // the operator with nothing.
        if (child && !child->Closing() && child->Caption() == title) {
            child->Show();
            child->BringToFront();
            return;
        }
    }
    if (!DictionariesLoaded()) {
        MessageBox("Отсутствует связь с базой данных.", "Ошибка обмена с базой данных", MB_OK | MB_ICONERROR);
        return;
    }
    const std::string formFile = fmSettings ? fmSettings->GetFormFileName() : std::string();
    TMDIChild* child = nullptr;
    try {
        // The lists must be complete before they are used: the one-row table below and the select
        // list in OpenByKey are both made from AnketaColumns. It stands inside the try so that a
        // description that cannot be read is reported like other failures to open.
        ExtendColumnLists();
        if (title != NewQuestionnaireTitle) {
            // This returns before the data has arrived; the window is made later, in
            // OpenThreadDone.
            OpenByKey(title);
            return;
        }
        child = new TMDIChild(Application);
        child->SetCaption(title);
        TfrEditFormDesigner* frame = child->Anketa;
        dmLorSQLite->CreateOneRowTable(frame->dsFrame, "tmp_new_record", AnketaColumns);
        BindDictionaries(frame);
        frame->AppendRecord();
        dmOraSoap->PrepareChildQueries(frame->dsFrame, frame->dsInsert, frame->dsUpdate, frame->dsUpdateBlob);
        frame->LoadForm(formFile);
    } catch (const Exception& e) {
        // The file name is taken before the child is deleted, because the designer is reached
        // through it. If the failure came before the window was made, child is null and the delete
        // does nothing.
        const std::string file = child && child->Anketa->Designer ? child->Anketa->Designer->FileName() : formFile;
        delete child;
        ReportOpenFailure(title, file, e);
    }
}

void TMainForm::ExtendColumnLists()
{
    TXmlFormDesigner designer(fmSettings ? fmSettings->GetFormFileName() : std::string(), this);
    std::vector<std::string> columns = SplitAt(AnketaColumns, ',');
    std::vector<std::string> dates = SplitAt(AnketaDateColumns, ',');
    designer.ExtendColumnLists(columns, dates);
    // The globals are assigned only after the designer has finished, so a description that raises
    // an exception leaves both lists as they were.
    AnketaColumns = JoinWith(columns, ',');
    AnketaDateColumns = JoinWith(dates, ',');
}

// Reads the key back from a window title. "Иванов Иван Иванович (ID:12345)" gives "12345)" after
// the mark and so 12345. Without "ID:" the first two characters are skipped and the rest is read.
// False means there was no digit at that place, and key is then unchanged.
bool QuestionnaireKey(const std::string& title, int64_t& key)
{
    const size_t id = title.find("ID:");
    std::string text = id == std::string::npos ? (title.size() > 2 ? title.substr(2) : std::string())
                                                : title.substr(id + 3, 10);
    size_t digits = 0;
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    // At most ten digits get here, and the largest such number, 9999999999, fits a 64-bit integer,
    // so the conversion cannot overflow.
    key = std::stoll(text.substr(0, digits));
    return true;
}

// Finds the window by its record's local table, not by its caption, so a questionnaire whose name
// has changed is still recognised. The window given as except is passed over: it is the one about
// to be replaced.
TForm* TMainForm::WindowOfKey(int64_t key, const TForm* except) const
{
    // Key 12345 gives "tmp_form_id12345". OpenByKey names its table in the same way, and the two
    // must stay alike or open questionnaires would no longer be found.
    const std::string table = "tmp_form_id" + IntToStr(key);
    for (int i = 0; i < MDIChildCount(); ++i) {
        auto* child = dynamic_cast<TMDIChild*>(MDIChildren(i));
        auto* record = child ? dynamic_cast<TSQLiteQuery*>(child->Anketa->dsFrame->DataSet()) : nullptr;
        if (record && child != except && !child->Closing() && record->TableName() == table)
            return child;
    }
    return nullptr;
}

// Starts loading a stored questionnaire, unless the title has no key, another load is running or
// the record is already open. The replacing window does not count as open, so a saved
// questionnaire can be loaded anew while its old window still exists.
void TMainForm::OpenByKey(const std::string& title, const TForm* replacing)
{
    int64_t key = 0;
    if (!QuestionnaireKey(title, key)) {
        MessageBox("В заголовке \"" + title + "\" нет номера анкеты после \"ID:\": открывать нечего.", OpenCaption,
                   MB_OK | MB_ICONERROR);
        return;
    }
    if (OpenThread) {
        MessageBox("Анкета ещё загружается с сервера. Дождитесь окончания загрузки и повторите.", OpenCaption,
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A questionnaire already open under another title is the same record: it is shown, not loaded again.
    if (TForm* open = WindowOfKey(key, replacing)) {
        open->Show();
        open->BringToFront();
        return;
    }
    const std::string table = "tmp_form_id" + IntToStr(key);
    dmOraSoap->SetStatusBar(StatusBar);
    // Hints stay off the status panel from here until OpenThreadDone turns them on again.
    StatusBar->AutoHint = false;
    // The key has passed through a number, so only digits stand between the apostrophes. With
    // schema S and key 12345 the statement ends in "FROM S.anketa_view WHERE anketa_id = '12345'".
    const std::string sql = "SELECT " + QuestionnaireSelectList() + " FROM " + fmSettings->leSchema->Text() +
                            ".anketa_view WHERE anketa_id = '" + IntToStr(key) + "'";
    auto* thread = new TExecSqlThread(title, sql, table);
    thread->OnTerminate = [this](TObject* sender) { OpenThreadDone(sender); };
    // The handler and OpenThread are set before the start. Otherwise a thread that ended at once
    // could miss its handler, or OpenThread could be set after it had been cleared and block every
    // later load.
    OpenThread = thread;
    thread->Start();
}

void TMainForm::OpenThreadDone(TObject* sender)
{
    // Both are reset before anything can return, so a failed or empty load also leaves the window
    // ready for the next one.
    StatusBar->AutoHint = true;
    OpenThread = nullptr;
    auto* thread = dynamic_cast<TExecSqlThread*>(sender);
    if (!thread)
        return;
    // An exception in the thread ends here without a window. It is logged unless the transfer has
    // already reported it.
    if (Exception* e = thread->FatalException()) {
        // A failed transfer has told the operator already.
        if (Logger && !dynamic_cast<ETransferReported*>(e))
            Logger->HandleException(thread, e, "", "");
        return;
    }
    const std::string formFile = fmSettings ? fmSettings->GetFormFileName() : std::string();
    TMDIChild* child = nullptr;
    try {
        // No row: the key names no questionnaire of the server.
        TSQLiteQuery probe(nullptr);
        probe.SetConnection(dmLorSQLite->Connection());
        // One row of the local table is enough to tell whether the server found the questionnaire,
        // and no window is made before that is known.
        probe.SetCommandText("SELECT 1 FROM " + thread->TableName + " LIMIT 1");
        probe.Open();
        if (probe.IsEmpty()) {
            int64_t key = 0;
            QuestionnaireKey(thread->Title, key);
            MessageBox("Анкета с номером " + IntToStr(key) + " не найдена в базе данных.", OpenCaption,
                       MB_OK | MB_ICONINFORMATION);
            return;
        }
        // Closing the probe ends its reading of the table before the window is bound to the same
        // one.
        probe.Close();
        child = new TMDIChild(Application);
        child->SetCaption(thread->Title);
        TfrEditFormDesigner* frame = child->Anketa;
        dmLorSQLite->BindDataSource(frame->dsFrame, thread->TableName);
        dmOraSoap->PrepareChildQueries(frame->dsFrame, frame->dsInsert, frame->dsUpdate, frame->dsUpdateBlob);
        BindDictionaries(frame);
        // The row exists already, so it is edited; OpenQuestionnaire calls AppendRecord at this
        // place for a new one.
        frame->EditRecord();
        frame->LoadForm(formFile);
    } catch (const Exception& e) {
        const std::string file = child && child->Anketa->Designer ? child->Anketa->Designer->FileName() : formFile;
        delete child;
        ReportOpenFailure(thread->Title, file, e);
    }
}

void TMainForm::ReportOpenFailure(const std::string& title, const std::string& formName, const Exception& e)
{
    // The file as it was looked for, also when it could not be opened.
    std::string formFile = formName;
    // A name without a folder is resolved to the place where the form was looked for. If that
    // fails too, the bare name is shown, so the report itself does not fail over it.
    if (formFile.find(PathDelim) == std::string::npos) {
        try {
            formFile = ResolveFormFileName(formName, "About");
        } catch (const Exception&) {
            formFile = formName;
        }
    }
    std::string text = "Не удалось открыть анкету \"" + title + "\".\n" + e.Message;
    // The file is added only when the error's own text does not name it, which keeps it from
    // appearing twice.
    if (!formFile.empty() && e.Message.find(formFile) == std::string::npos)
        text += "\nОписание формы: " + formFile;
    if (Logger) {
        try {
            Logger->Write(llERRO, laOPEN, lsXML, text);
        } catch (const TLoggerException&) {
            // The box still tells the operator.
        }
    }
    MessageBox(text, OpenCaption, MB_OK | MB_ICONERROR);
}

// Builds the columns of the select statement. "BIRTHDAY " becomes "TO_CHAR(BIRTHDAY,'DD.MM.YYYY')
// AS BIRTHDAY ", and other columns stay as they are. This is the date format in which the save
// writes dates back, so loaded and typed dates can be compared as text.
std::string TMainForm::QuestionnaireSelectList() const
{
    // Every date column becomes its text, wherever it stands in the list.
    std::vector<std::string> dates;
    for (const std::string& item : SplitAt(AnketaDateColumns, ','))
        if (std::string name = Trim(item); !name.empty())
            dates.push_back(name);
    std::vector<std::string> columns = SplitAt(AnketaColumns, ',');
    for (std::string& column : columns) {
        const std::string name = Trim(column);
        for (const std::string& date : dates)
            if (SameText(name, date)) {
                // The alias keeps the column's own name; without it the form's controls would not
                // find their field by name.
                column = "TO_CHAR(" + name + ",'DD.MM.YYYY') AS " + name + " ";
                break;
            }
    }
    return JoinWith(columns, ',');
}

// Goes to OpenByKey directly, past the caption search in OpenQuestionnaire, which could bring
// forward the very window that is being replaced.
void OpenSavedQuestionnaire(const std::string& title, const TForm* replacing)
{
    if (MainForm)
        MainForm->OpenByKey(title, replacing);
}

// Makes the title that QuestionnaireKey later reads, such as "Иванов Иван Иванович (ID:12345)", so
// the "ID:" mark must stay the same in both. The dataset must not be null and must have all four
// fields.
std::string QuestionnaireTitle(TDataSet* dataSet)
{
    auto text = [dataSet](const char* name) { return dataSet->FieldByName(name)->AsString(); };
    return text("lastname") + " " + text("firstname") + " " + text("midname") + " (ID:" + text("anketa_id") + ")";
}

// The limit is in bytes. Missing settings or a text that is no number give 0, and CheckImageSize
// then refuses every picture that is not empty.
int GetImageSizeLimit()
{
    return fmSettings ? StrToIntDef(fmSettings->cbImageSize->Text(), 0) : 0;
}

bool CheckImageSize(int64_t size)
{
    const int limit = GetImageSizeLimit();
    // The limit itself is still allowed: with 20480, a picture of 20480 bytes passes and one of
    // 20481 brings the message.
    if (size <= limit)
        return true;
    MessageBox("Превышен максимальный размер изображения.\nТекущий максимально допустимый размер " +
                   IntToStr(limit) + " байт.",
               "Проверка ограничений", MB_OK | MB_ICONINFORMATION);
    return false;
}

// A null stream counts as 0 bytes, so it passes whenever the limit is not negative.
bool CheckImageStreamSize(TMemoryStream* stream) { return CheckImageSize(stream ? stream->Size() : 0); }
