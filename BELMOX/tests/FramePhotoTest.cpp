/*
 * Feeds mouse positions straight into a TFramePhoto and checks the resulting frame, cursor, aspect
 * and drawn pixels, with no window involved. Each table row gets a fresh object: Attach hands it
 * the start frame, the picture's bounds and the photo size, the steps run in order, and the state
 * is read at the end. The grip is chosen while hovering, so a row that wants to drag first hovers,
 * then presses, then moves with the button down.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QImage>
#include <QPainter>

#include "classFramePhoto.h"

namespace {

using C = TFramePhoto::TCursor;

// Hover and Drag both end in MouseMove and differ in the button flag; Leave ignores x and y.
struct TStep {
    enum { Hover, Press, Drag, Leave } what;
    int x, y;
};

bool operator==(const TFrameRect& a, const TFrameRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST(FramePhotoTest, TheFrameMovesAndResizesWithinThePictureKeepingTheAspect)
{
    const TFrameRect bounds{0, 0, 320, 240};
    struct Case {
        const char* name;
        int photoWidth, photoHeight;
        TFrameRect start;
        std::vector<TStep> steps;
        TFrameRect expected;
        C cursor;
    };
    // In the first row the right edge goes from 106 to 136, so the width is 126, the height 126 *
    // 128 / 96 = 168 and the bottom 178. The grip reaches 9 pixels inward: x = 97 is 9 from 106
    // and resizes, x = 96 is 10 and moves. A refused step still updates the last position: after
    // 334 a drag to 314 counts as -20, which gives bottom 118, height 108, width 108 * 96 / 128 =
    // 81 and right 91.
    const Case cases[] = {
        {"widening by 30 at the right edge makes a 96x128 frame 40 higher", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 100, 70}, {TStep::Press, 100, 70}, {TStep::Drag, 130, 70}},
         {10, 10, 136, 178}, C::crSizeWE},
        {"9 pixels inside the right edge grips it", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 97, 70}}, {10, 10, 106, 138}, C::crSizeWE},
        {"10 pixels inside, away from the other edges, moves", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 96, 70}}, {10, 10, 106, 138}, C::crSizeAll},
        {"near the top edge", 96, 128, {10, 10, 106, 138}, {{TStep::Hover, 50, 15}}, {10, 10, 106, 138},
         C::crSizeNS},
        {"moving past the right border stops flush with it", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 58, 74}, {TStep::Press, 58, 74}, {TStep::Drag, 558, 74}},
         {224, 10, 320, 138}, C::crSizeAll},
        {"moving past the top stops at it", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 58, 74}, {TStep::Press, 58, 74}, {TStep::Drag, 58, 4}},
         {10, 0, 106, 128}, C::crSizeAll},
        {"a bottom past the picture is refused", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 50, 134}, {TStep::Press, 50, 134}, {TStep::Drag, 50, 334}},
         {10, 10, 106, 138}, C::crSizeNS},
        {"the last position is taken over also when refused", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 50, 134}, {TStep::Press, 50, 134}, {TStep::Drag, 50, 334},
          {TStep::Drag, 50, 314}},
         {10, 10, 91, 118}, C::crSizeNS},
        {"outside the frame: default cursor, and a press there does nothing", 96, 128,
         {10, 10, 106, 138},
         {{TStep::Hover, 200, 200}, {TStep::Press, 200, 200}, {TStep::Drag, 230, 200}},
         {10, 10, 106, 138}, C::crDefault},
        {"an edge past the opposite one is refused", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 100, 70}, {TStep::Press, 100, 70}, {TStep::Drag, -20, 70}},
         {10, 10, 106, 138}, C::crSizeWE},
        {"never narrower than the least side", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 100, 70}, {TStep::Press, 100, 70}, {TStep::Drag, 23, 70}},
         {10, 10, 106, 138}, C::crSizeWE},
        {"a landscape photo: lowering the bottom widens by the aspect", 128, 96, {10, 10, 138, 106},
         {{TStep::Hover, 70, 102}, {TStep::Press, 70, 102}, {TStep::Drag, 70, 132}},
         {10, 10, 178, 136}, C::crSizeNS},
        {"leaving the picture lets go of the grip", 96, 128, {10, 10, 106, 138},
         {{TStep::Hover, 100, 70}, {TStep::Leave, 0, 0}, {TStep::Press, 100, 70},
          {TStep::Drag, 130, 70}},
         {10, 10, 106, 138}, C::crDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFramePhoto frame;
        frame.Attach(c.start, bounds, c.photoWidth, c.photoHeight);
        for (const TStep& s : c.steps) {
            switch (s.what) {
            case TStep::Hover: frame.MouseMove(false, s.x, s.y); break;
            case TStep::Press: frame.MouseDown(true, s.x, s.y); break;
            case TStep::Drag: frame.MouseMove(true, s.x, s.y); break;
            // Drops the grip found by hovering: a press that follows without a new hover drags
            // nothing, even 6 pixels from the right edge.
            case TStep::Leave: frame.MouseLeave(); break;
            }
        }
        const TFrameRect got = frame.GetFrame();
        // EXPECT_TRUE sees a bare bool, so the coordinates are streamed by hand for the failure
        // message.
        EXPECT_TRUE(got == c.expected) << got.Left << "," << got.Top << "," << got.Right << ","
                                       << got.Bottom;
        EXPECT_EQ(frame.Cursor(), c.cursor);
    }
}

TEST(FramePhotoTest, TheAspectIsTheLargerSideOverTheSmallerOne)
{
    struct Case {
        int w, h;
        double aspect;
        bool landscape;
    };
    // A side of 0 counts as 1, so 0 x 128 gives 128.0 instead of a division by zero; a square is
    // not landscape.
    const Case cases[] = {{96, 128, 128.0 / 96, false}, {128, 96, 128.0 / 96, true}, {100, 100, 1.0, false},
                          {0, 128, 128.0, false}};
    for (const Case& c : cases) {
        TFramePhoto frame;
        frame.Attach({0, 0, 50, 50}, {0, 0, 320, 240}, c.w, c.h);
        EXPECT_DOUBLE_EQ(frame.Aspect(), c.aspect) << c.w << "x" << c.h;
        EXPECT_EQ(frame.Landscape(), c.landscape);
    }
}

TEST(FramePhotoTest, TheEdgesAreDrawnBlueWithARedBottomAndNothingWhenDetached)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::white);
    TFramePhoto frame;
    frame.Attach({10, 10, 106, 138}, {0, 0, 320, 240}, 96, 128);
    {
        // The painter's scope ends before the pixels are read, so the drawing is finished by then.
        QPainter painter(&picture);
        frame.Draw(painter);
    }
    struct Case {
        int x, y;
        QColor colour;
    };
    // Right and Bottom are exclusive and the lines grow inward, two pixels thick: the bottom line
    // covers y = 136 and 137, with 135 and 138 left white, and x = 105 is the last blue column of
    // a frame whose Right is 106.
    const Case cases[] = {{50, 10, Qt::blue},  {50, 11, Qt::blue},   {50, 12, Qt::white},
                          {10, 70, Qt::blue},  {105, 70, Qt::blue},  {103, 70, Qt::white},
                          {50, 137, Qt::red},  {50, 136, Qt::red},   {50, 135, Qt::white},
                          {50, 70, Qt::white}, {106, 70, Qt::white}, {50, 138, Qt::white}};
    for (const Case& c : cases)
        EXPECT_EQ(picture.pixelColor(c.x, c.y), c.colour) << c.x << "," << c.y;
    frame.Detach();
    QImage clean(320, 240, QImage::Format_RGB32);
    clean.fill(Qt::white);
    // Shares its pixels with clean until the first write detaches it, so drawing here cannot alter
    // the image it is compared with.
    QImage drawn = clean;
    {
        QPainter painter(&drawn);
        frame.Draw(painter);
    }
    EXPECT_EQ(drawn, clean);
}

} // namespace
