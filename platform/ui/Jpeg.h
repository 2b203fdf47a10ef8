#pragma once
// The JPEG picture over libjpeg: it keeps the bytes it was read from and writes them
// again unless its pixels were changed, which it then encodes at a fixed quality.

#include <memory>
#include <string>

#include "Bitmap.h"

// A JPEG that cannot be decoded or encoded; a truncated one counts as damaged.
PLATFORM_EXCEPTION(EJPEG, EInvalidGraphic)

class TJPEGImage : public TGraphic {
    PLATFORM_CLASS(TJPEGImage)
public:
    static constexpr int DefaultQuality = 90;

    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // Reads and decodes; raises EJPEG and stays empty when the data is no whole JPEG.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    // The decoded picture.
    QImage Pixels() const override;
    std::unique_ptr<TGraphic> Clone() const override;
    // Takes the pixels of another graphic (a bitmap); they are encoded when written.
    void Assign(const TGraphic* source);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

// The bytes of a JPEG of these pixels at that quality (a grey JPEG of 8-bit grey pixels);
// raises EJPEG.
std::string EncodeJpeg(const QImage& pixels, int quality = TJPEGImage::DefaultQuality);
// The decoded pixels (24-bit) of a whole JPEG; raises EJPEG.
QImage DecodeJpeg(const std::string& bytes);
