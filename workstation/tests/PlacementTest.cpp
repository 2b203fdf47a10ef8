// Windows under a real window manager, Xvfb and openbox of the test's own, each shown by a
// small program of this build: the main window's placement across restarts, and a wait
// window that must be on the display before the work behind it starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../Common/tests/StoreTestSupport.h"
#include "IniFiles.h"

// Runs small window programs as child processes on a private X display and judges them by their
// exit codes and, for the placement, by the settings file they leave behind. The fixture starts
// the X server first, reads the display number from a pipe, and only then starts the window
// manager with that number in DISPLAY. The child class underneath ends and reaps what it started
// when its owner goes. A missing server or manager skips a test instead of failing it.
extern char** environ;

namespace {

// A child process, ended and waited for with its owner.
class TChild {
public:
    TChild(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment)
    {
        // The extra variables go in front of the inherited ones, so a lookup that takes the first
        // match finds the test's DISPLAY and not the caller's.
        std::vector<std::string> env(extraEnvironment);
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        // The pointers lead into the strings of args and env, so both vectors must be complete
        // before this point: a later push_back could move the strings.
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TChild()
    {
        // A child already reaped by Running() is left alone, because its process id may by then
        // belong to another process.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Two copies would both signal and wait for the same process.
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running()
    {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        // Reaps the child on the first call after its end, so the status must be kept here; a
        // child ended by a signal counts as -1.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return !exited_;
    }
    // The exit code, waiting at most the given time; none when it still runs.
    std::optional<int> Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Asks once more, so a child that ended during the last sleep still gives its code. One
        // that never started gives -1 at once, not an empty result.
        if (Running())
            return std::nullopt;
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
};

// A display of its own: Xvfb, which names its display when it is ready, and openbox on it.
struct ManagedDisplay : ::testing::Test {
    // Members are destroyed in reverse order, so openbox ends before the server it is connected
    // to.
    std::unique_ptr<TChild> xvfb, openbox;
    std::string display;

    void SetUp() override
    {
        int fds[2]; // the write end is inherited by Xvfb
        ASSERT_EQ(::pipe(fds), 0);
        xvfb = std::make_unique<TChild>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                                 "0", "1280x1024x24", "-nolisten", "tcp"},
                                        std::vector<std::string>{});
        ::close(fds[1]);
        std::string number;
        char c;
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (xvfb->Running() && std::chrono::steady_clock::now() < end) {
            // The read does not block: with nothing to read the loop sleeps and checks the server
            // and the deadline again. The bytes "9", "9" and a newline give number "99" and
            // display ":99".
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n == 1 && c == '\n')
                break;
            if (n == 1)
                number += c;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fds[0]);
        if (!xvfb->Running() || number.empty())
            GTEST_SKIP() << "Xvfb could not be started";
        display = ":" + number;
        openbox = std::make_unique<TChild>(std::vector<std::string>{"openbox"},
                                           std::vector<std::string>{"DISPLAY=" + display});
        // Openbox reports no readiness here, so it gets half a second, in which a failed start
        // also shows as an ended process.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!openbox->Running())
            GTEST_SKIP() << "openbox could not be started";
    }
    // One start and end of the main window over that settings file; its exit code.
    std::optional<int> StartAndClose(const std::string& ini)
    {
        // If the wait runs out, the destructor of this local ends the program before the next
        // start can use the same file.
        TChild round({PELORIN_PLACEMENT_ROUND, ini},
                     {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=/tmp"});
        return round.Wait(std::chrono::seconds(20));
    }
};

struct TPlacement {
    int left, top, width, height;
    bool operator==(const TPlacement&) const = default;
};

void PrintTo(const TPlacement& p, std::ostream* os)
{
    *os << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

TPlacement StoredPlacement(const std::string& ini)
{
    TMemIniFile file(ini);
    // A missing key reads as -1, which matches none of the expected values.
    auto read = [&file](const char* key) { return std::stoi(file.ReadString("", key, "-1")); };
    return {read("MainForm_Left"), read("MainForm_Top"), read("MainForm_Width"), read("MainForm_Height")};
}

} // namespace

TEST_F(ManagedDisplay, TheStoredPlacementComesBackTheSameAfterEachRestart)
{
    // For the last case the centre is (1280 - 800) / 2 = 240 and (1024 - 600) / 2 = 212, with the
    // size unchanged.
    struct Case {
        const char* what;
        TPlacement stored;
        TPlacement afterFirstStart;
    } cases[] = {
        {"on the screen", {100, 120, 800, 600}, {100, 120, 800, 600}},
        {"near the top left corner", {0, 0, 700, 500}, {0, 0, 700, 500}},
        // Off every screen: centred on the 1280 by 1024 screen, then kept there.
        {"off the screens", {5000, 4000, 800, 600}, {240, 212, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestFolder folder;
        const std::string ini = folder / "pelorin.ini";
        const TPlacement& s = c.stored;
        WriteWholeFile(ini, "MainForm_Left=" + std::to_string(s.left) + "\nMainForm_Top=" + std::to_string(s.top) +
                                "\nMainForm_Width=" + std::to_string(s.width) +
                                "\nMainForm_Height=" + std::to_string(s.height) + "\n");
        // The file is written once per case, so the second and third start read what the start
        // before them stored. A shift by the frame's size at each start would add up and show
        // here.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            const std::optional<int> code = StartAndClose(ini);
            ASSERT_TRUE(code.has_value()) << "the window did not close";
            // Without a frame the stored numbers prove nothing about the manager, so the test ends
            // as skipped, along with the cases still to come.
            if (*code == 2)
                GTEST_SKIP() << "openbox did not frame the window";
            ASSERT_EQ(*code, 0);
            EXPECT_EQ(StoredPlacement(ini), c.afterFirstStart);
        }
    }
}

TEST_F(ManagedDisplay, AWaitWindowIsOnTheDisplayBeforeTheWorkBehindItStarts)
{
    TChild round({PELORIN_WAIT_WINDOW_ROUND}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=/tmp"});
    const std::optional<int> code = round.Wait(std::chrono::seconds(20));
    // Must come before the code is read, since an empty result has no value.
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0) << "3: the display still showed what lay under the window";
}
