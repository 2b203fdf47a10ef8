// Focus changes and keys of our controls, in the order the program's handlers expect.
#include <algorithm>
#include <deque>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include "Controls.h"
#include "Forms.h"
#include "Widgets.h"

namespace {

// The nearest widget of ours at or above w.
TWinControl* WinControlAt(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* c = dynamic_cast<TWinControl*>(ControlOf(w)))
            if (!dynamic_cast<TForm*>(c))
                return c;
    return nullptr;
}

// The window of the form that w stands on: an MDI child is a form of its own.
QWidget* FormWidgetOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (dynamic_cast<TForm*>(ControlOf(p)))
            return p;
    return w->window();
}

class FocusAndKeyFilter : public QObject {
public:
    FocusAndKeyFilter()
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Moved(now); });
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Handled once, at the widget that has its window's focus (also while the
        // window is not the active one, as without a window manager).
        if (!w || w->window()->focusWidget() != w)
            return false;
        // An open list of a combo box is a window of its own: its keys pick from the list
        // and are not the control's, whose Enter would move on.
        if (w->window()->windowType() == Qt::Popup)
            return false;
        TWinControl* c = WinControlAt(w);
        if (!c)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        bool swallowed = false;
        if (c->OnKeyDown) {
            int key = VirtualKeyOf(k->key());
            unsigned shift = (k->modifiers() & Qt::ShiftModifier ? ssShift : 0) |
                             (k->modifiers() & Qt::AltModifier ? ssAlt : 0) |
                             (k->modifiers() & Qt::ControlModifier ? ssCtrl : 0);
            if (key) {
                CallSafely(c, [&] { c->OnKeyDown(c, key, shift); });
                swallowed = key == 0;
            }
        }
        // With Ctrl a key is a command (Ctrl+V pastes), not a character typed.
        if (!swallowed && c->OnKeyPress && !k->text().isEmpty() && k->text()[0].isPrint() &&
            !(k->modifiers() & Qt::ControlModifier)) {
            std::string typed = k->text().toStdString();
            CallSafely(c, [&] { c->OnKeyPress(c, typed); });
            if (typed.empty())
                swallowed = true;
            else if (typed != k->text().toStdString()) {
                // The handler changed the character: type that one instead.
                QKeyEvent other(QEvent::KeyPress, k->key(), k->modifiers(), QString::fromStdString(typed));
                QCoreApplication::sendEvent(w, &other);
                swallowed = true;
            }
        }
        return swallowed;
    }

private:
    // Enter and exit follow the focus inside one window, as the original's forms keep their
    // active control: a window that loses the focus, or hides, keeps it and runs nothing.
    void Moved(QWidget* now)
    {
        if (!now)
            return;
        QWidget* window = FormWidgetOf(now);
        Entered& entered = EnteredOf(window);
        TWinControl* target = WinControlAt(now);
        if (TFocusEventsOff::Active()) {
            entered = target;
            return;
        }
        if (inExit_) {
            // A handler moved the focus while the old control was being left.
            redirected_ = true;
            redirect_ = target;
            return;
        }
        if (target == entered.data())
            return;
        TWinControl* prev = entered.data();
        entered = nullptr;
        if (prev && prev->OnExit) {
            inExit_ = true;
            redirected_ = false;
            CallSafely(prev, [prev] { prev->OnExit(prev); });
            inExit_ = false;
            if (redirected_) {
                if (redirect_ == prev) {
                    EnteredOf(window) = prev; // the focus went back: still entered, no enter
                    return;
                }
                target = redirect_;
            }
        }
        EnteredOf(window) = target;
        if (target && target->OnEnter)
            CallSafely(target, [target] { target->OnEnter(target); });
    }

    struct Entered {
        TWinControl* control = nullptr;
        QPointer<QWidget> widget;
        Entered& operator=(TWinControl* c)
        {
            control = c;
            widget = c ? c->Widget() : nullptr;
            return *this;
        }
        // Null once the control or its widget is gone.
        TWinControl* data() const { return widget && ControlOf(widget) == control ? control : nullptr; }
    };
    struct WindowEntry {
        QPointer<QWidget> window;
        Entered entered;
    };

    Entered& EnteredOf(QWidget* window)
    {
        std::erase_if(windows_, [](const WindowEntry& e) { return !e.window; });
        for (WindowEntry& e : windows_)
            if (e.window == window)
                return e.entered;
        windows_.push_back({window, {}});
        return windows_.back().entered;
    }

    std::deque<WindowEntry> windows_;
    bool inExit_ = false;
    bool redirected_ = false;
    TWinControl* redirect_ = nullptr;
};

} // namespace

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return VK_F1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes
    return 0;
}

void InstallFocusAndKeyHandling()
{
    static FocusAndKeyFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new FocusAndKeyFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

bool TWinControl::TabStop() const { return Widget() && Widget()->focusPolicy() & Qt::TabFocus; }

void TWinControl::SetTabStop(bool tabStop)
{
    if (QWidget* w = Widget())
        w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

int TWinControl::TabOrder() const
{
    TWinControl* p = Parent();
    if (!p)
        return -1;
    auto at = std::find(p->tabList_.begin(), p->tabList_.end(), this);
    return at == p->tabList_.end() ? -1 : int(at - p->tabList_.begin());
}

void TWinControl::SetTabOrder(int order)
{
    TWinControl* p = Parent();
    if (!p || TabOrder() < 0)
        return;
    std::erase(p->tabList_, this);
    order = std::clamp(order, 0, int(p->tabList_.size()));
    p->tabList_.insert(p->tabList_.begin() + order, this);
    p->ChainTabOrder();
}

void TWinControl::ChainTabOrder()
{
    for (size_t i = 1; i < tabList_.size(); ++i)
        if (tabList_[i - 1]->Widget() && tabList_[i]->Widget())
            QWidget::setTabOrder(tabList_[i - 1]->Widget(), tabList_[i]->Widget());
}

void TForm::SelectNext(TWinControl* current, bool forward)
{
    QWidget* from = current ? current->Widget() : QApplication::focusWidget();
    QWidget* w = from;
    // The next widget in the focus chain that takes the focus by Tab.
    for (int guard = 0; w && guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && Widget()->isAncestorOf(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// --- text that arrives other than by typing -------------------------------------

QString FilterAsTyped(QWidget* widget, const QString& text)
{
    TWinControl* c = WinControlAt(widget);
    if (!c || !c->OnKeyPress)
        return text;
    QString kept;
    // One character at a time, as the key filter hands typed ones on.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        i += length;
        if (!one[0].isPrint()) {
            kept += one;
            continue;
        }
        std::string typed = one.toStdString();
        CallSafely(c, [&] { c->OnKeyPress(c, typed); });
        kept += QString::fromStdString(typed);
    }
    return kept;
}

void EditWidget::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+V and Shift+Insert alike.
    if (e->matches(QKeySequence::Paste)) {
        PasteAsTyped(QClipboard::Clipboard);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EditWidget::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's menu names its items' keys after a tab; the paste item is the one of the paste key.
    const QString pasteKey = '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu->actions())
        if (a->text().endsWith(pasteKey)) {
            disconnect(a, nullptr, this, nullptr);
            connect(a, &QAction::triggered, this, [this] { PasteAsTyped(QClipboard::Clipboard); });
        }
    menu->popup(e->globalPos());
}

void EditWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // The middle button pastes the selection of the windowing system.
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        PasteAsTyped(QClipboard::Selection);
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void EditWidget::dropEvent(QDropEvent* e)
{
    if (!e->mimeData()->hasText()) {
        QLineEdit::dropEvent(e);
        return;
    }
    QMimeData filtered;
    filtered.setText(FilterAsTyped(this, e->mimeData()->text()));
    QDropEvent drop(e->position(), e->possibleActions(), &filtered, e->buttons(), e->modifiers());
    drop.setDropAction(e->dropAction());
    QLineEdit::dropEvent(&drop);
    e->setDropAction(drop.dropAction());
    e->setAccepted(drop.isAccepted());
}

void EditWidget::PasteAsTyped(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString text = FilterAsTyped(this, QGuiApplication::clipboard()->text(mode));
    if (!text.isEmpty())
        insert(text);
}

void MemoWidget::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData filtered;
    filtered.setText(FilterAsTyped(this, source->text()));
    QPlainTextEdit::insertFromMimeData(&filtered);
}
