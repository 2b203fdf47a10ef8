/*
 * Appends program events to a text log and turns exceptions into a log line plus a Russian message
 * box. HandleException finds a table row by the exception's class name, translates the message as
 * the row says, and hands both texts to Report, which writes first and shows the box second. The
 * log keeps the original wording while the box gets the translation. Write asks the settings store
 * for the log path on each line, so the store is created before the logger. A fatal database
 * message also sets a flag that ends the program after its box.
 */
#include "classLogger.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string_view>

#include "Dialogs.h"
#include "Forms.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "getAppDataPath.h"

TLogger* Logger = nullptr;

// --- the log line ----------------------------------------------------------------------

namespace {

// The three text tables are indexed by code minus one, so their order must follow the
// enumerations. A value inserted in one place only would shift every later name.
const char* const LevelTexts[] = {"DEBG", "INFO", "NOTE", "WARN", "ERRO", "CRIT"};
const char* const ActionTexts[] = {"OPEN", "CLOSE", "ACTION", "COMMON", "START",
                                   "STOP", "DATA",  "PERSO",  "CONVERT", "EDIT"};
// Two neighbouring codes share the text BDE, so the log does not tell them apart, though CaptionOf
// does distinguish lsBDE from lsBDESAVE.
const char* const SubsystemTexts[] = {"PHOTOCAMERA", "PRINTER", "READER", "ORACLE",
                                      "XML",         "FILE",    "CARD",   "SOFT",
                                      "BDE",         "BDE",     "USER",   "SOAP"};

// N comes from the array itself, so the bound follows the table. Code 1 gives the first text; 0 or
// a code above N gives an empty text, which leaves the field empty but keeps the line's
// separators.
template <size_t N> const char* CodeText(const char* const (&texts)[N], int code)
{
    return code >= 1 && code <= int(N) ? texts[code - 1] : "";
}

std::string FormatLine(TLogLevel level, TLogAction action, TLogSubsystem subsystem,
                       const std::string& text)
{
    const TSystemTime t = GetLocalTime();
    // Line breaks are replaced so that one event stays on one line: "a\r\nb" first becomes "a\r;b"
    // and then "a ;b". Trim runs last and so also removes a blank left by a carriage return at the
    // end.
    const std::string cleaned =
        Trim(StringReplace(StringReplace(text, "\n", ";", rfReplaceAll), "\r", " ", rfReplaceAll));
    return "|" +
           Format("%04d/%02d/%02d %02d:%02d:%02d.%03d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second, t.Milliseconds) +
           "|" + CodeText(LevelTexts, level) + "|" + CodeText(ActionTexts, action) + "|" +
           CodeText(SubsystemTexts, subsystem) + "|" + cleaned + "|\n";
}

} // namespace

TLogger::TLogger(TApplicationStore* store) : store_(store) {}

TLogger::~TLogger() = default;

void TLogger::Write(TLogLevel level, TLogAction action, TLogSubsystem subsystem,
                    const std::string& text)
{
    // The time is taken before the lock, so lines of two threads may come out of order.
    const std::string line = FormatLine(level, action, subsystem, text);
    // The lock covers opening, seeking and writing, so threads sharing this logger cannot write
    // over each other's line.
    TSafeThreadWrapper guard(&lock_);
    try {
        // Raised inside the try block, so a missing store reaches the caller as the same
        // TLoggerException as a disk failure.
        if (!store_)
            throw Exception("no settings store");
        const std::string path = store_->GetLogFileName();
        // fmCreate would empty an existing log, so it is used only when there is no file yet. An
        // existing one is opened and written from its end.
        std::unique_ptr<TFileStream> file =
            FileExists(path) ? std::make_unique<TFileStream>(path, fmOpenReadWrite | fmShareDenyWrite)
                             : std::make_unique<TFileStream>(path, fmCreate);
        file->Seek(0, soEnd);
        file->WriteString(line);
    } catch (...) {
        // Every cause becomes this one type, the only one HandleException catches around its
        // report.
        throw TLoggerException("Ошибка записи в файл лога. Сообщите администратору.");
    }
}

// --- reporting: the program's own; the camera library only writes lines ---------------

namespace {

// Replaces the first occurrence, with regard to case; answers whether there was one.
bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// Each round searches again from the start, so the new text must not contain the old one, nor may
// the old one be empty; either would loop forever.
void ReplaceEvery(std::string& text, std::string_view from, std::string_view to)
{
    while (ReplaceFirst(text, from, to)) {
    }
}

struct Pair {
    const char* english;
    const char* russian;
};

// Pairs are applied in table order to the text already changed by earlier pairs, each at most
// once.
void ReplaceEach(std::string& text, const Pair* begin, const Pair* end)
{
    for (const Pair* p = begin; p != end; ++p)
        ReplaceFirst(text, p->english, p->russian);
}

// The first four end the program when they are found.
const Pair DatabaseEngineFatalPairs[] = {
    {"Unknown database", "Не найдена ЦБД"},
    {"Insufficient memory for this operation", "Недостаточно оперативной памяти."},
    {"Unknown user name or password", "Неизвестный пользователь или пароль."},
    {"Login failed for user", "Неудачная регистрация для пользователя"},
};
// Entries translate fragments and leave the names between them alone. "Cannot insert the value
// NULL into column 'A', table 'B'" becomes "Запрещено записывать значение NULL в поле 'A', таблица
// 'B'".
const Pair DatabaseEnginePairs[] = {
    {"Invalid BLOB length", "Попытка записать в базу изображение большого размера."},
    {"Key violation", "Нарушение правил заполнения таблицы MS SQL Server"},
    {"Cannot insert the value", "Запрещено записывать значение"},
    {"into column", "в поле"},
    {"table", "таблица"},
    {"column does not allow nulls", "Поле не должно быть пустым"},
    {"INSERT fails", "Добавить запись не удалось"},
    {"General SQL error", "Ошибка SQL"},
    {"The statement has been terminated", "Выполнение команды прервано"},
};
const Pair AccessViolationPairs[] = {
    {"Access violation at address", "Ошибка доступа по адресу"},
    {"in module", "в модуле"},
    {"Read of address", "Чтение адреса"},
};

// Names the way a message is translated; each value has one branch in HandleException.
enum class Translation { None, Transport, DatabaseEngine, Dataset, AccessViolation, Conversion, File, Edit };

// Ties an exception class to its translation and to the action and subsystem logged for it. The
// subsystem also decides the box caption.
struct ClassRow {
    const char* className;
    Translation translation;
    TLogAction action;
    TLogSubsystem subsystem;
};

// Compared by the exact class name, in this order; a descendant is not its base here.
const ClassRow ClassRows[] = {
    {"ESOAPHTTPException", Translation::Transport, laACTION, lsSOAP},
    {"EDBEngineError", Translation::DatabaseEngine, laACTION, lsBDE},
    {"EDatabaseError", Translation::Dataset, laACTION, lsBDE},
    {"EBelmoxException", Translation::None, laACTION, lsPHOTOCAMERA},
    {"EAccessViolation", Translation::AccessViolation, laACTION, lsSOFT},
    {"EConvertError", Translation::Conversion, laCONVERT, lsSOFT},
    {"EFOpenError", Translation::File, laOPEN, lsFILE},
    {"EDBEditError", Translation::Edit, laEDIT, lsFILE},
};
// The fallback row for classes not listed: the message is shown untranslated and logged under
// lsSOFT.
const ClassRow OtherClass = {"", Translation::None, laACTION, lsSOFT};

// The returned reference points into constant tables that live as long as the program, so the
// caller may keep it.
const ClassRow& RowOf(const Exception& e)
{
    const std::string_view name = e.ClassName();
    for (const ClassRow& row : ClassRows)
        if (name == row.className)
            return row;
    return OtherClass;
}

// The transport's own failures: a fixed phrase, the library's words in brackets and the
// address in apostrophes. The operator gets a Russian sentence alone; the log keeps the rest.
const Pair TransportFailures[] = {
    {"A connection with the server could not be established", "Невозможно установить соединение с сервером"},
    {"The operation timed out", "Cервер ORACLE  не ответил.\nОбратитесь к администратору"},
    {"The connection with the server was terminated abnormally",
     "Связь с сервером оборвалась: ответ получен не полностью.\nПовторите запрос."},
    {"The server returned an invalid or unrecognized response",
     "Ответ сервера не удалось прочитать.\nОбратитесь к администратору."},
    {"The certificate authority is invalid or incorrect",
     "Сертификат сервера не прошёл проверку.\nОбратитесь к администратору."},
    {"A secure connection with the server could not be established",
     "Невозможно установить защищённое соединение с сервером.\nОбратитесь к администратору."},
    {"The operation has been canceled", "Запрос к серверу прерван."},
    {"The HTTP library could not be loaded",
     "Не удалось загрузить библиотеку связи с сервером (libcurl).\nОбратитесь к администратору."},
    {"The HTTP library could not be started", "Запрос к серверу не выполнен.\nОбратитесь к администратору."},
    {"The request to the server failed", "Запрос к серверу не выполнен.\nОбратитесь к администратору."},
};

// The exact codes come before the ranges. 302 gives the redirect text, 503 the server failure
// text, and 403, which no test names, the general refusal at the end.
std::string StatusText(int status)
{
    if (status == 401)
        return "В доступе отказано.\nПроверьте имя пользователя или пароль для соединения\nи повторите попытку.";
    if (status == 407)
        return "Прокси-сервер отказал в доступе (407).\nПроверьте настройки прокси-сервера.";
    if (status == 404)
        return "Служба базы данных не найдена на сервере (404).\nПроверьте адрес сервера в настройках.";
    if (status >= 300 && status < 400)
        return Format("Сервер перенаправил запрос на другой адрес (%d).\nПроверьте адрес сервера в настройках.",
                      status);
    if (status >= 500)
        return Format("Сервер не смог выполнить запрос (%d).\nПовторите запрос позже или обратитесь к "
                      "администратору.",
                      status);
    return Format("Сервер отклонил запрос (%d).\nОбратитесь к администратору.", status);
}

// The Russian sentence for a failure message of the transport; nothing for any other text.
std::optional<std::string> TransportFailureText(const std::string& m)
{
    // The patterns are static, so they are compiled once, at the first call. They are used with
    // regex_match, which must cover the whole remaining text, so a message with anything after the
    // closing apostrophe is not recognised.
    static const std::regex withAddress("( \\(.*\\))? - '[^']*'");
    static const std::regex status(".* \\(([0-9]{3})\\) - '[^']*'");
    static const std::regex tooLarge("The server's answer is larger than ([0-9]+) MB - '[^']*'");
    for (const Pair& p : TransportFailures) {
        const size_t n = std::strlen(p.english);
        // The phrase must open the message, and the rest must be an optional bracketed part and
        // the address. For "The operation timed out (x) - 'a'" the phrase takes 23 characters and
        // the pattern gets " (x) - 'a'".
        if (m.compare(0, n, p.english) == 0 && std::regex_match(m.begin() + long(n), m.end(), withAddress))
            return std::string(p.russian);
    }
    std::smatch match;
    if (std::regex_match(m, match, tooLarge))
        return Format("Ответ сервера слишком велик (больше %s МБ).", match[1].str());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (m.rfind("Received content of invalid Content-Type setting: ", 0) == 0)
        return std::string("Сервер прислал страницу вместо ответа на запрос.\nОбратитесь к администратору.");
    // Tried after the fixed phrases, since one of those with three digits in its brackets would
    // fit this pattern too. "Not Found (404) - 'a'" yields 404; the pattern guarantees three
    // digits, so stoi cannot fail.
    if (std::regex_match(m, match, status))
        return StatusText(std::stoi(match[1].str()));
    return std::nullopt;
}

std::string TranslateTransport(std::string m)
{
    // A message containing "Unauthorized" skips the pattern lookup and gets the access text below,
    // whatever else it says.
    if (m.find("Unauthorized") == std::string::npos)
        if (std::optional<std::string> failure = TransportFailureText(m))
            return *failure;
    // Reached for "Unauthorized" and for messages that the patterns did not recognise; the parts
    // between dashes go on lines of their own.
    ReplaceEvery(m, " - ", "\n");
    if (m.find("Unauthorized") != std::string::npos)
        m = "В доступе отказано.\nПроверьте имя пользователя или пароль для соединения\n"
            "и повторите попытку.";
    // Covers a connection failure whose ending did not fit the address pattern, so its opening
    // phrase is still translated.
    ReplaceFirst(m, "A connection with the server could not be established",
                 "Невозможно установить соединение с сервером");
    return m;
}

std::string TranslateDataset(std::string m)
{
    // The endings are translated only after "Field" was found: "Field 'X' must have a value"
    // becomes "Поле 'X' нужно заполнить". Other messages stay as they are.
    if (ReplaceFirst(m, "Field", "Поле")) {
        ReplaceFirst(m, "must have a value", "нужно заполнить");
        ReplaceFirst(m, "not found", "не найдено");
    }
    return m;
}

std::string CaptionOf(TLogSubsystem subsystem)
{
    switch (subsystem) {
    case lsPHOTOCAMERA: return "Ошибка фотокамеры";
    case lsFILE: return "Ошибка работы с файлами";
    case lsBDE: return "Ошибка доступа к ЦБД";
    case lsBDESAVE: return "Ошибка сохранения записи в ЦБД";
    case lsSOAP: return "Ошибка SOAP";
    default: return "Ошибка выполнения";
    }
}

} // namespace

// Besides translating, this decides whether the program must end. The flag is cleared for each
// database engine message, and HandleException reads it after the box has been shown.
std::string TLogger::TranslateDatabaseEngine(const std::string& message)
{
    std::string m = message;
    terminateRequest_ = false;
    // The loop goes on after a hit, so a message with several fatal phrases has them all
    // translated.
    for (const Pair& p : DatabaseEngineFatalPairs)
        if (ReplaceFirst(m, p.english, p.russian))
            terminateRequest_ = true;
    ReplaceEach(m, std::begin(DatabaseEnginePairs), std::end(DatabaseEnginePairs));
    ReplaceEvery(m, "[Microsoft][ODBC SQL Server Driver][SQL Server]", "[Текст ошибки ODBC SQL Server] ");
    if (terminateRequest_)
        m += "\nСообщите администратору.\nПрограмма будет закрыта.";
    return m;
}

std::string TLogger::TranslateEdit(const std::string& message)
{
    // The text is built at the first edit error and reused afterwards.
    if (editErrorText_.empty()) {
        editErrorText_ =
            "Введено неверное значение. Нажмите клавишу escape чтобы отменить изенения.";
        ReplaceFirst(editErrorText_, "\\n", "\n");
    }
    std::string m = message;
    // The match is exact, including the two spaces after the full stop; any other message comes
    // back unchanged.
    ReplaceFirst(m, "Invalid input value.  Use escape key to abandon changes", editErrorText_);
    return m;
}

void TLogger::ShowBox(TLogLevel level, TLogSubsystem subsystem, const std::string& boxText)
{
    std::string caption = CaptionOf(subsystem);
    unsigned icon = MB_ICONEXCLAMATION;
    // Information replaces the subsystem's caption and icon; every other level keeps the error
    // caption and the exclamation mark.
    if (level == llINFO) {
        caption = "Сообщение";
        icon = MB_ICONINFORMATION;
    }
    MessageBox(boxText, caption, MB_OK | MB_SYSTEMMODAL | icon);
}

void TLogger::Report(TLogLevel level, TLogAction action, TLogSubsystem subsystem,
                     const std::string& logText, const std::string& boxText)
{
    // If writing raises, the box is not shown here. HandleException depends on that: it shows the
    // box itself in its handler and so never shows it twice.
    Write(level, action, subsystem, logText);
    ShowBox(level, subsystem, boxText);
}

void TLogger::HandleException(TObject* sender, Exception* e, const std::string& lead,
                              const std::string& tail)
{
    if (!e)
        return;
    // Copied before translation, because e->Message is overwritten below and the log needs the
    // original words.
    const std::string logText = e->Message;
    const ClassRow& row = RowOf(*e);

    std::string translated;
    switch (row.translation) {
    case Translation::None: translated = e->Message; break;
    case Translation::Transport: translated = TranslateTransport(e->Message); break;
    case Translation::DatabaseEngine: translated = TranslateDatabaseEngine(e->Message); break;
    case Translation::Dataset: translated = TranslateDataset(e->Message); break;
    case Translation::AccessViolation:
        translated = e->Message;
        ReplaceEach(translated, std::begin(AccessViolationPairs), std::end(AccessViolationPairs));
        break;
    case Translation::Conversion:
        translated = e->Message;
        ReplaceFirst(translated, "is not a valid date and time", "некорректная дата");
        break;
    case Translation::File:
        translated = e->Message;
        ReplaceFirst(translated, "Cannot open file", "Невозможно открыть файл");
        break;
    case Translation::Edit: translated = TranslateEdit(e->Message); break;
    }
    // The transport's message stays as it came; every other one is translated in place.
    if (row.translation != Translation::Transport)
        e->Message = translated;

    // Lead, message and tail go on separate lines, and an empty part leaves no blank line: lead
    // "A" and message "B" without a tail give "A\nB".
    std::string boxText = lead.empty() ? std::string() : lead + "\n";
    boxText += translated;
    if (!tail.empty())
        boxText += "\n" + tail;

    try {
        Report(llERRO, row.action, row.subsystem, logText, boxText);
        // A successful write resets the flag, so a later log failure is announced again.
        logFailureTold_ = false;
    } catch (const TLoggerException& failure) {
        // The caller's failure matters more than the lost line: show it all the same, and
        // say once that the log cannot be written.
        ShowBox(llERRO, row.subsystem, boxText);
        if (!logFailureTold_) {
            // Set before the box is shown; further failures then show only the caller's own error
            // until a write succeeds.
            logFailureTold_ = true;
            ShowBox(llERRO, lsFILE, failure.Message);
        }
    }
    // Runs after the box, so the operator can read the reason first, and also when the log could
    // not be written.
    if (terminateRequest_ && Application)
        Application->Terminate();
}

// --- the program's start --------------------------------------------------------------

void CreateApplicationStoreAndLogger()
{
    // The store comes first because the logger receives its pointer. The null checks let a
    // repeated call keep the existing objects.
    if (!ApplicationStore)
        ApplicationStore = new TApplicationStore(GetIniFileName(""), "");
    if (!Logger)
        Logger = new TLogger(ApplicationStore);
}
