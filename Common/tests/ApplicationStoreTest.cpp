/*
 * Tests the settings store, the search for the per-user folder and the saving and restoring of
 * window placement, on real files in a test folder. Most tests write an ini text, open a
 * TApplicationStore over it, and compare its answers, the bytes on disk and the recorded message
 * boxes with a table of cases. Disk results are often read with a second reader while the store is
 * still open, so a value held only in memory does not pass. Several tests change state of the
 * whole process, such as the umask, environment variables, the executable path, the sleep handler
 * and the global store and logger. They put it back through scope guards, so that an early return
 * from a failed ASSERT leaves nothing behind for the next test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "IniFiles.h"
#include "Streams.h"
#include "SysUtils.h"
#include "StoreTestSupport.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "getAppDataPath.h"

namespace {

// Googletest builds a new fixture for each test, so the folder and the recorded boxes start fresh.
// Within one test both are shared by the rows of its table, so boxes and files add up from row to
// row.
class ApplicationStoreTest : public ::testing::Test {
protected:
    TTestFolder folder;
    TRecordingMessageBoxes boxes;

    // Writes the same settings.ini on each call, replacing the text of the call before. A loop can
    // therefore give each row its own content under one path, provided the previous row's store is
    // already gone.
    std::string IniWith(const std::string& content)
    {
        const std::string path = folder / "settings.ini";
        WriteWholeFile(path, content);
        return path;
    }
};

// --- values -----------------------------------------------------------------------------

TEST_F(ApplicationStoreTest, ReadsAnswerDefaultsAndStoredTexts)
{
    // Each row reads one ident as text, integer and number. A missing key gives "", 0 and 0, but a
    // key that is present with an empty value raises on the integer read. The number read is more
    // lenient: "abc" raises as an integer and reads as 0.0, while "2.5" raises as an integer and
    // reads as 2.5. Lines above the first header belong to the empty section, so "Top=7" is found
    // by TIniIdent("Top") and not under "S".
    struct Case {
        const char* file;
        TIniIdent ident;
        const char* text;
        bool integerRaises;
        int integer;
        double number;
    } cases[] = {
        {"", TIniIdent("S", "Never"), "", false, 0, 0},
        {"[S]\nK=abc\n", TIniIdent("S", "K"), "abc", true, 0, 0},
        {"[S]\nK=-5\n", TIniIdent("S", "K"), "-5", false, -5, -5},
        {"[S]\nK=2.5\n", TIniIdent("S", "K"), "2.5", true, 0, 2.5},
        {"[S]\nK=\n", TIniIdent("S", "K"), "", true, 0, 0},
        {"[Sec]\nKey=12\n", TIniIdent("SEC", "kEY"), "12", false, 12, 12},
        {"Top=7\n", TIniIdent("Top"), "7", false, 7, 7},
        {"Top=7\n", TIniIdent("S", "Top"), "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.ident.Section + "/" + c.ident.Key);
        TApplicationStore store(IniWith(c.file), "");
        EXPECT_EQ(store.ReadString(c.ident), c.text);
        if (c.integerRaises)
            EXPECT_THROW(store.ReadInteger(c.ident), EConvertError);
        else
            EXPECT_EQ(store.ReadInteger(c.ident), c.integer);
        EXPECT_EQ(store.ReadFloat(c.ident), c.number);
    }
    // A failed conversion reaches the caller as an exception only; the store shows no box of its
    // own for it.
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(ApplicationStoreTest, IdentsMadeFromAKeyAloneLieInTheEmptySection)
{
    // The rows go through constructors taking two strings, a string with a literal, and a key
    // alone. A lone text must become the key, not the section, or settings such as LogFile would
    // be looked up in the wrong place.
    struct Case {
        TIniIdent ident;
        const char* section;
        const char* key;
    } cases[] = {
        {TIniIdent(std::string("Form"), std::string("Left")), "Form", "Left"},
        {TIniIdent(std::string("Form"), "Top"), "Form", "Top"},
        {TIniIdent("LogFile"), "", "LogFile"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ident.Section, c.section);
        EXPECT_EQ(c.ident.Key, c.key);
    }
}

TEST_F(ApplicationStoreTest, WritesReadBackAndAreOnDiskWhenTheyReturn)
{
    // One entry for each sleep the store asks for during a write, in milliseconds, with the file's
    // content at that moment beside it in the next vector.
    std::vector<unsigned> waits;
    std::vector<std::string> onDiskWhileWaiting;
    const std::string path = IniWith("");
    // The handler runs inside the write, while the store waits. Reading the file here shows that
    // the new line is already saved before the wait begins, not merely by the time the store is
    // destroyed.
    SetSleepHandler([&](unsigned ms) {
        waits.push_back(ms);
        onDiskWhileWaiting.push_back(ReadWholeFile(path));
    });
    // Declared after the vectors and the path, so it is destroyed first: the handler holding
    // references to them is replaced before they go out of scope.
    TScopeExit restore([] { SetSleepHandler([](unsigned) {}); });
    // The rows share one file and run in order. "overwrite" depends on the I=-5 left by "integer"
    // and replaces it with the largest 32-bit value. Integer writes wait 100 ms, text and number
    // writes 10 ms.
    struct Case {
        const char* what;
        std::function<void(TApplicationStore&)> write;
        std::function<void(TApplicationStore&)> check;
        const char* line;
        unsigned wait;
    } cases[] = {
        {"integer", [](auto& s) { s.WriteInteger(TIniIdent("S", "I"), -5); },
         [](auto& s) { EXPECT_EQ(s.ReadInteger(TIniIdent("S", "I")), -5); }, "I=-5\n", 100},
        {"text", [](auto& s) { s.WriteString(TIniIdent("S", "T"), "Привет, мир"); },
         [](auto& s) { EXPECT_EQ(s.ReadString(TIniIdent("S", "T")), "Привет, мир"); },
         "T=Привет, мир\n", 10},
        {"number", [](auto& s) { s.WriteFloat(TIniIdent("S", "F"), -0.1); },
         [](auto& s) { EXPECT_EQ(s.ReadFloat(TIniIdent("S", "F")), -0.1); }, "F=-0.1\n", 10},
        {"tiny number", [](auto& s) { s.WriteFloat(TIniIdent("S", "G"), 1e-300); },
         [](auto& s) { EXPECT_EQ(s.ReadFloat(TIniIdent("S", "G")), 1e-300); }, "G=1e-300\n", 10},
        {"empty section", [](auto& s) { s.WriteString("Ip", "10.0.0.1"); },
         [](auto& s) { EXPECT_EQ(s.ReadString("Ip"), "10.0.0.1"); }, "Ip=10.0.0.1\n", 10},
        {"overwrite", [](auto& s) { s.WriteInteger(TIniIdent("S", "I"), 2147483647); },
         [](auto& s) { EXPECT_EQ(s.ReadInteger(TIniIdent("S", "I")), 2147483647); }, "I=2147483647\n", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        waits.clear();
        onDiskWhileWaiting.clear();
        {
            // The store lives in its own block so that it is closed before the file is opened
            // again below; the second check then relies on the disk alone.
            TApplicationStore store(path, "");
            c.write(store);
            c.check(store);
        }
        // Exactly one wait is expected for one write. This must be an ASSERT, since the next line
        // reads element 0, which exists only if the handler ran.
        ASSERT_EQ(waits, std::vector<unsigned>{c.wait});
        EXPECT_NE(onDiskWhileWaiting[0].find(c.line), std::string::npos) << onDiskWhileWaiting[0];
        TApplicationStore reopened(path, "");
        c.check(reopened);
    }
}

TEST_F(ApplicationStoreTest, WritesChainOnTheStore)
{
    TApplicationStore store(IniWith(""), "");
    // The writes return the store itself, not a copy, as the address comparison below proves; a
    // copy would let later links of the chain write to another object.
    TApplicationStore& same = store.WriteString("A", "1").WriteInteger("B", 2).WriteFloat("C", 3.5);
    EXPECT_EQ(&same, &store);
    EXPECT_EQ(&store.SelectKey("D"), &store);
    // Opened while the store is still alive, so the values must have been flushed by the writes.
    // The default "-" tells a missing key from one stored empty.
    TMemIniFile disk(folder / "settings.ini");
    EXPECT_EQ(disk.ReadString("", "A", "-"), "1");
    EXPECT_EQ(disk.ReadString("", "B", "-"), "2");
    EXPECT_EQ(disk.ReadString("", "C", "-"), "3.5");
}

// --- the file -----------------------------------------------------------------------------

TEST_F(ApplicationStoreTest, WorksOnTheIniFileAndMakesAMissingOneWithTheDefaultText)
{
    // The extension of the given name is replaced or added: "settings.txt" and "conf" lead to
    // settings.ini and conf.ini. The default text is written byte for byte, but only when no file
    // exists, so kept.ini still reads 1 and not the 7 of its default. In fresh.ini the default has
    // no [S], so K reads 0.
    struct Case {
        const char* given;
        const char* existing; // null: no file yet
        const char* defaultText;
        const char* file;
        const char* content;
        int k; // what [S] K reads afterwards
    } cases[] = {
        {"settings.txt", nullptr, "", "settings.ini", "", 0},
        {"conf", nullptr, "[S]\nK=7", "conf.ini", "[S]\nK=7", 7},
        {"fresh.ini", nullptr, "Ip=1.2.3.4", "fresh.ini", "Ip=1.2.3.4", 0},
        {"kept.ini", "[S]\nK=1\n", "[S]\nK=7", "kept.ini", "[S]\nK=1\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        if (c.existing)
            WriteWholeFile(folder / c.file, c.existing);
        TApplicationStore store(folder / c.given, c.defaultText);
        EXPECT_EQ(ReadWholeFile(folder / c.file), c.content);
        // Where the name was changed, the name as given must not appear on disk as a second file.
        if (std::string(c.given) != c.file) {
            EXPECT_FALSE(FileExists(folder / c.given));
        }
        EXPECT_EQ(store.ReadInteger(TIniIdent("S", "K")), c.k);
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(ApplicationStoreTest, AFileThatCannotBeMadeGivesTheMessageAndDefaultsAndKeepsWritesInMemory)
{
    // The folder "missing" does not exist and the store does not make it, so creating the file
    // fails.
    const std::string path = folder / "missing/settings.ini";
    TApplicationStore store(path, "");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Невозможно создать файл " + path);
    EXPECT_EQ(boxes.Boxes[0].caption, "Файловая ошибка");
    EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_OK));

    EXPECT_EQ(store.ReadString("Ip"), "");
    EXPECT_EQ(store.ReadInteger("Port"), 0);
    // The write raises because saving fails, yet the value has already been set in memory, as the
    // next read shows. A caller that catches the exception goes on with the new value until the
    // store is closed.
    EXPECT_THROW(store.WriteString("Ip", "10.0.0.1"), EFCreateError);
    EXPECT_EQ(store.ReadString("Ip"), "10.0.0.1");
    // The lock was given back: another thread can still use the store.
    std::string seen;
    // If the failed write had kept the lock, the read in this thread would block and join would
    // hang, so a failure here shows as a test that does not end. The join also makes it sound to
    // capture seen by reference.
    std::thread([&] { seen = store.ReadString("Ip"); }).join();
    EXPECT_EQ(seen, "10.0.0.1");
}

TEST_F(ApplicationStoreTest, AReadOnlyFileIsReadAndEachWriteSaysItFailed)
{
    const std::string path = IniWith("[S]\nK=4\n");
    ::chmod(path.c_str(), 0444);
    TFilePermissionsObeyed asEveryone; // the superuser would write it all the same
    TApplicationStore store(path, "");
    EXPECT_EQ(store.ReadInteger(TIniIdent("S", "K")), 4);
    // An existing file that cannot be written gives no box when the store opens; the failure comes
    // out at the write, as an exception, and leaves the old content whole.
    EXPECT_THROW(store.WriteInteger(TIniIdent("S", "K"), 5), EFCreateError);
    EXPECT_EQ(ReadWholeFile(path), "[S]\nK=4\n");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(ApplicationStoreTest, AGarbledFileKeepsWhatItCanReadAndLosesNothingOnAWrite)
{
    // The pieces with an explicit length are needed because a plain literal would end at its first
    // zero byte. A header without its closing bracket opens no section: K=1 after "[unclosed" is
    // still in the empty section, and L=x after "[S" stays in S.
    const std::string path = IniWith(std::string("\x01\xff", 2) + " garbage\n[unclosed\nK=1\n=novalue\n" +
                                     std::string("\0\0", 2) + "\n[S]\nK=2\nno equals sign\n[S\nL=x\n");
    {
        TApplicationStore store(path, "");
        EXPECT_EQ(store.ReadString("K"), "1");
        EXPECT_EQ(store.ReadInteger(TIniIdent("S", "K")), 2);
        EXPECT_EQ(store.ReadString(TIniIdent("S", "L")), "x");
        store.WriteInteger(TIniIdent("S", "N"), 3);
    }
    // The write rewrote the file, so opening it again shows that the readable values around the
    // garbage survived the save as well as the first load.
    TApplicationStore reopened(path, "");
    EXPECT_EQ(reopened.ReadString("K"), "1");
    EXPECT_EQ(reopened.ReadInteger(TIniIdent("S", "K")), 2);
    EXPECT_EQ(reopened.ReadString(TIniIdent("S", "L")), "x");
    EXPECT_EQ(reopened.ReadInteger(TIniIdent("S", "N")), 3);
}

TEST_F(ApplicationStoreTest, TheLogFileIsTheEmptySectionsLogFileElseBesideTheIni)
{
    // The default is the ini path with its extension changed to ".log". It applies when LogFile is
    // missing, empty or in a named section; a header "[]" counts as the empty section, the key
    // ignores case, and a relative name is returned as stored.
    const std::string byDefault = folder / "settings.log";
    struct Case {
        const char* file;
        std::string logFile;
    } cases[] = {
        {"", byDefault},
        {"LogFile=/var/logs/a.txt\n[S]\nK=1\n", "/var/logs/a.txt"},
        {"[]\nLogFile=/var/logs/b.log\n", "/var/logs/b.log"},
        {"[Other]\nLogFile=/var/logs/c.log\n", byDefault},
        {"LOGFILE=relative.log\n", "relative.log"},
        {"LogFile=\n", byDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TApplicationStore store(IniWith(c.file), "");
        EXPECT_EQ(store.GetLogFileName(), c.logFile);
        // The default is not written back.
        EXPECT_EQ(ReadWholeFile(folder / "settings.ini"), c.file);
    }
}

// --- the ini file's path --------------------------------------------------------------------

TEST_F(ApplicationStoreTest, TheIniFileLiesInAFolderNamedAfterTheProgramInTheRoamingFolder)
{
    // "~" stands for the test's folder; null leaves the variable unset (the account: no home).
    // A null iniFile means the start stops with the Russian message and makes no folder.
    struct Case {
        // The rows fix the order of the search: XDG_CONFIG_HOME, then ".config" in HOME, then
        // ".config" in the account's home, and APPDATA last. A relative value is passed over: with
        // xdg "rel" and home "~/home" the result is ~/home/.config/App/App.ini. The folder name
        // comes from the given name, or from the executable when that is empty, with the extension
        // dropped.
        const char* what;
        const char* xdg;
        const char* home;
        const char* appData;
        const char* account;
        const char* executable;
        const char* name;
        const char* iniFile;
    } cases[] = {
        {"config home", "~/xdg", "~/home", nullptr, "~/account", "/opt/p/App", "", "~/xdg/App/App.ini"},
        {"extension dropped", "~/xdg", "~/home", nullptr, nullptr, "/opt/p/App.exe", "", "~/xdg/App/App.ini"},
        {"other name", "~/xdg", "~/home", nullptr, nullptr, "/opt/p/App", "Tool.cfg", "~/xdg/Tool/Tool.ini"},
        {"name without extension", "~/xdg", "~/home", nullptr, nullptr, "/opt/p/App", "Tool", "~/xdg/Tool/Tool.ini"},
        {"home's config folder", nullptr, "~/home", nullptr, "~/account", "/usr/bin/pelorin", "",
         "~/home/.config/pelorin/pelorin.ini"},
        {"relative config home", "rel", "~/home", nullptr, nullptr, "/opt/p/App", "", "~/home/.config/App/App.ini"},
        {"account's home", nullptr, nullptr, nullptr, "~/account", "/opt/p/App", "", "~/account/.config/App/App.ini"},
        {"account's home before appdata", nullptr, nullptr, "~/appdata", "~/account", "/opt/p/App", "",
         "~/account/.config/App/App.ini"},
        {"appdata variable", nullptr, nullptr, "~/appdata", nullptr, "/opt/p/App", "", "~/appdata/App/App.ini"},
        {"nothing of the user's own", nullptr, nullptr, nullptr, nullptr, "/opt/p/App", "", nullptr},
        {"relative home and no account", nullptr, "rel", nullptr, nullptr, "/opt/p/App", "", nullptr},
    };
    // Whatever the user's mask allows, the folder is the user's alone.
    const mode_t oldMask = ::umask(022);
    // The umask belongs to the whole process, so it must be put back for the tests that follow.
    TScopeExit restoreMask([oldMask] { ::umask(oldMask); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for each row, so that a folder made by one row cannot satisfy the checks of
        // the next.
        TTestFolder root;
        auto expand = [&](const char* v) -> std::optional<std::string> {
            if (!v)
                return std::nullopt;
            std::string s = v;
            return s[0] == '~' ? root.Path() + s.substr(1) : s;
        };
        // "xdg" and ".config" are left out on purpose of the checks: GetIniFileName has to make
        // them itself. The appdata folder must exist beforehand, because that branch does not
        // create its base.
        for (const char* sub : {"home", "appdata", "account", "tmp"})
            ::mkdir((root / sub).c_str(), 0755);
        auto xdg = expand(c.xdg), home = expand(c.home), appData = expand(c.appData);
        const std::string account = expand(c.account).value_or("");
        TEnvironmentGuard g1("XDG_CONFIG_HOME", xdg ? xdg->c_str() : nullptr);
        TEnvironmentGuard g2("HOME", home ? home->c_str() : nullptr);
        TEnvironmentGuard g3("APPDATA", appData ? appData->c_str() : nullptr);
        // The temporary folder is moved under the root so that the checks below can see whether
        // anything fell back to it.
        TEnvironmentGuard g4("TMPDIR", (root / "tmp").c_str());
        SetExecutablePath(c.executable);
        SetAccountHomeSource([account] { return account; });
        TScopeExit restore([] {
            SetExecutablePath("");
            SetAccountHomeSource(nullptr);
        });

        if (!c.iniFile) {
            try {
                GetIniFileName(c.name);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_NE(e.Message.find("Не удалось определить папку пользователя"), std::string::npos) << e.Message;
            }
            // The refusal must come before any folder is made, also in the temporary folder, where
            // other users could read the files.
            EXPECT_TRUE(std::filesystem::is_empty(root / "tmp"));
            continue;
        }
        const std::string iniFile = GetIniFileName(c.name);
        EXPECT_EQ(iniFile, *expand(c.iniFile));
        const std::string folderPath = ExtractFileDir(iniFile);
        EXPECT_TRUE(DirectoryExists(folderPath));
        struct stat st {};
        ASSERT_EQ(::stat(folderPath.c_str(), &st), 0);
        // With the umask 022 a folder made with mode 0777 would end up as 0755, so 0700 shows that
        // the mode is asked for explicitly.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // GetIniFileName prepares the folder only; the ini file itself is made later, by the
        // store.
        EXPECT_FALSE(FileExists(iniFile));
        EXPECT_TRUE(std::filesystem::is_empty(root / "tmp"));
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(ApplicationStoreTest, AnOverlongAppDataVariableCountsAsUnset)
{
    ::mkdir((folder / "tmp").c_str(), 0700);
    TEnvironmentGuard g1("XDG_CONFIG_HOME", nullptr);
    TEnvironmentGuard g2("HOME", nullptr);
    // The value is 301 characters long, above the limit of 260. With no home folder either, no
    // source is left and the call must raise.
    TEnvironmentGuard g3("APPDATA", ("/" + std::string(300, 'a')).c_str());
    TEnvironmentGuard g4("TMPDIR", (folder / "tmp").c_str());
    SetAccountHomeSource([] { return std::string(); });
    TScopeExit restore([] { SetAccountHomeSource(nullptr); });
    EXPECT_THROW(GetIniFileName("App"), Exception);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp"));
}

TEST_F(ApplicationStoreTest, TheProgramsFilesInThePerUserFolderAreTheUsersAlone)
{
    // Under this mask a file created with the usual 0666 would become 0644, so the 0600 expected
    // below cannot come about through the mask.
    const mode_t oldMask = ::umask(022);
    TScopeExit restoreMask([oldMask] { ::umask(oldMask); });
    // An older start left the folder and one file readable by all.
    ::mkdir((folder / "config").c_str(), 0755);
    ::mkdir((folder / "config/App").c_str(), 0755);
    ::chmod((folder / "config/App").c_str(), 0755);
    WriteWholeFile(folder / "config/App/old.xml", "x");
    ::chmod((folder / "config/App/old.xml").c_str(), 0644);
    TEnvironmentGuard g("XDG_CONFIG_HOME", (folder / "config").c_str());

    // The folder already exists with mode 0755, so this call takes the branch that closes it to
    // others instead of the one that creates it.
    const std::string iniFile = GetIniFileName("App");
    TApplicationStore store(iniFile, "");
    store.WriteString("Ip", "127.0.0.1");
    {
        // The streams sit in a block so that both files are closed before their modes and contents
        // are read.
        TFileStream copy(folder / "config/App/sql_request.xml", fmCreate);
        copy.WriteString("<Envelope/>");
        // Creating over an existing file replaces its content but not its permissions, hence 0644
        // for old.xml below. What keeps others out of it is the folder's 0700.
        TFileStream again(folder / "config/App/old.xml", fmCreate);
        again.WriteString("y");
    }
    TMemoryStream saved;
    saved.WriteString("bytes");
    saved.SaveToFile(folder / "config/App/saved.bin");

    // Gives 0 when the file is missing, which matches no expected mode, so a file that was never
    // made fails its row.
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    struct Case {
        const char* path;
        unsigned mode;
    } cases[] = {
        {"config/App", 0700},                 // closed to others
        {"config/App/App.ini", 0600},         // made by the store
        {"config/App/sql_request.xml", 0600}, // a request copy
        {"config/App/saved.bin", 0600},       // a whole-file save
        {"config/App/old.xml", 0644},         // rewritten, its mode kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(modeOf(folder / c.path), c.mode) << c.path;
    EXPECT_EQ(ReadWholeFile(folder / "config/App/old.xml"), "y");
}

TEST_F(ApplicationStoreTest, AFolderThatCannotBeMadeIsSaidAndTheStoreThenSaysItsFileFailed)
{
    // A plain file stands where the configuration folder should be, so no folder can be made
    // beneath it, whichever user runs the test.
    WriteWholeFile(folder / "plainfile", "x");
    TEnvironmentGuard g("XDG_CONFIG_HOME", (folder / "plainfile").c_str());
    const std::string iniFile = GetIniFileName("App");
    // The path is returned even though the folder could not be made; the caller learns of the
    // failure only from the box.
    EXPECT_EQ(iniFile, folder / "plainfile/App/App.ini");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text,
              folder / "plainfile/App/ :ошибка создания папки.\nВозможно недостаточно прав.");
    EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_OK));

    // The store tries to create its file in the absent folder and adds a second box. It remains
    // usable and answers with defaults.
    TApplicationStore store(iniFile, "");
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[1].caption, "Файловая ошибка");
    EXPECT_EQ(store.ReadString("Ip"), "");
}

TEST_F(ApplicationStoreTest, TheProgramsStoreAndLoggerUseThePerUserFolder)
{
    TEnvironmentGuard g("XDG_CONFIG_HOME", (folder / "config").c_str());
    SetExecutablePath("/usr/bin/pelorin");
    // The logger goes first because it holds a pointer to the store. Both globals are set to null
    // afterwards, since the creating function works only once and a later use must not meet a
    // deleted object.
    TScopeExit restore([] {
        delete Logger;
        delete ApplicationStore;
        Logger = nullptr;
        ApplicationStore = nullptr;
        SetExecutablePath("");
    });
    ASSERT_EQ(ApplicationStore, nullptr);
    CreateApplicationStoreAndLogger();
    TApplicationStore* store = ApplicationStore;
    // The second call must keep the existing store; a replacement would leave the logger pointing
    // at the old one.
    CreateApplicationStoreAndLogger();
    EXPECT_EQ(ApplicationStore, store);
    ASSERT_NE(Logger, nullptr);

    EXPECT_TRUE(FileExists(folder / "config/pelorin/pelorin.ini"));
    EXPECT_EQ(ReadWholeFile(folder / "config/pelorin/pelorin.ini"), "");
    EXPECT_EQ(ApplicationStore->GetLogFileName(), folder / "config/pelorin/pelorin.log");
    Logger->Write(llINFO, laSTART, lsSOFT, "started");
    // Only the end of the line is compared, from the level onward, so whatever the logger writes
    // before it does not matter. The codes appear as their texts: llINFO as INFO, laSTART as
    // START, lsSOFT as SOFT.
    EXPECT_NE(ReadWholeFile(folder / "config/pelorin/pelorin.log").find("|INFO|START|SOFT|started|\n"),
              std::string::npos);
}

// --- window placement -----------------------------------------------------------------------

class FormPlacementTest : public ApplicationStoreTest {
protected:
    // Reads a whole section from disk into a map, so that comparing it also catches keys that
    // should not have been stored.
    std::map<std::string, std::string> Section(const std::string& name)
    {
        TMemIniFile disk(folder / "settings.ini");
        std::map<std::string, std::string> values;
        for (const auto& key : disk.ReadSection(name))
            values[key] = disk.ReadString(name, key, "");
        return values;
    }
    // The name matters: it is the ini section under which the placement is saved and looked up.
    static TForm* MakeForm(TComponent* owner, const char* name, int l, int t, int w, int h)
    {
        auto* form = new TForm(owner);
        form->SetName(name);
        form->SetBounds(l, t, w, h);
        return form;
    }
};

TEST_F(FormPlacementTest, SavesStatePositionSizeAndTheSplitter)
{
    using Values = std::map<std::string, std::string>;
    // A maximized window stores only its state, since its bounds are those of the screen and not a
    // size to return to. The splitter's position is stored in either state, but only if the
    // control named spForm really is a TSplitter; a TPanel of that name adds nothing.
    struct Case {
        const char* what;
        TWindowState state;
        const char* splitterKind; // null: none
        Values stored;
    } cases[] = {
        {"normal", wsNormal, nullptr,
         {{"State", "0"}, {"Left", "10"}, {"Top", "20"}, {"Width", "300"}, {"Height", "200"}}},
        {"maximized", wsMaximized, nullptr, {{"State", "2"}}},
        {"maximized with splitter", wsMaximized, "TSplitter",
         {{"State", "2"}, {"SplitterLeft", "5"}, {"SplitterTop", "6"}}},
        {"normal with splitter", wsNormal, "TSplitter",
         {{"State", "0"}, {"Left", "10"}, {"Top", "20"}, {"Width", "300"}, {"Height", "200"},
          {"SplitterLeft", "5"}, {"SplitterTop", "6"}}},
        {"spForm that is no splitter", wsNormal, "TPanel",
         {{"State", "0"}, {"Left", "10"}, {"Top", "20"}, {"Width", "300"}, {"Height", "200"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the file for each row; otherwise Left or Width from a normal row would remain in
        // the section of a maximized one.
        IniWith("");
        TApplicationStore store(folder / "settings.ini", "");
        std::unique_ptr<TForm> form(MakeForm(nullptr, "fmPlaced", 10, 20, 300, 200));
        if (c.splitterKind) {
            TControl* spForm = std::string(c.splitterKind) == "TSplitter"
                                   ? static_cast<TControl*>(new TSplitter(form.get()))
                                   : new TPanel(form.get());
            // The store finds the splitter by this name. The form owns the control and frees it,
            // so the test does not delete it.
            spForm->SetName("spForm");
            spForm->SetParent(form.get());
            spForm->SetBounds(5, 6, 3, 100);
        }
        form->SetWindowState(c.state);
        store.SaveFormPlacement(form.get());
        EXPECT_EQ(Section("fmPlaced"), c.stored);
    }
}

TEST_F(FormPlacementTest, RestoresAsStoredOrCentresOverOwnerMainFormOrScreen)
{
    // Decides what the form is centred over when its size is not fully stored: an owner that is a
    // form, else the main form, else the screen. The main form itself and an MDI form go straight
    // to the screen.
    enum Owner { NoOwner, OwnerForm, OwnerComponent, IsMainForm, MdiForm };
    const int sw = Screen->Width(), sh = Screen->Height();
    constexpr int Anywhere = INT_MIN;
    // Centring adds half the difference in size to the base's corner, after any stored size is
    // applied. Over the owner at 100,50 sized 600x400, a 300x200 form lands at 100+150, 50+100. A
    // negative difference counts as 0, so a 900 wide form starts at 100; an odd one is truncated,
    // 199/2 giving 99. Stored Left and Top are used only if both Width and Height are valid, and
    // then a garbled Left reads as 0.
    struct Case {
        const char* what;
        const char* stored;
        Owner owner;
        bool hasMainForm;
        int width, height; // the form's size before
        int left, top, expectWidth, expectHeight;
        TWindowState state;
    } cases[] = {
        {"all stored", "Left=11\nTop=22\nWidth=333\nHeight=244\nState=0\n", NoOwner, true, 100, 100,
         11, 22, 333, 244, wsNormal},
        {"negative position", "Left=-30\nTop=-40\nWidth=333\nHeight=244\n", NoOwner, true, 100, 100,
         -30, -40, 333, 244, wsNormal},
        {"wider owner form", "", OwnerForm, true, 300, 200, 100 + 150, 50 + 100, 300, 200, wsNormal},
        {"narrower owner form", "", OwnerForm, true, 900, 300, 100, 50 + 50, 900, 300, wsNormal},
        {"odd difference truncated", "", OwnerForm, true, 299, 201, 100 + 150, 50 + 99, 299, 201, wsNormal},
        {"width only", "Width=200\nLeft=5\nTop=5\n", OwnerForm, true, 100, 100, 100 + 200, 50 + 150,
         200, 100, wsNormal},
        {"component owner: main form", "", OwnerComponent, true, 200, 100, 40 + 250, 30 + 200, 200,
         100, wsNormal},
        {"no main form: screen", "", OwnerComponent, false, 200, 100, (sw - 200) / 2, (sh - 100) / 2,
         200, 100, wsNormal},
        {"the main form itself: screen", "", IsMainForm, true, 200, 100, (sw - 200) / 2,
         (sh - 100) / 2, 200, 100, wsNormal},
        {"MDI form: screen", "", MdiForm, true, 200, 100, (sw - 200) / 2, (sh - 100) / 2, 200, 100,
         wsNormal},
        {"larger than the screen", "", IsMainForm, true, sw + 100, sh + 51, 0, 0, sw + 100, sh + 51,
         wsNormal},
        {"maximized fills the screen", "State=2\n", OwnerForm, true, 300, 200, 0, 0, sw, sh, wsMaximized},
        // The platform may move a window by its frame when it minimizes it.
        {"minimized", "State=1\nLeft=1\nTop=2\nWidth=300\nHeight=200\n", NoOwner, true, 100, 100,
         Anywhere, Anywhere, 300, 200, wsMinimized},
        // A stored value that is no integer counts as missing.
        {"garbled width", "Width=wide\nHeight=200\nLeft=5\nTop=5\n", OwnerForm, true, 300, 100,
         100 + 150, 50 + 100, 300, 200, wsNormal},
        {"garbled left", "Width=300\nHeight=200\nLeft=x\nTop=7\n", OwnerForm, true, 100, 100, 0, 7,
         300, 200, wsNormal},
        {"garbled state", "Width=300\nHeight=200\nLeft=1\nTop=2\nState=max\n", NoOwner, true, 100,
         100, 1, 2, 300, 200, wsNormal},
        {"unknown state", "Width=300\nHeight=200\nLeft=1\nTop=2\nState=7\n", NoOwner, true, 100, 100,
         1, 2, 300, 200, wsNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IniWith(std::string("[fmPlaced]\n") + c.stored);
        TApplicationStore store(folder / "settings.ini", "");
        TForm* mainForm = nullptr;
        if (c.hasMainForm) {
            // The first form created through Application becomes the main form, which is why the
            // previous row's main form must be gone by now.
            Application->CreateForm(mainForm);
            mainForm->SetBounds(40, 30, 700, 500);
        }
        std::unique_ptr<TForm> ownerForm(MakeForm(nullptr, "fmOwner", 100, 50, 600, 400));
        TComponent component(nullptr);
        TForm* form = nullptr;
        switch (c.owner) {
        case NoOwner:
        case MdiForm: form = MakeForm(nullptr, "fmPlaced", 0, 0, c.width, c.height); break;
        case OwnerForm: form = MakeForm(ownerForm.get(), "fmPlaced", 0, 0, c.width, c.height); break;
        case OwnerComponent: form = MakeForm(&component, "fmPlaced", 0, 0, c.width, c.height); break;
        case IsMainForm:
            // The main form takes the name fmPlaced so that the stored section applies to it, and
            // starts from the row's size.
            form = mainForm;
            form->SetName("fmPlaced");
            form->SetBounds(0, 0, c.width, c.height);
            break;
        }
        if (c.owner == MdiForm)
            form->SetFormStyle(fsMDIForm);

        store.RestoreFormPlacement(form);
        if (c.left != Anywhere) {
            EXPECT_EQ(form->Left(), c.left);
            EXPECT_EQ(form->Top(), c.top);
        }
        EXPECT_EQ(form->Width(), c.expectWidth);
        EXPECT_EQ(form->Height(), c.expectHeight);
        EXPECT_EQ(form->WindowState(), c.state);
        // Restoring places the window, also as maximized or minimized, without showing it; that
        // remains the caller's step.
        EXPECT_FALSE(form->Visible());

        // In these two cases the form is freed elsewhere, by ownerForm at the end of the pass or
        // by the next line as mainForm; deleting it here too would free it twice.
        if (c.owner != OwnerForm && c.owner != IsMainForm)
            delete form;
        delete mainForm;
        // Stops the test if a main form is still registered, since the next row would then be
        // centred over the wrong window.
        ASSERT_EQ(Application->MainForm(), nullptr);
    }
}

TEST_F(FormPlacementTest, ASavedPlacementComesBackOnTheNextWindowOfThatName)
{
    IniWith("");
    TApplicationStore store(folder / "settings.ini", "");
    {
        // The first form is destroyed at the end of this block, so the second takes over the name
        // alone. It starts at 0, 0, 100, 100, which shares no value with the saved 12, 34, 456,
        // 321, so each number must come from the store.
        std::unique_ptr<TForm> first(MakeForm(nullptr, "fmKladr", 12, 34, 456, 321));
        store.SaveFormPlacement(first.get());
    }
    std::unique_ptr<TForm> second(MakeForm(nullptr, "fmKladr", 0, 0, 100, 100));
    store.RestoreFormPlacement(second.get());
    EXPECT_EQ(second->Left(), 12);
    EXPECT_EQ(second->Top(), 34);
    EXPECT_EQ(second->Width(), 456);
    EXPECT_EQ(second->Height(), 321);
    EXPECT_EQ(second->WindowState(), wsNormal);
}

} // namespace
