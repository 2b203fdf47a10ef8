#pragma once
// Run-time helpers in the shape the program's code expects. Texts are UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

// --- numbers and texts -------------------------------------------------------
std::string IntToStr(int64_t value);
int StrToInt(const std::string& text);            // raises EConvertError
int StrToIntDef(const std::string& text, int fallback);
bool TryStrToInt(const std::string& text, int& value);
int64_t StrToInt64(const std::string& text);      // raises EConvertError
std::string FloatToStr(double value);             // shortest text that reads back exactly
double StrToFloat(const std::string& text);       // raises EConvertError
bool TryStrToFloat(const std::string& text, double& value);

std::string Trim(std::string_view text);          // blanks and control characters
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1 };
// Case-sensitive; the first occurrence unless rfReplaceAll.
std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          unsigned flags = rfNone);

std::string UpperCase(std::string_view text);     // ASCII letters only
std::string LowerCase(std::string_view text);
std::string AnsiUpperCase(std::string_view text); // every letter that has a case
std::string AnsiLowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b); // ignoring case of every letter

std::string FormatImpl(const char* format, ...);
namespace detail {
inline const char* FormatArg(const std::string& s) { return s.c_str(); }
template <class T> T FormatArg(T v) { return v; }
}
// printf-style formatting; std::string arguments are passed as texts.
template <class... A> std::string Format(const char* format, const A&... args)
{
    return FormatImpl(format, detail::FormatArg(args)...);
}

// --- files and folders ("/" separates) ----------------------------------------
constexpr char PathDelim = '/';
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with the trailing "/"
std::string ExtractFileDir(const std::string& path);   // without it
std::string ExtractFileExt(const std::string& path);   // with the dot
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool CreateDir(const std::string& path);               // one level, mode 0700; the parent must exist
bool DeleteFile(const std::string& path);
std::string TempFolder();                              // with the trailing "/"

// Whole-file helpers; they raise EFOpenError / EFCreateError. A file they create
// is readable by its owner alone (0600).
std::string LoadFileBytes(const std::string& path);
void SaveFileBytes(const std::string& path, std::string_view bytes);

std::string GetEnvironmentVariable(const std::string& name);

// The running executable's full path; tests may put in another one.
std::string ExecutablePath();
void SetExecutablePath(const std::string& path);

// The home folder of the account running the program, from the user database
// (not the environment); empty when the account has none. Tests may put in another one.
std::string AccountHomeFolder();
void SetAccountHomeSource(std::function<std::string()> source);

// --- time and waiting ---------------------------------------------------------
struct TSystemTime {
    int Year, Month, Day, Hour, Minute, Second, Milliseconds;
};
TSystemTime GetLocalTime();
// Tests put in a fixed clock; an empty function restores the system clock.
void SetLocalTimeSource(std::function<TSystemTime()> source);

void Sleep(unsigned milliseconds);
// Tests make waiting free; an empty function restores real sleeping.
void SetSleepHandler(std::function<void(unsigned)> handler);
