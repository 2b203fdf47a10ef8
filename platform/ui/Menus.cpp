/*
 * Builds the main menu and the tool bar from components and keeps their Qt counterparts in step.
 * Items can be collected in a tree before any Qt object exists; TMainMenu::Add then makes the top
 * menu, and BuildTop and Build walk the tree below it. From then on a changed property reaches the
 * item's QAction through Refresh. A click travels the other way, from the Qt signal to Click and
 * on to the action or the handler.
 */
#include "Menus.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

#include "Widgets.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}

std::string GetLongHint(const std::string& hint)
{
    // "Open|Opens a file" gives "Opens a file" here and "Open" in GetShortHint; only the first bar
    // divides.
    size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

std::string GetShortHint(const std::string& hint)
{
    size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// --- menu items -------------------------------------------------------------------

struct TMenuItem::Qt {
    // Guarded pointers, because the Qt menu an item sits in owns these objects and may destroy
    // them first; the pointers then turn null.
    QPointer<QAction> action;
    QPointer<QMenu> menu;
};

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), qt_(std::make_unique<Qt>()) {}

TMenuItem::~TMenuItem()
{
    // The observer holds a pointer to this item, so it must go before the item does.
    if (action_)
        action_->RemoveObserver(this);
    // Deleting a menu also deletes its menuAction, which nulls the second pointer, so nothing is
    // deleted twice.
    delete qt_->menu.data();
    delete qt_->action.data();
}

void TMenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Refresh();
}

void TMenuItem::SetHint(const std::string& hint)
{
    hint_ = hint;
    Refresh();
}

void TMenuItem::SetVisible(bool visible)
{
    visible_ = visible;
    Refresh();
}

void TMenuItem::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Refresh();
}

void TMenuItem::SetAction(TAction* action)
{
    if (action_) {
        action_->RemoveObserver(this);
        action_->RemoveFreeNotification(this);
    }
    action_ = action;
    if (action_) {
        action_->FreeNotification(this);
        // Each notification overwrites the caption, the hint and both flags with the action's, so
        // values set on the item itself last only until the next one.
        action_->AddObserver(this, [this] {
            caption_ = action_->Caption();
            hint_ = action_->Hint();
            enabled_ = action_->Enabled();
            visible_ = action_->Visible();
            Refresh();
        });
    }
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Without this, Click, Refresh and the destructor would reach for an action that is gone.
    if (operation == opRemove && component == action_)
        action_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item)
{
    items_.push_back(item);
    // Once this item has a menu, a new item appears in it at once; before that it waits for Build
    // or BuildTop.
    if (qt_->menu)
        item->Build(qt_->menu);
}

void TMenuItem::Click()
{
    CallSafely(this, [this] {
        // The action takes precedence: OnClick runs only for an item without one.
        if (action_)
            action_->Execute();
        else if (OnClick)
            OnClick(this);
    });
}

QAction* TMenuItem::QtAction() { return qt_->action; }

void TMenuItem::BuildTop(QMenu* menu)
{
    qt_->menu = menu;
    qt_->action = menu->menuAction();
    for (TMenuItem* item : items_)
        item->Build(menu);
    Refresh();
}

void TMenuItem::Build(QMenu* into)
{
    if (caption_ == "-") {
        qt_->action = into->addSeparator();
    } else if (!items_.empty()) {
        qt_->menu = into->addMenu(Q(caption_));
        qt_->action = qt_->menu->menuAction();
        for (TMenuItem* item : items_)
            item->Build(qt_->menu);
    } else {
        qt_->action = into->addAction(Q(caption_));
        // The QAction is also the context of the connection, which ends with it. As the item's
        // destructor deletes the action, the lambda cannot run on a destroyed item.
        QObject::connect(qt_->action, &QAction::triggered, qt_->action, [this] { Click(); });
    }
    Refresh();
}

void TMenuItem::Refresh()
{
    QAction* a = qt_->action;
    // Before the item is placed there is nothing to update; Build and BuildTop call this again
    // once the action exists.
    if (!a)
        return;
    if (caption_ != "-") {
        // The action's key stands beside the caption; the key itself belongs to the action.
        QString text = Q(caption_);
        // Qt draws what follows a tab in the shortcut column, so the key is shown there without
        // being registered a second time.
        if (action_ && action_->ShortCut())
            text += '\t' + QKeySequence(QKeyCombination::fromCombined(action_->ShortCut()))
                                .toString(QKeySequence::PortableText);
        a->setText(text);
    }
    a->setStatusTip(Q(GetLongHint(hint_)));
    a->setToolTip(Q(GetShortHint(hint_)));
    a->setVisible(visible_);
    a->setEnabled(enabled_);
}

// --- the main menu ------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* owner) : TControl(owner, new QMenuBar) { SetHeight(24); }

void TMainMenu::Add(TMenuItem* item)
{
    items_.push_back(item);
    auto* bar = static_cast<QMenuBar*>(Widget());
    QMenu* menu = bar->addMenu(QString::fromStdString(item->Caption()));
    // Actions are brought up to date before a menu opens, as at idle.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [] { UpdateAllActions(); });
    item->BuildTop(menu);
}

// --- the tool bar -------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, new PanelWidget)
{
    static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::NoFrame);
    SetHeight(30);
}

TToolButton* TToolBar::AddButton(TAction* action)
{
    // The right edge is found before the new button joins the controls: after a single one at 2
    // with a width of 80, the next starts at 84.
    int left = 2;
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Visible())
            left = std::max(left, Controls(i)->Left() + Controls(i)->Width() + 2);
    auto* button = new TToolButton(Owner());
    button->SetParent(this);
    if (action) {
        button->SetAction(action);
        // Wide enough for its picture and its whole caption in the bar's font.
        QWidget* w = button->Widget();
        // "&" marks the access key and is not drawn, so it must not add to the width; a text of 40
        // pixels makes a button of 78.
        QString text = w->property("text").toString().remove('&');
        int width = QFontMetrics(w->font()).horizontalAdvance(text) + 18 + 20;
        button->SetBounds(left, 2, std::max(28, width), Height() - 4);
    } else {
        button->SetBounds(left, 2, 8, Height() - 4);
        button->SetEnabled(false);
    }
    return button;
}

namespace {
class ToolButtonWidget : public QToolButton {
public:
    ToolButtonWidget()
    {
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(this, &QToolButton::clicked, this, [this] {
            if (TControl* c = ControlOf(this))
                c->Click();
        });
    }
};
}

TToolButton::TToolButton(TComponent* owner) : TControl(owner, new ToolButtonWidget) {}

void TToolButton::CaptionChanged() { static_cast<QToolButton*>(Widget())->setText(Q(Caption())); }

void TToolButton::SetIcon(const QIcon& icon) { static_cast<QToolButton*>(Widget())->setIcon(icon); }
