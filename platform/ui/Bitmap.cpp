/*
 * Keeps pictures as QImages, edits them and reads and writes them as BMP files. Loading and most
 * edits bring the pixels to 24-bit BGR, which lets rows be copied or written as raw bytes; 1-bit
 * and 8-bit images keep their palette until an edit has to convert them. Changes to a bitmap end
 * in Changed, and TPicture wires its graphic's OnChange to its own, so an owner hears of edits and
 * replacements alike.
 */
#include "Bitmap.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <string>

#include "Streams.h"

std::string RestOfStream(TStream& stream)
{
    const int64_t at = stream.Position(), size = stream.Size();
    // A position at or past the end gives an empty string and is left where it is.
    if (at >= size)
        return {};
    // A memory stream's bytes are there already: copied once, not zeroed and read.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        std::string bytes(memory->Memory() + at, size_t(size - at));
        memory->SetPosition(size);
        return bytes;
    }
    std::string bytes(size_t(size - at), '\0');
    // A short read cuts the string to what arrived, and a negative count gives an empty one.
    bytes.resize(size_t(std::max<int64_t>(0, stream.Read(bytes.data(), int64_t(bytes.size())))));
    return bytes;
}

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

// True colour is kept as the original's 24-bit bitmaps: blue, green, red, rows of pixels
// that a BMP file and libjpeg take as they are.
constexpr QImage::Format TrueColour = QImage::Format_BGR888;

// Null images stay null, and an image already in this format is returned without converting its
// pixels.
QImage AsTrueColour(const QImage& image)
{
    return image.isNull() || image.format() == TrueColour ? image : image.convertToFormat(TrueColour);
}

// Copies rows of the same format; both rectangles lie inside their images.
void CopyPixels(QImage& to, QPoint at, const QImage& from, const QRect& part)
{
    // Whole bytes per pixel, 3 for BGR888, so column 10 starts at byte 30. Formats below 8 bits
    // would give 0 and cannot be copied this way.
    const size_t bytes = size_t(from.depth() / 8);
    for (int row = 0; row < part.height(); ++row)
        std::memcpy(to.scanLine(at.y() + row) + size_t(at.x()) * bytes,
                    from.constScanLine(part.top() + row) + size_t(part.left()) * bytes, size_t(part.width()) * bytes);
}

QImage Resized(const QImage& image, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == 0 || height == 0)
        return QImage();
    // Cutting keeps the format and palette. Growing in either direction goes on below to a 24-bit
    // image: 100x50 widened to 120 gets white columns 100 to 119.
    if (!image.isNull() && width <= image.width() && height <= image.height())
        return image.copy(0, 0, width, height);
    QImage grown(width, height, TrueColour);
    grown.fill(Qt::white);
    if (!image.isNull()) {
        const QImage old = AsTrueColour(image);
        CopyPixels(grown, {0, 0}, old, old.rect());
    }
    return grown;
}
} // namespace

// An empty bitmap has no height, and a zero side would make the result null again, so 1 stands in:
// SetWidth(10) gives 10x1, and SetHeight(20) after it gives 10x20. SetHeight does the same with
// the width.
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
    // Copying within one bitmap may overlap: then the source is taken first.
    const QImage whole = &source == this ? image_->copy() : *source.image_;
    // Both rectangles are clipped to their images; the clipped ones serve the plain copy, while
    // the stretch below uses the sizes as given.
    const QRect from = QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()) & whole.rect();
    const QRect to = QRect(dest.Left, dest.Top, dest.Width(), dest.Height()) & image_->rect();
    if (from.isEmpty() || to.isEmpty())
        return;
    *image_ = AsTrueColour(*image_);
    // Negative origins are kept out because clipping can make sizes match by chance: a destination
    // 15 wide at Left -5 clips to 10, equal to a source 10 wide, yet it is a stretch.
    if (from.size() == QSize(sourceRect.Width(), sourceRect.Height()) && to.size() == from.size() &&
        dest.Left >= 0 && dest.Top >= 0) {
        // The crop: rows copied as they are, without a painter.
        if (whole.format() == TrueColour)
            CopyPixels(*image_, to.topLeft(), whole, from);
        else
            CopyPixels(*image_, to.topLeft(), AsTrueColour(whole.copy(from)), QRect(QPoint(0, 0), from.size()));
    } else {
        // The stretch is painted on a 32-bit copy and brought back to 24 bits. It maps the full
        // rectangles, so the scale stays right when part of one lies outside its image.
        QImage canvas = image_->convertToFormat(QImage::Format_RGB32);
        QPainter p(&canvas);
        p.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()),
                    whole.copy(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
        p.end();
        *image_ = AsTrueColour(canvas);
    }
    Changed();
}

void TBitmap::DrawFocusRect(const TRect& rect)
{
    if (Empty())
        return;
    *image_ = AsTrueColour(*image_);
    // Every other pixel of the border inverted, as the original's focus rectangle.
    auto invert = [this](int x, int y) {
        if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
            return;
        // Three bytes per pixel, which holds because the image was made BGR888 above. XOR with
        // 0xFF is its own inverse.
        uchar* pixel = image_->scanLine(y) + 3 * x;
        pixel[0] ^= 0xFF;
        pixel[1] ^= 0xFF;
        pixel[2] ^= 0xFF;
    };
    // The last column and row inside the exclusive edges. A rectangle 0,0,5,4 gives r = 4 and b =
    // 3: columns 0, 2 and 4 are inverted in rows 0 and 3, then row 2 at both sides.
    const int r = rect.Right - 1, b = rect.Bottom - 1;
    for (int x = rect.Left; x <= r; x += 2) {
        invert(x, rect.Top);
        // In a rectangle one row high both edges coincide, and a second inversion would undo the
        // first.
        if (b != rect.Top)
            invert(x, b);
    }
    // Starts below the top row and stops before the bottom one, so no corner is inverted twice.
    for (int y = rect.Top + 2; y < b; y += 2) {
        invert(rect.Left, y);
        if (r != rect.Left)
            invert(r, y);
    }
    Changed();
}

void TBitmap::LoadFromStream(TStream& stream)
{
    // A memory stream's bytes are read where they are.
    std::string copy;
    // These bytes are borrowed, not owned: QByteArray::fromRawData does not copy them, so the
    // stream's memory or the string above must stay unchanged until the reader is done.
    const char* bytes = nullptr;
    int64_t size = 0;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        const int64_t at = std::min(memory->Position(), memory->Size());
        bytes = memory->Memory() + at;
        size = memory->Size() - at;
        memory->SetPosition(memory->Size());
    } else {
        copy = RestOfStream(stream);
        bytes = copy.data();
        size = int64_t(copy.size());
    }
    QByteArray data = QByteArray::fromRawData(bytes, qsizetype(size));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    // The size is tested before the two signature bytes are touched. On failure the bitmap keeps
    // its old picture, but the stream's position has already moved to the end.
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M' || !reader.read(&image))
        throw EInvalidGraphic("Bitmap image is not valid");
    // Leaves three formats: 1-bit with the leftmost pixel in the high bit, 8-bit with a palette,
    // and 24-bit for the rest, which drops any alpha.
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    else if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_Indexed8)
        image = AsTrueColour(image);
    *image_ = image;
    Changed();
}

namespace {
// Low byte first, as BMP files want it: 3780 is 0x0EC4 and Put32 writes C4 0E 00 00.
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
    // Rows are padded to a multiple of four bytes. Ten pixels at 24 bits need 30 bytes and take
    // (240 + 31) / 32 * 4 = 32.
    const uint32_t stride = uint32_t((w * bits + 31) / 32 * 4);
    // File header, info header and four bytes per palette entry come before the pixels: 54 for a
    // 24-bit picture, 1078 with 256 colours.
    const uint32_t offset = 14 + 40 + 4 * uint32_t(colours);
    std::string out;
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
        // An indexed image without a colour table still gets one black entry, since colours is at
        // least 1.
        const QRgb c = i < img.colorCount() ? img.color(i) : qRgb(0, 0, 0);
        out += char(qBlue(c));
        out += char(qGreen(c));
        out += char(qRed(c));
        out += char(0);
    }
    // A memory stream takes the file's whole size at once: growing it row by row would
    // move what is written again and again.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        // The end counts from the current position, so a bitmap can follow other data. The
        // position is put back after the resize for the header to land there.
        const int64_t at = memory->Position(), end = at + int64_t(offset) + int64_t(stride) * h;
        if (memory->Size() < end) {
            memory->SetSize(end);
            memory->SetPosition(at);
        }
    }
    stream.WriteBuffer(out.data(), int64_t(out.size()));
    // BMP's byte order is blue, green, red: Qt's BGR888 rows. Rows go bottom up.
    const QImage pixels = bits == 24 ? AsTrueColour(img) : img;
    const int64_t lineBytes = (w * bits + 7) / 8;
    const char padding[4] = {};
    // The height in the header is positive, which in a BMP means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        stream.WriteBuffer(pixels.constScanLine(y), lineBytes);
        if (stride > lineBytes)
            stream.WriteBuffer(padding, int64_t(stride) - lineBytes);
    }
}

QImage TBitmap::Pixels() const { return *image_; }

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    // The copy starts without an OnChange handler, so the original's listener does not hear of it.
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
    // Overwrites any OnChange the graphic came with. The lambda reads the picture's own OnChange
    // at each call, so a handler set later is reached too.
    if (graphic_)
        graphic_->OnChange = [this] { if (OnChange) OnChange(); };
    if (OnChange)
        OnChange();
}

void TPicture::Assign(const TGraphic* graphic)
{
    // The clone is finished before the old graphic is released, so the picture's own graphic may
    // be passed in.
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
    // Filled before it is hooked, so listeners hear one change, from SetGraphic. That call
    // destroys the former graphic, and pointers got from Graphic() go with it; the picture owns
    // the bitmap returned. An empty picture gets an empty bitmap.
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
