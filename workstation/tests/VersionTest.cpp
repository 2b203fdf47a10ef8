#include <gtest/gtest.h>

#include <filesystem>

#include "Desktop.h"
#include "Forms.h"
#include "Pelorin.h"
#include "SysUtils.h"
#include "classFileVersionInfo.h"
#include "versionResource.h"

namespace fs = std::filesystem;

namespace {
std::string NewFolder()
{
    auto dir = fs::temp_directory_path() / ("ver-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::rand()));
    fs::create_directories(dir);
    return dir.string() + "/";
}

// Runs the program itself; answers its exit code.
int RunProgram(const std::string& args)
{
    std::string exe = PELORIN_BIN_DIR "/pelorin";
    // Its settings folder goes to a folder of the test, never the user's own.
    std::string config = NewFolder();
    return std::system(("env -u DISPLAY QT_QPA_PLATFORM=none XDG_CONFIG_HOME='" + config + "' '" + exe + "' " + args +
                        " 2>/dev/null").c_str());
}
}

struct VersionMode : ::testing::Test {
    void SetUp() override { SetOwnVersionResource(PelorinVersionResource()); }
};

TEST(FileVersionInfo, AnswersOnlyTheRussianTable)
{
    struct Case {
        const char* what;
        std::optional<TVersionResource> resource;
        std::string fileVersion;
    } cases[] = {
        {"own", PelorinVersionResource(), PROJECT_VERSION_TEXT},
        {"1.0.0.65", TVersionResource{{{"041904E3", {{"FileVersion", "1.0.0.65"}}}}}, "1.0.0.65"},
        {"other table", TVersionResource{{{"040904B0", {{"FileVersion", "1.0.0.65"}}}}}, ""},
        {"no resource", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetOwnVersionResource(c.resource);
        EXPECT_EQ(TFileVersionInfo(Application).GetValue("FileVersion"), c.fileVersion);
        EXPECT_EQ(TFileVersionInfo(Application).GetValue("Missing"), "");
    }
    SetOwnVersionResource(PelorinVersionResource());
}

TEST_F(VersionMode, WritesTheVersionFileWithoutAWindow)
{
    struct Case {
        std::vector<std::string> args; // FILE stands for the file's path
        bool written;
    } cases[] = {
        {{"-vFILE"}, true},
        {{"-v", "FILE"}, true},
        {{"-V", "FILE"}, false},
    };
    for (const auto& c : cases) {
        std::string file = NewFolder() + "version.txt";
        std::vector<char*> argv{const_cast<char*>("pelorin")};
        std::vector<std::string> args;
        for (auto a : c.args)
            args.push_back(StringReplace(a, "FILE", file));
        for (auto& a : args)
            argv.push_back(a.data());
        std::string line = CommandLineOf(int(argv.size()), argv.data());
        SCOPED_TRACE(line);
        if (!c.written) {
            EXPECT_NE(line.compare(0, 2, "-v"), 0);
            continue;
        }
        SaveFileBytes(file, "old content that must go");
        ASSERT_EQ(WinMain(line), 0);
        EXPECT_EQ(LoadFileBytes(file), std::string("SET VERSION=") + PROJECT_VERSION_TEXT);
    }
}

TEST_F(VersionMode, ABlankAfterTheSwitchBelongsToTheName)
{
    std::string folder = NewFolder();
    auto here = fs::current_path();
    fs::current_path(folder);
    int code = WinMain("-v v.txt");
    fs::current_path(here);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(FileExists(folder + " v.txt"));
    EXPECT_FALSE(FileExists(folder + "v.txt"));
}

TEST_F(VersionMode, TheProgramRunsItWithNoDisplayAndExitsZero)
{
    for (const char* form : {"-v %s", "-v%s"}) {
        std::string file = NewFolder() + "version file.txt";
        std::string args = Format(form, "'" + file + "'");
        SCOPED_TRACE(args);
        EXPECT_EQ(RunProgram(args), 0);
        EXPECT_EQ(LoadFileBytes(file), std::string("SET VERSION=") + PROJECT_VERSION_TEXT);
    }
    EXPECT_NE(RunProgram("-v/nonexistent-folder/v.txt"), 0);
}

TEST(ReplaceFirst, ReplacesOnlyTheFirstOccurrence)
{
    std::string text = "A ,B ,A ";
    EXPECT_TRUE(ReplaceFirst(text, "A ", "C "));
    EXPECT_EQ(text, "C ,B ,A ");
    EXPECT_FALSE(ReplaceFirst(text, "Z", "Y"));
    EXPECT_EQ(text, "C ,B ,A ");
}
