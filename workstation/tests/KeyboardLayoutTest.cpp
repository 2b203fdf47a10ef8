// The keyboard layout of a field on a real X11 display: a virtual server of its own with
// the keymaps the tests choose. Skipped when no such server can be started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Forms.h"
#include "KeyboardLayout.h"
#include "SysUtils.h"
#include "OwnLog.h"
#include "QuestionnaireFixture.h"

namespace {

// Runs a program with its output thrown away; answers whether it ended well.
bool RunProgram(const std::vector<std::string>& args)
{
    // The call waits for the child, so whatever the program changed is in place when this returns.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer. The strings stay owned by
        // args, which the child keeps in its copy of memory.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached when execvp fails, for instance because the program is not installed. _exit
        // skips the exit handlers and buffers copied from the parent, and the code 127 makes the
        // parent answer false.
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A virtual X server on a display number it picks itself; stopped when this goes.
class TVirtualDisplay {
public:
    // Forks the server with the write end of a pipe, given as a number after -displayfd, and waits
    // for the display number on the read end. Null means that no server became ready.
    static std::unique_ptr<TVirtualDisplay> Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return nullptr;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return nullptr;
        }
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's copy closed, a server that ends early leaves no writer. The read then
        // gives 0 and the loop stops at once instead of running out its time.
        close(fds[1]);
        // Owned from here on, so each later return of null also stops the child and reaps it.
        auto display = std::unique_ptr<TVirtualDisplay>(new TVirtualDisplay(pid));
        // The server writes its display number once it is ready; ten seconds at most.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The number may come in pieces, and the newline tells that it is whole. Digits without
        // one count as a failure below.
        for (int waited = 0; waited < 100 && number.find('\n') == std::string::npos; ++waited) {
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, size_t(n));
        }
        close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos)
            return nullptr;
        // The text "99\n" becomes the name ":99".
        display->name_ = ":" + number.substr(0, number.find('\n'));
        return display;
    }
    ~TVirtualDisplay()
    {
        kill(pid_, SIGTERM);
        // Reaps the child, so that no zombie stays behind.
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Name() const { return name_; }

private:
    explicit TVirtualDisplay(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    std::string name_;
};

// Borrowed from the server main owns; null makes each test of the fixture skip itself.
TVirtualDisplay* display = nullptr;

class KeyboardLayout : public FrameTest {
protected:
    void SetUp() override
    {
        // The skip returns from here, so the frame is not set up without a display.
        if (!display)
            GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
        FrameTest::SetUp();
    }
    // The keymap's groups, as the desktop's switcher would set them.
    void UseLayouts(const std::string& layouts)
    {
        // A failed assertion leaves this helper, not the test that called it.
        ASSERT_TRUE(RunProgram({"setxkbmap", "-display", display->Name(), "-layout", layouts})) << layouts;
        QApplication::processEvents();
    }
    void Enter(const std::string& name)
    {
        // Going through another field makes the next line a real change of focus, even when the
        // named field already had it. "away" is English, so a Russian field entered after it has
        // to switch the group.
        Control<TWinControl>("away")->SetFocus();
        Control<TWinControl>(name)->SetFocus();
        QApplication::processEvents();
    }
    void ShowWindow()
    {
        window->Show();
        QApplication::setActiveWindow(window->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Widget()));
    }
};

// Fields without Lang are expected to be Russian. So is "lower", since "en" in small letters does
// not count as "EN".
const char* const Fields = "<f><label Caption=\"поля\"/><edit Name=\"away\" Lang=\"EN\"/><edit Name=\"en\" Lang=\"EN\"/>"
                           "<edit Name=\"ru\"/><editex Name=\"exEn\" Lang=\"EN\"/><dbedit Name=\"dbRu\" DBField=\"F\"/>"
                           "<dbmemo Name=\"memoEn\" DBField=\"F\" Lang=\"EN\"/><edit Name=\"lower\" Lang=\"en\"/></f>";

} // namespace

TEST_F(KeyboardLayout, EnteringAFieldLocksTheGroupOfItsLanguage)
{
    MakeRecord({{"F", "x"}});
    // The group is the zero-based place in the layouts: in "de,ru,us" English is 2 and Russian 1.
    struct Case {
        const char* layouts;
        const char* field;
        int group;
    } cases[] = {
        {"us,ru", "en", 0},  {"us,ru", "ru", 1},   {"us,ru", "exEn", 0}, {"us,ru", "dbRu", 1},
        {"us,ru", "memoEn", 0}, {"us,ru", "lower", 1},
        {"ru,us", "en", 1},  {"ru,us", "ru", 0},   {"ru,us", "memoEn", 1},
        {"de,ru,us", "en", 2}, {"de,ru,us", "ru", 1},
    };
    std::string layouts;
    for (const Case& c : cases) {
        // Cases of one keymap stand together, so the window is built once for each keymap.
        if (layouts != c.layouts) {
            window.reset();
            UseLayouts(layouts = c.layouts);
            // A new frame leaves the Russian layout on.
            Build(Fields);
            // A two-letter name and its comma take three characters: "ru" at position 3 of "us,ru"
            // gives group 1.
            EXPECT_EQ(LockedKeyboardGroup(), std::string(c.layouts).find("ru") / 3) << c.layouts;
            ShowWindow();
        }
        Enter(c.field);
        EXPECT_EQ(LockedKeyboardGroup(), c.group) << c.layouts << " " << c.field;
    }
}

TEST_F(KeyboardLayout, AKeymapWithoutTheGroupLeavesTheLayoutAndSaysSoOnce)
{
    TOwnLog own(root / "config/pelorin");
    const std::string log = own.Path();
    UseLayouts("us");
    Build(Fields);
    ShowWindow();
    // Three of these entries want the missing Russian group, yet the log may tell of it just once.
    for (const char* field : {"ru", "en", "ru", "dbRu", "en"})
        Enter(field);
    EXPECT_EQ(LockedKeyboardGroup(), 0);
    const std::string text = ReadWholeFile(log);
    const std::string reason = "нет группы с русским языком";
    const size_t first = text.find(reason);
    EXPECT_NE(first, std::string::npos) << text;
    // Searching from one past the first match finds a repeat. If there was no match, npos + 1
    // wraps to 0 and this check passes, leaving the failure to the one above.
    EXPECT_EQ(text.find(reason, first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("английским"), std::string::npos) << text;
    // The window belongs to the fixture and would outlive the local log, so it is destroyed while
    // the log still exists.
    window.reset();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Declared outside the block of the application, so the application goes first and its display
    // is still there while it closes.
    std::unique_ptr<TVirtualDisplay> server;
    if (!::testing::GTEST_FLAG(list_tests))
        server = TVirtualDisplay::Start();
    // Set before the tests run; the environment below must be ready before TApplication is made,
    // as Qt picks its platform then.
    display = server.get();
    if (server) {
        ::setenv("DISPLAY", server->Name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The virtual display has no desktop session: no message bus is looked for or started.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    SetSleepHandler([](unsigned) {});
    int result = 0;
    {
        TApplication app(argc, argv);
        app.Initialize();
        result = RUN_ALL_TESTS();
    }
    return result;
}
