/*
 * Drives cameras through libgphoto2 behind a handle-based SDK interface. Calls follow an order:
 * start the SDK, list devices, create a camera from a device record, connect it, then use
 * properties, capture and the viewfinder. A call finds its camera by handle, takes that camera's
 * bounded lock around the device exchange and turns libgphoto2's result into an SDK answer.
 * Properties travel from a configuration widget through a neutral description into packed bytes.
 * Connecting starts a polling thread, and the viewfinder runs in another; both compare numbers
 * kept in the camera to learn that they must end.
 */
#include "GPhotoCameraSdk.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <QString>

#include "DemoCameraSdk.h"
#include "Dialogs.h"

namespace {

using namespace std::chrono_literals;

// What the binding tells the user for these low words: an exchange that failed, no memory.
constexpr prResponse prERROR_NO_MEMORY = 0xA002;
constexpr prResponse prERROR_COMMUNICATION = 0xA004;

// A call waits this long for another one on the same camera before it answers "busy".
constexpr auto IoWait = 5s;
// Besides pacing the polling, this bounds how long the background threads wait for the camera's
// lock, so a long call postpones their round instead of blocking them.
constexpr auto PollEvery = 500ms;
constexpr auto BatteryEvery = 10s;
constexpr auto FrameGap = 30ms;
// Failed exchanges in a row that mean the camera is gone.
constexpr int LostAfter = 2;

// The device record: a number, the port and the model for libgphoto2, the model for the library.
constexpr size_t PortAt = 4, PortSize = 512, ModelAt = PortAt + PortSize;
// What lies between the start of the model and the start of the wide name, so the three fields
// cannot overlap.
constexpr size_t ModelSize = prDEVICE_NAME_OFFSET - ModelAt;

// One value a byte, except the zoom's and the rotation's.
constexpr uint8_t FormRange = 1, FormEnumeration = 2;

// Owners of libgphoto2's objects, each freed by its own call.
template <auto Free>
struct TFreedBy {
    template <class T>
    void operator()(T* object) const { Free(object); }
};
using TContextPtr = std::unique_ptr<GPContext, TFreedBy<gp_context_unref>>;
using TCameraPtr = std::unique_ptr<Camera, TFreedBy<gp_camera_unref>>;
using TFilePtr = std::unique_ptr<CameraFile, TFreedBy<gp_file_unref>>;
using TWidgetPtr = std::unique_ptr<CameraWidget, TFreedBy<gp_widget_free>>;

TFilePtr NewFile()
{
    CameraFile* file = nullptr;
    return TFilePtr(gp_file_new(&file) == GP_OK ? file : nullptr);
}

// Kept apart from the I/O failures: a device held by someone else gives another answer to the
// caller and does not count towards a lost camera.
bool IsBusy(int result)
{
    return result == GP_ERROR_IO_USB_CLAIM || result == GP_ERROR_IO_LOCK ||
           result == GP_ERROR_CAMERA_BUSY;
}

// An exchange with the device that failed; twice in a row it is taken for a camera unplugged.
bool IsIoFailure(int result)
{
    switch (result) {
    case GP_ERROR_IO:
    case GP_ERROR_IO_INIT:
    case GP_ERROR_IO_READ:
    case GP_ERROR_IO_WRITE:
    case GP_ERROR_IO_UPDATE:
    case GP_ERROR_IO_USB_CLEAR_HALT:
    case GP_ERROR_IO_USB_FIND:
    case GP_ERROR_TIMEOUT:
        return true;
    default:
        return false;
    }
}

// Splits a label into lower-case runs of letters and digits, so "Red-eye Auto" gives red, eye,
// auto. The last element is the word being built; separators in a row do not open a second empty
// one, and an unused one is dropped at the end.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words(1);
    // Taken as unsigned because std::isalnum and std::tolower are undefined for negative values,
    // which a plain char may give for UTF-8 bytes.
    for (unsigned char c : text) {
        if (std::isalnum(c))
            words.back().push_back(char(std::tolower(c)));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

// Compares whole words, so "on" is not found inside "monochrome". The translations of labels rely
// on that.
bool Has(const std::vector<std::string>& words, std::initializer_list<const char*> any)
{
    for (const std::string& w : words)
        for (const char* a : any)
            if (w == a)
                return true;
    return false;
}

bool HasPrefix(const std::vector<std::string>& words, const char* prefix)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return w.rfind(prefix, 0) == 0; });
}

// Copied bytewise because the place in a record need not be aligned for the type. The order is the
// host's, which matches DescriptorOf on a little-endian machine.
void Put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void Put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// Stops at the first null byte or at the field's end, so a field filled to its last byte is still
// read within its bounds.
std::string Bounded(const uint8_t* at, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, size));
}

// A property as the SDK describes it: its values, the current one, and how they are offered.
struct TProperty {
    // Width in bytes of the current value, the listed values and the range limits in the
    // descriptor: 1 or 2.
    uint8_t size = 1;
    bool settable = true;
    uint8_t form = FormEnumeration;
    std::vector<uint16_t> values;
    uint16_t minimum = 0, maximum = 0, step = 1;
    uint16_t current = 0;
    bool ownSetting = false; // no control: the camera keeps its own, offered as the one value
};

// Packs the description without padding. A one-byte enumeration of three values takes 13 bytes:
// code 2, type 2, access 1, default 1, current 1, form 1, count 2 and the values 3. A two-byte
// range takes 16, having three limits in place of the count and values.
std::vector<uint8_t> DescriptorOf(uint16_t code, const TProperty& p)
{
    std::vector<uint8_t> d;
    auto put = [&](uint32_t v, int bytes) {
        // Low byte first on any host: 0x0102 is written as 02 01.
        for (int i = 0; i < bytes; ++i)
            d.push_back(uint8_t(v >> (8 * i)));
    };
    put(code, 2);
    put(p.size == 1 ? 0x0002 : 0x0004, 2);
    put(p.settable ? 1 : 0, 1);
    put(p.current, p.size); // the factory default is not known: the current value
    put(p.current, p.size);
    put(p.form, 1);
    if (p.form == FormRange) {
        put(p.minimum, p.size);
        put(p.maximum, p.size);
        put(p.step, p.size);
    } else {
        put(uint32_t(p.values.size()), 2);
        for (uint16_t v : p.values)
            put(v, p.size);
    }
    return d;
}

// A widget's state as read from the camera.
struct TWidget {
    CameraWidgetType type = GP_WIDGET_TEXT;
    bool readonly = false;
    std::vector<std::string> choices;
    // The selected choice of a radio or menu widget, or the contents of a text widget; the numbers
    // below are filled for a range instead.
    std::string text;
    float value = 0, minimum = 0, maximum = 0, step = 0;
};

// A lock that waits with a bound: the timed wait of std::timed_mutex is hidden from
// ThreadSanitizer, which then takes its unlock for a fault.
class TBoundedLock {
public:
    // Returns false after the given time with nothing held. Its name and signature are those
    // std::unique_lock expects, so the callers build one with std::defer_lock and use its
    // try_lock_for; there is no plain lock() to wait without a bound.
    template <class D> bool try_lock_for(D time)
    {
        // The mutex is held just long enough to test and flip the flag. The flag is what marks the
        // owner's long hold, and it is not recursive: a thread that asks twice waits out its time
        // and fails.
        std::unique_lock lock(m_);
        if (!free_.wait_for(lock, time, [&] { return !held_; }))
            return false;
        held_ = true;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard lock(m_);
            held_ = false;
        }
        // Notified after the mutex is released, so the woken thread does not run straight into it.
        free_.notify_one();
    }

private:
    std::mutex m_;
    std::condition_variable free_;
    bool held_ = false;
};

} // namespace

// libgphoto2's lists of camera drivers and ports, loaded once for the device records.
struct TGPhotoCameraSdk::TLibrary {
    TContextPtr context;
    // Both lists stay null until the first camera is created and are set together, so testing one
    // is enough.
    std::unique_ptr<CameraAbilitiesList, TFreedBy<gp_abilities_list_free>> abilities;
    std::unique_ptr<GPPortInfoList, TFreedBy<gp_port_info_list_free>> ports;
};

// Held by shared pointers in the handle map, in running calls and in the camera's threads.
// Removing it from the map therefore does not free it under a call still at work.
struct TGPhotoCameraSdk::TCamera {
    prHandle handle = 0;
    std::string model, port;
    CameraAbilities abilities{};
    // Every call on the camera holds it; the threads check their session under it.
    TBoundedLock io;
    // Members are destroyed in reverse order, so the camera below is released while its context
    // still exists.
    TContextPtr context;
    TCameraPtr camera;
    std::atomic<unsigned> session{0}; // 0: not connected
    // Set once by whichever thread finds the loss first, and cleared when a new session opens.
    // Until then the calls that ask Usable answer that communication is lost.
    std::atomic<bool> lost{false};
    // Pictures taken but not yet fetched, by the number given to the caller. Read and changed with
    // io held.
    std::map<prObjectHandle, CameraFilePath> pictures;

    std::mutex callbacks; // the viewfinder's frames are handed on under it
    prSetEventCB* event = nullptr;
    prContext eventContext = 0;
    prViewFinderCB* viewFinder = nullptr;
    prContext viewFinderContext = 0;
    // Number of the current viewfinder run. Starting, stopping and closing all raise it, and a
    // thread that carries an older number ends.
    std::atomic<unsigned> viewFinderRun{0};

    std::mutex wakeLock;
    std::condition_variable wake;

    void Wake()
    {
        // The callers change the state before this. Taking the lock means a sleeper has either not
        // yet tested its condition, and will see the change, or is already waiting and gets the
        // notification; without it the wake could fall between the two.
        std::lock_guard lock(wakeLock);
        wake.notify_all();
    }
    template <class D, class P> void Sleep(D time, P done)
    {
        std::unique_lock lock(wakeLock);
        // The condition is tested before waiting and after each wake, so a sleep whose reason has
        // already gone returns at once, and a spurious wake does not end it.
        wake.wait_for(lock, time, done);
    }
    void RaiseEvent(uint16_t code, uint32_t parameter, uint32_t second = 0)
    {
        // Handler and context are copied as a pair under the lock and used after it is released,
        // so the handler may set or clear callbacks or disconnect the camera without a deadlock.
        prSetEventCB* callback;
        prContext context;
        {
            std::lock_guard lock(callbacks);
            callback = event;
            context = eventContext;
        }
        if (!callback)
            return;
        // Zeroed first: bytes 8 to 11 are not written below and must not carry leftovers from the
        // stack.
        uint8_t record[prEVENT_RECORD_SIZE] = {};
        Put32(record, prEVENT_RECORD_SIZE);
        Put16(record + 4, 4); // an event container
        Put16(record + 6, code);
        Put32(record + 12, parameter);
        Put32(record + 16, second);
        callback(handle, context, record);
    }
    void Lose()
    {
        // The poll and viewfinder threads may both notice the loss; the exchange lets just one of
        // them report it. The session stays set until the caller disconnects.
        if (!lost.exchange(true))
            RaiseEvent(prPTP_EVENT_CAMERA_LOST, 0);
    }
    // Stops the threads, closes the connection and lets the device go.
    void Close()
    {
        {
            // Done before waiting for io, so frames stop at once even when another call holds the
            // camera.
            std::lock_guard lock(callbacks);
            ++viewFinderRun;
            viewFinder = nullptr;
        }
        std::unique_lock lock(io, std::defer_lock);
        const bool owned = lock.try_lock_for(IoWait);
        // Cleared whether or not io was obtained, since this is what ends the threads. It also
        // tells a repeated Close that there is nothing left to exit, and it must come before Wake,
        // whose sleepers test it.
        const bool connected = session.exchange(0) != 0;
        Wake();
        // A call that hangs keeps the device; it is let go with the last reference.
        if (owned && connected)
            gp_camera_exit(camera.get(), context.get());
    }

    int Widget(const char* name, TWidgetPtr& widget);
    int ReadWidget(const char* name, TWidget& out);
    prResponse Describe(uint16_t code, TProperty& out);
    prResponse SetProperty(uint16_t code, uint16_t value);
};

// --- the camera's configuration --------------------------------------------------------

namespace {

// Fills the parts that suit the widget's type and leaves the rest at their defaults. Dates,
// toggles, buttons and sections are answered as not supported.
int ReadWidget(CameraWidget* raw, TWidget& out)
{
    gp_widget_get_type(raw, &out.type);
    int readonly = 0;
    gp_widget_get_readonly(raw, &readonly);
    out.readonly = readonly != 0;
    switch (out.type) {
    case GP_WIDGET_RANGE:
        gp_widget_get_range(raw, &out.minimum, &out.maximum, &out.step);
        gp_widget_get_value(raw, &out.value);
        return GP_OK;
    case GP_WIDGET_RADIO:
    case GP_WIDGET_MENU:
        for (int i = 0, n = gp_widget_count_choices(raw); i < n; ++i) {
            const char* choice = nullptr;
            gp_widget_get_choice(raw, i, &choice);
            // A missing label is kept as an empty one so that the later choices keep their
            // positions, which serve as codes for properties without a translation.
            out.choices.push_back(choice ? choice : "");
        }
        // The value of a radio or menu widget is the selected label, read as a string just like
        // that of a text widget.
        [[fallthrough]];
    case GP_WIDGET_TEXT: {
        const char* text = nullptr;
        gp_widget_get_value(raw, &text);
        out.text = text ? text : "";
        return GP_OK;
    }
    default:
        return GP_ERROR_NOT_SUPPORTED;
    }
}

struct TPropertyKind {
    uint16_t code;
    const char* widget;
    int (*codeOf)(const std::string& label); // null: the choice's position is its code
    bool ownSetting; // a camera without the control keeps its own setting
};

// One row joins an SDK property to its libgphoto2 setting and to the translation of its labels.
// The cast in the last row picks the string overload of GPhotoExposureCode, which also has one for
// numbers.
const TPropertyKind PropertyKinds[] = {
    {prPTP_DEV_PROP_ZOOM_POS, "zoom", nullptr, false},
    {prPTP_DEV_PROP_IMAGE_SIZE, "imagesize", nullptr, true},
    {prPTP_DEV_PROP_COMP_QUALITY, "imagequality", &GPhotoQualityCode, true},
    {prPTP_DEV_PROP_STROBE_SETTING, "flashmode", &GPhotoFlashCode, false},
    {prPTP_DEV_PROP_WB_SETTING, "whitebalance", &GPhotoWhiteBalanceCode, false},
    {prPTP_DEV_PROP_EXPOSURE_COMP, "exposurecompensation",
     static_cast<int (*)(const std::string&)>(&GPhotoExposureCode), false},
};

// Points into the static table, so the result stays valid; null means a property this backend does
// not know.
const TPropertyKind* KindOf(uint16_t code)
{
    for (const TPropertyKind& kind : PropertyKinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

// Must stay equal to what GPhotoQualityCode gives for "fine", because PropertyOf looks for it
// among the camera's choices.
constexpr uint16_t QualityFine = 3;

// The choices that have a code, each code once, in the camera's order.
std::vector<std::pair<uint16_t, std::string>> Coded(const TPropertyKind& kind, const TWidget& w)
{
    std::vector<std::pair<uint16_t, std::string>> coded;
    for (size_t i = 0; i < w.choices.size(); ++i) {
        // Without a translation the position counts: the choices Large, Medium, Small become 0, 1,
        // 2. A label that translates to -1 is left out, and so is a code that does not fit one
        // byte.
        const int code = kind.codeOf ? kind.codeOf(w.choices[i]) : int(i);
        if (code < 0 || code > 0xFF)
            continue;
        // Labels may share a code, as "normal" and "standard" both give 2. The first one wins, so
        // setting the code always picks the same label.
        if (std::none_of(coded.begin(), coded.end(), [&](const auto& c) { return c.first == code; }))
            coded.emplace_back(uint16_t(code), w.choices[i]);
    }
    return coded;
}

// Exposure compensation offered as a slider: its steps as codes.
std::vector<std::pair<uint16_t, float>> RangeSteps(const TWidget& w)
{
    std::vector<std::pair<uint16_t, float>> steps;
    // A step of zero or less would never reach the maximum, so such a slider offers nothing.
    if (w.step <= 0 || w.maximum < w.minimum)
        return steps;
    // The bound ends the loop for a slider with a very fine step.
    for (int i = 0; i < 200; ++i) {
        const float v = w.minimum + float(i) * w.step;
        // Half a step of slack keeps the last position when float rounding puts it slightly above
        // the maximum.
        if (v > w.maximum + w.step / 2)
            break;
        // A slider from -5 to 5 in thirds yields 19 codes, since values beyond 3 EV have none.
        // Steps finer than the codes fall together, and the first value met is kept for each code.
        const int code = GPhotoExposureCode(v);
        if (code >= 0 && std::none_of(steps.begin(), steps.end(),
                                      [&](const auto& s) { return s.first == code; }))
            steps.emplace_back(uint16_t(code), v);
    }
    return steps;
}

// Rounds to the nearest whole number and limits it to low..65535. The zoom's step passes 1 as the
// lower limit so that it cannot be offered as 0.
uint16_t Clamp16(float v, long low) { return uint16_t(std::clamp(std::lround(v), low, 0xFFFFl)); }

// The property as the SDK describes it, from its widget (null: the camera has none).
prResponse PropertyOf(uint16_t code, CameraWidget* raw, TProperty& out)
{
    const TPropertyKind* kind = KindOf(code);
    TWidget w;
    // A missing widget gets through just for a property marked ownSetting. The widget state then
    // stays empty and ends in the own-setting branch below.
    if (!kind || (raw && ReadWidget(raw, w) < GP_OK) || (!raw && !kind->ownSetting))
        return prERROR_NOT_SUPPORTED;
    out = TProperty{};
    out.settable = !w.readonly;
    // A slider is passed on as a range in the camera's own units. A zoom offered as a list
    // continues below as an enumeration, still with two-byte values.
    if (code == prPTP_DEV_PROP_ZOOM_POS) {
        out.size = 2;
        if (w.type == GP_WIDGET_RANGE) {
            out.form = FormRange;
            out.minimum = Clamp16(w.minimum, 0);
            out.maximum = Clamp16(w.maximum, 0);
            out.step = Clamp16(w.step, 1);
            out.current = Clamp16(w.value, 0);
            return prOK;
        }
    }
    if (code == prPTP_DEV_PROP_EXPOSURE_COMP && w.type == GP_WIDGET_RANGE) {
        for (const auto& step : RangeSteps(w))
            out.values.push_back(step.first);
        // A position outside the table, such as +4 EV, has no code and is shown as 0xFF; the
        // offered values stay as they are.
        const int current = GPhotoExposureCode(w.value);
        out.current = uint16_t(current < 0 ? 0xFF : current);
        return prOK;
    }
    const auto coded = Coded(*kind, w);
    // Without a control that can be set, or without a fine quality, the camera keeps its own
    // setting: the remote release must not fail over it.
    const bool fine = std::any_of(coded.begin(), coded.end(),
                                  [](const auto& c) { return c.first == QualityFine; });
    if (kind->ownSetting &&
        (coded.empty() || w.readonly || (code == prPTP_DEV_PROP_COMP_QUALITY && !fine))) {
        // The single value is marked settable so that a caller may write it back. PutProperty
        // accepts exactly that value and sends nothing to the camera.
        out.ownSetting = true;
        out.settable = true;
        out.current = code == prPTP_DEV_PROP_COMP_QUALITY ? QualityFine : 0;
        out.values = {out.current};
        return prOK;
    }
    // Remains 0xFF when the selected label is not among the coded ones, for example a quality of
    // "RAW", which translates to -1.
    out.current = 0xFF;
    for (const auto& [c, label] : coded) {
        out.values.push_back(c);
        if (label == w.text)
            out.current = c;
    }
    return prOK;
}

// Puts the value with the SDK's code into the widget; changed when the camera must be told.
prResponse PutProperty(uint16_t code, CameraWidget* raw, uint16_t value, bool& changed)
{
    changed = false;
    TProperty p;
    // The property is described afresh from the same widget, so a value is judged against what the
    // camera offers now. Any answer other than zero ends the call.
    if (const prResponse answer = PropertyOf(code, raw, p))
        return answer;
    if (!p.settable)
        return prERROR_NOT_SUPPORTED;
    // A null widget gets no further than this: PropertyOf either refuses it or reports the
    // camera's own setting.
    if (p.ownSetting)
        return value == p.current ? prOK : prERROR_INVALID_PARAMETER;
    TWidget w;
    ReadWidget(raw, w);
    // Stays like this when the value is not among those offered, and is then answered as an
    // invalid parameter.
    int result = GP_ERROR_BAD_PARAMETERS;
    if (w.type == GP_WIDGET_RANGE) {
        // libgphoto2 takes a pointer to float for a range and a string for a choice, hence the two
        // ways of calling gp_widget_set_value.
        float target = value;
        if (code == prPTP_DEV_PROP_EXPOSURE_COMP) {
            // The slider gets the float that produced the code, not one computed back from it, so
            // it lands on a position the camera has. With steps of a third, code 0x15 sets about
            // 0.333.
            const auto steps = RangeSteps(w);
            auto step = std::find_if(steps.begin(), steps.end(),
                                     [&](const auto& s) { return s.first == value; });
            if (step != steps.end())
                result = gp_widget_set_value(raw, &step->second);
        } else if (target >= w.minimum && target <= w.maximum) {
            result = gp_widget_set_value(raw, &target);
        }
    } else {
        for (const auto& [c, label] : Coded(*KindOf(code), w))
            if (c == value) {
                result = gp_widget_set_value(raw, label.c_str());
                break;
            }
    }
    changed = result >= GP_OK;
    return GPhotoAnswer(result);
}

} // namespace

// Fetches one setting by name; the caller owns the widget and must hold io. After a failure the
// pointer is null, which PropertyOf understands as "no such control".
int TGPhotoCameraSdk::TCamera::Widget(const char* name, TWidgetPtr& widget)
{
    CameraWidget* raw = nullptr;
    const int result = gp_camera_get_single_config(camera.get(), name, &raw, context.get());
    widget.reset(result >= GP_OK ? raw : nullptr);
    return result;
}

int TGPhotoCameraSdk::TCamera::ReadWidget(const char* name, TWidget& out)
{
    TWidgetPtr widget;
    const int result = Widget(name, widget);
    // The global qualifier reaches the function above, which this member of the same name would
    // otherwise hide.
    return result < GP_OK ? result : ::ReadWidget(widget.get(), out);
}

prResponse TGPhotoCameraSdk::TCamera::Describe(uint16_t code, TProperty& out)
{
    const TPropertyKind* kind = KindOf(code);
    if (!kind)
        return prERROR_NOT_SUPPORTED;
    TWidgetPtr widget;
    const int result = Widget(kind->widget, widget);
    // For a property with its own setting any failure to read passes on with a null widget, and
    // the description then offers the one fixed value.
    if (result < GP_OK && !kind->ownSetting)
        return GPhotoAnswer(result);
    return PropertyOf(code, widget.get(), out);
}

prResponse TGPhotoCameraSdk::TCamera::SetProperty(uint16_t code, uint16_t value)
{
    const TPropertyKind* kind = KindOf(code);
    if (!kind)
        return prERROR_NOT_SUPPORTED;
    TWidgetPtr widget;
    const int result = Widget(kind->widget, widget);
    if (result < GP_OK && !kind->ownSetting)
        return GPhotoAnswer(result);
    bool changed;
    // This changes just the widget in memory; the camera learns of it from the call at the end,
    // which is skipped when nothing was put in. PutProperty sets changed before anything else, so
    // it is defined on every path.
    const prResponse answer = PutProperty(code, widget.get(), value, changed);
    if (answer != prOK || !changed)
        return answer;
    return GPhotoAnswer(gp_camera_set_single_config(camera.get(), kind->widget, widget.get(),
                                                    context.get()));
}

// Works on a widget alone, without a camera or a lock. The descriptor is emptied on failure, so no
// bytes of an earlier call remain in it.
prResponse GPhotoDescribe(prUInt16 code, CameraWidget* widget, std::vector<uint8_t>& descriptor)
{
    TProperty p;
    const prResponse answer = PropertyOf(code, widget, p);
    descriptor = answer == prOK ? DescriptorOf(code, p) : std::vector<uint8_t>();
    return answer;
}

// Changes the widget but sends nothing, whatever the value.
prResponse GPhotoPut(prUInt16 code, CameraWidget* widget, prUInt16 value)
{
    bool changed;
    return PutProperty(code, widget, value, changed);
}

// --- the backend -----------------------------------------------------------------------

namespace {

// Shared by all cameras, so a picture's number is not repeated for another camera in the same
// process.
std::atomic<prObjectHandle> gNextObject{0x1000};

// Threads of the backend are counted, so that its end can wait for them.
struct TRunning {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
};
TRunning& Running()
{
    static TRunning* running = new TRunning; // threads may outlive static destruction
    return *running;
}

// The camera's own threads hold it while they run, so none touches a freed one.
void Spawn(std::function<void()> body)
{
    {
        // Counted before the thread exists. Were the thread to count itself, the destructor could
        // find zero while one was still starting.
        std::lock_guard lock(Running().m);
        ++Running().count;
    }
    std::thread([body = std::move(body)] {
        body();
        std::lock_guard lock(Running().m);
        --Running().count;
        Running().cv.notify_all();
    }).detach();
}

void Poll(std::shared_ptr<TGPhotoCameraSdk::TCamera> camera, unsigned session);
void ViewFinder(std::shared_ptr<TGPhotoCameraSdk::TCamera> camera, unsigned run);

} // namespace

TGPhotoCameraSdk::TGPhotoCameraSdk() = default;

TGPhotoCameraSdk::~TGPhotoCameraSdk()
{
    // Must come before the wait: closing the cameras is what makes their threads leave their
    // loops. The count covers the threads of the whole process, not those of this object alone.
    FinishSDK();
    std::unique_lock lock(Running().m);
    Running().cv.wait(lock, [] { return Running().count == 0; });
}

// The returned pointer keeps the camera alive for the whole call, even if it is destroyed
// meanwhile. The map's lock covers just the search, so a slow camera does not hold up calls on
// others.
std::shared_ptr<TGPhotoCameraSdk::TCamera> TGPhotoCameraSdk::Find(prHandle camera)
{
    std::lock_guard lock(m_);
    auto found = cameras_.find(camera);
    return found == cameras_.end() ? nullptr : found->second;
}

prResponse TGPhotoCameraSdk::StartSDK()
{
    std::lock_guard lock(m_);
    if (library_)
        return prOK;
    // The widgets' choices are matched in English, whatever language the desktop speaks.
    static std::once_flag english;
    // With no catalogues to be found there, libgphoto2's texts stay untranslated. The setting is
    // process-wide, so a restart of the SDK need not repeat it.
    std::call_once(english, [] { gp_init_localedir("/nonexistent"); });
    auto library = std::make_unique<TLibrary>();
    library->context.reset(gp_context_new());
    if (!library->context)
        return prERROR_NO_MEMORY;
    library_ = std::move(library);
    return prOK;
}

prResponse TGPhotoCameraSdk::FinishSDK()
{
    std::map<prHandle, std::shared_ptr<TCamera>> cameras;
    {
        std::lock_guard lock(m_);
        // Taken out under the lock but closed after it, because a Close may wait several seconds
        // for a busy camera.
        cameras.swap(cameras_);
        library_.reset();
    }
    for (auto& [handle, camera] : cameras)
        camera->Close();
    return prOK;
}

// Called twice by design: a null list or a short buffer gets the needed size, then the call with
// enough room gets the records. The bus is searched both times, so a camera plugged in between can
// make the second call ask for more room.
prResponse TGPhotoCameraSdk::GetDeviceList(prUInt32* bufferSize, prDeviceList* list)
{
    if (!bufferSize)
        return prERROR_INVALID_PARAMETER;
    std::lock_guard lock(m_);
    if (!library_)
        return prERROR_INVALID_PARAMETER;
    CameraList* raw = nullptr;
    if (gp_list_new(&raw) < GP_OK)
        return prERROR_NO_MEMORY;
    std::unique_ptr<CameraList, TFreedBy<gp_list_unref>> found(raw);
    if (const int result = gp_camera_autodetect(raw, library_->context.get()); result < GP_OK)
        return GPhotoAnswer(result);
    const int count = std::max(0, gp_list_count(raw));
    // A count of four bytes, then records of fixed size. With no camera this is 4, and a
    // sufficient buffer receives a zero count.
    const prUInt32 needed = 4 + prUInt32(count) * prDEVICE_RECORD_SIZE;
    if (!list || *bufferSize < needed) {
        *bufferSize = needed;
        return prINSUFFICIENT_BUFFER;
    }
    auto* out = static_cast<uint8_t*>(list);
    // The zeros also terminate the strings: the copies below stop one character short of their
    // fields and leave the last one untouched.
    std::memset(out, 0, needed);
    Put32(out, prUInt32(count));
    for (int i = 0; i < count; ++i) {
        const char* model = nullptr;
        const char* port = nullptr;
        gp_list_get_name(raw, i, &model);
        gp_list_get_value(raw, i, &port);
        uint8_t* record = out + 4 + size_t(i) * prDEVICE_RECORD_SIZE;
        // Numbered from 1 in this listing. CreateCameraObject reads the port and model from the
        // record, not this number.
        Put32(record, prUInt32(i + 1));
        std::strncpy(reinterpret_cast<char*>(record + PortAt), port ? port : "", PortSize - 1);
        std::strncpy(reinterpret_cast<char*>(record + ModelAt), model ? model : "", ModelSize - 1);
        std::u16string name = QString::fromUtf8(model ? model : "").toStdU16String();
        // Cut so that one zero unit remains at the end; the copy counts bytes, two for each UTF-16
        // unit.
        name.resize(std::min<size_t>(name.size(), prDEVICE_NAME_UNITS - 1));
        std::memcpy(record + prDEVICE_NAME_OFFSET, name.data(), name.size() * 2);
    }
    *bufferSize = needed;
    return prOK;
}

// Prepares a camera from a device record without opening the device; ConnectCamera does that. The
// handle is given out and the camera entered in the map after all else has succeeded, so a failure
// leaves nothing behind.
prResponse TGPhotoCameraSdk::CreateCameraObject(const prVoid* deviceRecord, prHandle* handle)
{
    if (!deviceRecord || !handle)
        return prERROR_INVALID_PARAMETER;
    const auto* record = static_cast<const uint8_t*>(deviceRecord);
    auto created = std::make_shared<TCamera>();
    created->port = Bounded(record + PortAt, PortSize);
    created->model = Bounded(record + ModelAt, ModelSize);

    std::lock_guard lock(m_);
    if (!library_)
        return prERROR_INVALID_PARAMETER;
    GPContext* context = library_->context.get();
    // Loaded when the first camera is created, since listing devices does not need them, and then
    // kept until FinishSDK.
    if (!library_->abilities) {
        CameraAbilitiesList* abilities = nullptr;
        GPPortInfoList* ports = nullptr;
        if (gp_abilities_list_new(&abilities) < GP_OK)
            return prERROR_NO_MEMORY;
        std::unique_ptr<CameraAbilitiesList, TFreedBy<gp_abilities_list_free>> a(abilities);
        if (gp_port_info_list_new(&ports) < GP_OK)
            return prERROR_NO_MEMORY;
        std::unique_ptr<GPPortInfoList, TFreedBy<gp_port_info_list_free>> p(ports);
        if (const int result = gp_abilities_list_load(abilities, context); result < GP_OK)
            return GPhotoAnswer(result);
        if (const int result = gp_port_info_list_load(ports); result < GP_OK)
            return GPhotoAnswer(result);
        // Stored when both loads have succeeded. After a failure the local owners free the lists
        // and the next call tries again.
        library_->abilities = std::move(a);
        library_->ports = std::move(p);
    }
    // Returns an index, so 0 is a valid model and a negative result means that it is unknown.
    const int model = gp_abilities_list_lookup_model(library_->abilities.get(), created->model.c_str());
    if (model < GP_OK)
        return prERROR_INVALID_PARAMETER;
    gp_abilities_list_get_abilities(library_->abilities.get(), model, &created->abilities);
    const int port = created->port.empty()
                         ? GP_ERROR_UNKNOWN_PORT
                         : gp_port_info_list_lookup_path(library_->ports.get(), created->port.c_str());
    GPPortInfo info;
    if (port < GP_OK || gp_port_info_list_get_info(library_->ports.get(), port, &info) < GP_OK)
        return prERROR_INVALID_PARAMETER;
    Camera* camera = nullptr;
    if (gp_camera_new(&camera) < GP_OK)
        return prERROR_NO_MEMORY;
    created->camera.reset(camera);
    // Each camera gets a context of its own, since calls on different cameras may run at the same
    // time.
    created->context.reset(gp_context_new());
    if (!created->context)
        return prERROR_NO_MEMORY;
    if (gp_camera_set_abilities(camera, created->abilities) < GP_OK ||
        gp_camera_set_port_info(camera, info) < GP_OK)
        return prERROR_INVALID_PARAMETER;
    created->handle = nextHandle_++;
    cameras_[created->handle] = created;
    *handle = created->handle;
    return prOK;
}

prResponse TGPhotoCameraSdk::DestroyCameraObject(prHandle handle)
{
    std::shared_ptr<TCamera> camera;
    {
        std::lock_guard lock(m_);
        auto found = cameras_.find(handle);
        if (found == cameras_.end())
            return prERROR_INVALID_PARAMETER;
        camera = found->second;
        // Removed first, so that no new call finds it while it is being closed. The object goes
        // when the last running call or thread lets go of it.
        cameras_.erase(found);
    }
    camera->Close();
    return prOK;
}

prResponse TGPhotoCameraSdk::ConnectCamera(prHandle handle)
{
    auto camera = Find(handle);
    if (!camera)
        return prERROR_INVALID_PARAMETER;
    std::unique_lock io(camera->io, std::defer_lock);
    if (!io.try_lock_for(IoWait))
        return prERROR_DEVICE_BUSY;
    // Tested under io, so two connects at once open the camera once and start one polling thread.
    if (camera->session)
        return prOK;
    const int result = gp_camera_init(camera->camera.get(), camera->context.get());
    if (result < GP_OK) {
        // Released before the message box, which stays until the user answers it; other calls
        // would otherwise find the camera busy all that time.
        io.unlock();
        MessageBox(GPhotoOpenFailureText(result, camera->model), "Камера", MB_OK | MB_ICONERROR);
        return GPhotoAnswer(result);
    }
    static std::atomic<unsigned> sessions{0};
    // Numbers are not reused. If session 1 is closed and session 2 opened before the old thread
    // looks, it sees 2 instead of 1 and ends, rather than polling beside the new one.
    const unsigned session = ++sessions;
    camera->session = session;
    camera->lost = false;
    io.unlock();
    Spawn([camera, session] { Poll(camera, session); });
    return prOK;
}

// The camera keeps its handle and can be connected again; DestroyCameraObject is what removes it.
prResponse TGPhotoCameraSdk::DisconnectCamera(prHandle handle)
{
    auto camera = Find(handle);
    if (!camera)
        return prERROR_INVALID_PARAMETER;
    camera->Close();
    return prOK;
}

prResponse TGPhotoCameraSdk::SetEventCallBack(prHandle handle, prContext context,
                                              prSetEventCB* callback)
{
    auto camera = Find(handle);
    if (!camera)
        return prERROR_INVALID_PARAMETER;
    // Handler and context change together under the lock, so an event cannot reach a new handler
    // with the old context.
    std::lock_guard lock(camera->callbacks);
    camera->event = callback;
    camera->eventContext = context;
    return prOK;
}

prResponse TGPhotoCameraSdk::ClearEventCallBack(prHandle handle)
{
    auto camera = Find(handle);
    if (!camera)
        return prERROR_INVALID_PARAMETER;
    std::lock_guard lock(camera->callbacks);
    camera->event = nullptr;
    return prOK;
}

namespace {

// A connected camera, or the answer why there is none.
prResponse Usable(const TGPhotoCameraSdk::TCamera* camera)
{
    // An early test without io: the session may still end or the camera be lost before the
    // caller's own exchange, which then reports its own failure.
    if (!camera || !camera->session)
        return prERROR_INVALID_PARAMETER;
    return camera->lost ? prERROR_COMM_LOST : prOK;
}

} // namespace

prResponse TGPhotoCameraSdk::InitiateReleaseControl(prHandle handle)
{
    // libgphoto2 captures remotely once connected.
    return Usable(Find(handle).get());
}

prResponse TGPhotoCameraSdk::TerminateReleaseControl(prHandle handle)
{
    // There is nothing to undo, so a known handle is enough, connected or not.
    return Find(handle) ? prOK : prERROR_INVALID_PARAMETER;
}

prResponse TGPhotoCameraSdk::StartViewFinder(prHandle handle, prContext context,
                                             prViewFinderCB* callback)
{
    auto camera = Find(handle);
    if (const prResponse answer = Usable(camera.get()))
        return answer;
    if (!callback || !(camera->abilities.operations & GP_OPERATION_CAPTURE_PREVIEW))
        return prERROR_NOT_SUPPORTED;
    unsigned run;
    {
        std::lock_guard lock(camera->callbacks);
        // Raising the number also retires a viewfinder that is already running, so a second start
        // replaces the first instead of adding to it.
        run = ++camera->viewFinderRun;
        camera->viewFinder = callback;
        camera->viewFinderContext = context;
    }
    Spawn([camera, run] { ViewFinder(camera, run); });
    return prOK;
}

prResponse TGPhotoCameraSdk::TermViewFinder(prHandle handle)
{
    auto camera = Find(handle);
    if (!camera)
        return prERROR_INVALID_PARAMETER;
    // Under the lock the frames are handed on under: after this no frame reaches the caller.
    {
        std::lock_guard lock(camera->callbacks);
        ++camera->viewFinderRun;
        camera->viewFinder = nullptr;
    }
    // Cuts short the pause between frames, so the thread ends without waiting it out.
    camera->Wake();
    return prOK;
}

prResponse TGPhotoCameraSdk::DoAeAfAwb(prHandle handle, prUInt32)
{
    // The capture itself focuses and meters.
    return Usable(Find(handle).get());
}

// Takes a picture, which stays on the camera under a new object number until GetReleasedData
// fetches it. The caller learns the number from the event.
prResponse TGPhotoCameraSdk::Release(prHandle handle)
{
    auto camera = Find(handle);
    if (const prResponse answer = Usable(camera.get()))
        return answer;
    if (!(camera->abilities.operations & GP_OPERATION_CAPTURE_IMAGE))
        return prERROR_NOT_SUPPORTED;
    prObjectHandle object;
    {
        std::unique_lock io(camera->io, std::defer_lock);
        if (!io.try_lock_for(IoWait))
            return prERROR_DEVICE_BUSY;
        CameraFilePath path{};
        const int result =
            gp_camera_capture(camera->camera.get(), GP_CAPTURE_IMAGE, &path, camera->context.get());
        if (result < GP_OK)
            return GPhotoAnswer(result);
        object = gNextObject++;
        camera->pictures[object] = path;
    }
    // Raised after io is released: a handler that fetches the picture straight away needs that
    // lock, and would otherwise wait out its time and be told the camera is busy.
    camera->RaiseEvent(prPTP_EVENT_RELEASED_OBJECT, object);
    return prOK;
}

prResponse TGPhotoCameraSdk::FocusLock(prHandle) { return prERROR_NOT_SUPPORTED; }

// Reads the whole file first, then hands it out without any lock, so a slow receiver does not
// block the camera. The receiver gets a header with the total length, the data in pieces and a
// termination; an answer other than zero from it ends the transfer and is returned.
prResponse TGPhotoCameraSdk::GetReleasedData(prHandle handle, prObjectHandle object, prUInt16,
                                             prUInt32 chunkSize, prContext context,
                                             prGetFileDataCB* callback)
{
    auto camera = Find(handle);
    if (const prResponse answer = Usable(camera.get()))
        return answer;
    if (!callback || chunkSize == 0)
        return prERROR_INVALID_PARAMETER;
    std::vector<char> bytes;
    {
        std::unique_lock io(camera->io, std::defer_lock);
        if (!io.try_lock_for(IoWait))
            return prERROR_DEVICE_BUSY;
        auto found = camera->pictures.find(object);
        if (found == camera->pictures.end())
            return prERROR_INVALID_PARAMETER;
        // Copied because the entry is erased below while the path is still needed to delete the
        // file.
        const CameraFilePath path = found->second;
        TFilePtr file = NewFile();
        if (!file)
            return prERROR_NO_MEMORY;
        const int result = gp_camera_file_get(camera->camera.get(), path.folder, path.name,
                                              GP_FILE_TYPE_NORMAL, file.get(), camera->context.get());
        if (result < GP_OK)
            return GPhotoAnswer(result);
        const char* data = nullptr;
        unsigned long size = 0;
        // Lengths and offsets are reported in 32 bits, so a larger file is refused.
        if (gp_file_get_data_and_size(file.get(), &data, &size) < GP_OK || size > 0xFFFFFFFFul)
            return prERROR_INTERNAL;
        // The data belongs to the file object, which is freed at the end of this block, so the
        // bytes are copied out.
        bytes.assign(data, data + size);
        // From here the number is used up: another request for it is answered as an invalid
        // parameter.
        camera->pictures.erase(found);
        // The photograph is the program's now; none is left on the camera's card, as the
        // gphoto2 program does after its own downloads.
        gp_camera_file_delete(camera->camera.get(), path.folder, path.name, camera->context.get());
    }
    prProgress progress{};
    progress.lMessage = prMSG_DATA_HEADER;
    progress.lLength = prUInt32(bytes.size());
    if (const prResponse r = callback(handle, object, context, &progress))
        return r;
    // With 250000 bytes and a chunk of 100000 the offsets are 0, 100000 and 200000, the last piece
    // having 50000. An empty file gets the header and the termination alone.
    for (size_t offset = 0; offset < bytes.size(); offset += chunkSize) {
        progress = {};
        progress.lMessage = prMSG_DATA;
        progress.lOffset = prUInt32(offset);
        progress.lLength = prUInt32(std::min<size_t>(chunkSize, bytes.size() - offset));
        progress.pbData = reinterpret_cast<prUInt8*>(bytes.data() + offset);
        if (const prResponse r = callback(handle, object, context, &progress))
            return r;
    }
    progress = {};
    progress.lMessage = prMSG_TERMINATION;
    return callback(handle, object, context, &progress);
}

prResponse TGPhotoCameraSdk::GetChangedReleaseParamesList(prHandle handle, prUInt32* bufferSize,
                                                          prVoid* buffer)
{
    // Changes are never announced, so the list is always empty.
    if (!Find(handle) || !bufferSize)
        return prERROR_INVALID_PARAMETER;
    if (!buffer || *bufferSize < 2) {
        *bufferSize = 2;
        return prINSUFFICIENT_BUFFER;
    }
    // The list consists of its two-byte count, here zero.
    Put16(static_cast<uint8_t*>(buffer), 0);
    *bufferSize = 2;
    return prOK;
}

prResponse TGPhotoCameraSdk::GetDevicePropDesc(prHandle handle, prUInt16 code, prUInt32* bufferSize,
                                               prVoid* buffer)
{
    auto camera = Find(handle);
    if (const prResponse answer = Usable(camera.get()))
        return answer;
    if (!bufferSize)
        return prERROR_INVALID_PARAMETER;
    TProperty p;
    {
        // Held just for the exchange with the camera. A call that merely asks for the size reads
        // the setting as well, since the length depends on the values offered.
        std::unique_lock io(camera->io, std::defer_lock);
        if (!io.try_lock_for(IoWait))
            return prERROR_DEVICE_BUSY;
        if (const prResponse answer = camera->Describe(code, p))
            return answer;
    }
    const std::vector<uint8_t> d = DescriptorOf(code, p);
    if (!buffer || *bufferSize < d.size()) {
        *bufferSize = prUInt32(d.size());
        return prINSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, d.data(), d.size());
    *bufferSize = prUInt32(d.size());
    return prOK;
}

prResponse TGPhotoCameraSdk::GetDevicePropValue(prHandle handle, prUInt16 code, prUInt32* bufferSize,
                                                prVoid* buffer)
{
    auto camera = Find(handle);
    if (const prResponse answer = Usable(camera.get()))
        return answer;
    TProperty p;
    {
        std::unique_lock io(camera->io, std::defer_lock);
        if (!io.try_lock_for(IoWait))
            return prERROR_DEVICE_BUSY;
        if (const prResponse answer = camera->Describe(code, p))
            return answer;
    }
    // Unlike the description, a missing or short buffer is refused here and no size is reported.
    if (!bufferSize || !buffer || *bufferSize < p.size)
        return prERROR_INVALID_PARAMETER;
    // Copies the low byte of the 16-bit value for a one-byte property, given a little-endian host.
    std::memcpy(buffer, &p.current, p.size);
    *bufferSize = p.size;
    return prOK;
}

prResponse TGPhotoCameraSdk::SetDevicePropValue(prHandle handle, prUInt16 code, prUInt32 bufferSize,
                                                const prVoid* buffer)
{
    auto camera = Find(handle);
    if (const prResponse answer = Usable(camera.get()))
        return answer;
    // Must agree with the width PropertyOf gives: two bytes for the zoom, one for the rest.
    const prUInt32 size = code == prPTP_DEV_PROP_ZOOM_POS ? 2 : 1;
    if (!buffer || bufferSize != size)
        return prERROR_INVALID_PARAMETER;
    // Zeroed so that a one-byte value leaves the upper half empty: the byte 0x18 becomes 0x0018.
    uint16_t value = 0;
    std::memcpy(&value, buffer, size);
    std::unique_lock io(camera->io, std::defer_lock);
    if (!io.try_lock_for(IoWait))
        return prERROR_DEVICE_BUSY;
    return camera->SetProperty(code, value);
}

// --- the threads -----------------------------------------------------------------------

namespace {

// One thread for each session. It checks that the camera still answers, reads the battery now and
// then, and ends when the session changes or the camera is lost. Events are raised after io is
// released.
void Poll(std::shared_ptr<TGPhotoCameraSdk::TCamera> camera, unsigned session)
{
    int failures = 0;
    int battery = 0;
    // Already due, so the battery is read in the first round that the camera answers.
    auto nextBattery = std::chrono::steady_clock::now();
    for (;;) {
        camera->Sleep(PollEvery, [&] { return camera->session != session; });
        int result;
        // Starts from the last known state, so a round without a reading reports no change.
        int state = battery;
        {
            std::unique_lock io(camera->io, std::defer_lock);
            // A camera busy with another call is neither a failure nor a success; the round is
            // simply skipped.
            if (!io.try_lock_for(PollEvery))
                continue;
            // Asked again under io: Close ends the connection with that lock held, so a session
            // found valid here cannot be exited during the exchange.
            if (camera->session != session)
                return;
            CameraEventType type;
            void* data = nullptr;
            // The event itself is dropped; the result shows whether the camera responds. The short
            // wait of 10 ms keeps the lock free for the callers.
            result = gp_camera_wait_for_event(camera->camera.get(), 10, &type, &data,
                                              camera->context.get());
            std::free(data);
            if (!IsIoFailure(result) && std::chrono::steady_clock::now() >= nextBattery) {
                // Set before reading, so a camera without a battery level is asked again after the
                // interval and not in each round.
                nextBattery = std::chrono::steady_clock::now() + BatteryEvery;
                TWidget level;
                const int read = camera->ReadWidget("batterylevel", level);
                if (read >= GP_OK)
                    state = GPhotoBatteryState(level.text);
                else if (IsIoFailure(read))
                    result = read; // a camera that does not tell its battery is no failure
            }
        }
        if (IsIoFailure(result)) {
            // One failure is tried again in the next round and a second in a row ends the thread.
            // Any result that is not an I/O failure sets the count back.
            if (++failures >= LostAfter) {
                camera->Lose();
                return;
            }
            continue;
        }
        failures = 0;
        // The first reading is reported only when it is already critical.
        if (state != battery && (battery != 0 || state == 3))
            camera->RaiseEvent(prPTP_EVENT_BATTERY, 0, uint32_t(state));
        battery = state;
    }
}

// Fetches preview frames and hands them on until its run or session is over. Frames are taken
// under io but delivered under the callbacks lock, so a slow receiver does not hold the camera.
void ViewFinder(std::shared_ptr<TGPhotoCameraSdk::TCamera> camera, unsigned run)
{
    TFilePtr file = NewFile();
    if (!file)
        return;
    int failures = 0;
    const unsigned session = camera->session;
    auto running = [&] { return camera->viewFinderRun == run && camera->session == session; };
    while (running()) {
        int result;
        std::vector<char> frame;
        {
            std::unique_lock io(camera->io, std::defer_lock);
            if (!io.try_lock_for(PollEvery))
                continue;
            // The wait for the lock may have lasted half a second, long enough for a stop or a
            // disconnect.
            if (!running())
                return;
            result = gp_camera_capture_preview(camera->camera.get(), file.get(), camera->context.get());
            const char* data = nullptr;
            unsigned long size = 0;
            // Copied out because the file object is used again for the next frame and the receiver
            // runs after io is released.
            if (result >= GP_OK && gp_file_get_data_and_size(file.get(), &data, &size) >= GP_OK &&
                data && size <= 0xFFFFFFFFul)
                frame.assign(data, data + size);
        }
        if (result >= GP_OK) {
            failures = 0;
            // Held during the call itself, which lets TermViewFinder promise that no frame follows
            // it. The receiver must therefore not call what takes this lock, such as
            // TermViewFinder or DisconnectCamera: the mutex is not recursive.
            std::lock_guard lock(camera->callbacks);
            if (camera->viewFinderRun == run && camera->viewFinder && !frame.empty())
                camera->viewFinder(camera->handle, camera->viewFinderContext, prUInt32(frame.size()),
                                   frame.data());
        } else if (IsIoFailure(result) && ++failures >= LostAfter) {
            camera->Lose();
            return;
        }
        // The gap lets the other calls on the camera in between frames.
        camera->Sleep(FrameGap, [&] { return !running(); });
    }
}

} // namespace

// --- the process's backend -------------------------------------------------------------

ICameraSdk* GPhotoCameraSdk()
{
    // Created on first use and never deleted, so detached threads do not lose it while the process
    // exits.
    static TGPhotoCameraSdk* sdk = new TGPhotoCameraSdk;
    return sdk;
}

namespace {
bool FindsACamera(ICameraSdk* sdk)
{
    prUInt32 size = 0;
    // Asks for the size alone: 4 bytes mean an empty list, and one camera adds a whole record. The
    // SDK stays started afterwards.
    return sdk->StartSDK() == prOK && sdk->GetDeviceList(&size, nullptr) == prINSUFFICIENT_BUFFER &&
           size >= 4 + prDEVICE_RECORD_SIZE;
}
} // namespace

// Null stands for the simulated camera. The setting is compared without regard to case or
// surrounding spaces.
ICameraSdk* ChooseCameraSdk(const std::string& setting)
{
    if (QString::fromStdString(setting).trimmed().compare("simulated", Qt::CaseInsensitive) == 0)
        return nullptr;
    // The demo's simulated camera stands in for a camera that is not there, never for one that is.
    ICameraSdk* real = GPhotoCameraSdk();
    // Devices are searched for just when the demo camera is wanted; otherwise the real backend is
    // returned without touching the bus.
    return DemoCameraWanted() && !FindsACamera(real) ? nullptr : real;
}

// --- the translations ------------------------------------------------------------------

prResponse GPhotoAnswer(int result)
{
    // Errors of libgphoto2 are negative; zero and above is success, since some calls return a
    // count or an index.
    if (result >= GP_OK)
        return prOK;
    if (IsBusy(result))
        return prERROR_DEVICE_BUSY;
    if (IsIoFailure(result))
        return prERROR_COMMUNICATION;
    switch (result) {
    case GP_ERROR_BAD_PARAMETERS:
    case GP_ERROR_UNKNOWN_PORT:
    case GP_ERROR_MODEL_NOT_FOUND:
        return prERROR_INVALID_PARAMETER;
    case GP_ERROR_NO_MEMORY:
        return prERROR_NO_MEMORY;
    default:
        return prERROR_NOT_SUPPORTED;
    }
}

int GPhotoFlashCode(const std::string& label)
{
    const auto w = Words(label);
    // Looked for first, because such labels also contain the words tested below: "Red-eye auto"
    // gives 5 here and would otherwise give 1.
    if (Has(w, {"red"})) {
        if (Has(w, {"auto", "automatic"}))
            return 5;
        if (Has(w, {"fill", "on", "forced"}))
            return 6;
        return 3;
    }
    // Before the plain modes, so "Auto slow sync" gives 4 and not 1.
    if (Has(w, {"slow"}))
        return 4;
    if (Has(w, {"auto", "automatic"}))
        return 1;
    if (Has(w, {"off"}))
        return 0;
    if (Has(w, {"on", "fill", "forced", "always"}))
        return 2;
    // Means "no code"; Coded leaves such a choice out of what is offered.
    return -1;
}

int GPhotoWhiteBalanceCode(const std::string& label)
{
    const auto w = Words(label);
    if (Has(w, {"auto", "automatic", "awb"}))
        return 0;
    // The prefix also covers labels with a number attached, and a separate word "h" tells the
    // second kind: "Fluorescent H" gives 7.
    if (HasPrefix(w, "fluorescent"))
        return Has(w, {"h"}) ? 7 : 4;
    if (Has(w, {"daylight", "sunny", "sun"}))
        return 1;
    if (HasPrefix(w, "cloud") || Has(w, {"overcast"}))
        return 2;
    if (Has(w, {"tungsten", "incandescent"}))
        return 3;
    if (Has(w, {"temperature", "kelvin"}))
        return 9;
    if (HasPrefix(w, "custom") || Has(w, {"pc"})) {
        // "Custom 2" gives 11 and "PC-1" gives 10. A custom label without one of these numbers
        // goes on to the general code 6, while "PC" alone has none. The string made for the
        // comparison lives until the call ends, so its pointer is valid there.
        for (int n : {1, 2, 3})
            if (Has(w, {std::to_string(n).c_str()}))
                return 9 + n;
    }
    if (HasPrefix(w, "custom") || Has(w, {"manual", "preset"}))
        return 6;
    return -1;
}

int GPhotoQualityCode(const std::string& label)
{
    const auto w = Words(label);
    // Tested first so that combined formats such as "RAW + Fine" are not taken for a plain fine
    // JPEG.
    if (Has(w, {"raw", "nef", "cr2", "cr3", "arw", "orf", "dng"}))
        return -1;
    // Before "fine", since "Extra Fine" contains that word as well.
    if (Has(w, {"superfine", "super", "extra"}))
        return 5;
    if (Has(w, {"fine"}))
        return 3;
    if (Has(w, {"normal", "standard"}))
        return 2;
    if (Has(w, {"basic", "economy"}))
        return 1;
    return -1;
}

// Zero is 0x18 and positive values count down from it: +1 1/3 is 8 + 3 = 11 units and gives 0x0D,
// while -1 1/3 gives 0x23.
int GPhotoExposureCode(double ev)
{
    // strtod also accepts "inf" and "nan", which are refused here. The slack above 3 admits values
    // that rounding has pushed slightly past the end.
    if (!std::isfinite(ev) || std::fabs(ev) > 3.01)
        return -1;
    // The small addition lets a value such as 1.9999999 count as 2 whole steps.
    const double whole = std::floor(std::fabs(ev) + 1e-6);
    const double fraction = std::fabs(ev) - whole;
    // The SDK counts an exposure value as 8 steps: a third as 3, a half as 4, two thirds as 5.
    const struct {
        double value;
        int steps;
    } parts[] = {{0, 0}, {1.0 / 3, 3}, {0.5, 4}, {2.0 / 3, 5}, {1, 8}};
    int steps = 0;
    double best = 1;
    // Takes the nearest part, so the rounded labels "0.3" and "0.7" become a third and two thirds.
    // The part of 1 carries a fraction like 0.99 over to the next whole value.
    for (const auto& part : parts)
        if (std::fabs(fraction - part.value) < best) {
            best = std::fabs(fraction - part.value);
            steps = part.steps;
        }
    const int units = int(whole) * 8 + steps;
    const int code = ev < 0 ? 0x18 + units : 0x18 - units;
    if (code < 0 || code > 0x30)
        return -1;
    // The permitted remainders mirror each other: +1/3 is 24 - 3 = 21 with remainder 5, and -1/3
    // is 27 with remainder 3.
    const int rest = code % 8;
    return rest == 0 || rest == 3 || rest == 4 || rest == 5 ? code : -1;
}

int GPhotoExposureCode(const std::string& label)
{
    // A decimal comma is turned into a point, so "+1,3" reads like "+1.3".
    std::string text = QString::fromStdString(label).trimmed().replace(',', '.').toStdString();
    if (text.empty())
        return -1;
    char* end = nullptr;
    const double whole = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return -1;
    double ev = whole;
    // "+1 1/3" and "1/3" as well as "+1.3".
    int n = 0, d = 0, used = 0;
    // Here the number just read was a numerator, so the text is read again from its start as a
    // fraction. The %n is not counted in sscanf's result, which is why two is a full match.
    if (*end == '/' && std::sscanf(text.c_str(), "%d/%d%n", &n, &d, &used) == 2 && d) {
        ev = double(n) / d;
        end = text.data() + used;
    } else if (std::sscanf(end, " %d/%d%n", &n, &d, &used) == 2 && d && n >= 0) {
        // The sign comes from the text because a whole part of zero cannot carry it: "-0 1/3" must
        // give -1/3. "-1 1/3" becomes -1 - 1/3.
        ev = whole + (text[0] == '-' ? -1.0 : 1.0) * n / d;
        end += used;
    }
    while (*end == ' ')
        ++end;
    // Apart from a unit, anything left over means the label is not an exposure value, and it gets
    // no code.
    if (*end && std::strcmp(end, "EV") != 0 && std::strcmp(end, "ev") != 0)
        return -1;
    return GPhotoExposureCode(ev);
}

// Grades a level as 1 for sufficient, 2 for low and 3 for critical. Poll uses 0 for "not read
// yet", so it must not be returned here.
int GPhotoBatteryState(const std::string& level)
{
    const auto w = Words(level);
    if (Has(w, {"empty", "exhausted", "critical"}))
        return 3;
    if (Has(w, {"low", "weak"}))
        return 2;
    int percent = 0;
    // A number counts when the text has a percent sign: "10%" gives 3, "25%" gives 2 and "26%"
    // gives 1. A bare "75" and unknown words fall to 1, so an unclear level raises no alarm.
    if (std::sscanf(level.c_str(), "%d", &percent) == 1 && level.find('%') != std::string::npos)
        return percent <= 10 ? 3 : percent <= 25 ? 2 : 1;
    return 1;
}

std::string GPhotoOpenFailureText(int result, const std::string& model)
{
    std::string text = "Не удалось открыть камеру «" + model + "»: ";
    if (IsBusy(result))
        text += "USB-устройство занято другой программой.";
    else
        text += "ошибка libgphoto2 " + std::to_string(result) + " (" +
                gp_result_as_string(result) + ").";
    // The hint about the desktop's camera service goes with both kinds of failure; for other
    // errors the message ends after the error's number and text.
    if (IsBusy(result) || IsIoFailure(result))
        text += "\nВозможно, камеру держит служба камер файлового менеджера рабочего стола "
                "(gvfs-gphoto2-volume-monitor): отключите камеру в файловом менеджере или "
                "закройте его и повторите попытку.";
    return text;
}
