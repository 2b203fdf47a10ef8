/*
 * Supplies conversions between numbers and text, string and path helpers, whole-file reading and
 * writing, and access to the clock, sleeping, the program path and the home folder. Conversions
 * come in pairs: a Try function reports failure by its result, and the plain one raises
 * EConvertError on top of it. The system queries first look for a replacement set through their
 * Set function, under one shared mutex, and ask the operating system only when there is none.
 */
#include "SysUtils.h"

#include <cctype>

#include <QString>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileDescriptor.h"

namespace {

// Reads blanks, an optional sign, an optional "$" or "0x" prefix and then digits that must reach
// the end of the text: "-$10" gives -16, while "12 " and "0x" fail. out is written only on
// success.
bool ParseInt64(std::string_view t, int64_t& out)
{
    // Leading blanks are allowed, as the original conversion skips them.
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    t.remove_prefix(i);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty())
        return false;
    // The magnitude is parsed unsigned, so that the lowest int64_t, whose magnitude is one more
    // than INT64_MAX, fits as well. from_chars takes no sign for an unsigned type, so "--5" is
    // refused.
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
    // from_chars stops at the first character that is no digit of the base; comparing end refuses
    // trailing text such as "12ab".
    if (ec != std::errc() || end != t.data() + t.size())
        return false;
    if (negative) {
        if (value > uint64_t(INT64_MAX) + 1)
            return false;
        // Subtracting from zero in unsigned arithmetic is defined even for 2^63, where negating a
        // signed value would overflow.
        out = int64_t(0 - value);
    } else {
        if (value > uint64_t(INT64_MAX))
            return false;
        out = int64_t(value);
    }
    return true;
}

// Guards the four replacements below. It is not recursive, so the callbacks are copied under it
// and called after it is released; a callback may then call the Set functions itself without a
// deadlock.
std::mutex seamLock;
std::function<TSystemTime()> timeSource;
std::function<void(unsigned)> sleepHandler;
std::string exePathOverride;
std::function<std::string()> accountHomeSource;

} // namespace

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToInt(const std::string& text, int& value)
{
    int64_t v;
    // Numbers outside int fail instead of being cut: "$FFFFFFFF" is 4294967295 and gives false.
    // value keeps its old content on failure.
    if (!ParseInt64(text, v) || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

int StrToInt(const std::string& text)
{
    int v;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

int StrToIntDef(const std::string& text, int fallback)
{
    int v;
    return TryStrToInt(text, v) ? v : fallback;
}

int64_t StrToInt64(const std::string& text)
{
    int64_t v;
    if (!ParseInt64(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

std::string FloatToStr(double value)
{
    char buf[64];
    // Without a precision, to_chars picks the shortest text that reads back to the same double,
    // always with a point whatever the locale: 0.1 gives "0.1". It adds no terminator, so the
    // string is built up to end.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}

bool TryStrToFloat(const std::string& text, double& value)
{
    std::string t = Trim(text);
    if (t.empty())
        return false;
    const char* b = t.data();
    // from_chars accepts no leading plus sign, so it is stepped over here.
    if (*b == '+')
        ++b;
    auto [end, ec] = std::from_chars(b, t.data() + t.size(), value);
    // The whole trimmed text has to be used up: "1,5" stops at the comma and fails. Use value only
    // after a true result, since the part before the comma has already been stored in it.
    return ec == std::errc() && end == t.data() + t.size();
}

double StrToFloat(const std::string& text)
{
    double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

std::string TrimLeft(std::string_view t)
{
    size_t b = 0;
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would be
    // trimmed as blanks.
    while (b < t.size() && static_cast<unsigned char>(t[b]) <= ' ')
        ++b;
    return std::string(t.substr(b));
}

std::string TrimRight(std::string_view t)
{
    size_t e = t.size();
    while (e > 0 && static_cast<unsigned char>(t[e - 1]) <= ' ')
        --e;
    return std::string(t.substr(0, e));
}

std::string Trim(std::string_view t) { return TrimLeft(TrimRight(t)); }

std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          unsigned flags)
{
    // An empty search text is found at every position without moving pos on, so replacing all
    // would never end.
    if (from.empty())
        return std::string(text);
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match, and inserted text is not searched again: replacing
        // every "aa" in "aaa" with "a" gives "aa", not "a".
        pos = hit + from.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    out.append(text.substr(pos));
    return out;
}

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays valid, but its accented letters keep
// their case.
std::string UpperCase(std::string_view t)
{
    std::string s(t);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

std::string LowerCase(std::string_view t)
{
    std::string s(t);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Goes through Unicode, so the result can differ from the input in length; do not carry byte
// positions over from one to the other.
std::string AnsiUpperCase(std::string_view t)
{
    return QString::fromUtf8(t.data(), qsizetype(t.size())).toUpper().toStdString();
}

std::string AnsiLowerCase(std::string_view t)
{
    return QString::fromUtf8(t.data(), qsizetype(t.size())).toLower().toStdString();
}

bool SameText(std::string_view a, std::string_view b)
{
    // Texts of Latin letters alone (names of controls and fields) compare without Qt.
    auto ascii = [](std::string_view t) {
        for (char c : t)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    };
    if (ascii(a) && ascii(b)) {
        // Different lengths settle it only for ASCII. In UTF-8 the two cases of a letter may take
        // different numbers of bytes, so the Qt branch makes no such test.
        if (a.size() != b.size())
            return false;
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
        for (size_t i = 0; i < a.size(); ++i)
            if (fold(a[i]) != fold(b[i]))
                return false;
        return true;
    }
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

std::string FormatImpl(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // pass that writes.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte is the terminator, which lands on the one the string already has: "%s-%d"
    // with "ab" and 7 measures 4 and writes 5 bytes. A format error gives a negative n and an
    // empty text.
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    size_t slash = path.rfind(PathDelim);
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.d/file" with ".ini" becomes
    // "/a.d/file.ini", while "/a.d/file.txt" has its ending replaced.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string ExtractFileName(const std::string& path)
{
    size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path)
{
    size_t slash = path.rfind(PathDelim);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileDir(const std::string& path)
{
    size_t slash = path.rfind(PathDelim);
    if (slash == std::string::npos)
        return {};
    // The root keeps its slash, since cutting it from "/file" would leave an empty text, which is
    // the answer for a path without a folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ExtractFileExt(const std::string& path)
{
    // Looks at the name alone, so "/a.d/file" has no extension. A name that starts with its only
    // dot, such as ".profile", counts as extension entirely.
    std::string name = ExtractFileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    return (!path.empty() && path.back() == PathDelim) ? path : path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    // The size test keeps the root "/" whole. A single slash is removed, even when several end the
    // path.
    return (path.size() > 1 && path.back() == PathDelim) ? path.substr(0, path.size() - 1) : path;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link whose target is missing counts as absent. Whatever is
    // not a folder counts as a file, devices included.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives false also when the folder exists already; a caller that only needs it to be there checks
// DirectoryExists as well.
bool CreateDir(const std::string& path)
{
    // The per-user folders hold people's data: only their owner may look inside.
    return ::mkdir(ExcludeTrailingPathDelimiter(path).c_str(), 0700) == 0;
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string TempFolder()
{
    std::string tmp = GetEnvironmentVariable("TMPDIR");
    // An unset TMPDIR arrives as an empty text, which DirectoryExists refuses, so it falls back to
    // "/tmp" just like a value that names no folder.
    return IncludeTrailingPathDelimiter(DirectoryExists(tmp) ? tmp : "/tmp");
}

std::string LoadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    std::ostringstream all;
    // An empty file inserts nothing and sets a fail state on all, but str() still gives the empty
    // text, so it is no error.
    all << in.rdbuf();
    return all.str();
}

void SaveFileBytes(const std::string& path, std::string_view bytes)
{
    auto fail = [&](int err) {
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(err));
    };
    // A new file is its owner's alone; an existing one keeps the mode it has.
    TFileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file)
        fail(errno);
    size_t done = 0;
    // A write may take only part of the bytes; done marks where the next one starts.
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno, so EIO stands in for the message; without this exit the
        // loop could spin forever.
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += size_t(n);
    }
    // Closed explicitly because the destructor would drop an error that shows up only at close,
    // and the caller would take the file for saved.
    if (file.Close() != 0)
        fail(errno);
}

std::string GetEnvironmentVariable(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

std::string ExecutablePath()
{
    {
        std::lock_guard g(seamLock);
        if (!exePathOverride.empty())
            return exePathOverride;
    }
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so the length has to come from n. On failure the path is
    // empty.
    std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string();
    // A program file replaced while it runs (an update) is named so by the kernel; the
    // program's folder and per-user folder are still those of the name it was started by.
    const std::string replaced = " (deleted)";
    // The size test comes first because the subtraction would wrap around for a shorter path.
    // "/opt/app (deleted)" becomes "/opt/app"; a path set by SetExecutablePath has returned
    // earlier and is not cut.
    if (path.size() > replaced.size() && path.compare(path.size() - replaced.size(), replaced.size(), replaced) == 0)
        path.resize(path.size() - replaced.size());
    return path;
}

void SetExecutablePath(const std::string& path)
{
    std::lock_guard g(seamLock);
    exePathOverride = path;
}

std::string AccountHomeFolder()
{
    std::function<std::string()> source;
    {
        std::lock_guard g(seamLock);
        source = accountHomeSource;
    }
    if (source)
        return source();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry;
    struct passwd* found = nullptr;
    // A return of 0 with found still null means that the account has no entry, so both are tested.
    // A home folder that is not absolute counts as none.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    // pw_dir points into buffer; the conversion to std::string copies it before buffer is
    // destroyed.
    return found->pw_dir;
}

void SetAccountHomeSource(std::function<std::string()> source)
{
    std::lock_guard g(seamLock);
    accountHomeSource = std::move(source);
}

TSystemTime GetLocalTime()
{
    std::function<TSystemTime()> source;
    {
        std::lock_guard g(seamLock);
        source = timeSource;
    }
    if (source)
        return source();
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // Taken from the same now as secs, so that the milliseconds belong to the second they are
    // returned with.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    // tm counts years from 1900 and months from 0, so both are shifted: 124 and 0 become 2024 and
    // 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms)};
}

void SetLocalTimeSource(std::function<TSystemTime()> source)
{
    std::lock_guard g(seamLock);
    timeSource = std::move(source);
}

void Sleep(unsigned milliseconds)
{
    std::function<void(unsigned)> handler;
    {
        std::lock_guard g(seamLock);
        handler = sleepHandler;
    }
    // The handler replaces the wait entirely; the thread sleeps only when none is set.
    if (handler)
        handler(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepHandler(std::function<void(unsigned)> handler)
{
    std::lock_guard g(seamLock);
    sleepHandler = std::move(handler);
}
