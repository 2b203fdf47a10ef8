// The start: the command line the program hands to WinMain, its window icon, and its help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QWidget>

#include <filesystem>

#include "../../Common/tests/StoreTestSupport.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "Forms.h"
#include "Pelorin.h"
#include "SysUtils.h"
#include "WorkstationGlobals.h"
#include "classApplicationStore.h"
#include "main.h"
#include "versionResource.h"

// The word after "-v" is joined to the switch without a blank and later words with one blank each:
// "-v", "my", "version", "file.txt" gives "-vmy version file.txt". The capital "-V" is not this
// switch, so its words are all joined by blanks.
TEST(CommandLine, TheWordsAfterTheSwitchAreTheFileNameJoinedByOneBlank)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"-v", "version.txt"}, "-vversion.txt"},
        {{"-v", "my", "version", "file.txt"}, "-vmy version file.txt"},
        {{"-vmy", "version", "file.txt"}, "-vmy version file.txt"},
        {{"-v", "my version.txt", "more"}, "-vmy version.txt more"},
        {{"-v"}, "-v"},
        {{"-V", "version.txt", "more"}, "-V version.txt more"},
        {{"anything", "else"}, "anything else"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A copy, because the cases are const and argv needs writable characters. The pointers in
        // argv point into these strings, so args must not change while argv is in use.
        std::vector<std::string> args = c.args;
        // The program's own name takes argv[0] and must not appear in the line.
        std::vector<char*> argv{const_cast<char*>("pelorin")};
        for (auto& a : args)
            argv.push_back(a.data());
        EXPECT_EQ(CommandLineOf(int(argv.size()), argv.data()), c.line);
    }
}

TEST(CommandLine, AVersionFileNamedInSeveralWordsIsWrittenUnderTheWholeName)
{
    SetOwnVersionResource(PelorinVersionResource());
    TTestFolder folder;
    // The two words together name one file, "my version.txt" in the folder. Taking only the first
    // word would create "my", which the last check rules out.
    std::vector<std::string> args = {"-v", folder / "my", "version.txt"};
    std::vector<char*> argv{const_cast<char*>("pelorin")};
    for (auto& a : args)
        argv.push_back(a.data());
    ASSERT_EQ(WinMain(CommandLineOf(int(argv.size()), argv.data())), 0);
    EXPECT_TRUE(FileExists(folder / "my version.txt"));
    EXPECT_FALSE(FileExists(folder / "my"));
}

// The icon is set once for the application, and a form created afterwards must show it without
// setting anything itself.
TEST(ProgramIcon, EveryWindowShowsTheProgramsOwnIcon)
{
    SetProgramIcon();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage picture = icon.pixmap(48, 48).toImage();
    EXPECT_EQ(picture.pixelColor(24, 2), QColor(0x1F, 0x4E, 0x8C)); // the tile
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);                 // its rounded corner
    TForm form(Application);
    // Equal cache keys mean that the form has the very same icon, not merely one that looks alike.
    EXPECT_EQ(form.Widget()->windowIcon().cacheKey(), icon.cacheKey());
    // The application icon is global, so it is cleared for the tests that run later in this
    // process.
    QApplication::setWindowIcon(QIcon());
}

namespace {
// The three windows that have a "Справка".
struct Help : ::testing::Test {
    TTestFolder folder;
    TRecordingMessageBoxes boxes;
    TRecordingDesktop desktop;
    // Taken when the fixture is constructed, before a test changes the path, and put back in
    // TearDown because Application outlives the test.
    std::string keptHelpFile = Application->HelpFile;

    void SetUp() override
    {
        // The store comes first because the settings dialog loads its values from it while it is
        // built.
        ApplicationStore = new TApplicationStore(folder / "pelorin.ini", "");
        MainForm = new TMainForm(nullptr);
        fmSettings = new TfmSettings(nullptr);
        fmUserLogin = new TfmUserLogin(nullptr);
    }
    void TearDown() override
    {
        FreeWorkstationGlobals(true);
        Application->HelpFile = keptHelpFile;
    }
};
} // namespace

TEST_F(Help, WithoutAHelpFileSaysThatThereIsNone)
{
    // The handlers are called directly, without showing a window. The lambdas look the window
    // pointers up when they are called, so they use the windows SetUp has just made.
    struct Case {
        const char* what;
        std::function<void()> click;
    } cases[] = {
        {"the login dialog", [] { fmUserLogin->lbHelpClick(fmUserLogin->lbHelp); }},
        {"the settings dialog", [] { fmSettings->lbHelpClick(fmSettings->lbHelp); }},
        {"the main window", [] { MainForm->N2Click(MainForm->N2); }},
    };
    // This file is never created; only its path is used. The other one is written with a dummy
    // text, since the recorded desktop notes the path and the content plays no part.
    const std::string missing = folder / "pelorin.chm";
    const std::string present = folder / "present.chm";
    WriteWholeFile(present, "help");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorders live for the whole test, so they are emptied before each half of a case;
        // otherwise the counts would include earlier clicks.
        boxes.Boxes.clear();
        desktop.Opened.clear();
        Application->HelpFile = missing;
        c.click();
        // An assertion, because the next line reads the first box and needs it to exist.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Файл справки не найден: " + missing);
        EXPECT_TRUE(desktop.Opened.empty());

        boxes.Boxes.clear();
        Application->HelpFile = present;
        c.click();
        EXPECT_TRUE(boxes.Boxes.empty());
        EXPECT_EQ(desktop.Opened, std::vector<std::string>{present});
    }
}

// What the program loads before its login dialog is painted: not the HTTP library (the first
// request loads it), no image format plugin (the start reads no image file), nor the office's
// libraries or FreeImage (the first print and the first picture load them).
TEST(ProgramStart, TheLoginDialogShowsWithoutTheHTTPLibraryOrImagePlugins)
{
    TTestFolder folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program show its window on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Points the configuration folder into the test folder, away from the settings of the user who
    // runs the tests.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.Path()));
    // The program must end by itself once its dialog is up, since the test only waits for it and
    // never closes a window.
    environment.insert("PELORIN_QUIT_WHEN_SHOWN", "1");
    // The loader names every file it maps into ld.<pid>.
    environment.insert("LD_DEBUG", "files");
    environment.insert("LD_DEBUG_OUTPUT", QString::fromStdString(folder / "ld"));
    program.setProcessEnvironment(environment);
    program.start(PELORIN_BIN_DIR "/pelorin", {});
    ASSERT_TRUE(program.waitForStarted(60000));
    // The process id is part of the list's file name and has to be read now: QProcess reports 0
    // once the program has ended.
    const qint64 id = program.processId();
    ASSERT_TRUE(program.waitForFinished(60000));
    // An exit code means something only after a normal exit, so that is checked first.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0);
    const std::string loaded = ReadWholeFile(folder / ("ld." + std::to_string(id)));
    // Guards the checks below: an empty list would contain none of the unwanted names and pass
    // them all. The widgets library is certain to be loaded by a program that shows a window.
    ASSERT_NE(loaded.find("libQt6Widgets"), std::string::npos) << "the loader's list was not written";
    for (const char* later : {"libcurl", "/imageformats/", "libuno_", "libplatform_office_uno", "libfreeimage"}) {
        SCOPED_TRACE(later);
        EXPECT_EQ(loaded.find(later), std::string::npos);
    }
}
