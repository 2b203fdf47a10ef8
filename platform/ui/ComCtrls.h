#pragma once
// The status bar: panels of text, or drawn by the owner.

#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

class QPainter;
class QRect;

enum TStatusPanelStyle { psText, psOwnerDraw };

struct TStatusPanel {
    std::string Text;
    int Width = 50;
    TStatusPanelStyle Style = psText;
};

class TStatusBar : public TWinControl {
    PLATFORM_CLASS(TStatusBar)
public:
    explicit TStatusBar(TComponent* owner);

    int PanelCount() const { return int(panels_.size()); }
    TStatusPanel& Panel(int index) { return panels_.at(size_t(index)); }
    void AddPanel(const TStatusPanel& panel);
    // Sets a panel's text and paints it when the window is idle; Repaint paints at once.
    void SetPanelText(int index, const std::string& text);
    std::string PanelText(int index) const;
    // Shows the hints of menus and actions by itself.
    bool AutoHint = false;

    std::function<void(TStatusBar* bar, int panel, QPainter& canvas, const QRect& rect)> OnDrawPanel;

    // Internal: draws the panels (the widget's paint event).
    void PaintPanels(QPainter& canvas);

private:
    std::vector<TStatusPanel> panels_;
};

class TTreeView;
class QTreeWidgetItem;

// One node of a tree view; it belongs to the view and goes with it.
class TTreeNode {
public:
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    void* Data = nullptr;
    TTreeNode* Parent() const { return parent_; }
    int Count() const { return int(children_.size()); }
    TTreeNode* Item(int index) const { return children_.at(size_t(index)); }
    bool HasChildren() const { return !children_.empty(); }
    int Level() const;
    bool Expanded() const;
    void Expand(bool recurse);
    void Collapse(bool recurse);
    // The next node in depth-first order; null after the last.
    TTreeNode* GetNext() const;
    // Removes the node with all below it.
    void Delete();

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeView* view_ = nullptr;
    TTreeNode* parent_ = nullptr;
    std::vector<TTreeNode*> children_;
    std::string text_;
    QTreeWidgetItem* item_ = nullptr;
};

class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* view) : view_(view) {}
    ~TTreeNodes();
    // Adds a node as the last child of parent, or as the last top-level node for null.
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    int Count() const { return count_; }
    // The first top-level node; null when the tree is empty.
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
    void Clear();

private:
    friend class TTreeNode;
    void Remove(TTreeNode* node);
    TTreeView* view_;
    std::vector<TTreeNode*> roots_;
    int count_ = 0;
};

class TTreeView : public TWinControl {
    PLATFORM_CLASS(TTreeView)
public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;
    TTreeNodes& Items() { return items_; }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    void FullExpand();
    bool ReadOnly = true;
    int Indent() const;
    void SetIndent(int indent);

    // The selection changed.
    std::function<void(TObject* sender, TTreeNode* node)> OnChange;
    // A node goes away: its Data may be freed here.
    std::function<void(TObject* sender, TTreeNode* node)> OnDeletion;

    // Internal: the node of a Qt item.
    TTreeNode* NodeOf(QTreeWidgetItem* item) const;

private:
    TTreeNodes items_;
};

// The rich text box, as far as it serves: lines added at the end, a font, no word wrap.
class TRichEdit : public TWinControl {
    PLATFORM_CLASS(TRichEdit)
public:
    explicit TRichEdit(TComponent* owner);
    void AddLine(const std::string& line);
    std::vector<std::string> Lines() const;
    void SetWordWrap(bool wrap);
};
