// The library as the host loads it: by name at run time, its exports found by name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "Dialogs.h"
#include "FormSplash.h"
#include "FormWaitCameraAction.h"
#include "Jpeg.h"
#include "SimulatedCameraSdk.h"

namespace {

// Lets a unique_ptr close the library at the end of its scope; unique_ptr skips the deleter for a
// null handle, so a failed dlopen closes nothing.
struct TLibraryCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};

// A file that cannot be opened gives an empty string, so a search in it finds nothing and the
// expectation fails instead of the reading.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The host's handler as the library calls it: code(object, event, result).
struct THandler {
    // Passed by value through a casted function pointer, so the order and types of these two
    // fields must match what the library expects; the compiler cannot check it.
    void (*Code)(void* object, int event, int* result);
    void* Object;
};

struct THost {
    std::vector<int> events;
    static void Code(void* object, int event, int* result)
    {
        // A plain function pointer carries no this, so the host travels in the object argument.
        static_cast<THost*>(object)->events.push_back(event);
        if (event == 1)
            *result = 1;
    }
    THandler Handler() { return {&THost::Code, this}; }
};

std::string Photo()
{
    QImage image(640, 480, QImage::Format_RGB888);
    image.fill(Qt::darkYellow);
    return EncodeJpeg(image, 90);
}

// Presses the dialog's button of that caption as the operator does.
bool Press(QWidget* dialog, const QString& caption)
{
    // A disabled button counts as not found: the caller's ASSERT then fails at once, where a click
    // on it would silently do nothing.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == caption && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

TEST(BelmoxLoadTest, TheLoadedLibraryRunsTheCallSequenceOverTheSimulatedSdk)
{
    // The library's start-up finds its folder in the environment: a folder of this test.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-belmox-XXXXXX").string();
    // Replaces the XXXXXX in pattern in place, so home can be built from it only afterwards.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path home = pattern;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    TRecordingMessageBoxes boxes;
    THost host;
    TSimulatedCameraSdk sdk;
    sdk.AddDevice("PowerShot A620");
    // Set before the library is loaded and taken back after it is closed, so the simulated SDK
    // outlives its use by the library.
    SetCameraSdk(&sdk);
    {
        // RTLD_NOW makes an unresolved function fail here rather than at its first call;
        // RTLD_LOCAL keeps the library's symbols out of the global lookup, so the exports have to
        // come through dlsym.
        std::unique_ptr<void, TLibraryCloser> library(::dlopen(BELMOX_LIBRARY, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(library) << ::dlerror();
        for (const char* name : {"_Create", "_Close", "_StartRC", "_StopRC", "_CollectCameras",
                                 "_CamerasCount", "_GetCameraName", "_Connect", "_IsZoomAvailable",
                                 "_MaxZoom", "_ZoomStep", "_SetZoomPos", "_PhotoSizePtr",
                                 "_SetImageSize", "_GetMinFreeMB", "_ShowDialog", "_CloseDialog",
                                 "_RestartVideo", "_SetFileName", "_SetImageConteiner"})
            EXPECT_TRUE(::dlsym(library.get(), name)) << name;
        // The data exports: the dialog variable stays null, the others are the shared units'.
        auto* photoForm = static_cast<void**>(::dlsym(library.get(), "_PhotoForm"));
        // One level deeper than _PhotoForm: dlsym gives the address of an exported variable that
        // itself holds the address of the form pointer. Equality with &fmSplash shows that library
        // and test use one and the same variable, not two copies.
        auto* splash = static_cast<TfmSplash***>(::dlsym(library.get(), "_fmSplash"));
        auto* wait = static_cast<TfmWaitCameraAction***>(::dlsym(library.get(), "_fmWaitCameraAction"));
        ASSERT_TRUE(photoForm && splash && wait);
        EXPECT_EQ(*splash, &fmSplash);
        EXPECT_EQ(*wait, &fmWaitCameraAction);

        // dlsym returns untyped addresses, so these signatures are the test's own word; a changed
        // export has to be changed here too.
        auto create = reinterpret_cast<bool (*)(const char*)>(::dlsym(library.get(), "_Create"));
        auto collect = reinterpret_cast<bool (*)()>(::dlsym(library.get(), "_CollectCameras"));
        auto count = reinterpret_cast<int (*)()>(::dlsym(library.get(), "_CamerasCount"));
        auto name = reinterpret_cast<void (*)(int, std::string*)>(::dlsym(library.get(), "_GetCameraName"));
        auto connect = reinterpret_cast<bool (*)(int)>(::dlsym(library.get(), "_Connect"));
        auto startRC = reinterpret_cast<int (*)()>(::dlsym(library.get(), "_StartRC"));
        auto close = reinterpret_cast<void (*)()>(::dlsym(library.get(), "_Close"));
        auto showDialog = reinterpret_cast<bool (*)(THandler, const char*)>(::dlsym(library.get(), "_ShowDialog"));
        auto closeDialog = reinterpret_cast<void (*)()>(::dlsym(library.get(), "_CloseDialog"));
        auto lend = reinterpret_cast<bool (*)(TJPEGImage*)>(::dlsym(library.get(), "_SetImageConteiner"));
        auto restartVideo = reinterpret_cast<bool (*)()>(::dlsym(library.get(), "_RestartVideo"));
        ASSERT_TRUE(create && collect && count && name && connect && startRC && close && showDialog &&
                    closeDialog && lend && restartVideo);

        // The host's call sequence: no camera object at first, then the connection and the dialog.
        EXPECT_EQ(startRC(), 34);
        EXPECT_FALSE(showDialog(host.Handler(), ""));
        ASSERT_TRUE(create("camera.ini"));
        ASSERT_TRUE(collect());
        ASSERT_EQ(count(), 1);
        std::string model;
        name(0, &model);
        EXPECT_EQ(model, "PowerShot A620");
        ASSERT_TRUE(connect(0));
        EXPECT_EQ(startRC(), 0);
        ASSERT_TRUE(showDialog(host.Handler(), ""));
        // The library writes the saved photo into this object through the lent pointer, so it has
        // to live until the save is over.
        TJPEGImage photo;
        ASSERT_TRUE(lend(&photo));
        ASSERT_TRUE(restartVideo());

        // The operator takes the photo and saves it.
        QWidget* dialog = nullptr;
        // The exported dialog variable stays null, so the window is looked up by its title among
        // the visible top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Фотографирование")
                dialog = w;
        ASSERT_TRUE(dialog);
        sdk.SetNextPhoto(Photo());
        ASSERT_TRUE(Press(dialog, "Фотографировать"));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(Press(dialog, "Записать"));
        EXPECT_EQ(host.events, (std::vector<int>{1, 2}));
        ASSERT_FALSE(photo.Empty());
        // The simulated photo is 640 x 480; what arrives is the crop at the size 96 x 128.
        EXPECT_EQ(photo.Width(), 96);
        EXPECT_EQ(photo.Height(), 128);
        EXPECT_EQ(*photoForm, nullptr);

        // The dialog goes before the camera object, and the messages still posted run inside this
        // scope, while the library's code is still mapped.
        closeDialog();
        close();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    SetCameraSdk(nullptr);
    // One camera.ini in the per-user folder holds the model's settings; the log lies beside it.
    const std::filesystem::path folder = home / std::filesystem::path(::program_invocation_short_name);
    EXPECT_NE(ReadText(folder / "camera.ini").find("[PowerShot A620]"), std::string::npos);
    const std::string log = ReadText(folder / "camera.log");
    EXPECT_NE(log.find("|DEBG|START|PHOTOCAMERA|(357) m_SDKstarted = PR_StartSDK() == prOK|"),
              std::string::npos);
    EXPECT_NE(log.find("|DEBG|STOP|PHOTOCAMERA|(72) 0 00000000|"), std::string::npos);
    // create was given the bare name camera.ini; a relative path here would show that it was taken
    // as a file of the current folder.
    EXPECT_FALSE(std::filesystem::exists("camera.ini")) << "none in the current folder";
    std::filesystem::remove_all(home);
}

} // namespace
