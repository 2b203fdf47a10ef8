// The web camera dialog over the simulated camera: connecting, the live frames, the three
// resolutions and others, a photograph cropped into PhotoStream as JPEG and as 8-bit BMP,
// no frame, a camera that does not connect or goes, the stored place, the picture button.
#include <QTimer>

#include "CaptureWindow.h"
#include "FormJpegCut.h"
#include "FormWebCam.h"
#include "PaintBox.h"
#include "PictureFiles.h"
#include "Timer.h"

namespace {

// The fixture puts the simulated camera behind the dialog and checks after each test that no
// capture window is left. A test's local dialogs are destroyed before TearDown runs, so a count
// above zero there means that a window outlived its dialog.
struct WebCam : PictureSettings {
    void SetUp() override
    {
        PictureSettings::SetUp();
        // The simulated camera is shared by the tests. Without this reset, a size list, a pending
        // connection failure or a lost camera set by one test would reach the next.
        SimulatedCamera() = TSimulatedCamera{};
        SetCaptureDriverFactory(MakeSimulatedCaptureDriver);
    }
    void TearDown() override
    {
        SetCaptureDriverFactory(nullptr);
        EXPECT_EQ(CaptureWindowCount(), 0);
        PictureSettings::TearDown();
    }
    // Shown without a modal run: the capture starts; the timer's ticks come from the test.
    std::unique_ptr<TfmWebCam> Show()
    {
        auto d = std::make_unique<TfmWebCam>(Application);
        d->Show();
        return d;
    }
    // Calls the tick handler directly, so the number of ticks is exact and no event loop has to
    // run.
    static void Ticks(TfmWebCam& d, int n)
    {
        for (int i = 0; i < n; ++i)
            d.Timer1Timer(d.Timer1);
    }
    // The crop dialog that runs now, answered once it shows: cut (OK) or closed.
    static void AnswerCrop(bool cut, QImage* shown = nullptr)
    {
        // The zero timer fires only once an event loop runs, and that is the loop of the crop
        // dialog's own modal run. The answer must therefore be queued before the click that opens
        // the dialog, because that click blocks. The image behind shown has to live until then.
        QTimer::singleShot(0, [cut, shown] {
            TfmJpegCut* crop = nullptr;
            for (int i = 0; i < Application->ComponentCount(); ++i)
                if (auto* c = dynamic_cast<TfmJpegCut*>(Application->Components(i)); c && c->IsModal())
                    crop = c;
            // A fatal assertion here leaves only this lambda, not the test that queued it.
            ASSERT_NE(crop, nullptr);
            EXPECT_EQ(crop->Caption(), "Выделите фотоснимок");
            if (shown)
                *shown = crop->Picture->Pixels();
            // The frame is 119 x 159 on the view. With a 1280 x 960 camera that makes about 238 x
            // 318 pixels, and 8-bit BMP rows padded to 240 bytes take 240 * 318 = 76,320 bytes of
            // pixels.
            if (cut) {
                // A frame of the photograph's aspect small enough for the size limit as BMP too.
                crop->Frame = TRect{20, 20, 20 + 119, 20 + 159};
                crop->UpdateSize();
                crop->aExportExecute(crop->bnSave);
            }
            // Reached after a cancel, and also after an export that left the dialog open. It has
            // to be closed in both cases, or its modal run would never end and the test would
            // hang.
            if (crop->ModalResult() == mrNone) {
                EXPECT_FALSE(cut) << "the cut was refused";
                crop->bnCloseClick(crop->bnClose);
            }
        });
    }
    static std::vector<std::string> Items(TfmWebCam& d) { return d.cbResolution->Items(); }
};

TEST_F(WebCam, TheDialogIsLaidOutAndTakesItsStoredPlace)
{
    struct Case {
        const char* stored;
        int left, top; // -1: not taken from the store
    } cases[] = {{"fmWebCam_Left=120\nfmWebCam_Top=80\n", 120, 80}, {"fmWebCam_Left=0\nfmWebCam_Top=-5\n", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Reopen(c.stored);
        TfmWebCam d(Application);
        EXPECT_EQ(d.Caption(), "Получение цифрового фотоснимка");
        EXPECT_EQ(d.ClientWidth(), 641);
        EXPECT_EQ(d.ClientHeight(), 546);
        EXPECT_EQ(d.Image1->Width(), 640);
        EXPECT_EQ(d.Image1->Height(), 480);
        // The dialog has not been shown, so nothing is connected yet. The tests that show it find
        // 11012, and that number stays through later reconnects.
        EXPECT_EQ(d.CaptureWindowId, 11011);
        // The button is centred with integer division: (641 - 105) / 2 = 268 from the left and (65
        // - 33) / 2 = 16 below the panel's top.
        EXPECT_EQ(d.pbButton->Left(), (641 - 105) / 2);
        EXPECT_EQ(d.pbButton->Top(), (65 - 33) / 2 + d.pbHPanel->Top());
        EXPECT_EQ(d.pbButton->Hint(), "Сфотографировать");
        EXPECT_EQ(Items(d), (std::vector<std::string>{"Малое: 640 x 480", "Среднее: 1280 x 960", "Большое: 1600 x 1200"}));
        EXPECT_EQ(d.cbResolution->ItemIndex(), 0);
        EXPECT_FALSE(d.Timer1->Enabled());
        EXPECT_EQ(d.Timer1->Interval(), 15);
        // For the stored pair 0 and -5 no position is asserted; that case only requires the rest
        // of the layout to hold.
        if (c.left >= 0) {
            EXPECT_EQ(d.Left(), c.left);
            EXPECT_EQ(d.Top(), c.top);
        }
    }
}

TEST_F(WebCam, ShowingConnectsTheCameraAndClosingStoresThePlaceAndLetsItGo)
{
    auto d = Show();
    EXPECT_EQ(CaptureWindowCount(), 1);
    EXPECT_EQ(d->CaptureWindowId, 11012);
    EXPECT_TRUE(d->Timer1->Enabled());
    Ticks(*d, 2);
    ASSERT_TRUE(d->Image1->HasPicture());
    EXPECT_EQ(d->Image1->Picture()->Width(), 640);
    // Two ticks make exactly two grabs, so showing the dialog takes no frame by itself.
    EXPECT_EQ(SimulatedCamera().Grabs, 2);
    d->SetLeft(150);
    d->SetTop(90);
    d->Close();
    // The dialog object still exists here, so it is closing, not destruction, that released the
    // window.
    EXPECT_EQ(CaptureWindowCount(), 0);
    EXPECT_FALSE(d->Timer1->Enabled());
    EXPECT_EQ(Stored("fmWebCam_Left"), "150");
    EXPECT_EQ(Stored("fmWebCam_Top"), "90");
    EXPECT_TRUE(boxes->Boxes.empty());
}

TEST_F(WebCam, TheListShowsTheCamerasResolutionAndAnyOtherAsAFourthItem)
{
    struct Case {
        QSize current;
        int item;
        const char* fourth;
    } cases[] = {{{640, 480}, 0, nullptr},
                 {{1280, 960}, 1, nullptr},
                 {{1600, 1200}, 2, nullptr},
                 {{800, 600}, 3, "Другое: 800 x 600"},
                 {{1024, 768}, 3, "Другое: 1024 x 768"}};
    auto d = Show();
    // One dialog serves all the cases, so their order matters: 800 x 600 brings in the fourth
    // item, and 1024 x 768 then meets a list that already has four and must change that item's
    // text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.width());
        SimulatedCamera().Current = c.current;
        // The size was changed directly in the simulation, so the dialog is asked to read it
        // again.
        d->SyncResolution();
        EXPECT_EQ(d->cbResolution->ItemIndex(), c.item);
        // A second synchronisation replaces the fourth item, never adds one.
        EXPECT_EQ(d->cbResolution->ItemCount(), c.fourth ? 4 : std::max(3, d->cbResolution->ItemCount()));
        if (c.fourth)
            EXPECT_EQ(d->cbResolution->Item(3), c.fourth);
    }
    d->Close();
}

TEST_F(WebCam, ChoosingAResolutionSetsItOnTheCameraAndADeviceThatRefusesKeepsTheLast)
{
    // 1600 x 1200 is left out so that the third list item is refused; 800 x 600 is in so that the
    // camera can be given a size outside the list at the end.
    SimulatedCamera().Sizes = {{640, 480}, {1280, 960}, {800, 600}};
    auto d = Show();
    // The refused choice follows a successful change to 1280 x 960, so that keeping the last size
    // can be told from falling back to the initial 640 x 480.
    struct Case {
        int item;
        QSize after;
        const char* message;
    } cases[] = {{1, {1280, 960}, nullptr},
                 {2, {1280, 960}, "Камера не принимает разрешение 1600 x 1200: оставлено прежнее."},
                 {0, {640, 480}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        boxes->Boxes.clear();
        d->cbResolution->SetItemIndex(c.item);
        d->cbResolutionSelect(d->cbResolution);
        EXPECT_EQ(SimulatedCamera().Current, c.after);
        // After the refusal the list goes back from item 2 to item 1, the size the camera still
        // has.
        EXPECT_EQ(d->cbResolution->ItemIndex(), c.item == 2 ? 1 : c.item);
        ASSERT_EQ(boxes->Boxes.size(), c.message ? 1u : 0u);
        if (c.message)
            EXPECT_EQ(boxes->Boxes[0].text, c.message);
        // Reconnected in the same window identifier; frames come in the new size.
        EXPECT_EQ(CaptureWindowCount(), 1);
        EXPECT_EQ(d->CaptureWindowId, 11012);
        EXPECT_TRUE(d->Timer1->Enabled());
        Ticks(*d, 1);
        EXPECT_EQ(d->Image1->Picture()->Width(), c.after.width());
    }
    // "Другое" puts the camera's own format back and reconnects.
    SimulatedCamera().Current = {800, 600};
    d->SyncResolution();
    ASSERT_EQ(d->cbResolution->ItemIndex(), 3);
    d->cbResolutionSelect(d->cbResolution);
    EXPECT_EQ(SimulatedCamera().Current, QSize(800, 600));
    EXPECT_EQ(d->cbResolution->ItemIndex(), 3);
    d->Close();
}

TEST_F(WebCam, ACameraThatDoesNotConnectShowsNoFramesAndAReconnectThatFailsSaysSo)
{
    // One failure is armed, and the first showing uses it up; the second dialog below connects
    // without a reset.
    SimulatedCamera().ConnectFailures = 1;
    auto d = Show();
    EXPECT_TRUE(boxes->Boxes.empty()); // no message at first showing
    Ticks(*d, 3);
    EXPECT_FALSE(d->Image1->HasPicture());
    // Its format was never read: no resolution is sent to it.
    d->cbResolution->SetItemIndex(2);
    d->cbResolutionSelect(d->cbResolution);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text, "Камера не сообщила своё разрешение: оно не изменено.");
    // Item 2 stands for 1600 x 1200, yet the camera keeps the size it started with.
    EXPECT_EQ(SimulatedCamera().Current, QSize(640, 480));
    d->Close();

    boxes->Boxes.clear();
    auto again = Show();
    Ticks(*again, 1);
    EXPECT_TRUE(again->Image1->HasPicture());
    // Armed only after the second dialog has connected, so the failure meets the reconnect that
    // follows the choice of a resolution.
    SimulatedCamera().ConnectFailures = 1;
    again->cbResolution->SetItemIndex(1);
    again->cbResolutionSelect(again->cbResolution);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text, "Can't connect driver");
    // The failed reconnect still leaves one capture window, which closing the dialog has to
    // release.
    EXPECT_EQ(CaptureWindowCount(), 1);
    again->Close();
}

TEST_F(WebCam, APhotographWithNoFrameYetSaysSoAndTakesNone)
{
    // Two causes lead to the same message: a camera that is present but has had no tick yet, and
    // one that is absent.
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        boxes->Boxes.clear();
        SimulatedCamera().Present = present;
        auto d = Show();
        // No crop answer is queued, so the click must return without opening the crop dialog; a
        // modal run here would wait forever.
        d->bnFotoClick(d->pbButton);
        ASSERT_EQ(boxes->Boxes.size(), 1u);
        EXPECT_EQ(boxes->Boxes[0].text, "Камера ещё не передала ни одного кадра: фотографировать нечего.");
        EXPECT_EQ(d->PhotoStream->Size(), 0);
        EXPECT_TRUE(d->Timer1->Enabled());
        d->Close();
    }
}

TEST_F(WebCam, ADialogFreedWhileCapturingTakesItsCaptureWindowAlong)
{
    auto d = Show();
    EXPECT_EQ(CaptureWindowCount(), 1);
    // Close is not called, so the destructor alone has to release the capture window.
    d.reset();
    EXPECT_EQ(CaptureWindowCount(), 0);
}

TEST_F(WebCam, ACameraThatGoesLeavesTheLastFrameShown)
{
    auto d = Show();
    Ticks(*d, 1);
    const QImage last = d->Image1->Picture()->Graphic()->Pixels();
    SimulatedCamera().Lost = true;
    // The timer goes on ticking after the loss, so several ticks check that a failed grab neither
    // clears nor redraws the picture.
    Ticks(*d, 3);
    EXPECT_EQ(d->Image1->Picture()->Graphic()->Pixels(), last);
    d->Close();
}

TEST_F(WebCam, APhotographIsCroppedIntoThePhotoStreamAsJpegOrAsAnEightBitBmp)
{
    for (const char* format : {"jpeg", "bmp"}) {
        SCOPED_TRACE(format);
        UseFormat(format);
        UseSizeLimit("100000");
        // Set before the dialog is shown, because showing it is what connects the camera.
        SimulatedCamera().Current = {1280, 960};
        TfmWebCam d(Application);
        // ShowModal blocks, so the steps are queued first and run inside its loop. Each click on
        // the photograph button then runs the crop dialog's loop nested in this one, and the
        // references stay valid because ShowModal returns only afterwards.
        QTimer::singleShot(0, [&] {
            Ticks(d, 2);
            // A cancelled crop first: the dialog shows again with its one capture window.
            QImage first, second;
            AnswerCrop(false, &first);
            d.bnFotoClick(d.pbButton);
            EXPECT_TRUE(d.Visible());
            EXPECT_EQ(CaptureWindowCount(), 1);
            EXPECT_EQ(d.CaptureWindowId, 11012);
            // A cancelled crop must leave the result at mrNone, or the outer modal run would end
            // before the second photograph.
            EXPECT_EQ(d.ModalResult(), mrNone);
            // The second crop shows the second frame.
            Ticks(d, 1);
            AnswerCrop(true, &second);
            d.bnFotoClick(d.pbButton);
            // The crop dialog receives the whole camera frame, not the 640 x 480 view.
            EXPECT_EQ(first.size(), QSize(1280, 960));
            for (const auto& box : boxes->Boxes)
                ADD_FAILURE() << box.text;
            // This relies on the simulation making successive frames differ; equal images would
            // mean that the second photograph reused the first frame.
            EXPECT_NE(first, second);
        });
        ASSERT_EQ(d.ShowModal(), mrOk);
        EXPECT_EQ(CaptureWindowCount(), 0);
        const std::string bytes = d.PhotoStream->Bytes();
        // The signature is asserted before the header is read. On an empty stream substr(0, 2)
        // gives an empty string, so the check fails without throwing.
        if (std::string(format) == "bmp") {
            ASSERT_EQ(bytes.substr(0, 2), "BM");
            EXPECT_EQ(BmpBits(bytes), 8u);
        } else {
            // The factor is 1280 / 640 = 2. A crop cut from the view instead of the camera's frame
            // would measure about 119 x 159, far outside the tolerance.
            QImage photo = DecodeJpeg(bytes);
            // The frame of the view, at the camera's resolution (twice the view's).
            EXPECT_NEAR(photo.width(), 238, 2);
            EXPECT_NEAR(photo.height(), 318, 2);
        }
    }
}

TEST_F(WebCam, ThePictureButtonClicksOnThePressOfAnyButtonAndDrawsItselfNormalOnRelease)
{
    TfmWebCam d(Application);
    int clicks = 0;
    // The test's own button over the dialog's paint box, so that presses are counted here. It is
    // declared after the dialog and so is destroyed before the box and bitmaps it was given.
    TPaintButton button(d.pbButton, &d.bmNormal, &d.bmDown, [&](TObject* sender) {
        EXPECT_EQ(sender, d.pbButton);
        ++clicks;
    }, "Сфотографировать");
    QImage surface;
    d.pbButton->Paint(surface); // shown once, as on the dialog
    for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
        d.pbButton->MouseDown(b, 0, 5, 5);
        d.pbButton->Paint(surface);
        // QImage comparison also takes the pixel format into account, so both sides are brought to
        // the same one first.
        EXPECT_EQ(surface.convertToFormat(QImage::Format_RGB888), d.bmDown.Pixels().convertToFormat(QImage::Format_RGB888));
        d.pbButton->MouseUp(b, 0, 5, 5);
        d.pbButton->Paint(surface);
        EXPECT_EQ(surface.convertToFormat(QImage::Format_RGB888), d.bmNormal.Pixels().convertToFormat(QImage::Format_RGB888));
    }
    // Three presses and three releases give three clicks, so a release adds none.
    EXPECT_EQ(clicks, 3);
    // Centred over a control: integer halves toward zero.
    TPanel panel(&d);
    panel.SetBounds(10, 20, 200, 50);
    button.CenterIn(&panel);
    // 95 / 2 gives 47, plus 10 is 57; for the top, 17 / 2 gives 8, plus 20 is 28.
    EXPECT_EQ(d.pbButton->Left(), (200 - 105) / 2 + 10);
    EXPECT_EQ(d.pbButton->Top(), (50 - 33) / 2 + 20);
}

} // namespace
