/*
 * Joins the program's controls to Qt widgets. A table maps each widget's address to its control;
 * Qt events look the control up there and run its handlers through CallSafely, which keeps
 * exceptions out of Qt. Changes go the other way: a setter stores the value in the control, then
 * passes it to the widget if that still exists. TWinControl adds a list of children and lays out
 * the aligned ones whenever bounds, visibility or alignment change. Either side may go first, so
 * the widget is held by a pointer that turns null and the destructors undo their links in a fixed
 * order.
 */
#include "Controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>

#include "ActnList.h"
#include "Forms.h"
#include "Menus.h"
#include "Widgets.h"

namespace {
// Which control a widget belongs to. Kept beside the widgets rather than as a dynamic property
// of each: setting one sends the widget an event and costs as much as making a small widget.
std::unordered_map<const QWidget*, TControl*>& Bindings()
{
    // Built on first use, so it is ready however early the first control is made.
    static std::unordered_map<const QWidget*, TControl*> bindings;
    return bindings;
}

Qt::Alignment ToQt(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignTop;
    case taCenter: return Qt::AlignHCenter | Qt::AlignTop;
    // Left alignment and values not named above end up here.
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}
} // namespace

// Returns null for a widget bound to no control, such as one that Qt makes inside another. The
// control found is dereferenced, so an entry must not outlive its control; ~TControl sees to that.
TControl* ControlOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    const auto& bindings = Bindings();
    const auto at = bindings.find(widget);
    // A widget that went without its control leaves its address behind, which a later
    // widget may get: the control still has to own this very widget.
    return at != bindings.end() && at->second->Widget() == widget ? at->second : nullptr;
}

void BindWidget(QWidget* widget, TControl* control)
{
    if (control)
        Bindings()[widget] = control;
    else
        Bindings().erase(widget);
}

template <class Base> void ClickableWidget<Base>::mousePressEvent(QMouseEvent* e)
{
    // Only a press of the left button can start a click; another button's press clears the flag.
    pressed_ = e->button() == Qt::LeftButton;
    doublePress_ = false;
    Base::mousePressEvent(e);
}

template <class Base> void ClickableWidget<Base>::mouseReleaseEvent(QMouseEvent* e)
{
    // Letting go outside the widget cancels the click. The release that ends a double click is
    // left out too, so a double click gives one Click, from its first press, and one DblClick.
    bool click = pressed_ && !doublePress_ && e->button() == Qt::LeftButton &&
                 this->rect().contains(e->position().toPoint());
    // The flags are cleared before Click runs, so a handler that opens a window and handles
    // further events starts from a settled state.
    pressed_ = doublePress_ = false;
    Base::mouseReleaseEvent(e);
    if (click)
        if (TControl* c = ControlOf(this))
            c->Click();
}

template <class Base> void ClickableWidget<Base>::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt's own handling passes the event on as a press; the flags come after it.
    Base::mouseDoubleClickEvent(e);
    pressed_ = true;
    doublePress_ = true;
    if (e->button() == Qt::LeftButton)
        if (TControl* c = ControlOf(this))
            c->DblClick();
}

template <class Base> void ClickableWidget<Base>::resizeEvent(QResizeEvent* e)
{
    Base::resizeEvent(e);
    // Only a TWinControl has children to lay out. While the widget is being built it has no
    // control yet and nothing happens.
    if (auto* w = dynamic_cast<TWinControl*>(ControlOf(this)))
        w->AlignControls();
}

template <class Base> void ClickableWidget<Base>::enterEvent(QEnterEvent* e)
{
    Base::enterEvent(e);
    if (TControl* c = ControlOf(this); c && c->OnMouseEnter)
        CallSafely(c, [c] { c->OnMouseEnter(c); });
}

template <class Base> void ClickableWidget<Base>::leaveEvent(QEvent* e)
{
    Base::leaveEvent(e);
    if (TControl* c = ControlOf(this); c && c->OnMouseLeave)
        CallSafely(c, [c] { c->OnMouseLeave(c); });
}

// The member functions are defined in this file, so their code is made for the bases named here. A
// further base used elsewhere needs its own line.
template class ClickableWidget<QLabel>;
template class ClickableWidget<QFrame>;

namespace {
// A count rather than a flag, so guards may overlap: with two alive it is 2, and events stay off
// until the second one goes.
int focusEventsOff = 0;
}
TFocusEventsOff::TFocusEventsOff() { ++focusEventsOff; }
TFocusEventsOff::~TFocusEventsOff() { --focusEventsOff; }
bool TFocusEventsOff::Active() { return focusEventsOff > 0; }

// Handlers are called from within Qt's event handling, and an exception must not travel through
// Qt's code. An empty handler is skipped, since calling it would itself throw.
void CallSafely(TObject* sender, const std::function<void()>& handler)
{
    if (!handler)
        return;
    try {
        handler();
    } catch (...) {
        // Called inside the catch block, where the exception is still current and can be rethrown
        // to learn its type.
        if (Application)
            Application->HandleException(sender);
        else
            std::fprintf(stderr, "unhandled exception in an event handler\n");
    }
}

namespace {
// A child that was never shown or hidden appears with its parent when the parent is shown:
// showing it while the parent is hidden would only polish its style early, once for every control.
void ShowOrHide(QWidget* w, bool visible)
{
    // A child that was explicitly hidden before does need the call, even under a hidden parent: Qt
    // would otherwise keep it hidden when the parent is shown.
    if (visible && !w->isWindow() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->parentWidget() &&
        !w->parentWidget()->isVisible())
        return;
    w->setVisible(visible);
}
} // namespace

// --- TControl -----------------------------------------------------------------

struct TControl::Holder {
    // Turns null by itself when Qt deletes the widget, for instance together with its parent
    // widget.
    QPointer<QWidget> widget;
    const QWidget* bound = nullptr; // the address it was bound at, also once the widget is gone
};

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(std::make_unique<Holder>())
{
    widget_->widget = widget;
    widget_->bound = widget;
    // Binds while the derived constructors have yet to run: an event that arrives in between finds
    // the control, but a dynamic_cast to the derived class still fails.
    BindWidget(widget, this);
}

// Takes the control out of its action, its parent and the table before the widget goes, so that
// events sent while the widget is destroyed find no control to call.
TControl::~TControl()
{
    TFocusEventsOff quiet;
    if (action_)
        action_->Unlink(this);
    if (parent_)
        parent_->RemoveControl(this);
    // Looks up the stored address because the widget may be gone already. If that address has
    // since been given to another control's widget, the entry belongs to that control and stays.
    if (const auto at = Bindings().find(widget_->bound); at != Bindings().end() && at->second == this)
        Bindings().erase(at);
    // Does nothing when Qt has deleted the widget before, as the pointer is null then.
    delete widget_->widget.data();
}

QWidget* TControl::Widget() const { return widget_->widget; }

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    QWidget* w = Widget();
    if (!w)
        return;
    // Qt moves a widget to (0, 0) and hides it when its parent changes, so the geometry is put
    // back here and the visibility below.
    QRect keep = w->geometry();
    w->setParent(parent ? parent->ClientWidget() : nullptr);
    w->setGeometry(keep);
    if (parent) {
        parent->InsertControl(this);
        ShowOrHide(w, visible_);
        // A control placed by hand changes no aligned layout: the parent lays out again only
        // when it has to reach out to it (a scrolling frame), not once for every control added.
        const QSize area = parent->ClientWidget()->size();
        // In an area 200 wide, a control at x = 150 with a width of 60 ends at 210 and causes a
        // layout; one that ends at 200 does not.
        if (align_ != alNone || keep.x() + keep.width() > area.width() || keep.y() + keep.height() > area.height())
            parent->AlignControls();
    }
}

// These getters read the widget directly, so they also show what a layout has done, and give 0
// once the widget is gone.
int TControl::Left() const { return Widget() ? Widget()->x() : 0; }
int TControl::Top() const { return Widget() ? Widget()->y() : 0; }
int TControl::Width() const { return Widget() ? Widget()->width() : 0; }
int TControl::Height() const { return Widget() ? Widget()->height() : 0; }
// The four setters go through SetBounds, so each of them also brings the layouts up to date.
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (QWidget* w = Widget()) {
        if (w->isWindow()) {
            // A window's position is that of its frame.
            w->move(left, top);
            auto* form = dynamic_cast<TForm*>(this);
            // A fixed size is held by equal minimum and maximum sizes, against which a plain
            // resize would have no effect.
            if (form && form->FixedSize())
                w->setFixedSize(std::max(0, width), std::max(0, height));
            else
                w->resize(std::max(0, width), std::max(0, height));
        } else {
            w->setGeometry(left, top, std::max(0, width), std::max(0, height));
        }
    }
    // A hidden widget gets its resize event only when shown; lay out now.
    if (auto* self = dynamic_cast<TWinControl*>(this))
        self->AlignControls();
    // The parent has the last word on an aligned control: with alTop the height set here survives,
    // but position and width are taken from the parent's area.
    if (parent_ && align_ != alNone)
        parent_->AlignControls();
    BoundsChanged();
}

void TControl::SetVisible(bool visible)
{
    // Kept in the control as well, because SetParent applies it again and AlignControls skips
    // controls that are not visible.
    visible_ = visible;
    if (QWidget* w = Widget(); w && (parent_ || w->isWindow()))
        ShowOrHide(w, visible);
    // Hiding an aligned control frees its space for the others, and showing it takes the space
    // back.
    if (parent_ && align_ != alNone)
        parent_->AlignControls();
}

void TControl::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (QWidget* w = Widget())
        w->setEnabled(enabled);
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    if (parent_)
        parent_->AlignControls();
}

void TControl::SetFont(const TFont& font)
{
    font_ = font;
    FontChanged();
}

void TControl::FontChanged()
{
    QWidget* w = Widget();
    if (!w)
        return;
    w->setFont(ToQFont(font_, QApplication::font()));
    QPalette p = w->palette();
    if (font_.Color != clDefault) {
        // Labels draw with the WindowText colour and buttons with ButtonText, so both are set to
        // serve either kind.
        p.setColor(QPalette::WindowText, ToQColor(font_.Color));
        p.setColor(QPalette::ButtonText, ToQColor(font_.Color));
    }
    w->setPalette(p);
}

void TControl::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    QWidget* w = Widget();
    if (!w)
        return;
    switch (cursor) {
    case crHandPoint: w->setCursor(Qt::PointingHandCursor); break;
    case crHourGlass: w->setCursor(Qt::WaitCursor); break;
    case crSizeWE: w->setCursor(Qt::SizeHorCursor); break;
    case crSizeNS: w->setCursor(Qt::SizeVerCursor); break;
    case crSizeAll: w->setCursor(Qt::SizeAllCursor); break;
    // The widget then shows its parent's cursor again.
    default: w->unsetCursor(); break;
    }
}

void TControl::SetCaption(const std::string& caption)
{
    caption_ = caption;
    CaptionChanged();
}

void TControl::SetHint(const std::string& hint)
{
    hint_ = hint;
    // Called with the unchanged flag just to rebuild the tool tip from the new hint.
    SetShowHint(showHint_);
    // What the mouse over the control makes the application's hint.
    if (QWidget* w = Widget())
        w->setStatusTip(QString::fromStdString(GetLongHint(hint)));
}

void TControl::SetShowHint(bool show)
{
    showHint_ = show;
    QWidget* w = Widget();
    // The tool tip is the part before the first bar: "Open|Opens a file" shows "Open". Without a
    // bar, find gives npos and substr returns the whole hint.
    const QString tip = show ? QString::fromStdString(hint_.substr(0, hint_.find('|'))) : QString();
    // Setting a tool tip sends the widget an event even when the text is the same, so an equal one
    // is not set.
    if (w && w->toolTip() != tip)
        w->setToolTip(tip);
}

void TControl::Repaint()
{
    if (QWidget* w = Widget())
        w->repaint();
}

void TControl::BringToFront()
{
    if (QWidget* w = Widget()) {
        w->raise();
        if (w->isWindow())
            w->activateWindow();
    }
}

void TControl::SetAction(TAction* action)
{
    if (action_ == action)
        return;
    // The old action has to let go first, or it would keep a link to a control that no longer
    // belongs to it.
    if (action_)
        action_->Unlink(this);
    action_ = action;
    if (action)
        action->Link(this);
}

void TControl::Click()
{
    CallSafely(this, [this] {
        // An action takes the place of OnClick: while one is set, OnClick does not run.
        if (action_)
            action_->Execute();
        else if (OnClick)
            OnClick(this);
    });
}
void TControl::DblClick() { CallSafely(this, [this] { if (OnDblClick) OnDblClick(this); }); }

// --- TWinControl --------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {}

TWinControl::~TWinControl()
{
    TFocusEventsOff quiet;
    // Children that outlive us (owned elsewhere) must not keep a dead parent.
    for (TControl* c : std::vector<TControl*>(controls_)) {
        c->parent_ = nullptr;
        if (QWidget* w = c->Widget())
            w->setParent(nullptr);
    }
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

void TWinControl::SetFocus()
{
    if (QWidget* w = Widget())
        w->setFocus(Qt::OtherFocusReason);
}

void TWinControl::InsertControl(TControl* control)
{
    // The order of insertion matters: among children with the same alignment, the earlier one is
    // placed first and gets the outer edge.
    controls_.push_back(control);
    if (auto* w = dynamic_cast<TWinControl*>(control))
        tabList_.push_back(w);
}

void TWinControl::RemoveControl(TControl* control)
{
    // Controls mostly go last first: look from the end.
    if (auto at = std::find(controls_.rbegin(), controls_.rend(), control); at != controls_.rend())
        controls_.erase(std::next(at).base());
    auto tab = std::find_if(tabList_.rbegin(), tabList_.rend(),
                            [control](TWinControl* w) { return static_cast<TControl*>(w) == control; });
    if (tab != tabList_.rend())
        tabList_.erase(std::next(tab).base());
}

// Cuts each aligned child's strip off the remaining area. In 200 by 100, a top child 20 high, a
// bottom one 10 high and a left one 50 wide leave the client child (50, 20, 150, 70). Children are
// placed with setGeometry, since SetBounds would call back into this layout.
void TWinControl::AlignControls()
{
    QWidget* self = ClientWidget();
    if (!self)
        return;
    QRect area(0, 0, self->width(), self->height());
    // As the original: top, bottom, left, right, then the client control takes the rest.
    std::vector<TControl*> ordered;
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient})
        for (TControl* c : controls_)
            if (c->align_ == pass)
                ordered.push_back(c);
    for (TControl* c : ordered) {
        // A hidden child takes no space; SetVisible runs the layout again when it appears.
        if (!c->visible_ || !c->Widget())
            continue;
        QWidget* w = c->Widget();
        switch (c->align_) {
        case alTop:
            w->setGeometry(area.left(), area.top(), area.width(), w->height());
            area.setTop(area.top() + w->height());
            break;
        case alBottom:
            // QRect's bottom is the last row inside it, hence the + 1. With rows 0 to 99 and a
            // height of 10, the child starts at 90 and the area then ends at 89. The right edge
            // works the same way.
            w->setGeometry(area.left(), area.bottom() + 1 - w->height(), area.width(), w->height());
            area.setBottom(area.bottom() - w->height());
            break;
        case alLeft:
            w->setGeometry(area.left(), area.top(), w->width(), area.height());
            area.setLeft(area.left() + w->width());
            break;
        case alRight:
            w->setGeometry(area.right() + 1 - w->width(), area.top(), w->width(), area.height());
            area.setRight(area.right() - w->width());
            break;
        case alClient:
            // The area is not reduced, so several client children would share the same rectangle.
            w->setGeometry(area);
            break;
        case alNone:
            break;
        }
        if (auto* inner = dynamic_cast<TWinControl*>(c))
            inner->AlignControls();
    }
}

// Climbs to the topmost control, so a form placed inside another one yields the outer form. The
// result is null when the top is not a form, as with a control that has no parent yet.
TForm* GetParentForm(const TControl* control)
{
    const TControl* c = control;
    while (c && c->Parent())
        c = c->Parent();
    return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

// --- simple controls ----------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner, new LabelWidget)
{
    auto* l = static_cast<QLabel*>(Widget());
    l->setAlignment(ToQt(alignment_));
    // Qt would otherwise guess from the text whether it is markup; this way a caption such as
    // "<b>" shows as it is written.
    l->setTextFormat(Qt::PlainText);
}

void TLabel::SetAlignment(TAlignment a)
{
    alignment_ = a;
    static_cast<QLabel*>(Widget())->setAlignment(ToQt(a));
}

void TLabel::SetWordWrap(bool w)
{
    wordWrap_ = w;
    static_cast<QLabel*>(Widget())->setWordWrap(w);
}

void TLabel::SetTransparent(bool t)
{
    transparent_ = t;
    Widget()->setAutoFillBackground(!t);
    Widget()->setAttribute(Qt::WA_TranslucentBackground, t);
}

void TLabel::CaptionChanged()
{
    // "&" marks an accelerator in the original; a doubled one stands for itself.
    static_cast<QLabel*>(Widget())->setText(QString::fromStdString(Caption()));
}

TStaticText::TStaticText(TComponent* owner) : TWinControl(owner, new LabelWidget)
{
    static_cast<QLabel*>(Widget())->setTextFormat(Qt::PlainText);
}

void TStaticText::SetAlignment(TAlignment a) { static_cast<QLabel*>(Widget())->setAlignment(ToQt(a)); }

void TStaticText::CaptionChanged()
{
    static_cast<QLabel*>(Widget())->setText(QString::fromStdString(Caption()));
}

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton)
{
    auto* b = static_cast<QPushButton*>(Widget());
    // In a dialog Qt lets an auto-default button answer Enter when it has the focus; here
    // SetDefault alone decides about that.
    b->setAutoDefault(false);
    // Qt's clicked signal also covers the keyboard, so the button does without the press and
    // release tracking of ClickableWidget.
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
}

void TButton::SetDefault(bool d)
{
    default_ = d;
    static_cast<QPushButton*>(Widget())->setDefault(d);
}

void TButton::Click()
{
    // The handler or action runs first, so a ModalResult it sets or clears is the one that counts
    // below.
    TControl::Click();
    if (ModalResult != mrNone)
        if (TForm* form = GetParentForm(this))
            form->SetModalResult(ModalResult);
}

void TButton::CaptionChanged()
{
    // In a push button's text Qt takes "&" as the mark of a shortcut key, and "&&" as a plain
    // ampersand.
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(Caption()));
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new PanelWidget)
{
    static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::Panel | QFrame::Raised);
}

// A plain TControl, so InsertControl leaves it out of the parent's tab list and it lays out no
// children of its own.
TSplitter::TSplitter(TComponent* owner) : TControl(owner, new PanelWidget) {}
