#include "OracleSql.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "OraError.h"
#include "TextCodec.h"

namespace orawsv {
namespace {

enum class Kind { Word, Quoted, String, Number, Bind, Symbol };

struct Token {
  Kind kind;
  std::string text;
};

using Tokens = std::vector<Token>;

// Deeper trees than this are taken for a loop in the data; the query must never run away.
constexpr int kMaxTreeDepth = 1000;

OraError Unimplemented() { return OraError("ORA-03001", "unimplemented feature"); }

bool IsWord(const Token& t, std::string_view word) { return t.kind == Kind::Word && EqualsNoCase(t.text, word); }
bool IsSymbol(const Token& t, std::string_view symbol) { return t.kind == Kind::Symbol && t.text == symbol; }
bool IsName(const Token& t) { return t.kind == Kind::Word || t.kind == Kind::Quoted; }

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

// ---- tokens ----------------------------------------------------------------------------------------------

Tokens Tokenize(std::string_view sql)
{
  Tokens tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  int depth = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) throw OraError("ORA-01742", "comment not properly terminated");
      i = end + 2;
    } else if (c == '\'') {
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n) throw OraError("ORA-01756", "quoted string not properly terminated");
        if (sql[j] == '\'') {
          if (j + 1 < n && sql[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      tokens.push_back({Kind::String, std::string(sql.substr(i, j + 1 - i))});
      i = j + 1;
    } else if (c == '"') {
      const std::size_t end = sql.find('"', i + 1);
      if (end == std::string_view::npos) throw OraError("ORA-01740", "missing double quote in identifier");
      if (end == i + 1) throw OraError("ORA-01741", "illegal zero-length identifier");
      tokens.push_back({Kind::Quoted, std::string(sql.substr(i, end + 1 - i))});
      i = end + 1;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      std::size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
      if (j < n && sql[j] == '.') {
        ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
      }
      if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
        if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
          j = k;
          while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
        }
      }
      tokens.push_back({Kind::Number, std::string(sql.substr(i, j - i))});
      i = j;
    } else if (std::isalpha(c) || c >= 0x80) {
      std::size_t j = i;
      while (j < n && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      tokens.push_back({Kind::Word, std::string(sql.substr(i, j - i))});
      i = j;
    } else if (c == ':' && i + 1 < n && IsWordChar(static_cast<unsigned char>(sql[i + 1]))) {
      std::size_t j = i + 1;
      while (j < n && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      tokens.push_back({Kind::Bind, std::string(sql.substr(i, j - i))});
      i = j;
    } else {
      static const char* const kPairs[] = {"<=", ">=", "<>", "!=", "^=", "||", ":=", "=>"};
      bool pair = false;
      for (const char* p : kPairs) {
        if (sql.substr(i, 2) == p) {
          tokens.push_back({Kind::Symbol, p});
          i += 2;
          pair = true;
          break;
        }
      }
      if (pair) continue;
      if (std::string_view("(),;.+-*/=<>").find(static_cast<char>(c)) == std::string_view::npos)
        throw OraError("ORA-00911", "invalid character");
      if (c == '(') ++depth;
      if (c == ')' && --depth < 0) throw OraError("ORA-00933", "SQL command not properly ended");
      tokens.push_back({Kind::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  if (depth > 0) throw OraError("ORA-00907", "missing right parenthesis");
  return tokens;
}

std::string Join(const Tokens& tokens)
{
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    // Oracle names may hold $ and #, which SQLite reads only inside quotes.
    if (t.kind == Kind::Word && t.text.find_first_of("$#") != std::string::npos)
      out += "\"" + UpperAscii(t.text) + "\"";
    else
      out += t.text;
  }
  return out;
}

std::string Join(const Tokens& tokens, std::size_t first, std::size_t last)
{
  return Join(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.begin() + static_cast<std::ptrdiff_t>(last)));
}

// Depth of each token in parentheses; a parenthesis has the depth outside it.
std::vector<int> Depths(const Tokens& tokens)
{
  std::vector<int> depths(tokens.size());
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], ")")) --depth;
    depths[i] = depth;
    if (IsSymbol(tokens[i], "(")) ++depth;
  }
  return depths;
}

// ---- simple rewrites -------------------------------------------------------------------------------------

void StripSchema(Tokens& tokens, std::string_view schema)
{
  const std::string upper = UpperAscii(schema);
  Tokens out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const bool isSchema = (t.kind == Kind::Word && EqualsNoCase(t.text, upper)) ||
                          (t.kind == Kind::Quoted && t.text == "\"" + upper + "\"");
    const bool qualifies = i + 2 < tokens.size() && IsSymbol(tokens[i + 1], ".") && IsName(tokens[i + 2]);
    const bool afterDot = i > 0 && IsSymbol(tokens[i - 1], ".");
    if (isSchema && qualifies && !afterDot) {
      ++i;  // the dot goes with the schema name
      continue;
    }
    out.push_back(t);
  }
  tokens.swap(out);
}

// In Oracle the empty string literal is null. Next to || it stays a string: there null would swallow the rest.
void EmptyStringsToNull(Tokens& tokens)
{
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::String || tokens[i].text != "''") continue;
    const bool concatenated = (i > 0 && IsSymbol(tokens[i - 1], "||")) ||
                              (i + 1 < tokens.size() && IsSymbol(tokens[i + 1], "||"));
    if (!concatenated) tokens[i] = {Kind::Word, "NULL"};
  }
}

bool EndsOrderTerms(const Token& t)
{
  static const char* const kWords[] = {"LIMIT", "OFFSET", "FETCH", "UNION", "INTERSECT", "EXCEPT", "MINUS", "FOR"};
  if (IsSymbol(t, ")") || IsSymbol(t, ";")) return true;
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return IsWord(t, w); });
}

// Oracle sorts nulls as the largest value: last ascending, first descending; SQLite does the opposite.
void AddOracleNullOrdering(Tokens& tokens)
{
  const std::vector<int> depths = Depths(tokens);
  Tokens out;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const bool order = IsWord(tokens[i], "ORDER") && i + 1 < tokens.size();
    std::size_t termsStart = 0;
    if (order && IsWord(tokens[i + 1], "BY"))
      termsStart = i + 2;
    else if (order && i + 2 < tokens.size() && IsWord(tokens[i + 1], "SIBLINGS") && IsWord(tokens[i + 2], "BY"))
      termsStart = i + 3;
    if (termsStart == 0) {
      out.push_back(tokens[i++]);
      continue;
    }
    for (std::size_t k = i; k < termsStart; ++k) out.push_back(tokens[k]);
    const int depth = depths[i];
    std::size_t end = termsStart;
    while (end < tokens.size() && depths[end] >= depth && !(depths[end] == depth && EndsOrderTerms(tokens[end]))) ++end;
    std::size_t termStart = termsStart;
    for (std::size_t k = termsStart; k <= end; ++k) {
      if (k < end && !(depths[k] == depth && IsSymbol(tokens[k], ","))) continue;
      const std::size_t length = k - termStart;
      bool hasNulls = length >= 2 && IsWord(tokens[k - 2], "NULLS");
      for (std::size_t m = termStart; m < k; ++m) out.push_back(tokens[m]);
      if (!hasNulls && length > 0)
        out.push_back({Kind::Word, IsWord(tokens[k - 1], "DESC") ? "NULLS FIRST" : "NULLS LAST"});
      if (k < end) out.push_back(tokens[k]);
      termStart = k + 1;
    }
    i = end;
  }
  tokens.swap(out);
}

// ---- rownum ----------------------------------------------------------------------------------------------

bool EndsCondition(const Token& t)
{
  static const char* const kWords[] = {"AND",   "OR",    "GROUP",   "ORDER", "HAVING", "UNION", "INTERSECT",
                                       "EXCEPT", "MINUS", "START",  "CONNECT", "LIMIT", "FETCH", "FOR"};
  if (IsSymbol(t, ")")) return true;
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return IsWord(t, w); });
}

std::optional<long long> IntegerOf(const Token& t)
{
  if (t.kind != Kind::Number || t.text.find_first_not_of("0123456789") != std::string::npos || t.text.size() > 12)
    return std::nullopt;
  return std::stoll(t.text);
}

// Oracle numbers rows as it finds them, before any sorting or grouping; a LIMIT acts after them. So a limit
// is taken only in a plain block, where both mean the same.
void CheckPlainBlock(const Tokens& tokens, const std::vector<int>& depths, std::size_t first, std::size_t last, int depth)
{
  static const char* const kWords[] = {"ORDER", "GROUP", "HAVING", "DISTINCT", "UNIQUE", "UNION", "INTERSECT",
                                       "EXCEPT", "MINUS", "COUNT",  "SUM",    "AVG",   "MIN",      "MAX"};
  if (!(IsWord(tokens[first], "SELECT") || IsWord(tokens[first], "WITH"))) throw Unimplemented();
  for (std::size_t k = first; k < last; ++k)
    if (depths[k] == depth && std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return IsWord(tokens[k], w); }))
      throw Unimplemented();
}

void TranslateRownum(Tokens& tokens)
{
  for (;;) {
    const auto found = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return IsWord(t, "ROWNUM"); });
    if (found == tokens.end()) return;
    const std::size_t i = static_cast<std::size_t>(found - tokens.begin());
    const std::vector<int> depths = Depths(tokens);
    const int depth = depths[i];
    std::size_t first = 0;
    std::size_t last = tokens.size();
    if (depth > 0) {
      first = i;
      while (!(IsSymbol(tokens[first - 1], "(") && depths[first - 1] == depth - 1)) --first;
      last = i;
      while (!(IsSymbol(tokens[last], ")") && depths[last] == depth - 1)) ++last;
    }
    auto opensCondition = [&](std::size_t k) {
      return k >= first && k < last && depths[k] == depth && (IsWord(tokens[k], "WHERE") || IsWord(tokens[k], "AND"));
    };
    auto closesCondition = [&](std::size_t k) { return k >= last || (depths[k] == depth && EndsCondition(tokens[k])); };

    std::optional<long long> limit;
    std::size_t replaceAt = 0;
    // rownum op n, or n op rownum with the operator turned round
    if (opensCondition(i - 1) && i + 2 < last && closesCondition(i + 3)) {
      const auto n = IntegerOf(tokens[i + 2]);
      const std::string& op = tokens[i + 1].text;
      if (n && tokens[i + 1].kind == Kind::Symbol) {
        if (op == "=") limit = *n == 1 ? 1 : 0;
        if (op == "<") limit = std::max(0LL, *n - 1);
        if (op == "<=") limit = std::max(0LL, *n);
      }
      replaceAt = i;
    } else if (i >= 3 && opensCondition(i - 3) && closesCondition(i + 1)) {
      const auto n = IntegerOf(tokens[i - 2]);
      const std::string& op = tokens[i - 1].text;
      if (n && tokens[i - 1].kind == Kind::Symbol) {
        if (op == "=") limit = *n == 1 ? 1 : 0;
        if (op == ">") limit = std::max(0LL, *n - 1);
        if (op == ">=") limit = std::max(0LL, *n);
      }
      replaceAt = i - 2;
    }
    if (!limit) throw Unimplemented();
    CheckPlainBlock(tokens, depths, first, last, depth);

    tokens[replaceAt] = {Kind::Number, "1"};
    tokens[replaceAt + 1] = {Kind::Symbol, "="};
    tokens[replaceAt + 2] = {Kind::Number, "1"};
    if (last >= 2 && IsWord(tokens[last - 2], "LIMIT") && tokens[last - 1].kind == Kind::Number) {
      const long long earlier = std::stoll(tokens[last - 1].text);
      tokens[last - 1].text = std::to_string(std::min(earlier, *limit));
    } else {
      const Tokens clause{{Kind::Word, "LIMIT"}, {Kind::Number, std::to_string(*limit)}};
      tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(last), clause.begin(), clause.end());
    }
  }
}

// ---- hierarchical query ----------------------------------------------------------------------------------

bool IsConditionKeyword(const Token& t)
{
  static const char* const kWords[] = {"AND",  "OR",   "NOT",  "NULL", "IS",   "IN",     "LIKE",  "BETWEEN",
                                       "ESCAPE", "CASE", "WHEN", "THEN", "ELSE", "END",  "EXISTS", "PRIOR",
                                       "LEVEL", "NOCYCLE", "ANY", "ALL", "SOME", "TRUE", "FALSE"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return IsWord(t, w); });
}

struct Clause {
  std::size_t first = 0;  // the first token after the clause's keywords
  std::size_t last = 0;
  bool present = false;
};

// A column reference at k: name, or qualifier.name; answers its length in tokens (0 for none).
std::size_t ColumnRefLength(const Tokens& t, std::size_t k, std::size_t last)
{
  if (k >= last || !IsName(t[k]) || IsConditionKeyword(t[k])) return 0;
  if (k + 2 < last && IsSymbol(t[k + 1], ".") && IsName(t[k + 2])) return 3;
  if (k + 1 < last && (IsSymbol(t[k + 1], "(") || IsSymbol(t[k + 1], "."))) return 0;
  return 1;
}

std::string LastName(const Tokens& t, std::size_t k, std::size_t length) { return t[k + length - 1].text; }

Tokens TranslateHierarchy(const Tokens& t)
{
  const std::vector<int> depths = Depths(t);
  std::optional<std::size_t> from, where, start, connect, order;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const bool next = k + 1 < t.size();
    const bool startWith = next && IsWord(t[k], "START") && IsWord(t[k + 1], "WITH");
    const bool connectBy = next && IsWord(t[k], "CONNECT") && IsWord(t[k + 1], "BY");
    if ((startWith || connectBy) && depths[k] > 0) throw Unimplemented();
    if (depths[k] != 0) continue;
    if (IsWord(t[k], "FROM") && !from) from = k;
    if (IsWord(t[k], "WHERE") && !where) where = k;
    if (startWith) start = k;
    if (connectBy) connect = k;
    if (IsWord(t[k], "ORDER")) order = k;
    if (IsWord(t[k], "GROUP") || IsWord(t[k], "HAVING") || IsWord(t[k], "UNION") || IsWord(t[k], "INTERSECT") ||
        IsWord(t[k], "MINUS") || IsWord(t[k], "EXCEPT"))
      if (connect || start) throw Unimplemented();
  }
  if (!connect) {
    if (start) throw OraError("ORA-01788", "CONNECT BY clause required in this query block");
    return t;
  }
  if (!IsWord(t[0], "SELECT") || !from) throw Unimplemented();

  // Clause boundaries: each clause runs to the next clause keyword.
  std::vector<std::size_t> starts{*from};
  for (const auto& p : {where, start, connect, order})
    if (p) starts.push_back(*p);
  std::sort(starts.begin(), starts.end());
  auto clauseOf = [&](std::optional<std::size_t> at, std::size_t keywordLength) {
    Clause c;
    if (!at) return c;
    c.present = true;
    c.first = *at + keywordLength;
    const auto next = std::upper_bound(starts.begin(), starts.end(), *at);
    c.last = next == starts.end() ? t.size() : *next;
    return c;
  };
  const Clause fromClause = clauseOf(from, 1);
  const Clause whereClause = clauseOf(where, 1);
  const Clause startClause = clauseOf(start, 2);
  Clause connectClause = clauseOf(connect, 2);
  Clause orderClause;
  bool siblings = false;
  if (order) {
    siblings = *order + 1 < t.size() && IsWord(t[*order + 1], "SIBLINGS");
    orderClause = clauseOf(order, siblings ? 3 : 2);
    if (orderClause.first > t.size() || !IsWord(t[orderClause.first - 1], "BY")) throw Unimplemented();
  }
  if (where && (*where > *connect || (start && *where > *start))) throw Unimplemented();

  // FROM: one table or view, with an optional alias.
  const std::size_t fromLength = fromClause.last - fromClause.first;
  if (fromLength < 1 || fromLength > 2 || !IsName(t[fromClause.first]) ||
      (fromLength == 2 && (!IsName(t[fromClause.first + 1]) || IsConditionKeyword(t[fromClause.first + 1]))))
    throw Unimplemented();
  const std::string table = Join(t, fromClause.first, fromClause.first + 1);
  const std::string alias = fromLength == 2 ? t[fromClause.first + 1].text : table;

  bool noCycle = false;
  if (connectClause.first < connectClause.last && IsWord(t[connectClause.first], "NOCYCLE")) {
    noCycle = true;
    ++connectClause.first;
  }
  if (connectClause.first >= connectClause.last) throw OraError("ORA-00936", "missing expression");

  const std::string parentLevel = "\"__tree\".\"__level\"";

  // CONNECT BY: PRIOR names the parent row, every other column the child row of the table.
  std::string connectSql;
  for (std::size_t k = connectClause.first; k < connectClause.last;) {
    const Token& tok = t[k];
    if (IsWord(tok, "SELECT")) throw Unimplemented();
    std::string fragment;
    if (IsWord(tok, "PRIOR")) {
      const std::size_t length = ColumnRefLength(t, k + 1, connectClause.last);
      if (length == 0) throw Unimplemented();
      fragment = "\"__tree\"." + LastName(t, k + 1, length);
      k += 1 + length;
    } else if (IsWord(tok, "LEVEL")) {
      fragment = "(" + parentLevel + " + 1)";
      ++k;
    } else if (const std::size_t length = ColumnRefLength(t, k, connectClause.last);
               length == 1 && !(k > 0 && IsSymbol(t[k - 1], "."))) {
      fragment = alias + "." + tok.text;
      ++k;
    } else if (length == 3) {
      fragment = Join(t, k, k + 3);
      k += 3;
    } else {
      fragment = Join(t, k, k + 1);
      ++k;
    }
    if (!connectSql.empty()) connectSql += ' ';
    connectSql += fragment;
  }

  // The simple PRIOR a = b form lets the query carry the path of a values and find a row that is its own
  // ancestor, as Oracle does.
  std::optional<std::string> priorColumn;
  {
    const std::size_t f = connectClause.first;
    const std::size_t l = connectClause.last;
    if (IsWord(t[f], "PRIOR")) {
      const std::size_t a = ColumnRefLength(t, f + 1, l);
      if (a > 0 && f + 1 + a < l && IsSymbol(t[f + 1 + a], "=")) {
        const std::size_t b = ColumnRefLength(t, f + 2 + a, l);
        if (b > 0 && f + 2 + a + b == l) priorColumn = LastName(t, f + 1, a);
      }
    } else if (const std::size_t b = ColumnRefLength(t, f, l); b > 0 && f + b + 1 < l && IsSymbol(t[f + b], "=") &&
                                                                IsWord(t[f + b + 1], "PRIOR")) {
      const std::size_t a = ColumnRefLength(t, f + b + 2, l);
      if (a > 0 && f + b + 2 + a == l) priorColumn = LastName(t, f + b + 2, a);
    }
  }

  auto replaceLevel = [&](std::size_t first, std::size_t last, const std::string& level) {
    Tokens part(t.begin() + static_cast<std::ptrdiff_t>(first), t.begin() + static_cast<std::ptrdiff_t>(last));
    for (Token& tok : part)
      if (IsWord(tok, "LEVEL")) tok = {Kind::Quoted, level};
    return part;
  };

  // The select list: LEVEL alone keeps its name.
  Tokens selectList;
  {
    const Tokens items = replaceLevel(1, *from, "\"__level\"");
    const std::vector<int> itemDepths = Depths(items);
    std::size_t itemStart = 0;
    for (std::size_t k = 0; k <= items.size(); ++k) {
      if (k < items.size() && !(itemDepths[k] == 0 && IsSymbol(items[k], ","))) continue;
      const bool levelAlone = k - itemStart == 1 && items[itemStart].text == "\"__level\"";
      for (std::size_t m = itemStart; m < k; ++m) selectList.push_back(items[m]);
      if (levelAlone) {
        selectList.push_back({Kind::Word, "AS"});
        selectList.push_back({Kind::Quoted, "\"LEVEL\""});
      }
      if (k < items.size()) selectList.push_back(items[k]);
      itemStart = k + 1;
    }
  }

  // ORDER SIBLINGS BY sorts the queue of the recursion: the deepest rows first, then the siblings' order.
  std::string queueOrder = "1 DESC";
  if (order && siblings) {
    std::size_t termStart = orderClause.first;
    for (std::size_t k = orderClause.first; k <= orderClause.last; ++k) {
      if (k < orderClause.last && !IsSymbol(t[k], ",")) continue;
      const std::size_t length = ColumnRefLength(t, termStart, k);
      if (length == 0) throw Unimplemented();
      std::string term = LastName(t, termStart, length);
      for (std::size_t m = termStart + length; m < k; ++m) {
        static const char* const kAllowed[] = {"ASC", "DESC", "NULLS", "FIRST", "LAST"};
        if (!std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const char* w) { return IsWord(t[m], w); }))
          throw Unimplemented();
        term += " " + t[m].text;
      }
      queueOrder += ", " + term;
      termStart = k + 1;
    }
  }

  std::string loopTest = parentLevel + " >= " + std::to_string(kMaxTreeDepth);
  std::string pathFirst, pathNext, pathFilter;
  if (priorColumn) {
    const std::string key = "char(1) || quote(" + alias + "." + *priorColumn + ") || char(1)";
    pathFirst = key + " AS \"__path\", ";
    pathNext = "\"__tree\".\"__path\" || quote(" + alias + "." + *priorColumn + ") || char(1), ";
    const std::string seen = "instr(\"__tree\".\"__path\", " + key + ") > 0";
    if (noCycle)
      pathFilter = " AND NOT (" + seen + ")";
    else
      loopTest = "(" + seen + ") OR " + loopTest;
  }

  std::string sql = "WITH RECURSIVE \"__tree\" AS (SELECT 1 AS \"__level\", " + pathFirst + alias + ".* FROM " +
                    table + " " + alias;
  if (startClause.present) sql += " WHERE (" + Join(replaceLevel(startClause.first, startClause.last, "1")) + ")";
  sql += " UNION ALL SELECT " + parentLevel + " + 1, " + pathNext + alias + ".* FROM " + table + " " + alias +
         " JOIN \"__tree\" ON (" + connectSql + ")" + pathFilter + " AND CASE WHEN (" + connectSql +
         ") THEN orawsv_connect_loop(" + loopTest + ") ELSE 0 END = 0 ORDER BY " + queueOrder + ") SELECT " +
         Join(selectList) + " FROM \"__tree\" " + alias;
  if (whereClause.present) sql += " WHERE " + Join(replaceLevel(whereClause.first, whereClause.last, "\"__level\""));
  if (order && !siblings)
    sql += " ORDER BY " + Join(replaceLevel(orderClause.first, orderClause.last, "\"__level\""));
  return Tokenize(sql);
}

// ---- checks and statements -------------------------------------------------------------------------------

void CheckLeftovers(const Tokens& tokens)
{
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (IsWord(tokens[k], "LEVEL")) throw OraError("ORA-01788", "CONNECT BY clause required in this query block");
    if (IsWord(tokens[k], "ROWNUM") || IsWord(tokens[k], "PRIOR") || IsWord(tokens[k], "SIBLINGS"))
      throw Unimplemented();
  }
}

Tokens Prepared(Tokens tokens, std::string_view schema)
{
  StripSchema(tokens, schema);
  EmptyStringsToNull(tokens);
  tokens = TranslateHierarchy(tokens);
  AddOracleNullOrdering(tokens);
  TranslateRownum(tokens);
  CheckLeftovers(tokens);
  return tokens;
}

bool IsDefinitionWord(const Token& t)
{
  static const char* const kWords[] = {"CREATE", "DROP", "ALTER", "TRUNCATE", "GRANT", "REVOKE", "RENAME",
                                       "COMMENT", "ANALYZE", "AUDIT", "PURGE", "FLASHBACK", "LOCK"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return IsWord(t, w); });
}

// RETURNING expr INTO :bind at the statement's own level becomes SQLite's RETURNING expr.
Tokens TranslateReturning(const Tokens& tokens, bool& returns)
{
  const std::vector<int> depths = Depths(tokens);
  returns = false;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (depths[k] != 0 || !(IsWord(tokens[k], "RETURNING") || IsWord(tokens[k], "RETURN"))) continue;
    std::size_t into = k + 1;
    while (into < tokens.size() && !(depths[into] == 0 && IsWord(tokens[into], "INTO"))) ++into;
    if (into == tokens.size()) throw OraError("ORA-00925", "missing INTO keyword");
    if (into == k + 1) throw OraError("ORA-00936", "missing expression");
    for (std::size_t m = k + 1; m < into; ++m)
      if (depths[m] == 0 && IsSymbol(tokens[m], ",")) throw Unimplemented();
    if (into + 2 != tokens.size() || tokens[into + 1].kind != Kind::Bind) throw Unimplemented();
    Tokens out(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k));
    out.push_back({Kind::Word, "RETURNING"});
    out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(k + 1), tokens.begin() + static_cast<std::ptrdiff_t>(into));
    returns = true;
    return out;
  }
  return tokens;
}

std::optional<StatementStep> TranslateStep(const Tokens& tokens, std::string_view schema, bool inBlock)
{
  if (tokens.empty()) throw OraError("ORA-00900", "invalid SQL statement");
  const Token& verb = tokens.front();
  if (IsWord(verb, "COMMIT")) {
    if (tokens.size() > 2 || (tokens.size() == 2 && !IsWord(tokens[1], "WORK"))) throw Unimplemented();
    return StatementStep{true, "", false};
  }
  if (IsWord(verb, "NULL") && tokens.size() == 1 && inBlock) return std::nullopt;
  if (IsDefinitionWord(verb)) throw OraError("ORA-01031", "insufficient privileges");
  if (IsWord(verb, "SELECT") && inBlock)
    throw OraError("ORA-06550", "line 1, column 7: PLS-00428: an INTO clause is expected in this SELECT statement");
  if (!(IsWord(verb, "INSERT") || IsWord(verb, "UPDATE") || IsWord(verb, "DELETE"))) {
    if (IsWord(verb, "SELECT") || IsWord(verb, "MERGE") || IsWord(verb, "DECLARE") || IsWord(verb, "BEGIN"))
      throw Unimplemented();
    throw OraError("ORA-00900", "invalid SQL statement");
  }
  StatementStep step;
  Tokens translated = TranslateReturning(tokens, step.returnsValue);
  step.sql = Join(Prepared(std::move(translated), schema));
  return step;
}

}  // namespace

std::string TranslateQuery(std::string_view oracleSql, std::string_view schema)
{
  Tokens tokens = Tokenize(oracleSql);
  if (tokens.empty()) throw OraError("ORA-00900", "invalid SQL statement");
  if (std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return IsSymbol(t, ";"); }))
    throw OraError("ORA-00911", "invalid character");
  if (!(IsWord(tokens[0], "SELECT") || IsWord(tokens[0], "WITH") || IsSymbol(tokens[0], "(")))
    throw OraError("ORA-00928", "missing SELECT keyword");
  return Join(Prepared(std::move(tokens), schema));
}

StatementPlan TranslateStatement(std::string_view text, std::string_view schema)
{
  const Tokens tokens = Tokenize(text);
  if (tokens.empty()) throw OraError("ORA-00900", "invalid SQL statement");
  StatementPlan plan;
  if (!IsWord(tokens[0], "BEGIN")) {
    if (std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return IsSymbol(t, ";"); }))
      throw OraError("ORA-00911", "invalid character");
    if (auto step = TranslateStep(tokens, schema, false)) plan.steps.push_back(std::move(*step));
    return plan;
  }

  plan.block = true;
  const std::size_t n = tokens.size();
  std::size_t end = 0;
  if (n >= 3 && IsSymbol(tokens[n - 1], ";") && IsWord(tokens[n - 2], "END"))
    end = n - 2;
  else if (n >= 4 && IsSymbol(tokens[n - 1], ";") && IsWord(tokens[n - 3], "END") && tokens[n - 2].kind == Kind::Word)
    end = n - 3;
  if (end == 0 || !IsSymbol(tokens[end - 1], ";"))
    throw OraError("ORA-06550", "line 1, column 1: PLS-00103: Encountered the symbol \"end-of-file\"");

  const std::vector<int> depths = Depths(tokens);
  std::size_t statementStart = 1;
  for (std::size_t k = 1; k < end; ++k) {
    if (!(depths[k] == 0 && IsSymbol(tokens[k], ";"))) continue;
    const Tokens fragment(tokens.begin() + static_cast<std::ptrdiff_t>(statementStart), tokens.begin() + static_cast<std::ptrdiff_t>(k));
    if (auto step = TranslateStep(fragment, schema, true)) plan.steps.push_back(std::move(*step));
    statementStart = k + 1;
  }
  return plan;
}

}  // namespace orawsv
