#pragma once
// The capture window of the original platform: an invisible window that drives one capture
// driver, spoken to by messages. A grabbed frame is copied into our own frame store, never
// onto the system clipboard. The driver is V4L2's, or the simulated camera when the
// setting PELORIN_CAPTURE_DRIVER is "simulated".

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QSize>

class TWinControl;

enum : unsigned {
    WM_CAP_DRIVER_CONNECT = 1034,
    WM_CAP_DRIVER_DISCONNECT = 1035,
    WM_CAP_EDIT_COPY = 1054,
    WM_CAP_GET_VIDEOFORMAT = 1068,
    WM_CAP_SET_VIDEOFORMAT = 1069,
    WM_CAP_GRAB_FRAME = 1084,
};
enum : unsigned { WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u };
enum : unsigned { CF_BITMAP = 2 };

struct TCaptureWindowData;
using HWND = TCaptureWindowData*;

// The video format as the driver answers it: a bitmap information header and one colour
// entry; width at byte 4, height at byte 8.
constexpr int VideoFormatSize = 44;

HWND capCreateCaptureWindowA(const char* title, unsigned style, int x, int y, int width, int height,
                             TWinControl* parent, int id);
bool IsWindow(HWND window);
bool DestroyWindow(HWND window);
// Connect (wParam: driver index), disconnect, grab, copy: 1 or 0. Get format (wParam: the
// buffer's size, lParam: the buffer): the bytes written, 0 when none. Set format: 1 or 0.
intptr_t SendMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
// How many capture windows exist.
int CaptureWindowCount();

// Where WM_CAP_EDIT_COPY leaves the frame.
class TCaptureClipboard {
public:
    bool HasFormat(unsigned format) const { return format == CF_BITMAP && !bitmap_.isNull(); }
    const QImage& Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage& image) { bitmap_ = image; }
    void Clear() { bitmap_ = QImage(); }

private:
    QImage bitmap_;
};
TCaptureClipboard* CaptureClipboard();

// One capture device; frames come as 24-bit RGB.
class TCaptureDriver {
public:
    virtual ~TCaptureDriver() = default;
    virtual bool Connect(int index) = 0;
    virtual void Disconnect() = 0;
    virtual bool GetFormat(QSize& size) = 0;
    // False, keeping the format it had, when the device does not take the size.
    virtual bool SetFormat(QSize size) = 0;
    virtual bool Grab(QImage& frame) = 0;
};

// The drivers new capture windows get; null puts back the one the setting chooses.
using TCaptureDriverFactory = std::function<std::unique_ptr<TCaptureDriver>()>;
void SetCaptureDriverFactory(TCaptureDriverFactory factory);
std::unique_ptr<TCaptureDriver> MakeCaptureDriver();

// The simulated camera: a moving test picture in the sizes it offers; what it does next is
// scripted here.
struct TSimulatedCamera {
    bool Present = true;
    std::vector<QSize> Sizes = {{640, 480}, {1280, 960}, {1600, 1200}};
    QSize Current = {640, 480};
    int ConnectFailures = 0; // so many connects fail from now on
    bool Lost = false;       // disappeared: grabs and format requests fail
    int Grabs = 0;
};
TSimulatedCamera& SimulatedCamera();
std::unique_ptr<TCaptureDriver> MakeSimulatedCaptureDriver();

// V4L2 through libv4lconvert, so every camera format arrives as RGB; device calls through
// the operations given (the system's when null), on the device the opener gives for an index.
struct libv4l_dev_ops;
std::unique_ptr<TCaptureDriver> MakeV4l2CaptureDriver(std::function<int(int index)> open = {},
                                                      const libv4l_dev_ops* ops = nullptr, void* opsData = nullptr);
