#pragma once
// The page control: pages with a tab each, one page shown at a time; a page's tab
// may be hidden while the page stays in the control.

#include <vector>

#include "Controls.h"

class TPageControl;

class TTabSheet : public TWinControl {
    PLATFORM_CLASS(TTabSheet)
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return pageControl_; }
    // Adds the sheet as the last page of the control (or takes it out with null).
    void SetPageControl(TPageControl* control);
    int PageIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);
    // Only the active page of a control is on screen; the own flag says whether it may be.
    void SetVisible(bool visible) override;

protected:
    void CaptionChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

class TPageControl : public TWinControl {
    PLATFORM_CLASS(TPageControl)
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int PageCount() const { return int(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(size_t(index)); }
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    // Shows the next (or previous) page whose tab is visible, after the last the first.
    void SelectNextPage(bool forward);
    // Tabs in rows of their own when they do not fit; kept as a wish, tabs scroll here.
    bool MultiLine = false;

    // The user or the program chose another page.
    TNotifyEvent OnChange;

private:
    friend class TTabSheet;
    void Insert(TTabSheet* page);
    void Remove(TTabSheet* page);
    void TabChanged(TTabSheet* page);
    void ShowActive();
    class TabBar;
    TabBar* tabs_;
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    bool syncing_ = false;
};
