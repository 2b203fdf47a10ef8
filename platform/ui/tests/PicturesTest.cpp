// Bitmaps and BMP files, JPEG pictures, the picture control, the timer, drawing on a
// form and the display's millimetres.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include "Bitmap.h"
#include "Display.h"
#include "FormCanvas.h"
#include "Forms.h"
#include "Jpeg.h"
#include "Streams.h"
#include "Timer.h"

namespace {

// Red rises with x and green with y, so up to 256 pixels a side no two pixels are alike and a
// shifted or swapped row shows. With w = 5, x = 1 gives 255 / 4 = 63. The max keeps a side of one
// pixel from dividing by zero.
QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 128));
    return img;
}

std::string JpegBytes(int w, int h) { return EncodeJpeg(Gradient(w, h)); }

// Uses TBitmap and not QImage's own writer, so the bytes under test are those SaveToStream
// produces.
std::string BitmapBytes(const QImage& pixels)
{
    TBitmap b;
    b.SetPixels(pixels);
    TMemoryStream s;
    b.SaveToStream(s);
    return s.Bytes();
}

TMemoryStream StreamOf(const std::string& bytes)
{
    TMemoryStream s;
    s.WriteString(bytes);
    // Writing leaves the position at the end, where a reader would find nothing.
    s.SetPosition(0);
    return s;
}

// BMP headers are little-endian: bytes A6 04 00 00 give 0x04A6 = 1190. The cast to uint8_t comes
// first because char may be signed, and a byte from 0x80 up would fill the upper bits with its
// sign. The caller must make sure that at + 3 lies within b.
uint32_t U32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
unsigned U16(const std::string& b, size_t at) { return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8; }

} // namespace

TEST(Jpeg, DecodesWhatItEncodedAndWritesItsOwnBytesUntilChanged)
{
    const std::string bytes = JpegBytes(64, 48);
    TMemoryStream in = StreamOf(bytes);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(in);
    EXPECT_EQ(jpeg.Width(), 64);
    EXPECT_EQ(jpeg.Height(), 48);
    TMemoryStream out;
    jpeg.SaveToStream(out);
    // An untouched picture is written back as the very bytes it was loaded from, so saving does
    // not compress it a second time.
    EXPECT_EQ(out.Bytes(), bytes);

    TBitmap smaller;
    smaller.SetPixels(Gradient(20, 10));
    // The kept bytes no longer match after this, so the next save has to encode again; decoding
    // its output to 20 by 10 confirms that.
    jpeg.Assign(&smaller);
    TMemoryStream again;
    jpeg.SaveToStream(again);
    EXPECT_NE(again.Bytes(), bytes);
    EXPECT_EQ(DecodeJpeg(again.Bytes()).size(), QSize(20, 10));
}

TEST(Jpeg, DamagedDataRaisesTheJpegErrorAndLeavesThePictureEmpty)
{
    const std::string good = JpegBytes(200, 150);
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    {
        // The buffer closes at the end of this block, before pngBytes is used below.
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    // The PNG and the BMP are valid pictures, yet the JPEG loader has to refuse them. Half a JPEG
    // must fail too and not pass as a partly filled picture.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"no picture", "this is plain text, not a picture at all"},
        {"truncated in the middle", good.substr(0, good.size() / 2)},
        {"only the header", good.substr(0, 200)},
        {"a PNG", pngBytes.toStdString()},
        {"a BMP", BitmapBytes(Gradient(10, 10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s = StreamOf(c.bytes);
        TJPEGImage jpeg;
        EXPECT_THROW(jpeg.LoadFromStream(s), EJPEG);
        EXPECT_TRUE(jpeg.Empty());
    }
}

TEST(Jpeg, GreyPicturesDecodeToTheirSize)
{
    // One channel instead of three, and a width that is no multiple of 4: QImage pads the 33 bytes
    // of a row to 36, so an encoder that took the width for the row length would go wrong.
    QImage grey(33, 17, QImage::Format_Grayscale8);
    grey.fill(90);
    const std::string bytes = EncodeJpeg(grey);
    EXPECT_EQ(DecodeJpeg(bytes).size(), QSize(33, 17));
}

TEST(Bitmap, BmpFilesKeepTheirDepthAndRowPadding)
{
    QImage indexed(13, 7, QImage::Format_Indexed8);
    indexed.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        indexed.setColor(i, qRgb(i, 255 - i, i / 2));
    // The index changes from pixel to pixel, so padding read as data would show. The remainder
    // keeps it within the palette: (12, 6) gives 84 + 186 = 270, which wraps to 14.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            indexed.setPixel(x, y, uint((x * 7 + y * 31) % 256));
    QImage mono(21, 5, QImage::Format_Mono);
    mono.setColorCount(2);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    mono.fill(0);
    // A single white pixel in column 3 reveals a reversed bit order, which would move it to column
    // 4.
    mono.setPixel(3, 2, 1);
    struct Case {
        const char* what;
        QImage pixels;
        unsigned bits;
        TPixelFormat format;
        // The sum of a 14-byte file header, a 40-byte info header, 4 bytes for each palette entry
        // and rows padded to a multiple of 4. Rows of 13 bytes take 16, 21 pixels of one bit take
        // 3 bytes and so 4, and 5 pixels of 3 bytes take 15 and so 16. The first case makes 14 +
        // 40 + 1024 + 112 = 1190.
        uint32_t fileSize;
    } cases[] = {
        {"8-bit, width not a multiple of 4", indexed, 8, pf8bit, 14 + 40 + 1024 + 16 * 7},
        {"1-bit", mono, 1, pf1bit, 14 + 40 + 8 + 4 * 5},
        {"24-bit", Gradient(5, 3), 24, pf24bit, 14 + 40 + 16 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = BitmapBytes(c.pixels);
        ASSERT_EQ(file.substr(0, 2), "BM");
        // A BMP file holds its bits per pixel at offset 28 and its own length at offset 2, which
        // has to agree with the number of bytes written.
        EXPECT_EQ(U16(file, 28), c.bits);
        EXPECT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(U32(file, 2), c.fileSize);
        TMemoryStream s = StreamOf(file);
        TBitmap back;
        back.LoadFromStream(s);
        EXPECT_EQ(back.Width(), c.pixels.width());
        EXPECT_EQ(back.Height(), c.pixels.height());
        EXPECT_EQ(back.PixelFormat(), c.format);
        // pixel() resolves an index through the palette, so this compares colours and would notice
        // a damaged palette as well.
        for (int y = 0; y < c.pixels.height(); ++y)
            for (int x = 0; x < c.pixels.width(); ++x)
                ASSERT_EQ(back.Pixels().pixel(x, y), c.pixels.pixel(x, y)) << x << "," << y;
    }
    // The signature is right but no valid header follows, so the loader has to look further than
    // the first two bytes.
    TMemoryStream garbage = StreamOf("BM and then nothing that makes sense");
    TBitmap b;
    EXPECT_THROW(b.LoadFromStream(garbage), EInvalidGraphic);
}

TEST(Bitmap, CopyWithinItselfThenCutIsTheCutOut)
{
    const QImage source = Gradient(40, 30);
    TBitmap b;
    b.SetPixels(source);
    // The rectangles are left, top, right, bottom, so {12, 20, 22, 25} is 10 by 5 pixels. The
    // bitmap is both source and target here.
    b.CopyRect({0, 0, 10, 5}, b, {12, 20, 22, 25});
    // Shrinking keeps the top left corner, where the copy was put: pixel (3, 2) must now equal
    // (15, 22) of the source.
    b.SetHeight(5);
    b.SetWidth(10);
    ASSERT_EQ(b.Width(), 10);
    ASSERT_EQ(b.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(b.Pixels().pixel(x, y), source.pixel(12 + x, 20 + y));
}

TEST(Bitmap, AFocusRectangleDrawnTwiceIsGone)
{
    TBitmap b;
    b.SetPixels(Gradient(30, 20));
    const QImage before = b.Pixels();
    // The drawing flips pixels instead of covering them, so the same call made again restores the
    // picture.
    b.DrawFocusRect({2, 3, 25, 18});
    EXPECT_NE(b.Pixels().convertToFormat(QImage::Format_RGB32), before);
    // The border is dotted: (2, 3) is changed while its neighbour (3, 3) is left alone.
    EXPECT_NE(b.Pixels().pixel(2, 3), before.pixel(2, 3));
    EXPECT_EQ(b.Pixels().pixel(3, 3), before.pixel(3, 3));
    b.DrawFocusRect({2, 3, 25, 18});
    EXPECT_EQ(b.Pixels().convertToFormat(QImage::Format_RGB32), before);
}

TEST(PictureControl, PlacesThePictureByStretchProportionAndCentre)
{
    // The control is 200 by 100. Proportional alone only shrinks: 400 by 100 is halved to 200 by
    // 50, and 50 by 40 stays. With stretch it also grows, by the smaller of 200 / 50 and 100 / 40,
    // so 2.5 times to 125 by 100. Centring halves the free space: (200 - 50) / 2 = 75 and (100 -
    // 40) / 2 = 30.
    struct Case {
        const char* what;
        QSize picture;
        bool stretch, proportional, center;
        QRect expected;
    } cases[] = {
        {"as it is", {50, 40}, false, false, false, {0, 0, 50, 40}},
        {"stretched", {50, 40}, true, false, false, {0, 0, 200, 100}},
        {"proportional, wide picture", {400, 100}, false, true, false, {0, 0, 200, 50}},
        {"proportional, tall picture", {100, 400}, false, true, false, {0, 0, 25, 100}},
        {"proportional keeps a small one", {50, 40}, false, true, false, {0, 0, 50, 40}},
        {"proportional and stretched grows it", {50, 40}, true, true, false, {0, 0, 125, 100}},
        {"centred", {50, 40}, false, false, true, {75, 30, 50, 40}},
    };
    TForm form(Application);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A local object with the form as its owner: it is destroyed at the end of each pass,
        // before the form, and must leave the form's list by then or it would be deleted twice.
        TImage image(&form);
        image.SetParent(&form);
        image.SetBounds(0, 0, 200, 100);
        image.SetStretch(c.stretch);
        image.SetProportional(c.proportional);
        image.SetCenter(c.center);
        image.SetPicture(Gradient(c.picture.width(), c.picture.height()));
        EXPECT_EQ(image.PictureRect(), c.expected);
    }
}

TEST(PictureControl, AutoSizeTakesThePictureSizeAndTheMouseReachesTheHandlers)
{
    TForm form(Application);
    form.SetBounds(0, 0, 300, 300);
    TImage image(&form);
    image.SetParent(&form);
    // Switched on while there is no picture yet, so the size has to follow when SetGraphic brings
    // one in.
    image.SetAutoSize(true);
    auto jpeg = std::make_unique<TJPEGImage>();
    TMemoryStream s = StreamOf(JpegBytes(120, 80));
    jpeg->LoadFromStream(s);
    // The picture takes over the object, and the local jpeg is empty after this.
    image.Picture()->SetGraphic(std::move(jpeg));
    EXPECT_EQ(image.Width(), 120);
    EXPECT_EQ(image.Height(), 80);
    EXPECT_EQ(image.Picture()->Bitmap()->Width(), 120);

    std::vector<std::string> seen;
    image.OnMouseDown = [&](TObject*, TMouseButton b, unsigned shift, int x, int y) {
        seen.push_back("down " + std::to_string(int(b)) + " " + std::to_string(shift & ssLeft ? 1 : 0) + " " +
                       std::to_string(x) + "," + std::to_string(y));
    };
    image.OnMouseMove = [&](TObject*, unsigned shift, int x, int y) {
        seen.push_back("move " + std::to_string(shift & ssLeft ? 1 : 0) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    };
    image.OnMouseUp = [&](TObject*, TMouseButton b, unsigned, int x, int y) {
        seen.push_back("up " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    form.Show();
    QTest::mousePress(image.Widget(), Qt::LeftButton, {}, QPoint(10, 12));
    // A move has no button of its own, hence NoButton; the left button held during it is given
    // apart, and that is what the handler sees as ssLeft.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(image.Widget(), &move);
    QTest::mouseRelease(image.Widget(), Qt::LeftButton, {}, QPoint(30, 40));
    form.Hide();
    EXPECT_EQ(seen, (std::vector<std::string>{"down 0 1 10,12", "move 1 30,40", "up 0 30,40"}));
}

TEST(Timer, RunsWhileEnabled)
{
    TForm form(Application);
    auto* timer = new TTimer(&form);
    // The timer is not enabled explicitly: an interval and a handler are enough for it to run.
    timer->SetInterval(5);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    QElapsedTimer clock;
    clock.start();
    // Ends at the third tick, while the limit of 5 seconds turns a timer that does not run into a
    // failure instead of a hang.
    while (ticks < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(ticks, 3);
    timer->SetEnabled(false);
    const int stopped = ticks;
    // Six intervals of 5 ms, long enough for a timer still running to tick again.
    QTest::qWait(30);
    EXPECT_EQ(ticks, stopped);
}

TEST(FormCanvas, WhatOneHandlerDrawsReplacesTheDrawingBefore)
{
    TForm form(Application);
    TFormCanvas canvas(&form);
    canvas.Pen.Width = 6;
    canvas.Pen.Color = clRed;
    canvas.BrushStyle = bsClear;
    canvas.Rectangle(1, 2, 30, 40);
    canvas.Rectangle(5, 5, 10, 10);
    // Both calls were made without events being processed in between, so they belong to one
    // drawing.
    EXPECT_EQ(canvas.Shapes().size(), 2u);
    // Returning to the event loop ends that drawing: the next Rectangle starts a new one, and the
    // count goes from 2 to 1.
    QCoreApplication::processEvents();
    canvas.Rectangle(3, 4, 50, 60);
    ASSERT_EQ(canvas.Shapes().size(), 1u);
    EXPECT_EQ(canvas.Shapes()[0].rect, (TRect{3, 4, 50, 60}));
    // A new drawing drops the shapes but keeps the pen set before.
    EXPECT_EQ(canvas.Shapes()[0].pen.Width, 6);

    // Drawn over the form's controls: a grab shows red at the border.
    form.SetBounds(0, 0, 100, 100);
    TPanel panel(&form);
    panel.SetParent(&form);
    panel.SetAlign(alClient);
    form.Show();
    canvas.Rectangle(10, 10, 80, 80);
    const QImage shot = form.Widget()->grab().toImage();
    form.Hide();
    // A pen 6 wide reaches about 3 pixels to either side of x = 10, so this point lies on the left
    // border, above the panel that fills the form.
    EXPECT_EQ(QColor(shot.pixel(10, 40)), QColor(Qt::red));
}

TEST(Display, PixelsPerMillimetreNeverDividesByZero)
{
    // The quotient is cut to a whole number and is at least 1: 1920 / 508 = 3.78 gives 3, while
    // 100 / 300 would be 0 and gives 1. A zero or negative size gives 1 too, even -5 and -1, whose
    // quotient would be 5.
    struct Case {
        int pixels, millimetres, expected;
    } cases[] = {{1920, 508, 3}, {1024, 0, 1}, {0, 300, 1}, {100, 300, 1}, {3840, 600, 6}, {-5, -1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelsPerMm(c.pixels, c.millimetres), c.expected) << c.pixels << "/" << c.millimetres;

    SetDisplayMetrics(TDisplayMetrics{1600, 1200, 400, 300});
    EXPECT_EQ(DisplayMetrics().HorzSize, 400);
    // Drops the fixed values so that the real screen counts again, here and in whatever runs later
    // in the process.
    SetDisplayMetrics(std::nullopt);
    const TDisplayMetrics screen = DisplayMetrics();
    // The size depends on the machine, so all that can be asked of it is to be positive.
    EXPECT_GT(screen.HorzSize, 0);
    EXPECT_GT(screen.VertSize, 0);
}
