#pragma once
// Pictures in the original framework's terms: the rectangle, the graphic, the bitmap
// (with 1-bit and 8-bit palettes and BMP files) and the picture that holds a graphic.

#include <functional>
#include <memory>
#include <string>

#include "Classes.h"

class QImage;
class TStream;

// Right and bottom are exclusive, as in the original.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// The bytes from the stream's position to its end; the position goes to the end.
std::string RestOfStream(TStream& stream);

// A picture file that cannot be read.
PLATFORM_EXCEPTION(EInvalidGraphic, Exception)

enum TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit };

class TGraphic : public TObject {
    PLATFORM_CLASS(TGraphic)
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The graphic's own file format, read from the stream's position to its end.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;
    // The pixels, whatever the format.
    virtual QImage Pixels() const = 0;
    // A graphic of the same kind with the same content.
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // Told when the graphic changes.
    std::function<void()> OnChange;

protected:
    void Changed() const;
};

class TBitmap : public TGraphic {
    PLATFORM_CLASS(TBitmap)
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // Cutting keeps the top left; what grows is white.
    void SetWidth(int width);
    void SetHeight(int height);
    TPixelFormat PixelFormat() const;
    // The pixels of another graphic (a JPEG gives its decoded picture); null empties it.
    void Assign(const TGraphic* source);
    // Copies the source's rectangle onto this one's (sizes as given, same or not).
    void CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect);
    // The dotted inverting rectangle; drawing it twice at the same place takes it away.
    void DrawFocusRect(const TRect& rect);

    // A BMP file: 1-bit and 8-bit pictures keep their palette, the others are 24-bit.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    QImage Pixels() const override;
    std::unique_ptr<TGraphic> Clone() const override;
    void SetPixels(const QImage& image);

private:
    std::unique_ptr<QImage> image_;
};

// A graphic of any kind; asking for its bitmap turns it into one.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    // A copy of the graphic of its kind; null empties the picture.
    void Assign(const TGraphic* graphic);
    // Takes the graphic over.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    TBitmap* Bitmap();
    bool Empty() const { return !graphic_ || graphic_->Empty(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }
    // In the graphic's own format; nothing for an empty picture.
    void SaveToStream(TStream& stream) const;

    std::function<void()> OnChange;

private:
    void Hook();
    std::unique_ptr<TGraphic> graphic_;
};
