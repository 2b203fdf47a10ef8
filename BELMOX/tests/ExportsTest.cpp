/*
 * Tests the library through its exported functions, in the order a program calls them: create,
 * collect, connect, start and stop remote release, close. These functions share one camera object,
 * which Belmox_Create makes and Belmox_Close ends, along with a lock that keeps a second instance
 * out. The fixture moves both the lock and the library's folder into the test's temporary folder
 * and closes the library after every test, so no object or lock passes to the next one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CameraTestSupport.h"
#include "IniFiles.h"
#include "SingleInstanceLock.h"
#include "belmox.h"

namespace {

// Compared whole with the text of the message box, so it must match the library's string exactly.
const char* const AlreadyRunning = "Приложение связи с камерой уже запущено";

class ExportsTest : public CameraFixture {
protected:
    std::string savedRuntime;

    void SetUp() override
    {
        CameraFixture::SetUp();
        // The lock file of this test alone: other test programs may hold theirs meanwhile.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // Copied, because setenv may invalidate the pointer that getenv gave. An unset variable is
        // kept as an empty string, which TearDown takes as the sign to unset it again.
        savedRuntime = runtime ? runtime : "";
        ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        SetBelmoxFolder(folder.Path());
    }
    void TearDown() override
    {
        // Comes first, while the simulated SDK, the logger and the temporary folder are still
        // there. A test may have closed the library already; a second close does no harm.
        Belmox_Close();
        SetBelmoxFolder("");
        if (savedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        CameraFixture::TearDown();
    }
    // Tries to take the lock and gives it back on return, when the local object is destroyed, so
    // asking does not block a later Belmox_Create. It also works while this same process holds the
    // lock.
    bool LockIsFree()
    {
        TSingleInstanceLock other;
        return other.Acquire();
    }
};

TEST_F(ExportsTest, WithoutACameraObjectEveryExportGivesItsAnswer)
{
    struct Case {
        const char* name;
        std::function<int()> call;
        int expected;
    };
    // Without an object the remote release functions answer 34, those that give a number -1 and
    // those that give a truth value false. The pointer is null, and the name is left as the caller
    // had it.
    const Case cases[] = {
        {"_StartRC", [] { return Belmox_StartRC(); }, 34},
        {"_StopRC", [] { return Belmox_StopRC(); }, 34},
        {"_CollectCameras", [] { return int(Belmox_CollectCameras()); }, 0},
        {"_CamerasCount", [] { return Belmox_CamerasCount(); }, -1},
        {"_Connect", [] { return int(Belmox_Connect(0)); }, 0},
        {"_GetMinFreeMB", [] { return Belmox_GetMinFreeMB(); }, -1},
        {"_IsZoomAvailable", [] { return int(Belmox_IsZoomAvailable()); }, 0},
        {"_MaxZoom", [] { return Belmox_MaxZoom(); }, -1},
        {"_ZoomStep", [] { return Belmox_ZoomStep(); }, -1},
        {"_SetZoomPos", [] { return Belmox_SetZoomPos(2); }, -1},
        {"_PhotoSizePtr", [] { return int(Belmox_PhotoSizePtr() == nullptr); }, 1},
        {"_SetImageSize", [] { return int(Belmox_SetImageSize(0)); }, 0},
        {"_GetCameraName", [] {
             std::string name = "kept";
             Belmox_GetCameraName(0, &name);
             return int(name == "kept");
         }, 1},
    };
    // A device is present, so the answers come from the missing object and not from an empty list.
    sdk->AddDevice("A620");
    for (int round = 0; round < 2; ++round) { // before any _Create, and after a _Close
        for (const Case& c : cases)
            EXPECT_EQ(c.call(), c.expected) << c.name << " round " << round;
        ASSERT_TRUE(Belmox_Create("camera.ini"));
        Belmox_Close();
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(ExportsTest, TheCallSequenceConnectsAndStartsRemoteRelease)
{
    sdk->AddDevice("PowerShot A620");
    ASSERT_TRUE(Belmox_Create("camera.ini"));
    EXPECT_FALSE(LockIsFree());
    EXPECT_TRUE(Belmox_Create("camera.ini")) << "a second _Create finds the object";
    ASSERT_TRUE(Belmox_CollectCameras());
    ASSERT_EQ(Belmox_CamerasCount(), 1);
    std::string name;
    Belmox_GetCameraName(0, &name);
    EXPECT_EQ(name, "PowerShot A620");
    // The export answers true for success, whereas CDCamera::Connect answers 0. A refused index
    // does not spoil the valid connection that follows.
    EXPECT_FALSE(Belmox_Connect(-1));
    EXPECT_FALSE(Belmox_Connect(1));
    ASSERT_TRUE(Belmox_Connect(0));
    EXPECT_EQ(Belmox_StartRC(), 0);
    EXPECT_EQ(Belmox_GetMinFreeMB(), 1);
    EXPECT_TRUE(Belmox_IsZoomAvailable());
    EXPECT_EQ(Belmox_MaxZoom(), 8);
    EXPECT_EQ(Belmox_ZoomStep(), 1);
    // Answers the position that was set. 9 is above the maximum of 8 and gives -1, and the earlier
    // 5 stays, as the settings file shows after the close.
    EXPECT_EQ(Belmox_SetZoomPos(5), 5);
    EXPECT_EQ(Belmox_SetZoomPos(9), -1);
    ASSERT_TRUE(Belmox_PhotoSizePtr());
    // Six sizes make 0 to 5 the valid indexes, so 6 is the first to be refused.
    EXPECT_EQ(Belmox_PhotoSizePtr()->size(), 6u);
    EXPECT_TRUE(Belmox_SetImageSize(1));
    EXPECT_FALSE(Belmox_SetImageSize(6));
    EXPECT_EQ(Belmox_StopRC(), 0);
    Belmox_Close();
    EXPECT_TRUE(LockIsFree());
    // The relative settings file lies in the library's folder, written at the close.
    TMemIniFile written(folder / "camera.ini");
    EXPECT_EQ(written.ReadString("PowerShot A620", "gtype", ""), "jpg");
    EXPECT_EQ(written.ReadString("PowerShot A620", "zoompozition", ""), "5");
}

TEST_F(ExportsTest, CreateAnswersFalseWhenAnotherHoldsTheLockOrTheSdkFails)
{
    {
        // Holds the lock only for this block; the attempts below meet a free lock and fail on the
        // SDK alone.
        TSingleInstanceLock other;
        ASSERT_TRUE(other.Acquire());
        EXPECT_FALSE(Belmox_Create("camera.ini"));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, AlreadyRunning);
        EXPECT_EQ(boxes.Boxes[0].caption, "Digital camera");
        EXPECT_EQ(boxes.Boxes[0].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
        EXPECT_EQ(Belmox_CamerasCount(), -1);
    }
    sdk->SetAnswer(TSdkCall::StartSDK, prERROR_INTERNAL);
    EXPECT_FALSE(Belmox_Create("camera.ini"));
    // An object left behind by the failed attempt would make this call answer true, as a repeated
    // create does.
    EXPECT_FALSE(Belmox_Create("camera.ini")) << "no object is left over a failed start";
    EXPECT_EQ(Belmox_CamerasCount(), -1);
    EXPECT_TRUE(LockIsFree());
    sdk->SetAnswer(TSdkCall::StartSDK, prOK);
    EXPECT_TRUE(Belmox_Create("camera.ini"));
}

TEST_F(ExportsTest, CollectAnswersFalseWhenTheSdkFails)
{
    sdk->AddDevice("A620");
    ASSERT_TRUE(Belmox_Create("camera.ini"));
    ASSERT_TRUE(Belmox_CollectCameras());
    sdk->SetAnswer(TSdkCall::GetDeviceList, prERROR_COMM_LOST);
    EXPECT_FALSE(Belmox_CollectCameras());
    // 0 and not -1: the object still exists, only its list has been emptied.
    EXPECT_EQ(Belmox_CamerasCount(), 0);
    EXPECT_FALSE(Belmox_Connect(0)) << "never over a stale list";
}

TEST_F(ExportsTest, AfterATimeOutTheCloseStillFreesTheLockAndSavesTheSettings)
{
    sdk->AddDevice("A620");
    ASSERT_TRUE(Belmox_Create("camera.ini"));
    ASSERT_TRUE(Belmox_CollectCameras());
    ASSERT_TRUE(Belmox_Connect(0));
    sdk->Hang(TSdkCall::InitiateReleaseControl);
    EXPECT_EQ(Belmox_StartRC(), 98);
    // Leaves only what the close does in the trace, which must be nothing, as the hung call is
    // still under way.
    sdk->ClearTrace();
    Belmox_Close();
    EXPECT_TRUE(sdk->Trace().empty());
    EXPECT_TRUE(LockIsFree());
    // The default is an empty string, so the 1 can only come from the file written at the close.
    EXPECT_EQ(TMemIniFile(folder / "camera.ini").ReadString("A620", "minfreemb", ""), "1");
}

TEST_F(ExportsTest, NoExceptionLeavesAnExport)
{
    // A log that cannot be written raises inside; the export answers its failure.
    sdk->AddDevice("A620");
    ASSERT_TRUE(Belmox_Create("camera.ini"));
    // The folder in this path does not exist, so opening the log fails whatever rights the test
    // runs with. Belmox_Create has run before this, with a log that works.
    WriteAll(folder / "camera.ini", "LogFile=" + folder.Path() + "/no-such-folder/x.log\n");
    store = std::make_unique<TApplicationStore>(folder / "camera.ini", "");
    logger = std::make_unique<TLogger>(store.get());
    // The global is a plain pointer and the assignment above destroyed the logger it pointed to,
    // so it must be set again before the next export logs.
    BelmoxLogger = logger.get();
    // The outer check catches an exception that gets out, the inner one requires the export to
    // report failure as well.
    EXPECT_NO_THROW(EXPECT_FALSE(Belmox_CollectCameras()));
    EXPECT_NO_THROW(EXPECT_FALSE(Belmox_Connect(0)));
    EXPECT_NO_THROW(EXPECT_NE(Belmox_StartRC(), 0));
    EXPECT_NO_THROW(Belmox_Close());
}

} // namespace
