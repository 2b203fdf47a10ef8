#include <gtest/gtest.h>

#include <filesystem>

#include "Streams.h"
#include "SysUtils.h"

TEST(MemoryStream, ReadsWritesAndSeeks)
{
    TMemoryStream s;
    s.WriteString(std::string("ab\0cd", 5));
    EXPECT_EQ(s.Size(), 5);
    s.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("b\0cd", 4));
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    s.Seek(-2, soEnd);
    s.WriteString("XYZ");
    EXPECT_EQ(s.Bytes(), std::string("ab\0XYZ", 6));
}

TEST(FileStream, AnotherWriterIsKeptOut)
{
    auto path = (std::filesystem::temp_directory_path() / ("fs-" + std::to_string(::getpid()))).string();
    {
        TFileStream first(path, fmCreate);
        first.WriteString("one");
        EXPECT_THROW(TFileStream(path, fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
        EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
        TFileStream reader(path, fmOpenRead | fmShareDenyNone);
        char buf[3];
        EXPECT_EQ(reader.Read(buf, 3), 3);
    }
    TFileStream again(path, fmOpenReadWrite | fmShareDenyWrite);
    again.Seek(0, soEnd);
    again.WriteString("two");
    EXPECT_EQ(LoadFileBytes(path), "onetwo");
    EXPECT_THROW(TFileStream("/nonexistent-folder/f", fmOpenRead), EFOpenError);
    std::filesystem::remove(path);
}
