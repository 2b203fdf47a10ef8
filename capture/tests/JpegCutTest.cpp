// The crop dialog: the first frame, the drag zones, the moves it takes and refuses, the
// labels, the cut-out in both modes and formats, what it stores, and pictures it refuses.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include "FormCanvas.h"
#include "FormJpegCut.h"
#include "PictureFiles.h"
#include "Timer.h"

namespace {

// Fixture for the tests below. The dialog reads its picture from the stream and a save writes the
// cut-out back into it, so the tests compare its bytes before and after. As a member, the stream
// outlives the dialogs that hold its address.
struct CropDialog : PictureSettings {
    TMemoryStream stream;

    // Returns the dialog even when the picture is refused, so a test can look at what is left. The
    // timer is off: a tick happens only where a test calls Timer1Timer, which keeps the size label
    // and the drawn shapes predictable.
    std::unique_ptr<TfmJpegCut> Open(bool photo, const std::string& bytes, bool opens = true)
    {
        Fill(stream, bytes);
        auto d = std::make_unique<TfmJpegCut>(Application, photo, &stream);
        d->Timer1->SetEnabled(false);
        EXPECT_EQ(d->OpenImage(false), opens);
        return d;
    }
    // Over the point, press, move with the button held, release.
    static void Drag(TfmJpegCut& d, QPoint from, QPoint to)
    {
        // The move without a button is what picks DragZone from the position, so it has to come
        // before the press; otherwise the drag would use the zone left by the previous one.
        d.imgSignMouseMove(d.imgSign, 0, from.x(), from.y());
        d.imgSignMouseDown(d.imgSign, mbLeft, ssLeft, from.x(), from.y());
        d.imgSignMouseMove(d.imgSign, ssLeft, to.x(), to.y());
        d.imgSignMouseUp(d.imgSign, mbLeft, 0, to.x(), to.y());
    }
    // Describes a display of 640 x 360 mm, so the argument is the exact scale: 3 gives 1920 x 1080
    // pixels and 3 px/mm both ways.
    void Metrics(int pixelsPerMm) { SetDisplayMetrics(TDisplayMetrics{640 * pixelsPerMm, 360 * pixelsPerMm, 640, 360}); }
};

// The fixed seed gives the same pixels on every run. The alpha byte is forced to 255 because
// Format_RGB32 expects it so.
QImage Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return img;
}

// A whole JPEG whose frame header says 0 x 0.
std::string ZeroSizeJpeg()
{
    std::string bytes = JpegOf(Gradient(16, 16));
    // After the two marker bytes come two of length and one of precision, so height and width fill
    // offsets 5 to 8. The rest of the file stays intact, which leaves the size as the only thing
    // wrong.
    const size_t sof = bytes.find("\xFF\xC0");
    for (size_t i = sof + 5; i < sof + 9; ++i)
        bytes[i] = 0;
    return bytes;
}

} // namespace

// The first frame starts at 1,1 and takes its size from the aspect in millimetres times the
// display scale. A photo at 3 px/mm gets 119 * 3 = 357 by 159 * 3 = 477, hence 358, 478. At 4
// px/mm the height would be 636, over the 480 of the view, so it becomes 476 with the width
// following at 356. A signature 500 wide gets 490, and 490 * 100 / 230 = 213 high.
TEST_F(CropDialog, TheFirstFrameLiesInsideWhatItIsDrawnOn)
{
    struct Case {
        const char* what;
        bool photo;
        QSize picture;
        int pixelsPerMm;
        TRect stored;
        TRect expected;
    } cases[] = {
        {"a 640 x 480 photo at 3 px/mm", true, {640, 480}, 3, {}, {1, 1, 358, 478}},
        {"a photo above the view at 4 px/mm is sized against the view", true, {700, 500}, 4, {}, {1, 1, 357, 477}},
        {"a larger photo: the same frame", true, {1280, 960}, 4, {}, {1, 1, 357, 477}},
        {"a display with no physical size counts 1 px/mm", true, {640, 480}, 0, {}, {1, 1, 120, 160}},
        {"a stored frame is taken", true, {640, 480}, 3, {100, 50, 300, 318}, {100, 50, 300, 318}},
        {"a stored frame inside out is not", true, {640, 480}, 3, {300, 50, 100, 318}, {1, 1, 358, 478}},
        {"a stored frame beyond the view is not", true, {640, 480}, 3, {1, 1, 700, 478}, {1, 1, 358, 478}},
        {"a signature wide enough", false, {800, 400}, 3, {}, {1, 1, 691, 301}},
        {"a signature narrower than the frame shrinks by 10 px", false, {500, 400}, 3, {}, {1, 1, 491, 214}},
        {"a signature ignores a stored frame", false, {800, 400}, 3, {100, 50, 300, 318}, {1, 1, 691, 301}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pixelsPerMm == 0)
            SetDisplayMetrics(TDisplayMetrics{1920, 1080, 0, 0});
        else
            Metrics(c.pixelsPerMm);
        // All four keys are written for every case, zeros included, so a frame stored for one case
        // can't leak into the next. Four zeros don't count as a usable frame.
        for (auto [key, value] : {std::pair{"fmJpegCut_FrL", c.stored.Left}, {"fmJpegCut_FrT", c.stored.Top},
                                  {"fmJpegCut_FrR", c.stored.Right}, {"fmJpegCut_FrB", c.stored.Bottom}})
            ApplicationStore->WriteInteger(key, value);
        auto d = Open(c.photo, JpegOf(Gradient(c.picture.width(), c.picture.height())));
        EXPECT_EQ(d->Frame, c.expected);
        // A photo is stretched into a fixed 640 x 480 view, while a signature is shown at its own
        // size. The 62 added to the height below is the bottom panel.
        const QSize view = c.photo ? QSize(640, 480) : c.picture;
        EXPECT_EQ(d->imgSign->Width(), view.width());
        EXPECT_EQ(d->imgSign->Height(), view.height());
        EXPECT_EQ(d->ClientHeight(), view.height() + 62);
        EXPECT_TRUE(boxes->Boxes.empty());
    }
}

// Zone 0 stands both for the whole frame and for a point outside it, so only the cursor tells the
// two apart. The border itself counts as outside: x = 100 on a frame starting at 100 grips
// nothing.
TEST_F(CropDialog, TheMouseGripsAnEdgeOrTheWholeFrame)
{
    struct Case {
        QPoint at;
        int zone;
        TCursor cursor;
    } cases[] = {
        {{295, 150}, 2, crSizeWE}, {{105, 150}, 1, crSizeWE}, {{150, 105}, 3, crSizeNS},
        {{150, 195}, 4, crSizeNS}, {{200, 150}, 0, crSizeAll},
        // The right edge before the left, both before the top and bottom.
        {{295, 105}, 2, crSizeWE}, {{105, 195}, 1, crSizeWE},
        {{100, 150}, 0, crDefault}, {{95, 150}, 0, crDefault}, {{200, 200}, 0, crDefault},
        {{350, 350}, 0, crDefault},
    };
    Metrics(3);
    auto d = Open(true, JpegOf(Gradient(640, 480)));
    d->Frame = {100, 100, 300, 200};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        // 9 is no zone at all, so a handler that fails to set DragZone is caught even where 0 is
        // expected.
        d->DragZone = 9;
        d->imgSignMouseMove(d->imgSign, 0, c.at.x(), c.at.y());
        EXPECT_EQ(d->DragZone, c.zone);
        EXPECT_EQ(d->Cursor(), c.cursor);
    }
}

// A move that would break a limit leaves the frame untouched instead of being clamped. When an
// edge is dragged, the other dimension follows the 119:159 aspect: the right edge moved by 20
// gives a width of 170, and 170 * 159 / 119 = 227, so the bottom lands on 327. The left edge
// dragged to 248 would become 243 and leave a width of 7, which is refused, as is a left side of
// 0.
TEST_F(CropDialog, ADragMovesOrSizesTheFrameOnlyWithinTheViewAndNeverInsideOut)
{
    struct Case {
        const char* what;
        QPoint from, to;
        TRect expected;
    } cases[] = {
        {"the whole frame", {175, 200}, {185, 220}, {110, 120, 260, 320}},
        {"the whole frame over the right edge", {175, 200}, {575, 200}, {100, 100, 250, 300}},
        {"the whole frame onto the left edge", {175, 200}, {75, 200}, {100, 100, 250, 300}},
        {"the right edge, the bottom follows", {245, 200}, {265, 200}, {100, 100, 270, 327}},
        {"the bottom edge, the right follows", {175, 295}, {175, 265}, {100, 100, 227, 270}},
        {"the top edge, the right follows", {175, 105}, {175, 55}, {100, 50, 287, 300}},
        {"the left edge past the right one", {105, 200}, {305, 200}, {100, 100, 250, 300}},
        {"the left edge to below the least width", {105, 200}, {248, 200}, {100, 100, 250, 300}},
        {"the bottom edge over the view's bottom", {175, 295}, {175, 495}, {100, 100, 250, 300}},
        {"a press outside the frame", {50, 50}, {90, 90}, {100, 100, 250, 300}},
    };
    Metrics(3);
    auto d = Open(true, JpegOf(Gradient(640, 480)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One dialog serves all cases, so the frame is put back before each drag.
        d->Frame = {100, 100, 250, 300};
        Drag(*d, c.from, c.to);
        EXPECT_EQ(d->Frame, c.expected);
        EXPECT_EQ(d->DragZone == 0 || d->Cursor() != crDefault, true);
    }
}

TEST_F(CropDialog, AFrameOverASmallPhotoKeepsAPixelOfIt)
{
    Metrics(3);
    auto d = Open(true, JpegOf(Gradient(12, 12)));
    // 640 view pixels hold 12 of the picture: 20 of them starting at 110 hold none whole.
    d->Frame = {110, 110, 200, 230};
    Drag(*d, {195, 170}, {125, 170});
    EXPECT_EQ(d->Frame, (TRect{110, 110, 200, 230}));
    // A width of 60 is accepted: at 53.3 view pixels to one of the picture, 110 falls in column 2
    // and 170 in column 3, so one whole column remains. The height follows as 60 * 159 / 119 = 80.
    Drag(*d, {195, 170}, {165, 170});
    EXPECT_EQ(d->Frame, (TRect{110, 110, 170, 190}));
    d->UpdateSize();
    EXPECT_GT(StrToIntDef(d->lbSize->Caption(), 0), 0);
    EXPECT_TRUE(boxes->Boxes.empty());
}

// Goes through real Qt events on the picture's widget instead of calling the handlers, so it also
// covers the translation of buttons and positions that Drag bypasses.
TEST_F(CropDialog, TheMouseOnThePictureDragsTheFrame)
{
    Metrics(3);
    auto d = Open(true, JpegOf(Gradient(640, 480)));
    d->Frame = {100, 100, 250, 300};
    d->Show();
    QWidget* w = d->imgSign->Widget();
    auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, {});
        QCoreApplication::sendEvent(w, &e);
    };
    // Qt reports a move with no button of its own and the held ones separately, and a release no
    // longer lists the released button as held. The first move, with nothing held, chooses the
    // zone.
    send(QEvent::MouseMove, {175, 200}, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {175, 200}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {185, 220}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {185, 220}, Qt::LeftButton, Qt::NoButton);
    d->Hide();
    EXPECT_EQ(d->Frame, (TRect{110, 120, 260, 320}));
    EXPECT_EQ(d->Cursor(), crSizeAll);
}

// Millimetres are cut down, not rounded: 359 / 3 = 119.67 shows as 119. For BMP the size is
// computed without encoding, as padded rows plus 2048 bytes: 360 * 156 + 2048 = 58208. The real
// file has 1078 bytes of headers and palette, so the label stays an upper bound.
TEST_F(CropDialog, TheLabelsShowMillimetresPixelsAndBytes)
{
    Metrics(3);
    UseFormat("bmp");
    auto d = Open(false, JpegOf(Gradient(800, 400)));
    d->Frame = {10, 10, 369, 166};
    d->Redraw();
    EXPECT_EQ(d->lbWidth->Caption(), "119 ( 359 px)");
    EXPECT_EQ(d->lbHeight->Caption(), "52 ( 156 px)");
    // Rows of an 8-bit BMP are padded to 4 bytes: 360 a row, never less than the file.
    EXPECT_EQ(d->lbSize->Caption(), "58208");
    d->aExportExecute(nullptr);
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(BmpBits(stream.Bytes()), 8u);
    EXPECT_EQ(stream.Size(), 14 + 40 + 1024 + 360 * 156);
    EXPECT_LE(stream.Size(), StrToIntDef(d->lbSize->Caption(), 0));

    // A width of 320 is already a multiple of 4, so no padding enters the sum.
    d->Frame = {10, 10, 330, 150};
    d->Redraw();
    EXPECT_EQ(d->lbSize->Caption(), IntToStr(320 * 140 + 2048));
    EXPECT_EQ(d->Label1->Caption(), "Ширина, мм");
    EXPECT_EQ(d->Label2->Caption(), "Высота, мм");
    EXPECT_EQ(d->Label3->Caption(), "Размер, байт");
    EXPECT_EQ(d->Label1->Font().Color, clMaroon);
}

// A JPEG's size is known only by encoding the cut-out, so the label isn't refreshed during a drag.
// The first tick after a move only notices the new frame; the second finds it unchanged and
// updates the number.
TEST_F(CropDialog, WithJpegTheSizeIsTheCutOutsOwnOnceTheFrameRests)
{
    Metrics(3);
    UseFormat("jpeg");
    auto d = Open(true, JpegOf(Gradient(640, 480)));
    TMemoryStream cut;
    d->CropTo(&cut);
    EXPECT_EQ(d->lbSize->Caption(), IntToStr(cut.Size()));
    const std::string before = d->lbSize->Caption();
    d->Frame = {100, 100, 250, 300};
    Drag(*d, {175, 200}, {185, 220});
    EXPECT_EQ(d->lbSize->Caption(), before);
    d->Timer1Timer(nullptr); // the frame moved since the last tick
    EXPECT_EQ(d->lbSize->Caption(), before);
    d->Timer1Timer(nullptr);
    TMemoryStream moved;
    d->CropTo(&moved);
    EXPECT_EQ(d->lbSize->Caption(), IntToStr(moved.Size()));
}

// The picture is twice the view in both directions, so a frame of 300 x 400 cuts 600 x 800 pixels,
// while the millimetres still come from the view: 300 / 3 = 100.
TEST_F(CropDialog, PhotoModeCutsAtThePicturesResolution)
{
    Metrics(3);
    const QImage photo = Gradient(1280, 960);
    for (const char* format : {"jpeg", "bmp"}) {
        SCOPED_TRACE(format);
        UseFormat(format);
        auto d = Open(true, JpegOf(photo));
        d->Frame = {20, 30, 320, 430};
        d->Redraw();
        EXPECT_EQ(d->lbWidth->Caption(), "100 ( 600 px)");
        EXPECT_EQ(d->lbHeight->Caption(), "133 ( 800 px)");
        // A 600 x 800 BMP is above every size limit: cut without the check.
        d->CropTo(&stream);
        QImage cut;
        if (std::string(format) == "jpeg") {
            cut = DecodeJpeg(stream.Bytes());
        } else {
            ASSERT_EQ(BmpBits(stream.Bytes()), 8u);
            TBitmap b;
            // Loading reads from the current position, so the stream is rewound first.
            stream.SetPosition(0);
            b.LoadFromStream(stream);
            cut = b.Pixels();
        }
        ASSERT_EQ(cut.size(), QSize(600, 800));
        // Three corners and the middle show a shift or a flip. The cut starts at view point 20,30,
        // which is 40,60 in the picture. The tolerance of 24 absorbs JPEG loss and the reduction
        // to 8 bits.
        for (QPoint p : {QPoint(0, 0), QPoint(599, 0), QPoint(300, 400), QPoint(0, 799)}) {
            const QRgb a = cut.pixel(p), b = photo.pixel(p + QPoint(40, 60));
            EXPECT_NEAR(qRed(a), qRed(b), 24) << p.x() << "," << p.y();
            EXPECT_NEAR(qGreen(a), qGreen(b), 24) << p.x() << "," << p.y();
        }
    }
}

TEST_F(CropDialog, AHugePhotoIsCutAtItsFullResolution)
{
    Metrics(3);
    auto d = Open(true, JpegOf(Gradient(4000, 3000)));
    EXPECT_EQ(d->Frame, (TRect{1, 1, 358, 478}));
    d->CropTo(&stream);
    const QImage cut = DecodeJpeg(stream.Bytes());
    // The scale is 4000 / 640 = 6.25, and each edge is scaled and cut down on its own: the left
    // gives 6 and the right 2237, so the width is 2231. Scaling the frame's width alone could
    // differ by a pixel.
    EXPECT_EQ(cut.width(), int(1 * 6.25 + 357 * 6.25) - 6);
    EXPECT_EQ(cut.height(), int(1 * 6.25 + 477 * 6.25) - 6);
}

// The frame is painted on the form's canvas with a clear brush, so the picture stays visible
// inside it. The last shape is checked because that is the one the tick added.
TEST_F(CropDialog, TheTimerDrawsTheRedFrameOnTheForm)
{
    Metrics(3);
    auto d = Open(false, JpegOf(Gradient(800, 400)));
    QCoreApplication::processEvents();
    d->Timer1Timer(nullptr);
    ASSERT_FALSE(d->Canvas()->Shapes().empty());
    const auto& shape = d->Canvas()->Shapes().back();
    EXPECT_EQ(shape.rect, d->Frame);
    EXPECT_EQ(shape.pen.Width, 6);
    EXPECT_EQ(shape.pen.Color, clRed);
    EXPECT_EQ(shape.brushStyle, bsClear);
    EXPECT_EQ(d->Timer1->Interval(), 40);
}

// Both ways out must return mrCancel and leave the picture's bytes as they were. The window's
// place is stored in either mode, the frame only for a photo.
TEST_F(CropDialog, ClosingByButtonOrEscapeLeavesTheStreamAndStoresThePlaceAndThePhotoFrame)
{
    Metrics(3);
    for (bool photo : {true, false}) {
        SCOPED_TRACE(photo ? "photo" : "signature");
        // The photo pass stores a frame and the signature pass expects none, so the settings are
        // opened anew for each.
        Reopen("");
        const std::string picture = JpegOf(Gradient(800, 480));
        auto d = Open(photo, picture);
        d->Frame = {100, 100, 250, 300};
        // ShowModal blocks until the dialog closes, so the click or key is queued beforehand and
        // runs inside the modal loop.
        QTimer::singleShot(0, [&] {
            if (photo)
                d->bnClose->Click();
            else
                QTest::keyClick(d->Widget(), Qt::Key_Escape);
        });
        EXPECT_EQ(d->ShowModal(), mrCancel);
        EXPECT_TRUE(stream.Bytes() == picture);
        EXPECT_NE(Stored("fmJpegCut_Left"), "");
        EXPECT_NE(Stored("fmJpegCut_Top"), "");
        EXPECT_EQ(Stored("fmJpegCut_FrL"), photo ? "100" : "");
        EXPECT_EQ(Stored("fmJpegCut_FrB"), photo ? "300" : "");
    }
}

// The picture has the size of the view, so the saved cut-out measures exactly what the first frame
// does, 357 x 477.
TEST_F(CropDialog, SavingRunsFromTheButtonAndStopsAtTheSizeLimit)
{
    Metrics(3);
    UseFormat("jpeg");
    auto d = Open(true, JpegOf(Gradient(640, 480)));
    QTimer::singleShot(0, [&] { d->bnSave->Click(); });
    EXPECT_EQ(d->ShowModal(), mrOk);
    EXPECT_EQ(DecodeJpeg(stream.Bytes()).size(), QSize(357, 477));

    UseFormat("bmp");
    const std::string noisy = JpegOf(Noise(640, 480));
    auto big = Open(true, noisy);
    // The rows alone take 360 * 477 = 171720 bytes, over the limit of 100000. The export then
    // leaves ModalResult at mrNone, so the dialog stays open, and the stream keeps the source
    // picture.
    big->aExportExecute(nullptr);
    EXPECT_EQ(big->ModalResult(), mrNone);
    EXPECT_TRUE(stream.Bytes() == noisy);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text,
              "Превышен максимальный размер изображения.\nТекущий максимально допустимый размер 100000 байт.");
}

// Bytes that don't decode as JPEG share one message, even when they are a valid PNG or BMP; a
// picture that decodes but can't hold the least frame gets another. Either way the stream must
// keep its bytes.
TEST_F(CropDialog, PicturesItCannotCutAreRefusedWithAMessage)
{
    const std::string good = JpegOf(Gradient(300, 200));
    struct Case {
        const char* what;
        bool photo;
        std::string bytes;
        bool opens;
        const char* message;
    } cases[] = {
        {"nothing", false, "", false, "JPEG изображение повреждено"},
        {"no picture", false, "Фамилия: О'Брайен", false, "JPEG изображение повреждено"},
        {"a truncated JPEG", false, good.substr(0, good.size() * 2 / 3), false, "JPEG изображение повреждено"},
        {"a PNG", false, QtFileOf(Gradient(300, 200), "PNG"), false, "JPEG изображение повреждено"},
        {"a 1-bit BMP", false, BmpOf(BlackAndWhite(300, 200)), false, "JPEG изображение повреждено"},
        {"a JPEG of 0 x 0", false, ZeroSizeJpeg(), false, "JPEG изображение повреждено"},
        {"a picture smaller than the least frame", false, JpegOf(Gradient(8, 8)), false, "слишком мало"},
        {"a strip too low for the least frame", false, JpegOf(Gradient(500, 12)), false, "слишком мало"},
        {"a tiny photo", true, JpegOf(Gradient(6, 40)), false, "слишком мало"},
        {"a small photo stretched into the view", true, JpegOf(Gradient(12, 12)), true, ""},
        {"an 8-bit grey scan", false, JpegOf(Grey(300, 200).convertToFormat(QImage::Format_Grayscale8)), true, ""},
    };
    Metrics(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each refusal must show exactly one message, so those of earlier cases are dropped first.
        boxes->Boxes.clear();
        auto d = Open(c.photo, c.bytes, c.opens);
        EXPECT_TRUE(stream.Bytes() == c.bytes);
        if (c.opens) {
            EXPECT_TRUE(boxes->Boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes->Boxes.size(), 1u);
        EXPECT_NE(boxes->Boxes[0].text.find(c.message), std::string::npos) << boxes->Boxes[0].text;
    }
}

TEST_F(CropDialog, TheDialogIsAsDesigned)
{
    Metrics(3);
    auto d = Open(false, JpegOf(Gradient(300, 200)));
    EXPECT_EQ(d->Caption(), "Выделите подпись рамкой");
    EXPECT_EQ(d->bnSave->Caption(), "Сохранить");
    EXPECT_EQ(d->bnSave->Hint(), "Сохранить выделенную область в файл ");
    EXPECT_EQ(d->bnClose->Caption(), "Закрыть");
    EXPECT_TRUE(d->bnClose->Cancel);
    EXPECT_EQ(d->ActiveControl(), d->bnSave);
    EXPECT_EQ(d->pnBottom->Height(), 62);
    EXPECT_EQ(d->pnBottom->Align(), alBottom);
    // The aspect is in millimetres and also sets the first frame's size: 230 * 3 = 690 pixels wide
    // at this scale.
    EXPECT_EQ(d->AspectWidth, 230);
    EXPECT_EQ(d->AspectHeight, 100);
    // The window's least width.
    EXPECT_GE(d->ClientWidth(), 460);
    EXPECT_TRUE(d->imgSign->AutoSize());
    EXPECT_FALSE(d->imgSign->Stretch());

    // The photo layout is set by the constructor alone. No picture is opened here, so what the
    // stream holds doesn't matter.
    auto photo = std::make_unique<TfmJpegCut>(Application, true, &stream);
    EXPECT_EQ(photo->AspectWidth, 119);
    EXPECT_EQ(photo->AspectHeight, 159);
    EXPECT_TRUE(photo->imgSign->Stretch());
    EXPECT_EQ(photo->imgSign->Align(), alClient);
}
