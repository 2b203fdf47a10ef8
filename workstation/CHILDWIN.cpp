#include "CHILDWIN.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

#include "DataLorSQLite.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "FormSettings.h"
#include "classFormFiles.h"
#include "classWordTemplateBase.h"
#include "frameEditFormDesigner.h"

TMDIChild* PrintingChild = nullptr;
const char* const UnsavedQuestion = "Анкета изменена. Закрыть без сохранения?";

namespace {

constexpr int MinimumWidth = 735, MinimumHeight = 560;

// The frame's window around the child: its place and size are the child window's.
QMdiSubWindow* SubWindowOf(const TForm* form)
{
    return form->Widget() ? qobject_cast<QMdiSubWindow*>(form->Widget()->parentWidget()) : nullptr;
}

TAction* MakeAction(TMDIChild* form, const char* name, const char* caption, const char* shortcut)
{
    auto* a = new TAction(form);
    a->SetName(name);
    a->SetActionList(form->ActionList1);
    a->SetCaption(caption);
    if (shortcut)
        a->SetShortCut(TextToShortCut(shortcut));
    return a;
}

TButton* MakeButton(TMDIChild* form, TWinControl* parent, const char* name, int left, int width)
{
    auto* b = new TButton(form);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(left, 8, width, 25);
    return b;
}

// The file chooser over the program folder's templates; it stays in that folder.
bool ChooseTemplateFile(const std::vector<std::string>& templates, std::string& chosen)
{
    const QString folder = QString::fromStdString(ProgramFolder());
    QFileDialog dialog(nullptr, QString(), folder, "Файл шаблона (*.doc *.odt)");
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setSidebarUrls({});
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, folder](const QString& d) {
        if (QDir(d) != QDir(folder))
            dialog.setDirectory(folder);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QFileInfo file(dialog.selectedFiles().front());
    chosen = file.fileName().toStdString();
    return QDir(file.absolutePath()) == QDir(folder) &&
           std::find(templates.begin(), templates.end(), chosen) != templates.end();
}

} // namespace

TMDIChild::TMDIChild(TComponent* owner) : TForm(owner)
{
    SetName("MDIChild");
    // An MDI child from the start, so that its keys work only inside it.
    SetFormStyle(fsMDIChild);
    if (QMdiSubWindow* sub = SubWindowOf(this)) {
        sub->setMinimumSize(MinimumWidth, MinimumHeight);
        // A window that the frame window cuts off can still be scrolled to.
        if (QMdiArea* area = sub->mdiArea()) {
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    }
    HelpContext = 50;
    // Its own font: the frame window's bold one is not the questionnaire's.
    TFont font = Font();
    font.Style = 0;
    SetFont(font);

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    aOk = MakeAction(this, "aOk", "Сохранить", "Ctrl+Enter");
    aTake = MakeAction(this, "aTake", "Применить", nullptr);
    aPrint1 = MakeAction(this, "aPrint1", "Печать", "Ctrl+P");
    aPrint1->SetHint("Печать заявления на получение кампусной карты");
    aOk->OnExecute = [this](TObject* s) { bnOkClick(s); };
    aTake->OnExecute = [this](TObject* s) { bnTakeClick(s); };
    aPrint1->OnExecute = [this](TObject* s) { Button3Click(s); };
    OpenDialog1 = ChooseTemplateFile;
    Action1 = MakeAction(this, "Action1", "Action1", "Ctrl+Tab");
    Action1->OnExecute = [this](TObject* s) { Button1Click(s); };
    aHelp = MakeAction(this, "aHelp", "Справка", "F1");
    aHelp->OnExecute = [this](TObject*) {
        const std::string file = ProgramFolder() + HelpFile;
        if (FileExists(file))
            ShellOpen(file);
    };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetHeight(41);
    Panel1->SetAlign(alBottom);
    Panel2 = new TPanel(this);
    Panel2->SetName("Panel2");
    Panel2->SetParent(Panel1);
    Panel2->SetWidth(330);
    Panel2->SetAlign(alRight);
    bnOk = MakeButton(this, Panel2, "bnOk", 8, 100);
    bnOk->SetAction(aOk);
    bnTake = MakeButton(this, Panel2, "bnTake", 114, 100);
    bnTake->SetAction(aTake);
    Button2 = MakeButton(this, Panel2, "Button2", 220, 100);
    Button2->SetCaption("Закрыть");
    Button2->Cancel = true;
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3 = MakeButton(this, Panel1, "Button3", 8, 100);
    Button3->SetAction(aPrint1);
    Button3->SetHint(aPrint1->Hint());

    Anketa = new TfrEditFormDesigner(this);
    Anketa->SetName("Anketa");
    Anketa->SetParent(this);
    Anketa->SetAlign(alClient);
    Anketa->appEvents->OnMessage = [this](TMsg& msg, bool& handled) { AnketaappEventsMessage(msg, handled); };
    Anketa->N3->OnClick = [this](TObject* s) { AnketaN3Click(s); };
    SetActiveControl(Anketa->pcPages);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    // An MDI child is on screen as soon as it is made.
    Show();
}

TMDIChild::~TMDIChild()
{
    if (PrintingChild == this)
        PrintingChild = nullptr;
}

bool TMDIChild::IsActiveChild() const
{
    TForm* frame = Application ? Application->MainForm() : nullptr;
    return frame && frame->ActiveMDIChild() == this;
}

void TMDIChild::AlignControls()
{
    TForm::AlignControls();
    FormResize(this);
}

void TMDIChild::Button3Click(TObject*)
{
    PrintingChild = this;
    PStringList templates;
    const QDir folder(QString::fromStdString(ProgramFolder()));
    for (const char* pattern : {"*.doc", "*.odt"})
        for (const QString& name : folder.entryList({pattern}, QDir::Files, QDir::Unsorted))
            templates.List->push_back(name.toStdString());
    if (templates.List->empty()) {
        MessageBox("Не найдено ни одного шаблона печати.\nПереинсталяция программы исправит эту проблему.",
                   "Ошибка печати", MB_OK | MB_ICONERROR);
        return;
    }
    const bool word = fmSettings && fmSettings->rgPrintAppl->ItemIndex() != 0;
    std::unique_ptr<TWordTemplateBase> printer(CreateWordTemplate(word ? 1 : 0));
    if (!printer)
        throw EWordTemplateError("Ошибка подключения к OLE серверу WinWord");
    std::string chosen = templates.List->front();
    if (templates.List->size() > 1 && !(OpenDialog1 && OpenDialog1(*templates.List, chosen)))
        return;
    printer->PrintTemplate(chosen);
}

void TMDIChild::Button2Click(TObject*) { Close(); }

void TMDIChild::bnOkClick(TObject*) { SaveFrom(bnOk, false); }

void TMDIChild::bnTakeClick(TObject*) { SaveFrom(bnTake, true); }

void TMDIChild::SaveFrom(TButton* button, bool reopen)
{
    // The field being left finishes its checks first; one that keeps the keyboard stops the save.
    button->SetFocus();
    QWidget* w = button->Widget();
    if (!w || w->window()->focusWidget() != w)
        return;
    try {
        Anketa->Save(true, reopen);
        if (reopen)
            Anketa->Relayout();
        if (auto* key = dynamic_cast<TDBText*>(Anketa->FindControl("ANKETA_ID")))
            key->SetCaption(Anketa->GetFieldText("ANKETA_ID"));
    } catch (const EOraSoapError& e) {
        MessageBox(e.Message, "Ошибка сохранения", MB_OK | MB_ICONERROR);
    } catch (const Exception&) {
        MessageBox("Неожиданныя ошибка. Повторите сохранение", "Ошибка сохранения", MB_OK | MB_ICONERROR);
    } catch (const std::exception&) {
        MessageBox("Неожиданныя ошибка. Повторите сохранение", "Ошибка сохранения", MB_OK | MB_ICONERROR);
    }
}

void TMDIChild::Button1Click(TObject*) { ShowNextPage(true); }

void TMDIChild::ShowNextPage(bool forward)
{
    Anketa->pcPages->SelectNextPage(forward);
    // The keyboard goes with the page: to its first control that takes it by Tab.
    TTabSheet* page = Anketa->pcPages->ActivePage();
    QWidget* sheet = page ? page->Widget() : nullptr;
    if (!sheet)
        return;
    QWidget* w = sheet;
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == sheet)
            break;
        if (sheet->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // A page with nothing to type in keeps the keyboard on the tabs.
    Anketa->pcPages->SetFocus();
}

void TMDIChild::AnketaN3Click(TObject* sender) { Anketa->ShowCameraWindow(sender); }

void TMDIChild::AnketaappEventsMessage(TMsg& msg, bool& handled)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || !(msg.shift & ssCtrl))
        return;
    if (!IsActiveChild() || QApplication::activeModalWidget())
        return;
    ShowNextPage(!(msg.shift & ssShift));
    handled = true;
}

void TMDIChild::FormShow(TObject*)
{
    QMdiSubWindow* sub = SubWindowOf(this);
    if (!sub)
        return;
    const int width = ApplicationStore ? ApplicationStore->ReadInteger("Child_Width") : 0;
    const int height = ApplicationStore ? ApplicationStore->ReadInteger("Child_Height") : 0;
    // In a frame window smaller than a questionnaire the window fits into it and its form
    // scrolls, so that neither a field nor a button is out of reach.
    QSize room(width, height), least(MinimumWidth, MinimumHeight);
    if (QMdiArea* area = sub->mdiArea(); area && area->isVisible()) {
        room = room.boundedTo(area->viewport()->size());
        least = least.boundedTo(area->viewport()->size());
    }
    sub->setMinimumSize(least);
    sub->move(0, 0);
    sub->resize(room.expandedTo(least));
}

void TMDIChild::FormCloseQuery(TObject*, bool& canClose)
{
    if (closing_ || !Anketa->HasUnsavedChanges())
        return;
    // The operator sees which questionnaire the question is about.
    if (QMdiSubWindow* sub = SubWindowOf(this); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    canClose = MessageBox(UnsavedQuestion, Caption(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool TMDIChild::MayClose() { return CloseQuery(); }

void TMDIChild::FormClose(TObject*, TCloseAction& action)
{
    closing_ = true;
    if (QMdiSubWindow* sub = SubWindowOf(this); sub && ApplicationStore) {
        ApplicationStore->WriteInteger("Child_Width", sub->width());
        ApplicationStore->WriteInteger("Child_Height", sub->height());
    }
    action = caFree;
}

void TMDIChild::FormResize(TObject*)
{
    if (Anketa && IsActiveChild())
        Anketa->Relayout();
}

void TMDIChild::FormDestroy(TObject*) {}

std::string QuestionnaireFieldValue(const std::string& name)
{
    TComponent* c = PrintingChild ? PrintingChild->Anketa->FindControl(name) : nullptr;
    if (!c)
        return name;
    const std::string kind = c->ClassName();
    std::string text;
    if (kind == "TEdit" || kind == "TMaskEdit")
        text = static_cast<TCustomEdit*>(c)->Text();
    else if (kind == "TDBText")
        text = static_cast<TDBText*>(c)->Caption();
    else if (kind == "TComboBox")
        text = static_cast<TComboBox*>(c)->Text();
    else
        return name;
    return text.empty() ? " " : text;
}

std::string IndirectFieldValue(const std::string& name) { return name; }
