#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

// Errors as the database server reports them: a list of numbered entries, the first one the cause.
namespace orawsv {

struct OraErrorEntry {
  std::string number;   // "ORA-00942"
  std::string message;  // "table or view does not exist"
};

class OraError : public std::exception {
 public:
  OraError(std::string number, std::string message);
  explicit OraError(std::vector<OraErrorEntry> entries);

  const std::vector<OraErrorEntry>& Entries() const { return entries_; }
  const std::string& Number() const { return entries_.front().number; }
  // Adds an entry of the call stack behind the cause (ORA-06512 "at line 1", ...).
  void AddStackLine(std::string where);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  void Describe();

  std::vector<OraErrorEntry> entries_;
  std::string text_;
};

// The server's error for a message of the SQL engine. A message that already starts with "ORA-nnnnn: "
// (raised by the emulator's own functions and triggers) is taken as it stands.
OraError OraErrorFromSqlite(std::string_view message);

}  // namespace orawsv
