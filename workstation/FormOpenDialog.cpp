/*
 * Runs a modal search dialog: the embedded search frame yields a WHERE condition, a background
 * query puts the matching rows into a local table, and the grid shows them. Execute answers
 * whether the operator accepted a row, and SelectedTitle then describes the current one.
 * SearchThread is the shared busy mark: aRefreshExecute sets it, SearchDone clears it, and while
 * it is set a second search, opening and closing are all refused. The window's place and size are
 * read back from the application store on each showing.
 */
#include "FormOpenDialog.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "DataLorSQLite.h"
#include "DataOraSoap.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Dialogs.h"
#include "Pictures.h"
#include "ScopeGuard.h"
#include "ServerSettings.h"
#include "SysUtils.h"
#include "ThreadHttp.h"
#include "Widgets.h"
#include "classApplicationStore.h"
#include "frameEditFormDesigner.h"
#include "main.h"

TfmOpenDialog* fmOpenDialog = nullptr;

// The query writes its result under this name and SearchDone binds the grid by it, so both have to
// use the same constant.
const char* const SearchResultTable = "tmp_open_dialog";

namespace {

const char* const SearchCaption = "Выбор анкет";
// The columns of the grid's design; the search form adds no second one of them.
const char* const DesignColumns = ",ANKETA_ID,LASTNAME,FIRSTNAME,MIDNAME,";

// The form's key preview: Delete in a combo box of the dialog reaches the form first.
class KeyPreview : public QObject {
public:
    // The form is only borrowed here. The form owns this filter in turn and takes it off the
    // application in its destructor.
    explicit KeyPreview(TfmOpenDialog* form) : form_(form) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The event type is tested first because the cast to QKeyEvent is valid only for a key
        // event.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Delete)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Installed on the application, the filter sees every widget's events, and Qt offers an
        // unhandled key to the parents in turn. Accepting only the focused widget handles a press
        // once, and the ancestor test keeps other windows out.
        if (!w || w != QApplication::focusWidget() || !form_->Widget()->isAncestorOf(w))
            return false;
        int key = VK_DELETE;
        CallSafely(form_, [&] { form_->FormKeyDown(form_, key, 0); });
        // FormKeyDown sets the key to 0 when it has used it. Answering true then stops the event,
        // so the box's own edit does not also delete a character.
        return key == 0;
    }

private:
    TfmOpenDialog* form_;
};

// The combo box that holds the keyboard, also through its edit; null for any other control.
TComboBox* FocusedBox()
{
    // The walk ends at the first widget that belongs to a control, whatever its kind. The inner
    // edit of a combo box thus leads to the box, while a plain edit field gives null.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (TControl* c = ControlOf(w))
            return dynamic_cast<TComboBox*>(c);
    return nullptr;
}

// Only a conversion error becomes 0, which FormShow treats as nothing stored; other exceptions
// pass to the caller.
int StoredInteger(const char* key)
{
    try {
        return ApplicationStore->ReadInteger(key);
    } catch (const EConvertError&) {
        return 0; // a stored text that is no number is no placement
    }
}

} // namespace

TfmOpenDialog::TfmOpenDialog(TComponent* owner) : TForm(owner)
{
    SetName("fmOpenDialog");
    SetCaption("Открыть");
    SetPosition(poScreenCenter);
    Widget()->setMinimumSize(470, 535);
    SetBounds(0, 0, 640, 600);
    TFont font;
    font.Name = "Tahoma";
    font.Height = -11;
    SetFont(font);

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    // The buttons made below are tied to these actions, so enabling or disabling an action is
    // enough to do the same to its button.
    auto makeAction = [this](const char* name, const char* caption, const char* hint) {
        auto* a = new TAction(this);
        a->SetName(name);
        a->SetActionList(ActionList1);
        a->SetCaption(caption);
        a->SetHint(hint);
        return a;
    };
    aRefresh = makeAction("aRefresh", "Обновить", "Обновить|Обновить список анкет");
    aRefresh->SetShortCut(TextToShortCut("Ctrl+Enter"));
    aRefresh->OnExecute = [this](TObject* s) { aRefreshExecute(s); };
    aRefresh->OnUpdate = [this](TObject* s) { aRefreshUpdate(s); };
    aOpen = makeAction("aOpen", "Открыть", "Открыть|Открыть выбранную в списке анкету");
    aOpen->OnExecute = [this](TObject* s) { aOpenExecute(s); };
    aOpen->OnUpdate = [this](TObject* s) { aOpenUpdate(s); };
    aClose = makeAction("aClose", "Отмена", "Отмена|Закрыть текущее окно");
    aClose->OnExecute = [this](TObject* s) { aCloseExecute(s); };
    aClose->OnUpdate = [this](TObject* s) { aCloseUpdate(s); };

    // Placed from the bottom up: the status bar lowest, the grid takes what is left.
    StatusBar = new TStatusBar(this);
    StatusBar->SetName("StatusBar");
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    StatusBar->AddPanel({"", 200, psText});
    // This panel holds the progress bar, painted by StatusBarDrawPanel.
    StatusBar->AddPanel({"", 200, psOwnerDraw});
    StatusBar->OnDrawPanel = [this](TStatusBar* b, int p, QPainter& c, const QRect& r) { StatusBarDrawPanel(b, p, c, r); };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetHeight(41);
    Panel1->SetAlign(alBottom);
    Image2 = new TImage(this);
    Image2->SetName("Image2");
    Image2->SetParent(Panel1);
    Image2->SetBounds(8, 12, 17, 17);
    Image2->SetPicture(DrawHelpIcon(17));
    Image2->SetCursor(crHandPoint);
    lbHelp = new TLabel(this);
    lbHelp->SetName("lbHelp");
    lbHelp->SetParent(Panel1);
    lbHelp->SetBounds(30, 13, 60, 16);
    lbHelp->SetCaption("Справка");
    TFont link = lbHelp->Font();
    link.Color = clBlue;
    link.Style = fsBold;
    lbHelp->SetFont(link);
    lbHelp->SetCursor(crHandPoint);
    // Icon and label act as one link: pointing at either recolours the label, and a click on
    // either opens the help.
    for (TControl* c : {static_cast<TControl*>(lbHelp), static_cast<TControl*>(Image2)}) {
        c->OnClick = [this](TObject* s) { lbHelpClick(s); };
        c->OnMouseEnter = [this](TObject* s) { lbHelpMouseEnter(s); };
        c->OnMouseLeave = [this](TObject* s) { lbHelpMouseLeave(s); };
    }
    auto makeButton = [this](const char* name, TAction* action) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(Panel1);
        // The left edge of 0 is provisional; AlignControls spreads the buttons along the panel.
        b->SetBounds(0, 8, 90, 25);
        b->SetAction(action);
        return b;
    };
    bnRefresh = makeButton("bnRefresh", aRefresh);
    bnOpen = makeButton("bnOpen", aOpen);
    Button3 = makeButton("Button3", aClose);
    Button3->Cancel = true;

    Find = new TfrEditFormDesigner(this);
    Find->SetName("Find");
    Find->SetParent(this);
    Find->SetHeight(152);
    Find->SetAlign(alBottom);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetCaption("  Список анкет  ");
    GroupBox1->SetAlign(alClient);
    dsTable = new TDataSource(this);
    dsTable->SetName("dsTable");
    dbTable = new TDBGrid(this);
    dbTable->SetName("dbTable");
    dbTable->SetParent(GroupBox1);
    dbTable->SetAlign(alClient);
    // Wide enough for the four digits of the keys in this font.
    dbTable->AddColumn({"anketa_id", "N", 44});
    dbTable->AddColumn({"lastname", "Фамилия", 127});
    dbTable->AddColumn({"firstname", "Имя", 135});
    dbTable->AddColumn({"midname", "Отчество", 146});
    dbTable->SetDataSource(dsTable);
    // A double click calls the handler directly, past the action's enabled state, so the handler
    // has to test SearchThread itself.
    dbTable->OnDblClick = [this](TObject* s) { aOpenExecute(s); };
    dbTable->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { dbTableKeyDown(s, key, shift); };

    keyPreview_ = std::make_unique<KeyPreview>(this);
    qApp->installEventFilter(keyPreview_.get());
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // The title bar's close is "Отмена" too: not while a search runs.
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = SearchThread == nullptr; };
}

TfmOpenDialog::~TfmOpenDialog()
{
    // The application object may already be gone when the form is destroyed at program end.
    if (qApp)
        qApp->removeEventFilter(keyPreview_.get());
    // The callback holds a pointer to this form. A query that outlives the form would otherwise
    // call into freed memory when it finishes.
    if (dmLorSQLite && SearchThread)
        dmLorSQLite->OnQueryDone = nullptr;
    // The global is cleared only if it points here, so destroying another instance leaves it
    // intact.
    if (fmOpenDialog == this)
        fmOpenDialog = nullptr;
}

bool TfmOpenDialog::Execute() { return ShowModal() == mrOk; }

// Throws when no result is open, which includes the time after an empty search, since SearchDone
// closes an empty dataset.
std::string TfmOpenDialog::SelectedTitle() const
{
    TDataSet* data = dsTable->DataSet();
    if (!data || !data->Active())
        throw Exception("Запись не выбрана!");
    return QuestionnaireTitle(data);
}

// Follows the grid's columns in order, so what is fetched matches what is shown. A column with a
// pick list uses the first entry as its SQL expression and its field name as the alias: the entry
// "a+b" on field X gives "((a+b)) X". The four design columns alone give "anketa_id, lastname,
// firstname, midname".
std::string TfmOpenDialog::SearchSelectList() const
{
    std::string list;
    for (int i = 0; i < dbTable->ColumnCount(); ++i) {
        const TColumn& c = dbTable->Column(i);
        if (!list.empty())
            list += ", ";
        list += c.PickList.empty() ? c.FieldName : "((" + c.PickList.front() + ")) " + c.FieldName;
    }
    return list;
}

// --- the search ----------------------------------------------------------------------------

void TfmOpenDialog::aRefreshExecute(TObject*)
{
    if (SearchThread)
        return;
    const std::string schema = ReadServerSettings().Schema;
    std::string condition;
    try {
        condition = Find->BuildWhereClause(schema);
    } catch (const ESearchFieldError& e) {
        MessageBox(e.Message, SearchCaption, MB_OK | MB_ICONWARNING);
        // The cast gives null both for a missing field and for one that cannot hold the keyboard;
        // a hidden field is passed over too.
        if (auto* field = dynamic_cast<TWinControl*>(e.Field); field && field->Visible())
            field->SetFocus();
        return;
    }
    // Without a condition the statement would have nothing between WHERE and ORDER BY.
    if (condition.empty()) {
        MessageBox("Нужно указать параметры отбора.", SearchCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The statement's own "$schema" (of the select list too) is put in here: the one that
    // the operator may have typed into a field is text to look for.
    const std::string select = StringReplace("SELECT " + SearchSelectList(), "$schema", schema, rfReplaceAll) +
                               " FROM " + schema + ".anketa_view WHERE " + condition + " ORDER BY lastname";
    dmOraSoap->SetStatusBar(StatusBar);
    // Set before the query starts, so that its completion cannot come before there is a handler.
    dmLorSQLite->OnQueryDone = [this](TObject* sender) { SearchDone(sender); };
    try {
        SearchThread = dmLorSQLite->QueryAsyncAsWritten(SearchResultTable, select, true);
    } catch (...) {
        // If the start throws, SearchThread has not been assigned, so the dialog stays usable;
        // only the handler and the progress display need undoing.
        dmLorSQLite->OnQueryDone = nullptr;
        dmOraSoap->ShowProgress(0, -1, "-");
        throw;
    }
    // Greys the buttons at once, now that SearchThread is set.
    UpdateActions();
}

void TfmOpenDialog::SearchDone(TObject* sender)
{
    // Runs on every way out, also when binding or opening throws; otherwise SearchThread would
    // stay set and the dialog could not be closed. The actions are updated last because their
    // state depends on SearchThread.
    const TScopeGuard idle([this] {
        SearchThread = nullptr;
        if (dmLorSQLite)
            dmLorSQLite->OnQueryDone = nullptr;
        if (dmOraSoap)
            dmOraSoap->ShowProgress(0, -1, "-");
        UpdateActions();
    });
    if (static_cast<THttpThread*>(sender)->FatalException()) {
        // Reported by the local-database module already.
        StorePlacement();
        return;
    }
    // Binding comes before the dataset is read: until the first search the source may have none.
    dmLorSQLite->BindDataSource(dsTable, SearchResultTable);
    TDataSet* data = dsTable->DataSet();
    data->Open();
    if (data->IsEmpty()) {
        // A closed dataset keeps aOpen disabled and makes FormShow start in the search fields.
        data->Close();
        return;
    }
    data->First();
    if (Visible())
        dbTable->SetFocus();
}

// --- actions ---------------------------------------------------------------------------

void TfmOpenDialog::aOpenExecute(TObject*)
{
    // Never with a row of a result that is being fetched anew.
    if (!SearchThread)
        SetModalResult(mrOk);
}

void TfmOpenDialog::aCloseExecute(TObject*)
{
    if (!SearchThread)
        SetModalResult(mrCancel);
}

void TfmOpenDialog::aRefreshUpdate(TObject*) { aRefresh->SetEnabled(!SearchThread); }

void TfmOpenDialog::aCloseUpdate(TObject*) { aClose->SetEnabled(!SearchThread); }

void TfmOpenDialog::aOpenUpdate(TObject*)
{
    // The dataset is null before the first bind and inactive after an empty search; both leave
    // nothing to open.
    TDataSet* data = dsTable->DataSet();
    aOpen->SetEnabled(data && data->Active() && !SearchThread);
}

void TfmOpenDialog::UpdateActions()
{
    for (TAction* a : {aRefresh, aOpen, aClose})
        a->Update();
}

void TfmOpenDialog::dbTableKeyDown(TObject* sender, int& key, unsigned)
{
    if (key != VK_RETURN)
        return;
    // Marks Enter as used, so the grid does not act on it as well.
    key = 0;
    aOpenExecute(sender);
}

void TfmOpenDialog::FormKeyDown(TObject*, int& key, unsigned)
{
    if (key != VK_DELETE)
        return;
    // With no combo box focused the key is left as it is, and Delete keeps its usual meaning in
    // text fields.
    TComboBox* box = FocusedBox();
    if (!box)
        return;
    key = 0;
    box->SetItemIndex(-1);
    // The change handler is called by hand so that whoever listens to the box learns that its
    // choice was cleared.
    if (box->OnChange)
        box->OnChange(box);
}

// --- the window ----------------------------------------------------------------------------

void TfmOpenDialog::FormShow(TObject*)
{
    // Zero or a negative value leaves the position alone, and each axis is judged separately: a
    // stored 120 and 0 move only the left edge.
    if (const int left = StoredInteger("fmOpenDialog_Left"); left > 0)
        SetLeft(left);
    if (const int top = StoredInteger("fmOpenDialog_Top"); top > 0)
        SetTop(top);
    // Nothing stored is 0: the minimum size applies.
    SetWidth(StoredInteger("fmOpenDialog_Width"));
    SetHeight(StoredInteger("fmOpenDialog_Height"));
    Find->QuestionnaireMode = false;
    try {
        Find->LoadForm("");
    } catch (...) {
        // Said to the operator; the dialog shows all the same, with nothing to search by.
        if (!Application)
            throw;
        Application->HandleException(this);
    }
    // Must follow LoadForm, which supplies the fields. Columns added here also enter the next
    // query, because SearchSelectList walks the grid.
    Find->BuildGridColumns(dbTable, DesignColumns);
    // Laid out for the width the dialog shows with, not the one it was made with.
    AlignControls();
    {
        // Relayout is called directly because FormResize does nothing while the window is not yet
        // active. The raised flag keeps the alignments it causes from laying out the frame again.
        const TValueRestorer once(relayingOut_, true);
        Find->Relayout();
    }
    // Without a result the operator starts with the search form's first field.
    if (TDataSet* data = dsTable->DataSet(); !data || !data->Active())
        for (int i = 0; i < Find->ComponentCount(); ++i)
            if (auto* field = dynamic_cast<TEdit*>(Find->Components(i)); field && field->Visible() && field->Enabled()) {
                SetActiveControl(field);
                field->SetFocus();
                break;
            }
    UpdateActions();
}

void TfmOpenDialog::FormClose(TObject*, TCloseAction&) { StorePlacement(); }

// Called on closing and also after a failed search. The keys have to match those FormShow reads.
void TfmOpenDialog::StorePlacement()
{
    try {
        ApplicationStore->WriteInteger("fmOpenDialog_Left", Left());
        ApplicationStore->WriteInteger("fmOpenDialog_Top", Top());
        ApplicationStore->WriteInteger("fmOpenDialog_Width", Width());
        ApplicationStore->WriteInteger("fmOpenDialog_Height", Height());
    } catch (const EFCreateError&) {
        // The placement is a convenience; the dialog goes on.
    }
}

void TfmOpenDialog::FormResize(TObject*)
{
    // Laying the frame out moves its controls, which aligns the dialog again: once is enough.
    if (!Widget()->isActiveWindow() || relayingOut_)
        return;
    // The restorer puts the flag back even if Relayout throws; a flag left raised would stop all
    // later layouts.
    const TValueRestorer once(relayingOut_, true);
    Find->Relayout();
}

void TfmOpenDialog::AlignControls()
{
    // The base class goes first, since the buttons are placed by the panel's width after
    // alignment.
    TForm::AlignControls();
    if (!Button3 || !Find)
        return; // still being made
    // The buttons keep to the panel's right edge.
    int right = Panel1->Width() - 8;
    // Goes from right to left with gaps of 6. On a panel 640 wide with buttons of 90, right starts
    // at 632 and the left edges become 542, 446 and 350.
    for (TButton* b : {Button3, bnOpen, bnRefresh}) {
        b->SetLeft(right - b->Width());
        right -= b->Width() + 6;
    }
    FormResize(this);
}

void TfmOpenDialog::StatusBarDrawPanel(TStatusBar*, int, QPainter& canvas, const QRect& rect)
{
    const int progress = dmOraSoap ? dmOraSoap->Progress : 0;
    QRect bar = rect.adjusted(2, 2, 0, -2);
    // Progress is taken as pixels, unscaled. QRect's right edge is inclusive, so a progress of 50
    // paints 51 pixels and 0 would still paint one; hence the test before filling.
    bar.setRight(bar.left() + progress);
    if (progress > 0)
        canvas.fillRect(bar, QColor(0x00, 0x00, 0x80));
}

void TfmOpenDialog::lbHelpClick(TObject*) { Application->HelpContext(30); }

void TfmOpenDialog::lbHelpMouseEnter(TObject*) { SetLinkColour(lbHelp, true); }

void TfmOpenDialog::lbHelpMouseLeave(TObject*) { SetLinkColour(lbHelp, false); }
