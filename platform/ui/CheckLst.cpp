/*
 * Keeps a list box whose items each carry a tick. Texts and ticks live in two parallel vectors of
 * the control, while a Qt list widget holds one item per text for layout, scrolling and the
 * current row. The delegate reads the tick from the control whenever it paints, so a changed tick
 * needs just a repaint. Mouse and key presses reach the widget first, which finds its control
 * through the widget binding and calls UserToggled or MousePressed, and these run the program's
 * handlers.
 */
#include "CheckLst.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "Widgets.h"

namespace {

// Walks up from w to the nearest widget bound to a check list box. Null is a normal answer: the
// widget exists before TControl's constructor binds it, so callers have to check.
TCheckListBox* BoxOf(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* box = dynamic_cast<TCheckListBox*>(ControlOf(w)))
            return box;
    return nullptr;
}

unsigned ShiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? unsigned(ssShift) : 0u) | (m & Qt::AltModifier ? unsigned(ssAlt) : 0u) |
           (m & Qt::ControlModifier ? unsigned(ssCtrl) : 0u);
}

// Draws the tick, then the item's text or what the program paints.
class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TCheckListBox* box = BoxOf(static_cast<QWidget*>(parent()));
        // Without a control there are no ticks or texts to draw.
        if (!box)
            return;
        const int row = index.row();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        p->fillRect(option.rect, pal.color(QPalette::Base));
        QStyleOptionButton tick;
        // The tick is 13 pixels square, one pixel in from the left and centred in height: in a row
        // 17 high it starts (17 - 13) / 2 = 2 pixels down. It ends within CheckWidth, where the
        // text's rectangle begins.
        tick.rect = QRect(option.rect.left() + 1, option.rect.top() + (option.rect.height() - 13) / 2, 13, 13);
        tick.state = QStyle::State_Enabled | (box->Checked(row) ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, p);
        QRect text = option.rect.adjusted(TCheckListBox::CheckWidth, 0, 0, 0);
        p->setBrush(pal.color(selected ? QPalette::Highlight : QPalette::Base));
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        if (box->Style() == lbOwnerDrawFixed && box->OnDrawItem) {
            // CallSafely catches what the handler throws, so the restore below still runs and the
            // next item starts with a clean painter state.
            CallSafely(box, [&] { box->OnDrawItem(box, row, *p, text); });
        } else {
            p->fillRect(text, p->brush());
            p->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromStdString(box->Item(row)));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TCheckListBox* box = BoxOf(static_cast<QWidget*>(parent()));
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (box && box->Style() == lbOwnerDrawFixed)
            s.setHeight(box->ItemHeight());
        return s;
    }
};

class CheckListWidget : public QListWidget {
public:
    CheckListWidget()
    {
        setItemDelegate(new CheckDelegate(this));
        setSelectionMode(QAbstractItemView::SingleSelection);
        // Qt may now measure one item and use its size for the rest, which fits because a style or
        // height change applies to all items alike.
        setUniformItemSizes(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Qt's handling goes first so that the row under the mouse is already current when the
        // program's handlers run.
        QListWidget::mousePressEvent(e);
        TCheckListBox* box = BoxOf(this);
        if (!box)
            return;
        const QPoint at = e->position().toPoint();
        const int row = indexAt(at).row();
        // Below the last item indexAt gives an invalid index, whose row is -1. With a CheckWidth
        // of 16, x from 0 to 15 toggles the tick and x = 16 just selects the row.
        if (e->button() == Qt::LeftButton && row >= 0 && at.x() < TCheckListBox::CheckWidth)
            box->UserToggled(row);
        const TMouseButton button = e->button() == Qt::RightButton ? mbRight
                                  : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
        // Comes after the toggle, so OnMouseDown already sees the new tick.
        box->MousePressed(button, ShiftOf(e->modifiers()), at.x(), at.y());
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        TCheckListBox* box = BoxOf(this);
        if (box && e->key() == Qt::Key_Space && currentRow() >= 0) {
            box->UserToggled(currentRow());
            // The key stops here, so Qt's own handling of Space does not act on the item as well.
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};

QListWidget* List(QWidget* w) { return static_cast<QListWidget*>(w); }

} // namespace

TCheckListBox::TCheckListBox(TComponent* owner) : TWinControl(owner, new CheckListWidget) {}

std::string TCheckListBox::Item(int index) const
{
    return index >= 0 && index < ItemCount() ? items_[size_t(index)] : std::string();
}

void TCheckListBox::AddItem(const std::string& text)
{
    // Both vectors grow before the widget does, so a row that Qt knows already has its text and
    // tick at the same index.
    items_.push_back(text);
    checked_.push_back(false);
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    if (style_ == lbOwnerDrawFixed)
        item->setSizeHint(QSize(0, itemHeight_));
    List(Widget())->addItem(item);
}

void TCheckListBox::ClearItems()
{
    items_.clear();
    checked_.clear();
    List(Widget())->clear();
}

bool TCheckListBox::Checked(int index) const
{
    return index >= 0 && index < ItemCount() && checked_[size_t(index)];
}

void TCheckListBox::SetChecked(int index, bool checked)
{
    if (index < 0 || index >= ItemCount())
        return;
    checked_[size_t(index)] = checked;
    // The items are painted on the list's viewport, not on the list's own frame.
    QListWidget* list = List(Widget());
    // Repaints one row; visualItemRect is in viewport coordinates, as update expects here.
    list->viewport()->update(list->visualItemRect(list->item(index)));
}

int TCheckListBox::ItemIndex() const { return List(Widget())->currentRow(); }

void TCheckListBox::SetItemIndex(int index)
{
    // An index out of range becomes -1, which leaves no row current.
    List(Widget())->setCurrentRow(index >= 0 && index < ItemCount() ? index : -1);
}

void TCheckListBox::SetStyle(TListBoxStyle style)
{
    style_ = style;
    Refill();
}

void TCheckListBox::SetItemHeight(int height)
{
    // A height of 0 or less becomes 1, so that rows never collapse to nothing.
    itemHeight_ = std::max(1, height);
    Refill();
}

void TCheckListBox::UserToggled(int index)
{
    if (index < 0 || index >= ItemCount() || !Enabled())
        return;
    // The tick changes before OnClickCheck runs, so the handler reads the new state from Checked.
    SetChecked(index, !Checked(index));
    CallSafely(this, [this] { if (OnClickCheck) OnClickCheck(this); });
}

void TCheckListBox::MousePressed(TMouseButton button, unsigned shift, int x, int y)
{
    CallSafely(this, [&] { if (OnMouseDown) OnMouseDown(this, button, shift, x, y); });
}

void TCheckListBox::Refill()
{
    // An invalid QSize() takes an item's own hint away, and Qt asks the delegate again. Sizes
    // already laid out stay in use until doItemsLayout, so it has to follow the loop.
    QListWidget* list = List(Widget());
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(style_ == lbOwnerDrawFixed ? QSize(0, itemHeight_) : QSize());
    list->doItemsLayout();
}
