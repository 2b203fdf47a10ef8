#include "FormUserLogin.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "DataLorSQLite.h"
#include "DataOraSoap.h"
#include "DataSet.h"
#include "DataSource.h"
#include "FormSettings.h"
#include "ThreadHttp.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "Pelorin.h"
#include "Pictures.h"
#include "main.h"

TfmUserLogin* fmUserLogin = nullptr;

const std::string DictionaryColumns = "DICTIONARY_ID ,GROUP_NAME ,FIELD_NAME ,COMMENTT";
const std::string TreeDictionaryColumns = "LEVEL ,TDICTIONARY_ID ,PARENT_ID ,PROJECT ,GROUP_NAME ,FIELD_NAME";
const std::string ProductDictionaryColumns = "PDICT_ID ,PDICT_TYPE ,FIELD_NAME ,COMMENTT";

namespace {

QImage DrawEmblem()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    g.setColorAt(1, QColor(0x5B, 0x9B, 0xE0));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 10, 60, 44), 6, 6);
    p.setBrush(QColor(0xF4, 0xF8, 0xFC));
    p.drawEllipse(QPointF(21, 28), 7, 7);
    p.drawChord(QRectF(10, 36, 22, 22), 0, 180 * 16);
    p.setBrush(QColor(0xD8, 0xB2, 0x4C));
    p.drawRoundedRect(QRectF(40, 20, 14, 11), 2, 2);
    return image;
}


} // namespace

TfmUserLogin::TfmUserLogin(TComponent* owner) : TForm(owner)
{
    SetName("fmUserLogin");
    SetCaption("Авторизация доступа");
    SetBorderStyle(bsDialog);
    SetClientWidth(412);
    SetClientHeight(127);
    SetPosition(poScreenCenter);
    TFont font;
    font.Height = -11;
    SetFont(font);

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    auto makeAction = [this](const char* name, const char* caption) {
        auto* a = new TAction(this);
        a->SetName(name);
        a->SetActionList(ActionList1);
        a->SetCaption(caption);
        return a;
    };
    aOk = makeAction("aOk", "ОК");
    aOk->SetShortCut(TextToShortCut("Ctrl+Enter"));
    aOk->OnExecute = [this](TObject* s) { bnOkClick(s); };
    aOk->OnUpdate = [this](TObject* s) { aOkUpdate(s); };
    aCancel = makeAction("aCancel", "Отмена");
    aCancel->OnExecute = [this](TObject* s) { bnCancelClick(s); };
    aCancel->OnUpdate = [this](TObject* s) { aCancelUpdate(s); };
    aSetting = makeAction("aSetting", "Настройки");
    aSetting->OnExecute = [this](TObject* s) { bnSettingClick(s); };
    aSetting->OnUpdate = [this](TObject* s) { aCancelUpdate(s); };

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(12, 14, 64, 64);
    Image1->SetPicture(DrawEmblem());

    auto makeLabel = [this](const char* name, const char* caption, int top) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetBounds(88, top, 90, 18);
        l->SetCaption(caption);
        return l;
    };
    Label1 = makeLabel("Label1", "Пользователь:", 17);
    Label2 = makeLabel("Label2", "Пароль:", 47);

    auto makeEdit = [this](const char* name, int top) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(this);
        e->SetBounds(180, top, 130, 22);
        e->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { edNameKeyDown(s, key, shift); };
        return e;
    };
    edName = makeEdit("edName", 14);
    edPassword = makeEdit("edPassword", 44);
    edPassword->SetPasswordChar('*');

    auto makeButton = [this](const char* name, TAction* action, int top) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(324, top, 80, 24);
        b->SetAction(action);
        return b;
    };
    bnOk = makeButton("bnOk", aOk, 12);
    bnCancel = makeButton("bnCancel", aCancel, 40);
    bnCancel->Cancel = true;
    bnSetting = makeButton("bnSetting", aSetting, 68);

    Image2 = new TImage(this);
    Image2->SetName("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(88, 78, 17, 17);
    Image2->SetPicture(DrawHelpIcon(17));
    Image2->SetCursor(crHandPoint);
    lbHelp = makeLabel("lbHelp", "Справка", 78);
    lbHelp->SetLeft(110);
    TFont link = lbHelp->Font();
    link.Color = clBlue;
    link.Style = fsBold | fsUnderline;
    lbHelp->SetFont(link);
    lbHelp->SetCursor(crHandPoint);
    for (TControl* c : {static_cast<TControl*>(lbHelp), static_cast<TControl*>(Image2)}) {
        c->OnClick = [this](TObject* s) { lbHelpClick(s); };
        c->OnMouseEnter = [this](TObject* s) { lbHelpMouseEnter(s); };
        c->OnMouseLeave = [this](TObject* s) { lbHelpMouseLeave(s); };
    }

    StatusBar = new TStatusBar(this);
    StatusBar->SetName("StatusBar");
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    StatusBar->AddPanel({"", 150, psText});
    StatusBar->AddPanel({"", 50, psOwnerDraw});

    auto makeSource = [this](const char* name) {
        auto* ds = new TDataSource(this);
        ds->SetName(name);
        return ds;
    };
    dsLookup = makeSource("dsLookup");
    dsTreeLookup = makeSource("dsTreeLookup");
    dsProductLookup = makeSource("dsProductLookup");

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // The fields always start empty; the dialog shows as soon as it is made.
    edName->SetText("");
    edPassword->SetText("");
    SetActiveControl(edName);
    Show();
}

void TfmUserLogin::FormShow(TObject*)
{
    int left = 0, top = 0;
    try {
        left = ApplicationStore->ReadInteger("fmUserLogin_Left");
        top = ApplicationStore->ReadInteger("fmUserLogin_Top");
    } catch (const EConvertError&) {
        // A stored position that is no number is no position.
    }
    if (left > 0 && top > 0) {
        SetLeft(left);
        SetTop(top);
    }
}

void TfmUserLogin::FormClose(TObject*, TCloseAction&)
{
    try {
        ApplicationStore->WriteInteger("fmUserLogin_Left", Left());
        ApplicationStore->WriteInteger("fmUserLogin_Top", Top());
    } catch (const EFCreateError&) {
        // The position is a convenience; the program ends all the same.
    }
    if (MainForm)
        MainForm->Close();
}

bool TfmUserLogin::CanLogIn() const { return !edName->Text().empty() && !edPassword->Text().empty() && !RunningLoad; }

void TfmUserLogin::aOkUpdate(TObject*) { aOk->SetEnabled(CanLogIn()); }

void TfmUserLogin::aCancelUpdate(TObject* sender) { static_cast<TAction*>(sender)->SetEnabled(!RunningLoad); }

void TfmUserLogin::bnOkClick(TObject*)
{
    try {
        fmSettings->UserName = edName->Text();
        fmSettings->Password = edPassword->Text();
        dmLorSQLite->DetectServerCodePage();
        LoadDictionary();
        return;
    } catch (const ETransferReported&) {
        // The transfer has told the operator already.
    } catch (Exception& e) {
        Logger->HandleException(nullptr, &e, "", "");
    }
    BackToPassword();
}

void TfmUserLogin::BackToPassword()
{
    edPassword->SetFocus();
    edPassword->SelectAll();
}

void TfmUserLogin::bnCancelClick(TObject*) { Close(); }

void TfmUserLogin::bnSettingClick(TObject*) { fmSettings->ShowModal(); }

void TfmUserLogin::edNameKeyDown(TObject* sender, int& key, unsigned)
{
    if (key != VK_RETURN)
        return;
    // The Enter is this handler's alone: passed on, it would press the button the focus moved to.
    key = 0;
    const bool inPassword = static_cast<TComponent*>(sender)->Name() == "edPassword";
    // Only a login that "ОК" could send is sent; otherwise the cursor goes to the empty field.
    if (inPassword && !RunningLoad && !CanLogIn()) {
        (edName->Text().empty() ? edName : edPassword)->SetFocus();
        return;
    }
    SelectNext(static_cast<TWinControl*>(sender), true);
    if (inPassword && !RunningLoad)
        bnOkClick(sender);
}

void TfmUserLogin::lbHelpClick(TObject*) { ShowHelp(0); }

void TfmUserLogin::lbHelpMouseEnter(TObject*) { SetLinkColour(lbHelp, true); }

void TfmUserLogin::lbHelpMouseLeave(TObject*) { SetLinkColour(lbHelp, false); }

void TfmUserLogin::StartLoad(const std::string& table, const std::string& select,
                             void (TfmUserLogin::*done)(TObject*))
{
    dmOraSoap->SetStatusBar(StatusBar);
    dmLorSQLite->OnQueryDone = [this, done](TObject* sender) { (this->*done)(sender); };
    RunningLoad = dmLorSQLite->QueryAsync(table, select, true);
}

void TfmUserLogin::LoadDictionary()
{
    StartLoad("tmp_dictionary",
              "SELECT " + DictionaryColumns + " FROM " + fmSettings->leSchema->Text() +
                  ".dictionary_view ORDER BY field_name",
              &TfmUserLogin::DictionaryLoaded);
}

void TfmUserLogin::LoadTreeDictionary()
{
    StartLoad("tmp_tdictionary",
              "SELECT " + TreeDictionaryColumns + " FROM " + fmSettings->leSchema->Text() +
                  ".tdictionary_view START WITH parent_id IS NULL CONNECT BY PRIOR tdictionary_id = parent_id "
                  "ORDER SIBLINGS BY field_name",
              &TfmUserLogin::TreeDictionaryLoaded);
}

void TfmUserLogin::LoadProductDictionary()
{
    StartLoad("tmp_pdictionary",
              "SELECT " + ProductDictionaryColumns + " FROM " + fmSettings->leSchema->Text() +
                  ".pdict WHERE pdict_type='ISIC_PRODUCT_CODE'",
              &TfmUserLogin::ProductDictionaryLoaded);
}

void TfmUserLogin::BindDictionary(TDataSource* source, const std::string& table)
{
    dmLorSQLite->BindDataSource(source, table);
    source->DataSet()->Open();
    if (source->DataSet()->IsEmpty())
        source->DataSet()->Close();
}

void TfmUserLogin::EndLoad()
{
    dmOraSoap->ShowProgress(0, -1, "-");
    RunningLoad = nullptr;
}

void TfmUserLogin::DictionaryLoaded(TObject* sender)
{
    // Whatever happens here, the load ends first: the next one, when started, is the running one.
    EndLoad();
    if (static_cast<TThread*>(sender)->FatalException())
        return BackToPassword();
    BindDictionary(dsLookup, "tmp_dictionary");
    LoadTreeDictionary();
}

void TfmUserLogin::TreeDictionaryLoaded(TObject* sender)
{
    EndLoad();
    if (static_cast<TThread*>(sender)->FatalException())
        return BackToPassword();
    BindDictionary(dsTreeLookup, "tmp_tdictionary");
    LoadProductDictionary();
}

void TfmUserLogin::ProductDictionaryLoaded(TObject* sender)
{
    EndLoad();
    if (static_cast<TThread*>(sender)->FatalException())
        return BackToPassword();
    BindDictionary(dsProductLookup, "tmp_pdictionary");
    Hide();
    MainForm->Show();
}
