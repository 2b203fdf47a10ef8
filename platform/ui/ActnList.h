#pragma once
// Actions: one command with its caption, shortcut and enabled state, run from
// buttons, menus and keys; OnUpdate runs whenever the program becomes idle.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"

class TActionList;

// A key with Ctrl, Shift and Alt, as Qt codes them; 0 is none.
using TShortCut = int;
TShortCut TextToShortCut(const std::string& text); // "Ctrl+Enter", "Ctrl+N"

class TAction : public TComponent {
    PLATFORM_CLASS(TAction)
public:
    explicit TAction(TComponent* owner);
    ~TAction() override;

    TActionList* ActionList() const { return list_; }
    void SetActionList(TActionList* list);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);

    // Runs OnExecute when the action is enabled; answers whether it ran.
    bool Execute();
    void Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Controls that show the action; they follow its caption and enabled state.
    void Link(TControl* control);
    void Unlink(TControl* control);
    // Others that show the action (menu items) are told of every change.
    void AddObserver(const void* key, std::function<void()> changed);
    void RemoveObserver(const void* key);

private:
    friend class TActionList;
    void Changed();
    void BindShortCut();
    TActionList* list_ = nullptr;
    std::string caption_, hint_;
    bool enabled_ = true;
    bool visible_ = true;
    TShortCut shortCut_ = 0;
    std::vector<TControl*> links_;
    std::vector<std::pair<const void*, std::function<void()>>> observers_;
    struct Key;
    std::unique_ptr<Key> key_;
};

class TActionList : public TComponent {
    PLATFORM_CLASS(TActionList)
public:
    explicit TActionList(TComponent* owner);
    ~TActionList() override;
    const std::vector<TAction*>& Actions() const { return actions_; }
    void UpdateActions();

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

// Runs OnUpdate of every action; the program does it whenever it becomes idle,
// tests call it directly.
void UpdateAllActions();
