#pragma once
// Drawing on a form above its controls, as the original draws on a form's canvas: what
// one handler draws stays until the next handler draws again.

#include <memory>

#include "Bitmap.h"
#include "Forms.h"

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};
enum TBrushStyle { bsSolid, bsClear };

class TFormCanvas {
public:
    explicit TFormCanvas(TForm* form);
    ~TFormCanvas();
    TFormCanvas(const TFormCanvas&) = delete;
    TFormCanvas& operator=(const TFormCanvas&) = delete;

    TPen Pen;
    TBrushStyle BrushStyle = bsSolid;
    TColor BrushColor = clWhite;
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }

    struct Shape {
        TRect rect;
        TPen pen;
        TBrushStyle brushStyle;
        TColor brushColor;
    };
    // What is drawn on the form now.
    const std::vector<Shape>& Shapes() const;

private:
    struct Overlay;
    struct Holder;
    std::unique_ptr<Holder> holder_;
    Overlay* Live() const;
};
