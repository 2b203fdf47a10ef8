/*
 * Runs the photo dialog through the Belmox_ exports against a simulated camera and a recording
 * host, and checks the events, sizes, files and message boxes that result. A test usually writes
 * settings with FreshCamera, opens the dialog with Open, lets Capture take a photo, and then
 * presses the dialog's own controls. Much of the work arrives as posted messages, so the event
 * loop is pumped by hand before results are read. The simulated SDK, the sounds and the free-space
 * probe are installed globally, which is why each is taken back after use.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CameraTestSupport.h"
#include "FormWaitCameraAction.h"
#include "Streams.h"
#include "Jpeg.h"
#include "PaintBox.h"
#include "TrackBar.h"
#include "belmox.h"
#include "classDCamera.h"

namespace {

// The host's side: the events in their order, the result it gives back for event 1, and
// what it does itself when an event comes.
struct THost {
    std::vector<int> events;
    // 1 accepts the photo and the dialog closes; 0 keeps it open for another one.
    int answer = 1;
    std::function<void(int)> onEvent;
    static void Code(void* object, int event, int* result)
    {
        auto* host = static_cast<THost*>(object);
        host->events.push_back(event);
        if (event == 1)
            *result = host->answer;
        // Runs last, after the event is recorded and answered, and still inside the library's
        // call: a handler that calls an export here re-enters the library.
        if (host->onEvent)
            host->onEvent(event);
    }
    TCameraEventHandler Handler() { return {&THost::Code, this}; }
};

// Registers itself for its own lifetime. As a fixture member it is in place before SetUp and stays
// until after TearDown, so the dialog never plays into a dead object.
class TRecordingSounds : public IPhotoSounds {
public:
    TRecordingSounds() { SetPhotoSounds(this); }
    ~TRecordingSounds() override { SetPhotoSounds(nullptr); }
    void Play(const std::string& file) override { Played.push_back(file); }
    std::vector<std::string> Played;
};

// Handling one message may post another, so several rounds run; the fixed number keeps the call
// from waiting on something that never comes.
void ProcessPosted()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Lets the viewfinder's thread and the posted messages run until done says so (bounded).
bool ProcessUntil(const std::function<bool()>& done)
{
    // At most 2000 rounds with a pause of at least 1 ms, so a condition that never holds fails
    // after some two seconds or more. done is asked before the pause, and the pause gives the
    // viewfinder's thread time to work.
    for (int i = 0; i < 2000; ++i) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string Photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    return EncodeJpeg(image, 90);
}

// A viewfinder frame with something to see: a sky, a face, a shirt.
std::string ViewFinderPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(230, 230, 210));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(40, 60, 120));
    // The centre lies below the image, so just the top of the ellipse shows: at 320 x 240 it is
    // centred at y = 280 with a radius of 120 and begins at y = 160, under the face that spans 52
    // to 148.
    p.drawEllipse(QPoint(width / 2, height + height / 6), width / 3, height / 2);
    p.setBrush(QColor(235, 195, 160));
    p.drawEllipse(QPoint(width / 2, height / 2 - height / 12), width / 8, height / 5);
    p.setPen(Qt::black);
    p.drawText(8, 20, "PowerShot A610");
    // Ends the painting before the image is read for encoding.
    p.end();
    return EncodeJpeg(image, 90);
}

// Adds the host, the sounds and the folders of the library to CameraFixture, from which folder,
// sdk and boxes come.
class PhotoFormTest : public CameraFixture {
protected:
    std::string savedRuntime;
    THost host;
    TRecordingSounds sounds;

    void SetUp() override
    {
        CameraFixture::SetUp();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv, which may invalidate the pointer from getenv. An unset variable is
        // kept as an empty string, and TearDown unsets it again for that value.
        savedRuntime = runtime ? runtime : "";
        ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        SetBelmoxFolder(folder.Path());
    }
    void TearDown() override
    {
        // The dialog goes first, then the camera object, then the messages they left behind, and
        // the base fixture last. Tests that have already closed either one are fine, as the tests
        // themselves call these exports without a dialog.
        Belmox_CloseDialog();
        Belmox_Close();
        ProcessPosted();
        SetBelmoxFolder("");
        if (savedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        CameraFixture::TearDown();
    }
    // A fresh simulated camera for one case of a table.
    void FreshCamera(const std::string& settings = "")
    {
        Belmox_CloseDialog();
        Belmox_Close();
        ProcessPosted();
        // Reset after the posted messages have run, so a late event of the previous case does not
        // count for the next. It also brings answer back to 1 and removes onEvent.
        host = {};
        boxes.Boxes.clear();
        // The settings land in the section of the camera model, so each must be a whole
        // "key=value" line; LogFile stands before the section.
        WriteAll(folder / "camera.ini", "LogFile=camera.log\n[PowerShot A610]\n" + settings);
        // The old simulator is destroyed by the assignment below, so its pointer is withdrawn
        // first.
        SetCameraSdk(nullptr);
        sdk = std::make_unique<TSimulatedCameraSdk>();
        SetCameraSdk(sdk.get());
    }
    // The host's call sequence up to a shown dialog.
    void Open()
    {
        // The order matters: the device must exist before it is collected, and be collected before
        // it is connected. The function returns void because the ASSERT macros need that.
        sdk->AddDevice("PowerShot A610");
        ASSERT_TRUE(Belmox_Create("camera.ini"));
        ASSERT_TRUE(Belmox_CollectCameras());
        ASSERT_TRUE(Belmox_Connect(0));
        ASSERT_EQ(Belmox_StartRC(), 0);
        ASSERT_TRUE(Belmox_ShowDialog(host.Handler(), "photo-1"));
        ASSERT_NE(BelmoxDialog(), nullptr);
    }
    // Expects the dialog in viewfinder mode: after a photo the same button leads back to the
    // viewfinder, so a second Capture needs a Click in between.
    void Capture(int width = 640, int height = 480)
    {
        sdk->SetNextPhoto(Photo(width, height));
        BelmoxDialog()->CaptureButton->Click();
        ProcessPosted();
    }
    // Runs job in the user-interface thread while the capture processes its messages.
    void DuringCapture(std::function<void(TPhotoForm&)> job)
    {
        TPhotoForm* form = BelmoxDialog();
        // The job is queued, so it waits until something pumps the event loop. Call this directly
        // before Capture; a ProcessPosted in between would run the job too early.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [form, job = std::move(job)] {
                // The dialog may be gone or replaced by the time the job runs; then the job is
                // dropped instead of touching a dead form.
                if (BelmoxDialog() == form)
                    job(*form);
            },
            Qt::QueuedConnection);
    }
    // Frames until the dialog shows one of that size.
    bool ShowFrames(int width, int height, int shownWidth, int shownHeight)
    {
        const std::string frame = ViewFinderPicture(width, height);
        // The frame is encoded once and pushed anew in each round. An earlier frame of another
        // size does not end the wait, so a changed turn or size is waited for as well.
        return ProcessUntil([&] {
            sdk->PushFrame(frame);
            const QImage shown = BelmoxDialog()->ViewFinderFrame();
            return shown.width() == shownWidth && shown.height() == shownHeight;
        });
    }
};

TEST_F(PhotoFormTest, WithoutADialogTheDialogExportsDoNothing)
{
    TJPEGImage image;
    EXPECT_FALSE(Belmox_ShowDialog(host.Handler(), "x")) << "no camera object";
    EXPECT_EQ(BelmoxDialog(), nullptr);
    EXPECT_FALSE(Belmox_RestartVideo());
    EXPECT_FALSE(Belmox_SetFileName("x"));
    EXPECT_FALSE(Belmox_SetImageConteiner(&image));
    Belmox_CloseDialog();
    EXPECT_TRUE(host.events.empty());
}

TEST_F(PhotoFormTest, ANullNameOpensNoDialog)
{
    sdk->AddDevice("PowerShot A610");
    // With a camera object present, the refusal below cannot come from its absence, which the test
    // above covers.
    ASSERT_TRUE(Belmox_Create("camera.ini"));
    EXPECT_FALSE(Belmox_ShowDialog(host.Handler(), nullptr));
    EXPECT_EQ(BelmoxDialog(), nullptr);
}

TEST_F(PhotoFormTest, ADialogWhoseViewfinderDoesNotStartStaysHidden)
{
    // Set before the dialog opens, since showing it is what starts the viewfinder.
    sdk->SetAnswer(TSdkCall::StartViewFinder, prERROR_DEVICE_BUSY);
    sdk->AddDevice("PowerShot A610");
    ASSERT_TRUE(Belmox_Create("camera.ini"));
    ASSERT_TRUE(Belmox_CollectCameras());
    ASSERT_TRUE(Belmox_Connect(0));
    ASSERT_EQ(Belmox_StartRC(), 0);
    EXPECT_FALSE(Belmox_ShowDialog(host.Handler(), "photo-1"));
    // A failed start returns false but keeps the dialog object; it is hidden, and TearDown closes
    // it.
    ASSERT_NE(BelmoxDialog(), nullptr);
    EXPECT_FALSE(BelmoxDialog()->Visible());
}

TEST_F(PhotoFormTest, TwoDialogsInARowLeaveOneAndTheFirstHearsItClose)
{
    Open();
    // Local to this test, so its dialog is closed explicitly below. Left to TearDown, the closing
    // event would go to a host that no longer exists.
    THost second;
    ASSERT_TRUE(Belmox_ShowDialog(second.Handler(), "photo-2"));
    ProcessPosted();
    // The second dialog replaces the first, and the first host hears event 2 once; the second host
    // hears nothing until its own dialog closes.
    EXPECT_EQ(host.events, std::vector<int>{2});
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(BelmoxDialog()->pnCaption->Caption(), "photo-2");
    EXPECT_TRUE(BelmoxDialog()->Visible());
    Belmox_CloseDialog();
    EXPECT_EQ(second.events, std::vector<int>{2});
}

TEST_F(PhotoFormTest, TheDialogShowsTheNameAndTheViewfinder)
{
    Open();
    TPhotoForm& form = *BelmoxDialog();
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Caption(), "Фотографирование");
    EXPECT_EQ(form.pnCaption->Caption(), "photo-1");
    EXPECT_TRUE(form.PreviewPanel->Visible());
    EXPECT_TRUE(form.TrackBar1->Enabled()) << "the simulated camera has a zoom";
    EXPECT_FALSE(form.SaveBtn->Enabled());
    EXPECT_GT(form.cbWBList->ItemCount(), 0);
    EXPECT_GT(form.cbCompList->ItemCount(), 0);
    EXPECT_TRUE(Belmox_SetFileName("photo-2"));
    EXPECT_EQ(form.pnCaption->Caption(), "photo-2");
    ASSERT_TRUE(ShowFrames(320, 240, 320, 240));
    EXPECT_EQ(form.Width(), 482);
    EXPECT_EQ(form.Height(), 365);
    // A look at the dialog by hand: BELMOX_SCREENSHOT=/tmp/photo-dialog.png
    // and the photo with its crop frame beside it, "-photo" added to the name.
    if (const char* shot = std::getenv("BELMOX_SCREENSHOT")) {
        ProcessPosted();
        form.Widget()->grab().save(shot);
        sdk->SetNextPhoto(ViewFinderPicture(640, 480));
        form.CaptureButton->Click();
        ProcessPosted();
        std::string photoShot = shot;
        // Puts the suffix before the extension: /tmp/photo-dialog.png becomes
        // /tmp/photo-dialog-photo.png. The name needs a dot, because insert throws for the
        // position rfind gives without one.
        photoShot.insert(photoShot.rfind('.'), "-photo");
        form.Widget()->grab().save(QString::fromStdString(photoShot));
    }
    EXPECT_TRUE(host.events.empty());
}

TEST_F(PhotoFormTest, TheViewfinderFollowsTheCameraTurnAndTheDoubleZoom)
{
    struct Case {
        const char* name;
        int rotation;
        bool doubleZoom;
        int frameWidth, frameHeight; // as the camera sends it
        int shownWidth, shownHeight; // as the viewfinder shows it
        int dialogWidth, dialogHeight;
    };
    // The dialog is the preview panel plus 162 x 125: 320 + 162 = 482 and 240 + 125 = 365. A
    // quarter turn swaps the sides, 240 + 162 = 402 and 320 + 125 = 445. Double zoom enlarges the
    // panel and not the frame, 640 + 162 = 802 and 480 + 125 = 605.
    const Case cases[] = {
        {"upright", 0, false, 320, 240, 320, 240, 482, 365},
        {"upside down is upright too", 2, false, 320, 240, 320, 240, 482, 365},
        {"turned clockwise", 1, false, 320, 240, 240, 320, 402, 445},
        {"turned counter-clockwise", 3, false, 320, 240, 240, 320, 402, 445},
        {"twice as large", 0, true, 320, 240, 320, 240, 802, 605},
        {"a frame larger than the viewfinder is cut", 0, false, 640, 480, 320, 240, 482, 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCamera(c.doubleZoom ? "DlgDoubleZoom=1\n" : "");
        Open();
        sdk->Rotate(uint32_t(c.rotation));
        // The camera is turned after the dialog is open, so the wait ends once a frame of the
        // turned size is shown.
        ASSERT_TRUE(ShowFrames(c.frameWidth, c.frameHeight, c.shownWidth, c.shownHeight));
        ProcessPosted();
        TPhotoForm& form = *BelmoxDialog();
        const int n = c.doubleZoom ? 2 : 1;
        EXPECT_EQ(form.PreviewPanel->Width(), n * c.shownWidth);
        EXPECT_EQ(form.PreviewPanel->Height(), n * c.shownHeight);
        EXPECT_EQ(form.Width(), c.dialogWidth);
        EXPECT_EQ(form.Height(), c.dialogHeight);
    }
}

TEST_F(PhotoFormTest, WhileTheCameraReportsNoTurnTheViewfinderShowsNothing)
{
    Open();
    // -1 becomes the largest uint32_t, the value that stands here for no reported turn.
    sdk->Rotate(uint32_t(-1));
    const std::string frame = ViewFinderPicture(320, 240);
    // A frame that must not appear cannot be waited for, so a fixed number of frames is offered,
    // each with time to be handled.
    for (int i = 0; i < 50; ++i) {
        sdk->PushFrame(frame);
        ProcessPosted();
    }
    EXPECT_TRUE(BelmoxDialog()->ViewFinderFrame().isNull());
}

TEST_F(PhotoFormTest, EachActionGivesItsEvents)
{
    enum TAction { Cancel, SaveAccepted, SaveRefusedByHost, LostIdle, LostDuringCapture,
                   LostAfterClose, Battery3, Battery2, Battery4, Battery3DuringCapture, SaveToRelativeFile,
                   CaptureFails, CloseExport, CancelDuringCapture, EscapeDuringCapture, CloseExportDuringCapture,
                   CloseExportInHandler, CloseInLostHandler, CloseAfterClose, RestartAfterClose, BackToViewfinder };
    struct Case {
        const char* name;
        TAction action;
        std::vector<int> events;
        bool visibleAfter;
    };
    // Event 2 is in the list exactly where the dialog ends up hidden. 0 comes from a cancel or a
    // failed save, 1 asks the host about a saved photo, and 4 and 6 follow the 2 when the camera
    // is lost or battery state 3 is reported. A loss after the dialog closed still gives 4.
    const Case cases[] = {
        {"cancel", Cancel, {0, 2}, false},
        {"saved, the host closes", SaveAccepted, {1, 2}, false},
        {"saved, the host wants another", SaveRefusedByHost, {1}, true},
        {"camera lost while idle", LostIdle, {2, 4}, false},
        {"camera lost during the capture", LostDuringCapture, {2, 4}, false},
        {"camera lost after the dialog closed", LostAfterClose, {0, 2, 4}, false},
        {"battery state 3", Battery3, {2, 6}, false},
        {"battery state 2", Battery2, {}, true},
        {"battery state 4", Battery4, {}, true},
        {"battery state 3 during the capture", Battery3DuringCapture, {2, 6}, false},
        {"a relative file name", SaveToRelativeFile, {0}, true},
        {"the capture fails", CaptureFails, {2}, false},
        {"_CloseDialog", CloseExport, {2}, false},
        {"cancel during the capture does nothing", CancelDuringCapture, {}, true},
        {"escape during the capture does nothing", EscapeDuringCapture, {}, true},
        {"_CloseDialog during the capture closes after it", CloseExportDuringCapture, {2}, false},
        {"_CloseDialog from the host's handler", CloseExportInHandler, {0, 2}, false},
        {"_Close from the handler of a loss, then _CloseDialog", CloseInLostHandler, {2, 4}, false},
        {"_CloseDialog after _Close", CloseAfterClose, {2}, false},
        {"_RestartVideo after _Close; the operator still cancels", RestartAfterClose, {0, 2}, false},
        {"back to the viewfinder", BackToViewfinder, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCamera();
        Open();
        TJPEGImage lent;
        TPhotoForm& form = *BelmoxDialog();
        switch (c.action) {
        case Cancel:
            form.CancelButton->Click();
            break;
        case SaveAccepted:
        case SaveRefusedByHost:
            host.answer = c.action == SaveRefusedByHost ? 0 : 1;
            ASSERT_TRUE(Belmox_SetImageConteiner(&lent));
            Capture();
            EXPECT_TRUE(form.SaveBtn->Enabled());
            form.SaveBtn->Click();
            ASSERT_FALSE(lent.Empty());
            EXPECT_EQ(lent.Width(), 96);
            EXPECT_EQ(lent.Height(), 128);
            break;
        case LostIdle:
            sdk->LoseCamera();
            break;
        case LostDuringCapture: {
            sdk->Hang(TSdkCall::Release);
            // Release hangs inside the capture, so the loss has to come from another thread.
            // ReleaseHangs stands outside the if: even when the call is not seen within 5000 ms,
            // the capture gets free and the test ends.
            std::thread camera([this] {
                if (sdk->WaitForCall(TSdkCall::Release, 5000))
                    sdk->LoseCamera();
                sdk->ReleaseHangs();
            });
            Capture();
            // Joined before the block is left, since destroying a joinable std::thread terminates
            // the program.
            camera.join();
            break;
        }
        case LostAfterClose:
            form.CancelButton->Click();
            ProcessPosted();
            sdk->LoseCamera();
            break;
        case Battery3:
        case Battery2:
        case Battery4:
            sdk->ReportBattery(c.action == Battery3 ? 3 : c.action == Battery2 ? 2 : 4);
            break;
        case Battery3DuringCapture:
            DuringCapture([this](TPhotoForm&) { sdk->ReportBattery(3); });
            Capture();
            break;
        case SaveToRelativeFile:
            // Neither a lent image nor dstpath is set here, so the save fails with a message box
            // and event 0, and the dialog stays.
            Capture();
            form.SaveBtn->Click();
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_NE(boxes.Boxes[0].text.find("Не удалось обработать"), std::string::npos);
            break;
        case CaptureFails:
            // The error of the capture closes the dialog with event 2 alone; event 6 belongs to
            // the reported battery state.
            sdk->SetAnswer(TSdkCall::Release, prERROR_LOW_BATTERY);
            Capture();
            break;
        case CloseExport:
            Belmox_CloseDialog();
            break;
        case CancelDuringCapture:
        case EscapeDuringCapture: {
            std::vector<bool> enabled;
            // enabled is captured by reference, which holds because the job runs inside the
            // Capture below. escape is a copy made when the lambda is built.
            DuringCapture([&, escape = c.action == EscapeDuringCapture](TPhotoForm& f) {
                for (TControl* control : std::initializer_list<TControl*>{
                         f.CaptureButton, f.SaveBtn, f.cbDouble, f.TrackBar1, f.cbWBList, f.cbCompList,
                         f.cbFlashMode, f.CancelButton})
                    enabled.push_back(control->Enabled());
                if (escape)
                    f.PressDialogKey(Qt::Key_Escape);
                else
                    f.CancelButton->Click();
            });
            Capture();
            // Also proves that the job ran: without it the vector would be empty and not equal to
            // eight times false.
            EXPECT_EQ(enabled, std::vector<bool>(8, false));
            EXPECT_TRUE(form.PhotoMode());
            EXPECT_TRUE(form.SaveBtn->Enabled()) << "the photo came";
            EXPECT_TRUE(form.CancelButton->Enabled());
            break;
        }
        case CloseExportDuringCapture:
            // The close is noticed before the shutter: the capture processes its messages first,
            // so Release is never called and the dialog is gone when Capture returns.
            DuringCapture([](TPhotoForm&) { Belmox_CloseDialog(); });
            Capture();
            EXPECT_EQ(BelmoxDialog(), nullptr);
            EXPECT_EQ(sdk->CallCount(TSdkCall::Release), 0) << "no photo for a dialog that goes";
            break;
        case CloseExportInHandler:
            // Calls _CloseDialog from within the closing event itself; the table expects event 2
            // once, not a second time from the nested call.
            host.onEvent = [](int event) {
                if (event == 2)
                    Belmox_CloseDialog();
            };
            form.CancelButton->Click();
            EXPECT_EQ(BelmoxDialog(), nullptr);
            break;
        case CloseInLostHandler:
            // The camera object is destroyed while it reports its own loss. The hidden dialog
            // outlives it, so _RestartVideo still gives true until _CloseDialog.
            host.onEvent = [](int event) {
                if (event == 4)
                    Belmox_Close();
            };
            sdk->LoseCamera();
            ProcessPosted();
            EXPECT_EQ(Belmox_CamerasCount(), -1) << "no camera object";
            EXPECT_TRUE(Belmox_RestartVideo());
            Belmox_CloseDialog();
            break;
        case CloseAfterClose:
            Belmox_Close();
            Belmox_CloseDialog();
            break;
        case RestartAfterClose:
            // From here the dialog has no camera object: the exports that concern the dialog still
            // give true, the capture button does nothing, and cancelling gives its usual events.
            Belmox_Close();
            EXPECT_TRUE(Belmox_RestartVideo());
            EXPECT_TRUE(Belmox_SetFileName("photo-3"));
            EXPECT_TRUE(Belmox_SetImageConteiner(&lent));
            form.CaptureButton->Click(); // nothing without a camera object
            EXPECT_EQ(sdk->CallCount(TSdkCall::Release), 0);
            EXPECT_FALSE(form.PhotoMode());
            form.CancelButton->Click();
            break;
        case BackToViewfinder:
            Capture();
            ASSERT_EQ(form.CaptureButton->Caption(), "Видеорежим");
            form.CaptureButton->Click();
            EXPECT_EQ(form.CaptureButton->Caption(), "Фотографировать");
            EXPECT_TRUE(form.PreviewPanel->Visible());
            EXPECT_FALSE(form.SaveBtn->Enabled());
            EXPECT_TRUE(sdk->ViewFinderOn());
            break;
        }
        // Closing and reporting may still be queued, so the events are compared after the queue is
        // empty.
        ProcessPosted();
        EXPECT_EQ(host.events, c.events);
        // Asked anew instead of using form, which may refer to a dialog that no longer exists.
        if (BelmoxDialog()) {
            EXPECT_EQ(BelmoxDialog()->Visible(), c.visibleAfter);
        } else {
            EXPECT_FALSE(c.visibleAfter);
        }
        EXPECT_EQ(fmWaitCameraAction, nullptr);
    }
}

TEST_F(PhotoFormTest, ThePhotoGoesIntoTheLentImageAsJpegWhateverTheFileType)
{
    // gtype=bmp governs files; the lent image gets JPEG all the same. No dstpath is given, and the
    // empty box list at the end shows that none is needed for a lent image.
    FreshCamera("gtype=bmp\npixWidth=120\npixHeight=90\n");
    Open();
    TJPEGImage lent;
    ASSERT_TRUE(Belmox_SetImageConteiner(&lent));
    Capture();
    BelmoxDialog()->SaveBtn->Click();
    ProcessPosted();
    EXPECT_EQ(host.events, (std::vector<int>{1, 2}));
    ASSERT_FALSE(lent.Empty());
    EXPECT_EQ(lent.Width(), 120);
    EXPECT_EQ(lent.Height(), 90);
    TMemoryStream bytes;
    lent.SaveToStream(bytes);
    // FF D8 is the marker that begins a JPEG stream.
    EXPECT_EQ(bytes.Bytes().substr(0, 2), "\xFF\xD8");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(PhotoFormTest, APhotoIsSavedToAFileOnlyWhenThereIsRoomForIt)
{
    struct Case {
        const char* name;
        std::string settings;
        std::vector<int> events;
        const char* file;    // what is written, "" none
        std::string message; // the box shown, "" none
    };
    const std::string out = folder / "out";
    std::filesystem::create_directory(out);
    const std::string pathMessage =
        "Не удалось обработать указанный в параметрах путь\nНевозможно определить свободное дисковое простанство";
    // The two good rows give the folder without and with a closing slash, and both must lead to
    // the same place. A missing folder and an unset one share a message about the path; a failed
    // write names the full file instead.
    const Case cases[] = {
        {"a JPEG file", "gtype=jpg\ndstpath=" + out + "\n", {1, 2}, "photo-1.jpg", ""},
        {"a BMP file", "gtype=bmp\ndstpath=" + out + "/\n", {1, 2}, "photo-1.bmp", ""},
        {"a folder that is not there", "gtype=jpg\ndstpath=" + out + "/none\n", {0}, "", pathMessage},
        {"no folder", "gtype=jpg\n", {0}, "", pathMessage},
        {"a JPEG that cannot be written", "gtype=jpg\ndstpath=" + out + "/blocked\n", {0}, "",
         "Не удалось записать фотографию в файл " + out + "/blocked/photo-1.jpg"},
        {"a BMP that cannot be written", "gtype=bmp\ndstpath=" + out + "/blocked\n", {0}, "",
         "Не удалось записать фотографию в файл " + out + "/blocked/photo-1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so a file found below was written by this case and not by an
        // earlier one.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        FreshCamera(c.settings);
        // A folder where the photo's file should be: the write fails.
        std::filesystem::create_directories(out + "/blocked/photo-1.jpg");
        std::filesystem::create_directories(out + "/blocked/photo-1.bmp");
        Open();
        Capture();
        BelmoxDialog()->SaveBtn->Click();
        ProcessPosted();
        EXPECT_EQ(host.events, c.events);
        // front needs at least one event, which each row of the table has.
        const bool saved = c.events.front() == 1;
        if (*c.file) {
            const std::string bytes = ReadAll(out + "/" + c.file);
            ASSERT_FALSE(bytes.empty());
            // A BMP file begins with the letters BM, a JPEG with FF D8, so the content is checked
            // and not just the extension.
            EXPECT_EQ(bytes.substr(0, 2), std::string(c.file).ends_with(".bmp") ? "BM" : "\xFF\xD8");
        }
        if (!saved) {
            EXPECT_TRUE(BelmoxDialog()->Visible()) << "the dialog comes back after a failed save";
        }
        ASSERT_EQ(boxes.Boxes.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(boxes.Boxes[0].text, c.message);
        }
    }
}

// The probe is a plain function pointer and cannot capture, so the table hands its value over
// through this global.
int64_t gFree = 0;
int64_t FakeFree(const std::string&) { return gFree; }

TEST_F(PhotoFormTest, TheFreeSpaceMustBeMoreThanTheLeastAllowed)
{
    struct Case {
        int64_t freeKilobytes;
        int minfreemb;
        std::vector<int> events;
    };
    // The limit is minfreemb * 1024 kilobytes and must be exceeded: with 1 MB, 1024 is refused and
    // 1025 passes. The same holds for a limit of 0, where 0 is refused and 1 passes.
    const Case cases[] = {
        {1024, 1, {0}}, {1025, 1, {1, 2}}, {0, 0, {0}}, {1, 0, {1, 2}}, {10 * 1024, 10, {0}},
    };
    const std::string out = folder / "out";
    std::filesystem::create_directory(out);
    SetFreeSpaceProbe(&FakeFree);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freeKilobytes) + " KB free, minfreemb " + std::to_string(c.minfreemb));
        gFree = c.freeKilobytes;
        FreshCamera("dstpath=" + out + "\nminfreemb=" + std::to_string(c.minfreemb) + "\n");
        Open();
        Capture();
        BelmoxDialog()->SaveBtn->Click();
        ProcessPosted();
        EXPECT_EQ(host.events, c.events);
        if (c.events.front() == 0) {
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].text, "Недостаточно места на диске  для продолжения работы");
            EXPECT_EQ(boxes.Boxes[0].caption, "Фотографирование");
            EXPECT_TRUE(BelmoxDialog()->Visible());
        }
    }
    // The probe is global, so it is taken back for the tests that follow.
    SetFreeSpaceProbe(nullptr);
}

TEST_F(PhotoFormTest, TheCropFrameOfAPhoto)
{
    enum TStep { None, SecondPhotoAfterMove, SecondPhotoAfterTurn };
    struct Case {
        const char* name;
        std::string settings;
        int photoWidth, photoHeight;
        TStep step;
        TFrameRect frame;
    };
    // A 640 x 480 photo is shown at 320 x 240. A 96 x 128 frame of full height is 240 * 96 / 128 =
    // 180 wide, and (320 - 180) / 2 = 70 puts it at 70 to 250. A 128 x 96 size has the picture's
    // own aspect and fills it. The stored right side of 500 exceeds 320, so that frame is dropped.
    const Case cases[] = {
        {"the largest centred frame of 96 x 128", "", 640, 480, None, {70, 0, 250, 240}},
        {"a landscape photo size", "pixWidth=128\npixHeight=96\n", 640, 480, None, {0, 0, 320, 240}},
        {"a stored frame", "frameLeft=10\nframeTop=20\nframeRight=100\nframeBottom=140\n", 640, 480, None,
         {10, 20, 100, 140}},
        {"a stored frame beyond the picture is dropped",
         "frameLeft=300\nframeTop=20\nframeRight=500\nframeBottom=140\n", 640, 480, None, {70, 0, 250, 240}},
        {"a portrait photo", "", 480, 640, None, {0, 0, 240, 320}},
        {"the second photo keeps the frame as it was left", "", 640, 480, SecondPhotoAfterMove,
         {60, 0, 240, 240}},
        {"after a turn of the camera a fresh frame", "", 640, 480, SecondPhotoAfterTurn, {70, 0, 250, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCamera(c.settings);
        Open();
        TPhotoForm& form = *BelmoxDialog();
        Capture(c.photoWidth, c.photoHeight);
        ASSERT_TRUE(form.Frame().Active());
        if (c.step != None) {
            QWidget* picture = form.PictureImage->Widget();
            auto mouse = [&](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
                QMouseEvent e(type, QPointF(x, y), QPointF(x, y), Qt::LeftButton, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(picture, &e);
            };
            // The hover comes first because it chooses the grip; the middle of the frame means
            // moving. The drag from 160 to 150 then shifts the frame by -10, from 70..250 to
            // 60..240.
            mouse(QEvent::MouseMove, 160, 120, Qt::NoButton);
            EXPECT_EQ(picture->cursor().shape(), Qt::SizeAllCursor);
            mouse(QEvent::MouseButtonPress, 160, 120, Qt::LeftButton);
            mouse(QEvent::MouseMove, 150, 120, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, 150, 120, Qt::NoButton);
            if (c.step == SecondPhotoAfterTurn)
                sdk->Rotate(0);
            ProcessPosted();
            form.CaptureButton->Click(); // back to the viewfinder
            Capture(c.photoWidth, c.photoHeight);
        }
        const TFrameRect f = form.Frame().GetFrame();
        EXPECT_EQ(f.Left, c.frame.Left);
        EXPECT_EQ(f.Top, c.frame.Top);
        EXPECT_EQ(f.Right, c.frame.Right);
        EXPECT_EQ(f.Bottom, c.frame.Bottom);
    }
}

TEST_F(PhotoFormTest, ADoubleClickPreviewsTheCropAndAnotherGoesBack)
{
    Open();
    TPhotoForm& form = *BelmoxDialog();
    Capture();
    form.PictureImage->DblClick();
    EXPECT_TRUE(form.DstPictureImage->Visible());
    EXPECT_FALSE(form.PictureImage->Visible());
    EXPECT_EQ(form.Cropped().width(), 96);
    EXPECT_EQ(form.Cropped().height(), 128);
    // The 96 x 128 crop is centred in 320 x 240: (320 - 96) / 2 = 112 and (240 - 128) / 2 = 56,
    // which gives 208 and 184 for the far sides.
    EXPECT_EQ(form.PreviewRect(), (TRect{112, 56, 208, 184}));
    form.DstPictureImage->DblClick();
    EXPECT_FALSE(form.DstPictureImage->Visible());
    EXPECT_TRUE(form.PictureImage->Visible());
}

TEST_F(PhotoFormTest, TheCaptureSoundsPlayWhenTheirFilesAreThere)
{
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    // The sounds are named without a folder, so the test moves to its own one, where it decides
    // which files exist. The four bytes written are enough, since playing is just recorded.
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    WriteAll(folder / "start.wav", "RIFF");
    WriteAll(folder / "tada.wav", "RIFF");
    Open();
    Capture();
    EXPECT_EQ(sounds.Played, (std::vector<std::string>{"start.wav", "tada.wav"}));
    std::filesystem::remove(folder / "tada.wav");
    sounds.Played.clear();
    BelmoxDialog()->CaptureButton->Click(); // back to the viewfinder
    Capture();
    EXPECT_EQ(sounds.Played, std::vector<std::string>{"start.wav"});
    // The current folder belongs to the whole process, so the tests that follow need it back.
    ASSERT_EQ(::chdir(previous), 0);
}

TEST_F(PhotoFormTest, TheZoomAndTheListsGoToTheCamera)
{
    Open();
    TPhotoForm& form = *BelmoxDialog();
    sdk->ClearTrace();
    form.TrackBar1->SetPosition(form.TrackBar1->Max());
    EXPECT_EQ(sdk->Property(prPTP_DEV_PROP_ZOOM_POS).current, form.TrackBar1->Max());
    ASSERT_GT(form.cbCompList->ItemCount(), 1);
    // Counted after the zoom was set, so the one further call comes from the list alone.
    const int before = sdk->CallCount(TSdkCall::SetDevicePropValue);
    // Picks an entry other than the current one, hence the check for more than one item. OnChange
    // is then called by hand, as the operator's choice would do it.
    form.cbCompList->SetItemIndex(form.cbCompList->ItemIndex() == 0 ? 1 : 0);
    form.cbCompList->OnChange(form.cbCompList);
    EXPECT_EQ(sdk->CallCount(TSdkCall::SetDevicePropValue), before + 1);
}

} // namespace
