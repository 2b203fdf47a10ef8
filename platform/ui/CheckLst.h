#pragma once
// The check list box: a list whose items each carry a tick; owner-drawn items
// show what the program paints beside the tick.

#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

class QPainter;
class QRect;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

class TCheckListBox : public TWinControl {
    PLATFORM_CLASS(TCheckListBox)
public:
    explicit TCheckListBox(TComponent* owner);

    int ItemCount() const { return int(items_.size()); }
    const std::vector<std::string>& Items() const { return items_; }
    std::string Item(int index) const;
    void AddItem(const std::string& text);
    void ClearItems();
    // Ticks set by the program run no OnClickCheck, as the original's.
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    // -1 when no item is current.
    int ItemIndex() const;
    void SetItemIndex(int index);

    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle style);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // The width of the tick at each item's left.
    static constexpr int CheckWidth = 16;

    // The user ticked or unticked an item.
    TNotifyEvent OnClickCheck;
    // A mouse button went down at (x, y) of the list, after the item there became current.
    std::function<void(TObject* sender, TMouseButton button, unsigned shift, int x, int y)> OnMouseDown;
    // Paints an owner-drawn item's text in rect, beside its tick; the canvas's brush and pen
    // are those of the item's state (selected or not).
    std::function<void(TCheckListBox* control, int index, QPainter& canvas, const QRect& rect)> OnDrawItem;

    // Internal: the widget's parts.
    void UserToggled(int index);
    void MousePressed(TMouseButton button, unsigned shift, int x, int y);

private:
    void Refill();
    std::vector<std::string> items_;
    std::vector<bool> checked_;
    TListBoxStyle style_ = lbStandard;
    int itemHeight_ = 16;
};
