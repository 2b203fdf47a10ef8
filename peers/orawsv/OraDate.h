#pragma once

#include <optional>
#include <string>
#include <string_view>

// Oracle DATE values and their format models (TO_DATE, TO_CHAR, the session's default date format).
// The database keeps a date as the text "YYYY-MM-DD HH:MM:SS".
namespace orawsv {

struct OraDate {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

enum class DateLanguage { American, Russian };

// The session's date settings, taken from the server language ("AMERICAN_AMERICA.AL32UTF8").
struct DateSettings {
  DateLanguage language = DateLanguage::American;
  std::string defaultFormat = "DD-MON-RR";
};
DateSettings DateSettingsOfLanguage(std::string_view serverLanguage);

std::optional<OraDate> ParseStoredDate(std::string_view text);
std::string StoredDateText(const OraDate& date);

// Both throw OraError with the server's error numbers (ORA-01843 not a valid month, ...).
OraDate ParseDate(std::string_view text, std::string_view format, DateLanguage language);
std::string FormatDate(const OraDate& date, std::string_view format, DateLanguage language);

}  // namespace orawsv
