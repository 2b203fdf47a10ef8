// The capture window's messages over the simulated camera, over V4L2 through a simulated
// YUYV device behind libv4lconvert's device operations, and over a real device where one is.
#include <gtest/gtest.h>

#include <libv4l-plugin.h>
#include <linux/videodev2.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CaptureWindow.h"

namespace {

// Stands in for the start of a BITMAPINFOHEADER: the width is the four bytes at offset 4 and the
// height those at offset 8. The fields go through memcpy because a byte array promises no
// alignment for an int. The bytes before the width stay zero unless a message fills them.
struct VideoFormat {
    unsigned char bytes[VideoFormatSize] = {};
    int Width() const { int v; std::memcpy(&v, bytes + 4, 4); return v; }
    int Height() const { int v; std::memcpy(&v, bytes + 8, 4); return v; }
    void Set(int w, int h) { std::memcpy(bytes + 4, &w, 4); std::memcpy(bytes + 8, &h, 4); }
    // The messages take the buffer as an integer parameter, so this object must live until
    // SendMessage has returned.
    intptr_t Address() { return reinterpret_cast<intptr_t>(bytes); }
};

// A camera that only knows YUYV in a few sizes and answers read().
struct FakeYuyvCamera {
    // Must not be empty: Fit starts from the first entry.
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{640, 480}, {1280, 960}};
    // The size in force. Only VIDIOC_S_FMT changes it, and Read produces frames of this size.
    uint32_t width = 640, height = 480;
    // Once set, Ioctl and Read both fail with ENODEV, as calls to a device that has gone do.
    bool unplugged = false;
    int reads = 0;

    static FakeYuyvCamera* Of(void* p) { return static_cast<FakeYuyvCamera*>(p); }
    void Fit(v4l2_pix_format& pix) const
    {
        // Like a driver: the nearest size it has, never an error.
        auto best = sizes.front();
        // Only widths are compared, and on a tie the earlier entry stays. Asked for 1600 x 1200,
        // the distances are 960 for 640 and 320 for 1280, so 1280 x 960 is the answer; asked for
        // 800 x 600 they are 160 and 480, so it is 640 x 480.
        for (auto s : sizes)
            if (std::abs(int(s.first) - int(pix.width)) < std::abs(int(best.first) - int(pix.width)))
                best = s;
        pix.width = best.first;
        pix.height = best.second;
        pix.pixelformat = V4L2_PIX_FMT_YUYV;
        pix.field = V4L2_FIELD_NONE;
        // YUYV takes two bytes a pixel: 640 x 480 gives 1280 bytes a row and 614400 bytes a frame.
        pix.bytesperline = pix.width * 2;
        pix.sizeimage = pix.bytesperline * pix.height;
        pix.colorspace = V4L2_COLORSPACE_SRGB;
    }
    static int Ioctl(void* priv, int, unsigned long request, void* arg)
    {
        FakeYuyvCamera& c = *Of(priv);
        // Tested before the request is looked at, so that not even a capability query succeeds on
        // an unplugged camera.
        if (c.unplugged) {
            errno = ENODEV;
            return -1;
        }
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            std::memset(cap, 0, sizeof *cap);
            std::strcpy(reinterpret_cast<char*>(cap->driver), "fake");
            // Read/write is offered but streaming is not, which leaves read() as the way to get
            // frames; no buffer request is answered below.
            cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            // The error for index 1 is what ends the caller's enumeration: one format is all there
            // is.
            if (f->index != 0 || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
                break;
            f->pixelformat = V4L2_PIX_FMT_YUYV;
            f->flags = 0;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* f = static_cast<v4l2_frmsizeenum*>(arg);
            // An index past the last size ends the enumeration with EINVAL in the same way.
            if (f->pixel_format != V4L2_PIX_FMT_YUYV || f->index >= c.sizes.size())
                break;
            f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            f->discrete.width = c.sizes[f->index].first;
            f->discrete.height = c.sizes[f->index].second;
            return 0;
        }
        case VIDIOC_G_FMT: {
            auto* f = static_cast<v4l2_format*>(arg);
            f->fmt.pix.width = c.width;
            f->fmt.pix.height = c.height;
            c.Fit(f->fmt.pix);
            return 0;
        }
        // Both requests answer with the fitted size, but only S_FMT stores it. A caller learns
        // that its size was not taken by comparing the answer with what it asked for, as the call
        // itself succeeds.
        case VIDIOC_TRY_FMT:
        case VIDIOC_S_FMT: {
            auto* f = static_cast<v4l2_format*>(arg);
            if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
                break;
            c.Fit(f->fmt.pix);
            if (request == VIDIOC_S_FMT)
                c.width = f->fmt.pix.width, c.height = f->fmt.pix.height;
            return 0;
        }
        // Requests the camera does not know, those for streaming buffers among them, fall through
        // to EINVAL, the usual answer of a driver without the feature.
        default:
            break;
        }
        errno = EINVAL;
        return -1;
    }
    // Grey levels rising from left to right, no colour (U and V at 128).
    static ssize_t Read(void* priv, int, void* buffer, size_t n)
    {
        FakeYuyvCamera& c = *Of(priv);
        if (c.unplugged) {
            errno = ENODEV;
            return -1;
        }
        // A frame is delivered whole or not at all: at 640 x 480 a buffer below 614400 bytes is
        // refused.
        const size_t size = size_t(c.width) * c.height * 2;
        if (n < size) {
            errno = EINVAL;
            return -1;
        }
        auto* p = static_cast<unsigned char*>(buffer);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                unsigned char* px = p + (size_t(y) * c.width + x) * 2;
                // Luma stays within the video range of 16 to 235: column 0 gives 16, and column
                // 639 of 640 gives 16 + 218 = 234. The second byte of a pixel is U or V in turn,
                // so 128 in each means grey.
                px[0] = uchar(16 + x * 219 / c.width);
                px[1] = 128;
            }
        ++c.reads;
        return ssize_t(size);
    }
    static ssize_t Write(void*, int, const void*, size_t) { errno = EINVAL; return -1; }
    static void* Init(int) { return nullptr; }
    static void Close(void*) {}
};

// The initialisers are positional and must keep the order of libv4l_dev_ops: init, close, ioctl,
// read, write. Init and Close have nothing to do, as the state is the camera passed beside this
// table.
const libv4l_dev_ops FakeOps = {FakeYuyvCamera::Init, FakeYuyvCamera::Close, FakeYuyvCamera::Ioctl,
                                FakeYuyvCamera::Read, FakeYuyvCamera::Write};

// The simulated camera, the clipboard and the driver factory are shared by the whole process.
// SetUp renews the first two and TearDown takes the factory away, so a test does not inherit the
// camera, picture or driver of the one before.
struct CaptureWindow : ::testing::Test {
    void SetUp() override
    {
        SimulatedCamera() = TSimulatedCamera{};
        CaptureClipboard()->Clear();
    }
    void TearDown() override { SetCaptureDriverFactory(nullptr); }
    void UseSimulated() { SetCaptureDriverFactory(MakeSimulatedCaptureDriver); }
    void UseFake(FakeYuyvCamera& camera)
    {
        // The factory holds the camera by reference, so the camera must be declared before the
        // windows that use it and outlive them.
        SetCaptureDriverFactory([&camera] {
            // Opening /dev/null gives index 0 a real descriptor to pass around; the fake
            // operations ignore it and work on the camera. Other indexes fail to open, like a
            // missing device.
            return MakeV4l2CaptureDriver([](int index) { return index == 0 ? ::open("/dev/null", O_RDONLY) : -1; },
                                         &FakeOps, &camera);
        });
    }
    static HWND Make() { return capCreateCaptureWindowA("", WS_CHILD, 0, 0, 641, 546, nullptr, 11011); }
};

TEST_F(CaptureWindow, MessagesToNoWindowAnswerZero)
{
    UseSimulated();
    HWND w = Make();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(CaptureWindowCount(), 1);
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(CaptureWindowCount(), 0);
    VideoFormat f;
    // The handle is stale here, as the window has just been destroyed. Sending to it has to give 0
    // and leave the caller's buffer as the only thing involved.
    for (unsigned m : {WM_CAP_DRIVER_CONNECT, WM_CAP_GRAB_FRAME, WM_CAP_EDIT_COPY, WM_CAP_GET_VIDEOFORMAT})
        EXPECT_EQ(SendMessage(w, m, VideoFormatSize, f.Address()), 0) << m;
    EXPECT_FALSE(IsWindow(nullptr));
}

TEST_F(CaptureWindow, TheSimulatedCameraGivesMovingFramesInTheSizesItOffers)
{
    UseSimulated();
    HWND w = Make();
    ASSERT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 1);
    VideoFormat f;
    ASSERT_EQ(SendMessage(w, WM_CAP_GET_VIDEOFORMAT, VideoFormatSize, f.Address()), VideoFormatSize);
    EXPECT_EQ(f.Width(), 640);
    EXPECT_EQ(f.Height(), 480);
    // Connecting alone puts no picture on the clipboard; that takes a grab followed by a copy.
    EXPECT_FALSE(CaptureClipboard()->HasFormat(CF_BITMAP));
    ASSERT_EQ(SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0), 1);
    ASSERT_EQ(SendMessage(w, WM_CAP_EDIT_COPY, 0, 0), 1);
    ASSERT_TRUE(CaptureClipboard()->HasFormat(CF_BITMAP));
    QImage first = CaptureClipboard()->Bitmap();
    EXPECT_EQ(first.size(), QSize(640, 480));
    SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0);
    SendMessage(w, WM_CAP_EDIT_COPY, 0, 0);
    // Two grabs in a row must differ, otherwise a frozen picture would pass for a live one.
    EXPECT_NE(CaptureClipboard()->Bitmap(), first);

    struct Case {
        int w, h;
        intptr_t answer;
        QSize after;
    } cases[] = {{1600, 1200, 1, {1600, 1200}}, {800, 600, 0, {1600, 1200}}, {1280, 960, 1, {1280, 960}}};
    // The order of the cases matters: 800 x 600 is refused, and the size expected after it is the
    // 1600 x 1200 left by the case before. The grab then proves that the frames follow the
    // reported size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        f.Set(c.w, c.h);
        EXPECT_EQ(SendMessage(w, WM_CAP_SET_VIDEOFORMAT, VideoFormatSize, f.Address()), c.answer);
        SendMessage(w, WM_CAP_GET_VIDEOFORMAT, VideoFormatSize, f.Address());
        EXPECT_EQ(QSize(f.Width(), f.Height()), c.after);
        SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0);
        SendMessage(w, WM_CAP_EDIT_COPY, 0, 0);
        EXPECT_EQ(CaptureClipboard()->Bitmap().size(), c.after);
    }
    DestroyWindow(w);
}

TEST_F(CaptureWindow, NoCameraAFailedConnectAndALostCameraGiveNoFrames)
{
    UseSimulated();
    // Uses up one connect: the first attempt answers 0 and the same window connects on the second.
    SimulatedCamera().ConnectFailures = 1;
    HWND w = Make();
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 1);
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 1, 0), 0); // only driver 0 exists
    // Connects again after the refused index, so that the zeros below come from the lost camera
    // and not from a missing connection.
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 1);
    SimulatedCamera().Lost = true;
    VideoFormat f;
    EXPECT_EQ(SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_CAP_GET_VIDEOFORMAT, VideoFormatSize, f.Address()), 0);
    DestroyWindow(w);
    // With the camera absent from the start, a new window cannot connect at all, unlike the one
    // that lost it midway.
    SimulatedCamera().Present = false;
    w = Make();
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 0);
    DestroyWindow(w);
}

TEST_F(CaptureWindow, V4l2FramesOfAYuyvCameraArriveAsRgbInTheSizesItTakes)
{
    FakeYuyvCamera camera;
    UseFake(camera);
    HWND w = Make();
    ASSERT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 1);
    VideoFormat f;
    ASSERT_EQ(SendMessage(w, WM_CAP_GET_VIDEOFORMAT, VideoFormatSize, f.Address()), VideoFormatSize);
    EXPECT_EQ(QSize(f.Width(), f.Height()), QSize(640, 480));
    ASSERT_EQ(SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0), 1);
    ASSERT_EQ(SendMessage(w, WM_CAP_EDIT_COPY, 0, 0), 1);
    QImage frame = CaptureClipboard()->Bitmap();
    ASSERT_EQ(frame.size(), QSize(640, 480));
    // Grey from dark on the left to light on the right.
    QRgb left = frame.pixel(2, 100), right = frame.pixel(637, 100);
    // Column 2 has luma 16, which is black in the video range, and column 637 has 16 + 217 = 233,
    // close to white. The bounds leave room for the rounding of the conversion.
    EXPECT_LT(qRed(left), 30);
    EXPECT_GT(qRed(right), 225);
    // Without colour the channels should agree; a wrong byte order of U, V and luma would pull
    // them apart.
    EXPECT_NEAR(qRed(right), qBlue(right), 3);

    struct Case {
        int w, h;
        intptr_t answer;
        QSize after;
    } cases[] = {{1280, 960, 1, {1280, 960}}, {1600, 1200, 0, {1280, 960}}, {640, 480, 1, {640, 480}}};
    // For 1600 x 1200 the camera offers 1280 x 960, which is not what was asked, so the message
    // answers 0 and the size of the first case stays. Each case ends with a grab to show that
    // capturing goes on after a change or a refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        f.Set(c.w, c.h);
        EXPECT_EQ(SendMessage(w, WM_CAP_SET_VIDEOFORMAT, VideoFormatSize, f.Address()), c.answer);
        SendMessage(w, WM_CAP_GET_VIDEOFORMAT, VideoFormatSize, f.Address());
        EXPECT_EQ(QSize(f.Width(), f.Height()), c.after);
        ASSERT_EQ(SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0), 1);
        SendMessage(w, WM_CAP_EDIT_COPY, 0, 0);
        EXPECT_EQ(CaptureClipboard()->Bitmap().size(), c.after);
    }
    // Unplugged while capturing: no frame, and no hang.
    camera.unplugged = true;
    EXPECT_EQ(SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0), 0);
    DestroyWindow(w);
    // No such device at all.
    w = Make();
    // The camera is still unplugged: index 0 opens but its first request fails, whereas index 1
    // does not even open.
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 1, 0), 0);
    DestroyWindow(w);
}

TEST_F(CaptureWindow, ARealV4l2CameraWhereThereIsOne)
{
    if (!std::filesystem::exists("/dev/video0"))
        GTEST_SKIP() << "no /dev/video0 on this machine: the V4L2 driver is tested over the simulated device above";
    // No factory is set in this test, so the connection goes through the default driver.
    HWND w = capCreateCaptureWindowA("", WS_CHILD, 0, 0, 641, 546, nullptr, 11011);
    ASSERT_EQ(SendMessage(w, WM_CAP_DRIVER_CONNECT, 0, 0), 1);
    VideoFormat f;
    ASSERT_EQ(SendMessage(w, WM_CAP_GET_VIDEOFORMAT, VideoFormatSize, f.Address()), VideoFormatSize);
    bool grabbed = false;
    // A real camera may miss a few grabs after it starts, so one success in 20 tries is enough.
    for (int i = 0; i < 20 && !grabbed; ++i)
        grabbed = SendMessage(w, WM_CAP_GRAB_FRAME, 0, 0) == 1;
    EXPECT_TRUE(grabbed);
    DestroyWindow(w);
}

} // namespace
