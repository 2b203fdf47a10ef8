/*
 * Checks how CDCamera reads and sets device properties, against a simulated SDK whose property
 * descriptors each test shapes. The tests are mostly tables: a case puts a TProperty into the
 * simulator, calls the camera object, then compares the answer, the number of set calls sent, the
 * value the simulated camera ended with and the message boxes shown. Connect clears the call trace
 * and the boxes, so counts start after the connection. Where cases share one camera object, each
 * clears what the one before left in the trace or boxes it counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "classDCamera.h"

namespace {

using TProperty = TSimulatedCameraSdk::TProperty;

// Fields not given here keep TProperty's defaults. Tests take such a list and change single
// fields, such as form, settable or claimedCount, to get a descriptor that must be refused or cut.
TProperty Enumeration(std::vector<uint16_t> values, uint16_t current = 0)
{
    TProperty p;
    p.values = std::move(values);
    p.current = current;
    return p;
}

// The tests use form 1 for a range and form 2 for an enumeration. The values are filled in for
// both, so with form 2 the descriptor has a list as well as a maximum and step, and the form alone
// must decide that it gives no zoom range.
TProperty Zoom(uint8_t form, bool settable, uint16_t maximum = 8, uint16_t step = 1)
{
    TProperty p;
    p.size = 2;
    p.form = form;
    p.settable = settable;
    p.maximum = maximum;
    p.step = step;
    p.values = {0, 1, 2};
    return p;
}

class CameraPropertiesTest : public CameraFixture {
protected:
    std::unique_ptr<CDCamera> camera;

    // Connected, without remote release, so each test starts it itself when it needs to.
    void Connect()
    {
        sdk->AddDevice("A620");
        camera = std::make_unique<CDCamera>(nullptr);
        // A failed ASSERT leaves only this helper, not the test that called it, and needs a
        // function returning void.
        ASSERT_TRUE(camera->CollectCameras());
        ASSERT_EQ(camera->Connect(0), 0);
        sdk->ClearTrace();
        boxes.Boxes.clear();
    }
    // Counts the set calls since the last ClearTrace, refused ones included, so a test can tell a
    // value rejected before sending from one the camera turned down.
    int Sets() const { return sdk->CallCount(TSdkCall::SetDevicePropValue); }
    void TearDown() override
    {
        // The camera object goes before the base class cleans up, so whatever its destructor does
        // comes ahead of that cleanup.
        camera.reset();
        CameraFixture::TearDown();
    }
};

// A zoom counts as available only if its descriptor is both a range and settable. In the other
// cases maximum and step must read 0, even where the descriptor carries 8 and 1, as in the range
// that cannot be set.
TEST_F(CameraPropertiesTest, TheZoomRangeComesFromASettableRangeDescriptor)
{
    struct Case {
        const char* name;
        bool present;
        TProperty zoom;
        bool available;
        int maximum, step;
    };
    const Case cases[] = {
        {"a settable range", true, Zoom(1, true, 10, 2), true, 10, 2},
        {"a range that cannot be set", true, Zoom(1, false), false, 0, 0},
        {"an enumeration", true, Zoom(2, true), false, 0, 0},
        {"no zoom at all", false, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass reset its camera at the end of the loop, so no camera object still
        // uses the simulator that this assignment destroys. SetCameraSdk must follow at once,
        // since the pointer registered before is now dead.
        sdk = std::make_unique<TSimulatedCameraSdk>();
        SetCameraSdk(sdk.get());
        if (c.present)
            sdk->SetProperty(prPTP_DEV_PROP_ZOOM_POS, c.zoom);
        else
            sdk->RemoveProperty(prPTP_DEV_PROP_ZOOM_POS);
        Connect();
        camera->ReadZoomRange();
        EXPECT_EQ(camera->ZoomAvailable(), c.available);
        EXPECT_EQ(camera->ZoomMax(), c.maximum);
        EXPECT_EQ(camera->ZoomStep(), c.step);
        // Remote release starts with or without zoom, and an absent zoom is never moved.
        EXPECT_EQ(camera->StartRC(), 0);
        camera.reset();
    }
}

// An accepted position is sent once, read back and stored in Settings. A position out of range
// answers -1 with no set call, and one that the camera ignores answers -1 after one. The case
// 65536 + 3 would become a valid 3 if cut to 16 bits, so the range has to be checked on the full
// int.
TEST_F(CameraPropertiesTest, AZoomPositionIsTakenOnlyWhenTheCameraReadsItBack)
{
    struct Case {
        const char* name;
        int pos;
        bool ignoresSets;
        int expected;
        int sets;
        int stored;
    };
    const Case cases[] = {
        {"within the range", 3, false, 3, 1, 3},
        {"the maximum", 8, false, 8, 1, 8},
        {"negative: nothing is sent", -1, false, -1, 0, 0},
        {"past the maximum: nothing is sent", 9, false, -1, 0, 0},
        {"past 16 bits: nothing is sent", 65536 + 3, false, -1, 0, 0},
        {"a camera that keeps its own position", 5, true, -1, 1, 0},
    };
    Connect();
    camera->ReadZoomRange();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh property for each case puts the simulated position back to its starting value,
        // so a position reached in an earlier case cannot pass for this one's.
        TProperty zoom = Zoom(1, true);
        zoom.ignoresSets = c.ignoresSets;
        sdk->SetProperty(prPTP_DEV_PROP_ZOOM_POS, zoom);
        camera->Settings.zoompozition = 0;
        sdk->ClearTrace();
        EXPECT_EQ(camera->SetZoomPos(c.pos), c.expected);
        EXPECT_EQ(Sets(), c.sets);
        EXPECT_EQ(camera->Settings.zoompozition, c.stored);
        // With ignoresSets the set of 5 goes out but the camera stays at 0. The read-back then
        // differs from 5, which is why the case expects -1 and a stored position of 0.
        EXPECT_EQ(sdk->Property(prPTP_DEV_PROP_ZOOM_POS).current,
                  c.expected >= 0 ? uint16_t(c.expected) : 0);
    }
}

// One camera object serves all cases, and the first leaves {5, 3, 1} in it. The empty lists
// expected from the range and from the fixed sizes therefore also show that a refused descriptor
// drops the list read before.
TEST_F(CameraPropertiesTest, ImageSizesComeFromAnEnumerationBoundedByItsBuffer)
{
    struct Case {
        const char* name;
        TProperty sizes;
        bool read;
        std::vector<uint8_t> list;
    };
    TProperty range = Enumeration({0, 1});
    range.form = 1;
    range.maximum = 3;
    TProperty fixed = Enumeration({0, 1, 2});
    fixed.settable = false;
    TProperty absurd = Enumeration({2, 1, 0});
    // The descriptor claims 60000 entries while only three values are given, so a reader that
    // believed the count would run far past its buffer.
    absurd.claimedCount = 60000;
    const Case cases[] = {
        {"an enumeration", Enumeration({5, 3, 1}), true, {5, 3, 1}},
        {"a range is no list", range, false, {}},
        {"sizes that cannot be set", fixed, false, {}},
        {"an absurd count stays within the buffer", absurd, true, {}},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk->SetProperty(prPTP_DEV_PROP_IMAGE_SIZE, c.sizes);
        EXPECT_EQ(camera->ReadImageSizes(), c.read);
        // Only the absurd case sets claimedCount, and its list column is not used. The size must
        // be 1024 - 10 = 1014 entries, not 60000, and the first entry must still be the first
        // value offered, 2.
        if (c.sizes.claimedCount >= 0) {
            EXPECT_EQ(camera->ImageSizes().size(), 1024u - 10);
            EXPECT_EQ(camera->ImageSizes()[0], 2);
        } else {
            EXPECT_EQ(camera->ImageSizes(), c.list);
        }
    }
}

// SetImageSize takes a position in the list read before, not a size code. An empty list and an
// index outside the list show different messages and send nothing. A camera that keeps its own
// size gets one set call and a false answer, but no message.
TEST_F(CameraPropertiesTest, SettingAnImageSizeIsCheckedAndReadBack)
{
    const std::string empty = "Не удалось установить указанный размер фотографии в камере\n- список "
                              "доступных режимов пуст.\nБудет использован текущий";
    const std::string outside = "Параметр размера фотографии выходит за границы\nсписка допустимых "
                                "режимов\nБудет использован текущий";
    struct Case {
        const char* name;
        TProperty sizes;
        int index;
        bool set;
        std::string message;
        int sets;
    };
    TProperty stubborn = Enumeration({0, 1, 2});
    stubborn.ignoresSets = true;
    TProperty none = Enumeration({0});
    none.form = 0;
    const Case cases[] = {
        {"an offered size", Enumeration({0, 1, 2}), 2, true, "", 1},
        {"index 4 of three sizes", Enumeration({0, 1, 2}), 4, false, outside, 0},
        {"a negative index", Enumeration({0, 1, 2}), -1, false, outside, 0},
        {"no list", none, 0, false, empty, 0},
        {"a camera that keeps its own size", stubborn, 1, false, "", 1},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk->SetProperty(prPTP_DEV_PROP_IMAGE_SIZE, c.sizes);
        // The list is read again for each case, because the index is checked against what this
        // call found. Boxes and trace are cleared after it, so only SetImageSize is measured.
        camera->ReadImageSizes();
        boxes.Boxes.clear();
        sdk->ClearTrace();
        EXPECT_EQ(camera->SetImageSize(c.index), c.set);
        EXPECT_EQ(Sets(), c.sets);
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Boxes.empty());
        } else {
            // ASSERT rather than EXPECT, since the next lines index Boxes[0] and must not run on
            // an empty vector.
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].text, c.message);
            EXPECT_EQ(boxes.Boxes[0].caption, "Камера");
        }
    }
}

// A refused setting does not undo remote release: RemoteControlStarted is true in all three cases.
// A size index out of range is only told in a box and the answer stays 0, while a refused quality
// comes back as the answer without a box.
TEST_F(CameraPropertiesTest, StartingRemoteReleaseAppliesTheSettingsAndAnswersTheFirstRefusal)
{
    struct Case {
        const char* name;
        int photosizendx;
        bool qualityFixed;
        int expected;
        size_t messages;
    };
    const Case cases[] = {
        {"all applied", 2, false, 0, 0},
        {"size index 4 of three sizes: told, and remote release still on", 4, false, 0, 1},
        {"quality refused", 1, true, int(prERROR_NOT_SUPPORTED), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk = std::make_unique<TSimulatedCameraSdk>();
        SetCameraSdk(sdk.get());
        // The values equal their positions here, so the check below can compare the camera's
        // current size with the index itself.
        sdk->SetProperty(prPTP_DEV_PROP_IMAGE_SIZE, Enumeration({0, 1, 2}));
        TProperty quality = Enumeration({1, 2, 3}, 2);
        quality.settable = !c.qualityFixed;
        sdk->SetProperty(prPTP_DEV_PROP_COMP_QUALITY, quality);
        Connect();
        camera->Settings.photosizendx = c.photosizendx;
        camera->Settings.zoompozition = 6;
        EXPECT_EQ(camera->StartRC(), c.expected);
        EXPECT_TRUE(camera->RemoteControlStarted());
        EXPECT_EQ(boxes.Boxes.size(), c.messages);
        // Zoom position 6 must arrive in each case, also when the quality was refused, so one
        // refusal does not keep the zoom from being applied.
        EXPECT_EQ(sdk->Property(prPTP_DEV_PROP_ZOOM_POS).current, 6);
        // Index 4 has no value among the three sizes, so there is nothing to compare in that case.
        if (c.photosizendx < 3) {
            EXPECT_EQ(sdk->Property(prPTP_DEV_PROP_IMAGE_SIZE).current, c.photosizendx);
        }
        // The quality starts at 2 and must end at 3, so the check cannot pass unless StartRC
        // really set it.
        if (!c.qualityFixed) {
            EXPECT_EQ(sdk->Property(prPTP_DEV_PROP_COMP_QUALITY).current, 3);
        }
        camera.reset();
    }
}

// The fill methods turn the offered codes into texts and drop the unknown ones, and index is a
// place in that shortened list. For white balance {0, 5, 13, 255} code 5 is dropped, so the
// current 13 stands at 1 and not at 2. A current code that is itself unknown, such as flash 7,
// gives -1.
TEST_F(CameraPropertiesTest, TheListsOfferTheKnownModesAndMarkTheCurrentOne)
{
    std::vector<uint16_t> allExposures;
    // Codes 0 to 0x30 make 49 offers, of which 25 have a text. The current code 0x25 is 37 as a
    // number, yet its text "-1 (2/3)" stands at place 19.
    for (uint16_t code = 0; code <= 0x30; ++code)
        allExposures.push_back(code);
    struct Case {
        const char* name;
        uint16_t property;
        TProperty offered;
        std::vector<std::string> list;
        int index;
    };
    const Case cases[] = {
        {"flash, the current mode offered", prPTP_DEV_PROP_STROBE_SETTING, Enumeration({0, 1, 2}, 2),
         {"Off", "Auto", "On"}, 2},
        {"flash code 7 is no mode", prPTP_DEV_PROP_STROBE_SETTING, Enumeration({0, 7, 6}, 7),
         {"Off", "On + Red Eye Suppression"}, -1},
        {"every exposure code: the 25 known ones", prPTP_DEV_PROP_EXPOSURE_COMP,
         Enumeration(allExposures, 0x25),
         {"+3", "+2 (2/3)", "+2 (1/2)", "+2 (1/3)", "+2", "+1 (2/3)", "+1 (1/2)", "+1 (1/3)", "+1",
          "+2/3", "+1/2", "+1/3", "0", "-1/3", "-1/2", "-2/3", "-1", "-1 (1/3)", "-1 (1/2)",
          "-1 (2/3)", "-2", "-2 (1/3)", "-2 (1/2)", "-2 (2/3)", "-3"},
         19},
        {"white balance", prPTP_DEV_PROP_WB_SETTING, Enumeration({0, 5, 13, 255}, 13),
         {"Авто", "Missing number", "Invalid or the setting is not changed"}, 1},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk->SetProperty(c.property, c.offered);
        // The old entry and the 99 are there to be overwritten: a fill that appended to the list
        // or left the index alone would fail the comparison.
        std::vector<std::string> list = {"old"};
        int index = 99;
        if (c.property == prPTP_DEV_PROP_STROBE_SETTING)
            camera->FillFlashList(list, index);
        else if (c.property == prPTP_DEV_PROP_EXPOSURE_COMP)
            camera->FillExposureList(list, index);
        else
            camera->FillWhiteBalanceList(list, index);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(index, c.index);
    }
    // A camera without the property leaves the list as it was.
    sdk->RemoveProperty(prPTP_DEV_PROP_WB_SETTING);
    std::vector<std::string> list = {"kept"};
    int index = 5;
    camera->FillWhiteBalanceList(list, index);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    EXPECT_EQ(index, 5);
}

// Each setter looks the text up in its own table, so the exposure text "+1" is unknown to white
// balance. An unknown text answers 0 and sends nothing. A refused set answers non-zero after one
// call, with a message for exposure and white balance but none for flash.
TEST_F(CameraPropertiesTest, AModeIsSetByItsExactText)
{
    struct Case {
        const char* name;
        int list; // 0 flash, 1 exposure, 2 white balance
        std::string text;
        bool settable;
        uint16_t property;
        int sets;
        int expectedValue; // -1: unchanged
        std::string message;
    };
    const Case cases[] = {
        {"an exposure text", 1, "-1 (2/3)", true, prPTP_DEV_PROP_EXPOSURE_COMP, 1, 0x25, ""},
        {"a flash text", 0, "On", true, prPTP_DEV_PROP_STROBE_SETTING, 1, 2, ""},
        {"a white-balance text", 2, "Облачно", true, prPTP_DEV_PROP_WB_SETTING, 1, 2, ""},
        {"an exposure text in the white-balance list", 2, "+1", true, prPTP_DEV_PROP_WB_SETTING, 0, -1, ""},
        {"a text of no table", 0, "Flash!", true, prPTP_DEV_PROP_STROBE_SETTING, 0, -1, ""},
        {"exposure refused", 1, "0", false, prPTP_DEV_PROP_EXPOSURE_COMP, 1, -1,
         "Управление компенсацией выдержки не поддерживается"},
        {"white balance refused", 2, "Авто", false, prPTP_DEV_PROP_WB_SETTING, 1, -1,
         "Управление балансом белого не поддерживается"},
        {"flash refused: nothing shown", 0, "Off", false, prPTP_DEV_PROP_STROBE_SETTING, 1, -1, ""},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> all;
        for (uint16_t v = 0; v < 256; ++v)
            all.push_back(v);
        // Codes 0 to 255 are all offered, so a refusal can come only from settable. The starting
        // value 200 differs from each expected value, which makes a changed and an unchanged
        // property easy to tell apart.
        TProperty p = Enumeration(all, 200);
        p.settable = c.settable;
        sdk->SetProperty(c.property, p);
        sdk->ClearTrace();
        boxes.Boxes.clear();
        const int answer = c.list == 0   ? camera->SetFlashMode(c.text)
                           : c.list == 1 ? camera->SetExposureComp(c.text)
                                         : camera->SetWhiteBalance(c.text);
        EXPECT_EQ(Sets(), c.sets);
        // An answer of 0 is expected in two situations: the property could be set, or the text was
        // unknown and no call was made.
        EXPECT_EQ(answer == 0, c.settable || c.sets == 0);
        EXPECT_EQ(sdk->Property(c.property).current, c.expectedValue < 0 ? 200 : c.expectedValue);
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Boxes.empty());
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].text, c.message);
        }
    }
}

TEST_F(CameraPropertiesTest, TheRotationIsReadWithoutTouchingTheLastResult)
{
    Connect();
    TProperty rotation;
    rotation.size = 2;
    rotation.form = 0;
    rotation.current = 3;
    sdk->SetProperty(prPTP_DEV_PROP_ROTATION_ANGLE, rotation);
    // The refused start leaves a known error in LastError. GetRotation then succeeds, and the
    // check after it shows that its prOK did not replace prERROR_DEVICE_BUSY.
    sdk->SetAnswer(TSdkCall::InitiateReleaseControl, prERROR_DEVICE_BUSY);
    camera->StartRC();
    int code = -1;
    EXPECT_EQ(camera->GetRotation(code), prOK);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(camera->LastError(), prERROR_DEVICE_BUSY);
    sdk->RemoveProperty(prPTP_DEV_PROP_ROTATION_ANGLE);
    // With the property gone, the answer must be an error and code must keep the value it had
    // before the call.
    code = -1;
    EXPECT_NE(camera->GetRotation(code), prOK);
    EXPECT_EQ(code, -1);
}

} // namespace
