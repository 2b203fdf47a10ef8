/*
 * Moves or resizes a rectangle over a picture in answer to mouse events. Attach comes first;
 * without it Draw paints nothing and the frame does not change. A mouse move without the button
 * picks zone_ and cursor_, a press records the starting point, and each move with the button held
 * goes through DragStep. That works on a copy of the frame and stores it only if the result fits
 * the bounds and the minimum side.
 */
#include "classFramePhoto.h"

#include <cstdlib>

#include <QPainter>

namespace {

constexpr int Grip = 9;

// QRect's two-corner constructor counts the second point as inside, so one is taken off: Edge(0,
// 0, 100, 2) is 100 wide and 2 high.
QRect Edge(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

void TFramePhoto::Attach(const TFrameRect& frame, const TFrameRect& bounds, int photoWidth,
                         int photoHeight)
{
    photoWidth_ = photoWidth > 0 ? photoWidth : 1;
    photoHeight_ = photoHeight > 0 ? photoHeight : 1;
    // aspect_ is the longer side over the shorter, so 1500 by 1000 and 1000 by 1500 both give 1.5;
    // landscape_ tells them apart. A square counts as not landscape.
    landscape_ = photoHeight_ < photoWidth_;
    aspect_ = landscape_ ? double(photoWidth_) / photoHeight_ : double(photoHeight_) / photoWidth_;
    frame_ = frame;
    bounds_ = bounds;
    zone_ = 0;
    cursor_ = crDefault;
    active_ = true;
}

void TFramePhoto::Draw(QPainter& painter) const
{
    if (!active_)
        return;
    const auto [l, t, r, b] = frame_;
    painter.fillRect(Edge(l, t, r, t + 2), Qt::blue);
    painter.fillRect(Edge(l, t + 2, l + 2, b - 2), Qt::blue);
    painter.fillRect(Edge(r - 2, t + 2, r, b - 2), Qt::blue);
    painter.fillRect(Edge(l, b - 2, r, b), Qt::red);
}

void TFramePhoto::MouseDown(bool leftButton, int x, int y)
{
    if (active_ && leftButton && cursor_ != crDefault) {
        lastX_ = x;
        lastY_ = y;
    }
}

void TFramePhoto::MouseMove(bool leftButton, int x, int y)
{
    if (!active_)
        return;
    // The zone is not chosen again during a drag, so an edge stays gripped even when the pointer
    // runs ahead of it.
    if (leftButton) {
        if (cursor_ != crDefault)
            DragStep(x, y);
        return;
    }
    const auto [l, t, r, b] = frame_;
    if (l < x && x < r && t < y && y < b) {
        // Near a corner the right edge wins, then left, then top. With r = 110, x = 101 is 9 away
        // and grips it; x = 100 does not.
        zone_ = std::abs(r - x) <= Grip   ? 2
                : std::abs(l - x) <= Grip ? 1
                : std::abs(t - y) <= Grip ? 3
                : std::abs(b - y) <= Grip ? 4
                                          : 0;
        cursor_ = zone_ == 1 || zone_ == 2 ? crSizeWE : zone_ ? crSizeNS : crSizeAll;
    } else {
        cursor_ = crDefault;
        zone_ = 0;
    }
}

void TFramePhoto::MouseLeave()
{
    cursor_ = crDefault;
    zone_ = 0;
}

void TFramePhoto::DragStep(int x, int y)
{
    float dx = float(x - lastX_);
    float dy = float(y - lastY_);
    const float aspect = float(aspect_);
    TFrameRect f = frame_;
    switch (cursor_) {
    case crSizeWE:
        if (zone_ == 1)
            f.Left = int(f.Left + dx);
        else if (zone_ == 2)
            f.Right = int(f.Right + dx);
        // Top stays and the height follows the width: at aspect 1.5 a landscape frame widened from
        // 90 to 120 grows from 60 to 80 high.
        f.Bottom = landscape_ ? int(f.Top + (f.Right - f.Left) / aspect)
                              : int(f.Top + (f.Right - f.Left) * aspect);
        break;
    case crSizeNS:
        if (zone_ == 3)
            f.Top = int(f.Top + dy);
        else if (zone_ == 4)
            f.Bottom = int(f.Bottom + dy);
        f.Right = landscape_ ? int(f.Left + (f.Bottom - f.Top) * aspect)
                             : int(f.Left + (f.Bottom - f.Top) / aspect);
        break;
    case crSizeAll: {
        const float height = float(bounds_.Height()), width = float(bounds_.Width());
        // A move is shortened at the picture's border, not refused: Left 5 with dx -8 gets dx -5
        // and ends at 0.
        if (dy < -f.Top)
            dy = float(-f.Top);
        if (dy > height - f.Bottom)
            dy = height - f.Bottom;
        if (dx < -f.Left)
            dx = float(-f.Left);
        if (dx > width - f.Right)
            dx = width - f.Right;
        f = {int(f.Left + dx), int(f.Top + dy), int(f.Right + dx), int(f.Bottom + dy)};
        break;
    }
    case crDefault:
        return;
    }
    lastX_ = x;
    lastY_ = y;
    if (f.Left < 0 || f.Top < 0 || f.Right > bounds_.Width() || f.Bottom > bounds_.Height() ||
        f.Width() < MinSide || f.Height() < MinSide)
        return;
    frame_ = f;
}
