/*
 * Drives a scanner through SANE and shows the result in a widget where the user can drag a region.
 * The setters check and store properties; Acquire and Preview both run Scan, which opens the
 * device, has Apply turn the properties into SANE options, reads the raw lines and converts them
 * with ToImage. The picture it keeps feeds the view, the rotations and Image_Binary. The controls
 * of a process share the SANE session, the chosen source and the handle of an open device. SANE
 * measures in millimetres, the control's frame in centimetres.
 */
#include "RightScan.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#include <cmath>
#include <cstring>
#include <map>

#include "Jpeg.h"
#include "ScopeGuard.h"
#include "Streams.h"

namespace {

constexpr double PreviewDpi = 50;

// SANE is started once for the process and stopped when it ends.
class TSaneSession {
public:
    TSaneSession()
    {
        // A backend's reader writes into a pipe that a cancelled scan has closed: that must
        // fail the write, not end the program.
        struct sigaction old {};
        // Only the default action is replaced, so a handler the program installed earlier stays.
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
        LoadUnwinder();
        SANE_Int version = 0;
        ok_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~TSaneSession()
    {
        // sane_exit may follow only a sane_init that succeeded.
        if (ok_)
            sane_exit();
    }
    bool Ok() const { return ok_; }

private:
    // A backend cancels its reader thread when a scan is cancelled; glibc loads the unwinder
    // for the first cancellation under the loader's lock, which a thread cancelled at that
    // moment never gives back. Cancelling one idle thread first loads it once and for all.
    static void LoadUnwinder()
    {
        pthread_t idle;
        // pause is a cancellation point, so the idle thread ends there and the join below returns.
        if (pthread_create(&idle, nullptr, [](void*) -> void* { for (;;) pause(); }, nullptr) != 0)
            return;
        pthread_cancel(idle);
        pthread_join(idle, nullptr);
    }

    bool ok_ = false;
};

TSaneSession& Sane()
{
    // SANE starts at the first call. The constructor of TRightScan makes that call, so its methods
    // can count on sane_init having run.
    static TSaneSession session;
    return session;
}

std::string& ChosenSource()
{
    // One name for the process: a source chosen through one control is also what another control
    // without an open device will use.
    static std::string name;
    return name;
}

std::vector<std::string> SaneDevices()
{
    const SANE_Device** list = nullptr;
    std::vector<std::string> names;
    // SANE_TRUE limits the search to devices attached to this machine. A failed search and no
    // scanner both give an empty list. The array belongs to SANE, so the names are copied out.
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list)
        return names;
    for (int i = 0; list[i]; ++i)
        names.emplace_back(list[i]->name);
    return names;
}

std::string StatusText(SANE_Status status) { return sane_strstatus(status); }

// SANE handles are opaque pointers, so a unique_ptr to void with this deleter can own them.
struct TSaneCloser {
    void operator()(SANE_Handle h) const { sane_close(h); }
};
using TSaneHandle = std::unique_ptr<void, TSaneCloser>;

// The shown image, scaled into the control keeping its proportions; a drag marks a region.
class ScanViewWidget : public QWidget {
public:
    explicit ScanViewWidget(TRightScan* control) : control_(control) { setMinimumSize(100, 100); }
    QImage picture;
    QRect selection; // in picture pixels

protected:
    QRectF Placed() const
    {
        if (picture.isNull())
            return {};
        // A picture of 1000 by 2000 in a widget of 500 by 500 is placed as 250 by 500, with its
        // left edge at 125.
        QSizeF size = QSizeF(picture.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }
    QPoint ToPicture(QPointF p) const
    {
        QRectF placed = Placed();
        if (placed.isEmpty())
            return {};
        // For a picture 1000 wide placed 250 wide at 125, k is 4, so x = 225 in the widget is
        // column 400. The clamp lets a drag that leaves the picture end at its edge.
        double k = picture.width() / placed.width();
        int x = int(std::clamp((p.x() - placed.left()) * k, 0.0, double(picture.width())));
        int y = int(std::clamp((p.y() - placed.top()) * k, 0.0, double(picture.height())));
        return {x, y};
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (picture.isNull())
            return;
        QRectF placed = Placed();
        p.drawImage(placed, picture);
        if (!selection.isEmpty()) {
            double k = placed.width() / picture.width();
            QRectF r(placed.left() + selection.left() * k, placed.top() + selection.top() * k,
                     selection.width() * k, selection.height() * k);
            p.setPen(QPen(Qt::red, 1, Qt::DashLine));
            p.drawRect(r);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Without a picture or on a disabled control no drag starts, and move and release then do
        // nothing either.
        if (picture.isNull() || !control_->Enabled())
            return;
        anchor_ = ToPicture(e->position());
        selection = QRect();
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragging_)
            return;
        selection = QRect(anchor_, ToPicture(e->position())).normalized();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!dragging_)
            return;
        dragging_ = false;
        selection = QRect(anchor_, ToPicture(e->position())).normalized();
        update();
        // A QRect made from two points includes both, so a plain click gives 1 by 1 and is not
        // reported. right() is the last column inside; adding one gives the exclusive edge that
        // SetSelection also works with.
        if (selection.width() > 1 && selection.height() > 1)
            control_->SelectionFromView(selection.left(), selection.top(), selection.right() + 1,
                                        selection.bottom() + 1);
    }

private:
    TRightScan* control_;
    QPoint anchor_;
    bool dragging_ = false;
};

double ToDouble(const SANE_Option_Descriptor* d, SANE_Word w)
{
    // A SANE_TYPE_FIXED word has 16 fractional bits: 25.5 is stored as 25.5 * 65536 = 1671168.
    // Words of the other types are taken as plain whole numbers.
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}
SANE_Word FromDouble(const SANE_Option_Descriptor* d, double v)
{
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
}

// 8-bit samples of the raw SANE lines: 1-bit packed (a set bit is black), 8 or 16 bits a sample.
QImage ToImage(const SANE_Parameters& par, const std::vector<unsigned char>& data)
{
    const bool rgb = par.format == SANE_FRAME_RGB;
    const int channels = rgb ? 3 : 1;
    const int width = par.pixels_per_line;
    const int bpl = par.bytes_per_line;
    if (width <= 0 || bpl <= 0)
        throw EScanError("Сканер не передал строк изображения");
    // The height follows from the bytes that arrived, not from the announced number of lines: 1000
    // bytes at 300 a line make 3 lines, and the incomplete rest is dropped.
    const int height = int(data.size() / size_t(bpl));
    if (height <= 0)
        throw EScanError("Сканер не передал строк изображения");
    QImage image(width, height, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        // Lines are stepped by bytes_per_line, which can be more than the samples need.
        const unsigned char* src = data.data() + size_t(y) * size_t(bpl);
        uchar* dst = image.scanLine(y);
        // i counts samples, not pixels, so an RGB line runs over three times its width.
        for (int i = 0; i < width * channels; ++i) {
            unsigned char v;
            // The leftmost pixel sits in the highest bit: for i = 10 this tests byte 1 with the
            // mask 0x80 >> 2 = 0x20.
            if (par.depth == 1)
                v = (src[i / 8] & (0x80 >> (i % 8))) ? 0 : 255;
            else if (par.depth == 16) {
                uint16_t s;
                std::memcpy(&s, src + 2 * i, 2); // host byte order, as SANE sends it
                // The high byte is kept, so 0xABCD becomes 0xAB.
                v = uchar(s >> 8);
            } else
                v = src[i];
            dst[i] = v;
        }
    }
    return image;
}

void ApplyContrast(QImage& image, double contrast)
{
    if (contrast == 0)
        return;
    // Values are stretched around the middle grey 128. A contrast of 500 gives k = 1.5, which
    // turns 100 into 86 and 200 into 236; -1000 gives k = 0 and makes everything 128. The clamp
    // keeps results within a byte.
    const double k = 1 + contrast / 1000;
    uchar table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = uchar(std::clamp(std::lround((v - 128) * k + 128), 0L, 255L));
    // Only the pixel bytes of a line are changed, not the padding QImage may put after them.
    const int bytes = image.width() * (image.format() == QImage::Format_RGB888 ? 3 : 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < bytes; ++i)
            line[i] = table[line[i]];
    }
}

} // namespace

// An open scanner and a map from its option names to SANE's option numbers. Setting one option can
// change what the others allow, so the methods fetch a descriptor by name each time instead of
// keeping it. The handle closes with the last control that shares the device.
struct TRightScan::Device {
    std::string name;
    TSaneHandle handle;
    std::map<std::string, int> options;

    const SANE_Option_Descriptor* Descriptor(const std::string& option, int* index = nullptr) const
    {
        auto it = options.find(option);
        if (it == options.end())
            return nullptr;
        // index is written only when the name is known; callers test the returned descriptor
        // before using it.
        if (index)
            *index = it->second;
        return sane_get_option_descriptor(handle.get(), it->second);
    }
    void Reload()
    {
        options.clear();
        // Option 0 is SANE's count of options, so the walk starts at 1 and ends at the first null
        // descriptor. Options without a name, as group headings usually are, cannot be looked up
        // and stay out of the map.
        for (int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle.get(), i);
            if (!d)
                break;
            if (d->name && *d->name)
                options[d->name] = i;
        }
    }
    void Control(int index, SANE_Action action, void* value)
    {
        SANE_Int info = 0;
        SANE_Status status = sane_control_option(handle.get(), index, action, value, &info);
        if (status != SANE_STATUS_GOOD)
            throw EScanError("Сканер не принял параметр: " + StatusText(status));
        // The backend raises this flag when the new value changed other options, for example when
        // a mode brings the bit depth into play. The map is then rebuilt before the next lookup.
        if (info & SANE_INFO_RELOAD_OPTIONS)
            Reload();
    }
    // The option's range as numbers; false when it has none.
    bool Range(const std::string& option, double& low, double& high) const
    {
        const SANE_Option_Descriptor* d = Descriptor(option);
        if (!d)
            return false;
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            low = ToDouble(d, d->constraint.range->min);
            high = ToDouble(d, d->constraint.range->max);
            return true;
        }
        // A word list begins with its length: {3, 75, 150, 300} gives low 75 and high 300. The
        // test for a positive length keeps word_list[1] from being read out of an empty list.
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
            low = high = ToDouble(d, d->constraint.word_list[1]);
            for (int i = 1; i <= d->constraint.word_list[0]; ++i) {
                low = std::min(low, ToDouble(d, d->constraint.word_list[i]));
                high = std::max(high, ToDouble(d, d->constraint.word_list[i]));
            }
            return true;
        }
        return false;
    }
    void SetNumber(const std::string& option, double value, bool required)
    {
        int index = 0;
        const SANE_Option_Descriptor* d = Descriptor(option, &index);
        if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) {
            // required decides what a missing, inactive or read-only option means: an error for
            // the resolution, silence for the bit depth and the area.
            if (required)
                throw EScanError("Сканер не знает параметра " + option);
            return;
        }
        SANE_Word w = FromDouble(d, value);
        Control(index, SANE_ACTION_SET_VALUE, &w);
    }
    double Number(const std::string& option) const
    {
        int index = 0;
        const SANE_Option_Descriptor* d = Descriptor(option, &index);
        // Whatever cannot be read as a number gives 0, which callers take as "not told".
        if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
            return 0;
        SANE_Word w = 0;
        if (sane_control_option(handle.get(), index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
            return 0;
        return ToDouble(d, w);
    }
    std::vector<std::string> Strings(const std::string& option) const
    {
        std::vector<std::string> list;
        const SANE_Option_Descriptor* d = Descriptor(option);
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (int i = 0; d->constraint.string_list[i]; ++i)
                list.emplace_back(d->constraint.string_list[i]);
        return list;
    }
    void SetText(const std::string& option, const std::string& text)
    {
        int index = 0;
        const SANE_Option_Descriptor* d = Descriptor(option, &index);
        if (!d || !SANE_OPTION_IS_SETTABLE(d->cap))
            throw EScanError("Сканер не знает параметра " + option);
        switch (d->type) {
        case SANE_TYPE_STRING: {
            // A backend may use d->size bytes of a string value, so the buffer is at least that
            // long and filled with zeros; a longer text gets its own length and the ending zero.
            std::vector<char> value(size_t(std::max<SANE_Int>(d->size, SANE_Int(text.size() + 1))), 0);
            std::copy(text.begin(), text.end(), value.begin());
            Control(index, SANE_ACTION_SET_VALUE, value.data());
            break;
        }
        case SANE_TYPE_BOOL: {
            // These words include the "yes" that Text returns, so a value read there can be set
            // here unchanged. Any other text switches the option off.
            SANE_Word w = (text == "yes" || text == "1" || text == "true") ? SANE_TRUE : SANE_FALSE;
            Control(index, SANE_ACTION_SET_VALUE, &w);
            break;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED: {
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            // strtod leaves end at the start when the text does not begin with a number.
            if (end == text.c_str())
                throw EScanError("Не число: " + text);
            SANE_Word w = FromDouble(d, v);
            Control(index, SANE_ACTION_SET_VALUE, &w);
            break;
        }
        case SANE_TYPE_BUTTON:
            Control(index, SANE_ACTION_SET_VALUE, nullptr);
            break;
        default:
            throw EScanError("Параметр " + option + " так не задать");
        }
    }
    std::string Text(int index) const
    {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle.get(), index);
        if (!d || !SANE_OPTION_IS_ACTIVE(d->cap))
            return {};
        // Room for one word is needed whatever the type, because the memcpy below reads one. The
        // extra byte keeps a string that fills its whole size terminated.
        std::vector<char> value(size_t(std::max<SANE_Int>(d->size, SANE_Int(sizeof(SANE_Word)))) + 1, 0);
        if (sane_control_option(handle.get(), index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return {};
        SANE_Word w;
        std::memcpy(&w, value.data(), sizeof w);
        switch (d->type) {
        case SANE_TYPE_STRING: return value.data();
        case SANE_TYPE_BOOL: return w ? "yes" : "no";
        case SANE_TYPE_INT: return std::to_string(w);
        case SANE_TYPE_FIXED: return QString::number(SANE_UNFIX(w)).toStdString();
        default: return {};
        }
    }
};

TRightScan::TRightScan(TComponent* owner) : TWinControl(owner, new ScanViewWidget(this))
{
    if (!Sane().Ok())
        throw EOleError("SANE не запускается");
    // An owner that is itself a window control also becomes the parent, and the scan view fills
    // it.
    if (auto* parent = dynamic_cast<TWinControl*>(owner))
        SetParent(parent);
    SetAlign(alClient);
}

TRightScan::~TRightScan() = default;

std::string TRightScan::Source() const
{
    // An open device comes before the process-wide choice, and that before the first device found.
    // The result is empty when no scanner answers.
    if (device_)
        return device_->name;
    if (!ChosenSource().empty())
        return ChosenSource();
    std::vector<std::string> names = SaneDevices();
    return names.empty() ? std::string() : names.front();
}

// A SANE device opens once: every control of the process that scans with it shares the
// handle, and each scan sets all the options it needs.
TRightScan::Device& TRightScan::OpenDevice()
{
    if (device_)
        return *device_;
    std::string name = Source();
    if (name.empty())
        throw EScanError("Сканер не найден");
    static std::map<std::string, std::weak_ptr<Device>> open;
    // The map holds weak pointers, so it does not keep a scanner open by itself. Once the last
    // control has let go, lock gives null and the device is opened anew below.
    if (std::shared_ptr<Device> shared = open[name].lock()) {
        device_ = shared;
        return *device_;
    }
    SANE_Handle h = nullptr;
    SANE_Status status = sane_open(name.c_str(), &h);
    if (status != SANE_STATUS_GOOD)
        throw EScanError("Сканер " + name + " не открывается: " + StatusText(status));
    auto device = std::make_shared<Device>();
    device->name = name;
    // From here the Device owns the handle, so an exception in a later step closes it.
    device->handle.reset(h);
    device->Reload();
    open[name] = device;
    device_ = device;
    return *device_;
}

void TRightScan::SetSaveAs(int type)
{
    if (type != itBMP && type != itJPEG)
        throw EScanError("Тип изображения не поддерживается: " + std::to_string(type));
    saveAs_ = type;
}

void TRightScan::SetResolution(double dpi)
{
    // Zero is allowed and means no choice: Apply then leaves the resolution alone and reads back
    // the one the device has. The range is checked only for a positive value, so setting zero does
    // not open the scanner.
    if (!std::isfinite(dpi) || dpi < 0)
        throw EScanError("Недопустимое разрешение");
    double low = 0, high = 0;
    if (dpi > 0 && OpenDevice().Range(SANE_NAME_SCAN_RESOLUTION, low, high) && (dpi < low || dpi > high))
        throw EScanError("Разрешение вне пределов сканера");
    resolution_ = dpi;
}

void TRightScan::SetBitDepth(int depth)
{
    // With zero, Apply uses 8 bits for grey and colour.
    if (depth != 0 && depth != 1 && depth != 8 && depth != 16)
        throw EScanError("Недопустимая глубина цвета: " + std::to_string(depth));
    bitDepth_ = depth;
}

void TRightScan::SetPixelType(int type)
{
    if (type < ptBlackWhite || type > ptRGB)
        throw EScanError("Недопустимый тип пикселей: " + std::to_string(type));
    pixelType_ = type;
}

void TRightScan::SetContrast(double contrast)
{
    // These limits keep the factor in ApplyContrast between 0 and 2.
    if (!std::isfinite(contrast) || contrast < -1000 || contrast > 1000)
        throw EScanError("Недопустимый контраст");
    contrast_ = contrast;
}

void TRightScan::SetJPEGQuality(int quality)
{
    // Zero counts as not set, and Image_Binary then encodes at 100.
    if (quality < 0 || quality > 100)
        throw EScanError("Недопустимое качество JPEG: " + std::to_string(quality));
    jpegQuality_ = quality;
}

void TRightScan::SetFrame(double left, double top, double right, double bottom)
{
    // An unchanged frame raises no event, so a handler that sets the same frame again does not
    // start a loop.
    if (left == frame_[0] && top == frame_[1] && right == frame_[2] && bottom == frame_[3])
        return;
    frame_[0] = left, frame_[1] = top, frame_[2] = right, frame_[3] = bottom;
    if (OnScanFrameChanged)
        OnScanFrameChanged(this, left, top, right, bottom);
}

void TRightScan::SetScanFrame(double left, double top, double right, double bottom)
{
    Device& device = OpenDevice();
    for (double v : {left, top, right, bottom})
        if (!std::isfinite(v) || v < 0)
            throw EScanError("Недопустимая область сканирования");
    // A bed 216 mm wide allows edges up to 21.6 cm; the 1e-9 takes up the rounding of the
    // division. A device that tells no range for both edges is not checked against one.
    double low = 0, width = 0, height = 0;
    // The device's area in millimetres, ours in centimetres.
    if (device.Range(SANE_NAME_SCAN_BR_X, low, width) && device.Range(SANE_NAME_SCAN_BR_Y, low, height)
        && (std::max(left, right) > width / 10 + 1e-9 || std::max(top, bottom) > height / 10 + 1e-9))
        throw EScanError("Область сканирования за пределами сканера");
    SetFrame(left, top, right, bottom);
}

void TRightScan::SetSelection(long left, long top, long right, long bottom)
{
    auto* view = static_cast<ScanViewWidget*>(Widget());
    // An empty or reversed rectangle removes the marking, while the event still carries the
    // numbers as they were given.
    view->selection = (right > left && bottom > top) ? QRect(int(left), int(top), int(right - left), int(bottom - top))
                                                     : QRect();
    view->update();
    if (OnSelectionChanged)
        OnSelectionChanged(this, left, top, right, bottom);
}

void TRightScan::SelectionFromView(long left, long top, long right, long bottom)
{
    // The drag has already drawn its own selection, so only the event is left to raise.
    if (OnSelectionChanged)
        OnSelectionChanged(this, left, top, right, bottom);
}

void TRightScan::Fail(int number, const std::string& description)
{
    // The handler hears of the error first, then the exception goes out. Control never comes back
    // to the caller, and Scan relies on that: it has no return after its calls to Fail.
    if (OnError)
        OnError(this, number, description);
    throw EScanError(description);
}

void TRightScan::Acquire() { Scan(false); }
void TRightScan::Preview() { Scan(true); }

void TRightScan::Apply(Device& device, bool preview, double& dpi, double area[4])
{
    // dpi and area are results as well: Scan stores them with the picture. For a preview on a
    // scanner with a range of 75 to 1200, the wanted 50 becomes 75.
    dpi = preview ? PreviewDpi : resolution_;
    double low = 0, high = 0;
    if (preview && device.Range(SANE_NAME_SCAN_RESOLUTION, low, high))
        dpi = std::clamp(PreviewDpi, low, high);
    double maxX = 0, maxY = 0;
    device.Range(SANE_NAME_SCAN_BR_X, low, maxX);
    device.Range(SANE_NAME_SCAN_BR_Y, low, maxY);
    // A frame without width or height, such as one of four zeros, stands for the whole bed, and so
    // does any preview. A frame edge of 2.5 cm becomes 25 mm.
    const bool whole = preview || frame_[2] <= frame_[0] || frame_[3] <= frame_[1];
    for (int i = 0; i < 4; ++i) // millimetres
        area[i] = whole ? (i == 2 ? maxX : i == 3 ? maxY : 0) : frame_[i] * 10;
    // Black and white is grey at one bit; a preview is grey or colour at eight.
    std::vector<std::string> modes = device.Strings(SANE_NAME_SCAN_MODE);
    std::string mode = pixelType_ == ptRGB ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    // ptRGB with no depth set gives colour at 8 bits. ptBlackWhite gives line art where the
    // scanner lists that mode, otherwise grey at 1 bit, and in a preview grey at 8.
    int depth = preview ? 8 : (pixelType_ == ptBlackWhite ? 1 : (bitDepth_ ? bitDepth_ : 8));
    if (pixelType_ == ptBlackWhite && !preview
        && std::find(modes.begin(), modes.end(), SANE_VALUE_SCAN_MODE_LINEART) != modes.end())
        mode = SANE_VALUE_SCAN_MODE_LINEART;
    // The mode goes first, because it can decide which of the options below are active and what
    // they accept.
    if (device.Descriptor(SANE_NAME_SCAN_MODE))
        device.SetText(SANE_NAME_SCAN_MODE, mode);
    // Line art has one bit a pixel by definition, so there is no depth to set.
    if (mode != SANE_VALUE_SCAN_MODE_LINEART)
        device.SetNumber(SANE_NAME_BIT_DEPTH, depth, false);
    if (dpi > 0)
        device.SetNumber(SANE_NAME_SCAN_RESOLUTION, dpi, true);
    // Bottom right first, so that a top left beyond the old bottom right is taken.
    device.SetNumber(SANE_NAME_SCAN_BR_X, area[2], false);
    device.SetNumber(SANE_NAME_SCAN_BR_Y, area[3], false);
    device.SetNumber(SANE_NAME_SCAN_TL_X, area[0], false);
    device.SetNumber(SANE_NAME_SCAN_TL_Y, area[1], false);
    // Nothing was asked for, so the device's own resolution is read back, to be kept with the
    // picture.
    if (dpi <= 0)
        dpi = device.Number(SANE_NAME_SCAN_RESOLUTION);
}

void TRightScan::Scan(bool preview)
{
    Device* device = nullptr;
    double dpi = 0;
    double area[4] = {0, 0, 0, 0};
    // Settings are refused here, before anything moves. Exceptions are turned into Fail so that
    // OnError hears of them too.
    try {
        device = &OpenDevice();
        Apply(*device, preview, dpi, area);
    } catch (const EScanError& e) {
        Fail(SANE_STATUS_INVAL, e.Message);
    }

    SANE_Handle h = device->handle.get();
    SANE_Status status = sane_start(h);
    // Set up before the status is looked at, so that each way out from here, by return or by
    // exception, ends with sane_cancel. SANE wants that call after a completed scan as well, and
    // the shared handle is then ready for the next one.
    TScopeGuard cancel([h] { sane_cancel(h); });
    if (status != SANE_STATUS_GOOD)
        Fail(status, "Сканирование не началось: " + StatusText(status));
    SANE_Parameters par{};
    // SANE promises exact parameters only after sane_start; before it they are estimates.
    status = sane_get_parameters(h, &par);
    if (status != SANE_STATUS_GOOD)
        Fail(status, "Сканер не сообщил параметров: " + StatusText(status));
    // The remaining frame formats bring the colours in separate passes, each with its own
    // sane_start, while the loop below reads a single frame.
    if (par.format != SANE_FRAME_GRAY && par.format != SANE_FRAME_RGB)
        Fail(SANE_STATUS_UNSUPPORTED, "Многопроходное сканирование не поддерживается");
    std::vector<unsigned char> data;
    // SANE gives -1 lines when the length is not known beforehand; the vector then grows as the
    // data comes.
    if (par.lines > 0 && par.bytes_per_line > 0)
        data.reserve(size_t(par.lines) * size_t(par.bytes_per_line));
    unsigned char buffer[64 * 1024];
    while (true) {
        // A read may bring fewer bytes than the buffer holds without being the last one; only
        // SANE_STATUS_EOF ends the loop normally.
        SANE_Int got = 0;
        status = sane_read(h, buffer, sizeof buffer, &got);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            // A backend's reader thread is cancelled at once, wherever it stands; one that has
            // just started may still be allocating, and a thread cancelled inside malloc
            // never gives its lock back. Give it the time to reach its first write.
            usleep(50 * 1000);
            Fail(status, "Ошибка сканирования: " + StatusText(status));
        }
        data.insert(data.end(), buffer, buffer + got);
    }
    QImage image;
    try {
        image = ToImage(par, data);
    } catch (const EScanError& e) {
        Fail(SANE_STATUS_IO_ERROR, e.Message);
    }
    ApplyContrast(image, contrast_);
    // The old picture is replaced only now, after reading and conversion have succeeded, so a
    // failed scan leaves it in place.
    picture_ = std::make_unique<QImage>(std::move(image));
    pictureDpi_ = dpi;
    // Back to centimetres: the place on the bed where the picture's top left corner lies.
    pictureOrigin_[0] = area[0] / 10;
    pictureOrigin_[1] = area[1] / 10;
    pictureIsPreview_ = preview;
    ShowPicture();
}

void TRightScan::ShowPicture()
{
    auto* view = static_cast<ScanViewWidget*>(Widget());
    view->picture = picture_ ? *picture_ : QImage();
    // The selection is in pixels of the picture shown before, so it is dropped with every new or
    // turned picture.
    view->selection = QRect();
    view->update();
}

QImage TRightScan::Picture() const { return picture_ ? *picture_ : QImage(); }

std::string TRightScan::Image_Binary() const
{
    // Before the first scan the result is empty. Otherwise the string holds the bytes of a whole
    // image file, JPEG or bitmap.
    if (!picture_ || picture_->isNull())
        return {};
    if (saveAs_ == itJPEG)
        return EncodeJpeg(*picture_, jpegQuality_ > 0 ? jpegQuality_ : 100);
    TMemoryStream stream;
    TBitmap bitmap;
    bitmap.SetPixels(*picture_);
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

void TRightScan::RotateLeft()
{
    // QTransform turns clockwise for positive angles, hence -90 for left. The stored picture
    // itself is turned, so repeated calls add up and Image_Binary gives the turned image.
    if (!picture_)
        return;
    *picture_ = picture_->transformed(QTransform().rotate(-90));
    ShowPicture();
}

void TRightScan::RotateRight()
{
    if (!picture_)
        return;
    *picture_ = picture_->transformed(QTransform().rotate(90));
    ShowPicture();
}

// The value goes straight to the device and is not kept in the control, so the next scan overrides
// it wherever Apply sets the same option.
void TRightScan::SetOption(const std::string& name, const std::string& value) { OpenDevice().SetText(name, value); }

void TRightScan::TWAIN_selectImageSource()
{
    std::vector<std::string> names = SaneDevices();
    if (names.empty())
        throw EScanError("Сканер не найден");
    // When the current source is not in the list, find stops at its end and the index equals the
    // list's size; the first scanner is then preselected.
    int chosen = int(std::find(names.begin(), names.end(), Source()) - names.begin());
    if (chosen >= int(names.size()))
        chosen = 0;
    bool ok = false;
    if (OnChooseSource) {
        ok = OnChooseSource(names, chosen);
    } else {
        QStringList items;
        for (const std::string& n : names)
            items << QString::fromStdString(n);
        QString item = QInputDialog::getItem(Widget(), "Выбор сканера", "Сканер:", items, chosen, false, &ok);
        chosen = int(items.indexOf(item));
    }
    // A cancelled choice and an index outside the list both leave the source as it was.
    if (!ok || chosen < 0 || chosen >= int(names.size()))
        return;
    ChosenSource() = names[size_t(chosen)];
    // Letting go of the old device makes the next OpenDevice open the chosen one. Other controls
    // that share the old one keep it.
    if (device_ && device_->name != names[size_t(chosen)])
        device_.reset();
}

// The device's own options, one row each; the values taken are set in the order shown.
void TRightScan::ShowPropertyPage()
{
    Device& device = OpenDevice();
    // The page starts from what the control would scan with.
    double dpi = 0, area[4];
    Apply(device, false, dpi, area);
    QDialog dialog(Widget()->window());
    dialog.setObjectName("ScannerProperties");
    dialog.setWindowTitle(QString::fromStdString("Свойства сканера " + device.name));
    auto* layout = new QVBoxLayout(&dialog);
    auto* scroll = new QScrollArea;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    // One editor on the page: the option's name, its text when the page opened and a function that
    // reads the editor now. Comparing the two texts tells what the user changed.
    struct Row {
        std::string name;
        std::string old;
        std::function<std::string()> value;
    };
    std::vector<Row> rows;
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(device.handle.get(), i);
        if (!d)
            break;
        if (!d->name || !*d->name || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
            continue;
        // An option larger than one word holds an array, which no single editor can show, so it
        // gets no row. Strings are let through at any size.
        const bool single = d->type == SANE_TYPE_STRING || d->size == SANE_Int(sizeof(SANE_Word));
        if (!single || d->type == SANE_TYPE_BUTTON || d->type == SANE_TYPE_GROUP)
            continue;
        Row row{d->name, device.Text(i), {}};
        QWidget* editor = nullptr;
        if (d->type == SANE_TYPE_BOOL) {
            auto* box = new QCheckBox;
            box->setChecked(row.old == "yes");
            // The function captures the bare pointer. That holds because the editor belongs to the
            // dialog, which lives until this method returns, after the last value has been read.
            row.value = [box] { return std::string(box->isChecked() ? "yes" : "no"); };
            editor = box;
        } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST || d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            auto* box = new QComboBox;
            if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
                for (int k = 0; d->constraint.string_list[k]; ++k)
                    box->addItem(QString::fromUtf8(d->constraint.string_list[k]));
            else
                for (int k = 1; k <= d->constraint.word_list[0]; ++k)
                    box->addItem(QString::number(ToDouble(d, d->constraint.word_list[k])));
            box->setCurrentText(QString::fromStdString(row.old));
            row.value = [box] { return box->currentText().toStdString(); };
            editor = box;
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            auto* spin = new QDoubleSpinBox;
            spin->setDecimals(d->type == SANE_TYPE_FIXED ? 2 : 0);
            spin->setRange(ToDouble(d, d->constraint.range->min), ToDouble(d, d->constraint.range->max));
            spin->setValue(QString::fromStdString(row.old).toDouble());
            row.value = [spin] { return QString::number(spin->value()).toStdString(); };
            editor = spin;
        } else {
            auto* edit = new QLineEdit(QString::fromStdString(row.old));
            row.value = [edit] { return edit->text().toStdString(); };
            editor = edit;
        }
        // The option's name becomes the object name, so an editor can be found by it.
        editor->setObjectName(QString::fromUtf8(d->name));
        editor->setToolTip(QString::fromUtf8(d->desc ? d->desc : ""));
        form->addRow(QString::fromUtf8(d->title ? d->title : d->name), editor);
        rows.push_back(std::move(row));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(460, 520);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const Row& row : rows) {
        std::string value = row.value();
        // Setting an earlier row may have reloaded the options, so the name is looked up again and
        // a row whose option is gone is skipped. Untouched rows are not sent to the device.
        if (value != row.old && device.Descriptor(row.name))
            device.SetText(row.name, value);
    }
    // What the page set becomes the control's properties.
    std::string mode = device.Descriptor(SANE_NAME_SCAN_MODE) ? device.Text(device.options[SANE_NAME_SCAN_MODE]) : "";
    int depth = int(device.Number(SANE_NAME_BIT_DEPTH));
    // This reverses the choice in Apply: grey at one bit is how it asks for black and white
    // without line art, so it reads back as ptBlackWhite. An empty mode leaves the pixel type as
    // it was.
    if (mode == SANE_VALUE_SCAN_MODE_COLOR)
        pixelType_ = ptRGB;
    else if (mode == SANE_VALUE_SCAN_MODE_LINEART || (mode == SANE_VALUE_SCAN_MODE_GRAY && depth == 1))
        pixelType_ = ptBlackWhite;
    else if (!mode.empty())
        pixelType_ = ptGray;
    // Grey at one bit has already become ptBlackWhite above. A depth of 0 means the device told
    // none, and the property stays.
    if (depth == 8 || depth == 16)
        bitDepth_ = depth;
    if (double dpi = device.Number(SANE_NAME_SCAN_RESOLUTION); dpi > 0)
        resolution_ = dpi;
    double l = device.Number(SANE_NAME_SCAN_TL_X), t = device.Number(SANE_NAME_SCAN_TL_Y);
    double r = device.Number(SANE_NAME_SCAN_BR_X), b = device.Number(SANE_NAME_SCAN_BR_Y);
    // Edges that could not be read are 0 and fail this test, so the frame stays. A right edge of
    // 216 mm and a bottom of 297 mm become 21.6 and 29.7 cm, and SetFrame raises its event if that
    // differs from before.
    if (r > l && b > t)
        SetFrame(l / 10, t / 10, r / 10, b / 10);
}
