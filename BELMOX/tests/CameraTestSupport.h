#pragma once
// The camera tests' fixture: a simulated SDK in place, short time limits, a log of the
// library's own in a folder of the test's own, recorded message boxes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Dialogs.h"
#include "PRSDK.h"
#include "SimulatedCameraSdk.h"
#include "BelmoxLog.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "classPrThread.h"

class TCameraTestFolder {
public:
    TCameraTestFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pelorin-camera-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TCameraTestFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// ThreadSanitizer makes every memory access several times slower; the limits grow with it,
// or an 8 MB download would outlast its wait on a busy machine.
#if defined(__SANITIZE_THREAD__)
constexpr unsigned LimitScale = 5;
#else
constexpr unsigned LimitScale = 1;
#endif

class CameraFixture : public ::testing::Test {
protected:
    TCameraTestFolder folder;
    TRecordingMessageBoxes boxes;
    std::unique_ptr<TSimulatedCameraSdk> sdk = std::make_unique<TSimulatedCameraSdk>();
    std::unique_ptr<TApplicationStore> store;
    std::unique_ptr<TLogger> logger;
    TGuardLimits savedLimits = GuardLimits();

    void SetUp() override
    {
        SetCameraSdk(sdk.get());
        store = std::make_unique<TApplicationStore>(folder / "camera.ini", "");
        logger = std::make_unique<TLogger>(store.get());
        BelmoxLogger = logger.get();
        TGuardLimits& limits = GuardLimits();
        limits.guardedCall = 60 * LimitScale;
        limits.terminateReleaseControl = 90 * LimitScale;
        limits.release = 120 * LimitScale;
        limits.download = 400 * LimitScale;
        limits.photoDone = 150 * LimitScale;
        limits.releaseEvent = 250 * LimitScale;
        limits.viewFinderStop = 2000 * LimitScale;
    }
    void TearDown() override
    {
        // The SDK lets hung calls go; the threads that were left behind end before the log goes.
        SetCameraSdk(nullptr);
        sdk.reset();
        EXPECT_TRUE(TLibraryThread::WaitForAll(10000));
        BelmoxLogger = nullptr;
        GuardLimits() = savedLimits;
    }
    std::string Log() const { return ReadAll(folder / "camera.log"); }
};
