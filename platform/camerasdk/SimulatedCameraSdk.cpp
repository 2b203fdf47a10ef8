/*
 * Plays the camera SDK in memory, following a scenario that sets devices, answers, hangs, pictures
 * and properties. Each SDK call takes the one mutex, enters through SIM_ENTER, which records it,
 * may hold it and may answer with a preset code, and only then does its own work on the shared
 * maps. The camera's side runs the other way: frames and events are handed to the callbacks the
 * calls have registered, with the mutex released, so that a callback may call the SDK again. A
 * release stores a picture under a new object number, announces it by an event according to the
 * scenario, and the download later looks it up by that number.
 */
#include "SimulatedCameraSdk.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <QString>

namespace {

// Indexed by the numeric value of TSdkCall, so the order here has to follow the enumeration. The
// trace stores these texts, and CallCount and WaitForCall search for them.
const char* const CallNames[] = {
    "PR_StartSDK", "PR_FinishSDK", "PR_GetDeviceList", "PR_CreateCameraObject",
    "PR_DestroyCameraObject", "PR_ConnectCamera", "PR_DisconnectCamera", "PR_SetEventCallBack",
    "PR_ClearEventCallBack", "PR_InitiateReleaseControl", "PR_TerminateReleaseControl",
    "PR_RC_StartViewFinder", "PR_RC_TermViewFinder", "PR_RC_DoAeAfAwb", "PR_RC_Release",
    "PR_RC_FocusLock", "PR_RC_GetReleasedData", "PR_RC_GetChangedReleaseParamesList",
    "PR_GetDevicePropDesc", "PR_GetDevicePropValue", "PR_SetDevicePropValue"};

// The copy keeps the host's byte order and works at any address, which matters because fields in
// the records need not be aligned for their type.
void Put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void Put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

} // namespace

const char* SdkCallName(TSdkCall call) { return CallNames[int(call)]; }

// Counts a call as inside the SDK for its whole length, so the destructor can wait for it.
class TSimulatedCameraSdk::TInside {
public:
    // Must be constructed with the lock held, since inside_ is guarded by it, and after the lock
    // variable, so that it is destroyed first, while the lock object still exists.
    TInside(TSimulatedCameraSdk& sdk, std::unique_lock<std::mutex>& lock) : sdk_(sdk), lock_(lock)
    {
        ++sdk_.inside_;
    }
    ~TInside()
    {
        // Release and GetReleasedData let go of the mutex midway, so it may have to be taken again
        // before the count changes. The notification wakes the SDK's destructor, which waits for
        // the count to reach zero.
        if (!lock_.owns_lock())
            lock_.lock();
        --sdk_.inside_;
        sdk_.cv_.notify_all();
    }

private:
    TSimulatedCameraSdk& sdk_;
    std::unique_lock<std::mutex>& lock_;
};

TSimulatedCameraSdk::TSimulatedCameraSdk()
{
    // Sets only the list and the current value; size, form and the other fields keep TProperty's
    // defaults.
    auto enumeration = [](std::vector<uint16_t> values, uint16_t current) {
        TProperty p;
        p.values = std::move(values);
        p.current = current;
        return p;
    };
    TProperty zoom;
    zoom.size = 2;
    zoom.form = 1;
    zoom.maximum = 8;
    zoom.step = 1;
    properties_[prPTP_DEV_PROP_ZOOM_POS] = zoom;
    properties_[prPTP_DEV_PROP_IMAGE_SIZE] = enumeration({0, 1, 2, 3, 4, 5}, 0);
    properties_[prPTP_DEV_PROP_COMP_QUALITY] = enumeration({1, 2, 3, 5}, 2);
    properties_[prPTP_DEV_PROP_STROBE_SETTING] = enumeration({0, 1, 2, 3, 5}, 1);
    properties_[prPTP_DEV_PROP_WB_SETTING] = enumeration({0, 1, 2, 3, 4, 6, 7}, 0);
    std::vector<uint16_t> exposure;
    for (uint16_t code : {0x00, 0x03, 0x04, 0x05, 0x08, 0x0B, 0x0C, 0x0D, 0x10, 0x13, 0x14, 0x15, 0x18,
                          0x1B, 0x1C, 0x1D, 0x20, 0x23, 0x24, 0x25, 0x28, 0x2B, 0x2C, 0x2D, 0x30})
        exposure.push_back(code);
    // The 25 codes run from 0x00 to 0x30, and the initial 0x18 is the thirteenth, the middle of
    // the list.
    properties_[prPTP_DEV_PROP_EXPOSURE_COMP] = enumeration(exposure, 0x18);
    TProperty rotation;
    rotation.size = 2;
    // Read-only: SetDevicePropValue answers prERROR_NOT_SUPPORTED for it, as it does for a code
    // that is not in the table. Form 0 means that its description ends without a range or a list.
    rotation.settable = false;
    rotation.form = 0;
    properties_[prPTP_DEV_PROP_ROTATION_ANGLE] = rotation;
}

void TSimulatedCameraSdk::SetProperty(uint16_t code, TProperty property)
{
    std::lock_guard lock(m_);
    properties_[code] = std::move(property);
}

void TSimulatedCameraSdk::RemoveProperty(uint16_t code)
{
    std::lock_guard lock(m_);
    properties_.erase(code);
}

// Returns a copy, so changing it has no effect until it is passed to SetProperty. An unknown code
// gives a default TProperty, which looks the same as a property stored with the defaults.
TSimulatedCameraSdk::TProperty TSimulatedCameraSdk::Property(uint16_t code) const
{
    std::lock_guard lock(m_);
    auto found = properties_.find(code);
    return found == properties_.end() ? TProperty{} : found->second;
}

TSimulatedCameraSdk::~TSimulatedCameraSdk()
{
    std::vector<std::thread> late;
    {
        std::unique_lock lock(m_);
        // Setting closing_ frees held calls and cuts short the wait of late release events. The
        // mutex is given up inside the wait below, so those calls can run to their end and count
        // themselves out.
        closing_ = true;
        hung_.clear();
        cv_.notify_all();
        cv_.wait(lock, [&] { return inside_ == 0; });
        late.swap(late_);
    }
    // Joined without the mutex: a late thread needs it to wake from its timed wait and again in
    // RaiseEvent, so joining under the lock would deadlock.
    for (std::thread& t : late)
        t.join();
}

// --- the scenario ----------------------------------------------------------------------

void TSimulatedCameraSdk::AddDevice(const std::string& model)
{
    std::lock_guard lock(m_);
    devices_.push_back(QString::fromStdString(model).toStdU16String());
}

// Changes only the count written at the head of the list, not the number of records or the buffer
// size asked for. With one device and a claim of 5, the list is still 1112 bytes long. A negative
// count brings the real number back.
void TSimulatedCameraSdk::ClaimDeviceCount(int64_t count)
{
    std::lock_guard lock(m_);
    claimedDevices_ = count;
}

void TSimulatedCameraSdk::LeaveNamesUnterminated(bool on)
{
    std::lock_guard lock(m_);
    unterminated_ = on;
}

// The code stays in force for each later call of this kind. Setting prOK restores the normal
// behaviour, because SIM_ENTER returns early only for a nonzero answer.
void TSimulatedCameraSdk::SetAnswer(TSdkCall call, prResponse code)
{
    std::lock_guard lock(m_);
    answers_[call] = code;
}

// Holds calls that enter from now on; one that has already passed Enter is not affected. Held
// calls stay blocked until ReleaseHangs or the destructor.
void TSimulatedCameraSdk::Hang(TSdkCall call)
{
    std::lock_guard lock(m_);
    hung_.insert(call);
}

void TSimulatedCameraSdk::ReleaseHangs()
{
    std::lock_guard lock(m_);
    hung_.clear();
    cv_.notify_all();
}

// The picture is copied at each Release, so it serves every later release until it is replaced,
// while pictures already released keep their own bytes.
void TSimulatedCameraSdk::SetNextPhoto(std::string jpeg)
{
    std::lock_guard lock(m_);
    nextPhoto_ = std::move(jpeg);
}

void TSimulatedCameraSdk::SetReleaseEvent(TReleaseEvent when, unsigned lateMs)
{
    std::lock_guard lock(m_);
    releaseEvent_ = when;
    lateMs_ = lateMs;
}

void TSimulatedCameraSdk::SetDownloadPlan(TDownloadPlan plan)
{
    std::lock_guard lock(m_);
    plan_ = plan;
}

void TSimulatedCameraSdk::ClaimChangedCount(int64_t count)
{
    std::lock_guard lock(m_);
    claimedChanged_ = count;
}

// --- the camera's side -----------------------------------------------------------------

bool TSimulatedCameraSdk::PushFrame(const std::string& jpeg)
{
    prViewFinderCB* callback = nullptr;
    prContext context = 0;
    prHandle handle = 0;
    {
        std::lock_guard lock(m_);
        // The loop does not stop at the first match, so with several viewfinders running the one
        // with the highest handle gets the frame.
        for (auto& [h, camera] : cameras_)
            if (camera.viewFinder) {
                callback = camera.viewFinder;
                context = camera.viewFinderContext;
                handle = h;
            }
    }
    if (!callback)
        return false;
    // The callback receives a writable pointer, so it is given a copy rather than the caller's
    // constant string. The copy lives only until this method returns.
    std::string bytes = jpeg;
    callback(handle, context, prUInt32(bytes.size()), bytes.data());
    return true;
}

void TSimulatedCameraSdk::RaiseEvent(uint16_t code, uint32_t parameter, uint32_t second)
{
    prSetEventCB* callback = nullptr;
    prContext context = 0;
    prHandle handle = 0;
    {
        std::lock_guard lock(m_);
        for (auto& [h, camera] : cameras_)
            if (camera.eventCallBack) {
                callback = camera.eventCallBack;
                context = camera.eventContext;
                handle = h;
            }
    }
    // Without a registered callback the event is dropped, not kept for a later one.
    if (!callback)
        return;
    // The 20 bytes hold the length at 0, the container type at 4, the code at 6, the parameter at
    // 12 and the second value at 16; bytes 8 to 11 stay zero. ReportBattery(3) thus puts 3 at
    // offset 16, in the first byte on a little-endian host.
    uint8_t record[prEVENT_RECORD_SIZE] = {};
    Put32(record, prEVENT_RECORD_SIZE);
    Put16(record + 4, 4); // an event container
    Put16(record + 6, code);
    Put32(record + 12, parameter);
    Put32(record + 16, second);
    callback(handle, context, record);
}

void TSimulatedCameraSdk::LoseCamera() { RaiseEvent(prPTP_EVENT_CAMERA_LOST, 0); }
void TSimulatedCameraSdk::ReportBattery(uint8_t state) { RaiseEvent(prPTP_EVENT_BATTERY, 0, state); }
void TSimulatedCameraSdk::Rotate(uint32_t code) { RaiseEvent(prPTP_EVENT_ROTATION, code); }

// The list is stored before the event goes out, so a callback that asks for the changed parameters
// at once already reads the new codes. The block ends first because RaiseEvent takes the same
// mutex, which is not recursive.
void TSimulatedCameraSdk::ChangeReleaseParams(const std::vector<uint16_t>& codes)
{
    {
        std::lock_guard lock(m_);
        changed_ = codes;
    }
    RaiseEvent(prPTP_EVENT_RELEASE_PARAMS, 0);
}

// --- what happened ---------------------------------------------------------------------

std::vector<std::string> TSimulatedCameraSdk::Trace() const
{
    std::lock_guard lock(m_);
    return trace_;
}

void TSimulatedCameraSdk::ClearTrace()
{
    std::lock_guard lock(m_);
    trace_.clear();
}

int TSimulatedCameraSdk::CallCount(TSdkCall call) const
{
    std::lock_guard lock(m_);
    return int(std::count(trace_.begin(), trace_.end(), SdkCallName(call)));
}

// Looks at the whole trace, so a call made before the wait began counts too and gives true at
// once; ClearTrace first to wait for a fresh one. A held call is seen as well, as it is recorded
// before it blocks. False means the time ran out.
bool TSimulatedCameraSdk::WaitForCall(TSdkCall call, unsigned timeoutMs)
{
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::find(trace_.begin(), trace_.end(), SdkCallName(call)) != trace_.end();
    });
}

bool TSimulatedCameraSdk::ViewFinderOn() const
{
    std::lock_guard lock(m_);
    return std::any_of(cameras_.begin(), cameras_.end(),
                       [](const auto& c) { return c.second.viewFinder != nullptr; });
}

// Counts the objects created and not yet destroyed; disconnecting a camera or finishing the SDK
// does not lower it.
int TSimulatedCameraSdk::LiveCameraObjects() const
{
    std::lock_guard lock(m_);
    return int(cameras_.size());
}

// --- the calls -------------------------------------------------------------------------

prResponse TSimulatedCameraSdk::Enter(TSdkCall call, std::unique_lock<std::mutex>& lock)
{
    trace_.push_back(SdkCallName(call));
    cv_.notify_all();
    cv_.wait(lock, [&] { return closing_ || !hung_.count(call); });
    auto answer = answers_.find(call);
    return answer == answers_.end() ? prOK : answer->second;
}

// Leaves lock and inside in the method's scope, so the call counts as inside until the method
// returns. A nonzero answer returns before the method's own work, so a call made to fail changes
// no camera, picture or property.
#define SIM_ENTER(call)                                   \
    std::unique_lock lock(m_);                            \
    TInside inside(*this, lock);                          \
    if (const prResponse answer = Enter(call, lock))      \
        return answer;

prResponse TSimulatedCameraSdk::StartSDK()
{
    SIM_ENTER(TSdkCall::StartSDK)
    return prOK;
}

prResponse TSimulatedCameraSdk::FinishSDK()
{
    SIM_ENTER(TSdkCall::FinishSDK)
    return prOK;
}

prResponse TSimulatedCameraSdk::GetDeviceList(prUInt32* bufferSize, prDeviceList* list)
{
    SIM_ENTER(TSdkCall::GetDeviceList)
    const uint32_t needed = 4 + uint32_t(devices_.size()) * prDEVICE_RECORD_SIZE;
    // The size is checked before list is touched, so a first call may pass no list and a size of 0
    // to learn the size. Two devices need 4 + 2 * 1108 = 2220 bytes.
    if (*bufferSize < needed) {
        *bufferSize = needed;
        return prINSUFFICIENT_BUFFER;
    }
    auto* out = static_cast<uint8_t*>(list);
    std::memset(out, 0, needed);
    Put32(out, uint32_t(claimedDevices_ >= 0 ? claimedDevices_ : int64_t(devices_.size())));
    for (size_t i = 0; i < devices_.size(); ++i) {
        uint8_t* record = out + 4 + i * prDEVICE_RECORD_SIZE;
        Put32(record, uint32_t(i + 1));
        std::u16string name = devices_[i];
        // The name field holds 42 units. A normal name is cut to 41 at most, and the zeroed buffer
        // supplies its terminator. An unterminated name fills all 42, padded with X, so a reader
        // that looks only for the zero would run past the record.
        name.resize(unterminated_ ? prDEVICE_NAME_UNITS
                                  : std::min<size_t>(name.size(), prDEVICE_NAME_UNITS - 1),
                    unterminated_ ? u'X' : u'\0');
        std::memcpy(record + prDEVICE_NAME_OFFSET, name.data(), name.size() * 2);
    }
    *bufferSize = needed;
    return prOK;
}

prResponse TSimulatedCameraSdk::CreateCameraObject(const prVoid* deviceRecord, prHandle* camera)
{
    SIM_ENTER(TSdkCall::CreateCameraObject)
    TCamera created;
    const auto* name = static_cast<const uint8_t*>(deviceRecord) + prDEVICE_NAME_OFFSET;
    // Stops at a zero or after 42 units, so an unterminated name is read no further than its
    // record. The caller must pass a full device record, though only the name is used and it is
    // not compared with the devices added.
    for (uint32_t i = 0; i < prDEVICE_NAME_UNITS; ++i) {
        char16_t unit;
        std::memcpy(&unit, name + 2 * i, 2);
        if (!unit)
            break;
        created.model.push_back(unit);
    }
    *camera = nextHandle_++;
    // Handles count upwards and are not used again after a destroy, so an old handle is not found
    // rather than reaching a newer camera.
    cameras_[*camera] = created;
    return prOK;
}

prResponse TSimulatedCameraSdk::DestroyCameraObject(prHandle camera)
{
    SIM_ENTER(TSdkCall::DestroyCameraObject)
    return cameras_.erase(camera) ? prOK : prERROR_INVALID_PARAMETER;
}

prResponse TSimulatedCameraSdk::ConnectCamera(prHandle camera)
{
    SIM_ENTER(TSdkCall::ConnectCamera)
    return cameras_.count(camera) ? prOK : prERROR_INVALID_PARAMETER;
}

// Only checks the handle: the camera object and its callbacks remain until they are cleared or the
// object is destroyed.
prResponse TSimulatedCameraSdk::DisconnectCamera(prHandle camera)
{
    SIM_ENTER(TSdkCall::DisconnectCamera)
    return cameras_.count(camera) ? prOK : prERROR_INVALID_PARAMETER;
}

prResponse TSimulatedCameraSdk::SetEventCallBack(prHandle camera, prContext context,
                                                 prSetEventCB* callback)
{
    SIM_ENTER(TSdkCall::SetEventCallBack)
    auto found = cameras_.find(camera);
    if (found == cameras_.end())
        return prERROR_INVALID_PARAMETER;
    // A second registration replaces the first and is answered with prOK, not
    // prCALLBACK_ALREADY_SET.
    found->second.eventCallBack = callback;
    found->second.eventContext = context;
    return prOK;
}

prResponse TSimulatedCameraSdk::ClearEventCallBack(prHandle camera)
{
    SIM_ENTER(TSdkCall::ClearEventCallBack)
    auto found = cameras_.find(camera);
    if (found == cameras_.end())
        return prERROR_INVALID_PARAMETER;
    found->second.eventCallBack = nullptr;
    return prOK;
}

prResponse TSimulatedCameraSdk::InitiateReleaseControl(prHandle camera)
{
    SIM_ENTER(TSdkCall::InitiateReleaseControl)
    return cameras_.count(camera) ? prOK : prERROR_INVALID_PARAMETER;
}

prResponse TSimulatedCameraSdk::TerminateReleaseControl(prHandle camera)
{
    SIM_ENTER(TSdkCall::TerminateReleaseControl)
    return prOK;
}

prResponse TSimulatedCameraSdk::StartViewFinder(prHandle camera, prContext context,
                                                prViewFinderCB* callback)
{
    SIM_ENTER(TSdkCall::StartViewFinder)
    auto found = cameras_.find(camera);
    if (found == cameras_.end())
        return prERROR_INVALID_PARAMETER;
    found->second.viewFinder = callback;
    found->second.viewFinderContext = context;
    return prOK;
}

prResponse TSimulatedCameraSdk::TermViewFinder(prHandle camera)
{
    SIM_ENTER(TSdkCall::TermViewFinder)
    auto found = cameras_.find(camera);
    // An unknown handle is no error here, so stopping twice, or after the camera object is gone,
    // still gives prOK.
    if (found != cameras_.end())
        found->second.viewFinder = nullptr;
    return prOK;
}

prResponse TSimulatedCameraSdk::DoAeAfAwb(prHandle camera, prUInt32 flags)
{
    SIM_ENTER(TSdkCall::DoAeAfAwb)
    return prOK;
}

prResponse TSimulatedCameraSdk::Release(prHandle camera)
{
    SIM_ENTER(TSdkCall::Release)
    const prObjectHandle object = nextObject_++;
    // Stored before any event goes out, so a callback can download the picture as soon as it hears
    // of it. In the Never case it is stored too, but its number is not announced.
    pictures_[object] = nextPhoto_;
    switch (releaseEvent_) {
    case TReleaseEvent::Early:
        // RaiseEvent takes the mutex itself, so it must be free here. The event arrives on the
        // caller's thread, before Release has returned.
        lock.unlock();
        RaiseEvent(prPTP_EVENT_RELEASED_OBJECT, object);
        break;
    case TReleaseEvent::Late:
        // The delay is copied into the thread, so a later SetReleaseEvent does not change a
        // release already made. The thread is kept in late_ for the destructor to join.
        late_.emplace_back([this, object, ms = lateMs_] {
            {
                std::unique_lock wait(m_);
                // True means that the SDK is closing, and the event is then not sent. Otherwise
                // the full delay has passed, and the block ends to free the mutex for RaiseEvent.
                if (cv_.wait_for(wait, std::chrono::milliseconds(ms), [&] { return closing_; }))
                    return;
            }
            RaiseEvent(prPTP_EVENT_RELEASED_OBJECT, object);
        });
        break;
    case TReleaseEvent::Never:
        break;
    }
    return prOK;
}

prResponse TSimulatedCameraSdk::FocusLock(prHandle camera)
{
    SIM_ENTER(TSdkCall::FocusLock)
    return prOK;
}

prResponse TSimulatedCameraSdk::GetReleasedData(prHandle camera, prObjectHandle object,
                                                prUInt16 eventCode, prUInt32 chunkSize,
                                                prContext context, prGetFileDataCB* callback)
{
    SIM_ENTER(TSdkCall::GetReleasedData)
    auto found = pictures_.find(object);
    // A chunk size of 0 has to be refused, since the loop below would never advance.
    if (found == pictures_.end() || chunkSize == 0)
        return prERROR_INVALID_PARAMETER;
    // The bytes and the plan are copied while the mutex is held, so the callbacks can run without
    // it and changes to the scenario do not affect a download under way. The picture stays stored
    // and can be fetched again.
    std::string bytes = found->second;
    const TDownloadPlan plan = plan_;
    lock.unlock();

    prProgress progress{};
    progress.lMessage = prMSG_DATA_HEADER;
    // In the header the length is that of the whole picture; in the data messages it is that of
    // the chunk. A nonzero answer from the callback ends the download at any message and becomes
    // the result.
    progress.lLength = uint32_t(bytes.size());
    if (prResponse r = callback(camera, object, context, &progress))
        return r;
    uint32_t chunks = 0;
    // With 10 bytes and a chunk size of 4, the offsets are 0, 4 and 8 and the lengths 4, 4 and 2.
    // If failAfterChunks is 1, the first chunk is delivered and the connection is lost before the
    // second.
    for (size_t offset = 0; offset < bytes.size(); offset += chunkSize, ++chunks) {
        if (chunks == plan.failAfterChunks)
            return prERROR_COMM_LOST;
        progress = {};
        progress.lMessage = prMSG_DATA;
        progress.lOffset = uint32_t(offset);
        progress.lLength = uint32_t(std::min<size_t>(chunkSize, bytes.size() - offset));
        progress.pbData = reinterpret_cast<prUInt8*>(bytes.data() + offset);
        if (prResponse r = callback(camera, object, context, &progress))
            return r;
    }
    // Catches a failure planned for just after the last chunk, which the check inside the loop
    // cannot reach: 3 in the example of 10 bytes, or 0 for an empty picture.
    if (chunks == plan.failAfterChunks)
        return prERROR_COMM_LOST;
    // Without the end message the call still answers prOK, so the caller sees a success whose
    // termination never came.
    if (plan.sendEnd) {
        progress = {};
        progress.lMessage = prMSG_TERMINATION;
        if (prResponse r = callback(camera, object, context, &progress))
            return r;
    }
    return prOK;
}

prResponse TSimulatedCameraSdk::GetChangedReleaseParamesList(prHandle camera, prUInt32* bufferSize,
                                                             prVoid* buffer)
{
    SIM_ENTER(TSdkCall::GetChangedReleaseParamesList)
    const uint32_t needed = 2 + 2 * uint32_t(changed_.size());
    // Two changed codes need 2 + 2 * 2 = 6 bytes. A claimed count alters only the leading number,
    // and reading does not empty the list.
    if (!buffer || *bufferSize < needed) {
        *bufferSize = needed;
        return prINSUFFICIENT_BUFFER;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    Put16(out, uint16_t(claimedChanged_ >= 0 ? claimedChanged_ : int64_t(changed_.size())));
    for (size_t i = 0; i < changed_.size(); ++i)
        Put16(out + 2 + 2 * i, changed_[i]);
    *bufferSize = needed;
    return prOK;
}

namespace {

// The PTP device property description: code, type, get/set, default, current, form, form data.
std::vector<uint8_t> Describe(uint16_t code, const TSimulatedCameraSdk::TProperty& p)
{
    std::vector<uint8_t> d;
    // Writes the low byte first whatever the host's order, so 0xD02A becomes 2A D0. The zoom
    // property, with 2-byte values and a range, takes 16 bytes; the rotation angle, without form
    // data, takes 10.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            d.push_back(uint8_t(v >> (8 * i)));
    };
    put(code, 2);
    put(p.size == 1 ? 0x0002 : 0x0004, 2);
    put(p.settable ? 1 : 0, 1);
    put(p.current, p.size); // the factory default
    put(p.current, p.size);
    put(p.form, 1);
    if (p.form == 1) {
        put(p.minimum, p.size);
        put(p.maximum, p.size);
        put(p.step, p.size);
    } else if (p.form == 2) {
        // A claimed count of 0 or more replaces the true one, while the values that follow stay as
        // they are, so the two can disagree.
        put(uint32_t(p.claimedCount >= 0 ? p.claimedCount : int64_t(p.values.size())), 2);
        for (uint16_t v : p.values)
            put(v, p.size);
    }
    return d;
}

// A range is checked by its bounds alone, a list by membership, and a property without a form
// takes any value.
bool Accepts(const TSimulatedCameraSdk::TProperty& p, uint16_t value)
{
    if (p.form == 1)
        return value >= p.minimum && value <= p.maximum;
    if (p.form == 2)
        return std::find(p.values.begin(), p.values.end(), value) != p.values.end();
    return true;
}

} // namespace

prResponse TSimulatedCameraSdk::GetDevicePropDesc(prHandle camera, prUInt16 code,
                                                  prUInt32* bufferSize, prVoid* buffer)
{
    SIM_ENTER(TSdkCall::GetDevicePropDesc)
    auto found = properties_.find(code);
    if (found == properties_.end())
        return prERROR_NOT_SUPPORTED;
    const std::vector<uint8_t> d = Describe(code, found->second);
    if (!buffer || *bufferSize < d.size()) {
        *bufferSize = prUInt32(d.size());
        return prINSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, d.data(), d.size());
    return prOK;
}

prResponse TSimulatedCameraSdk::GetDevicePropValue(prHandle camera, prUInt16 code,
                                                   prUInt32* bufferSize, prVoid* buffer)
{
    SIM_ENTER(TSdkCall::GetDevicePropValue)
    auto found = properties_.find(code);
    if (found == properties_.end())
        return prERROR_NOT_SUPPORTED;
    // Unlike the description, a value has no size query: a missing or short buffer is an invalid
    // parameter and the needed size is not written back.
    if (!buffer || *bufferSize < found->second.size)
        return prERROR_INVALID_PARAMETER;
    const uint16_t value = found->second.current;
    std::memcpy(buffer, &value, found->second.size);
    *bufferSize = found->second.size;
    return prOK;
}

prResponse TSimulatedCameraSdk::SetDevicePropValue(prHandle camera, prUInt16 code,
                                                   prUInt32 bufferSize, const prVoid* buffer)
{
    SIM_ENTER(TSdkCall::SetDevicePropValue)
    auto found = properties_.find(code);
    if (found == properties_.end() || !found->second.settable)
        return prERROR_NOT_SUPPORTED;
    TProperty& p = found->second;
    if (!buffer || bufferSize != p.size)
        return prERROR_INVALID_PARAMETER;
    // Zeroed first because a one-byte property fills only part of it. The size must match the
    // property's exactly; a larger buffer is refused too.
    uint16_t value = 0;
    std::memcpy(&value, buffer, p.size);
    if (!Accepts(p, value))
        return prERROR_INVALID_PARAMETER;
    // With ignoresSets the call reports success but the old value stays, which a caller notices
    // only by reading the property again.
    if (!p.ignoresSets)
        p.current = value;
    return prOK;
}
