#pragma once

#include <string>
#include <string_view>
#include <vector>

// Turns the Oracle SQL that the workstation sends into SQL that SQLite runs: the schema prefix, empty
// strings as null, Oracle's null ordering, rownum limits and the hierarchical query (START WITH, CONNECT BY,
// ORDER SIBLINGS BY, LEVEL). Text the server would refuse raises its OraError; Oracle forms the emulator
// does not run raise ORA-03001.
namespace orawsv {

// A query of the query service: one SELECT, no statement separator.
std::string TranslateQuery(std::string_view oracleSql, std::string_view schema);

struct StatementStep {
  bool commit = false;        // a COMMIT of the block
  std::string sql;            // a DML statement otherwise
  bool returnsValue = false;  // its RETURNING ... INTO :1 became SQLite's RETURNING
};

struct StatementPlan {
  bool block = false;  // an anonymous block (BEGIN ... END;) rather than one statement
  std::vector<StatementStep> steps;
};

// The text of an EXECUTE_IMMEDIATE call: one DML statement, or a block of DML statements and COMMITs.
StatementPlan TranslateStatement(std::string_view text, std::string_view schema);

}  // namespace orawsv
