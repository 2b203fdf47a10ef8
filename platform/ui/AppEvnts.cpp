/*
 * Hands uncaught exceptions and key events to the live TApplicationEvents components, newest
 * first. The first component puts DispatchException into Application->OnException, and the last
 * one to go puts the earlier handler back. A key filter on qApp feeds DispatchKeyDown. An
 * exception goes to each component that has a handler, whereas a key stops at the first one that
 * handles it.
 */
#include "AppEvnts.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

#include "Forms.h"
#include "Widgets.h"

namespace {

std::vector<TApplicationEvents*>& Live()
{
    static std::vector<TApplicationEvents*> live;
    return live;
}

std::function<void(TObject*, Exception&)> previousHook;

void DispatchException(TObject* sender, Exception& e)
{
    bool handled = false;
    // A handler may destroy components, so the walk goes over a copy and skips those no longer in
    // the live list.
    const auto live = Live();
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (std::find(Live().begin(), Live().end(), *it) != Live().end() && (*it)->OnException) {
            handled = true;
            (*it)->OnException(sender, e);
        }
    if (handled)
        return;
    if (previousHook)
        previousHook(sender, e);
    else if (Application)
        Application->ShowException(e);
}

// Sees every key before the widgets and the shortcuts do. A key taken at its shortcut
// check is kept from the press that follows.
class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
            return false;
        // Once per key, at the widget that has the focus (a press goes on to the parents).
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // With nothing focused, a top-level window stands in for the focus widget.
        if (!w || (focus ? w != focus : !w->isWindow()))
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool press = e->type() == QEvent::KeyPress;
        // When F5 is handled at its ShortcutOverride, that event is accepted and taken_ holds
        // Key_F5; the KeyPress that Qt then sends is swallowed here without asking the handlers
        // again.
        if (press && taken_ == k->key()) {
            taken_ = 0;
            return true;
        }
        // Any other key event that gets this far drops the mark, so it cannot swallow a later,
        // unrelated press.
        taken_ = 0;
        const int key = VirtualKeyOf(k->key());
        if (!key)
            return false;
        const unsigned shift = (k->modifiers() & Qt::ShiftModifier ? unsigned(ssShift) : 0u) |
                               (k->modifiers() & Qt::AltModifier ? unsigned(ssAlt) : 0u) |
                               (k->modifiers() & Qt::ControlModifier ? unsigned(ssCtrl) : 0u);
        if (!TApplicationEvents::DispatchKeyDown(key, shift))
            return false;
        if (!press) {
            k->accept();
            taken_ = k->key();
        }
        return true;
    }

private:
    int taken_ = 0;
};

KeyFilter* filter = nullptr;

} // namespace

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner)
{
    if (Live().empty() && Application) {
        previousHook = Application->OnException;
        Application->OnException = DispatchException;
    }
    Live().push_back(this);
    // One filter, owned by qApp, serves all components and outlives them; with none alive,
    // DispatchKeyDown answers false and keys pass on.
    if (!filter && qApp) {
        filter = new KeyFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

TApplicationEvents::~TApplicationEvents()
{
    // Erased before the test, so the last component finds the list empty and restores the handler.
    std::erase(Live(), this);
    if (Live().empty() && Application) {
        Application->OnException = previousHook;
        previousHook = nullptr;
    }
}

bool TApplicationEvents::DispatchKeyDown(int key, unsigned shift)
{
    TMsg msg;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.shift = shift;
    bool handled = false;
    const auto live = Live();
    for (auto it = live.rbegin(); it != live.rend() && !handled; ++it)
        if (std::find(Live().begin(), Live().end(), *it) != Live().end() && (*it)->OnMessage)
            CallSafely(*it, [&] { (*it)->OnMessage(msg, handled); });
    return handled;
}
