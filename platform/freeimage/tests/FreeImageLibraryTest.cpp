/*
 * Takes a picture held in memory through the FreeImage functions from recognition to saving, with
 * callbacks over a byte vector in place of a file. The address of a TBytes is the handle, and its
 * position is shared by the read, write, seek and tell callbacks. The test first checks that the
 * library is not yet in the process, so nothing in the same process may use FreeImage before it.
 */
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process.
bool FreeImageIsLoaded() { return dlopen("libfreeimage.so.3", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

// A picture in memory, read and written through FreeImage's handle interface.
struct TBytes {
    std::vector<unsigned char> data;
    size_t at = 0;
};

unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* bytes = static_cast<TBytes*>(handle);
    const size_t wanted = size_t(size) * count;
    // Near the end the read is cut to what is left. With 10 bytes left, 3 items of 4 want 12: 10
    // are copied and the answer is 2, the number of whole items.
    const size_t n = std::min(wanted, bytes->data.size() - bytes->at);
    std::memcpy(buffer, bytes->data.data() + bytes->at, n);
    bytes->at += n;
    return size ? unsigned(n / size) : 0;
}

unsigned Write(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* bytes = static_cast<TBytes*>(handle);
    const size_t n = size_t(size) * count;
    // Grows only when the write passes the end, so that a header rewritten after a seek back
    // replaces its old bytes and keeps the rest.
    if (bytes->at + n > bytes->data.size())
        bytes->data.resize(bytes->at + n);
    std::memcpy(bytes->data.data() + bytes->at, buffer, n);
    bytes->at += n;
    return count;
}

int Seek(fi_handle handle, long offset, int origin)
{
    auto* bytes = static_cast<TBytes*>(handle);
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(bytes->at) : long(bytes->data.size());
    bytes->at = size_t(base + offset);
    return 0;
}

long Tell(fi_handle handle) { return long(static_cast<TBytes*>(handle)->at); }

void Put16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(v & 255);
    out.push_back((v >> 8) & 255);
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    // The low half goes first, as BMP is little-endian: 70 becomes 70, 0, 0, 0.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 24-bit BMP of 2 x 2 pixels in three colours.
std::vector<unsigned char> SmallBmp()
{
    std::vector<unsigned char> bmp;
    const uint32_t rowBytes = 8; // 6 bytes of pixels, padded to 4
    bmp.push_back('B');
    bmp.push_back('M');
    // The file's whole size: 54 bytes of headers and two rows of 8 make 70.
    Put32(bmp, 54 + 2 * rowBytes);
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, 2);
    Put32(bmp, 2);
    Put16(bmp, 1);
    Put16(bmp, 24);
    for (int i = 0; i < 6; ++i)
        Put32(bmp, 0);
    // Pixels are stored blue, green, red: the first row is red and green, the second blue and red,
    // each with two bytes of padding.
    const unsigned char pixels[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 0, 0, 255, 0, 0}};
    for (const auto& row : pixels)
        bmp.insert(bmp.end(), row, row + 8);
    return bmp;
}

} // namespace

TEST(FreeImageLibrary, IsLoadedOnItsFirstUseAndReducesAPicture)
{
    EXPECT_FALSE(FreeImageIsLoaded());
    FreeImageIO io{Read, Write, Seek, Tell};
    TBytes source{SmallBmp()};
    FreeImage_Initialise(FALSE);
    EXPECT_TRUE(FreeImageIsLoaded());
    ASSERT_EQ(FreeImage_GetFileTypeFromHandle(&io, &source, 0), FIF_BMP);
    // Recognising the format reads from the same handle, so the position is put back for the load
    // to start at the first byte.
    source.at = 0;
    FIBITMAP* picture = FreeImage_LoadFromHandle(FIF_BMP, &io, &source, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(picture), 24u);
    EXPECT_EQ(FreeImage_GetImageType(picture), FIT_BITMAP);
    FIBITMAP* same = FreeImage_ConvertTo24Bits(picture);
    ASSERT_NE(same, nullptr);
    FIBITMAP* reduced = FreeImage_ColorQuantize(same, FIQ_WUQUANT);
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(reduced), 8u);
    TBytes target;
    EXPECT_TRUE(FreeImage_SaveToHandle(FIF_BMP, reduced, &io, &target, 0));
    ASSERT_GE(target.data.size(), 2u);
    EXPECT_EQ(target.data[0], 'B');
    EXPECT_EQ(target.data[1], 'M');
    // The conversion and the reduction each returned a bitmap of their own, so all three are
    // freed.
    FreeImage_Unload(reduced);
    FreeImage_Unload(same);
    FreeImage_Unload(picture);
}
