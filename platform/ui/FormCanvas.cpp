/*
 * Rectangle adds shapes to a list held by a transparent widget that covers the form's client area,
 * and that widget paints the whole list whenever Qt asks. The canvas owns the widget but the form
 * is its parent, so either may delete it first; access goes through Live(), which is null once it
 * is gone.
 */
#include "FormCanvas.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// A widget over the form's controls that the mouse goes through.
struct TFormCanvas::Overlay : QWidget {
    explicit Overlay(QWidget* form) : QWidget(form)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // Watching the form's events keeps the overlay as large as the form when it is resized.
        form->installEventFilter(this);
        setGeometry(form->rect());
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (const Shape& s : shapes) {
            QPen pen(ToQColor(s.pen.Color));
            pen.setWidth(std::max(1, s.pen.Width));
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(s.brushStyle == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(s.brushColor)));
            // The original's rectangle ends before right and bottom.
            p.drawRect(QRect(s.rect.Left, s.rect.Top, s.rect.Width() - 1, s.rect.Height() - 1));
        }
    }
    std::vector<Shape> shapes;
    bool drawing = false;
};

// The form may have taken its widgets away already.
struct TFormCanvas::Holder {
    QPointer<Overlay> overlay;
    // Shapes() returns a reference, so it needs an empty list that outlives the call when the
    // overlay is gone.
    std::vector<Shape> none;
};

TFormCanvas::TFormCanvas(TForm* form) : holder_(std::make_unique<Holder>())
{
    holder_->overlay = new Overlay(form->ClientWidget());
}

TFormCanvas::~TFormCanvas() { delete holder_->overlay.data(); }

TFormCanvas::Overlay* TFormCanvas::Live() const { return holder_->overlay.data(); }

void TFormCanvas::Rectangle(int left, int top, int right, int bottom)
{
    Overlay* overlay_ = Live();
    if (!overlay_)
        return;
    // Drawings of one turn of the message loop replace those of the turn before.
    if (!overlay_->drawing) {
        // The first rectangle of a turn clears the list, and those after it in the same turn add
        // to it.
        overlay_->shapes.clear();
        overlay_->drawing = true;
        // With the overlay as its context, the timer's call is dropped if the overlay is deleted
        // first.
        QTimer::singleShot(0, overlay_, [o = overlay_] { o->drawing = false; });
    }
    overlay_->shapes.push_back({{left, top, right, bottom}, Pen, BrushStyle, BrushColor});
    // Controls added or raised since the last drawing would otherwise cover the shapes.
    overlay_->raise();
    overlay_->update();
}

const std::vector<TFormCanvas::Shape>& TFormCanvas::Shapes() const
{
    return Live() ? Live()->shapes : holder_->none;
}
