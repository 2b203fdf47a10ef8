/*
 * Runs CDCamera against a simulated camera SDK and checks three things: the answers it returns,
 * the SDK calls it makes and the callbacks it delivers. Most tests either call Ready, which
 * connects one camera over the fixture's simulation, or build a separate simulation for each row
 * of a table. In the second form the camera lives in an inner block, so that it is destroyed while
 * its own simulation is still installed; only then is the fixture's put back. TRecorder stands in
 * for the dialog and collects what the callbacks bring.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "Streams.h"
#include "SyncEvents.h"
#include "classDCamera.h"

namespace {

using Call = TSdkCall;

// Gives the calls as the strings that Trace() holds, so one comparison checks which calls were
// made, how many and in what order.
std::vector<std::string> Names(std::initializer_list<Call> calls)
{
    std::vector<std::string> names;
    for (Call c : calls)
        names.push_back(SdkCallName(c));
    return names;
}

// What the dialog would be told, collected from whichever thread tells it.
struct TRecorder {
    // Held by the photo and frame callbacks while they append, and by a test that reads the
    // frames.
    std::mutex m;
    std::vector<std::string> photos;
    std::vector<std::string> frames;
    std::vector<uint8_t> battery;
    std::vector<uint32_t> rotations;
    int lost = 0;
    int flashLists = 0;
    // Set once a frame is stored, so a test that wakes from waiting on it finds the frame in the
    // list.
    TManualEvent frameSeen;

    // The lambdas capture nothing: they find the recorder through self, which is why UserData is
    // set along with them. The guard lives until the end of the method, so the whole set is
    // exchanged under it.
    void Bind(CDCamera& camera)
    {
        CDCamera::TCallbackGuard guard;
        camera.UserData = this;
        camera.PhotoCallback = [](const void* data, size_t n, void* self) {
            auto* r = static_cast<TRecorder*>(self);
            std::lock_guard lock(r->m);
            r->photos.emplace_back(static_cast<const char*>(data), n);
        };
        camera.FrameCallback = [](TMemoryStream* frame, void* self) {
            auto* r = static_cast<TRecorder*>(self);
            {
                std::lock_guard lock(r->m);
                // The bytes are copied here, so the recorder keeps nothing of the stream after the
                // callback returns. The inner block releases the mutex before the event is set,
                // and a woken test can take it at once.
                r->frames.push_back(frame->Bytes());
            }
            r->frameSeen.SetEvent();
        };
        camera.CameraLostCallback = [](void* self) { ++static_cast<TRecorder*>(self)->lost; };
        camera.BatteryCallback = [](uint8_t state, void* self) {
            static_cast<TRecorder*>(self)->battery.push_back(state);
        };
        camera.RotationCallback = [](uint32_t code, void* self) {
            static_cast<TRecorder*>(self)->rotations.push_back(code);
        };
        camera.FlashListCallback = [](void* self) { ++static_cast<TRecorder*>(self)->flashLists; };
    }
};

class CameraTest : public CameraFixture {
protected:
    std::unique_ptr<CDCamera> camera;
    TRecorder recorder;

    // A camera object connected to the first of the devices and under remote release.
    void Ready(int devices = 1)
    {
        // Devices must exist before CollectCameras reads the list. They are named PowerShot A600,
        // A601 and so on.
        for (int i = 0; i < devices; ++i)
            sdk->AddDevice("PowerShot A" + std::to_string(600 + i));
        camera = std::make_unique<CDCamera>(nullptr);
        ASSERT_TRUE(camera->CollectCameras());
        ASSERT_EQ(camera->Connect(0), 0);
        ASSERT_EQ(camera->StartRC(), 0);
        recorder.Bind(*camera);
        // Forgets the calls made while connecting, so the tests count only their own.
        sdk->ClearTrace();
    }
    void TearDown() override
    {
        // The camera goes first, while the recorder its callbacks point to and the simulated SDK
        // are both alive; the base class destroys the simulation.
        camera.reset();
        CameraFixture::TearDown();
    }
};

// --- the device list -------------------------------------------------------------------

TEST_F(CameraTest, CollectReadsTheDeviceListAndAsksAgainWhenItDoesNotFit)
{
    struct Case {
        const char* name;
        int devices;
        int64_t claimed;       // the count the SDK writes; -1 the true one
        prResponse answer;     // of every PR_GetDeviceList; 0 the simulation's own
        bool collected;
        int count;
        int listCalls;
    };
    // The numbers show a first buffer of ten records. Eleven devices do not fit and cost a second
    // call, while a claimed 100000 over two devices is cut to 10 without another call. An answer
    // of "insufficient buffer" that never changes ends in failure after four calls, not in an
    // endless loop.
    const Case cases[] = {
        {"none", 0, -1, 0, true, 0, 1},
        {"one", 1, -1, 0, true, 1, 1},
        {"eleven need a second call", 11, -1, 0, true, 11, 2},
        {"an absurd count is bounded by the buffer", 2, 100000, 0, true, 10, 1},
        {"a failure empties the list", 1, -1, prERROR_COMM_LOST, false, 0, 1},
        {"an SDK that always wants more is asked a bounded number of times", 1, -1,
         prINSUFFICIENT_BUFFER, false, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulatedCameraSdk sim;
        SetCameraSdk(&sim);
        for (int i = 0; i < c.devices; ++i)
            sim.AddDevice("Camera " + std::to_string(i));
        sim.ClaimDeviceCount(c.claimed);
        {
        CDCamera cam(nullptr);
        if (c.answer) {
            // A list read before must not survive a failure.
            sim.AddDevice("Earlier");
            ASSERT_TRUE(cam.CollectCameras());
            ASSERT_GT(cam.CamerasCount(), 0);
            // The failure is set only after one successful read, so there is an old list to lose.
            // Clearing the trace then drops that read from the count: the failing row expects 1
            // call, not 2.
            sim.SetAnswer(Call::GetDeviceList, c.answer);
            sim.ClearTrace();
        }
        EXPECT_EQ(cam.CollectCameras(), c.collected);
        EXPECT_EQ(cam.CamerasCount(), c.count);
        EXPECT_EQ(sim.CallCount(Call::GetDeviceList), c.listCalls);
        // Connect answers 1 when no device is kept, so after a failed read even index 0 must find
        // nothing to connect to.
        EXPECT_EQ(cam.Connect(0), c.count ? 0 : 1);
        }
        SetCameraSdk(sdk.get());
    }
}

TEST_F(CameraTest, NamesComeFromTheRecordAndStayWithinIt)
{
    sdk->AddDevice("PowerShot A620");
    sdk->AddDevice(std::string(60, 'Z'));
    CDCamera cam(nullptr);
    ASSERT_TRUE(cam.CollectCameras());
    struct Case {
        int index;
        std::string expected;
    };
    // The name of 60 letters comes back as 41. An index outside the list, below or above, must
    // leave the caller's string as it was, which the preset "kept" makes visible.
    const Case cases[] = {{0, "PowerShot A620"}, {1, std::string(41, 'Z')}, {-1, "kept"},
                          {2, "kept"}};
    for (const Case& c : cases) {
        std::string name = "kept";
        cam.GetCameraName(c.index, name);
        EXPECT_EQ(name, c.expected) << c.index;
    }
    TSimulatedCameraSdk unterminated;
    SetCameraSdk(&unterminated);
    unterminated.AddDevice("X");
    // With no terminator in the record, the reader has to stop at the size of the field; the
    // expected name is exactly prDEVICE_NAME_UNITS long.
    unterminated.LeaveNamesUnterminated(true);
    {
        CDCamera other(nullptr);
        ASSERT_TRUE(other.CollectCameras());
        std::string name;
        other.GetCameraName(0, name);
        EXPECT_EQ(name, std::string(prDEVICE_NAME_UNITS, 'X'));
    }
    // The first camera object, cam, is still alive here and was made over the fixture's
    // simulation, so that one must be back in place before cam is destroyed at the end of the
    // test.
    SetCameraSdk(sdk.get());
}

// --- connecting ------------------------------------------------------------------------

TEST_F(CameraTest, ConnectAnswersTheStepThatFailedWithItsMessageAndCalls)
{
    struct Case {
        const char* name;
        int devices;
        int index;
        // Counts only when answer is not 0; the rows with answer 0 name StartSDK merely to fill
        // the field.
        Call failing;
        prResponse answer;
        int expected;
        std::string message; // empty: none
        std::vector<std::string> calls;
    };
    // Also the whole trace when ConnectCamera itself fails: Connect then returns without undoing
    // the earlier steps. A refused event callback differs, since there the callback is cleared and
    // the camera object is disconnected and destroyed at once.
    const std::vector<std::string> fullConnect =
        Names({Call::CreateCameraObject, Call::SetEventCallBack, Call::ConnectCamera});
    // For ConnectCamera the bits 0x00300000 are taken off the answer: 0x00300015 leaves 0x15,
    // which is 21, and 0x00300007 leaves 7. 0x00300000 leaves 0 and therefore counts as connected,
    // with no message. An answer without these bits, such as prERROR_COMM_LOST, is returned
    // unchanged. From SetEventCallBack, 0x20000064 does not stop the connection.
    const Case cases[] = {
        {"no device kept", 0, 0, Call::StartSDK, 0, 1, "", {}},
        {"an index past the list", 1, 1, Call::StartSDK, 0, int(prERROR_INVALID_PARAMETER), "", {}},
        {"a negative index", 1, -1, Call::StartSDK, 0, int(prERROR_INVALID_PARAMETER), "", {}},
        {"connected", 1, 0, Call::StartSDK, 0, 0, "", fullConnect},
        {"the camera object is refused", 1, 0, Call::CreateCameraObject, prERROR_DEVICE_BUSY,
         int(prERROR_DEVICE_BUSY), "", Names({Call::CreateCameraObject})},
        {"the event callback is refused", 1, 0, Call::SetEventCallBack, prERROR_INTERNAL,
         int(prERROR_INTERNAL), "",
         Names({Call::CreateCameraObject, Call::SetEventCallBack, Call::ClearEventCallBack,
                Call::DisconnectCamera, Call::DestroyCameraObject})},
        {"an event callback already set goes on", 1, 0, Call::SetEventCallBack, 0x20000064, 0, "",
         fullConnect},
        {"no devices available", 1, 0, Call::ConnectCamera, 0x00300015, 21,
         "ConnectCamera: There are no devices avaiable", fullConnect},
        {"the two bits alone connect", 1, 0, Call::ConnectCamera, 0x00300000, 0, "", fullConnect},
        {"another WIA code", 1, 0, Call::ConnectCamera, 0x00300007, 7,
         "ConnectCamera: 00000007 (WIA error) 80210015", fullConnect},
        {"a plain failure", 1, 0, Call::ConnectCamera, prERROR_COMM_LOST, int(prERROR_COMM_LOST),
         "ConnectCamera: 0000A007", fullConnect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulatedCameraSdk sim;
        SetCameraSdk(&sim);
        for (int i = 0; i < c.devices; ++i)
            sim.AddDevice("PowerShot S" + std::to_string(i));
        {
            CDCamera cam(nullptr);
            cam.CollectCameras();
            // Set after the list has been read, so that only Connect meets the failure. The trace
            // is cleared next, which leaves the calls of the constructor and of CollectCameras out
            // of the comparison.
            if (c.answer)
                sim.SetAnswer(c.failing, c.answer);
            sim.ClearTrace();
            // The message boxes belong to the fixture and are shared by all rows, so those of the
            // row before must go.
            boxes.Boxes.clear();
            EXPECT_EQ(cam.Connect(c.index), c.expected);
            EXPECT_EQ(sim.Trace(), c.calls);
            if (c.message.empty()) {
                EXPECT_TRUE(boxes.Boxes.empty());
            } else {
                ASSERT_EQ(boxes.Boxes.size(), 1u);
                EXPECT_EQ(boxes.Boxes[0].text, c.message);
                EXPECT_EQ(boxes.Boxes[0].caption, "");
            }
        }
        SetCameraSdk(sdk.get());
    }
}

TEST_F(CameraTest, EveryCameraObjectMadeIsDestroyedUnlessTheCameraWasLost)
{
    struct Case {
        const char* name;
        bool startRC;
        bool lost;
        std::vector<std::string> calls;
    };
    // Disconnect makes the same three calls with or without remote release; it does not end remote
    // release by a call of its own. After a loss it only clears the event callback, and the camera
    // object stays counted in the simulation, hence the 1 expected from LiveCameraObjects.
    const Case cases[] = {
        {"under remote release", true, false,
         Names({Call::ClearEventCallBack, Call::DisconnectCamera, Call::DestroyCameraObject})},
        {"connected without remote release", false, false,
         Names({Call::ClearEventCallBack, Call::DisconnectCamera, Call::DestroyCameraObject})},
        {"lost", true, true, Names({Call::ClearEventCallBack})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulatedCameraSdk sim;
        SetCameraSdk(&sim);
        sim.AddDevice("PowerShot G5");
        {
            CDCamera cam(nullptr);
            cam.CollectCameras();
            ASSERT_EQ(cam.Connect(0), 0);
            if (c.startRC) {
                ASSERT_EQ(cam.StartRC(), 0);
            }
            if (c.lost)
                sim.LoseCamera();
            // Losing the camera ends remote release in the object's own state, before Disconnect
            // is called.
            EXPECT_EQ(cam.RemoteControlStarted(), c.startRC && !c.lost);
            sim.ClearTrace();
            cam.Disconnect();
            EXPECT_EQ(sim.Trace(), c.calls);
            EXPECT_EQ(sim.LiveCameraObjects(), c.lost ? 1 : 0);
            // The global handle has to be 0 in every row, the lost camera included, though its
            // object was never destroyed.
            EXPECT_EQ(gCameraHandle.load(), 0u);
        }
        SetCameraSdk(sdk.get());
    }
}

// --- guarded calls ---------------------------------------------------------------------

TEST_F(CameraTest, AHungCallAnswers98AndTheSdkIsLeftAloneAfterwards)
{
    struct Case {
        const char* name;
        Call hung;
        // Makes the call that hangs and returns its answer; whatever must come before it is done
        // inside as well.
        std::function<int(CDCamera&)> run;
    };
    const Case cases[] = {
        {"starting remote release", Call::InitiateReleaseControl,
         [](CDCamera& c) { return c.StartRC(); }},
        {"ending remote release", Call::TerminateReleaseControl,
         [](CDCamera& c) { return c.StopRC(); }},
        {"ending the viewfinder", Call::TermViewFinder,
         [](CDCamera& c) {
             // There must be a running viewfinder for StopViewFinder to end; TermViewFinder is the
             // call that hangs, so the start still succeeds.
             c.StartViewFinder();
             return c.StopViewFinder();
         }},
        {"the release", Call::Release, [](CDCamera& c) { return c.TakePhoto(); }},
        {"the download", Call::GetReleasedData, [](CDCamera& c) { return c.TakePhoto(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulatedCameraSdk sim;
        SetCameraSdk(&sim);
        sim.AddDevice("PowerShot A70");
        {
            CDCamera cam(nullptr);
            TRecorder rec;
            cam.CollectCameras();
            ASSERT_EQ(cam.Connect(0), 0);
            // In the first row StartRC is itself the call under test and must not have run before
            // the hang is set.
            if (c.hung != Call::InitiateReleaseControl) {
                ASSERT_EQ(cam.StartRC(), 0);
            }
            rec.Bind(cam);
            sim.Hang(c.hung);
            // 98 is the answer to a time-out. From then on the object counts the SDK as abandoned,
            // as the hung call may still be inside it.
            EXPECT_EQ(c.run(cam), 98);
            EXPECT_TRUE(cam.SdkAbandoned());
            EXPECT_TRUE(rec.photos.empty());
            // The number includes the hung call. StartRC and StartViewFinder must then answer 98
            // by themselves, and Disconnect must return, all without raising it.
            const size_t calls = sim.Trace().size();
            EXPECT_EQ(cam.StartRC(), 98);
            EXPECT_EQ(cam.StartViewFinder(), 98);
            cam.Disconnect();
            EXPECT_EQ(sim.Trace().size(), calls) << "no SDK call after a time-out";
        }
        // The teardown did not call the SDK either, not even to finish it.
        EXPECT_EQ(sim.CallCount(Call::FinishSDK), 0);
        SetCameraSdk(sdk.get());
    }
}

TEST_F(CameraTest, GuardedCallsLogTheirTypeAndAnswer)
{
    Ready();
    camera->StopRC();
    const std::string log = Log();
    // Each piece begins at the level, so whatever a line holds before that is not compared. Only
    // presence is checked, neither order nor number.
    for (const char* line : {"|DEBG|START|PHOTOCAMERA|(357) m_SDKstarted = PR_StartSDK() == prOK|",
                             "|DEBG|STOP|PHOTOCAMERA|(357) 00000001|",
                             "|DEBG|START|PHOTOCAMERA|(49) 0|", "|DEBG|STOP|PHOTOCAMERA|(72) 0 00000000|",
                             "|DEBG|START|PHOTOCAMERA|(49) 1|",
                             "|DEBG|START|PHOTOCAMERA|(777) prErr = PR_ConnectCamera( gCameraHandle )|",
                             "|DEBG|STOP|PHOTOCAMERA|(777) 00000000|"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(CameraTest, AFailedSdkStartIsLoggedAsNotStarted)
{
    // Must come before the camera object is made, because its constructor starts the SDK.
    sdk->SetAnswer(Call::StartSDK, prERROR_INTERNAL);
    CDCamera cam(nullptr);
    EXPECT_FALSE(cam.SDKStarted());
    // The logged number is the outcome of the comparison with prOK, not the SDK's error code:
    // 00000000 here, 00000001 after a good start.
    EXPECT_NE(Log().find("(357) 00000000|"), std::string::npos);
}

// --- the viewfinder --------------------------------------------------------------------

TEST_F(CameraTest, FramesReachTheFrameCallbackUntilTheViewfinderStops)
{
    Ready();
    // The second round proves that a stopped viewfinder can be started again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The event stays set after the first round; without the reset the second wait would end
        // before its frame arrived.
        recorder.frameSeen.ResetEvent();
        ASSERT_EQ(camera->StartViewFinder(), 0);
        EXPECT_EQ(camera->StartViewFinder(), 0) << "a second start does nothing";
        ASSERT_TRUE(sdk->PushFrame("frame " + std::to_string(round)));
        ASSERT_TRUE(recorder.frameSeen.WaitFor(5000));
        EXPECT_EQ(camera->StopViewFinder(), 0);
        EXPECT_FALSE(sdk->ViewFinderOn());
        EXPECT_FALSE(sdk->PushFrame("late"));
    }
    std::lock_guard lock(recorder.m);
    // At least two, since the test does not rule out a frame being delivered twice. The last must
    // be "frame 1", so neither "late" frame came through.
    ASSERT_GE(recorder.frames.size(), 2u);
    EXPECT_EQ(recorder.frames.back(), "frame 1");
    // One call for each round: the repeated start inside a round answers 0 without reaching the
    // SDK.
    EXPECT_EQ(sdk->CallCount(Call::StartViewFinder), 2);
}

// --- the photograph --------------------------------------------------------------------

TEST_F(CameraTest, ThePhotoIsTheReleasesOwnAndOnlyAWholeDownloadIsHandedOn)
{
    using TPlan = TSimulatedCameraSdk::TDownloadPlan;
    using TWhen = TSimulatedCameraSdk::TReleaseEvent;
    struct Case {
        const char* name;
        size_t size;
        TPlan plan;
        TWhen when;
        bool delivered;
        int downloads; // calls of PR_RC_GetReleasedData
    };
    // The buffer holds 0x800000 bytes, 8 MB: a picture of exactly that size is delivered and one
    // byte more is refused. A download that stops without its end message fails even though no
    // error was reported. Where no handle is announced there must be no download at all, rather
    // than one with the handle of the earlier picture.
    const Case cases[] = {
        {"small, whole", 5000, {}, TWhen::Early, true, 1},
        {"in three chunks", 2 * 1024 * 1024 + 17, {}, TWhen::Early, true, 1},
        {"exactly the buffer", 0x800000, {}, TWhen::Early, true, 1},
        {"the handle announced late", 3000, {}, TWhen::Late, true, 1},
        {"no handle announced", 3000, {}, TWhen::Never, false, 0},
        {"truncated: no end message", 2 * 1024 * 1024, {UINT32_MAX, false}, TWhen::Early, false, 1},
        {"failed after a chunk", 2 * 1024 * 1024, {1, true}, TWhen::Early, false, 1},
        {"larger than the buffer", 0x800000 + 1, {}, TWhen::Early, false, 1},
    };
    // One camera serves all rows, so each also shows that the failures before it left the object
    // usable.
    Ready();
    // An earlier picture, so a download of a stale handle would show.
    sdk->SetNextPhoto("earlier picture");
    ASSERT_EQ(camera->TakePhoto(), 0);
    ASSERT_EQ(recorder.photos.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string picture(c.size, '\0');
        // The pattern starts from the size, which tells most pictures apart: 5000 bytes begin with
        // 136 and 143, as 5000 mod 256 is 136, and 3000 bytes begin with 184.
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 7 + c.size);
        sdk->SetNextPhoto(picture);
        sdk->SetDownloadPlan(c.plan);
        sdk->SetReleaseEvent(c.when, 40);
        sdk->ClearTrace();
        recorder.photos.clear();
        const int answer = camera->TakePhoto();
        EXPECT_EQ(answer == 0, c.delivered) << answer;
        // An incomplete picture is a failure but not a time-out; the SDK must stay in use for the
        // next photograph.
        EXPECT_NE(answer, 98);
        ASSERT_EQ(recorder.photos.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both pictures on a
            // mismatch, up to 8 MB each.
            EXPECT_TRUE(recorder.photos[0] == picture);
        }
        EXPECT_EQ(sdk->CallCount(Call::GetReleasedData), c.downloads);
        EXPECT_FALSE(camera->SdkAbandoned());
    }
}

TEST_F(CameraTest, TakingAPhotoWithoutADialogIsRefused)
{
    Ready();
    camera->DetachCallbacks();
    EXPECT_THROW(camera->TakePhoto(), EInvalidPointer);
    // The refusal has to come before the shutter is released, not after a picture was taken that
    // nobody receives.
    EXPECT_EQ(sdk->CallCount(Call::Release), 0);
}

TEST_F(CameraTest, AFailedReleaseDownloadsNothing)
{
    Ready();
    sdk->SetAnswer(Call::Release, prERROR_LOW_BATTERY);
    // The SDK's own code is handed back unchanged, and the download step is never entered.
    EXPECT_EQ(camera->TakePhoto(), int(prERROR_LOW_BATTERY));
    EXPECT_EQ(sdk->CallCount(Call::GetReleasedData), 0);
    EXPECT_TRUE(recorder.photos.empty());
}

// --- the camera's events ---------------------------------------------------------------

TEST_F(CameraTest, TheCamerasEventsReachTheDialogsCallbacks)
{
    Ready();
    sdk->ReportBattery(3);
    sdk->ReportBattery(2);
    sdk->Rotate(1);
    // Read without waiting: the test relies on the simulation running the callbacks before
    // ReportBattery and Rotate return.
    EXPECT_EQ(recorder.battery, (std::vector<uint8_t>{3, 2}));
    EXPECT_EQ(recorder.rotations, (std::vector<uint32_t>{1}));

    struct Case {
        const char* name;
        std::vector<uint16_t> codes;
        int64_t claimed;
        int flashLists;
    };
    // An empty list of changes counts as a possible flash change and is reported once; otherwise
    // there is one report for each flash code, so two among three codes give 2. A claimed 40000
    // over a list of one code must still give 1.
    const Case cases[] = {
        {"an empty list", {}, -1, 1},
        {"flash twice", {prPTP_DEV_PROP_STROBE_SETTING, 0xD006, prPTP_DEV_PROP_STROBE_SETTING}, -1, 2},
        {"no flash", {0xD006}, -1, 0},
        {"an absurd count is bounded by the list", {prPTP_DEV_PROP_STROBE_SETTING}, 40000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.flashLists = 0;
        sdk->ClaimChangedCount(c.claimed);
        sdk->ChangeReleaseParams(c.codes);
        EXPECT_EQ(recorder.flashLists, c.flashLists);
    }

    sdk->LoseCamera();
    EXPECT_EQ(recorder.lost, 1);
    EXPECT_FALSE(camera->RemoteControlStarted());
    // The camera is reported lost a second time after this, and the count staying at 1 shows that
    // the callback is no longer called.
    camera->DetachCallbacks();
    sdk->LoseCamera();
    EXPECT_EQ(recorder.lost, 1) << "a detached dialog hears nothing";
}

TEST_F(CameraTest, EventsForACameraObjectThatIsGoneAreDropped)
{
    Ready();
    // The recorder outlives the camera here, so an event that still got through would show in its
    // list.
    camera.reset();
    sdk->ReportBattery(3); // the SDK still holds the old context
    EXPECT_TRUE(recorder.battery.empty());
}

} // namespace
