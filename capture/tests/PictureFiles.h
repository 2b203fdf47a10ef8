#pragma once
// Pictures made by the tests themselves: JPEG and BMP files of gradients, greys and
// black and white, and the settings, logger and settings dialog the crop dialog uses.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Bitmap.h"
#include "Dialogs.h"
#include "Display.h"
#include "FormSettings.h"
#include "Jpeg.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "classLogger.h"

inline QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x + y) % 256);
    }
    return img;
}

inline std::string JpegOf(const QImage& pixels) { return EncodeJpeg(pixels); }

inline std::string BmpOf(const QImage& pixels)
{
    TBitmap b;
    b.SetPixels(pixels);
    TMemoryStream s;
    b.SaveToStream(s);
    return s.Bytes();
}

inline std::string QtFileOf(const QImage& pixels, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, format);
    return bytes.toStdString();
}

inline QImage Grey(int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        img.setColor(i, qRgb(i, i, i));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint((x * 3 + y) % 256));
    return img;
}

inline QImage BlackAndWhite(int w, int h)
{
    QImage img(w, h, QImage::Format_Mono);
    img.setColorCount(2);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint((x / 4 + y / 4) % 2));
    return img;
}

inline void Fill(TMemoryStream& s, const std::string& bytes)
{
    s.Clear();
    s.WriteString(bytes);
    s.SetPosition(0);
}

inline unsigned BmpBits(const std::string& b)
{
    return b.size() > 29 ? unsigned(uint8_t(b[28])) | unsigned(uint8_t(b[29])) << 8 : 0;
}

// A settings file of its own, the logger over it, the settings dialog, recorded message
// boxes and a display of 3 pixels per millimetre.
struct PictureSettings : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<TRecordingMessageBoxes> boxes;

    void SetUp() override
    {
        // A folder of its own: the same test may run at once in another build or checkout.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "pelorin-crop-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp: " + pattern);
        dir = pattern;
        Reopen("");
        boxes = std::make_unique<TRecordingMessageBoxes>();
        SetDisplayMetrics(TDisplayMetrics{1920, 1080, 640, 360});
    }
    void TearDown() override
    {
        SetDisplayMetrics(std::nullopt);
        boxes.reset();
        Close();
        std::filesystem::remove_all(dir);
    }
    void Close()
    {
        delete fmSettings;
        fmSettings = nullptr;
        delete Logger;
        Logger = nullptr;
        delete ApplicationStore;
        ApplicationStore = nullptr;
    }
    // The store over this text; the settings dialog reads it.
    void Reopen(const std::string& stored)
    {
        Close();
        std::filesystem::path ini = dir / "pelorin.ini";
        SaveFileBytes(ini.string(), stored);
        ApplicationStore = new TApplicationStore(ini.string(), "");
        Logger = new TLogger(ApplicationStore);
        fmSettings = new TfmSettings(Application);
    }
    std::string Stored(const std::string& key) { return ApplicationStore->ReadString(key.c_str()); }
    void UseFormat(const char* format)
    {
        fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf(format));
        ASSERT_EQ(fmSettings->GetImageFormat(), format);
    }
    void UseSizeLimit(const char* limit)
    {
        fmSettings->cbImageSize->SetItemIndex(fmSettings->cbImageSize->IndexOf(limit));
        ASSERT_EQ(fmSettings->cbImageSize->Text(), limit);
    }
};
