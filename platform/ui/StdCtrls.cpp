#include "StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

#include "ScopeGuard.h"
#include "SysUtils.h"
#include "Widgets.h"

namespace {
QLineEdit* LineEdit(QWidget* w) { return static_cast<QLineEdit*>(w); }
QComboBox* Combo(QWidget* w) { return static_cast<QComboBox*>(w); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
}

// --- edits --------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner, QWidget* widget) : TWinControl(owner, widget)
{
    QObject::connect(LineEdit(widget), &QLineEdit::textChanged, widget, [this](const QString&) { Changed(); });
}

std::string TCustomEdit::Text() const { return LineEdit(Widget())->text().toStdString(); }

void TCustomEdit::SetText(const std::string& text)
{
    std::string t = charCase_ == ecUpperCase ? AnsiUpperCase(text)
                  : charCase_ == ecLowerCase ? AnsiLowerCase(text)
                                             : text;
    if (Text() != t)
        LineEdit(Widget())->setText(Q(t));
}

void TCustomEdit::Changed()
{
    std::string now = Text();
    if (charCase_ != ecNormal) {
        std::string cased = charCase_ == ecUpperCase ? AnsiUpperCase(now) : AnsiLowerCase(now);
        if (cased != now) {
            QLineEdit* e = LineEdit(Widget());
            int cursor = e->cursorPosition();
            e->setText(Q(cased)); // comes back here with the cased text
            e->setCursorPosition(cursor);
            return;
        }
    }
    if (now == lastText_)
        return;
    lastText_ = now;
    CallSafely(this, [this] { if (OnChange) OnChange(this); });
}

bool TCustomEdit::ReadOnly() const { return LineEdit(Widget())->isReadOnly(); }
void TCustomEdit::SetReadOnly(bool readOnly) { LineEdit(Widget())->setReadOnly(readOnly); }

void TCustomEdit::SetCharCase(TEditCharCase c)
{
    charCase_ = c;
    SetText(Text());
}

int TCustomEdit::MaxLength() const
{
    int n = LineEdit(Widget())->maxLength();
    return n == 32767 ? 0 : n;
}

void TCustomEdit::SetMaxLength(int length) { LineEdit(Widget())->setMaxLength(length > 0 ? length : 32767); }

void TCustomEdit::SelectAll() { LineEdit(Widget())->selectAll(); }

void TCustomEdit::SetPasswordChar(char c) { LineEdit(Widget())->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal); }

int TCustomEdit::SelStart() const
{
    QLineEdit* e = LineEdit(Widget());
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int TCustomEdit::SelLength() const { return int(LineEdit(Widget())->selectedText().size()); }

void TCustomEdit::SetSelStart(int start)
{
    QLineEdit* e = LineEdit(Widget());
    e->deselect();
    e->setCursorPosition(start);
}

void TCustomEdit::SetSelLength(int length)
{
    QLineEdit* e = LineEdit(Widget());
    int start = SelStart();
    if (length > 0)
        e->setSelection(start, length);
    else
        e->deselect();
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner, new EditWidget) {}

// --- combo box ----------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner) : TComboBox(owner, csDropDown) {}

TComboBox::TComboBox(TComponent* owner, TComboBoxStyle style) : TWinControl(owner, new QComboBox), style_(style)
{
    QComboBox* c = Combo(Widget());
    c->setEditable(!LimitedToItems());
    c->setInsertPolicy(QComboBox::NoInsert);
    auto changed = [this] {
        if (!filling_)
            CallSafely(this, [this] { if (OnChange) OnChange(this); });
    };
    QObject::connect(c, &QComboBox::activated, c, changed);
    QObject::connect(c, &QComboBox::editTextChanged, c, [this, changed](const QString&) {
        if (!LimitedToItems())
            changed();
    });
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    std::string text = Text();
    style_ = style;
    Combo(Widget())->setEditable(!LimitedToItems());
    Refill();
    if (!LimitedToItems())
        SetText(text);
}

void TComboBox::SetSorted(bool sorted)
{
    sorted_ = sorted;
    if (sorted_) {
        std::string chosen = ItemIndex() >= 0 ? Item(ItemIndex()) : "";
        std::stable_sort(items_.begin(), items_.end(), [](const std::string& a, const std::string& b) {
            return Q(a).compare(Q(b), Qt::CaseInsensitive) < 0;
        });
        Refill();
        if (!chosen.empty())
            SetItemIndex(IndexOf(chosen));
    }
}

std::string TComboBox::Item(int index) const
{
    return (index >= 0 && index < ItemCount()) ? items_[size_t(index)] : std::string();
}

void TComboBox::AddItem(const std::string& text)
{
    int chosen = ItemIndex();
    std::string chosenText = Item(chosen);
    if (sorted_) {
        auto at = std::upper_bound(items_.begin(), items_.end(), text, [](const std::string& a, const std::string& b) {
            return Q(a).compare(Q(b), Qt::CaseInsensitive) < 0;
        });
        items_.insert(at, text);
    } else {
        items_.push_back(text);
    }
    Refill();
    if (chosen >= 0)
        SetItemIndex(IndexOf(chosenText));
}

void TComboBox::SetItems(const std::vector<std::string>& items)
{
    std::string text = LimitedToItems() ? "" : Text();
    items_ = items;
    if (sorted_)
        std::stable_sort(items_.begin(), items_.end(), [](const std::string& a, const std::string& b) {
            return Q(a).compare(Q(b), Qt::CaseInsensitive) < 0;
        });
    Refill();
    if (!LimitedToItems())
        SetText(text);
}

void TComboBox::ClearItems()
{
    std::string text = LimitedToItems() ? "" : Text();
    items_.clear();
    Refill();
    if (!LimitedToItems())
        SetText(text);
}

int TComboBox::IndexOf(const std::string& text) const
{
    auto it = std::find(items_.begin(), items_.end(), text);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

int TComboBox::ItemIndex() const
{
    QComboBox* c = Combo(Widget());
    int i = c->currentIndex();
    // A free-text combo has a chosen item only while its text is that item's.
    if (i >= 0 && !LimitedToItems() && c->currentText() != Q(Item(i)))
        return -1;
    return i;
}

void TComboBox::SetItemIndex(int index)
{
    filling_ = true;
    Combo(Widget())->setCurrentIndex(index >= 0 && index < ItemCount() ? index : -1);
    filling_ = false;
}

std::string TComboBox::Text() const
{
    if (LimitedToItems())
        return Item(ItemIndex());
    return Combo(Widget())->currentText().toStdString();
}

void TComboBox::SetText(const std::string& text)
{
    if (LimitedToItems()) {
        SetItemIndex(IndexOf(text));
        return;
    }
    filling_ = true;
    int i = IndexOf(text);
    QComboBox* c = Combo(Widget());
    if (i >= 0)
        c->setCurrentIndex(i);
    c->setEditText(Q(text));
    filling_ = false;
}

void TComboBox::Refill()
{
    // The program's OnDrawItem may raise; the box must take its user's choices afterwards.
    TValueRestorer filling(filling_, true);
    QComboBox* c = Combo(Widget());
    c->clear();
    for (int i = 0; i < ItemCount(); ++i) {
        std::string shown = items_[size_t(i)];
        if ((style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) && OnDrawItem)
            OnDrawItem(this, i, shown);
        c->addItem(Q(shown));
    }
    c->setCurrentIndex(-1);
}

// --- check box and radio button ----------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner, new QCheckBox)
{
    auto* b = static_cast<QCheckBox*>(Widget());
    QObject::connect(b, &QCheckBox::clicked, b, [this](bool on) {
        checked_ = on;
        Click();
    });
}

void TCheckBox::SetChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    static_cast<QCheckBox*>(Widget())->setChecked(checked);
    Click();
}

void TCheckBox::CaptionChanged() { static_cast<QCheckBox*>(Widget())->setText(Q(Caption())); }

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner, new QRadioButton)
{
    auto* b = static_cast<QRadioButton*>(Widget());
    // The group is ours: Qt's own exclusivity cannot leave a group with none checked.
    b->setAutoExclusive(false);
    QObject::connect(b, &QRadioButton::clicked, b, [this, b](bool) {
        b->setChecked(true); // a click never unchecks a radio button
        SetChecked(true);
    });
}

void TRadioButton::SetChecked(bool checked)
{
    auto* b = static_cast<QRadioButton*>(Widget());
    bool was = checked_;
    checked_ = checked;
    b->setChecked(checked);
    if (checked && !was) {
        TurnSiblingsOff();
        Click();
    }
}

void TRadioButton::TurnSiblingsOff()
{
    TWinControl* parent = Parent();
    if (!parent)
        return;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
            other->SetChecked(false);
}

void TRadioButton::CaptionChanged() { static_cast<QRadioButton*>(Widget())->setText(Q(Caption())); }

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new QGroupBox) {}

void TGroupBox::CaptionChanged() { static_cast<QGroupBox*>(Widget())->setTitle(Q(Caption())); }
