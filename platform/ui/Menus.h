#pragma once
// The main menu and its items, and the tool bar; items and buttons show their action.

#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "Controls.h"

class QMenu;
class QAction;

class TMenuItem : public TComponent {
    PLATFORM_CLASS(TMenuItem)
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption); // "-" makes a separator
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TAction* Action() const { return action_; }
    void SetAction(TAction* action);

    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(size_t(index)); }
    void Click();

    TNotifyEvent OnClick;

    // Internal: the Qt side, made when the menu is placed.
    QAction* QtAction();
    void Build(QMenu* into);
    void BuildTop(QMenu* menu);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void Refresh();
    std::string caption_, hint_;
    bool visible_ = true;
    bool enabled_ = true;
    TAction* action_ = nullptr;
    std::vector<TMenuItem*> items_;
    struct Qt;
    std::unique_ptr<Qt> qt_;
};

// The menu bar of a form, across its top.
class TMainMenu : public TControl {
    PLATFORM_CLASS(TMainMenu)
public:
    explicit TMainMenu(TComponent* owner);
    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(size_t(index)); }

private:
    std::vector<TMenuItem*> items_;
};

class TToolButton;

class TToolBar : public TWinControl {
    PLATFORM_CLASS(TToolBar)
public:
    explicit TToolBar(TComponent* owner);
    // Adds a button at the end; null makes a separator.
    TToolButton* AddButton(TAction* action);
};

class TToolButton : public TControl {
    PLATFORM_CLASS(TToolButton)
public:
    explicit TToolButton(TComponent* owner);
    void SetIcon(const class QIcon& icon);

protected:
    void CaptionChanged() override;
};

// The text shown in a status line: what stands after "|" in a hint, or the whole hint.
std::string GetLongHint(const std::string& hint);
// The text shown as a tool tip: what stands before "|".
std::string GetShortHint(const std::string& hint);
