#pragma once
// The crop frame laid over the captured picture: moved with the mouse, or resized at one
// edge while the saved photo's width-to-height ratio stays; it never leaves the picture.
// The dialog paints it (Draw) and shows the cursor it asks for.

#include "CameraParam.h"

class QPainter;

class TFramePhoto {
public:
    enum TCursor { crDefault, crSizeWE, crSizeNS, crSizeAll };
    // A frame narrower or lower than this is refused: its edges and grips must stay apart.
    static constexpr int MinSide = 20;

    void Attach(const TFrameRect& frame, const TFrameRect& bounds, int photoWidth, int photoHeight);
    void Detach() { active_ = false; }
    bool Active() const { return active_; }
    // The top, left and right edges in blue, the bottom one in red.
    void Draw(QPainter& painter) const;
    TFrameRect GetFrame() const { return frame_; }
    double Aspect() const { return aspect_; }
    bool Landscape() const { return landscape_; }

    void MouseDown(bool leftButton, int x, int y);
    void MouseMove(bool leftButton, int x, int y);
    // The mouse left the picture: nothing is gripped any more.
    void MouseLeave();
    TCursor Cursor() const { return cursor_; }
    int GripZone() const { return zone_; }

private:
    void DragStep(int x, int y);

    bool active_ = false;
    TFrameRect frame_;
    TFrameRect bounds_;
    int photoWidth_ = 0, photoHeight_ = 0;
    double aspect_ = 1;
    bool landscape_ = false;
    int lastX_ = 0, lastY_ = 0;
    int zone_ = 0; // 0 none (move), 1 left, 2 right, 3 top, 4 bottom
    TCursor cursor_ = crDefault;
};
