/*
 * Gives a settings dialog its loading, storing, cancelling and window placement, working on
 * whatever controls the derived form owns. LoadControls and OKBtnClick walk the components and
 * choose the treatment by class name, using the control's name without its prefix as the key in
 * ApplicationStore. FormShow restores the placement and takes a snapshot; FormClose puts that
 * snapshot back unless the result is mrOk. The derived form calls FormCreate once its own controls
 * exist.
 */
#include "FormSettings_Template.h"

#include <QFileDialog>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <exception>
#include <string_view>

#include "ExtCtrls.h"
#include "Mask.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "classApplicationStore.h"

namespace {

// The gradient covers the whole image first, since a new QImage has undefined pixels.
QImage DrawSettingsPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    g.setColorAt(1, QColor(0x5B, 0x9B, 0xE0));
    p.fillRect(image.rect(), g);
    // A gear.
    const QPointF c(width / 2.0, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xF8, 0xFC));
    // Eight teeth stand 45 degrees apart. Each spans 16 to 30 from the centre, so the disc of
    // radius 22 overlaps its inner end and leaves no gap. Save and restore keep the rotations from
    // adding up.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        p.drawRect(QRectF(-6, -30, 12, 14));
        p.restore();
    }
    p.drawEllipse(c, 22, 22);
    p.setBrush(QColor(0x2A, 0x60, 0xA8));
    p.drawEllipse(c, 9, 9);
    return image;
}

// The key of a control: its name without the type prefix.
std::string KeyOf(const TComponent* c, size_t prefix)
{
    return c->Name().size() > prefix ? c->Name().substr(prefix) : std::string();
}

// A stored number that is no number counts as nothing stored.
int ReadIntegerOrZero(const TIniIdent& ident)
{
    try {
        return ApplicationStore->ReadInteger(ident);
    } catch (const EConvertError&) {
        return 0;
    }
}

} // namespace

TfmSettings_Template::TfmSettings_Template(TComponent* owner) : TOKRightDlg(owner)
{
    // A derived form sets its own name later. The placement keys are built from the name at that
    // time, for example "fmSettings_Left".
    SetName("fmSettings_Template");
    SetCaption("Настройки");
    SetBorderStyle(bsSingle);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetWidth(100);
    Image1->SetParent(this);
    Image1->SetAlign(alLeft);
    Image1->SetStretch(true);
    Image1->SetPicture(DrawSettingsPicture(100, 550));

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    aOk = new TAction(this);
    aOk->SetName("aOk");
    aOk->SetActionList(ActionList1);
    aOk->SetCaption("ОК");
    aOk->SetShortCut(TextToShortCut("Ctrl+Enter"));
    aOk->OnExecute = [this](TObject* sender) { OKBtnClick(sender); };

    OKBtn->SetAction(aOk);
    // The button must not close the dialog by itself: OKBtnClick sets the result once it has tried
    // to store the values. The action gives the button and Ctrl+Enter the same handler.
    OKBtn->ModalResult = mrNone;
    CancelBtn->SetCaption("Отменить");

    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

// Not called from this constructor, because the derived form's controls do not exist yet at that
// point.
void TfmSettings_Template::FormCreate(TObject*) { LoadControls(); }

void TfmSettings_Template::LoadControls()
{
    // The class name is compared exactly, which is what makes the static casts valid. A control of
    // a further derived class is passed over until its name is added here and in OKBtnClick.
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string_view kind = c->ClassName();
        if (kind == "TLabeledEdit") {
            std::string text = ApplicationStore->ReadString(KeyOf(c, 2).c_str());
            // A labelled edit keeps its preset text when nothing is stored, whereas the plain and
            // masked edits below are overwritten even with an empty string.
            if (!text.empty())
                static_cast<TLabeledEdit*>(c)->SetText(text);
        } else if (kind == "TEdit" || kind == "TMaskEdit") {
            static_cast<TCustomEdit*>(c)->SetText(ApplicationStore->ReadString(KeyOf(c, 2).c_str()));
        } else if (kind == "TComboBox") {
            auto* box = static_cast<TComboBox*>(c);
            std::string text = ApplicationStore->ReadString(KeyOf(c, 2).c_str());
            // A list-only box can show only its own items, so a stored text that is not among them
            // leaves it without a selection. The derived form then has to choose one.
            if (box->LimitedToItems())
                box->SetItemIndex(box->IndexOf(text));
            else
                box->SetText(text);
        } else if (kind == "TRadioGroup") {
            static_cast<TRadioGroup*>(c)->SetItemIndex(ReadIntegerOrZero(KeyOf(c, 2).c_str()));
        } else if (kind == "TStaticText") {
            // This prefix has three letters, not two. Static texts are loaded only; OKBtnClick
            // does not write them.
            static_cast<TStaticText*>(c)->SetCaption(ApplicationStore->ReadString(KeyOf(c, 3).c_str()));
        } else if (kind == "TCheckBox" || kind == "TRadioButton") {
            static_cast<TButtonControl*>(c)->SetChecked(ApplicationStore->ReadString(KeyOf(c, 2).c_str()) == "YES");
        }
    }
}

void TfmSettings_Template::OKBtnClick(TObject*)
{
    // Every value is tried: one that cannot be written does not keep the others from the file.
    std::exception_ptr failure;
    // Runs one write and keeps the first exception for the end; later ones are dropped.
    auto store = [&](auto&& write) {
        try {
            write();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string_view kind = c->ClassName();
        const std::string key = KeyOf(c, 2);
        if (kind == "TLabeledEdit" || kind == "TEdit" || kind == "TMaskEdit") {
            store([&] { ApplicationStore->WriteString(key.c_str(), static_cast<TCustomEdit*>(c)->Text()); });
        } else if (kind == "TComboBox") {
            // A combo box is stored by its text and a radio group by its index, so items can be
            // reordered in the former but not in the latter without changing what a stored value
            // means.
            store([&] { ApplicationStore->WriteString(key.c_str(), static_cast<TComboBox*>(c)->Text()); });
        } else if (kind == "TRadioGroup") {
            store([&] { ApplicationStore->WriteInteger(key.c_str(), static_cast<TRadioGroup*>(c)->ItemIndex()); });
        } else if (kind == "TCheckBox" || kind == "TRadioButton") {
            store([&] {
                ApplicationStore->WriteString(key.c_str(), static_cast<TButtonControl*>(c)->Checked() ? "YES" : "NO");
            });
        }
    }
    // The values are in force for the run even when the file refused them.
    SetModalResult(mrOk);
    // Thrown after the result is set, so the dialog still counts as confirmed and FormClose does
    // not restore the old values.
    if (failure)
        std::rethrow_exception(failure);
}

void TfmSettings_Template::FormShow(TObject*)
{
    const std::string name = Name();
    const int left = ReadIntegerOrZero((name + "_Left").c_str());
    const int top = ReadIntegerOrZero((name + "_Top").c_str());
    const int width = ReadIntegerOrZero((name + "_Wight").c_str());
    const int height = ReadIntegerOrZero((name + "_Height").c_str());
    // Only positive numbers are applied; with zero or less the form keeps the placement it has.
    if (left > 0)
        SetLeft(left);
    if (top > 0)
        SetTop(top);
    if (width > 0)
        SetWidth(width);
    if (height > 0)
        SetHeight(height);
    // Taken anew at each showing, so a cancel returns to the values at this opening and not to
    // those of the program's start.
    TakeSnapshot();
}

void TfmSettings_Template::FormClose(TObject*, TCloseAction&)
{
    // Whatever ends the dialog without a confirmation discards what was changed.
    if (ModalResult() != mrOk)
        RestoreSnapshot();
    const std::string name = Name();
    try {
        // The placement is written after a cancel too. The key "_Wight" must be spelled as in
        // FormShow, or the stored width is not found.
        ApplicationStore->WriteInteger((name + "_Wight").c_str(), Width());
        ApplicationStore->WriteInteger((name + "_Height").c_str(), Height());
        ApplicationStore->WriteInteger((name + "_Left").c_str(), Left());
        ApplicationStore->WriteInteger((name + "_Top").c_str(), Top());
    } catch (const EFCreateError&) {
        // The placement is a convenience; a settings file that cannot be written
        // was already reported by the confirmation.
    }
}

// Finds its partners by name: a button "btnPhotos" fills the edit "edPhotos" and uses the caption
// of "lblPhotos" as the title. The label may be missing; without the edit nothing happens.
void TfmSettings_Template::btnSelectFolder_Click(TObject* sender)
{
    auto* button = dynamic_cast<TComponent*>(sender);
    if (!button || button->Name().size() <= 3)
        return;
    const std::string x = button->Name().substr(3);
    auto* edit = dynamic_cast<TCustomEdit*>(FindComponent("ed" + x));
    auto* label = dynamic_cast<TLabel*>(FindComponent("lbl" + x));
    if (!edit)
        return;
    QString chosen = QFileDialog::getExistingDirectory(
        nullptr, QString::fromStdString(label ? label->Caption() : ""), QString::fromStdString(edit->Text()),
        QFileDialog::ShowDirsOnly);
    // The chooser returns an empty string when cancelled, and the edit then keeps its text.
    if (!chosen.isEmpty())
        edit->SetText(chosen.toStdString());
}

// Goes by dynamic cast, so derived control classes are included. Fields that a kind of control
// does not use hold an empty text, -1 or false. The entries point at the controls, which must
// outlive them.
void TfmSettings_Template::TakeSnapshot()
{
    snapshot_.clear();
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (auto* e = dynamic_cast<TCustomEdit*>(c))
            snapshot_.push_back({c, e->Text(), -1, false});
        else if (auto* b = dynamic_cast<TComboBox*>(c))
            snapshot_.push_back({c, b->Text(), b->ItemIndex(), false});
        else if (auto* g = dynamic_cast<TRadioGroup*>(c))
            snapshot_.push_back({c, "", g->ItemIndex(), false});
        else if (auto* r = dynamic_cast<TButtonControl*>(c))
            snapshot_.push_back({c, "", -1, r->Checked()});
    }
}

// Leaves the snapshot in place, so Cancel and then FormClose can both call it with the same
// outcome. If rbDirect was checked and the operator chose rbOwner, the first pass unchecks rbOwner
// and the second checks rbDirect.
void TfmSettings_Template::RestoreSnapshot()
{
    // Unchecking first, so that restoring a group never passes through two checked buttons.
    for (const Saved& s : snapshot_)
        if (auto* r = dynamic_cast<TButtonControl*>(s.control); r && !s.checked)
            r->SetChecked(false);
    for (const Saved& s : snapshot_) {
        if (auto* e = dynamic_cast<TCustomEdit*>(s.control))
            e->SetText(s.text);
        else if (auto* b = dynamic_cast<TComboBox*>(s.control))
            b->LimitedToItems() ? b->SetItemIndex(s.index) : b->SetText(s.text);
        else if (auto* g = dynamic_cast<TRadioGroup*>(s.control))
            g->SetItemIndex(s.index);
        else if (auto* r = dynamic_cast<TButtonControl*>(s.control); r && s.checked)
            r->SetChecked(true);
    }
}
