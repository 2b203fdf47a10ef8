/*
 * Gives a control a picture that outlasts single repaints: drawing goes into an image, and the
 * widget copies that image to the screen. A Qt paint event calls Paint, which runs OnPaint only
 * when the box was invalidated or its size changed. Draw and StretchDraw put graphics on the
 * image, from the handler or at other times.
 */
#include "PaintBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

class PaintBoxWidget : public QWidget {
public:
    explicit PaintBoxWidget(TPaintBox* box) : box_(box) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage surface;
        box_->Paint(surface);
        QPainter(this).drawImage(0, 0, surface);
    }
    static TMouseButton Button(const QMouseEvent* e)
    {
        // Any button other than the right and the middle one counts as the left.
        return e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        box_->MouseDown(Button(e), 0, int(e->position().x()), int(e->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        box_->MouseUp(Button(e), 0, int(e->position().x()), int(e->position().y()));
    }

private:
    TPaintBox* box_;
};

} // namespace

TPaintBox::TPaintBox(TComponent* owner)
    : TControl(owner, new PaintBoxWidget(this)), surface_(std::make_unique<QImage>())
{
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::Invalidate()
{
    invalid_ = true;
    Widget()->update();
}

void TPaintBox::Paint(QImage& surface)
{
    // At least one pixel each way, because a QImage with a zero side is null and cannot be painted
    // on.
    const QSize size(std::max(1, Width()), std::max(1, Height()));
    if (surface_->size() != size) {
        *surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        surface_->fill(Qt::transparent);
        invalid_ = true;
    }
    if (invalid_) {
        // Cleared before the handler runs, so that an Invalidate made inside it still counts for
        // the next paint.
        invalid_ = false;
        CallSafely(this, [this] { if (OnPaint) OnPaint(this); });
    }
    surface = *surface_;
}

void TPaintBox::Draw(int x, int y, const TGraphic& graphic)
{
    // A graphic of 32 by 16 at 10, 5 gets the rectangle 10, 5, 42, 21, its own size, so nothing is
    // scaled.
    StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TPaintBox::StretchDraw(const TRect& rect, const TGraphic& graphic)
{
    const QSize size(std::max(1, Width()), std::max(1, Height()));
    // Drawing may come before the first paint, when there is no image of the right size yet.
    if (surface_->size() != size) {
        *surface_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        surface_->fill(Qt::transparent);
    }
    QPainter p(surface_.get());
    p.drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), graphic.Pixels());
    p.end();
    // The image already holds the drawing, so a repaint is enough; Invalidate would make OnPaint
    // run again after each of its own draws.
    Widget()->update();
}

void TPaintBox::MouseDown(TMouseButton button, unsigned shift, int x, int y)
{
    CallSafely(this, [&] { if (OnMouseDown) OnMouseDown(this, button, shift, x, y); });
}

void TPaintBox::MouseUp(TMouseButton button, unsigned shift, int x, int y)
{
    CallSafely(this, [&] { if (OnMouseUp) OnMouseUp(this, button, shift, x, y); });
}
