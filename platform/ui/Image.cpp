// The picture control.
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "Bitmap.h"
#include "Controls.h"
#include "Widgets.h"

namespace {

unsigned ButtonsHeld(Qt::MouseButtons buttons)
{
    unsigned shift = 0;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// On a release, Qt's buttons() no longer holds the button let go, so a MouseUp handler learns of
// it from the button argument, not from shift.
unsigned ShiftOf(const QMouseEvent* e)
{
    unsigned shift = ButtonsHeld(e->buttons());
    if (e->modifiers() & Qt::ShiftModifier)
        shift |= ssShift;
    if (e->modifiers() & Qt::ControlModifier)
        shift |= ssCtrl;
    if (e->modifiers() & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

// Whatever is neither right nor middle counts as left, extra mouse buttons included.
TMouseButton ButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// Paints the picture itself, and keeps the last scaled copy: a picture assigned
// again with the same pixels is not scaled again.
class ImageWidget : public LabelWidget {
public:
    // Without tracking, Qt sends moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    ImageWidget() { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        auto* image = dynamic_cast<TImage*>(ControlOf(this));
        if (!image || !image->HasPicture())
            return;
        const QImage pixels = image->Picture()->Graphic()->Pixels();
        const QRect target = image->PictureRect();
        QPainter p(this);
        if (target.size() == pixels.size()) {
            p.drawImage(target.topLeft(), pixels);
            return;
        }
        // The key changes with the pixels and the size with the target; a difference in either
        // makes the kept copy stale.
        if (pixels.cacheKey() != cacheKey_ || scaled_.size() != target.size()) {
            scaled_ = pixels.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            cacheKey_ = pixels.cacheKey();
        }
        p.drawImage(target.topLeft(), scaled_);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        LabelWidget::mousePressEvent(e);
        const QPoint at = e->position().toPoint();
        if (auto* image = dynamic_cast<TImage*>(ControlOf(this)))
            image->MouseDown(ButtonOf(e->button()), ShiftOf(e), at.x(), at.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        LabelWidget::mouseMoveEvent(e);
        const QPoint at = e->position().toPoint();
        if (auto* image = dynamic_cast<TImage*>(ControlOf(this)))
            image->MouseMove(ShiftOf(e), at.x(), at.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The event's values are read before the base call; if that call ends up deleting this
        // widget, self turns null and MouseUp is skipped.
        const QPoint at = e->position().toPoint();
        const TMouseButton button = ButtonOf(e->button());
        const unsigned shift = ShiftOf(e);
        QPointer<QWidget> self(this);
        LabelWidget::mouseReleaseEvent(e);
        if (self)
            if (auto* image = dynamic_cast<TImage*>(ControlOf(this)))
                image->MouseUp(button, shift, at.x(), at.y());
    }

private:
    QImage scaled_;
    qint64 cacheKey_ = 0;
};

} // namespace

TImage::TImage(TComponent* owner) : TControl(owner, new ImageWidget), picture_(std::make_unique<TPicture>())
{
    picture_->OnChange = [this] { PictureChanged(); };
}

// Unhooked first, so that nothing picture_ does during its own destruction can call PictureChanged
// on a half-destroyed control.
TImage::~TImage() { picture_->OnChange = nullptr; }

void TImage::SetPicture(const QImage& picture)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixels(picture);
    picture_->SetGraphic(std::move(bitmap));
}

bool TImage::HasPicture() const { return !picture_->Empty(); }

void TImage::SetStretch(bool s)
{
    stretch_ = s;
    PictureChanged();
}

void TImage::SetProportional(bool p)
{
    proportional_ = p;
    PictureChanged();
}

void TImage::SetCenter(bool c)
{
    center_ = c;
    PictureChanged();
}

// Switching it off keeps the size the control has by then; the earlier size is not stored.
void TImage::SetAutoSize(bool a)
{
    autoSize_ = a;
    PictureChanged();
}

// The picture's place in control coordinates, used for painting; an empty rectangle when the
// picture has no width or height.
QRect TImage::PictureRect() const
{
    const int pw = picture_->Width(), ph = picture_->Height();
    const int cw = Width(), ch = Height();
    if (pw <= 0 || ph <= 0)
        return QRect();
    int w = pw, h = ph;
    if (stretch_ && !proportional_) {
        w = cw;
        h = ch;
    } else if (proportional_ && (stretch_ || pw > cw || ph > ch)) {
        // Fits within the control; the original grows a small picture only when stretching.
        if (int64_t(cw) * ph <= int64_t(ch) * pw) {
            // The cross-multiplied test finds that width is the tighter limit, in 64 bits so that
            // large sizes do not overflow. A 200x100 picture in a 100x100 control: 10000 <= 20000,
            // so w = 100 and h = 100 * 100 / 200 = 50.
            w = cw;
            h = int(int64_t(cw) * ph / pw);
        } else {
            // Height is the tighter limit: a 100x200 picture in the same control becomes 50x100.
            h = ch;
            w = int(int64_t(ch) * pw / ph);
        }
    }
    // The offset goes negative for a picture larger than the control: 300 wide in 100 gives x =
    // -100, so the middle shows and both sides are cut off.
    const int x = center_ ? (cw - w) / 2 : 0, y = center_ ? (ch - h) / 2 : 0;
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

// The rectangle is passed on unconverted, so it counts in the bitmap's pixels, whatever scaling or
// centring PictureRect applies.
void TImage::DrawFocusRect(const TRect& rect) { picture_->Bitmap()->DrawFocusRect(rect); }

void TImage::PictureChanged()
{
    // An empty picture leaves the bounds alone instead of shrinking the control to nothing, and an
    // unchanged size skips SetBounds.
    if (autoSize_ && HasPicture() && (Width() != picture_->Width() || Height() != picture_->Height()))
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    // update() only schedules a paint, so several property changes in a row cost one repaint.
    if (QWidget* w = Widget())
        w->update();
}

// x and y are relative to the control, not to the picture; a handler that wants a pixel of a
// stretched or centred picture has to convert them through PictureRect.
void TImage::MouseDown(TMouseButton button, unsigned shift, int x, int y)
{
    CallSafely(this, [&] { if (OnMouseDown) OnMouseDown(this, button, shift, x, y); });
}

void TImage::MouseMove(unsigned shift, int x, int y)
{
    CallSafely(this, [&] { if (OnMouseMove) OnMouseMove(this, shift, x, y); });
}

void TImage::MouseUp(TMouseButton button, unsigned shift, int x, int y)
{
    CallSafely(this, [&] { if (OnMouseUp) OnMouseUp(this, button, shift, x, y); });
}
