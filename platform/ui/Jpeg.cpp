/*
 * Decodes and encodes JPEG data in memory and wraps both in a graphic that loads, saves, copies
 * and takes over pixels. DecodeJpeg and EncodeJpeg check their input and leave the libjpeg calls
 * to RunDecode and RunEncode, which return false after an error has jumped back to them. The
 * message kept in ErrorManager then becomes the text of EJPEG. TJPEGImage holds pixels together
 * with the file's bytes, and whatever replaces the one must replace or clear the other.
 */
#include "Jpeg.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "Streams.h"

namespace {

// libjpeg's own handler ends the process; this one jumps back to the call that
// started the work, which turns the failure into EJPEG.
struct ErrorManager {
    // This must stay the first member: libjpeg knows only its address, and the handlers cast that
    // back to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool truncated = false;
};

void ErrorExit(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    // Warnings: a file that ends early is decoded grey to its end; it is damaged all the same.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF && !err->truncated) {
        // Only the first early end is recorded. Decoding goes on and RunDecode can still return
        // true, so DecodeJpeg has to look at this flag as well.
        err->truncated = true;
        info->err->format_message(info, err->message);
    }
}

void InstallErrorManager(ErrorManager& err)
{
    // jpeg_std_error fills in the whole table, so the two replacements have to come after it.
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
}

struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager err;
    Decoder()
    {
        info.err = &err.pub;
        InstallErrorManager(err);
        jpeg_create_decompress(&info);
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

// No C++ object with a destructor lives between setjmp and a jump back to it.
bool RunDecode(Decoder& d, const unsigned char* data, unsigned long size, QImage* out)
{
    if (setjmp(d.err.jump))
        return false;
    jpeg_mem_src(&d.info, data, size);
    jpeg_read_header(&d.info, TRUE);
    // Set after jpeg_read_header, which picks an output colour space of its own; grey files come
    // out as 24-bit too.
    d.info.out_color_space = JCS_EXT_BGR; // QImage::Format_BGR888, a 24-bit bitmap's rows
    jpeg_start_decompress(&d.info);
    *out = QImage(int(d.info.output_width), int(d.info.output_height), QImage::Format_BGR888);
    // This jump formats no message, and DecodeJpeg reports an empty one as out of memory.
    if (out->isNull())
        std::longjmp(d.err.jump, 2);
    while (d.info.output_scanline < d.info.output_height) {
        // Rows are fetched one at a time because QImage pads each to a multiple of four bytes: 5
        // pixels are 15 bytes in a row of 16.
        JSAMPROW row = out->scanLine(int(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

struct Encoder {
    jpeg_compress_struct info{};
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Encoder()
    {
        info.err = &err.pub;
        InstallErrorManager(err);
        jpeg_create_compress(&info);
    }
    ~Encoder()
    {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest allocates with malloc and leaves the result to the caller; destroying the
        // compressor does not free it.
        std::free(buffer);
    }
};

bool RunEncode(Encoder& e, const QImage& pixels, int quality)
{
    if (setjmp(e.err.jump))
        return false;
    jpeg_mem_dest(&e.info, &e.buffer, &e.size);
    e.info.image_width = JDIMENSION(pixels.width());
    e.info.image_height = JDIMENSION(pixels.height());
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    const bool bgr = pixels.format() == QImage::Format_BGR888;
    // On a little-endian machine 32-bit pixels lie in memory as blue, green, red and a fourth
    // byte, which is skipped, so alpha is dropped.
    e.info.input_components = grey ? 1 : bgr ? 3 : 4;
    e.info.in_color_space = grey ? JCS_GRAYSCALE : bgr ? JCS_EXT_BGR : JCS_EXT_BGRX;
    // The defaults derive the file's colour space from the input colour space set above, and they
    // also set a quality, so the wanted quality has to follow them.
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, quality, TRUE);
    jpeg_start_compress(&e.info, TRUE);
    while (e.info.next_scanline < e.info.image_height) {
        auto row = const_cast<JSAMPROW>(pixels.constScanLine(int(e.info.next_scanline)));
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

} // namespace

QImage DecodeJpeg(const std::string& bytes)
{
    if (bytes.empty())
        throw EJPEG("JPEG error #42: Empty input file");
    Decoder d;
    QImage image;
    if (!RunDecode(d, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size(), &image))
        throw EJPEG(d.err.message[0] ? "JPEG error: " + std::string(d.err.message) : "JPEG error: out of memory");
    if (d.err.truncated)
        throw EJPEG("JPEG error: " + std::string(d.err.message));
    return image;
}

std::string EncodeJpeg(const QImage& pixels, int quality)
{
    if (pixels.isNull() || pixels.width() == 0 || pixels.height() == 0)
        throw EJPEG("JPEG error: no picture to encode");
    const QImage::Format f = pixels.format();
    // RunEncode takes whatever is neither grey nor BGR888 for four bytes a pixel, so any other
    // format, such as an indexed one, is converted first.
    const QImage source = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_Grayscale8 ||
                                  f == QImage::Format_BGR888
                              ? pixels
                              : pixels.convertToFormat(QImage::Format_BGR888);
    Encoder e;
    if (!RunEncode(e, source, quality))
        throw EJPEG("JPEG error: " + std::string(e.err.message));
    return std::string(reinterpret_cast<const char*>(e.buffer), e.size);
}

// --- TJPEGImage ---------------------------------------------------------------

struct TJPEGImage::Data {
    // Either null or Format_BGR888: DecodeJpeg yields that format and Assign converts to it.
    QImage pixels;
    // The file's bytes; empty after the pixels changed, until they are encoded again.
    mutable std::string bytes;
};

TJPEGImage::TJPEGImage() : d_(std::make_unique<Data>()) {}
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::Empty() const { return d_->pixels.isNull(); }
int TJPEGImage::Width() const { return d_->pixels.width(); }
int TJPEGImage::Height() const { return d_->pixels.height(); }

void TJPEGImage::LoadFromStream(TStream& stream)
{
    std::string bytes = RestOfStream(stream);
    // Emptied before decoding, so that a throw leaves no picture instead of the old one; Changed
    // is not called then.
    d_->pixels = QImage();
    d_->bytes.clear();
    d_->pixels = DecodeJpeg(bytes);
    d_->bytes = std::move(bytes);
    Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) const
{
    if (Empty())
        return;
    // The encoded bytes are kept, so a second save writes the same data without encoding again.
    if (d_->bytes.empty())
        d_->bytes = EncodeJpeg(d_->pixels);
    stream.WriteBuffer(d_->bytes.data(), int64_t(d_->bytes.size()));
}

QImage TJPEGImage::Pixels() const { return d_->pixels; }

std::unique_ptr<TGraphic> TJPEGImage::Clone() const
{
    auto copy = std::make_unique<TJPEGImage>();
    copy->d_->pixels = d_->pixels;
    // With the bytes copied too, the clone can save the file as it was, without another loss of
    // quality.
    copy->d_->bytes = d_->bytes;
    return copy;
}

void TJPEGImage::Assign(const TGraphic* source)
{
    // Only the pixels are taken, even from another JPEG, so the next save encodes them anew; a
    // null source empties the picture.
    d_->pixels = source ? source->Pixels() : QImage();
    if (!d_->pixels.isNull() && d_->pixels.format() != QImage::Format_BGR888)
        d_->pixels = d_->pixels.convertToFormat(QImage::Format_BGR888);
    d_->bytes.clear();
    Changed();
}
