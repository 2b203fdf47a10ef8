// The camera object's device properties: zoom, image size, quality, rotation, and the
// flash, exposure-compensation and white-balance modes offered under fixed names.
#include <algorithm>
#include <cstring>

#include "BelmoxLog.h"
#include "Dialogs.h"
#include "classDCamera.h"

namespace {

struct TModeText {
    uint8_t code;
    const char* text;
};

const TModeText FlashModes[] = {{0, "Off"},
                                {1, "Auto"},
                                {2, "On"},
                                {3, "Red Eye Suppression"},
                                {4, "Low-speed Synchronization"},
                                {5, "Auto + Red Eye Suppression"},
                                {6, "On + Red Eye Suppression"}};

const TModeText ExposureModes[] = {
    {0x00, "+3"},       {0x03, "+2 (2/3)"}, {0x04, "+2 (1/2)"}, {0x05, "+2 (1/3)"}, {0x08, "+2"},
    {0x0B, "+1 (2/3)"}, {0x0C, "+1 (1/2)"}, {0x0D, "+1 (1/3)"}, {0x10, "+1"},       {0x13, "+2/3"},
    {0x14, "+1/2"},     {0x15, "+1/3"},     {0x18, "0"},        {0x1B, "-1/3"},     {0x1C, "-1/2"},
    {0x1D, "-2/3"},     {0x20, "-1"},       {0x23, "-1 (1/3)"}, {0x24, "-1 (1/2)"}, {0x25, "-1 (2/3)"},
    {0x28, "-2"},       {0x2B, "-2 (1/3)"}, {0x2C, "-2 (1/2)"}, {0x2D, "-2 (2/3)"}, {0x30, "-3"}};

const TModeText WhiteBalanceModes[] = {{0, "Авто"},
                                       {1, "Дневной свет"},
                                       {2, "Облачно"},
                                       {3, "Накаливания"},
                                       {4, "Флюорисцент"},
                                       {6, "Ручной"},
                                       {7, "Флюорисцент H"},
                                       {9, "Color Temperature"},
                                       {10, "Custom White Balance PC-1"},
                                       {11, "Custom White Balance PC-2"},
                                       {12, "Custom White Balance PC-3"},
                                       {13, "Missing number"},
                                       {14, "Fluorescent H"},
                                       {255, "Invalid or the setting is not changed"}};

constexpr size_t DescriptorBuffer = 1024;
// Descriptor offsets of a one-byte property.
constexpr size_t GetSetAt = 4, CurrentAt = 6, FormAt = 7, CountAt = 8, ValuesAt = 10;
constexpr uint8_t FormRange = 1, FormEnumeration = 2;
constexpr prUInt32 MaxDescriptorSize = 0x20000;

uint16_t Get16(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

void ShowCameraError(const char* text) { MessageBox(text, "Камера", MB_OK | MB_ICONERROR); }

} // namespace

struct CDCamera::TListKind {
    prUInt16 property;
    const TModeText* modes;
    size_t count;
    unsigned long askSite, againSite, setSite;
    const char* askText;
    const char* setText;
    const char* setFailed; // null: a failure shows nothing
    bool zeroWithoutMatch;
};

namespace {

template <size_t N> constexpr size_t Count(const TModeText (&)[N]) { return N; }

} // namespace

static const CDCamera::TListKind FlashKind = {
    prPTP_DEV_PROP_STROBE_SETTING, FlashModes, Count(FlashModes), 1295, 1302, 1273,
    "prErr = PR_GetDevicePropDesc( gCameraHandle, prPTP_DEV_PROP_STROBE_SETTING, &BufferSize, "
    "(prVoid*)pBuffer)",
    "prErr = PR_SetDevicePropValue( gCameraHandle, prPTP_DEV_PROP_STROBE_SETTING, "
    "sizeof(flashMode), (prVoid*)&flashMode)",
    nullptr, true};
static const CDCamera::TListKind ExposureKind = {
    prPTP_DEV_PROP_EXPOSURE_COMP, ExposureModes, Count(ExposureModes), 1153, 1160, 1115,
    "prErr = PR_GetDevicePropDesc( gCameraHandle, prPTP_DEV_PROP_EXPOSURE_COMP, &BufferSize, "
    "(prVoid*)pBuffer)",
    "prErr = PR_SetDevicePropValue( gCameraHandle, prPTP_DEV_PROP_EXPOSURE_COMP, BufferSize, "
    "(prVoid*)(&value))",
    "Управление компенсацией выдержки не поддерживается", false};
static const CDCamera::TListKind WhiteBalanceKind = {
    prPTP_DEV_PROP_WB_SETTING, WhiteBalanceModes, Count(WhiteBalanceModes), 1212, 1219, 1136,
    "prErr = PR_GetDevicePropDesc( gCameraHandle, prPTP_DEV_PROP_WB_SETTING, &BufferSize, "
    "(prVoid*)pBuffer)",
    "prErr = PR_SetDevicePropValue( gCameraHandle, prPTP_DEV_PROP_WB_SETTING, BufferSize, "
    "(prVoid*)(&value))",
    "Управление балансом белого не поддерживается", false};

// --- zoom ------------------------------------------------------------------------------

void CDCamera::ReadZoomRange()
{
    uint8_t buffer[DescriptorBuffer] = {};
    prUInt32 size = sizeof buffer;
    LogStart(863, "prErr = PR_GetDevicePropDesc(gCameraHandle, code, &BufferSize, (prVoid*) pBuffer)");
    prErr = PR_GetDevicePropDesc(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, &size, buffer);
    LogStop(863, prErr);
    // The two-byte zoom: form flag at 9, minimum, maximum and step from 10.
    if (prErr != prOK || Get16(buffer) != prPTP_DEV_PROP_ZOOM_POS || buffer[9] != FormRange)
        return;
    zoomAvailable_ = buffer[GetSetAt] == 1;
    if (zoomAvailable_) {
        zoomMax_ = Get16(buffer + 12);
        zoomStep_ = Get16(buffer + 14);
    }
}

int CDCamera::GetZoomPos()
{
    uint16_t value = 0;
    prUInt32 size = sizeof value;
    LogStart(924, "prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, "
                  "&BufferSize, (prVoid*) (&value))");
    prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, &size, &value);
    LogStop(924, prErr);
    return prErr == prOK ? value : -1;
}

int CDCamera::SetZoomPos(int pos)
{
    // A position the camera cannot take is refused before anything is sent.
    if (!zoomAvailable_ || pos < 0 || pos > zoomMax_)
        return -1;
    uint16_t value = uint16_t(pos);
    LogStart(935, "prErr = PR_SetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, "
                  "sizeof(prUInt16), (prVoid*)&value)");
    prErr = PR_SetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, sizeof value, &value);
    LogStop(935, prErr);
    if (prErr != prOK)
        return -1;
    value = 0;
    prUInt32 size = sizeof value;
    LogStart(939, "prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, "
                  "&BufferSize, (prVoid*) (&value))");
    prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ZOOM_POS, &size, &value);
    LogStop(939, prErr);
    if (prErr != prOK || value != pos)
        return -1;
    Settings.zoompozition = value;
    return pos;
}

// --- image size and quality ------------------------------------------------------------

bool CDCamera::ReadImageSizes()
{
    imageSizes_.clear();
    uint8_t buffer[DescriptorBuffer] = {};
    prUInt32 size = sizeof buffer;
    LogStart(1011, "prErr = PR_GetDevicePropDesc(gCameraHandle, code, &BufferSize, (prVoid*)pBuffer)");
    prErr = PR_GetDevicePropDesc(gCameraHandle, prPTP_DEV_PROP_IMAGE_SIZE, &size, buffer);
    LogStop(1011, prErr);
    // Only an enumeration lists sizes; its count is bounded by the buffer it came in.
    if (prErr != prOK || buffer[GetSetAt] != 1 || buffer[FormAt] != FormEnumeration)
        return false;
    const size_t count = std::min<size_t>(Get16(buffer + CountAt), DescriptorBuffer - ValuesAt);
    imageSizes_.assign(buffer + ValuesAt, buffer + ValuesAt + count);
    return true;
}

bool CDCamera::SetImageSize(int index)
{
    if (imageSizes_.empty()) {
        ShowCameraError("Не удалось установить указанный размер фотографии в камере\n- список "
                        "доступных режимов пуст.\nБудет использован текущий");
        return false;
    }
    if (index < 0 || index >= int(imageSizes_.size())) {
        ShowCameraError("Параметр размера фотографии выходит за границы\nсписка допустимых "
                        "режимов\nБудет использован текущий");
        return false;
    }
    uint8_t value = imageSizes_[index];
    LogStart(1060, "prErr = PR_SetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_IMAGE_SIZE, "
                   "sizeof(value), (prVoid*)&value)");
    prErr = PR_SetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_IMAGE_SIZE, 1, &value);
    LogStop(1060, prErr);
    if (prErr != prOK)
        return false;
    value = 0;
    prUInt32 size = 1;
    LogStart(1064, "prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_IMAGE_SIZE, "
                   "&BufferSize, (prVoid*) (&value))");
    prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_IMAGE_SIZE, &size, &value);
    LogStop(1064, prErr);
    return prErr == prOK && value == imageSizes_[index];
}

int CDCamera::SetQuality()
{
    uint8_t value = 3;
    LogStart(578, "prErr = PR_SetDevicePropValue( gCameraHandle, prPTP_DEV_PROP_COMP_QUALITY, "
                  "sizeof(value), (prVoid*)&value )");
    prErr = PR_SetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_COMP_QUALITY, 1, &value);
    LogStop(578, prErr);
    if (prErr != prOK)
        return prErr;
    value = 0;
    prUInt32 size = 1;
    LogStart(584, "prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_COMP_QUALITY, "
                  "&BufferSize, (prVoid*) (&value))");
    prErr = PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_COMP_QUALITY, &size, &value);
    LogStop(584, prErr);
    if (prErr != prOK)
        return prErr;
    return value == 3 ? 0 : 7;
}

uint32_t CDCamera::GetRotation(int& rotation)
{
    uint16_t value = 0;
    prUInt32 size = sizeof value;
    LogStart(1098, "prErr = PR_GetDevicePropValue( gCameraHandle, prPTP_DEV_PROP_ROTATION_ANGLE, "
                   "&BufferSize, (prVoid*)(&value))");
    const prResponse answer =
        PR_GetDevicePropValue(gCameraHandle, prPTP_DEV_PROP_ROTATION_ANGLE, &size, &value);
    LogStop(1098, answer);
    if (answer == prOK)
        rotation = value;
    return answer;
}

// --- the three lists -------------------------------------------------------------------

void CDCamera::FillList(const TListKind& kind, std::vector<std::string>& list, int& index)
{
    prUInt32 size = 0;
    LogStart(kind.askSite, kind.askText);
    prResponse answer = PR_GetDevicePropDesc(gCameraHandle, kind.property, &size, nullptr);
    LogStop(kind.askSite, answer);
    prErr = answer;
    if ((answer & prERROR_ERRORID_MASK) != prINSUFFICIENT_BUFFER || size < ValuesAt ||
        size > MaxDescriptorSize)
        return;
    std::vector<uint8_t> buffer(size);
    prUInt32 asked = size;
    LogStart(kind.againSite, kind.askText);
    prErr = PR_GetDevicePropDesc(gCameraHandle, kind.property, &asked, buffer.data());
    LogStop(kind.againSite, prErr);
    if (prErr != prOK || buffer[FormAt] != FormEnumeration)
        return;
    index = -1;
    list.clear();
    const uint8_t current = buffer[CurrentAt];
    const size_t count = std::min<size_t>(Get16(buffer.data() + CountAt), size - ValuesAt);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t value = buffer[ValuesAt + i];
        const TModeText* mode = std::find_if(kind.modes, kind.modes + kind.count,
                                             [&](const TModeText& m) { return m.code == value; });
        if (mode == kind.modes + kind.count)
            continue;
        list.push_back(mode->text);
        if (value == current)
            index = int(list.size()) - 1;
    }
}

int CDCamera::SetByText(const TListKind& kind, const std::string& text)
{
    const TModeText* mode = std::find_if(kind.modes, kind.modes + kind.count,
                                         [&](const TModeText& m) { return text == m.text; });
    if (mode == kind.modes + kind.count)
        return kind.zeroWithoutMatch ? 0 : int(prErr);
    uint8_t value = mode->code;
    LogStart(kind.setSite, kind.setText);
    prErr = PR_SetDevicePropValue(gCameraHandle, kind.property, 1, &value);
    LogStop(kind.setSite, prErr);
    if (prErr != prOK && kind.setFailed)
        MessageBox(kind.setFailed, "", MB_OK);
    return prErr;
}

void CDCamera::FillFlashList(std::vector<std::string>& list, int& index) { FillList(FlashKind, list, index); }
void CDCamera::FillExposureList(std::vector<std::string>& list, int& index)
{
    FillList(ExposureKind, list, index);
}
void CDCamera::FillWhiteBalanceList(std::vector<std::string>& list, int& index)
{
    FillList(WhiteBalanceKind, list, index);
}
int CDCamera::SetFlashMode(const std::string& text) { return SetByText(FlashKind, text); }
int CDCamera::SetExposureComp(const std::string& text) { return SetByText(ExposureKind, text); }
int CDCamera::SetWhiteBalance(const std::string& text) { return SetByText(WhiteBalanceKind, text); }
