/*
 * Exercises memory streams, file streams, the modes of created files and the account's home
 * folder, mostly against the real file system. Names in the temporary folder carry the process ID,
 * and the tests remove what they made. The mode test changes the process umask, and the home test
 * changes HOME and the source of the folder, so each restores the former state before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "Streams.h"
#include "SysUtils.h"

TEST(MemoryStream, ReadsWritesAndSeeks)
{
    TMemoryStream s;
    // The explicit length keeps the zero byte inside the text, which a plain literal would cut at
    // "ab".
    s.WriteString(std::string("ab\0cd", 5));
    EXPECT_EQ(s.Size(), 5);
    s.SetPosition(1);
    char buf[8] = {};
    // From position 1 only four of the five bytes are left, so Read gives a short count.
    // ReadBuffer, asked for one more byte at the end, raises instead.
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("b\0cd", 4));
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    // Two back from the end of five bytes is position 3, so XYZ replaces c and d and extends the
    // stream to six bytes.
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
        // All three bytes are still there after the refused fmCreate, so a failed attempt does not
        // empty the file.
        EXPECT_EQ(reader.Read(buf, 3), 3);
    }
    // A writer is admitted again because the first stream ended with the block above.
    TFileStream again(path, fmOpenReadWrite | fmShareDenyWrite);
    again.Seek(0, soEnd);
    again.WriteString("two");
    EXPECT_EQ(LoadFileBytes(path), "onetwo");
    EXPECT_THROW(TFileStream("/nonexistent-folder/f", fmOpenRead), EFOpenError);
    std::filesystem::remove(path);
}

TEST(FileModes, WhatTheProgramMakesIsItsOwnersAlone)
{
    // Under this mask a plain creation with the usual modes would give 0644 or 0755, so 0600 and
    // 0700 in the table can only come from modes narrower than those.
    const mode_t oldMask = ::umask(022);
    const std::string dir = (std::filesystem::temp_directory_path() / ("modes-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(CreateDir(dir));
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        // A failed stat gives 0, which matches no mode in the table.
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    // An existing file keeps the mode it has when it is written again.
    SaveFileBytes(dir + "/old-saved", "x");
    ::chmod((dir + "/old-saved").c_str(), 0644);
    SaveFileBytes(dir + "/old-stream", "x");
    ::chmod((dir + "/old-stream").c_str(), 0640);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        unsigned mode;
    } cases[] = {
        {"sub", [](const std::string& p) { CreateDir(p); }, 0700},
        {"saved", [](const std::string& p) { SaveFileBytes(p, "bytes"); }, 0600},
        {"stream", [](const std::string& p) { TFileStream(p, fmCreate).WriteString("bytes"); }, 0600},
        {"memory", [](const std::string& p) { TMemoryStream m; m.WriteString("bytes"); m.SaveToFile(p); }, 0600},
        {"old-saved", [](const std::string& p) { SaveFileBytes(p, "bytes"); }, 0644},
        {"old-stream", [](const std::string& p) { TFileStream(p, fmCreate).WriteString("bytes"); }, 0640},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        c.make(path);
        EXPECT_EQ(modeOf(path), c.mode) << c.name;
    }
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(LoadFileBytes(dir + "/old-stream"), "bytes");
    ::umask(oldMask);
    std::filesystem::remove_all(dir);
}

TEST(AccountHome, ComesFromTheUserDatabaseNotTheEnvironment)
{
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the text that getenv pointed to.
    const std::string saved = home ? home : "";
    ::setenv("HOME", "/nowhere-else", 1);
    const std::string fromDatabase = AccountHomeFolder();
    if (home)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_NE(fromDatabase, "/nowhere-else");
    // An empty answer is accepted here; any other must be an absolute path.
    if (!fromDatabase.empty()) {
        EXPECT_EQ(fromDatabase[0], '/');
    }

    SetAccountHomeSource([] { return std::string("/home/test"); });
    EXPECT_EQ(AccountHomeFolder(), "/home/test");
    // A null source brings the first lookup back, as the next line confirms.
    SetAccountHomeSource(nullptr);
    EXPECT_EQ(AccountHomeFolder(), fromDatabase);
}
