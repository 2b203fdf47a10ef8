#pragma once
// The popup menu: items shown at the mouse when the user right-clicks the control it belongs to.

#include <memory>
#include <vector>

#include "Menus.h"

class QMenu;

class TPopupMenu : public TComponent {
    PLATFORM_CLASS(TPopupMenu)
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(size_t(index)); }
    // The control whose right click opened the menu last.
    TControl* PopupComponent() const { return popupComponent_; }
    // Opens the menu at a point of the screen, after OnPopup.
    void Popup(int x, int y);

    TNotifyEvent OnPopup;

    // Internal: a right click on control.
    void PopupFor(TControl* control, int x, int y);

private:
    std::vector<TMenuItem*> items_;
    std::unique_ptr<QMenu> menu_;
    TControl* popupComponent_ = nullptr;
};

// The menu a right click on the control opens; null takes it away.
void SetPopupMenu(TControl* control, TPopupMenu* menu);
TPopupMenu* PopupMenuOf(const TControl* control);
