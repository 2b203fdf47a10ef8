/*
 * The labelled edit places its label beside itself under the same parent and passes its own moves,
 * visibility and enabling on to it. The radio group keeps its state in items_ and itemIndex_ and
 * makes its buttons follow: Rebuild matches the direct child buttons to the items, Arrange places
 * them, and a click and a call from code both choose through SetItemIndex. Button i stands for
 * item i, which these loops rely on. The bevel is a bare frame.
 */
#include "ExtCtrls.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "Widgets.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

}

// --- labelled edit ------------------------------------------------------------

TLabeledEdit::TLabeledEdit(TComponent* owner) : TCustomEdit(owner, new EditWidget)
{
    label_ = new TLabel(this); // a part of the edit, not a control of the form
    label_->SetName("SubLabel");
}

void TLabeledEdit::SetParent(TWinControl* parent)
{
    TCustomEdit::SetParent(parent);
    label_->SetParent(parent);
    PlaceLabel();
}

void TLabeledEdit::SetVisible(bool visible)
{
    TCustomEdit::SetVisible(visible);
    label_->SetVisible(visible);
}

void TLabeledEdit::SetEnabled(bool enabled)
{
    TCustomEdit::SetEnabled(enabled);
    label_->SetEnabled(enabled);
}

void TLabeledEdit::PlaceLabel()
{
    int height = std::max(16, label_->Widget()->sizeHint().height());
    // The label ends 2 pixels above the edit: with the edit's top at 40 and a label 16 high, the
    // label's top is 22. It may be wider than the edit, so that a long caption is not cut.
    label_->SetBounds(Left(), Top() - height - 2, std::max(Width(), label_->Widget()->sizeHint().width()), height);
}

// --- radio group --------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner, new QGroupBox) {}

void TRadioGroup::CaptionChanged() { static_cast<QGroupBox*>(Widget())->setTitle(Q(Caption())); }

void TRadioGroup::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    // An index still in range survives even if its text is now another; one past the end becomes
    // -1, and no Click runs for it.
    if (itemIndex_ >= int(items_.size()))
        itemIndex_ = -1;
    Rebuild();
}

void TRadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    Arrange();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= ItemCount())
        index = -1;
    bool changed = index != itemIndex_;
    itemIndex_ = index;
    auto buttons = Widget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == index);
    // The index and the buttons are set by now, so a handler reads the new choice. Choosing the
    // same item again, or clearing the choice, runs nothing.
    if (changed && index >= 0)
        Click();
}

std::string TRadioGroup::ItemText() const
{
    return itemIndex_ >= 0 ? items_[size_t(itemIndex_)] : std::string();
}

void TRadioGroup::Rebuild()
{
    QWidget* box = Widget();
    // The buttons there are keep their places and take the new texts: a form that gives a
    // group its items again makes no buttons anew.
    auto buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    // Surplus buttons go from the end of the list, so those left keep the index their click
    // handler captured. The list still holds the deleted pointers, but the loop below stays under
    // ItemCount().
    for (qsizetype i = ItemCount(); i < buttons.size(); ++i)
        delete buttons[i];
    for (int i = 0; i < ItemCount(); ++i) {
        if (i < buttons.size()) {
            buttons[i]->setText(Q(items_[size_t(i)]));
            buttons[i]->setChecked(i == itemIndex_);
            continue;
        }
        auto* b = new QRadioButton(Q(items_[size_t(i)]), box);
        // Qt will not uncheck the checked button of an exclusive set, so index -1 could not clear
        // the group.
        b->setAutoExclusive(false);
        b->setChecked(i == itemIndex_);
        QObject::connect(b, &QRadioButton::clicked, b, [this, b, i](bool) {
            b->setChecked(true);
            SetItemIndex(i);
        });
        // A button of a box not yet shown appears with it.
        if (box->isVisible())
            b->show();
    }
    Arrange();
}

void TRadioGroup::Arrange()
{
    QWidget* box = Widget();
    auto buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return;
    // Items fill the columns top to bottom, as the original lays them out.
    const int top = 18, margin = 8;
    // Rounded up: 7 items in 3 columns make 3 rows, and item 5 lands in column 1, row 2. The
    // return above keeps rows from being zero.
    int rows = (int(buttons.size()) + columns_ - 1) / columns_;
    int columnWidth = (box->width() - 2 * margin) / columns_;
    int rowHeight = std::max(18, (box->height() - top - margin) / std::max(1, rows));
    for (int i = 0; i < buttons.size(); ++i) {
        int column = i / rows, row = i % rows;
        buttons[i]->setGeometry(margin + column * columnWidth, top + row * rowHeight, columnWidth, rowHeight);
    }
}

// --- bevel --------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TControl(owner, new PanelWidget)
{
    SetShape(bsBox);
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(TBevelShape shape)
{
    auto* f = static_cast<QFrame*>(Widget());
    switch (shape) {
    case bsTopLine:
    case bsBottomLine: f->setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
    case bsLeftLine:
    case bsRightLine: f->setFrameStyle(QFrame::VLine | QFrame::Sunken); break;
    default: f->setFrameStyle(QFrame::Box | QFrame::Sunken); break;
    }
}
