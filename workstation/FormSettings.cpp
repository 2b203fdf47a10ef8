/*
 * Builds the settings dialog by hand, fills it from the stored settings and hands its values to
 * the rest of the program. The constructor makes and names the controls, then calls FormCreate,
 * where the template base loads stored values into them and this class replaces what is missing or
 * unusable. Control names matter: the base cuts the two-letter prefix off a name to get the
 * storage key. Edits change only the controls; the base's OK handler writes them to the store,
 * while Cancel puts the snapshot back. ServerSettingsOfTheDialog and the getters read the
 * controls, so they see the current state, stored or not.
 */
#include "FormSettings.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <algorithm>

#include "Pelorin.h"
#include "Pictures.h"
#include "ServerSettings.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "classFormFiles.h"

// Starts null. ServerSettingsOfTheDialog reads through it, so the dialog must exist before the
// first call.
TfmSettings* fmSettings = nullptr;
const char* const DefaultServerAddress = PELORIN_DEFAULT_SERVER;

namespace {


// The form owns the edit even when a group box is its parent. The base walks the form's components
// to load and store, so an edit owned by the group box would be left out.
TLabeledEdit* MakeEdit(TfmSettings* form, TWinControl* parent, const char* name, const char* caption, int left,
                       int top, int width, const std::string& text)
{
    auto* e = new TLabeledEdit(form);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(left, top, width, 22);
    e->EditLabel()->SetCaption(caption);
    e->SetText(text);
    return e;
}

// A port edit takes digits only, at most five: a server address with letters in its port is
// refused by the transfer in words the operator cannot act on.
void AcceptDigitsOnly(TLabeledEdit* edit)
{
    // The validator is a child of the line edit and is destroyed with it. It limits the shape
    // only: 99999 or 00000 can still be typed, so the range is left to IsUsablePort.
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), line));
}

TLabel* MakeLabel(TfmSettings* form, const char* name, const char* caption, int left, int top, int width)
{
    auto* l = new TLabel(form);
    l->SetName(name);
    l->SetParent(form);
    l->SetBounds(left, top, width, 18);
    l->SetCaption(caption);
    return l;
}

TComboBox* MakeList(TfmSettings* form, const char* name, int left, int top, int width,
                    std::initializer_list<const char*> items)
{
    // Made list-only at once: the editor of a free-text box would be built and thrown away.
    auto* c = new TComboBox(form, csDropDownList);
    c->SetName(name);
    c->SetParent(form);
    c->SetBounds(left, top, width, 24);
    for (const char* item : items)
        c->AddItem(item);
    return c;
}

} // namespace

TfmSettings::TfmSettings(TComponent* owner) : TfmSettings_Template(owner)
{
    SetName("fmSettings");
    SetCaption("Настройка");
    SetClientWidth(640);
    SetClientHeight(550);
    Widget()->setMinimumHeight(550);
    Bevel1->Hide();
    PlaceButtons();
    // The picture on the left is 100 wide, so the column starts 12 past it. It ends at 112 + 404 =
    // 516, short of Button1, which starts at 640 - 116 = 524.
    const int x = 112, w = 404;

    // The creation order is the order of loading and storing.
    gbServer = new TGroupBox(this);
    gbServer->SetName("gbServer");
    gbServer->SetParent(this);
    gbServer->SetCaption("Сервер ORACLE");
    gbServer->SetBounds(x, 8, w, 112);
    // The text given here is the default. The base replaces it only when the store holds a
    // non-empty "Ip", so a first start shows DefaultServerAddress.
    leIp = MakeEdit(this, gbServer, "leIp", "Адрес:", 12, 40, 250, DefaultServerAddress);
    lePort = MakeEdit(this, gbServer, "lePort", "Порт:", 274, 40, 80, "4000");
    leSchema = MakeEdit(this, gbServer, "leSchema", "Имя схемы", 12, 82, 250, "kvadu");

    gbProxy = new TGroupBox(this);
    gbProxy->SetName("gbProxy");
    gbProxy->SetParent(this);
    gbProxy->SetCaption("Прокси-сервер");
    gbProxy->SetBounds(x, 128, w, 152);
    edProxyAdress = MakeEdit(this, gbProxy, "edProxyAdress", "Адрес:", 28, 120, 250, "");
    edProxyPort = MakeEdit(this, gbProxy, "edProxyPort", "Порт:", 290, 120, 80, "");
    AcceptDigitsOnly(lePort);
    AcceptDigitsOnly(edProxyPort);

    lbImageSize = MakeLabel(this, "lbImageSize", "Максимальный размер изображения", x, 294, 250);
    cbImageSize = MakeList(this, "cbImageSize", x + 255, 291, 100, {"20000", "40000", "60000", "80000", "100000"});
    lbImageSizeUnit = MakeLabel(this, "lbImageSizeUnit", "байт", x + 362, 294, 50);

    lbAnketaForm = MakeLabel(this, "lbAnketaForm", "Форма для ввода анкеты:", x, 326, 250);
    cbAnketaForm = new TComboBox(this, csOwnerDrawFixed);
    cbAnketaForm->SetName("cbAnketaForm");
    cbAnketaForm->SetParent(this);
    // An item holds a file and a title in one string. The handler changes only what is drawn, so
    // the item's whole text stays available to the store and to GetFormFileName.
    cbAnketaForm->OnDrawItem = [this](TComboBox* c, int i, std::string& shown) { cbAnketaFormDrawItem(c, i, shown); };
    cbAnketaForm->SetSorted(true);
    cbAnketaForm->SetBounds(x, 346, w, 24);

    lbImageFormat = MakeLabel(this, "lbImageFormat", "Формат изображения", x, 384, 200);
    cbImageFormat = MakeList(this, "cbImageFormat", x, 404, 200, {"jpeg", "bmp"});
    lbImageDevice = MakeLabel(this, "lbImageDevice", "Устройство фотографирования", x + 220, 384, 200);
    // The item order matters, because GetImageDevice returns the index. The store and Button1Click
    // go by the text instead, so a renamed item no longer matches a value stored earlier and
    // FormCreate falls back to the first.
    cbImageDevice = MakeList(this, "cbImageDevice", x + 220, 404, 200, {"web - камера", "фотокамера CANON"});

    // The common parent gbProxy makes the three buttons exclude one another, while the form owns
    // them so that the base finds them when loading and storing.
    auto makeRadio = [this](const char* name, const char* caption, int top) {
        auto* r = new TRadioButton(this);
        r->SetName(name);
        r->SetParent(gbProxy);
        r->SetBounds(12, top, 400, 20);
        r->SetCaption(caption);
        r->OnClick = [this](TObject* sender) { rbDirectClick(sender); };
        return r;
    };
    rbDirect = makeRadio("rbDirect", "Не использовать прокси для доступа к серверу ORACLE", 22);
    rbDefault = makeRadio("rbDefault", "Использовать прокси-сервер указанный в Explorer", 44);
    rbOwner = makeRadio("rbOwner", "Использовать собственные параметры прокси", 66);
    rbDirect->SetChecked(true);

    rgPrintAppl = new TRadioGroup(this);
    rgPrintAppl->SetName("rgPrintAppl");
    rgPrintAppl->SetParent(this);
    rgPrintAppl->SetCaption("Приложение для печати документов");
    rgPrintAppl->SetBounds(x, 442, w, 52);
    rgPrintAppl->SetColumns(2);
    rgPrintAppl->SetItems({"OpenOffice.org", "Microsoft Office"});
    rgPrintAppl->SetItemIndex(0);

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetCaption("По умолчанию");
    Button1->SetBounds(ClientWidth() - 116, 76, 108, 25);
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

    Image2 = new TImage(this);
    Image2->SetName("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(ClientWidth() - 88, ClientHeight() - 28, 16, 16);
    Image2->SetPicture(DrawHelpIcon(16));
    Image2->SetCursor(crHandPoint);
    lbHelp = MakeLabel(this, "lbHelp", "Справка", ClientWidth() - 68, ClientHeight() - 28, 60);
    TFont link = lbHelp->Font();
    link.Color = clBlue;
    link.Style = fsBold;
    lbHelp->SetFont(link);
    lbHelp->SetCursor(crHandPoint);
    // The word and the icon act as one link: entering either recolours the label, and clicking
    // either opens the help.
    for (TControl* c : {static_cast<TControl*>(lbHelp), static_cast<TControl*>(Image2)}) {
        c->OnClick = [this](TObject* sender) { lbHelpClick(sender); };
        c->OnMouseEnter = [this](TObject* sender) { lbHelpMouseEnter(sender); };
        c->OnMouseLeave = [this](TObject* sender) { lbHelpMouseLeave(sender); };
    }

    // The order of creation is that of storing; Tab follows the screen instead: the server, the
    // proxy group, the lists, the printing group (made after the lists), then the buttons.
    const std::vector<TWinControl*> screenOrder = {leIp, lePort, leSchema,
                                                   rbDirect, rbDefault, rbOwner, edProxyAdress, edProxyPort,
                                                   cbImageSize, cbAnketaForm, cbImageFormat, cbImageDevice};
    // Each call puts the second widget right after the first, so the pairs have to run from the
    // front of the chain to its end.
    for (size_t i = 1; i < screenOrder.size(); ++i)
        QWidget::setTabOrder(screenOrder[i - 1]->Widget(), screenOrder[i]->Widget());
    QWidget::setTabOrder(CancelBtn->Widget(), Button1->Widget());

    CancelBtn->OnClick = [this](TObject* sender) { CancelBtnClick(sender); };
    HelpContext = 70;
    // Has to come last: loading finds the controls through the form's component list and their
    // names, so they must all be made and named by now.
    FormCreate(this);
}

void TfmSettings::FormCreate(TObject* sender)
{
    TfmSettings_Template::FormCreate(sender);
    // Loading checks a button only for a stored "YES". With nothing stored it unchecks all three,
    // including the rbDirect checked in the constructor, so one is chosen again here.
    if (!rbOwner->Checked() && !rbDefault->Checked() && !rbDirect->Checked())
        rbDirect->SetChecked(true);
    // A size that is not in the list gives no selection. A stored "50000", for example, ends up as
    // the last item, "100000".
    if (cbImageSize->ItemIndex() < 0)
        cbImageSize->SetItemIndex(cbImageSize->ItemCount() - 1);
    if (leSchema->Text().empty())
        leSchema->SetText("kvadu");
    // A stored port that is no port is as good as none.
    if (!IsUsablePort(lePort->Text()))
        lePort->SetText("4000");
    // An empty proxy port is a valid state and stays; only a filled one is tested, so "70000" is
    // cleared.
    if (!edProxyPort->Text().empty() && !IsUsablePort(edProxyPort->Text()))
        edProxyPort->SetText("");

    // The base has already tried to select the stored form, but the list was still empty then. The
    // value is therefore read again and matched after the list is filled.
    const std::string stored = ApplicationStore ? ApplicationStore->ReadString("AnketaForm") : "";
    cbAnketaForm->ClearItems();
    std::vector<std::string> forms;
    ListFormFiles(forms);
    for (const std::string& f : forms)
        cbAnketaForm->AddItem(f);
    // The match is on the whole item, file and title together. Without a match the first form is
    // taken, and with no forms at all the index is -1.
    int kept = cbAnketaForm->IndexOf(stored);
    cbAnketaForm->SetItemIndex(kept >= 0 ? kept : (cbAnketaForm->ItemCount() > 0 ? 0 : -1));

    if (cbImageFormat->ItemIndex() < 0)
        cbImageFormat->SetItemIndex(0);
    if (cbImageDevice->ItemIndex() < 0)
        cbImageDevice->SetItemIndex(0);
}

// Changes the controls only; nothing reaches the store before OK, and a cancel undoes it. The
// chosen form and the proxy address and port keep their values.
void TfmSettings::Button1Click(TObject*)
{
    leSchema->SetText("kvadu");
    leIp->SetText(DefaultServerAddress);
    lePort->SetText("4000");
    rbDirect->SetChecked(true);
    cbImageSize->SetItemIndex(cbImageSize->IndexOf("40000"));
    cbImageFormat->SetItemIndex(cbImageFormat->IndexOf("jpeg"));
    cbImageDevice->SetItemIndex(cbImageDevice->IndexOf("web - камера"));
    rgPrintAppl->SetItemIndex(0);
}

void TfmSettings::rbDirectClick(TObject*)
{
    // Reads rbOwner rather than the sender, so one handler serves all three buttons.
    edProxyAdress->SetEnabled(rbOwner->Checked());
    edProxyPort->SetEnabled(rbOwner->Checked());
}

void TfmSettings::CancelBtnClick(TObject*)
{
    // Back to what was shown, repairs included: a first start's cancel keeps a picture
    // size, a format and a form chosen instead of leaving them empty.
    RestoreSnapshot();
}

void TfmSettings::lbHelpClick(TObject*) { ShowHelp(70); }

void TfmSettings::lbHelpMouseEnter(TObject*) { SetLinkColour(lbHelp, true); }

void TfmSettings::lbHelpMouseLeave(TObject*) { SetLinkColour(lbHelp, false); }

// Shows what follows the first semicolon, at most 255 bytes: "a.frm;Form A" is drawn as "Form A".
// An item without a semicolon is drawn whole.
void TfmSettings::cbAnketaFormDrawItem(TComboBox* control, int index, std::string& shown)
{
    const std::string item = control->Item(index);
    size_t semi = item.find(';');
    shown = semi == std::string::npos ? item : item.substr(semi + 1, 255);
}

std::string TfmSettings::GetFormFileName() const
{
    // Takes the part before the first semicolon and drops its folder: "forms/a.frm;Form A" gives
    // "a.frm". Text without a semicolon, including no selection, gives an empty name.
    const std::string text = cbAnketaForm->Text();
    size_t semi = text.find(';');
    if (semi == std::string::npos)
        return {};
    return ExtractFileName(text.substr(0, semi));
}

bool IsUsablePort(const std::string& text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The empty test is needed because all_of is true for an empty string, on which stoi would
    // throw. Five digits at most keep stoi from overflowing.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), digit))
        return false;
    // Leading zeros are accepted: "00080" is 80. "0" and "65536" fail the range.
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

TServerSettings ServerSettingsOfTheDialog()
{
    // Copies the values out of the controls, so the request can go on in another thread without
    // touching the dialog.
    TServerSettings s;
    s.Ip = fmSettings->leIp->Text();
    s.Port = fmSettings->lePort->Text();
    s.Schema = fmSettings->leSchema->Text();
    s.Direct = fmSettings->rbDirect->Checked();
    s.Default = fmSettings->rbDefault->Checked();
    s.Owner = fmSettings->rbOwner->Checked();
    s.ProxyAdress = fmSettings->edProxyAdress->Text();
    s.ProxyPort = fmSettings->edProxyPort->Text();
    s.UserName = fmSettings->UserName;
    s.Password = fmSettings->Password;
    return s;
}

std::string TfmSettings::GetImageFormat() const { return cbImageFormat->Text(); }

int TfmSettings::GetImageDevice() const { return cbImageDevice->ItemIndex(); }
