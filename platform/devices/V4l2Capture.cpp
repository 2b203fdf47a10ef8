// The V4L2 capture driver: the device's calls go through libv4lconvert's device operations
// and its frames through libv4lconvert's conversion, so any camera format arrives as RGB.
#include "CaptureWindow.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FileDescriptor.h"

namespace {

// A frame that does not come within this time counts as not grabbed: the dialog never hangs.
constexpr int FrameWaitMs = 200;

// Lets unique_ptr release the converter through the library's own destroy call, which plain delete
// could not do.
struct TConvertDeleter {
    void operator()(v4lconvert_data* d) const { v4lconvert_destroy(d); }
};

// One buffer of the driver mapped into our memory.
class TMappedBuffer {
public:
    // Takes over the result of mmap even when it is MAP_FAILED, so the caller tests Start()
    // afterwards and the destructor unmaps only a real mapping.
    TMappedBuffer(void* start, size_t length) : start_(start), length_(length) {}
    ~TMappedBuffer()
    {
        if (start_ != MAP_FAILED)
            munmap(start_, length_);
    }
    // A copy would unmap the same memory twice, so the driver holds these by unique_ptr.
    TMappedBuffer(const TMappedBuffer&) = delete;
    TMappedBuffer& operator=(const TMappedBuffer&) = delete;
    void* Start() const { return start_; }

private:
    void* start_;
    size_t length_;
};

class TV4l2Driver : public TCaptureDriver {
public:
    // An empty open function means that /dev/video<index> is opened directly. Without ops the
    // library's default operations are used, and opsData is then dropped because it belongs only
    // to the ops it came with.
    TV4l2Driver(std::function<int(int)> open, const libv4l_dev_ops* ops, void* opsData)
        : open_(std::move(open)), ops_(ops ? ops : v4lconvert_get_default_dev_ops()), opsData_(ops ? opsData : nullptr)
    {
    }
    ~TV4l2Driver() override { Disconnect(); }

    bool Connect(int index) override
    {
        Disconnect();
        fd_.Reset(open_ ? open_(index) : ::open(("/dev/video" + std::to_string(index)).c_str(), O_RDWR | O_NONBLOCK));
        if (fd_.Get() < 0)
            return false;
        v4l2_capability cap{};
        if (Ioctl(VIDIOC_QUERYCAP, &cap) < 0) {
            fd_.Reset();
            return false;
        }
        // With V4L2_CAP_DEVICE_CAPS set, capabilities describes the whole physical device and
        // device_caps just the node opened. A camera's metadata node can thus report capture in
        // the first but not in the second.
        const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & (V4L2_CAP_READWRITE | V4L2_CAP_STREAMING))) {
            fd_.Reset();
            return false;
        }
        // A device that offers both read() and streaming is read; buffers are mapped only when
        // read() is not offered.
        readMode_ = caps & V4L2_CAP_READWRITE;
        convert_.reset(v4lconvert_create_with_dev_ops(fd_.Get(), opsData_, ops_));
        // Starts from the size the device is already set to. Prepare must accept it as RGB, or the
        // connection is given up as a whole.
        v4l2_format current{};
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (!convert_ || Ioctl(VIDIOC_G_FMT, &current) < 0
            || !Prepare(QSize(int(current.fmt.pix.width), int(current.fmt.pix.height)))) {
            Disconnect();
            return false;
        }
        return true;
    }

    void Disconnect() override
    {
        // The order matters: stopping the stream still needs the open descriptor, and the
        // converter was created on that descriptor, so it goes before it.
        StopStreaming();
        convert_.reset();
        fd_.Reset();
        prepared_ = false;
    }

    bool GetFormat(QSize& size) override
    {
        if (!prepared_)
            return false;
        size = QSize(int(dst_.fmt.pix.width), int(dst_.fmt.pix.height));
        return true;
    }

    bool SetFormat(QSize size) override
    {
        QSize old;
        if (!GetFormat(old))
            return false;
        if (Prepare(size))
            return true;
        // The failed Prepare has already stopped the stream and cleared prepared_, so the old size
        // has to be set up again. If that fails too, Grab and GetFormat return false from then on.
        Prepare(old);
        return false;
    }

    bool Grab(QImage& frame) override
    {
        if (!prepared_)
            return false;
        if (readMode_)
            return GrabRead(frame);
        return GrabStreaming(frame);
    }

private:
    int Ioctl(unsigned long request, void* arg)
    {
        // Repeats a call interrupted by a signal. On any other failure errno is left for the
        // caller, which GrabStreaming uses to recognise EAGAIN.
        int r;
        do
            r = ops_->ioctl(opsData_, fd_.Get(), request, arg);
        while (r < 0 && errno == EINTR);
        return r;
    }

    bool WaitForFrame()
    {
        pollfd p{fd_.Get(), POLLIN, 0};
        // A timeout gives 0 and counts as no frame; so does a descriptor that wakes up only to
        // report an error or a hang-up.
        return ::poll(&p, 1, FrameWaitMs) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
    }

    // The device's format that converts to RGB of exactly this size.
    bool Prepare(QSize size)
    {
        // Drivers refuse a format change while buffers are allocated, so streaming ends first; the
        // next Grab starts it again.
        StopStreaming();
        prepared_ = false;
        v4l2_format dst{}, src{};
        dst.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        dst.fmt.pix.width = uint32_t(size.width());
        dst.fmt.pix.height = uint32_t(size.height());
        dst.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        dst.fmt.pix.field = V4L2_FIELD_ANY;
        // The library fills src with the camera format to set so that its conversion yields dst.
        // It may also move dst to the nearest size it can deliver, hence the exact comparison that
        // follows.
        if (v4lconvert_try_format(convert_.get(), &dst, &src) < 0)
            return false;
        if (int(dst.fmt.pix.width) != size.width() || int(dst.fmt.pix.height) != size.height())
            return false;
        if (Ioctl(VIDIOC_S_FMT, &src) < 0)
            return false;
        // The driver may adjust the format while setting it, so the size is compared again on what
        // it returned.
        if (int(src.fmt.pix.width) != size.width() || int(src.fmt.pix.height) != size.height())
            return false;
        src_ = src;
        dst_ = dst;
        // Rows are packed without padding: 640x480 gives 1920 bytes a line and 921600 for the
        // frame. Convert sizes its buffer and steps through the rows by these values.
        dst_.fmt.pix.bytesperline = dst.fmt.pix.width * 3;
        dst_.fmt.pix.sizeimage = dst_.fmt.pix.bytesperline * dst.fmt.pix.height;
        // Used by GrabRead; at least one byte, so that data() is a usable address even if the
        // driver reports a size of 0.
        raw_.resize(std::max<size_t>(src_.fmt.pix.sizeimage, 1));
        prepared_ = true;
        return true;
    }

    bool Convert(const unsigned char* data, size_t size, QImage& frame)
    {
        QImage image(int(dst_.fmt.pix.width), int(dst_.fmt.pix.height), QImage::Format_RGB888);
        std::vector<unsigned char> rgb(dst_.fmt.pix.sizeimage);
        const int n = v4lconvert_convert(convert_.get(), &src_, &dst_, const_cast<unsigned char*>(data), int(size),
                                         rgb.data(), int(rgb.size()));
        if (n <= 0)
            return false;
        // Copied row by row because QImage aligns each line to 4 bytes: a width of 162 takes 486
        // bytes here but 488 in the image.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), rgb.data() + size_t(y) * dst_.fmt.pix.bytesperline, size_t(image.width()) * 3);
        frame = std::move(image);
        return true;
    }

    bool GrabRead(QImage& frame)
    {
        ssize_t n = ops_->read(opsData_, fd_.Get(), raw_.data(), raw_.size());
        // The device is opened non-blocking, so EAGAIN means that no frame is ready yet. It waits
        // once, at most FrameWaitMs, and tries once more.
        if (n < 0 && errno == EAGAIN && WaitForFrame())
            n = ops_->read(opsData_, fd_.Get(), raw_.data(), raw_.size());
        return n > 0 && Convert(raw_.data(), size_t(n), frame);
    }

    bool StartStreaming()
    {
        v4l2_requestbuffers req{};
        req.count = 2;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(VIDIOC_REQBUFS, &req) < 0 || req.count < 1)
            return false;
        // The driver may grant another number of buffers than the two asked for, so the loop
        // follows the returned count. Position in buffers_ equals the driver's buffer index, which
        // GrabStreaming relies on.
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = req.type;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (Ioctl(VIDIOC_QUERYBUF, &buf) < 0)
                return false;
            auto mapped = std::make_unique<TMappedBuffer>(
                mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.Get(), buf.m.offset), buf.length);
            // Each buffer is queued before streaming starts, so the driver has somewhere to put
            // the first frame.
            if (mapped->Start() == MAP_FAILED || Ioctl(VIDIOC_QBUF, &buf) < 0)
                return false;
            buffers_.push_back(std::move(mapped));
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(VIDIOC_STREAMON, &type) < 0)
            return false;
        streaming_ = true;
        return true;
    }

    void StopStreaming()
    {
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Ioctl(VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        // Also cleans up after a StartStreaming that failed halfway, when streaming_ is still
        // false. The mappings go first, since a driver may refuse to free buffers still mapped;
        // the request with count 0 then frees them.
        if (!buffers_.empty()) {
            buffers_.clear();
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            Ioctl(VIDIOC_REQBUFS, &req);
        }
    }

    bool GrabStreaming(QImage& frame)
    {
        // Streaming begins with the first grab after Connect or SetFormat, not with the connection
        // itself.
        if (!streaming_ && !StartStreaming()) {
            StopStreaming();
            return false;
        }
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(VIDIOC_DQBUF, &buf) < 0) {
            if (errno != EAGAIN || !WaitForFrame() || Ioctl(VIDIOC_DQBUF, &buf) < 0)
                return false;
        }
        const bool ok = buf.index < buffers_.size()
                        && Convert(static_cast<unsigned char*>(buffers_[buf.index]->Start()), buf.bytesused, frame);
        // Handed back even when the conversion failed; otherwise two bad frames would use up two
        // buffers and leave the driver none to fill. It comes after Convert because the driver may
        // overwrite the memory once it is queued.
        Ioctl(VIDIOC_QBUF, &buf);
        return ok;
    }

    std::function<int(int)> open_;
    const libv4l_dev_ops* ops_;
    void* opsData_;
    TFileDescriptor fd_;
    std::unique_ptr<v4lconvert_data, TConvertDeleter> convert_;
    bool readMode_ = false;
    bool prepared_ = false;
    bool streaming_ = false;
    // The pair Convert works with: what the camera delivers and the packed RGB made of it. Valid
    // only while prepared_ is true.
    v4l2_format src_{}, dst_{};
    std::vector<unsigned char> raw_;
    std::vector<std::unique_ptr<TMappedBuffer>> buffers_;
};

} // namespace

std::unique_ptr<TCaptureDriver> MakeV4l2CaptureDriver(std::function<int(int index)> open, const libv4l_dev_ops* ops,
                                                      void* opsData)
{
    return std::make_unique<TV4l2Driver>(std::move(open), ops, opsData);
}
