// The simulated SDK keeps the data layouts the camera library reads by byte offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "DemoCameraSdk.h"
#include "SimulatedCameraSdk.h"

namespace {

// Copies through memcpy, so the offset need not be aligned, and reads in the host's byte order.
// Nothing checks the bounds: at + 2 must not exceed b.size().
uint16_t At16(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

uint32_t At32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(SimulatedCameraSdkTest, TheDeviceListIsACountAndRecordsWithTheNameAtByte1024)
{
    TSimulatedCameraSdk sdk;
    sdk.AddDevice("PowerShot A620");
    sdk.AddDevice("Ёлка");
    // Too small on purpose: the call must fail and still write back the size it needs, which then
    // sizes the real buffer.
    prUInt32 size = 10;
    std::vector<uint8_t> small(size);
    EXPECT_EQ(sdk.GetDeviceList(&size, small.data()), prINSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 4 + 2 * prDEVICE_RECORD_SIZE);
    std::vector<uint8_t> list(size);
    ASSERT_EQ(sdk.GetDeviceList(&size, list.data()), prOK);
    EXPECT_EQ(At32(list, 0), 2u);
    struct Case {
        size_t record;
        std::u16string name;
    };
    for (const Case& c : {Case{0, u"PowerShot A620"}, Case{1, u"Ёлка"}}) {
        // The leading 4 skips the count; record 1 begins one prDEVICE_RECORD_SIZE after record 0.
        const size_t at = 4 + c.record * prDEVICE_RECORD_SIZE + prDEVICE_NAME_OFFSET;
        std::u16string name;
        for (size_t i = 0; At16(list, at + 2 * i); ++i)
            name.push_back(char16_t(At16(list, at + 2 * i)));
        EXPECT_EQ(name, c.name);
    }
}

// The context is the address of the test's vector. The event's first four bytes give its whole
// length, themselves included, and the bytes are copied so that they can be examined after the
// callback has returned.
prResponse RecordEvent(prHandle, prContext context, prVoid* event)
{
    auto* records = reinterpret_cast<std::vector<std::vector<uint8_t>>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(event);
    uint32_t length;
    std::memcpy(&length, bytes, 4);
    records->emplace_back(bytes, bytes + length);
    return prOK;
}

TEST(SimulatedCameraSdkTest, EventsArePtpContainersWithCodeParameterAndBatteryByte)
{
    TSimulatedCameraSdk sdk;
    sdk.AddDevice("A620");
    prUInt32 size = 4 + prDEVICE_RECORD_SIZE;
    std::vector<uint8_t> list(size);
    ASSERT_EQ(sdk.GetDeviceList(&size, list.data()), prOK);
    prHandle camera = 0;
    ASSERT_EQ(sdk.CreateCameraObject(list.data() + 4, &camera), prOK);
    std::vector<std::vector<uint8_t>> records;
    ASSERT_EQ(sdk.SetEventCallBack(camera, reinterpret_cast<prContext>(&records), &RecordEvent), prOK);
    // Same order as the cases below. The records are counted without a wait, so the callback has
    // to have run by the time LoseCamera returns.
    sdk.Rotate(3);
    sdk.ReportBattery(2);
    sdk.LoseCamera();
    struct Case {
        uint16_t code;
        uint32_t parameter;
        uint8_t battery;
    };
    // Rotation carries its value in the parameter at byte 12; the battery level goes into byte 16
    // and leaves the parameter 0.
    const Case cases[] = {{prPTP_EVENT_ROTATION, 3, 0}, {prPTP_EVENT_BATTERY, 0, 2},
                          {prPTP_EVENT_CAMERA_LOST, 0, 0}};
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_GE(records[i].size(), 17u);
        EXPECT_EQ(At16(records[i], 6), cases[i].code);
        EXPECT_EQ(At32(records[i], 12), cases[i].parameter);
        EXPECT_EQ(records[i][16], cases[i].battery);
    }
}

TEST(SimulatedCameraSdkTest, PropertyDescriptorsHaveTheirFieldsWhereThePtpDatasetPutsThem)
{
    TSimulatedCameraSdk sdk;
    TSimulatedCameraSdk::TProperty flash;
    flash.values = {0, 1, 2};
    flash.current = 1;
    sdk.SetProperty(prPTP_DEV_PROP_STROBE_SETTING, flash);
    // A null buffer with size 0 only asks how many bytes are needed.
    prUInt32 size = 0;
    EXPECT_EQ(sdk.GetDevicePropDesc(1, prPTP_DEV_PROP_STROBE_SETTING, &size, nullptr),
              prINSUFFICIENT_BUFFER);
    std::vector<uint8_t> d(size);
    ASSERT_EQ(sdk.GetDevicePropDesc(1, prPTP_DEV_PROP_STROBE_SETTING, &size, d.data()), prOK);
    EXPECT_EQ(At16(d, 0), prPTP_DEV_PROP_STROBE_SETTING);
    EXPECT_EQ(d[4], 1);  // settable
    EXPECT_EQ(d[6], 1);  // current
    EXPECT_EQ(d[7], 2);  // an enumeration
    // The count is at byte 8 and the one-byte values run from byte 10 to the end, so three values
    // make a descriptor of 13 bytes.
    EXPECT_EQ(At16(d, 8), 3);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 10, d.end()), (std::vector<uint8_t>{0, 1, 2}));

    std::vector<uint8_t> zoom(1024);
    size = 1024;
    ASSERT_EQ(sdk.GetDevicePropDesc(1, prPTP_DEV_PROP_ZOOM_POS, &size, zoom.data()), prOK);
    // Two-byte default and current values, starting at byte 5, push the form flag from byte 7 to
    // byte 9. Minimum 0, maximum 8 and step 1 follow, two bytes each.
    EXPECT_EQ(zoom[9], 1); // a range
    EXPECT_EQ(At16(zoom, 10), 0);
    EXPECT_EQ(At16(zoom, 12), 8);
    EXPECT_EQ(At16(zoom, 14), 1);
}

} // namespace

// --- the demo's camera ---------------------------------------------------------------------

namespace {
// Filled by TakeFrame and read by the waiting test; m guards frames, and cv reports each new one.
struct TFrames {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> frames;
};
prResponse TakeFrame(prHandle, prContext context, prUInt32 size, prVoid* data)
{
    auto* f = reinterpret_cast<TFrames*>(context);
    std::lock_guard lock(f->m);
    f->frames.emplace_back(static_cast<const char*>(data), size);
    f->cv.notify_all();
    return prOK;
}
struct TDownload {
    std::string bytes;
};
prResponse TakeChunk(prHandle, prObjectHandle, prContext context, prProgress* progress)
{
    // The photograph may come in several calls. Only data messages carry bytes to keep, and they
    // are appended in the order of arrival.
    if (progress->lMessage == prMSG_DATA)
        reinterpret_cast<TDownload*>(context)->bytes.append(reinterpret_cast<const char*>(progress->pbData),
                                                             progress->lLength);
    return prOK;
}
// Global because TakeEvent is registered with a context of 0. Zero means that no release has been
// reported yet.
prObjectHandle released = 0;
prResponse TakeEvent(prHandle, prContext, prVoid* data)
{
    uint16_t code;
    std::memcpy(&code, static_cast<uint8_t*>(data) + 6, 2);
    if (code == prPTP_EVENT_RELEASED_OBJECT)
        std::memcpy(&released, static_cast<uint8_t*>(data) + 12, 4);
    return prOK;
}
} // namespace

TEST(DemoCameraSdkTest, OneCameraWhoseViewfinderMovesAndWhoseReleaseGivesAPhotograph)
{
    TDemoCameraSdk sdk;
    prUInt32 size = 4 + prDEVICE_RECORD_SIZE;
    std::vector<uint8_t> list(size);
    ASSERT_EQ(sdk.GetDeviceList(&size, list.data()), prOK);
    ASSERT_EQ(At32(list, 0), 1u);
    prHandle camera = 0;
    ASSERT_EQ(sdk.CreateCameraObject(list.data() + 4, &camera), prOK);
    ASSERT_EQ(sdk.SetEventCallBack(camera, 0, TakeEvent), prOK);
    TFrames frames;
    ASSERT_EQ(sdk.StartViewFinder(camera, reinterpret_cast<prContext>(&frames), TakeFrame), prOK);
    {
        // The wait gives up the mutex so that TakeFrame can add frames, and its predicate also
        // counts frames that came earlier. The block ends the lock before TermViewFinder, so a
        // callback waiting for the mutex can finish.
        std::unique_lock lock(frames.m);
        ASSERT_TRUE(frames.cv.wait_for(lock, std::chrono::seconds(20), [&] { return frames.frames.size() >= 2; }));
        EXPECT_EQ(frames.frames[0].substr(0, 2), "\xFF\xD8") << "JPEG frames";
        EXPECT_NE(frames.frames[0], frames.frames[1]) << "the picture moves";
    }
    // TakeFrame writes into frames, a local that is destroyed before sdk, so the viewfinder has to
    // stop first.
    ASSERT_EQ(sdk.TermViewFinder(camera), prOK);
    ASSERT_EQ(sdk.Release(camera), prOK);
    // Read without a wait: the event with the object's handle must arrive before Release returns.
    ASSERT_NE(released, 0u);
    TDownload download;
    ASSERT_EQ(sdk.GetReleasedData(camera, released, prPTP_FULL_VIEW_RELEASED, 1 << 20,
                                  reinterpret_cast<prContext>(&download), TakeChunk),
              prOK);
    EXPECT_EQ(download.bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_GT(download.bytes.size(), 10000u);
    EXPECT_EQ(sdk.DestroyCameraObject(camera), prOK);
}
