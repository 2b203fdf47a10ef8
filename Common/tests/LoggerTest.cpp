/*
 * Runs TLogger against a real log file in a test folder, with the clock held at a set moment and
 * message boxes recorded for checking. The fixture writes an ini, builds a store from it, and the
 * tests make loggers on that store and read the log back through the path the store reported. The
 * checks climb from Write, which raises when it fails, through Report, which writes and then shows
 * a box, to HandleException, which logs, translates and shows a failure even when the log is out
 * of reach. Checks that make the application end run in child processes, because that state
 * belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "Streams.h"
#include "SysUtils.h"
#include "StoreTestSupport.h"
#include "classApplicationStore.h"
#include "classLogger.h"

namespace {

// Classes of later parts of the program that the reporter's table names.
PLATFORM_EXCEPTION(EBelmoxException, Exception)
PLATFORM_EXCEPTION(EOraSoapError, Exception)

const char* const LogFailure = "Ошибка записи в файл лога. Сообщите администратору.";
// Begins with a line break, so it can be joined straight to a translated text: "Не найдена ЦБД"
// plus this gives a box of three lines.
const char* const ClosingLines = "\nСообщите администратору.\nПрограмма будет закрыта.";

// gtest builds a new fixture object for every test, so the folder, the recorded boxes and the
// store start afresh each time. The clock is not a member and has to be set and cleared by hand.
class LoggerTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the store, whose ini and log lie in this folder, goes
    // before it.
    TTestFolder folder;
    TRecordingMessageBoxes boxes;
    std::unique_ptr<TApplicationStore> store;
    // A copy of the name taken in UseIni. It describes the current store because UseIni is the one
    // place that replaces both.
    std::string logPath;

    // An empty ini leaves the log name to the store's own default. The fields of the time run from
    // year to millisecond without a weekday, so this value is the "2024/01/02 03:04:05.006" that
    // the expected lines repeat.
    void SetUp() override
    {
        UseIni("");
        SetLocalTimeSource([] { return TSystemTime{2024, 1, 2, 3, 4, 5, 6}; });
    }
    // The time source is set through a free function and would outlive the fixture, so an empty
    // one is put in its place before the next test.
    void TearDown() override { SetLocalTimeSource({}); }

    // Frees the earlier store, so a pointer taken from store.get() before the call dangles after
    // it. Make loggers after the last call, as the LogFile test does inside its loop.
    void UseIni(const std::string& content)
    {
        WriteWholeFile(folder / "app.ini", content);
        store = std::make_unique<TApplicationStore>(folder / "app.ini", "");
        logPath = store->GetLogFileName();
    }
    std::string Log() const { return ReadWholeFile(logPath); }
    // Cuts the log at line feeds and drops them. Text after the last line feed is not returned:
    // "a\nb" gives just "a", and an empty log gives no lines. A count from here is therefore a
    // count of finished lines.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::string all = Log();
        size_t from = 0;
        // The next search begins one past the line feed found, so two in a row yield an empty line
        // instead of being merged.
        for (size_t at; (at = all.find('\n', from)) != std::string::npos; from = at + 1)
            lines.push_back(all.substr(from, at - from));
        return lines;
    }
    // Runs a check in a child process of its own: asking the application to end cannot be
    // undone, and no other test may see it.
    template <class F> void InChildThatMustEndTheApplication(F check)
    {
        // In this style gtest starts the test binary again and runs the test anew in the child up
        // to the statement below, so the child does not depend on threads that were running in the
        // parent.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Failures recorded in the child do not reach the parent, so the exit code carries the
        // verdict: 0 needs both no failure and an application asked to end. _Exit skips
        // destructors, which is why the folder is removed by hand before it.
        EXPECT_EXIT(
            {
                check();
                const bool ok = !::testing::Test::HasFailure() && Application->Terminated();
                std::error_code ec;
                std::filesystem::remove_all(folder.Path(), ec);
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
};

// --- the line -------------------------------------------------------------------------------

TEST_F(LoggerTest, WritesOneCleanedLineWithTimeAndCodes)
{
    // The cases trace the cleaning of the text. A carriage return becomes a blank and a line feed
    // a semicolon, so "a\r\nb" is written as "a ;b"; blanks, tabs and control characters at the
    // ends go, while line feeds there stay as semicolons, "\nx\n" giving ";x;". An empty text
    // still gets its two bars.
    struct Case {
        TSystemTime time;
        TLogLevel level;
        TLogAction action;
        TLogSubsystem subsystem;
        const char* text;
        const char* line;
    } cases[] = {
        {{2024, 1, 2, 3, 4, 5, 6}, llERRO, laACTION, lsSOAP, "Bad request",
         "|2024/01/02 03:04:05.006|ERRO|ACTION|SOAP|Bad request|\n"},
        {{2023, 12, 31, 23, 59, 59, 999}, llDEBG, laSTART, lsPHOTOCAMERA, "(12) PR_StartSDK",
         "|2023/12/31 23:59:59.999|DEBG|START|PHOTOCAMERA|(12) PR_StartSDK|\n"},
        {{2024, 1, 2, 3, 4, 5, 6}, llINFO, laOPEN, lsSOAP, "", "|2024/01/02 03:04:05.006|INFO|OPEN|SOAP||\n"},
        {{2024, 1, 2, 3, 4, 5, 6}, llWARN, laDATA, lsCARD, "a\r\nb",
         "|2024/01/02 03:04:05.006|WARN|DATA|CARD|a ;b|\n"},
        {{2024, 1, 2, 3, 4, 5, 6}, llNOTE, laEDIT, lsUSER, " \t Ошибка \x01",
         "|2024/01/02 03:04:05.006|NOTE|EDIT|USER|Ошибка|\n"},
        {{2024, 1, 2, 3, 4, 5, 6}, llCRIT, laSTOP, lsBDESAVE, "\nx\n",
         "|2024/01/02 03:04:05.006|CRIT|STOP|BDE|;x;|\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The log is appended to, so without this the comparison with a single line would fail
        // from the second case on.
        DeleteFile(logPath);
        // The time is copied into the lambda, because the source stays set until TearDown, when
        // the array of cases is already gone.
        SetLocalTimeSource([t = c.time] { return t; });
        TLogger(store.get()).Write(c.level, c.action, c.subsystem, c.text);
        EXPECT_EQ(Log(), c.line);
    }
}

TEST_F(LoggerTest, EachCodeWritesTheTextOfItsTable)
{
    // The order of these tables is the order of the enumerators, which count from 1: index i
    // stands for the code i + 1. BDE appears twice since two subsystems, lsBDE and lsBDESAVE,
    // share one text in the log.
    const char* levels[] = {"DEBG", "INFO", "NOTE", "WARN", "ERRO", "CRIT"};
    const char* actions[] = {"OPEN", "CLOSE", "ACTION", "COMMON", "START", "STOP", "DATA", "PERSO",
                             "CONVERT", "EDIT"};
    const char* subsystems[] = {"PHOTOCAMERA", "PRINTER", "READER", "ORACLE", "XML", "FILE",
                                "CARD", "SOFT", "BDE", "BDE", "USER", "SOAP"};
    TLogger logger(store.get());
    // Each of the three loops varies one code and holds the other two at their first value. That
    // makes 6 + 10 + 12 = 28 lines, with levels at 0 to 5, actions from 6 and subsystems from 16,
    // the offsets used below.
    for (int i = 0; i < 6; ++i)
        logger.Write(TLogLevel(i + 1), laOPEN, lsPHOTOCAMERA, "");
    for (int i = 0; i < 10; ++i)
        logger.Write(llDEBG, TLogAction(i + 1), lsPHOTOCAMERA, "");
    for (int i = 0; i < 12; ++i)
        logger.Write(llDEBG, laOPEN, TLogSubsystem(i + 1), "");
    const auto lines = LogLines();
    // Must stop the test on a mismatch, as the loops below index lines without checking.
    ASSERT_EQ(lines.size(), 28u);
    const std::string stamp = "|2024/01/02 03:04:05.006|";
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[size_t(i)], stamp + levels[i] + "|OPEN|PHOTOCAMERA||");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[size_t(6 + i)], stamp + "DEBG|" + actions[i] + "|PHOTOCAMERA||");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lines[size_t(16 + i)], stamp + "DEBG|OPEN|" + subsystems[i] + "||");
}

// --- the file -------------------------------------------------------------------------------

TEST_F(LoggerTest, MakesAMissingFileAndAppendsToAnExistingOne)
{
    const std::string line = "|2024/01/02 03:04:05.006|INFO|COMMON|SOFT|x|\n";
    struct Case {
        const char* existing; // null: no file
        // The whole file after two writes. Earlier content stays as it is, and no line break is
        // put in before the new line: "no line end" is followed directly by the first bar.
        std::string after;
    } cases[] = {
        {nullptr, line + line},
        {"", line + line},
        {"old line\n", "old line\n" + line + line},
        {"no line end", "no line end" + line + line},
    };
    for (const auto& c : cases) {
        DeleteFile(logPath);
        if (c.existing)
            WriteWholeFile(logPath, c.existing);
        TLogger logger(store.get());
        logger.Write(llINFO, laCOMMON, lsSOFT, "x");
        // The second write shows that the logger also appends to a file it has just made itself.
        logger.Write(llINFO, laCOMMON, lsSOFT, "x");
        EXPECT_EQ(Log(), c.after);
    }
}

TEST_F(LoggerTest, WritesWhereLogFileSaysAndRaisesWhenItCannot)
{
    ::mkdir((folder / "logs").c_str(), 0700);
    // A folder that exists takes the file, a missing folder is not made on the way, and a path
    // that is itself a folder cannot be opened as a log.
    struct Case {
        std::string logFile;
        bool written;
    } cases[] = {
        {folder / "logs/pelorin.txt", true},
        {folder / "missing/pelorin.log", false},
        {folder / "logs", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logFile);
        // Has to come before the logger is made, since it replaces the store the logger works
        // with.
        UseIni("LogFile=" + c.logFile + "\n");
        TLogger logger(store.get());
        if (c.written) {
            logger.Write(llINFO, laCOMMON, lsSOFT, "here");
            EXPECT_EQ(ReadWholeFile(c.logFile), "|2024/01/02 03:04:05.006|INFO|COMMON|SOFT|here|\n");
        } else {
            try {
                logger.Write(llINFO, laCOMMON, lsSOFT, "here");
                // Reached when Write returns normally; without it a silent loss of the line would
                // pass the test.
                ADD_FAILURE() << "no exception";
            } catch (const TLoggerException& e) {
                EXPECT_EQ(e.Message, LogFailure);
                EXPECT_STREQ(e.ClassName(), "TLoggerException");
            }
        }
    }
    // Write reports failure by raising alone. Telling the user is left to the layers above it.
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(LoggerTest, AFileHeldByAnotherWriterRaisesAndTheLineIsLost)
{
    struct Case {
        const char* what;
        // The first mode opens the file that is there and denies writing to others; the second
        // stands for another program that is just making the file.
        unsigned holderMode;
    } cases[] = {
        {"existing file held", fmOpenReadWrite | fmShareDenyWrite},
        {"file made by the other writer", fmCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(logPath, "before\n");
        // Made outside the inner block so that one logger does both the refused and the later
        // write. If it kept its lock after the exception, the second write could not go through.
        TLogger logger(store.get());
        {
            TFileStream holder(logPath, c.holderMode);
            try {
                logger.Write(llERRO, laACTION, lsSOFT, "lost");
                ADD_FAILURE() << "no exception";
            } catch (const TLoggerException& e) {
                EXPECT_EQ(e.Message, LogFailure);
            }
        }
        // The lock was given back and the next line goes in.
        logger.Write(llERRO, laACTION, lsSOFT, "kept");
        // Looks for fragments instead of comparing the whole file, as the two modes need not leave
        // the same earlier content behind.
        EXPECT_EQ(Log().find("lost"), std::string::npos);
        EXPECT_NE(Log().find("|kept|\n"), std::string::npos);
    }
}

TEST_F(LoggerTest, ManyThreadsWriteWholeLines)
{
    constexpr int Threads = 8, Lines = 200;
    // One logger shared by all the threads, so its own locking is tested as well as that of the
    // file.
    TLogger logger(store.get());
    std::vector<std::thread> workers;
    // The index is captured by value because the loop changes it while threads start. The logger
    // can be captured by reference, as the threads are joined before it goes out of scope.
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&logger, t] {
            for (int i = 0; i < Lines; ++i)
                logger.Write(llDEBG, laDATA, lsPHOTOCAMERA, Format("thread %d line %d", t, i));
        });
    // Joining comes before the log is read, so that all lines are in, and before the vector dies,
    // as destroying a joinable std::thread ends the process.
    for (auto& w : workers)
        w.join();

    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), size_t(Threads * Lines));
    const std::string head = "|2024/01/02 03:04:05.006|DEBG|DATA|PHOTOCAMERA|";
    // A set drops repeats. With 1600 lines counted above, 1600 different texts mean that none was
    // doubled in place of another.
    std::set<std::string> texts;
    for (const auto& line : lines) {
        // Stops at the first line with a wrong start. The steps below rely on it: a line that
        // begins with the head is long enough for back() and substr().
        ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
        ASSERT_EQ(line.back(), '|') << line;
        texts.insert(line.substr(head.size(), line.size() - head.size() - 1));
    }
    EXPECT_EQ(texts.size(), size_t(Threads * Lines));
    EXPECT_EQ(texts.count("thread 7 line 199"), 1u);
}

// --- reports --------------------------------------------------------------------------------

TEST_F(LoggerTest, AReportLogsThenShowsTheBoxWithTheCaptionOfItsArea)
{
    // The level is looked at before the area: llINFO gives "Сообщение" and the information icon
    // for SOAP and camera alike. Otherwise the area picks the caption, and areas without one of
    // their own, such as printer and soft, get the general "Ошибка выполнения". Saving to the
    // database has its own caption though its log code is plain BDE.
    struct Case {
        TLogLevel level;
        TLogSubsystem subsystem;
        const char* caption;
        unsigned icon;
        const char* codes;
    } cases[] = {
        {llERRO, lsPHOTOCAMERA, "Ошибка фотокамеры", MB_ICONEXCLAMATION, "ERRO|ACTION|PHOTOCAMERA"},
        {llERRO, lsFILE, "Ошибка работы с файлами", MB_ICONEXCLAMATION, "ERRO|ACTION|FILE"},
        {llERRO, lsBDE, "Ошибка доступа к ЦБД", MB_ICONEXCLAMATION, "ERRO|ACTION|BDE"},
        {llWARN, lsBDESAVE, "Ошибка сохранения записи в ЦБД", MB_ICONEXCLAMATION, "WARN|ACTION|BDE"},
        {llCRIT, lsSOAP, "Ошибка SOAP", MB_ICONEXCLAMATION, "CRIT|ACTION|SOAP"},
        {llERRO, lsPRINTER, "Ошибка выполнения", MB_ICONEXCLAMATION, "ERRO|ACTION|PRINTER"},
        {llDEBG, lsSOFT, "Ошибка выполнения", MB_ICONEXCLAMATION, "DEBG|ACTION|SOFT"},
        {llINFO, lsSOAP, "Сообщение", MB_ICONINFORMATION, "INFO|ACTION|SOAP"},
        {llINFO, lsPHOTOCAMERA, "Сообщение", MB_ICONINFORMATION, "INFO|ACTION|PHOTOCAMERA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        DeleteFile(logPath);
        boxes.Boxes.clear();
        // The two texts take separate ways: the one for the log is cleaned to "log;text", while
        // the box keeps its line break.
        TLogger(store.get()).Report(c.level, laACTION, c.subsystem, "log\ntext", "box\ntext");
        EXPECT_EQ(Log(), std::string("|2024/01/02 03:04:05.006|") + c.codes + "|log;text|\n");
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "box\ntext");
        EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
        EXPECT_EQ(boxes.Boxes[0].flags, MB_OK | MB_SYSTEMMODAL | c.icon);
    }
}

// Report writes first and lets the logger's exception pass to the caller, so the box is never
// reached. HandleException behaves otherwise, as the tests further down show.
TEST_F(LoggerTest, AReportWhoseLineCannotBeWrittenRaisesBeforeItsBox)
{
    TFileStream holder(logPath, fmCreate);
    EXPECT_THROW(TLogger(store.get()).Report(llERRO, laACTION, lsSOFT, "log", "box"), TLoggerException);
    EXPECT_TRUE(boxes.Boxes.empty());
}

using MakeException = std::function<std::unique_ptr<Exception>(const std::string&)>;
// Gives a factory for one concrete class. The result is held as a pointer to the base, so the
// object keeps its real class, and that class is what the logger picks its translation by.
template <class E> MakeException Make()
{
    return [](const std::string& message) { return std::make_unique<E>(message); };
}

// Filled by position in the tables below, so the order of the fields must not change without
// changing every row.
struct HandleCase {
    const char* what;
    MakeException make;
    const char* message;
    // Lead and tail go on lines of their own around the message, and an empty one adds no line:
    // "Начало", "m" and "Конец" give "Начало\nm\nКонец", while a tail alone gives "m\nХвост".
    const char* lead;
    const char* tail;
    // The complete text of the box, with lead, tail and translation in place.
    std::string box;
    const char* caption;
    const char* logged; // action, subsystem and text of the line
    // Not the same as the box. Translations for database, conversion, file and access errors are
    // written back into the exception, those for SOAP are shown but leave its message alone, and
    // lead and tail are never added to it.
    std::string messageAfter;
};

// Handles one case with a logger of its own and checks the box, the line and the message.
void CheckHandled(const HandleCase& c, TApplicationStore* store, TRecordingMessageBoxes& boxes,
                  const std::string& logPath)
{
    SCOPED_TRACE(c.what);
    DeleteFile(logPath);
    boxes.Boxes.clear();
    TLogger logger(store);
    // Handling borrows the exception through a plain pointer; it stays owned here because its
    // message is read after the call.
    auto e = c.make(c.message);
    logger.HandleException(nullptr, e.get(), c.lead, c.tail);
    // Leaves just this helper when it fails, so the caller's loop goes on with its next case.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, c.box);
    EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
    EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_OK | MB_SYSTEMMODAL | MB_ICONEXCLAMATION));
    // The level is fixed at ERRO for handled exceptions; the action and the area come with the
    // case.
    EXPECT_EQ(ReadWholeFile(logPath), std::string("|2024/01/02 03:04:05.006|ERRO|") + c.logged + "|\n");
    EXPECT_EQ(e->Message, c.messageAfter);
}

// Stands in for the whole message, not just the matching part: "HTTP 401 - Unauthorized access -
// retry" loses its "retry" in the box. The match heeds case, so "401 unauthorized" is shown
// unchanged.
const std::string AccessDenied =
    "В доступе отказано.\nПроверьте имя пользователя или пароль для соединения\nи повторите попытку.";
// Expected when the English message has two blanks after "value."; with one blank the message is
// left as it came.
const std::string EditText =
    "Введено неверное значение. Нажмите клавишу escape чтобы отменить изенения.";

// The exact class decides, not its ancestors or relatives: EFOpenError has "Cannot open file"
// translated and is logged as OPEN and FILE, while EFCreateError with the same words falls to the
// general ACTION and SOFT. The log receives the message before translation, with line feeds as
// semicolons, so its wording does not depend on the translations.
TEST_F(LoggerTest, TranslatesByTheExactClassLogsTheMessageAsItCameAndShowsIt)
{
    // The rows fix how far each replacement reaches. For SOAP every " - " becomes a line break, so
    // "A - B - C" takes three lines. For the database engine just the first "table" is translated,
    // but each driver prefix is. For EDatabaseError "not found" and "must have a value" change
    // only along with "Field", which is why "Record not found; must have a value" stays whole.
    const HandleCase cases[] = {
        {"transport lines", Make<ESOAPHTTPException>(), "A - B - C", "", "", "A\nB\nC", "Ошибка SOAP",
         "ACTION|SOAP|A - B - C", "A - B - C"},
        {"server silent", Make<ESOAPHTTPException>(), "ORACLE сервер не ответил. - Обратитесь к администратору",
         "", "", "ORACLE сервер не ответил.\nОбратитесь к администратору", "Ошибка SOAP",
         "ACTION|SOAP|ORACLE сервер не ответил. - Обратитесь к администратору",
         "ORACLE сервер не ответил. - Обратитесь к администратору"},
        {"unauthorized", Make<ESOAPHTTPException>(), "HTTP 401 - Unauthorized access - retry", "", "",
         AccessDenied, "Ошибка SOAP", "ACTION|SOAP|HTTP 401 - Unauthorized access - retry",
         "HTTP 401 - Unauthorized access - retry"},
        {"unauthorized in other case", Make<ESOAPHTTPException>(), "401 unauthorized", "", "",
         "401 unauthorized", "Ошибка SOAP", "ACTION|SOAP|401 unauthorized", "401 unauthorized"},
        {"no connection", Make<ESOAPHTTPException>(),
         "A connection with the server could not be established - Обратитесь", "", "",
         "Невозможно установить соединение с сервером\nОбратитесь", "Ошибка SOAP",
         "ACTION|SOAP|A connection with the server could not be established - Обратитесь",
         "A connection with the server could not be established - Обратитесь"},
        {"no HTTP library", Make<ESOAPHTTPException>(),
         "The HTTP library could not be loaded (libcurl.so.4: cannot open shared object file) - 'http://h:1/x'", "",
         "", "Не удалось загрузить библиотеку связи с сервером (libcurl).\nОбратитесь к администратору.",
         "Ошибка SOAP",
         "ACTION|SOAP|The HTTP library could not be loaded (libcurl.so.4: cannot open shared object file) - "
         "'http://h:1/x'",
         "The HTTP library could not be loaded (libcurl.so.4: cannot open shared object file) - 'http://h:1/x'"},
        {"first table only", Make<EDBEngineError>(), "table A, table B", "", "", "таблица A, table B",
         "Ошибка доступа к ЦБД", "ACTION|BDE|table A, table B", "таблица A, table B"},
        {"every driver prefix", Make<EDBEngineError>(),
         "[Microsoft][ODBC SQL Server Driver][SQL Server]X. [Microsoft][ODBC SQL Server Driver][SQL Server]Y",
         "", "", "[Текст ошибки ODBC SQL Server] X. [Текст ошибки ODBC SQL Server] Y",
         "Ошибка доступа к ЦБД",
         "ACTION|BDE|[Microsoft][ODBC SQL Server Driver][SQL Server]X. [Microsoft][ODBC SQL Server Driver][SQL Server]Y",
         "[Текст ошибки ODBC SQL Server] X. [Текст ошибки ODBC SQL Server] Y"},
        {"refused insert", Make<EDBEngineError>(),
         "Cannot insert the value NULL into column 'F', table 'T'; column does not allow nulls. "
         "INSERT fails.\nThe statement has been terminated.\nGeneral SQL error.",
         "", "",
         "Запрещено записывать значение NULL в поле 'F', таблица 'T'; Поле не должно быть пустым. "
         "Добавить запись не удалось.\nВыполнение команды прервано.\nОшибка SQL.",
         "Ошибка доступа к ЦБД",
         "ACTION|BDE|Cannot insert the value NULL into column 'F', table 'T'; column does not allow "
         "nulls. INSERT fails.;The statement has been terminated.;General SQL error.",
         "Запрещено записывать значение NULL в поле 'F', таблица 'T'; Поле не должно быть пустым. "
         "Добавить запись не удалось.\nВыполнение команды прервано.\nОшибка SQL."},
        {"blob and key", Make<EDBEngineError>(), "Invalid BLOB length; Key violation", "", "",
         "Попытка записать в базу изображение большого размера.; Нарушение правил заполнения таблицы MS SQL Server",
         "Ошибка доступа к ЦБД", "ACTION|BDE|Invalid BLOB length; Key violation",
         "Попытка записать в базу изображение большого размера.; Нарушение правил заполнения таблицы MS SQL Server"},
        {"engine fragment in other case", Make<EDBEngineError>(), "unknown database", "", "",
         "unknown database", "Ошибка доступа к ЦБД", "ACTION|BDE|unknown database", "unknown database"},
        {"field must have a value", Make<EDatabaseError>(), "Field 'NAME' must have a value", "", "",
         "Поле 'NAME' нужно заполнить", "Ошибка доступа к ЦБД", "ACTION|BDE|Field 'NAME' must have a value",
         "Поле 'NAME' нужно заполнить"},
        {"field not found", Make<EDatabaseError>(), "qry: Field 'X' not found", "", "",
         "qry: Поле 'X' не найдено", "Ошибка доступа к ЦБД", "ACTION|BDE|qry: Field 'X' not found",
         "qry: Поле 'X' не найдено"},
        {"not found without field", Make<EDatabaseError>(), "Record not found; must have a value", "", "",
         "Record not found; must have a value", "Ошибка доступа к ЦБД",
         "ACTION|BDE|Record not found; must have a value", "Record not found; must have a value"},
        {"camera", Make<EBelmoxException>(), "Камера не подключена", "", "", "Камера не подключена",
         "Ошибка фотокамеры", "ACTION|PHOTOCAMERA|Камера не подключена", "Камера не подключена"},
        {"access violation", Make<EAccessViolation>(),
         "Access violation at address 0040A1B2 in module 'pelorin'. Read of address 00000000", "", "",
         "Ошибка доступа по адресу 0040A1B2 в модуле 'pelorin'. Чтение адреса 00000000",
         "Ошибка выполнения",
         "ACTION|SOFT|Access violation at address 0040A1B2 in module 'pelorin'. Read of address 00000000",
         "Ошибка доступа по адресу 0040A1B2 в модуле 'pelorin'. Чтение адреса 00000000"},
        {"bad date", Make<EConvertError>(), "'31.02.2024' is not a valid date and time", "", "",
         "'31.02.2024' некорректная дата", "Ошибка выполнения",
         "CONVERT|SOFT|'31.02.2024' is not a valid date and time", "'31.02.2024' некорректная дата"},
        {"bad integer", Make<EConvertError>(), "'abc' is not a valid integer value", "", "",
         "'abc' is not a valid integer value", "Ошибка выполнения",
         "CONVERT|SOFT|'abc' is not a valid integer value", "'abc' is not a valid integer value"},
        {"file", Make<EFOpenError>(), "Cannot open file \"/x/a.xml\". No such file", "", "",
         "Невозможно открыть файл \"/x/a.xml\". No such file", "Ошибка работы с файлами",
         "OPEN|FILE|Cannot open file \"/x/a.xml\". No such file",
         "Невозможно открыть файл \"/x/a.xml\". No such file"},
        {"edit", Make<EDBEditError>(), "Invalid input value.  Use escape key to abandon changes", "", "",
         EditText, "Ошибка работы с файлами",
         "EDIT|FILE|Invalid input value.  Use escape key to abandon changes", EditText},
        {"edit with one blank", Make<EDBEditError>(), "Invalid input value. Use escape key to abandon changes",
         "", "", "Invalid input value. Use escape key to abandon changes", "Ошибка работы с файлами",
         "EDIT|FILE|Invalid input value. Use escape key to abandon changes",
         "Invalid input value. Use escape key to abandon changes"},
        {"class not in the table", Make<EOraSoapError>(), "Cервер ORACLE сообщил об ошибке: ORA-00942",
         "", "", "Cервер ORACLE сообщил об ошибке: ORA-00942", "Ошибка выполнения",
         "ACTION|SOFT|Cервер ORACLE сообщил об ошибке: ORA-00942",
         "Cервер ORACLE сообщил об ошибке: ORA-00942"},
        {"a kin of a listed class", Make<EFCreateError>(), "Cannot open file x", "", "",
         "Cannot open file x", "Ошибка выполнения", "ACTION|SOFT|Cannot open file x", "Cannot open file x"},
        {"lead only", Make<Exception>(), "JPEG error #53", "JPEG изображение повреждено", "",
         "JPEG изображение повреждено\nJPEG error #53", "Ошибка выполнения", "ACTION|SOFT|JPEG error #53",
         "JPEG error #53"},
        {"lead and tail", Make<EConvertError>(), "m", "Начало", "Конец", "Начало\nm\nКонец",
         "Ошибка выполнения", "CONVERT|SOFT|m", "m"},
        {"tail only", Make<EConvertError>(), "m", "", "Хвост", "m\nХвост", "Ошибка выполнения",
         "CONVERT|SOFT|m", "m"},
        {"empty message", Make<EDatabaseError>(), "", "", "", "", "Ошибка доступа к ЦБД", "ACTION|BDE|", ""},
    };
    // Compares with the state before the loop, because what counts is that none of these cases
    // asks the application to end.
    const bool terminatedBefore = Application->Terminated();
    for (const auto& c : cases)
        CheckHandled(c, store.get(), boxes, logPath);
    EXPECT_EQ(Application->Terminated(), terminatedBefore);
}

TEST_F(LoggerTest, SomeDatabaseEngineFailuresEndTheProgramAfterTheirBox)
{
    // The closing lines go into the box and into the exception's message, and once even when two
    // fragments match. In the third case the first translation brings its own full stop and the
    // one from the message remains, hence the two dots after "памяти".
    const HandleCase cases[] = {
        {"unknown database", Make<EDBEngineError>(), "Unknown database 'pelorin'", "", "",
         std::string("Не найдена ЦБД 'pelorin'") + ClosingLines, "Ошибка доступа к ЦБД",
         "ACTION|BDE|Unknown database 'pelorin'", std::string("Не найдена ЦБД 'pelorin'") + ClosingLines},
        {"login failed", Make<EDBEngineError>(), "Login failed for user 'sa'.", "", "",
         std::string("Неудачная регистрация для пользователя 'sa'.") + ClosingLines, "Ошибка доступа к ЦБД",
         "ACTION|BDE|Login failed for user 'sa'.",
         std::string("Неудачная регистрация для пользователя 'sa'.") + ClosingLines},
        {"memory and password", Make<EDBEngineError>(),
         "Insufficient memory for this operation. Unknown user name or password", "", "",
         std::string("Недостаточно оперативной памяти.. Неизвестный пользователь или пароль.") + ClosingLines,
         "Ошибка доступа к ЦБД",
         "ACTION|BDE|Insufficient memory for this operation. Unknown user name or password",
         std::string("Недостаточно оперативной памяти.. Неизвестный пользователь или пароль.") + ClosingLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A child for each case, as Terminated stays true once set: in a shared one, the first
        // case would hide a later one that fails to ask for the end.
        InChildThatMustEndTheApplication([&] { CheckHandled(c, store.get(), boxes, logPath); });
    }
}

// Notes whether the application was already asked to end when each box came.
struct TerminateAtBox : IMessageBoxes {
    // Takes the place of the fixture's recorder, so boxes shown from here on land in Texts and not
    // in boxes.Boxes.
    TerminateAtBox() { SetMessageBoxes(this); }
    // Withdraws the pointer so that no later box is sent to a destroyed object.
    ~TerminateAtBox() override { SetMessageBoxes(nullptr); }
    // Answers at once as if OK had been pressed, so the handling under test runs on without a
    // user.
    int Show(const std::string& text, const std::string&, unsigned) override
    {
        Texts.push_back(text);
        // Read while the box is up, which is what lets the test tell an end asked for before the
        // box from one asked for after it.
        EndedAtBox.push_back(Application->Terminated());
        return IDOK;
    }
    std::vector<std::string> Texts;
    std::vector<bool> EndedAtBox;
};

TEST_F(LoggerTest, TheEndComesAfterTheBoxAndTheNextEngineFailureStartsAfresh)
{
    InChildThatMustEndTheApplication([&] {
        TerminateAtBox recorder;
        // Both failures must go through the same logger, since a mark left over from the first
        // could not show up in a new one.
        TLogger logger(store.get());
        EDBEngineError fatal("Unknown database");
        logger.HandleException(nullptr, &fatal, "", "");
        EDBEngineError plain("General SQL error");
        logger.HandleException(nullptr, &plain, "", "");
        EXPECT_EQ(recorder.Texts,
                  (std::vector<std::string>{std::string("Не найдена ЦБД") + ClosingLines, "Ошибка SQL"}));
        // False at the first box means the user is told before the end is asked for; true at the
        // second shows that it was asked for in between. The second text has no closing lines, so
        // the fatal mark of the first failure was not carried over.
        EXPECT_EQ(recorder.EndedAtBox, (std::vector<bool>{false, true}));
    });
}

TEST_F(LoggerTest, ALogThatCannotBeWrittenStillLetsTheFailureBeShown)
{
    // Holds the log for the whole test, so no write of any case can succeed.
    TFileStream holder(logPath, fmCreate);
    struct Case {
        MakeException make;
        const char* message;
        const char* box;
        const char* caption;
    } cases[] = {
        {Make<EConvertError>(), "'1.1.x' is not a valid date and time", "'1.1.x' некорректная дата",
         "Ошибка выполнения"},
        {Make<ESOAPHTTPException>(), "A - B", "A\nB", "Ошибка SOAP"},
        {Make<EOraSoapError>(), "ORA-1", "ORA-1", "Ошибка выполнения"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        boxes.Boxes.clear();
        auto e = c.make(c.message);
        // A new logger for each case, so the failing log is news every time and its box comes up
        // in all three. The next test keeps one logger and sees it once.
        EXPECT_NO_THROW(TLogger(store.get()).HandleException(nullptr, e.get(), "", ""));
        // The caller's box, then (the logger's first report) what became of the log.
        ASSERT_EQ(boxes.Boxes.size(), 2u);
        EXPECT_EQ(boxes.Boxes[0].text, c.box);
        EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
        EXPECT_EQ(boxes.Boxes[1].text, LogFailure);
    }
    // The file was made empty by the holder, and none of the refused lines found its way in.
    EXPECT_EQ(Log(), "");
}

TEST_F(LoggerTest, ALogThatCannotBeWrittenIsToldOnceAndEachFailureStillShowsItsBox)
{
    // A folder where the file should be: no one, the superuser included, can write it.
    std::filesystem::create_directory(logPath);
    // Kept through the whole test, because the logger itself remembers that the failing log has
    // been reported.
    TLogger logger(store.get());
    struct Case {
        MakeException make;
        const char* message;
        // The first failure brings its own box and then the one about the log; the two after it
        // bring just their own.
        std::vector<std::pair<std::string, std::string>> boxes; // text and caption
    } cases[] = {
        {Make<ESOAPHTTPException>(), "A - B", {{"A\nB", "Ошибка SOAP"}, {LogFailure, "Ошибка работы с файлами"}}},
        {Make<EOraSoapError>(), "ORA-1", {{"ORA-1", "Ошибка выполнения"}}},
        {Make<EConvertError>(), "x", {{"x", "Ошибка выполнения"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        boxes.Boxes.clear();
        auto e = c.make(c.message);
        EXPECT_NO_THROW(logger.HandleException(nullptr, e.get(), "", ""));
        // Gathered into pairs so that number, order, text and caption are compared in one go.
        std::vector<std::pair<std::string, std::string>> shown;
        for (const auto& box : boxes.Boxes)
            shown.emplace_back(box.text, box.caption);
        EXPECT_EQ(shown, c.boxes);
    }
    // Once the log can be written again, a new failure of it is told again.
    std::filesystem::remove(logPath);
    EConvertError written("y");
    logger.HandleException(nullptr, &written, "", "");
    // Just "y" is there: lines refused earlier are lost, not kept back and written later.
    EXPECT_EQ(LogLines().size(), 1u);
    std::filesystem::remove(logPath);
    // The write of "y" succeeded in the meantime, which makes the logger ready to tell of a
    // failing log again, so "z" brings two boxes.
    std::filesystem::create_directory(logPath);
    boxes.Boxes.clear();
    EConvertError lost("z");
    logger.HandleException(nullptr, &lost, "", "");
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[1].text, LogFailure);
    std::filesystem::remove(logPath);
}

TEST_F(LoggerTest, ALogThatCannotBeWrittenStillEndsTheProgramWhenItMust)
{
    InChildThatMustEndTheApplication([&] {
        TFileStream holder(logPath, fmCreate);
        TLogger logger(store.get());
        EDBEngineError fatal("Unknown database");
        logger.HandleException(nullptr, &fatal, "", "");
        // On failure this leaves the lambda alone; the child then sees the recorded failure and
        // exits with 1, which the parent reports.
        ASSERT_EQ(boxes.Boxes.size(), 2u);
        EXPECT_EQ(boxes.Boxes[1].text, LogFailure);
        EXPECT_EQ(boxes.Boxes[0].text, std::string("Не найдена ЦБД") + ClosingLines);
    });
}

TEST_F(LoggerTest, TheEditTextIsTheSameEveryTimeAndNoExceptionShowsNothing)
{
    TLogger logger(store.get());
    // The second round would show it if handling the first exception had altered the stored text
    // that later ones are given.
    for (int i = 0; i < 2; ++i) {
        EDBEditError e("Invalid input value.  Use escape key to abandon changes");
        logger.HandleException(nullptr, &e, "", "");
        EXPECT_EQ(e.Message, EditText);
    }
    // A null exception is accepted and leaves no trace: the two boxes and two lines counted below
    // both come from the loop.
    logger.HandleException(nullptr, nullptr, "", "");
    EXPECT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(LogLines().size(), 2u);
}

} // namespace
