// The 8-bit colour reduction through FreeImage and its input and output over a memory stream.
#include <QImage>

#include "FormJpegCut.h"
#include "PictureFiles.h"

namespace {

QImage DecodedBmp(const std::string& bytes)
{
    // Fill leaves the stream at position 0, so the bitmap is read from its first byte.
    TMemoryStream s;
    Fill(s, bytes);
    TBitmap b;
    b.LoadFromStream(s);
    return b.Pixels();
}

} // namespace

TEST(StreamIO, SeekFollowsItsOriginAndRefusesPlacesBeforeTheStart)
{
    // Each case starts at position 40 in a stream of 100 bytes. Going back 40 gives 0 and is
    // allowed; going back 41 would give -1, so the answer is -1 and the position stays 40. A place
    // past the end is accepted: 100 + 20 gives 120.
    struct Case {
        const char* what;
        long offset;
        int origin;
        int answer;
        int64_t position;
    } cases[] = {
        {"from the start", 10, 0, 0, 10},
        {"from the position", 5, 1, 0, 45},
        {"back from the position", -40, 1, 0, 0},
        {"from the end", -10, 2, 0, 90},
        {"the end itself", 0, 2, 0, 100},
        {"past the end", 20, 2, 0, 120},
        {"before the start from the position", -41, 1, -1, 40},
        {"before the start", -1, 0, -1, 40},
        {"before the start from the end", -101, 2, -1, 40},
        {"an unknown origin counts from the start", 30, 7, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        s.WriteString(std::string(100, 'x'));
        s.SetPosition(40);
        EXPECT_EQ(StreamIOSeek(&s, c.offset, c.origin), c.answer);
        EXPECT_EQ(s.Position(), c.position);
        EXPECT_EQ(StreamIOTell(&s), long(c.position));
    }
}

TEST(StreamIO, ReadAndWriteAnswerWholeItemsAndNeverDivideByZero)
{
    // Answers count whole items, not bytes. At position 95 five bytes are left, which hold one
    // item of three, so the read answers 1. The write answers all 5 from the same place, because
    // the stream can grow. Size zero must give 0 without a division.
    struct Case {
        const char* what;
        unsigned size, count;
        int64_t position;
        unsigned read, written;
    } cases[] = {
        {"whole items", 4, 5, 0, 5, 5},
        {"the end cuts the last item", 3, 5, 95, 1, 5},
        {"nothing left", 3, 5, 100, 0, 5},
        {"items of size zero", 0, 5, 0, 0, 0},
        {"no items", 7, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Large enough for the biggest transfer among the cases, 4 * 5 = 20 bytes.
        char buffer[64] = {};
        TMemoryStream s;
        s.WriteString(std::string(100, 'x'));
        s.SetPosition(c.position);
        EXPECT_EQ(StreamIORead(buffer, c.size, c.count, &s), c.read);
        // The read moved the position, so it is set again and the write starts from the same
        // place.
        s.SetPosition(c.position);
        EXPECT_EQ(StreamIOWrite(buffer, c.size, c.count, &s), c.written);
    }
}

TEST(QuantizeStream, ReducesTrueColourAndKeepsWhatItCannotOrNeedNotReduce)
{
    const QImage colour = Gradient(101, 37);
    // Grey and black and white input shows that the file type matters as well as the depth. As a
    // BMP it is left untouched, while the same kind of picture as a JPEG or PNG is rewritten as a
    // BMP of 8 or 1 bits. Input that is no picture has to survive byte for byte.
    struct Case {
        const char* what;
        std::string input;
        // 0: the stream is left exactly as it was.
        unsigned bits;
        QSize size;
    } cases[] = {
        {"24-bit BMP", BmpOf(colour), 8, {101, 37}},
        {"24-bit JPEG", JpegOf(colour), 8, {101, 37}},
        {"32-bit PNG", QtFileOf(colour.convertToFormat(QImage::Format_ARGB32), "PNG"), 8, {101, 37}},
        {"8-bit grey BMP", BmpOf(Grey(50, 20)), 0, {}},
        {"8-bit grey JPEG", JpegOf(Grey(50, 20).convertToFormat(QImage::Format_Grayscale8)), 8, {50, 20}},
        {"1-bit BMP", BmpOf(BlackAndWhite(64, 16)), 0, {}},
        {"1-bit PNG", QtFileOf(BlackAndWhite(64, 16), "PNG"), 1, {64, 16}},
        {"garbage", "no picture here, only words", 0, {}},
        {"nothing", "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        Fill(s, c.input);
        QuantizeStream(&s);
        if (c.bits == 0) {
            EXPECT_TRUE(s.Bytes() == c.input);
            continue;
        }
        const std::string out = s.Bytes();
        ASSERT_EQ(out.substr(0, 2), "BM");
        EXPECT_EQ(BmpBits(out), c.bits);
        // BMP rows are padded to a multiple of four bytes. At 8 bits, 101 pixels give (808 + 31) /
        // 32 * 4 = 104 bytes; at 1 bit, 64 pixels give 8.
        const int stride = (c.size.width() * int(c.bits) + 31) / 32 * 4;
        // The file header, the info header, four bytes for each palette entry and the rows. For
        // 101 by 37 at 8 bits that is 14 + 40 + 1024 + 104 * 37 = 4926 bytes, so the palette must
        // be written in full.
        EXPECT_EQ(out.size(), size_t(14 + 40 + 4 * (1 << c.bits) + stride * c.size.height()));
        EXPECT_EQ(DecodedBmp(out).size(), c.size);
    }
}

TEST(QuantizeStream, KeepsTheColoursClose)
{
    const QImage colour = Gradient(64, 64);
    TMemoryStream s;
    Fill(s, BmpOf(colour));
    QuantizeStream(&s);
    const QImage reduced = DecodedBmp(s.Bytes());
    ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
    // Steps of 7 from 0 to 63 give ten places each way, so 100 pixels are compared. Each channel
    // may differ by up to 40 of 255, since a palette can only come near a gradient.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7) {
            const QRgb a = colour.pixel(x, y), b = reduced.pixel(x, y);
            EXPECT_NEAR(qRed(a), qRed(b), 40);
            EXPECT_NEAR(qGreen(a), qGreen(b), 40);
            EXPECT_NEAR(qBlue(a), qBlue(b), 40);
        }
}

TEST(QuantizeImage, TurnsTheControlsPictureIntoAnEightBitBitmap)
{
    struct Case {
        const char* what;
        // A function rather than a finished picture, because the graphic is handed over as a
        // unique_ptr and built when its case runs.
        std::function<std::unique_ptr<TGraphic>()> picture;
        TPixelFormat expected;
    } cases[] = {
        {"a JPEG",
         [] {
             auto j = std::make_unique<TJPEGImage>();
             TMemoryStream s;
             Fill(s, JpegOf(Gradient(40, 30)));
             j->LoadFromStream(s);
             return std::unique_ptr<TGraphic>(std::move(j));
         },
         pf8bit},
        {"a true-colour bitmap",
         [] {
             auto b = std::make_unique<TBitmap>();
             b->SetPixels(Gradient(40, 30));
             return std::unique_ptr<TGraphic>(std::move(b));
         },
         pf8bit},
        {"a black and white bitmap stays one",
         [] {
             auto b = std::make_unique<TBitmap>();
             b->SetPixels(BlackAndWhite(40, 30));
             return std::unique_ptr<TGraphic>(std::move(b));
         },
         pf1bit},
    };
    TForm form(Application);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TImage image(&form);
        image.Picture()->SetGraphic(c.picture());
        QuantizeImage(&image);
        // The cast also proves that a JPEG in the control was replaced by a bitmap and not merely
        // changed in place.
        auto* bitmap = dynamic_cast<TBitmap*>(image.Picture()->Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->PixelFormat(), c.expected);
        EXPECT_EQ(bitmap->Width(), 40);
        EXPECT_EQ(bitmap->Height(), 30);
    }
    // A control without a picture must be accepted and stay empty.
    TImage empty(&form);
    QuantizeImage(&empty);
    EXPECT_TRUE(empty.Picture()->Empty());
}
