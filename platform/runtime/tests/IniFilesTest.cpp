/*
 * Checks the in-memory INI file by saving raw bytes to a temporary file, loading them, looking
 * values up and, in several tests, writing back and loading again in a second object. Lookups
 * ignore case, also in Cyrillic, and changes stay in memory until UpdateFile. Malformed lines,
 * byte order marks, unwritable paths and a section of 40000 keys are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "IniFiles.h"
#include "SysUtils.h"

namespace {
std::string TempFile(const char* name)
{
    // The process ID keeps parallel runs apart, and create_directories accepts a folder that
    // exists, so tests can call this repeatedly.
    auto dir = std::filesystem::temp_directory_path() / ("ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}
}

TEST(MemIniFile, KeepsSectionsAndKeysWithoutRegardToCase)
{
    std::string path = TempFile("a.ini");
    // LogFile stands before any header and so belongs to the section with the empty name. [Main]
    // and [main] count as one section, which is why Ip and Port are both found there.
    SaveFileBytes(path, "LogFile=/var/a.log\r\n[Main]\r\nIp = 10.0.0.1\r\n; note\r\n[main]\r\nPort=4000\r\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("", "logfile", "x"), "/var/a.log");
    // The blank after the equals sign belongs to the value, while the one before it does not
    // belong to the key.
    EXPECT_EQ(ini.ReadString("MAIN", "IP", "x"), " 10.0.0.1");
    EXPECT_EQ(ini.ReadString("Main", "port", "x"), "4000");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
    ini.WriteString("", "Кириллица", "значение");
    ini.WriteString("Main", "PORT", "443");
    ini.UpdateFile();

    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("", "кириллица", ""), "значение");
    EXPECT_EQ(again.ReadString("main", "Port", ""), "443");
    EXPECT_EQ(again.ReadString("", "LogFile", ""), "/var/a.log");
}

TEST(MemIniFile, MissingOrGarbledFilesReadAsEmpty)
{
    TMemIniFile missing(TempFile("none.ini"));
    EXPECT_EQ(missing.ReadString("", "a", "d"), "d");

    std::string path = TempFile("garbled.ini");
    const char garbage[] = "\0\xff\xfe[[]=\n=\n[x\nk=v\n";
    // The text begins with a zero byte, so the length is given explicitly; subtracting one drops
    // only the literal's closing zero.
    SaveFileBytes(path, std::string(garbage, sizeof garbage - 1));
    TMemIniFile garbled(path);
    // "[x" lacks its closing bracket and opens no section, so k stays in the unnamed one.
    EXPECT_EQ(garbled.ReadString("", "k", ""), "v");
    // The default of 0 serves a missing key only; a value that is present but no number raises.
    EXPECT_THROW(garbled.ReadFloat("", "k", 0), EConvertError);
}

TEST(MemIniFile, UpdateFileRaisesWhenTheFileCannotBeWritten)
{
    TMemIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteString("", "a", "b");
    // The write succeeds in memory although the folder does not exist; the failure appears only
    // when UpdateFile goes to the disk.
    EXPECT_EQ(ini.ReadString("", "a", ""), "b");
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
}

TEST(MemIniFile, AByteOrderMarkAtTheStartHidesNothing)
{
    // The mark is dropped only at the very start of the file. In the last case it follows the
    // header line, so it stays part of the key.
    struct Case {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"header after the mark", "\xEF\xBB\xBF[Main]\nIp=10.0.0.1\n", "Main", "Ip", "10.0.0.1"},
        {"key after the mark", "\xEF\xBB\xBFLogFile=/var/a.log\n[Main]\nIp=1\n", "", "LogFile", "/var/a.log"},
        {"mark with line ends of two bytes", "\xEF\xBB\xBF[Main]\r\nPort=4000\r\n", "Main", "Port", "4000"},
        {"a mark further on is text", "[Main]\n\xEF\xBB\xBFIp=1\n", "Main", "\xEF\xBB\xBFIp", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = TempFile("bom.ini");
        SaveFileBytes(path, c.bytes);
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "missing"), c.value);
        // Written back, the file starts with its first header or key, not with the mark.
        ini.UpdateFile();
        EXPECT_NE(LoadFileBytes(path).compare(0, 3, "\xEF\xBB\xBF"), 0);
        TMemIniFile again(path);
        EXPECT_EQ(again.ReadString(c.section, c.key, "missing"), c.value);
    }
}

TEST(MemIniFile, ManyKeysAreFoundAndKeepTheirFileOrder)
{
    const int count = 40000;
    std::string text = "[Big]\n";
    // Each value is seven times its index, so Key2 holds 14 and Key39999 holds 279993.
    for (int i = 0; i < count; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    // A repeated key keeps its first place and takes the last value.
    text += "key5=last\n[Другой]\nКлюч=один\n";
    std::string path = TempFile("big.ini");
    SaveFileBytes(path, text);

    TMemIniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"big", "KEY0", "0"}, {"BIG", "key39999", "279993"}, {"Big", "Key5", "last"},
        {"Big", "Key40000", "missing"}, {"другой", "КЛЮЧ", "один"}, {"Другой", "Key0", "missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "missing"), c.value) << c.section << "/" << c.key;

    ini.WriteString("big", "NEW", "n");
    ini.WriteString("BIG", "key1", "changed");
    std::vector<std::string> keys = ini.ReadSection("Big");
    // The repeated key5 and the rewritten key1 add no entry and NEW adds one, which makes 40001.
    ASSERT_EQ(keys.size(), size_t(count + 1));
    EXPECT_EQ(keys[0], "Key0");
    // The first spelling of a key is kept, although the later line and its new value came as key5.
    EXPECT_EQ(keys[5], "Key5");
    EXPECT_EQ(keys[count - 1], "Key39999");
    EXPECT_EQ(keys[count], "NEW");

    ini.UpdateFile();
    const std::string written = LoadFileBytes(path);
    // Comparing offsets shows that a changed key is written in its old place, between Key0 and
    // Key2, and that a new key follows the old ones.
    EXPECT_LT(written.find("Key0=0\n"), written.find("Key1=changed\n"));
    EXPECT_LT(written.find("Key1=changed\n"), written.find("Key2=14\n"));
    EXPECT_LT(written.find("Key39999=279993\n"), written.find("NEW=n\n"));
    EXPECT_NE(written.find("Key5=last\n"), std::string::npos);
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("big", "key1", ""), "changed");
    EXPECT_EQ(again.ReadSection("Big").size(), size_t(count + 1));
}
