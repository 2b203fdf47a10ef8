/*
 * Pushes each command's state to the controls, observers and key bound to it, and polls the
 * OnUpdate handlers when the event loop goes idle. State setters end in Changed, which fans out;
 * BindShortCut rebuilds the key's QAction when the list or the shortcut changes. Action lists
 * register in one process-wide vector that UpdateAllActions walks. Actions, lists and controls
 * hold plain pointers to one another, so the destructors clear the pointers that lead back to
 * them.
 */
#include "ActnList.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "Forms.h"

namespace {

std::vector<TActionList*>& LiveLists()
{
    static std::vector<TActionList*> lists;
    return lists;
}

// Idle is the moment the event loop is about to wait for the next event.
void HookIdle()
{
    // Stays false until a dispatcher exists, so a list built before the application leaves the
    // hooking to a later list.
    static bool hooked = false;
    if (hooked || !QCoreApplication::instance())
        return;
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         [] { UpdateAllActions(); });
        hooked = true;
    }
}

} // namespace

TShortCut TextToShortCut(const std::string& text)
{
    QString t = QString::fromStdString(text);
    // Qt's "Enter" is the keypad key, so "Ctrl+Enter" is parsed as "Ctrl+Return", the main one.
    // Only the first chord of a sequence is kept below.
    t.replace("Enter", "Return", Qt::CaseInsensitive);
    QKeySequence seq(t);
    return seq.isEmpty() ? 0 : seq[0].toCombined();
}

struct TAction::Key {
    // Turns null when the form's widget deletes its child QAction, so a later delete through it
    // does nothing.
    QPointer<QAction> action;
};

TAction::TAction(TComponent* owner) : TComponent(owner), key_(std::make_unique<Key>())
{
    if (auto* list = dynamic_cast<TActionList*>(owner))
        SetActionList(list);
}

TAction::~TAction()
{
    for (TControl* c : std::vector<TControl*>(links_))
        c->action_ = nullptr;
    SetActionList(nullptr);
    delete key_->action.data();
}

void TAction::SetActionList(TActionList* list)
{
    // Leaving the old list first keeps the action listed once, even when the same list is set
    // again; it then moves to the end.
    if (list_)
        std::erase(list_->actions_, this);
    list_ = list;
    if (list_)
        list_->actions_.push_back(this);
    BindShortCut();
}

void TAction::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Changed();
}

void TAction::SetHint(const std::string& hint)
{
    hint_ = hint;
    Changed();
}

void TAction::SetEnabled(bool enabled)
{
    // An OnUpdate handler may set this at each idle; an equal value stops here and spares the
    // controls a refresh.
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Changed();
}

void TAction::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    Changed();
}

void TAction::SetShortCut(TShortCut shortCut)
{
    shortCut_ = shortCut;
    BindShortCut();
    Changed(); // menu items show the key
}

bool TAction::Execute()
{
    // Refreshing first lets the test below see the state OnUpdate gives now, not that of the last
    // idle.
    Update();
    if (!enabled_ || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TAction::Update()
{
    if (OnUpdate)
        CallSafely(this, [this] { OnUpdate(this); });
}

void TAction::Link(TControl* control)
{
    if (std::find(links_.begin(), links_.end(), control) == links_.end())
        links_.push_back(control);
    control->SetCaption(caption_);
    control->SetHint(hint_);
    control->SetEnabled(enabled_);
}

void TAction::Unlink(TControl* control) { std::erase(links_, control); }

void TAction::AddObserver(const void* key, std::function<void()> changed)
{
    observers_.emplace_back(key, std::move(changed));
    observers_.back().second();
}

void TAction::RemoveObserver(const void* key)
{
    std::erase_if(observers_, [key](const auto& o) { return o.first == key; });
}

void TAction::Changed()
{
    for (TControl* c : links_) {
        c->SetCaption(caption_);
        c->SetHint(hint_);
        c->SetEnabled(enabled_);
        c->SetVisible(visible_);
    }
    if (key_->action)
        key_->action->setEnabled(enabled_);
    // The loop runs over a copy, so a callback may add or remove observers.
    for (auto& o : std::vector<std::pair<const void*, std::function<void()>>>(observers_))
        o.second();
}

void TAction::BindShortCut()
{
    // The old QAction goes before the checks, so clearing the shortcut or leaving the list also
    // takes the key away.
    delete key_->action.data();
    TForm* form = list_ ? dynamic_cast<TForm*>(list_->Owner()) : nullptr;
    if (!shortCut_ || !form || !form->Widget())
        return;
    // The key works anywhere in the form that holds the action list.
    auto* a = new QAction(form->Widget());
    a->setShortcut(QKeySequence(QKeyCombination::fromCombined(shortCut_)));
    // An MDI child lies inside the frame's window: its keys work only while it has the focus.
    a->setShortcutContext(form->FormStyle() == fsMDIChild ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
    a->setEnabled(enabled_);
    QObject::connect(a, &QAction::triggered, a, [this] { CallSafely(this, [this] { Execute(); }); });
    form->Widget()->addAction(a);
    key_->action = a;
}

TActionList::TActionList(TComponent* owner) : TComponent(owner)
{
    LiveLists().push_back(this);
    HookIdle();
}

TActionList::~TActionList()
{
    std::erase(LiveLists(), this);
    for (TAction* a : std::vector<TAction*>(actions_))
        a->list_ = nullptr;
    actions_.clear();
}

void TActionList::UpdateActions()
{
    for (TAction* a : std::vector<TAction*>(actions_))
        a->Update();
}

void UpdateAllActions()
{
    // Handlers may create or destroy lists: the walk goes over a copy and looks each list up again
    // before using it.
    for (TActionList* list : std::vector<TActionList*>(LiveLists()))
        if (std::find(LiveLists().begin(), LiveLists().end(), list) != LiveLists().end())
            list->UpdateActions();
}
