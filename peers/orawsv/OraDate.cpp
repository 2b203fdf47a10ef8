#include "OraDate.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

#include "OraError.h"
#include "TextCodec.h"

namespace orawsv {
namespace {

const char* const kEnglishMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                      "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kRussianMonths[] = {"ЯНВАРЬ", "ФЕВРАЛЬ", "МАРТ",     "АПРЕЛЬ",  "МАЙ",    "ИЮНЬ",
                                      "ИЮЛЬ",   "АВГУСТ",  "СЕНТЯБРЬ", "ОКТЯБРЬ", "НОЯБРЬ", "ДЕКАБРЬ"};
const char* const kRussianShort[] = {"ЯНВ", "ФЕВ", "МАР", "АПР", "МАЙ", "ИЮН", "ИЮЛ", "АВГ", "СЕН", "ОКТ", "НОЯ", "ДЕК"};

enum class Element { Literal, Year4, Year2, RoundYear2, Month, MonthShort, MonthName, Day, Hour24, Hour12, Minute, Second };

struct FormatPart {
  Element element = Element::Literal;
  std::string text;  // the literal, or the element as written (its letter case matters for month names)
};

std::size_t CharacterCount(std::string_view utf8)
{
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// Splits a format model into its elements; an unknown element is ORA-01821.
std::vector<FormatPart> ParseFormat(std::string_view format)
{
  static const struct {
    const char* name;
    Element element;
  } kElements[] = {{"YYYY", Element::Year4},   {"RRRR", Element::Year4},  {"HH24", Element::Hour24},
                   {"HH12", Element::Hour12},  {"MONTH", Element::MonthName}, {"MON", Element::MonthShort},
                   {"YY", Element::Year2},     {"RR", Element::RoundYear2}, {"MM", Element::Month},
                   {"DD", Element::Day},       {"HH", Element::Hour12},   {"MI", Element::Minute},
                   {"SS", Element::Second}};
  std::vector<FormatPart> parts;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '"') {
      const std::size_t end = format.find('"', i + 1);
      if (end == std::string_view::npos) throw OraError("ORA-01821", "date format not recognized");
      parts.push_back({Element::Literal, std::string(format.substr(i + 1, end - i - 1))});
      i = end + 1;
      continue;
    }
    if (std::string_view(" -/,.;:").find(c) != std::string_view::npos) {
      parts.push_back({Element::Literal, std::string(1, c)});
      ++i;
      continue;
    }
    bool found = false;
    for (const auto& candidate : kElements) {
      if (StartsWithNoCase(format.substr(i), candidate.name)) {
        const std::size_t length = std::string_view(candidate.name).size();
        parts.push_back({candidate.element, std::string(format.substr(i, length))});
        i += length;
        found = true;
        break;
      }
    }
    if (!found) throw OraError("ORA-01821", "date format not recognized");
  }
  return parts;
}

int DaysInMonth(int year, int month)
{
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

std::tm LocalNow()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Month names in the letter case of the element as written: MON, Mon or mon.
std::string CasedName(std::string_view name, std::string_view written)
{
  const bool upperFirst = !written.empty() && std::isupper(static_cast<unsigned char>(written[0]));
  const bool upperRest = written.size() > 1 && std::isupper(static_cast<unsigned char>(written[1]));
  if (upperFirst && upperRest) return UpperUtf8(name);
  const std::string lower = LowerUtf8(name);
  if (!upperFirst) return lower;
  const std::size_t firstLength = (static_cast<unsigned char>(lower[0]) < 0x80) ? 1 : 2;
  return UpperUtf8(lower.substr(0, firstLength)) + lower.substr(firstLength);
}

std::string MonthName(int month, bool abbreviated, DateLanguage language)
{
  if (language == DateLanguage::Russian) return abbreviated ? kRussianShort[month - 1] : kRussianMonths[month - 1];
  const std::string full = kEnglishMonths[month - 1];
  return abbreviated ? full.substr(0, 3) : full;
}

std::string TwoDigits(int value)
{
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

bool IsPunctuation(char c) { return std::ispunct(static_cast<unsigned char>(c)) || c == ' '; }

class InputReader {
 public:
  explicit InputReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  std::string_view Rest() const { return text_.substr(pos_); }
  void Skip(std::size_t count) { pos_ += count; }

  int Number(std::size_t maxDigits)
  {
    while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    if (AtEnd()) throw OraError("ORA-01840", "input value not long enough for date format");
    std::size_t digits = 0;
    int value = 0;
    while (!AtEnd() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
      ++digits;
    }
    if (digits == 0) throw OraError("ORA-01858", "a non-numeric character was found where a numeric was expected");
    return value;
  }

  // A separator of the format matches any punctuation of the input, or none before a digit.
  void Separator()
  {
    if (AtEnd()) return;
    if (IsPunctuation(text_[pos_])) {
      ++pos_;
      return;
    }
    if (!std::isdigit(static_cast<unsigned char>(text_[pos_])))
      throw OraError("ORA-01861", "literal does not match format string");
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int MonthFromName(InputReader& input, DateLanguage language)
{
  const std::string rest = UpperUtf8(input.Rest());
  for (int month = 1; month <= 12; ++month) {
    // Full names first, so that "MAYBE" never reads as May and "MARCH" is taken whole.
    for (const bool shortName : {false, true}) {
      for (const DateLanguage candidate : {language, DateLanguage::American}) {
        const std::string name = MonthName(month, shortName, candidate);
        if (rest.compare(0, name.size(), name) == 0) {
          input.Skip(name.size());
          return month;
        }
      }
    }
  }
  throw OraError("ORA-01843", "not a valid month");
}

}  // namespace

DateSettings DateSettingsOfLanguage(std::string_view serverLanguage)
{
  DateSettings settings;
  const std::string upper = UpperAscii(serverLanguage);
  if (upper.rfind("RUSSIAN", 0) == 0) settings.language = DateLanguage::Russian;
  const auto underscore = upper.find('_');
  const auto dot = upper.find('.');
  const std::string territory =
      underscore == std::string::npos ? "" : upper.substr(underscore + 1, dot == std::string::npos ? std::string::npos : dot - underscore - 1);
  if (territory == "RUSSIA") settings.defaultFormat = "DD.MM.RR";
  return settings;
}

std::optional<OraDate> ParseStoredDate(std::string_view text)
{
  if (text.size() != 19) return std::nullopt;
  static const char kPattern[] = "dddd-dd-dd dd:dd:dd";
  for (std::size_t i = 0; i < 19; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i]));
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  OraDate date{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return std::nullopt;
  return date;
}

std::string StoredDateText(const OraDate& date)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, date.hour,
                date.minute, date.second);
  return buffer;
}

OraDate ParseDate(std::string_view text, std::string_view format, DateLanguage language)
{
  const std::vector<FormatPart> parts = ParseFormat(format);
  const std::tm now = LocalNow();
  OraDate date;
  date.year = now.tm_year + 1900;
  date.month = now.tm_mon + 1;
  date.day = 1;
  bool twelveHour = false;

  InputReader input(text);
  for (const FormatPart& part : parts) {
    switch (part.element) {
      case Element::Literal:
        if (part.text.size() == 1 && IsPunctuation(part.text[0]))
          input.Separator();
        else if (StartsWithNoCase(input.Rest(), part.text))
          input.Skip(part.text.size());
        else
          throw OraError("ORA-01861", "literal does not match format string");
        break;
      case Element::Year4: date.year = input.Number(4); break;
      case Element::Year2: date.year = (now.tm_year + 1900) / 100 * 100 + input.Number(2); break;
      case Element::RoundYear2: {
        const int yy = input.Number(2);
        const int current = now.tm_year + 1900;
        int century = current / 100 * 100;
        if (current % 100 < 50 && yy >= 50) century -= 100;
        if (current % 100 >= 50 && yy < 50) century += 100;
        date.year = century + yy;
        break;
      }
      case Element::Month: date.month = input.Number(2); break;
      case Element::MonthShort: date.month = MonthFromName(input, language); break;
      case Element::MonthName: date.month = MonthFromName(input, language); break;
      case Element::Day: date.day = input.Number(2); break;
      case Element::Hour24: date.hour = input.Number(2); break;
      case Element::Hour12:
        date.hour = input.Number(2);
        twelveHour = true;
        break;
      case Element::Minute: date.minute = input.Number(2); break;
      case Element::Second: date.second = input.Number(2); break;
    }
  }
  while (!input.AtEnd() && input.Rest()[0] == ' ') input.Skip(1);
  if (!input.AtEnd()) throw OraError("ORA-01830", "date format picture ends before converting entire input string");

  if (date.year < 1 || date.year > 9999)
    throw OraError("ORA-01841", "(full) year must be between -4713 and +9999, and not be 0");
  if (date.month < 1 || date.month > 12) throw OraError("ORA-01843", "not a valid month");
  if (date.day < 1 || date.day > DaysInMonth(date.year, date.month))
    throw OraError("ORA-01847", "day of month must be between 1 and last day of month");
  if (twelveHour && (date.hour < 1 || date.hour > 12)) throw OraError("ORA-01849", "hour must be between 1 and 12");
  if (date.hour > 23) throw OraError("ORA-01850", "hour must be between 0 and 23");
  if (date.minute > 59) throw OraError("ORA-01851", "minutes must be between 0 and 59");
  if (date.second > 59) throw OraError("ORA-01852", "seconds must be between 0 and 59");
  return date;
}

std::string FormatDate(const OraDate& date, std::string_view format, DateLanguage language)
{
  std::string out;
  for (const FormatPart& part : ParseFormat(format)) {
    switch (part.element) {
      case Element::Literal: out += part.text; break;
      case Element::Year4: {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04d", date.year);
        out += buffer;
        break;
      }
      case Element::Year2:
      case Element::RoundYear2: out += TwoDigits(date.year); break;
      case Element::Month: out += TwoDigits(date.month); break;
      case Element::MonthShort: out += CasedName(MonthName(date.month, true, language), part.text); break;
      case Element::MonthName: {
        std::string name = CasedName(MonthName(date.month, false, language), part.text);
        const std::size_t width = language == DateLanguage::Russian ? 8 : 9;
        for (std::size_t n = CharacterCount(name); n < width; ++n) name += ' ';
        out += name;
        break;
      }
      case Element::Day: out += TwoDigits(date.day); break;
      case Element::Hour24: out += TwoDigits(date.hour); break;
      case Element::Hour12: out += TwoDigits(date.hour % 12 == 0 ? 12 : date.hour % 12); break;
      case Element::Minute: out += TwoDigits(date.minute); break;
      case Element::Second: out += TwoDigits(date.second); break;
    }
  }
  return out;
}

}  // namespace orawsv
