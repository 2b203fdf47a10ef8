#include "OraError.h"

#include <cctype>
#include <cstdio>

#include "TextCodec.h"

namespace orawsv {
namespace {

bool IsOraPrefixed(std::string_view message)
{
  if (message.size() < 11 || message.substr(0, 4) != "ORA-") return false;
  for (std::size_t i = 4; i < 9; ++i)
    if (!std::isdigit(static_cast<unsigned char>(message[i]))) return false;
  return message[9] == ':' && message[10] == ' ';
}

bool Take(std::string_view message, std::string_view prefix, std::string& rest)
{
  if (message.substr(0, prefix.size()) != prefix) return false;
  rest = std::string(message.substr(prefix.size()));
  return true;
}

// "a.b" as Oracle names it in messages: "A"."B".
std::string QuotedName(std::string_view name)
{
  std::string out = "\"";
  for (char c : UpperAscii(name)) {
    if (c == '.')
      out += "\".\"";
    else if (c != '"')
      out += c;
  }
  return out + "\"";
}

}  // namespace

OraError::OraError(std::string number, std::string message)
    : entries_{{std::move(number), std::move(message)}}
{
  Describe();
}

OraError::OraError(std::vector<OraErrorEntry> entries) : entries_(std::move(entries))
{
  if (entries_.empty()) entries_.push_back({"ORA-20000", "unknown error"});
  Describe();
}

void OraError::AddStackLine(std::string where)
{
  entries_.push_back({"ORA-06512", std::move(where)});
  Describe();
}

void OraError::Describe()
{
  text_.clear();
  for (const auto& entry : entries_) {
    if (!text_.empty()) text_ += "\n";
    text_ += entry.number + ": " + entry.message;
  }
}

OraError OraErrorFromSqlite(std::string_view message)
{
  if (IsOraPrefixed(message)) return OraError(std::string(message.substr(0, 9)), std::string(message.substr(11)));
  std::string rest;
  if (Take(message, "no such table: ", rest) || Take(message, "no such view: ", rest))
    return OraError("ORA-00942", "table or view does not exist");
  if (Take(message, "no such column: ", rest) || Take(message, "no such function: ", rest))
    return OraError("ORA-00904", QuotedName(rest) + ": invalid identifier");
  if (message.find("has no column named ") != std::string_view::npos) {
    const auto at = message.find("has no column named ");
    return OraError("ORA-00904", QuotedName(message.substr(at + 20)) + ": invalid identifier");
  }
  if (Take(message, "ambiguous column name: ", rest)) return OraError("ORA-00918", "column ambiguously defined");
  if (Take(message, "wrong number of arguments to function ", rest))
    return OraError("ORA-00909", "invalid number of arguments");
  if (message == "incomplete input") return OraError("ORA-00921", "unexpected end of SQL command");
  if (message.find("syntax error") != std::string_view::npos)
    return OraError("ORA-00933", "SQL command not properly ended");
  if (Take(message, "UNIQUE constraint failed: ", rest) || Take(message, "PRIMARY KEY constraint failed: ", rest))
    return OraError("ORA-00001", "unique constraint (" + UpperAscii(rest) + ") violated");
  if (Take(message, "NOT NULL constraint failed: ", rest))
    return OraError("ORA-01400", "cannot insert NULL into (" + QuotedName(rest) + ")");
  if (message.find("FOREIGN KEY constraint failed") != std::string_view::npos)
    return OraError("ORA-02291", "integrity constraint violated - parent key not found");
  int values = 0;
  int columns = 0;
  const std::string text(message);
  const auto columnsBut = text.find(" columns but ");
  if (std::sscanf(text.c_str(), "%d values for %d columns", &values, &columns) == 2 ||
      (columnsBut != std::string::npos && text.rfind(" has ", columnsBut) != std::string::npos &&
       std::sscanf(text.c_str() + text.rfind(" has ", columnsBut), " has %d columns but %d values", &columns, &values) == 2))
    return values < columns ? OraError("ORA-00947", "not enough values") : OraError("ORA-00913", "too many values");
  if (message.find("sub-select returns") != std::string_view::npos) return OraError("ORA-00913", "too many values");
  if (message.find("because it is a view") != std::string_view::npos)
    return OraError("ORA-01732", "data manipulation operation not legal on this view");
  if (message == "datatype mismatch") return OraError("ORA-00932", "inconsistent datatypes");
  if (message == "string or blob too big") return OraError("ORA-01489", "result of string concatenation is too long");
  if (message == "interrupted") return OraError("ORA-01013", "user requested cancel of current operation");
  if (message == "not authorized" || message.find("is prohibited") != std::string_view::npos)
    return OraError("ORA-01031", "insufficient privileges");
  if (message.find("database is locked") != std::string_view::npos ||
      message.find("database table is locked") != std::string_view::npos)
    return OraError("ORA-00054", "resource busy and acquire with NOWAIT specified or timeout expired");
  // Anything else is an error of the emulator's own SQL engine; its text helps more than a guessed number.
  return OraError("ORA-20000", "emulator: " + std::string(message));
}

}  // namespace orawsv
