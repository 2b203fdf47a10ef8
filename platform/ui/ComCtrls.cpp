/*
 * Implements a status bar, a tree view and a rich text box over Qt widgets. The status bar paints
 * its panels itself from a vector, and changes to them schedule a repaint. The tree keeps its own
 * nodes beside Qt's items: each node points to its item, and the item carries the node's address
 * in its data, so Qt's signals can be turned back into nodes. Adding and removing go through
 * TTreeNodes, which keeps the two trees and the node count in step. The text box leaves its text
 * to the Qt widget and splits it into lines on request.
 */
#include "ComCtrls.h"

#include <QPainter>
#include <QWidget>

#include "Widgets.h"

namespace {
class StatusBarWidget : public QWidget {
public:
    StatusBarWidget() { setMinimumHeight(20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (auto* bar = dynamic_cast<TStatusBar*>(ControlOf(this)))
            bar->PaintPanels(p);
    }
};
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner, new StatusBarWidget)
{
    SetHeight(20);
}

void TStatusBar::AddPanel(const TStatusPanel& panel)
{
    panels_.push_back(panel);
    // Only schedules the painting, so several changes in a row can be painted together.
    Widget()->update();
}

void TStatusBar::SetPanelText(int index, const std::string& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    panels_[size_t(index)].Text = text;
    Widget()->update();
}

std::string TStatusBar::PanelText(int index) const
{
    return (index >= 0 && index < PanelCount()) ? panels_[size_t(index)].Text : std::string();
}

// Lays the panels out from left to right, with x as the left edge of the current one. A panel 100
// wide at x = 0 in a bar 20 high gets the frame (1, 1, 98, 18) and leaves (2, 2, 96, 16) inside
// it.
void TStatusBar::PaintPanels(QPainter& canvas)
{
    QWidget* w = Widget();
    canvas.fillRect(w->rect(), w->palette().window());
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const TStatusPanel& panel = panels_[size_t(i)];
        // The last panel takes the rest of the bar, as the original draws it.
        int width = i + 1 == PanelCount() ? std::max(panel.Width, w->width() - x) : panel.Width;
        // The panel fills the bar's height but for its one-pixel frame; an owner draws all inside it.
        QRect r(x + 1, 1, width - 2, w->height() - 2);
        canvas.setPen(w->palette().mid().color());
        // With a one-pixel pen drawRect covers one pixel more to the right and below than the
        // rectangle's size, hence the -1.
        canvas.drawRect(r.adjusted(0, 0, -1, -1));
        QRect inner = r.adjusted(1, 1, -1, -1);
        if (panel.Style == psOwnerDraw && OnDrawPanel) {
            // Whatever pen, brush or font the owner sets must not carry over to the next panel.
            canvas.save();
            OnDrawPanel(this, i, canvas, inner);
            canvas.restore();
        } else {
            canvas.setPen(w->palette().windowText().color());
            canvas.drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(panel.Text));
        }
        x += width;
    }
}

// --- tree view ----------------------------------------------------------------

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace {
// The cast holds because the view's constructor makes a QTreeWidget.
QTreeWidget* Tree(TTreeView* v) { return static_cast<QTreeWidget*>(v->Widget()); }
const int NodeRole = Qt::UserRole + 1;
}

void TTreeNode::SetText(const std::string& text)
{
    text_ = text;
    // The text is held twice, for Text() and for Qt's display, and both copies must change
    // together.
    item_->setText(0, QString::fromStdString(text));
}

// Counts the ancestors: a top-level node is at level 0, its child at 1.
int TTreeNode::Level() const
{
    int level = 0;
    for (TTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }

void TTreeNode::Expand(bool recurse)
{
    item_->setExpanded(true);
    if (recurse)
        for (TTreeNode* c : children_)
            c->Expand(true);
}

void TTreeNode::Collapse(bool recurse)
{
    item_->setExpanded(false);
    if (recurse)
        for (TTreeNode* c : children_)
            c->Collapse(true);
}

// Goes down to the first child if there is one, else climbs until a node on the way up has a next
// sibling. With A holding B and C, B holding D, and E after A, the order is A, B, D, C, E, then
// null. The position among the siblings is searched for at each step, so long sibling lists cost
// time.
TTreeNode* TTreeNode::GetNext() const
{
    if (!children_.empty())
        return children_.front();
    for (const TTreeNode* n = this; n; n = n->parent_) {
        const auto& siblings = n->parent_ ? n->parent_->children_ : n->view_->Items().roots_;
        auto it = std::find(siblings.begin(), siblings.end(), n);
        if (it != siblings.end() && it + 1 != siblings.end())
            return *(it + 1);
    }
    return nullptr;
}

// The node is freed by this call, so neither it nor a pointer to a node below it may be used
// afterwards.
void TTreeNode::Delete() { view_->Items().Remove(this); }

TTreeNodes::~TTreeNodes() { Clear(); }

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text)
{
    auto* node = new TTreeNode;
    node->view_ = view_;
    node->parent_ = parent;
    node->text_ = text;
    node->item_ = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    // The address goes in before the item joins the tree, so NodeOf can answer from the moment Qt
    // knows the item.
    node->item_->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(node)));
    if (parent) {
        parent->children_.push_back(node);
        parent->item_->addChild(node->item_);
    } else {
        roots_.push_back(node);
        Tree(view_)->addTopLevelItem(node->item_);
    }
    ++count_;
    return node;
}

void TTreeNodes::Remove(TTreeNode* node)
{
    // Children first, the last first, so that every node is told once, before it goes.
    while (!node->children_.empty())
        Remove(node->children_.back());
    // At this point the node's children are gone, but the node itself still has its text, Data and
    // parent for the handler to use.
    if (view_->OnDeletion)
        CallSafely(view_, [&] { view_->OnDeletion(view_, node); });
    auto& siblings = node->parent_ ? node->parent_->children_ : roots_;
    // The node leaves its siblings before it is freed, which also lets the loops here and in Clear
    // come to an end.
    std::erase(siblings, node);
    // Deleting a Qt item takes it out of the tree and may move the current item, which can run
    // OnChange; the node is freed only after that.
    delete node->item_;
    delete node;
    --count_;
}

void TTreeNodes::Clear()
{
    while (!roots_.empty())
        Remove(roots_.back());
}

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner, new QTreeWidget), items_(this)
{
    QTreeWidget* t = Tree(this);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setExpandsOnDoubleClick(false); // a double click is the program's to handle
    // The item is null when nothing is current any more, and OnChange then gets a null node. The
    // widget is the connection's context, so the connection ends with it.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (OnChange)
            CallSafely(this, [&] { OnChange(this, NodeOf(item)); });
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem*, int) { DblClick(); });
}

TTreeView::~TTreeView()
{
    // The nodes go while the view still answers for them; its owner may be gone already.
    OnDeletion = nullptr;
    OnChange = nullptr;
    // Must run in this body: removing nodes deletes Qt items, and the base destructor deletes the
    // widget that holds them. The later destructor of items_ then finds no roots left.
    items_.Clear();
}

TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* item) const
{
    return item ? static_cast<TTreeNode*>(item->data(0, NodeRole).value<void*>()) : nullptr;
}

TTreeNode* TTreeView::Selected() const
{
    // Qt makes the first item current when the view gets the focus, without selecting it:
    // that is no selection.
    QTreeWidgetItem* item = Tree(const_cast<TTreeView*>(this))->currentItem();
    return item && item->isSelected() ? NodeOf(item) : nullptr;
}

// In the widget's default selection mode, making an item current also selects it, which Selected
// asks for.
void TTreeView::SetSelected(TTreeNode* node) { Tree(this)->setCurrentItem(node ? node->item_ : nullptr); }

void TTreeView::FullExpand() { Tree(this)->expandAll(); }

int TTreeView::Indent() const { return Tree(const_cast<TTreeView*>(this))->indentation(); }

void TTreeView::SetIndent(int indent) { Tree(this)->setIndentation(indent); }

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner, new MemoWidget) {}

static QPlainTextEdit* Memo(const TRichEdit* edit) { return static_cast<QPlainTextEdit*>(edit->Widget()); }

void TRichEdit::AddLine(const std::string& line) { Memo(this)->appendPlainText(QString::fromStdString(line)); }

std::vector<std::string> TRichEdit::Lines() const
{
    std::vector<std::string> lines;
    // Empty parts are kept, so blank lines count, and an empty text gives one empty line rather
    // than none.
    for (const QString& line : Memo(this)->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

void TRichEdit::SetWordWrap(bool wrap)
{
    Memo(this)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
