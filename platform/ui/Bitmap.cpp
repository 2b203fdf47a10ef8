#include "Bitmap.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <string>

#include "Streams.h"

void TGraphic::Changed() const
{
    if (OnChange)
        OnChange();
}

// --- TBitmap ------------------------------------------------------------------

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}
TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const { return image_->isNull() || image_->width() == 0 || image_->height() == 0; }
int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }

namespace {
QImage Resized(const QImage& image, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == 0 || height == 0)
        return QImage();
    if (image.isNull()) {
        QImage blank(width, height, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    if (width <= image.width() && height <= image.height())
        return image.copy(0, 0, width, height);
    QImage grown(width, height, image.format() == QImage::Format_RGB32 ? image.format() : QImage::Format_RGB32);
    grown.fill(Qt::white);
    QPainter p(&grown);
    p.drawImage(0, 0, image);
    return grown;
}
} // namespace

void TBitmap::SetWidth(int width)
{
    if (width == Width())
        return;
    *image_ = Resized(*image_, width, Empty() ? std::max(Height(), 1) : Height());
    Changed();
}

void TBitmap::SetHeight(int height)
{
    if (height == Height())
        return;
    *image_ = Resized(*image_, Empty() ? std::max(Width(), 1) : Width(), height);
    Changed();
}

TPixelFormat TBitmap::PixelFormat() const
{
    switch (image_->format()) {
    case QImage::Format_Invalid: return pfDevice;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return pf1bit;
    case QImage::Format_Indexed8: return pf8bit;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return pf24bit;
    default: return pf32bit;
    }
}

void TBitmap::Assign(const TGraphic* source)
{
    *image_ = source ? source->Pixels() : QImage();
    Changed();
}

void TBitmap::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect)
{
    // The source is taken first: copying within one bitmap may overlap.
    QImage part = source.image_->copy(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height());
    if (image_->format() != QImage::Format_RGB32 && image_->format() != QImage::Format_ARGB32)
        *image_ = image_->convertToFormat(QImage::Format_RGB32);
    if (dest.Width() == part.width() && dest.Height() == part.height() && part.format() == image_->format()) {
        // Row by row: the common case of a crop, without a painter's overhead.
        const int x = std::max(0, dest.Left), y = std::max(0, dest.Top);
        const int w = std::min(part.width(), image_->width() - x), h = std::min(part.height(), image_->height() - y);
        for (int row = 0; row < h; ++row)
            std::memcpy(image_->scanLine(y + row) + x * 4, part.constScanLine(row), size_t(std::max(0, w)) * 4);
    } else {
        QPainter p(image_.get());
        p.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), part);
    }
    Changed();
}

void TBitmap::DrawFocusRect(const TRect& rect)
{
    if (Empty())
        return;
    if (image_->format() != QImage::Format_RGB32)
        *image_ = image_->convertToFormat(QImage::Format_RGB32);
    // Every other pixel of the border inverted, as the original's focus rectangle.
    auto invert = [this](int x, int y) {
        if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
            return;
        auto* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
        line[x] ^= 0x00FFFFFF;
    };
    const int r = rect.Right - 1, b = rect.Bottom - 1;
    for (int x = rect.Left; x <= r; x += 2) {
        invert(x, rect.Top);
        if (b != rect.Top)
            invert(x, b);
    }
    for (int y = rect.Top + 2; y < b; y += 2) {
        invert(rect.Left, y);
        if (r != rect.Left)
            invert(r, y);
    }
    Changed();
}

void TBitmap::LoadFromStream(TStream& stream)
{
    std::string bytes(size_t(std::max<int64_t>(0, stream.Size() - stream.Position())), '\0');
    bytes.resize(size_t(stream.Read(bytes.data(), int64_t(bytes.size()))));
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (bytes.compare(0, 2, "BM") != 0 || !reader.read(&image))
        throw EInvalidGraphic("Bitmap image is not valid");
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    else if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_Indexed8)
        image = image.convertToFormat(QImage::Format_RGB32);
    *image_ = image;
    Changed();
}

namespace {
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
} // namespace

void TBitmap::SaveToStream(TStream& stream) const
{
    if (Empty())
        return;
    const QImage& img = *image_;
    const int bits = PixelFormat() == pf1bit ? 1 : PixelFormat() == pf8bit ? 8 : 24;
    const int w = img.width(), h = img.height();
    const int colours = bits == 24 ? 0 : std::max(1, int(img.colorCount()));
    const uint32_t stride = uint32_t((w * bits + 31) / 32 * 4);
    const uint32_t offset = 14 + 40 + 4 * uint32_t(colours);
    std::string out;
    out.reserve(offset + size_t(stride) * size_t(h));
    out += "BM";
    Put32(out, offset + stride * uint32_t(h));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, unsigned(bits));
    Put32(out, 0); // no compression
    Put32(out, stride * uint32_t(h));
    Put32(out, 3780); // 96 dots per inch
    Put32(out, 3780);
    Put32(out, uint32_t(colours));
    Put32(out, 0);
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < img.colorCount() ? img.color(i) : qRgb(0, 0, 0);
        out += char(qBlue(c));
        out += char(qGreen(c));
        out += char(qRed(c));
        out += char(0);
    }
    const size_t rows = out.size();
    out.resize(rows + size_t(stride) * size_t(h), '\0');
    // Rows go bottom up.
    for (int y = 0; y < h; ++y) {
        char* row = out.data() + rows + size_t(stride) * size_t(h - 1 - y);
        if (bits == 24) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                row[3 * x] = char(qBlue(line[x]));
                row[3 * x + 1] = char(qGreen(line[x]));
                row[3 * x + 2] = char(qRed(line[x]));
            }
        } else {
            std::memcpy(row, img.constScanLine(y), size_t((w * bits + 7) / 8));
        }
    }
    stream.WriteBuffer(out.data(), int64_t(out.size()));
}

QImage TBitmap::Pixels() const { return *image_; }

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    auto copy = std::make_unique<TBitmap>();
    copy->SetPixels(*image_);
    return copy;
}

void TBitmap::SetPixels(const QImage& image)
{
    *image_ = image;
    Changed();
}

// --- TPicture -----------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Hook()
{
    if (graphic_)
        graphic_->OnChange = [this] { if (OnChange) OnChange(); };
    if (OnChange)
        OnChange();
}

void TPicture::Assign(const TGraphic* graphic)
{
    graphic_ = graphic ? graphic->Clone() : nullptr;
    Hook();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    Hook();
}

TBitmap* TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(graphic_.get());
    TBitmap* result = bitmap.get();
    SetGraphic(std::move(bitmap));
    return result;
}

void TPicture::SaveToStream(TStream& stream) const
{
    if (!Empty())
        graphic_->SaveToStream(stream);
}
