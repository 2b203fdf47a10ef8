/*
 * Checks how CDCamera loads its settings from an ini file on connecting and writes them back when
 * the object is destroyed. Each model has its own section, so nothing is loaded until a connection
 * tells which model it is. Most tests write a file, connect to a simulated device and compare
 * Settings, the message boxes or the file afterwards. Because saving happens in the destructor,
 * the tests that look at the saved file end the camera object first, with an inner block or a
 * reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "CameraTestSupport.h"
#include "IniFiles.h"
#include "classDCamera.h"

namespace {

const char* const Created = "Конфигурационный файл создан заново\nПараметры установлены по умолчанию";
const char* const WrongType = "Расширение в конфигурационом файле задано неверно\nУстановлено jpg";
const char* const NotSaved = "Не удалось сохранить параметры в конфигурационном файле";

class CameraSettingsTest : public CameraFixture {
protected:
    std::string ini() const { return folder / "settings.ini"; }

    // A camera object over the file, connected to the model (first of the devices).
    std::unique_ptr<CDCamera> Connected(const std::string& model)
    {
        auto camera = std::make_unique<CDCamera>(ini().c_str());
        sdk->AddDevice(model);
        camera->CollectCameras();
        // Each call adds another device to the same simulator, so the new one is the last
        // collected. When a test calls this twice, the second camera object connects to index 1,
        // not 0.
        int index = camera->CamerasCount() - 1;
        EXPECT_EQ(camera->Connect(index), 0);
        return camera;
    }
    // Reading the texts also checks that each box so far has the camera caption and the error
    // icon, so the tests need to compare only the wording.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes) {
            EXPECT_EQ(b.caption, "Камера");
            EXPECT_EQ(b.flags & MB_ICONERROR, unsigned(MB_ICONERROR));
            texts.push_back(b.text);
        }
        return texts;
    }
};

// Each expected value starts from a default CAMERA_PARAM, so a case names only the fields that
// differ. One bad value falls back by itself: with gtype=png the type gets its default and a
// message, while minfreemb=3 from the same section is still taken. Numbers must parse whole, so 5x
// is not read as 5.
TEST_F(CameraSettingsTest, TheModelsSectionIsReadAfterConnectAndBadValuesGetDefaults)
{
    struct Case {
        const char* name;
        const char* file; // null: no file
        std::vector<std::string> messages;
        CAMERA_PARAM expected;
    };
    auto with = [](auto change) {
        CAMERA_PARAM p;
        change(p);
        return p;
    };
    // A null file and an empty one differ: without a file one is created and reported, while an
    // empty file gives the same defaults silently.
    const Case cases[] = {
        {"no file: created, defaults", nullptr, {Created}, {}},
        {"an empty file", "", {}, {}},
        {"every key",
         "[A620]\ngtype=bmp\ndstpath=/srv/photos/\nminfreemb=5\nphotosizendx=2\nzoompozition=7\n"
         "pixWidth=300\npixHeight=400\nshowRatio=2\nJpegCompressionQuality=85\ndlgFrameAspect=1.25\n"
         "frameLeft=10\nframeTop=20\nframeRight=190\nframeBottom=245\nDlgLeft=300\nDlgTop=200\n"
         "DlgDoubleZoom=1\n",
         {},
         with([](CAMERA_PARAM& p) {
             p.gtype = "bmp", p.dstpath = "/srv/photos/", p.minfreemb = 5, p.photosizendx = 2,
             p.zoompozition = 7, p.pixWidth = 300, p.pixHeight = 400, p.showRatio = 2,
             p.JpegCompressionQuality = 85, p.dlgFrameAspect = 1.25, p.frameLeft = 10,
             p.frameTop = 20, p.frameRight = 190, p.frameBottom = 245, p.DlgLeft = 300,
             p.DlgTop = 200, p.DlgDoubleZoom = true;
         })},
        {"another model's section is not read", "[G5]\nminfreemb=9\n", {}, {}},
        {"upper-case type", "[A620]\ngtype=BMP\n", {}, with([](CAMERA_PARAM& p) { p.gtype = "bmp"; })},
        {"an unknown type", "[A620]\ngtype=png\nminfreemb=3\n", {WrongType},
         with([](CAMERA_PARAM& p) { p.minfreemb = 3; })},
        {"garbled numbers", "[A620]\nminfreemb=lots\npixWidth=\nDlgTop=5x\nDlgDoubleZoom=maybe\n", {}, {}},
        {"values that would divide by zero or overflow",
         "[A620]\npixWidth=0\npixHeight=-4\nshowRatio=0\nJpegCompressionQuality=500\n"
         "dlgFrameAspect=nan\nminfreemb=-1\nzoompozition=70000\nframeRight=-3\n",
         {},
         {}},
        {"a comma from another locale", "[A620]\ndlgFrameAspect=1,5\n", {},
         with([](CAMERA_PARAM& p) { p.dlgFrameAspect = 1.5; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The camera object of the previous case wrote its settings here when it was destroyed, so
        // the file has to go before each case.
        std::filesystem::remove(ini());
        if (c.file)
            WriteAll(ini(), c.file);
        boxes.Boxes.clear();
        // Declared outside the inner block so that it outlives the camera object. The fixture's
        // simulator is registered again only after that object has gone.
        TSimulatedCameraSdk sim;
        SetCameraSdk(&sim);
        {
            CDCamera camera(ini().c_str());
            sim.AddDevice("A620");
            camera.CollectCameras();
            ASSERT_EQ(camera.Connect(0), 0);
            EXPECT_EQ(Texts(), c.messages);
            EXPECT_TRUE(camera.SettingsLoaded());
            const CAMERA_PARAM& p = camera.Settings;
            const CAMERA_PARAM& e = c.expected;
            EXPECT_EQ(p.gtype, e.gtype);
            EXPECT_EQ(p.dstpath, e.dstpath);
            EXPECT_EQ(p.minfreemb, e.minfreemb);
            EXPECT_EQ(p.photosizendx, e.photosizendx);
            EXPECT_EQ(p.zoompozition, e.zoompozition);
            EXPECT_EQ(p.pixWidth, e.pixWidth);
            EXPECT_EQ(p.pixHeight, e.pixHeight);
            EXPECT_EQ(p.showRatio, e.showRatio);
            EXPECT_EQ(p.JpegCompressionQuality, e.JpegCompressionQuality);
            EXPECT_DOUBLE_EQ(p.dlgFrameAspect, e.dlgFrameAspect);
            EXPECT_EQ(p.frameLeft, e.frameLeft);
            EXPECT_EQ(p.frameTop, e.frameTop);
            EXPECT_EQ(p.frameRight, e.frameRight);
            EXPECT_EQ(p.frameBottom, e.frameBottom);
            EXPECT_EQ(p.DlgLeft, e.DlgLeft);
            EXPECT_EQ(p.DlgTop, e.DlgTop);
            EXPECT_EQ(p.DlgDoubleZoom, e.DlgDoubleZoom);
        }
        SetCameraSdk(sdk.get());
    }
}

// Saving replaces only the section of the connected model. The LogFile key ahead of any section
// and the G5 section must come through unchanged.
TEST_F(CameraSettingsTest, SettingsAreWrittenIntoTheLoadedModelsSectionWhenTheObjectGoes)
{
    WriteAll(ini(), "LogFile=camera.log\n[G5]\nminfreemb=9\n");
    {
        auto camera = Connected("A620");
        camera->Settings.zoompozition = 4;
        // The frame is 100 wide (12 to 112) and 150 high (14 to 164), so the stored aspect is 150
        // / 100, the 1.5 expected below.
        camera->StoreDialogState({12, 14, 112, 164}, 320, 240, true);
    }
    TMemIniFile written(ini());
    EXPECT_EQ(written.ReadString("", "LogFile", ""), "camera.log");
    EXPECT_EQ(written.ReadString("G5", "minfreemb", ""), "9");
    const std::vector<std::string> keys = {
        "dstpath", "gtype", "minfreemb", "photosizendx", "zoompozition", "pixWidth", "pixHeight",
        "showRatio", "JpegCompressionQuality", "dlgFrameAspect", "frameLeft", "frameTop",
        "frameRight", "frameBottom", "DlgLeft", "DlgTop", "DlgDoubleZoom"};
    // Comparing vectors checks the order of the keys as well as their presence, so a key added to
    // or moved in the saved section needs the same change here.
    EXPECT_EQ(written.ReadSection("A620"), keys);
    EXPECT_EQ(written.ReadString("A620", "zoompozition", ""), "4");
    EXPECT_EQ(written.ReadString("A620", "dlgFrameAspect", ""), "1.5");
    EXPECT_EQ(written.ReadString("A620", "DlgDoubleZoom", ""), "1");
    // Read back by the next camera object as written.
    auto again = Connected("A620");
    EXPECT_EQ(again->Settings.zoompozition, 4);
    EXPECT_EQ(again->Settings.frameBottom, 164);
    EXPECT_DOUBLE_EQ(again->Settings.dlgFrameAspect, 1.5);
    EXPECT_TRUE(again->Settings.DlgDoubleZoom);
}

// The file starts with two keys while a save writes the full set, so even a save of unchanged
// settings would show as a difference. The two failing calls cover a connection refused at once
// and one that fails at setting the event callback.
TEST_F(CameraSettingsTest, AFailedConnectWritesNothing)
{
    const std::string before = "[A620]\npixWidth=300\ndstpath=/srv/photos/\n";
    WriteAll(ini(), before);
    struct Case {
        const char* name;
        TSdkCall failing;
        prResponse answer;
    };
    const Case cases[] = {
        {"the connect itself", TSdkCall::ConnectCamera, prERROR_COMM_LOST},
        {"the event callback", TSdkCall::SetEventCallBack, prERROR_INTERNAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulatedCameraSdk sim;
        SetCameraSdk(&sim);
        sim.AddDevice("A620");
        sim.SetAnswer(c.failing, c.answer);
        {
            CDCamera camera(ini().c_str());
            camera.CollectCameras();
            EXPECT_NE(camera.Connect(0), 0);
            EXPECT_FALSE(camera.SettingsLoaded());
        }
        EXPECT_EQ(ReadAll(ini()), before);
        SetCameraSdk(sdk.get());
    }
    // Nor does an object that never connected, nor one after its disconnect.
    {
        CDCamera camera(ini().c_str());
    }
    {
        auto camera = Connected("A620");
        camera->Disconnect();
        // Changed after Disconnect on purpose: a destructor that still saved would put pixWidth=1
        // into the file in place of 300.
        camera->Settings.pixWidth = 1;
    }
    EXPECT_EQ(ReadAll(ini()), before);
}

TEST_F(CameraSettingsTest, EachModelHasItsOwnSection)
{
    WriteAll(ini(), "[A620]\nminfreemb=3\n[G5]\nminfreemb=8\n");
    auto camera = std::make_unique<CDCamera>(ini().c_str());
    sdk->AddDevice("A620");
    sdk->AddDevice("G5");
    camera->CollectCameras();
    ASSERT_EQ(camera->Connect(0), 0);
    EXPECT_EQ(camera->Section(), "A620");
    EXPECT_EQ(camera->Settings.minfreemb, 3);
    // Connects to the second camera without a Disconnect in between. Section and Settings must
    // switch to G5, so that the 11 set next is saved there and A620 keeps its 3.
    ASSERT_EQ(camera->Connect(1), 0);
    EXPECT_EQ(camera->Section(), "G5");
    EXPECT_EQ(camera->Settings.minfreemb, 8);
    camera->Settings.minfreemb = 11;
    camera.reset();
    TMemIniFile written(ini());
    EXPECT_EQ(written.ReadString("A620", "minfreemb", ""), "3");
    EXPECT_EQ(written.ReadString("G5", "minfreemb", ""), "11");
}

// The aspect is height over width, as in 120 / 90. A zero width, a zero height or a negative width
// (50 to 10) gives 1.0 instead, but the frame's own numbers are stored as they came.
TEST_F(CameraSettingsTest, AFrameWithoutWidthOrHeightKeepsAspectOne)
{
    struct Case {
        TFrameRect frame;
        double aspect;
    };
    const Case cases[] = {
        {{0, 0, 0, 100}, 1.0}, {{10, 10, 110, 10}, 1.0}, {{50, 0, 10, 40}, 1.0}, {{0, 0, 90, 120}, 120.0 / 90}};
    CDCamera camera(nullptr);
    for (const Case& c : cases) {
        camera.StoreDialogState(c.frame, 1, 2, false);
        EXPECT_DOUBLE_EQ(camera.Settings.dlgFrameAspect, c.aspect);
        EXPECT_EQ(camera.Settings.frameRight, c.frame.Right);
    }
}

TEST_F(CameraSettingsTest, AFileThatCannotBeWrittenIsReportedOnReadAndOnWrite)
{
    // Root may write a file whatever its permission bits say, so the refusal this test needs would
    // not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "every file may be written by root";
    WriteAll(ini(), "[A620]\nminfreemb=3\n");
    std::filesystem::permissions(ini(), std::filesystem::perms::owner_read);
    {
        auto camera = Connected("A620");
        // The file can still be read and says 3, but a file that cannot be written is not used for
        // loading either, and the value stays at 1.
        EXPECT_EQ(camera->Settings.minfreemb, 1);
    }
    const std::string readOnly = "Не могу открыть " + ini() + " на запись";
    // Taken after the camera object has gone, so exactly one message is expected for the load and
    // the destruction together.
    EXPECT_EQ(Texts(), (std::vector<std::string>{readOnly}));
}

TEST_F(CameraSettingsTest, AFileThatCannotBeMadeIsReported)
{
    // The parent folder does not exist, so the file cannot be created, unlike the case where only
    // the file is missing.
    const std::string missing = folder / "no-such-folder/settings.ini";
    CDCamera camera(missing.c_str());
    sdk->AddDevice("A620");
    camera.CollectCameras();
    ASSERT_EQ(camera.Connect(0), 0);
    // The connection itself succeeds with 0; only the settings count as not loaded.
    EXPECT_FALSE(camera.SettingsLoaded());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Не могу создать " + missing +
                                                  " \nПараметры установлены по умолчанию"}));
}

} // namespace
