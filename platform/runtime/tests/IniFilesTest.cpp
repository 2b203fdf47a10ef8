#include <gtest/gtest.h>

#include <filesystem>

#include "IniFiles.h"
#include "SysUtils.h"

namespace {
std::string TempFile(const char* name)
{
    auto dir = std::filesystem::temp_directory_path() / ("ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}
}

TEST(MemIniFile, KeepsSectionsAndKeysWithoutRegardToCase)
{
    std::string path = TempFile("a.ini");
    SaveFileBytes(path, "LogFile=/var/a.log\r\n[Main]\r\nIp = 10.0.0.1\r\n; note\r\n[main]\r\nPort=4000\r\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("", "logfile", "x"), "/var/a.log");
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
    SaveFileBytes(path, std::string(garbage, sizeof garbage - 1));
    TMemIniFile garbled(path);
    EXPECT_EQ(garbled.ReadString("", "k", ""), "v");
    EXPECT_THROW(garbled.ReadFloat("", "k", 0), EConvertError);
}

TEST(MemIniFile, UpdateFileRaisesWhenTheFileCannotBeWritten)
{
    TMemIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteString("", "a", "b");
    EXPECT_EQ(ini.ReadString("", "a", ""), "b");
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
}
