#pragma once
// The paint box: a surface drawn on by its owner. What is drawn outside OnPaint stays until
// the box is invalidated; then OnPaint draws it anew, as the original's paint box does.

#include <memory>

#include "Bitmap.h"
#include "Controls.h"

class QImage;

class TPaintBox : public TControl {
    PLATFORM_CLASS(TPaintBox)
public:
    explicit TPaintBox(TComponent* owner);
    ~TPaintBox() override;

    TRect ClientRect() const { return {0, 0, Width(), Height()}; }
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const TRect& rect, const TGraphic& graphic);
    // OnPaint runs before the box is shown again.
    void Invalidate();

    TNotifyEvent OnPaint;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    // Called by the box's widget.
    void Paint(QImage& surface);
    void MouseDown(TMouseButton button, unsigned shift, int x, int y);
    void MouseUp(TMouseButton button, unsigned shift, int x, int y);

private:
    std::unique_ptr<QImage> surface_;
    bool invalid_ = true;
};
