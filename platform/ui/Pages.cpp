/*
 * Keeps a list of pages and a QTabBar in step and shows the active page below the tabs. A page's
 * place in pages_ is also the index of its tab, so Insert and Remove change both together; sheets
 * come and go through SetPageControl. A chosen tab reaches SetActivePage through the bar's signal,
 * and ShowActive carries the result to the widgets. Changes the program makes to the bar run with
 * syncing_ set, so that the signal is not taken for a choice by the user.
 */
#include "Pages.h"

#include <QTabBar>

#include <algorithm>

#include "Widgets.h"

// The row of tabs across the top of the control; a part of the control, not a control of the form.
class TPageControl::TabBar : public TControl {
public:
    explicit TabBar(TPageControl* owner) : TControl(owner, new QTabBar)
    {
        auto* bar = Bar();
        bar->setDrawBase(true);
        bar->setExpanding(false);
        bar->setUsesScrollButtons(true);
        bar->setFocusPolicy(Qt::NoFocus);
        QObject::connect(bar, &QTabBar::currentChanged, bar, [owner](int index) {
            if (!owner->syncing_ && index >= 0 && index < owner->PageCount())
                owner->TabChanged(owner->Pages(index));
        });
    }
    QTabBar* Bar() const { return static_cast<QTabBar*>(Widget()); }
    void FitHeight() { SetHeight(std::max(22, Bar()->sizeHint().height())); }
};

// --- TTabSheet ----------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, new PanelWidget)
{
    static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    Widget()->setAutoFillBackground(true);
    SetAlign(alClient);
}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* control)
{
    if (control == pageControl_)
        return;
    if (pageControl_)
        pageControl_->Remove(this);
    // Set before Insert, because ShowActive may ask the page for its PageIndex there, which is -1
    // without a control.
    pageControl_ = control;
    if (control)
        control->Insert(this);
}

int TTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    const auto& pages = pageControl_->pages_;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool visible)
{
    tabVisible_ = visible;
    if (!pageControl_)
        return;
    // Hiding the current tab makes Qt pick another and signal it; that is ignored here, and
    // SelectNextPage makes the choice.
    pageControl_->syncing_ = true;
    pageControl_->tabs_->Bar()->setTabVisible(PageIndex(), visible);
    pageControl_->syncing_ = false;
    // A page whose tab goes away gives way to the next page that has one.
    if (!visible && pageControl_->active_ == this)
        pageControl_->SelectNextPage(true);
    // If no other page can be chosen, the active page stays active and on screen without a tab.
    pageControl_->ShowActive();
}

void TTabSheet::SetVisible(bool visible)
{
    // The own flag may be set for a page that is not active; ShowActive then keeps its widget
    // hidden.
    TWinControl::SetVisible(visible);
    if (pageControl_)
        pageControl_->ShowActive();
}

void TTabSheet::CaptionChanged()
{
    if (pageControl_)
        pageControl_->tabs_->Bar()->setTabText(PageIndex(), QString::fromStdString(Caption()));
}

// --- TPageControl -------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new PanelWidget)
{
    static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::NoFrame);
    tabs_ = new TabBar(this);
    tabs_->SetParent(this);
    tabs_->SetAlign(alTop);
    tabs_->FitHeight();
}

TPageControl::~TPageControl()
{
    // Sheets can outlive the control, and without the link their destructors do not call back into
    // it.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
}

void TPageControl::Insert(TTabSheet* page)
{
    pages_.push_back(page);
    syncing_ = true;
    int index = tabs_->Bar()->addTab(QString::fromStdString(page->Caption()));
    tabs_->Bar()->setTabVisible(index, page->tabVisible_);
    syncing_ = false;
    tabs_->FitHeight();
    page->SetParent(this);
    // The first page becomes active without OnChange, as does the front page when Remove takes out
    // the active one.
    if (!active_)
        active_ = page;
    ShowActive();
}

void TPageControl::Remove(TTabSheet* page)
{
    auto at = std::find(pages_.begin(), pages_.end(), page);
    if (at == pages_.end())
        return;
    syncing_ = true;
    tabs_->Bar()->removeTab(int(at - pages_.begin()));
    syncing_ = false;
    pages_.erase(at);
    if (page->Parent() == this)
        page->SetParent(nullptr);
    if (active_ == page)
        active_ = pages_.empty() ? nullptr : pages_.front();
    ShowActive();
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index)
{
    SetActivePage(index >= 0 && index < PageCount() ? Pages(index) : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // A page of another control is ignored, while null is accepted and leaves no page shown.
    if (page && page->pageControl_ != this)
        return;
    if (page == active_)
        return;
    active_ = page;
    // The widgets are switched before OnChange, so the handler finds the new page in place.
    ShowActive();
    CallSafely(this, [this] { if (OnChange) OnChange(this); });
}

void TPageControl::TabChanged(TTabSheet* page) { SetActivePage(page); }

void TPageControl::SelectNextPage(bool forward)
{
    const int count = PageCount();
    if (count == 0)
        return;
    const int start = ActivePageIndex();
    for (int step = 1; step <= count; ++step) {
        // With four pages, going forward from 3 gives 4 % 4 = 0, and going back from 0 gives -1,
        // which is lifted to 3 below. With no active page the search begins at the first page, or
        // at the last when going back.
        int i = ((start < 0 ? (forward ? -1 : 0) : start) + (forward ? step : -step)) % count;
        if (i < 0)
            i += count;
        if (Pages(i)->TabVisible() && Pages(i)->Visible()) {
            SetActivePage(Pages(i));
            return;
        }
    }
}

void TPageControl::ShowActive()
{
    for (TTabSheet* page : pages_)
        if (QWidget* w = page->Widget())
            w->setVisible(page == active_ && page->Visible());
    const int index = ActivePageIndex();
    // An active page may have a hidden tab; the bar's current tab is then left as it is.
    if (index >= 0 && tabs_->Bar()->currentIndex() != index && active_->TabVisible()) {
        syncing_ = true;
        tabs_->Bar()->setCurrentIndex(index);
        syncing_ = false;
    }
}
