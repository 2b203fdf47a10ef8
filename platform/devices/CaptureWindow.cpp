/*
 * Models a video capture window as a heap record with a driver, a connected flag and the last
 * grabbed frame, driven through SendMessage. A caller creates the window, connects, may read or
 * set the format, grabs, copies the frame to CaptureClipboard and at the end destroys the window.
 * Live windows are kept in a set, and a handle not found there is refused before it is
 * dereferenced. The simulated driver works from the one SimulatedCamera record, so what is
 * scripted there reaches each simulated driver at its next call.
 */
#include "CaptureWindow.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

struct TCaptureWindowData {
    int id = 0;
    std::unique_ptr<TCaptureDriver> driver;
    bool connected = false;
    // Kept across a disconnect, though WM_CAP_EDIT_COPY hands it out only while connected.
    QImage frame;
};

namespace {

std::set<HWND>& Windows()
{
    static std::set<HWND> windows;
    return windows;
}

TCaptureDriverFactory& Factory()
{
    static TCaptureDriverFactory factory;
    return factory;
}

int32_t ReadInt(const unsigned char* p)
{
    // Copying the bytes works at any alignment, which reading through an int32_t pointer would
    // not.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteInt(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }

// The 44 bytes of a 24-bit bitmap information header of that size and one empty colour entry.
void WriteVideoFormat(unsigned char* buffer, QSize size)
{
    std::memset(buffer, 0, VideoFormatSize);
    WriteInt(buffer, 40);
    WriteInt(buffer + 4, size.width());
    WriteInt(buffer + 8, size.height());
    buffer[12] = 1;  // planes
    buffer[14] = 24; // bits a pixel
    WriteInt(buffer + 20, size.width() * size.height() * 3);
}

class TSimulatedDriver : public TCaptureDriver {
public:
    bool Connect(int index) override
    {
        // Index 0 is the one camera there is. ConnectFailures counts down by one for each connect
        // it refuses, so 2 makes two calls fail and the third succeed; an absent or lost camera
        // refuses without using one up.
        TSimulatedCamera& camera = SimulatedCamera();
        if (index != 0 || !camera.Present || camera.Lost)
            return false;
        if (camera.ConnectFailures > 0) {
            --camera.ConnectFailures;
            return false;
        }
        return connected_ = true;
    }
    void Disconnect() override { connected_ = false; }
    bool GetFormat(QSize& size) override
    {
        if (!Working())
            return false;
        size = SimulatedCamera().Current;
        return true;
    }
    bool SetFormat(QSize size) override
    {
        TSimulatedCamera& camera = SimulatedCamera();
        if (!Working() || std::find(camera.Sizes.begin(), camera.Sizes.end(), size) == camera.Sizes.end())
            return false;
        camera.Current = size;
        return true;
    }
    bool Grab(QImage& frame) override
    {
        if (!Working())
            return false;
        TSimulatedCamera& camera = SimulatedCamera();
        const int n = camera.Grabs++;
        // The bars are drawn anew when the size changes. Each frame is painted on a copy, so the
        // square leaves no trail in the background.
        if (background_.size() != camera.Current)
            background_ = Bars(camera.Current);
        frame = background_.copy();
        // A square that moves by one sixteenth of the width a frame, so a frame differs from the last.
        QPainter p(&frame);
        // At 640 by 480 the side is 80, the span 560 and the step 40, so x runs 0, 40 up to 520
        // and is back at 0 on the fifteenth frame. The lower bound on span keeps the remainder
        // from dividing by zero.
        const int side = std::max(8, camera.Current.height() / 6);
        const int span = std::max(1, camera.Current.width() - side);
        const int x = (n * std::max(1, camera.Current.width() / 16)) % span;
        p.fillRect(x, (camera.Current.height() - side) / 2, side, side, Qt::white);
        p.fillRect(x + side / 4, (camera.Current.height() - side) / 2 + side / 4, side / 2, side / 2, Qt::black);
        return true;
    }

private:
    bool Working() const { return connected_ && SimulatedCamera().Present && !SimulatedCamera().Lost; }
    static QImage Bars(QSize size)
    {
        QImage image(size, QImage::Format_RGB888);
        QPainter p(&image);
        const QColor colours[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
        // The extra pixel lets eight bars cover a width that eight does not divide; the image edge
        // clips the last bar.
        const int w = size.width() / 8 + 1;
        for (int i = 0; i < 8; ++i)
            p.fillRect(i * w, 0, w, size.height() * 3 / 4, colours[i]);
        QLinearGradient ramp(0, 0, size.width(), 0);
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        p.fillRect(0, size.height() * 3 / 4, size.width(), size.height() - size.height() * 3 / 4, ramp);
        return image;
    }
    bool connected_ = false;
    QImage background_;
};

} // namespace

TSimulatedCamera& SimulatedCamera()
{
    static TSimulatedCamera camera;
    return camera;
}

std::unique_ptr<TCaptureDriver> MakeSimulatedCaptureDriver() { return std::make_unique<TSimulatedDriver>(); }

void SetCaptureDriverFactory(TCaptureDriverFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TCaptureDriver> MakeCaptureDriver()
{
    // A factory that was set wins over the environment; an empty one falls through to it.
    if (Factory())
        return Factory()();
    const char* setting = std::getenv("PELORIN_CAPTURE_DRIVER");
    if (setting && std::string(setting) == "simulated")
        return MakeSimulatedCaptureDriver();
    return MakeV4l2CaptureDriver();
}

TCaptureClipboard* CaptureClipboard()
{
    static TCaptureClipboard clipboard;
    return &clipboard;
}

HWND capCreateCaptureWindowA(const char*, unsigned, int, int, int, int, TWinControl*, int id)
{
    // The caller owns the window until DestroyWindow. Title, style, place and parent are ignored,
    // as nothing is shown.
    auto* window = new TCaptureWindowData;
    window->id = id;
    window->driver = MakeCaptureDriver();
    Windows().insert(window);
    return window;
}

bool IsWindow(HWND window) { return window && Windows().count(window); }

bool DestroyWindow(HWND window)
{
    if (!IsWindow(window))
        return false;
    // The handle leaves the set before the record is freed, so IsWindow refuses it from here on.
    Windows().erase(window);
    if (window->connected)
        window->driver->Disconnect();
    delete window;
    return true;
}

int CaptureWindowCount() { return int(Windows().size()); }

intptr_t SendMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (!IsWindow(window))
        return 0;
    TCaptureDriver& driver = *window->driver;
    switch (message) {
    case WM_CAP_DRIVER_CONNECT:
        // Connecting again gives up the earlier connection first, so a failed attempt leaves the
        // window disconnected.
        if (window->connected)
            driver.Disconnect();
        window->connected = driver.Connect(int(wParam));
        return window->connected;
    case WM_CAP_DRIVER_DISCONNECT:
        if (!window->connected)
            return 0;
        driver.Disconnect();
        window->connected = false;
        return 1;
    case WM_CAP_GET_VIDEOFORMAT: {
        QSize size;
        if (!window->connected || wParam < VideoFormatSize || !lParam || !driver.GetFormat(size))
            return 0;
        WriteVideoFormat(reinterpret_cast<unsigned char*>(lParam), size);
        return VideoFormatSize;
    }
    case WM_CAP_SET_VIDEOFORMAT: {
        // Twelve bytes reach to the end of the height, the last field read here.
        if (!window->connected || wParam < 12 || !lParam)
            return 0;
        auto* buffer = reinterpret_cast<const unsigned char*>(lParam);
        // A bitmap header marks rows stored top-down by a negative height, so -480 asks for the
        // same size as 480.
        const QSize size(ReadInt(buffer + 4), std::abs(ReadInt(buffer + 8)));
        return size.width() > 0 && size.height() > 0 && driver.SetFormat(size);
    }
    case WM_CAP_GRAB_FRAME:
        return window->connected && driver.Grab(window->frame);
    case WM_CAP_EDIT_COPY:
        if (!window->connected || window->frame.isNull())
            return 0;
        CaptureClipboard()->SetBitmap(window->frame);
        return 1;
    default:
        return 0;
    }
}
