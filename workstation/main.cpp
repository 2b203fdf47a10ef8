#include "main.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "Desktop.h"
#include "FormSettings.h"
#include "about2.h"
#include "classApplicationStore.h"

TMainForm* MainForm = nullptr;
int RequestProgress = 0;

namespace {

// Small pictures of the tool bar, drawn so that no picture file is needed.
QIcon DrawToolIcon(char kind)
{
    QPixmap pix(18, 18);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1.4));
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
    aSetting = MakeAction(this, "aSetting", "Настройки", "Настройки", nullptr);
    FileNew1->OnExecute = [this](TObject* s) { FileNew1Execute(s); };
    FileOpen1->OnExecute = [this](TObject* s) { FileOpen1Execute(s); };
    FileExit1->OnExecute = [this](TObject* s) { FileExit1Execute(s); };
    HelpAbout1->OnExecute = [this](TObject* s) { HelpAbout1Execute(s); };
    aSetting->OnExecute = [this](TObject* s) { aSettingExecute(s); };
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
    ToolBar2->AddButton(FileNew1)->SetIcon(DrawToolIcon('n'));
    ToolBar2->AddButton(FileOpen1)->SetIcon(DrawToolIcon('o'));
    ToolBar2->AddButton(aSetting)->SetIcon(DrawToolIcon('s'));

    StatusBar = new TStatusBar(this);
    StatusBar->SetName("StatusBar");
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    StatusBar->AddPanel({"", 250, psText});
    StatusBar->AddPanel({"", 50, psOwnerDraw});
    StatusBar->AutoHint = true;
    StatusBar->OnDrawPanel = [this](TStatusBar* b, int p, QPainter& c, const QRect& r) { StatusBarDrawPanel(b, p, c, r); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    LoadKeyboardLayout("00000419", true);
}

void TMainForm::FileNew1Execute(TObject*)
{
    // New questionnaires come with the questionnaire window.
}

void TMainForm::FileOpen1Execute(TObject*)
{
    // Saved questionnaires are opened through the search dialog.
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

void TMainForm::N2Click(TObject*) { Application->HelpContext(0); }

void TMainForm::FileNew1Update(TObject* sender)
{
    auto* action = static_cast<TAction*>(sender);
    // Opening questionnaires is not part of the program yet.
    if (action == FileNew1 || action == FileOpen1)
        action->SetEnabled(false);
    else
        action->SetEnabled(OpenThread == nullptr);
}

void TMainForm::FormShow(TObject*)
{
    const int width = ApplicationStore->ReadInteger("MainForm_Width");
    const int height = ApplicationStore->ReadInteger("MainForm_Height");
    if (width > 0 && height > 0) {
        SetLeft(ApplicationStore->ReadInteger("MainForm_Left"));
        SetTop(ApplicationStore->ReadInteger("MainForm_Top"));
        SetWidth(width);
        SetHeight(height);
    }
}

void TMainForm::FormClose(TObject*, TCloseAction&)
{
    if (!Visible())
        return;
    ApplicationStore->WriteInteger("MainForm_Left", Left());
    ApplicationStore->WriteInteger("MainForm_Top", Top());
    ApplicationStore->WriteInteger("MainForm_Width", Width());
    ApplicationStore->WriteInteger("MainForm_Height", Height());
}

void TMainForm::StatusBarDrawPanel(TStatusBar*, int, QPainter& canvas, const QRect& rect)
{
    QRect bar = rect.adjusted(2, 2, 0, -2);
    bar.setRight(bar.left() + RequestProgress);
    if (RequestProgress > 0)
        canvas.fillRect(bar, QColor(0x00, 0x00, 0x80));
}
