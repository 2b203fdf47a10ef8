// The libgphoto2 backend without a camera (no virtual camera port exists), and how the
// camera's configuration texts read as the SDK's codes.
#include <gtest/gtest.h>

#include <gphoto2/gphoto2.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "GPhotoCameraSdk.h"
#include "GPhotoLeaks.h"
#include "SimulatedCameraSdk.h"

namespace {

// The list starts with a four-byte count, so with no camera the whole answer is those 4 bytes.
// Follows the two-step protocol: a null buffer gets the required size back with
// prINSUFFICIENT_BUFFER, and a second call with a buffer fills it. Before StartSDK the same query
// is refused outright.
TEST(GPhotoCameraSdkTest, WithoutACameraTheDeviceListIsEmpty)
{
    TGPhotoCameraSdk sdk;
    prUInt32 size = 0;
    EXPECT_EQ(sdk.GetDeviceList(&size, nullptr), prERROR_INVALID_PARAMETER) << "before the start";
    ASSERT_EQ(sdk.StartSDK(), prOK);
    EXPECT_EQ(sdk.GetDeviceList(&size, nullptr), prINSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4u);
    // The 0xEE filling makes the zero count meaningful: a call that answered prOK without writing
    // would leave 0xEEEEEEEE to be read below. size goes in as the buffer's capacity and must come
    // back as the 4 bytes used.
    std::vector<uint8_t> list(11084, 0xEE);
    size = prUInt32(list.size());
    ASSERT_EQ(sdk.GetDeviceList(&size, list.data()), prOK);
    EXPECT_EQ(size, 4u);
    uint32_t count;
    std::memcpy(&count, list.data(), 4);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sdk.FinishSDK(), prOK);
}

// No camera object is created here, so the handle 77 is unknown. The check on the handle has to
// come before any use of the other arguments, because several calls also pass a null callback.
TEST(GPhotoCameraSdkTest, CallsOnACameraObjectThatDoesNotExistAreRefused)
{
    TGPhotoCameraSdk sdk;
    ASSERT_EQ(sdk.StartSDK(), prOK);
    const prHandle none = 77;
    uint8_t buffer[64] = {};
    prUInt32 size = sizeof buffer;
    // A braced list is evaluated from left to right, so the index printed on a failure is the
    // position in this list counted from 0; "call 10", for example, is Release.
    const prResponse answers[] = {
        sdk.ConnectCamera(none),
        sdk.DisconnectCamera(none),
        sdk.DestroyCameraObject(none),
        sdk.SetEventCallBack(none, 0, nullptr),
        sdk.ClearEventCallBack(none),
        sdk.InitiateReleaseControl(none),
        sdk.TerminateReleaseControl(none),
        sdk.StartViewFinder(none, 0, nullptr),
        sdk.TermViewFinder(none),
        sdk.DoAeAfAwb(none, prAE_AF_AWB),
        sdk.Release(none),
        sdk.GetReleasedData(none, 1, prPTP_FULL_VIEW_RELEASED, 1024, 0, nullptr),
        sdk.GetChangedReleaseParamesList(none, &size, buffer),
        sdk.GetDevicePropDesc(none, prPTP_DEV_PROP_ZOOM_POS, &size, buffer),
        sdk.GetDevicePropValue(none, prPTP_DEV_PROP_ZOOM_POS, &size, buffer),
        sdk.SetDevicePropValue(none, prPTP_DEV_PROP_IMAGE_SIZE, 1, buffer),
    };
    for (size_t i = 0; i < std::size(answers); ++i)
        EXPECT_EQ(answers[i], prERROR_INVALID_PARAMETER) << "call " << i;
}

// Builds a device record as CreateCameraObject reads it: the port text at byte 4 and the model at
// byte 516, after a port field of 512 bytes. The zero fill terminates both texts. There is no
// length check, so a port has to stay shorter than 512 bytes and a model has to fit in what is
// left of the record.
std::vector<uint8_t> Record(const std::string& port, const std::string& model)
{
    std::vector<uint8_t> record(prDEVICE_RECORD_SIZE, 0);
    std::memcpy(record.data() + 4, port.data(), port.size());
    std::memcpy(record.data() + 4 + 512, model.data(), model.size());
    return record;
}

TEST(GPhotoCameraSdkTest, ACameraThatIsNotThereAnswersAnErrorWithItsMessage)
{
    // Declared before the SDK, so it is destroyed after it and is still there while the SDK shuts
    // down.
    TRecordingMessageBoxes boxes;
    TGPhotoCameraSdk sdk;
    ASSERT_EQ(sdk.StartSDK(), prOK);
    prHandle handle = 0;
    // An unknown model is refused here, before any port is opened. A known model on an absent port
    // passes creation and fails at ConnectCamera.
    EXPECT_EQ(sdk.CreateCameraObject(Record("usb:001,007", "No Such Camera").data(), &handle),
              prERROR_INVALID_PARAMETER);
    const std::string model = "Canon PowerShot A620 (PTP mode)";
    // The record is a temporary that dies with this statement, while the message from
    // ConnectCamera still quotes the model. The camera object therefore cannot lean on the
    // record's memory.
    ASSERT_EQ(sdk.CreateCameraObject(Record("usb:001,007", model).data(), &handle), prOK);
    const prResponse answer = sdk.ConnectCamera(handle);
    // The exact code is left open, since GPhotoAnswer gives different answers for different ways
    // of failing to open a port.
    EXPECT_NE(answer, prOK);
    // Exactly one box also shows that the refused creation above raised none.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Камера");
    // rfind with position 0 is a "starts with" test. The reason after the colon depends on how the
    // open failed, so it is not compared.
    EXPECT_EQ(boxes.Boxes[0].text.rfind("Не удалось открыть камеру «" + model + "»: ", 0), 0u)
        << boxes.Boxes[0].text;
    // Nothing connected: the camera's own calls are refused, its object goes.
    EXPECT_EQ(sdk.InitiateReleaseControl(handle), prERROR_INVALID_PARAMETER);
    EXPECT_EQ(sdk.Release(handle), prERROR_INVALID_PARAMETER);
    // Clearing the callback and disconnecting succeed on an object that never connected, so a
    // caller can run its usual teardown after a failed ConnectCamera. The second destroy is
    // refused because the first one retired the handle.
    EXPECT_EQ(sdk.ClearEventCallBack(handle), prOK);
    EXPECT_EQ(sdk.DisconnectCamera(handle), prOK);
    EXPECT_EQ(sdk.DestroyCameraObject(handle), prOK);
    EXPECT_EQ(sdk.DestroyCameraObject(handle), prERROR_INVALID_PARAMETER);
}

// Ties a libgphoto2 result to its SDK answer and its message. The hint about the file manager does
// not follow from the answer prERROR_DEVICE_BUSY alone: GP_ERROR_IO (-7) and GP_ERROR_IO_USB_FIND
// (-52) answer 0xA004 and carry it too, while an unknown model, an unsupported operation or lack
// of memory does not.
TEST(GPhotoCameraSdkTest, AnOpenFailureNamesTheFileManagerWhenTheDeviceIsHeld)
{
    const std::string opening = "Не удалось открыть камеру «A620»: ";
    const std::string hint = "служба камер файлового менеджера";
    struct Case {
        int result;
        prResponse answer;
        const char* reason;
        bool hint;
    };
    const Case cases[] = {
        {GP_ERROR_IO_USB_CLAIM, prERROR_DEVICE_BUSY, "USB-устройство занято", true},
        {GP_ERROR_IO_LOCK, prERROR_DEVICE_BUSY, "USB-устройство занято", true},
        {GP_ERROR_CAMERA_BUSY, prERROR_DEVICE_BUSY, "USB-устройство занято", true},
        {GP_ERROR_IO, 0xA004, "ошибка libgphoto2 -7", true},
        {GP_ERROR_IO_USB_FIND, 0xA004, "ошибка libgphoto2 -52", true},
        {GP_ERROR_MODEL_NOT_FOUND, prERROR_INVALID_PARAMETER, "ошибка libgphoto2 -105", false},
        {GP_ERROR_NOT_SUPPORTED, prERROR_NOT_SUPPORTED, "ошибка libgphoto2 -6", false},
        {GP_ERROR_NO_MEMORY, 0xA002, "ошибка libgphoto2 -3", false},
    };
    for (const Case& c : cases) {
        const std::string text = GPhotoOpenFailureText(c.result, "A620");
        // Compares just the beginning, because the hint may follow the reason.
        EXPECT_EQ(text.rfind(opening + c.reason, 0), 0u) << text;
        EXPECT_EQ(text.find(hint) != std::string::npos, c.hint) << text;
        EXPECT_EQ(GPhotoAnswer(c.result), c.answer) << c.result;
    }
    EXPECT_EQ(GPhotoAnswer(GP_OK), prOK);
}

// A configuration widget as a camera offers it.
struct TWidgetFree {
    // unique_ptr does not call its deleter for a null pointer, so a null TWidget can stand for a
    // control the camera lacks.
    void operator()(CameraWidget* w) const { gp_widget_free(w); }
};
using TWidget = std::unique_ptr<CameraWidget, TWidgetFree>;

// Makes a radio widget without a camera. value need not be among the choices as far as this helper
// is concerned; readonly is what later makes the property not settable.
TWidget Choices(std::vector<const char*> choices, const char* value, bool readonly = false)
{
    CameraWidget* w = nullptr;
    gp_widget_new(GP_WIDGET_RADIO, "choices", &w);
    for (const char* choice : choices)
        gp_widget_add_choice(w, choice);
    gp_widget_set_value(w, value);
    gp_widget_set_readonly(w, readonly);
    return TWidget(w);
}

// Makes a slider. A range widget takes its value through a pointer to float, whereas a radio
// widget takes the text pointer itself, so the two helpers call gp_widget_set_value differently.
TWidget Range(float minimum, float maximum, float step, float value)
{
    CameraWidget* w = nullptr;
    gp_widget_new(GP_WIDGET_RANGE, "range", &w);
    gp_widget_set_range(w, minimum, maximum, step);
    gp_widget_set_value(w, &value);
    return TWidget(w);
}

// Checks the descriptor of a one-byte property byte by byte: the code at 0, settable at 4, the
// current value at 6, the form at 7, a little-endian count at 8 and the values from 10.
TEST(GPhotoCameraSdkTest, ConfigurationWidgetsReadAsThePropertyDescriptorsTheLibraryReads)
{
    struct Case {
        const char* name;
        prUInt16 code;
        TWidget widget;
        bool settable;
        std::vector<uint16_t> values; // an enumeration of one-byte values
        uint16_t current;
    };
    // Choices keep the camera's order, those without a code drop out and repeated codes appear
    // once. Flash gives 0, 1, 5, 2 because "Rear Curtain Sync" has no code; both fluorescent
    // choices become a single 4. A current choice without a code reads 0xFF. Image sizes are
    // numbered by position. A missing size control reads as the single value 0, and a quality list
    // with nothing usable as the single value 3.
    Case cases[] = {
        {"flash", prPTP_DEV_PROP_STROBE_SETTING,
         Choices({"Off", "Auto", "Red-eye automatic", "Rear Curtain Sync", "On"}, "Auto"), true,
         {0, 1, 5, 2}, 1},
        {"flash without a code", prPTP_DEV_PROP_STROBE_SETTING,
         Choices({"Off", "Rear Curtain Sync"}, "Rear Curtain Sync"), true, {0}, 0xFF},
        {"white balance, read only", prPTP_DEV_PROP_WB_SETTING,
         Choices({"Automatic", "Daylight", "Fluorescent", "Fluorescent Lamp 2"}, "Daylight", true),
         false, {0, 1, 4}, 1},
        {"exposure as choices", prPTP_DEV_PROP_EXPOSURE_COMP,
         Choices({"-0.7", "-0.3", "0", "+0.3", "+0.7"}, "+0.3"), true,
         {0x1D, 0x1B, 0x18, 0x15, 0x13}, 0x15},
        {"exposure as a slider", prPTP_DEV_PROP_EXPOSURE_COMP, Range(-1, 1, 1.0f / 3, 0), true,
         {0x20, 0x1D, 0x1B, 0x18, 0x15, 0x13, 0x10}, 0x18},
        {"image sizes", prPTP_DEV_PROP_IMAGE_SIZE, Choices({"4000x3000", "2048x1536"}, "2048x1536"),
         true, {0, 1}, 1},
        {"no image size control", prPTP_DEV_PROP_IMAGE_SIZE, nullptr, true, {0}, 0},
        {"quality", prPTP_DEV_PROP_COMP_QUALITY, Choices({"Normal", "Fine", "Superfine"}, "Normal"),
         true, {2, 3, 5}, 2},
        {"quality without a fine one", prPTP_DEV_PROP_COMP_QUALITY, Choices({"RAW"}, "RAW"), true,
         {3}, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> d;
        ASSERT_EQ(GPhotoDescribe(c.code, c.widget.get(), d), prOK);
        // Stops the case before the fixed offsets below could read past the end of a short
        // descriptor.
        ASSERT_GE(d.size(), 10 + c.values.size());
        uint16_t code;
        std::memcpy(&code, d.data(), 2);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(d[4], c.settable ? 1 : 0);
        EXPECT_EQ(d[6], c.current);
        EXPECT_EQ(d[7], 2) << "an enumeration";
        EXPECT_EQ(d[8] | d[9] << 8, int(c.values.size()));
        // Runs to the end of the descriptor, so surplus bytes fail as well as wrong values.
        EXPECT_EQ(std::vector<uint16_t>(d.begin() + 10, d.end()), c.values);
    }
}

// Two-byte values shift the layout: the current value sits at 7 instead of 6 and the form at 9
// instead of 7. Minimum, maximum and step follow at 10, 12 and 14.
TEST(GPhotoCameraSdkTest, TheZoomIsARangeOfTwoByteValuesOrNotAvailable)
{
    std::vector<uint8_t> d;
    TWidget zoom = Range(0, 8, 1, 3);
    ASSERT_EQ(GPhotoDescribe(prPTP_DEV_PROP_ZOOM_POS, zoom.get(), d), prOK);
    auto at16 = [&](size_t at) { return d[at] | d[at + 1] << 8; };
    EXPECT_EQ(at16(0), prPTP_DEV_PROP_ZOOM_POS);
    EXPECT_EQ(d[4], 1);
    EXPECT_EQ(at16(7), 3) << "the current position";
    EXPECT_EQ(d[9], 1) << "a range";
    EXPECT_EQ(at16(10), 0);
    EXPECT_EQ(at16(12), 8);
    EXPECT_EQ(at16(14), 1);

    // Zoom offered as choices still answers prOK but with the enumeration form, so a caller has to
    // look at the form and not just at the answer.
    TWidget steps = Choices({"1x", "2x"}, "1x");
    ASSERT_EQ(GPhotoDescribe(prPTP_DEV_PROP_ZOOM_POS, steps.get(), d), prOK);
    EXPECT_EQ(d[9], 2) << "no range: the library offers no zoom";
    // A missing zoom or flash control is an error, unlike a missing image size control, which gets
    // a stand-alone descriptor. The rotation angle is refused even when a widget is supplied.
    EXPECT_EQ(GPhotoDescribe(prPTP_DEV_PROP_ZOOM_POS, nullptr, d), prERROR_NOT_SUPPORTED);
    EXPECT_EQ(GPhotoDescribe(prPTP_DEV_PROP_STROBE_SETTING, nullptr, d), prERROR_NOT_SUPPORTED);
    EXPECT_EQ(GPhotoDescribe(prPTP_DEV_PROP_ROTATION_ANGLE, zoom.get(), d), prERROR_NOT_SUPPORTED);
}

// GPhotoPut turns a code back into the camera's own choice or number and stores it in the widget.
// A refused code has to leave the previous value in place, which is why the value is read again
// after the refusals.
TEST(GPhotoCameraSdkTest, AValueIsPutIntoTheWidgetAsTheChoiceOrNumberOfItsCode)
{
    auto text = [](CameraWidget* w) {
        const char* value = nullptr;
        gp_widget_get_value(w, &value);
        return std::string(value ? value : "");
    };
    auto number = [](CameraWidget* w) {
        float value = 0;
        gp_widget_get_value(w, &value);
        return value;
    };
    TWidget flash = Choices({"Off", "Auto", "Red-eye automatic"}, "Off");
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_STROBE_SETTING, flash.get(), 5), prOK);
    EXPECT_EQ(text(flash.get()), "Red-eye automatic");
    // 4 is a valid flash code, but this camera offers no choice that reads as it.
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_STROBE_SETTING, flash.get(), 4), prERROR_INVALID_PARAMETER);
    EXPECT_EQ(text(flash.get()), "Red-eye automatic");

    TWidget zoom = Range(0, 8, 1, 0);
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_ZOOM_POS, zoom.get(), 5), prOK);
    EXPECT_EQ(number(zoom.get()), 5.0f);
    // 9 lies above the slider's maximum of 8 and is refused, not clamped.
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_ZOOM_POS, zoom.get(), 9), prERROR_INVALID_PARAMETER);
    EXPECT_EQ(number(zoom.get()), 5.0f);

    TWidget exposure = Range(-2, 2, 1.0f / 3, 0);
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_EXPOSURE_COMP, exposure.get(), 0x15), prOK);
    // The slider works in floats with a step of 1/3, so the result is compared with a tolerance.
    EXPECT_NEAR(number(exposure.get()), 1.0 / 3, 1e-4);
    // 0x14 is +0.5, which falls between the slider's stops at 1/3 and 2/3.
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_EXPOSURE_COMP, exposure.get(), 0x14), prERROR_INVALID_PARAMETER)
        << "no half steps on this slider";

    // A camera without the control keeps its own quality; only the fine one is taken.
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_COMP_QUALITY, nullptr, 3), prOK);
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_COMP_QUALITY, nullptr, 2), prERROR_INVALID_PARAMETER);
    TWidget fixed = Choices({"Automatic", "Daylight"}, "Daylight", true);
    // Code 0 does match the choice "Automatic"; the refusal comes from the widget being read only,
    // hence prERROR_NOT_SUPPORTED and not prERROR_INVALID_PARAMETER.
    EXPECT_EQ(GPhotoPut(prPTP_DEV_PROP_WB_SETTING, fixed.get(), 0), prERROR_NOT_SUPPORTED);
    EXPECT_EQ(text(fixed.get()), "Daylight");
}

// -1 marks a label without a code. Looking for a single word in the label would not do:
// "Fluorescent: Daylight" is 4 and not 1, "Red-eye fill" is 6 and not 2, "Custom Whitebalance
// PC-2" is 11 and not 6, and "NEF+Fine" has no code although "JPEG Fine" is 3.
TEST(GPhotoCameraSdkTest, FlashWhiteBalanceAndQualityChoicesReadAsTheSdkCodes)
{
    struct Case {
        // The converter is part of the row, so one loop serves the three functions.
        int (*codeOf)(const std::string&);
        const char* label;
        int code;
    };
    const Case cases[] = {
        {&GPhotoFlashCode, "Off", 0},
        {&GPhotoFlashCode, "Flash off", 0},
        {&GPhotoFlashCode, "Auto", 1},
        {&GPhotoFlashCode, "On", 2},
        {&GPhotoFlashCode, "Fill", 2},
        {&GPhotoFlashCode, "Red-eye reduction", 3},
        {&GPhotoFlashCode, "Slow Sync", 4},
        {&GPhotoFlashCode, "Red-eye automatic", 5},
        {&GPhotoFlashCode, "Red-eye fill", 6},
        {&GPhotoFlashCode, "Rear Curtain Sync", -1},
        {&GPhotoWhiteBalanceCode, "Automatic", 0},
        {&GPhotoWhiteBalanceCode, "Daylight", 1},
        {&GPhotoWhiteBalanceCode, "Cloudy", 2},
        {&GPhotoWhiteBalanceCode, "Tungsten", 3},
        {&GPhotoWhiteBalanceCode, "Fluorescent", 4},
        {&GPhotoWhiteBalanceCode, "Fluorescent: Daylight", 4},
        {&GPhotoWhiteBalanceCode, "Custom", 6},
        {&GPhotoWhiteBalanceCode, "Manual", 6},
        {&GPhotoWhiteBalanceCode, "Fluorescent H", 7},
        {&GPhotoWhiteBalanceCode, "Color Temperature", 9},
        {&GPhotoWhiteBalanceCode, "Custom Whitebalance PC-2", 11},
        {&GPhotoWhiteBalanceCode, "Shade", -1},
        {&GPhotoQualityCode, "JPEG Basic", 1},
        {&GPhotoQualityCode, "Normal", 2},
        {&GPhotoQualityCode, "JPEG Fine", 3},
        {&GPhotoQualityCode, "Superfine", 5},
        {&GPhotoQualityCode, "NEF+Fine", -1},
        {&GPhotoQualityCode, "RAW", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.codeOf(c.label), c.code) << c.label;
}

// Codes run downwards around 0x18 for zero, eight to a full step, with thirds rounded to the
// nearest eighth. +1/3 gives 24 - 2.67 = 21.33, so 0x15; +0.5 gives 24 - 4 = 20, so 0x14. A label
// such as "+2.7" counts as 2 2/3: 24 - 21.33 = 2.67, so 0x03, where the literal 2.7 would round to
// 2. Decimal commas, fractions and a trailing "EV" are read; values beyond 3 steps and other text
// give -1.
TEST(GPhotoCameraSdkTest, ExposureCompensationReadsInThirdsAndHalvesOfAStep)
{
    struct Case {
        const char* label;
        int code;
    };
    const Case cases[] = {
        {"+3", 0x00},  {"+2.7", 0x03}, {"+2.5", 0x04}, {"2 1/3", 0x05}, {"+2", 0x08},
        {"1.7", 0x0B}, {"+1.5", 0x0C}, {"+1.3", 0x0D}, {"1", 0x10},     {"0.7", 0x13},
        {"0.5", 0x14}, {"+1/3", 0x15}, {"0", 0x18},    {"-0,3", 0x1B},  {"-0.5", 0x1C},
        {"-0.667", 0x1D}, {"-1", 0x20}, {"-1 1/3", 0x23}, {"-1.5", 0x24}, {"-1.7", 0x25},
        {"-2", 0x28},  {"-2.3", 0x2B}, {"-2.5", 0x2C}, {"-2.7", 0x2D},  {"-3 EV", 0x30},
        {"+3.3", -1},  {"-4", -1},     {"", -1},       {"Auto", -1},    {"1 stop", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GPhotoExposureCode(std::string(c.label)), c.code) << c.label;
}

// Pins both sides of the upper limit: 26% is still state 1 and 25% is already 2, while 10% belongs
// to 3. An empty level reads as 1, so a camera that reports nothing raises no low state.
TEST(GPhotoCameraSdkTest, TheBatteryLevelReadsAsAState)
{
    struct Case {
        const char* level;
        int state;
    };
    const Case cases[] = {{"100%", 1}, {"26%", 1}, {"25%", 2}, {"10%", 3}, {"0%", 3},
                          {"Full", 1}, {"Low", 2}, {"Empty", 3}, {"", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GPhotoBatteryState(c.level), c.state) << c.level;
}

// The setting is compared as a whole word, ignoring case and surrounding blanks. Anything else,
// including an empty text or "simulator", selects the libgphoto2 backend.
TEST(GPhotoCameraSdkTest, TheSettingSimulatedChoosesTheSimulatedSdk)
{
    struct Case {
        const char* setting;
        bool gphoto;
    };
    const Case cases[] = {{"", true}, {"gphoto2", true}, {"simulated", false},
                          {" Simulated ", false}, {"simulator", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCameraSdk(c.setting) == GPhotoCameraSdk(), c.gphoto) << c.setting;
    // The loop shows merely that "simulated" does not give the libgphoto2 instance; this pins down
    // that the result in this test program is null, so a caller must be ready for it.
    EXPECT_EQ(ChooseCameraSdk("simulated"), nullptr);
}

} // namespace
