// The loaded library picks its camera SDK by its setting: libgphoto2, which finds no camera
// on a machine without one, or the simulated SDK. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../platform/camerasdk/tests/GPhotoLeaks.h"
#include "Dialogs.h"
#include "GPhotoCameraSdk.h"
#include "PRSDK.h"
#include "SimulatedCameraSdk.h"

namespace {

// unique_ptr skips its deleter on a null pointer, so a failed dlopen never reaches dlclose.
struct TLibraryCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};

// Each test gets a fresh home folder, and SetUp points the XDG variables at it before the test
// body loads the library. A setting has to be written before dlopen, because the library reads it
// while starting.
class SdkChoiceTest : public ::testing::Test {
protected:
    std::filesystem::path home;
    TRecordingMessageBoxes boxes;

    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // string and is copied to home only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-sdk-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        home = pattern;
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(home); }

    // The library's camera.ini, where its start-up reads the setting.
    void WriteSetting(const std::string& text)
    {
        // The folder is named after the running test binary without its directory.
        const auto folder = home / std::filesystem::path(::program_invocation_short_name);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "camera.ini") << text;
    }
    // The cast cannot check the signature: F must match the exported function exactly. A missing
    // name gives null.
    template <class F> F Export(void* library, const char* name)
    {
        return reinterpret_cast<F>(::dlsym(library, name));
    }
};

TEST_F(SdkChoiceTest, WithoutTheSettingTheLibraryRunsOverLibgphoto2AndFindsNoCamera)
{
    std::unique_ptr<void, TLibraryCloser> library(::dlopen(BELMOX_LIBRARY, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(library) << ::dlerror();
    EXPECT_TRUE(dynamic_cast<TGPhotoCameraSdk*>(CameraSdk()));

    auto create = Export<bool (*)(const char*)>(library.get(), "_Create");
    auto collect = Export<bool (*)()>(library.get(), "_CollectCameras");
    auto count = Export<int (*)()>(library.get(), "_CamerasCount");
    auto name = Export<void (*)(int, std::string*)>(library.get(), "_GetCameraName");
    auto connect = Export<bool (*)(int)>(library.get(), "_Connect");
    auto startRC = Export<int (*)()>(library.get(), "_StartRC");
    auto zoom = Export<bool (*)()>(library.get(), "_IsZoomAvailable");
    auto close = Export<void (*)()>(library.get(), "_Close");
    // Stops here when a name is missing, since the calls below would jump through a null pointer.
    ASSERT_TRUE(create && collect && count && name && connect && startRC && zoom && close);

    // The host's connect sequence ends at the count: no camera is attached.
    EXPECT_EQ(startRC(), 34);
    // The count tells two states apart: -1 before creation and after closing, 0 for a collected
    // but empty list.
    EXPECT_EQ(count(), -1);
    ASSERT_TRUE(create("camera.ini"));
    EXPECT_TRUE(collect());
    EXPECT_EQ(count(), 0);
    // Index 0 lies outside the empty list, so the marker text must survive the call.
    std::string model = "kept";
    name(0, &model);
    EXPECT_EQ(model, "kept");
    EXPECT_FALSE(connect(0));
    EXPECT_FALSE(zoom());
    close();
    EXPECT_EQ(count(), -1);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(SdkChoiceTest, TheSettingSimulatedChoosesTheSimulatedSdk)
{
    // The empty brackets open the section with the empty name, where the key is looked up.
    WriteSetting("[]\nCameraSdk=simulated\n");
    std::unique_ptr<void, TLibraryCloser> library(::dlopen(BELMOX_LIBRARY, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(library) << ::dlerror();
    EXPECT_TRUE(dynamic_cast<TSimulatedCameraSdk*>(CameraSdk()));
    EXPECT_FALSE(dynamic_cast<TGPhotoCameraSdk*>(CameraSdk()));
}

} // namespace
