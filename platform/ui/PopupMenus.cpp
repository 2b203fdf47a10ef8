#include "PopupMenus.h"

#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "Widgets.h"

namespace {
const char* const MenuProperty = "pelorin.popupmenu";
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), menu_(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item)
{
    items_.push_back(item);
    item->Build(menu_.get());
}

void TPopupMenu::Popup(int x, int y)
{
    CallSafely(this, [this] { if (OnPopup) OnPopup(this); });
    menu_->popup(QPoint(x, y));
}

void TPopupMenu::PopupFor(TControl* control, int x, int y)
{
    popupComponent_ = control;
    Popup(x, y);
}

void SetPopupMenu(TControl* control, TPopupMenu* menu)
{
    QWidget* w = control ? control->Widget() : nullptr;
    if (!w)
        return;
    QObject::disconnect(w, &QWidget::customContextMenuRequested, nullptr, nullptr);
    w->setProperty(MenuProperty, QVariant::fromValue(static_cast<void*>(menu)));
    if (!menu) {
        w->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<QWidget> guard(w);
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [guard](const QPoint& at) {
        TControl* c = ControlOf(guard);
        TPopupMenu* m = PopupMenuOf(c);
        if (c && m) {
            const QPoint screen = guard->mapToGlobal(at);
            m->PopupFor(c, screen.x(), screen.y());
        }
    });
}

TPopupMenu* PopupMenuOf(const TControl* control)
{
    QWidget* w = control ? control->Widget() : nullptr;
    return w ? static_cast<TPopupMenu*>(w->property(MenuProperty).value<void*>()) : nullptr;
}
