/*
 * Runs one SELECT over a table file and shows the result as a read-only dataset. Setting the
 * statement splits it into tokens and parses it at once, but a syntax error is kept and raised
 * when the query opens. Opening loads the table, and Select() fills columns_ and rows_ with the
 * numbers of the chosen fields and records; texts stay in table_ and are converted when a field is
 * read. The cursor and the record buffers hold places in rows_, so they lose their meaning once
 * the query closes or selects again.
 */
#include "Query.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "DbfTable.h"
#include "OemText.h"
#include "SysUtils.h"

// --- the statement -------------------------------------------------------------

struct TQuery::TStatement {
    enum TOperator { opLike, opNotLike, opEqual };
    struct TCondition {
        std::string column;
        TOperator op;
        bool isParam;
        std::string operand; // the parameter's name, or the literal text
    };
    std::vector<std::string> select; // empty: every field
    std::string table;
    std::vector<TCondition> where;
    std::vector<std::string> orderBy;
};

namespace {

enum TTokenKind { tkWord, tkQuotedName, tkString, tkParam, tkSymbol, tkEnd };
struct TToken {
    TTokenKind kind;
    std::string text;
};

// The dot counts as part of a word, so an unquoted KLADR.DBF is one name. The cast is needed
// because isalnum is undefined for negative values, which bytes above 0x7F have where char is
// signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Splits the statement from left to right; each branch moves i past what it took. The list ends
// with a tkEnd token, so the parser has something to look at even for an empty statement.
std::vector<TToken> Tokens(const std::string& sql)
{
    std::vector<TToken> out;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"') {
            // A quoted text; a doubled quote stands for itself.
            std::string text;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= sql.size())
                    throw EDatabaseError("Unterminated text in the statement: " + sql.substr(i));
                if (sql[j] == c) {
                    // Two quotes in a row add one to the text and go on: 'a''b' gives a'b. A
                    // single one ends the text.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        text += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out.push_back({c == '\'' ? tkString : tkQuotedName, text});
            i = j + 1;
        } else if (c == ':' && i + 1 < sql.size() && IsWordChar(sql[i + 1])) {
            size_t j = i + 1;
            while (j < sql.size() && IsWordChar(sql[j]))
                ++j;
            out.push_back({tkParam, sql.substr(i + 1, j - i - 1)});
            i = j;
        } else if (IsWordChar(c)) {
            size_t j = i;
            while (j < sql.size() && IsWordChar(sql[j]))
                ++j;
            out.push_back({tkWord, sql.substr(i, j - i)});
            // The parser has no such operator; as a token of its own it can be named in the
            // parser's error.
            i = j;
        } else if (c == '<' && i + 1 < sql.size() && sql[i + 1] == '>') {
            out.push_back({tkSymbol, "<>"});
            i += 2;
        } else if (c == '*' || c == ',' || c == '=' || c == ';') {
            out.push_back({tkSymbol, std::string(1, c)});
            ++i;
        } else {
            throw EDatabaseError("Unexpected character '" + std::string(1, c) + "' in the statement");
        }
    }
    out.push_back({tkEnd, ""});
    return out;
}

// A recursive-descent reader over the token list: at_ is the next token, and each method either
// takes what it expects or raises through Fail().
class TParser {
public:
    explicit TParser(const std::string& sql) : tokens_(Tokens(sql)) {}

    void Parse(TQuery::TStatement& s);

private:
    const TToken& Peek() const { return tokens_[at_]; }
    // Stays on the last token instead of stepping past it, so Peek() remains within the list
    // however often this is called.
    TToken Take() { return at_ + 1 < tokens_.size() ? tokens_[at_++] : tokens_[at_]; }
    bool IsKeyword(const char* word) const { return Peek().kind == tkWord && SameText(Peek().text, word); }
    void Expect(const char* word)
    {
        if (!IsKeyword(word))
            Fail(std::string("expected ") + word);
        Take();
    }
    bool TakeSymbol(const char* symbol)
    {
        if (Peek().kind != tkSymbol || Peek().text != symbol)
            return false;
        Take();
        return true;
    }
    std::string Name()
    {
        if (Peek().kind != tkWord && Peek().kind != tkQuotedName)
            Fail("expected a name");
        return Take().text;
    }
    // Must not return: Parse() relies on it to leave op and isParam set whenever a condition is
    // stored.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EDatabaseError("Invalid statement: " + what + (Peek().kind == tkEnd ? " at its end" : " before '" + Peek().text + "'"));
    }

    std::vector<TToken> tokens_;
    size_t at_ = 0;
};

void TParser::Parse(TQuery::TStatement& s)
{
    using S = TQuery::TStatement;
    Expect("SELECT");
    // Without a "*" at least one name is required; with it the list stays empty, which Select()
    // reads as every field.
    if (!TakeSymbol("*"))
        do
            s.select.push_back(Name());
        while (TakeSymbol(","));
    Expect("FROM");
    s.table = Name();
    if (IsKeyword("WHERE")) {
        Take();
        do {
            S::TCondition c;
            c.column = Name();
            if (IsKeyword("NOT")) {
                Take();
                Expect("LIKE");
                c.op = S::opNotLike;
            } else if (IsKeyword("LIKE")) {
                Take();
                c.op = S::opLike;
            } else if (TakeSymbol("=")) {
                c.op = S::opEqual;
            } else {
                Fail("expected LIKE, NOT LIKE or =");
            }
            if (Peek().kind == tkParam)
                c.isParam = true;
            else if (Peek().kind == tkString)
                c.isParam = false;
            else
                Fail("expected a parameter or a text");
            c.operand = Take().text;
            // The comma expression takes the AND and lets the loop go on, so a condition must
            // follow it.
            s.where.push_back(std::move(c));
        } while (IsKeyword("AND") && (Take(), true));
    }
    if (IsKeyword("ORDER")) {
        Take();
        Expect("BY");
        do
            s.orderBy.push_back(Name());
        while (TakeSymbol(","));
    }
    // One closing semicolon is optional; anything after it is an error, so a second statement is
    // refused.
    TakeSymbol(";");
    if (Peek().kind != tkEnd)
        Fail("unexpected text");
}

// "_" is one character, "%" any text; compared byte by byte, the OEM code page having one
// byte a character.
bool Like(std::string_view s, std::string_view p)
{
    // star is the place of the last "%" met and resume the text position up to which it has
    // swallowed. On a mismatch the "%" swallows one more byte and matching restarts behind it. For
    // "abb" and "%b" the first "b" matches too early, the pattern runs out with text left, and the
    // retry from the last "b" succeeds. Going back to the last "%" is enough, as an earlier one
    // gains nothing by taking more.
    size_t si = 0, pi = 0, star = std::string_view::npos, resume = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '%') {
            star = pi++;
            resume = si;
        } else if (pi < p.size() && (p[pi] == '_' || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++resume;
        } else {
            return false;
        }
    }
    // Remaining "%" match the empty text. An empty pattern therefore matches an empty value and
    // nothing else.
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

// The place of each OEM byte in the order of names: Latin and digits first, then the
// Russian alphabet with Ё after Е, capitals before small letters, then everything else.
const std::array<int, 256>& OemRanks()
{
    // Built once, on the first call. Each of the 256 bytes must be placed exactly once: then equal
    // ranks mean equal bytes, and OemLess() calls two texts equal only when they are identical. Ё
    // shows the insertion: 0x85 gets rank 133, 0xF0 gets 134 and 0x86 gets 135.
    static const std::array<int, 256> ranks = [] {
        std::array<int, 256> r{};
        int next = 0;
        auto place = [&](int byte) { r[size_t(byte)] = next++; };
        for (int b = 0; b < 0x80; ++b)
            place(b);
        for (int b = 0x80; b <= 0x9F; ++b) {
            place(b);
            if (b == 0x85)
                place(0xF0); // Ё
        }
        for (int b : {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) // а-е
            place(b);
        place(0xF1); // ё
        for (int b = 0xA6; b <= 0xAF; ++b)
            place(b);
        for (int b = 0xE0; b <= 0xEF; ++b)
            place(b);
        for (int b = 0xB0; b <= 0xDF; ++b)
            place(b);
        for (int b = 0xF2; b <= 0xFF; ++b)
            place(b);
        return r;
    }();
    return ranks;
}

// Compares rank by rank; a text that is the beginning of another goes before it, and an empty one
// goes first.
bool OemLess(std::string_view a, std::string_view b)
{
    const auto& rank = OemRanks();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return rank[static_cast<unsigned char>(x)] < rank[static_cast<unsigned char>(y)];
    });
}

std::string_view TrimTrailingBlanks(std::string_view v)
{
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

// recNo is a place in rows_, not the table's record number, and is -1 until a record is read into
// the buffer.
struct TRow : TRecordBuffer {
    int recNo = -1;
};

} // namespace

// --- the query -----------------------------------------------------------------

TQuery::TQuery(TComponent* owner) : TDataSet(owner) {}

TQuery::~TQuery()
{
    // Closing has to happen here, while the overrides and members of this class still exist; from
    // the base destructor virtual calls would no longer reach them.
    try {
        Close();
    } catch (...) {
        // a destructor cannot report; the table goes with the query
    }
}

void TQuery::SetDatabaseName(const std::string& folder)
{
    Close();
    databaseName_ = folder;
}

void TQuery::SetSQL(const std::string& text)
{
    Close();
    sql_ = text;
    // Dropped before parsing, so that a bad text leaves no statement of the previous one to run.
    // Values given to the old parameters go as well.
    statement_.reset();
    syntaxError_.clear();
    params_.Clear();
    try {
        // Parsed into a local object and handed over when complete; statement_ is thus either null
        // or a whole statement.
        auto s = std::make_unique<TStatement>();
        TParser(text).Parse(*s);
        statement_ = std::move(s);
    } catch (const EDatabaseError& e) {
        syntaxError_ = e.Message; // reported when the query opens
        return;
    }
    // A name used in several conditions gets one parameter, whose value serves them all.
    for (const auto& c : statement_->where)
        if (c.isParam && !params_.FindParam(c.operand))
            params_.CreateParam(ftString, c.operand, ptInput);
}

void TQuery::InternalOpen()
{
    // Without a syntax error the statement is missing because none was ever set; even an empty
    // text leaves an error.
    if (!statement_)
        DatabaseError(syntaxError_.empty() ? "No statement to run" : syntaxError_, this);
    const std::string folder = databaseName_.empty() ? "." : databaseName_;
    if (!DirectoryExists(folder))
        DatabaseError("The database folder does not exist: " + folder, this);
    // A name without an extension gets one: KLADR is looked for as KLADR.DBF.
    std::string name = statement_->table;
    if (ExtractFileExt(name).empty())
        name += ".DBF";
    const std::string path = FindFileIgnoringCase(folder, name);
    if (path.empty())
        DatabaseError("The table does not exist: " + IncludeTrailingPathDelimiter(folder) + name, this);
    // Errors of the table file and of unknown fields come without the query's name. They are
    // raised again through DatabaseError() with this query, after the table is dropped so that
    // IsCursorOpen() answers false.
    try {
        table_ = std::make_unique<TDbfTable>(path);
        Select();
    } catch (const EDatabaseError& e) {
        table_.reset();
        rows_.clear();
        DatabaseError(e.Message, this);
    }
    // The order matters: the definitions are made from the columns Select() has just chosen, the
    // default fields from the definitions, and binding needs the fields to exist.
    InternalInitFieldDefs();
    if (DefaultFields())
        CreateFields();
    BindFields(true);
    // Before the first row, so that the next gmNext gives row 0.
    cursor_ = -1;
}

// Resolves every field name and converts every operand before the scan, so an unknown field raises
// even when the table has no records. Then it filters the records in file order and sorts what is
// left.
void TQuery::Select()
{
    using S = TStatement;
    auto column = [this](const std::string& name) {
        const int i = table_->FieldIndex(name);
        if (i < 0)
            throw EDatabaseError("Field '" + name + "' not found in " + table_->Path());
        return i;
    };
    columns_.clear();
    if (statement_->select.empty())
        for (int i = 0; i < int(table_->Fields().size()); ++i)
            columns_.push_back(i);
    else
        for (const auto& name : statement_->select)
            columns_.push_back(column(name));

    struct TTest {
        int column;
        S::TOperator op;
        bool null;         // a parameter without a value: no record is said to match
        bool foreign;      // a text the OEM code page cannot hold: no value equals it
        std::string value; // in the OEM code page
    };
    std::vector<TTest> tests;
    for (const auto& c : statement_->where) {
        TTest t{column(c.column), c.op, false, false, {}};
        std::string text = c.operand;
        if (c.isParam) {
            const TParam* p = ParamByName(c.operand);
            t.null = p->IsNull();
            text = p->AsString();
        }
        // The converted text holds "?" in place of what did not fit. Without the flag such a value
        // could equal a real question mark in the table.
        t.foreign = !AnsiToOemText(text, t.value);
        // Stored values come without trailing blanks, so the operand must lose its own or 'x '
        // would not equal a stored "x". Patterns of LIKE keep theirs.
        if (c.op == S::opEqual)
            t.value = std::string(TrimTrailingBlanks(t.value));
        tests.push_back(std::move(t));
    }
    std::vector<int> order;
    for (const auto& name : statement_->orderBy)
        order.push_back(column(name));

    rows_.clear();
    const int count = table_->RecordCount();
    for (int r = 0; r < count; ++r) {
        if (table_->Deleted(r))
            continue;
        bool keep = true;
        for (const TTest& t : tests) {
            const std::string_view v = table_->Value(r, t.column);
            // A null operand drops the record under all three operators, NOT LIKE included. A
            // foreign text differs: nothing is like it, so NOT LIKE keeps the record.
            switch (t.op) {
            case S::opLike: keep = !t.null && !t.foreign && Like(v, t.value); break;
            case S::opNotLike: keep = !t.null && (t.foreign || !Like(v, t.value)); break;
            case S::opEqual: keep = !t.null && !t.foreign && v == t.value; break;
            }
            if (!keep)
                break;
        }
        if (keep)
            rows_.push_back(r);
    }
    // A stable sort leaves records with equal keys in file order; without ORDER BY the whole
    // result stays so.
    if (!order.empty())
        std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
            // Each field is compared both ways to tell "greater" from "equal"; the next field
            // decides only on equality.
            for (int f : order) {
                const std::string_view x = table_->Value(a, f), y = table_->Value(b, f);
                if (OemLess(x, y))
                    return true;
                if (OemLess(y, x))
                    return false;
            }
            return false;
        });
}

void TQuery::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    if (!table_)
        return;
    // The definitions follow columns_, which is why GetFieldData() can turn a field number back
    // into a place there.
    for (int i : columns_) {
        const TDbfTable::TField& f = table_->Fields()[size_t(i)];
        FieldDefs().Add(f.name, ftString, f.length);
    }
}

// Fields are unbound before the default ones are destroyed. The statement and parameters stay, so
// the query can be opened again with other values.
void TQuery::InternalClose()
{
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    table_.reset();
    rows_.clear();
    columns_.clear();
    cursor_ = -1;
}

// The methods below cast buffers to TRow without a check, so each buffer must be made here.
TRecordBuffer* TQuery::AllocRecordBuffer() { return new TRow; }

TGetResult TQuery::GetRecord(TRecordBuffer* buffer, TGetMode mode, bool)
{
    const int count = int(rows_.size());
    // At either end the cursor parks one step outside the rows, so a move back finds the edge row
    // again. With 3 rows and the cursor on 2, gmNext gives grEOF and parks it at 3; gmPrior then
    // returns row 2.
    int at = mode == gmNext ? cursor_ + 1 : mode == gmPrior ? cursor_ - 1 : cursor_;
    if (at >= count) {
        cursor_ = count;
        return grEOF;
    }
    if (at < 0) {
        cursor_ = -1;
        return grBOF;
    }
    cursor_ = at;
    static_cast<TRow*>(buffer)->recNo = at;
    return grOK;
}

// Fills the buffer for any row and leaves cursor_ alone, so other rows can be read without moving
// the current one.
TGetResult TQuery::GetRecordAt(int recNo, TRecordBuffer* buffer)
{
    if (recNo < 0 || recNo >= int(rows_.size()))
        return grError;
    static_cast<TRow*>(buffer)->recNo = recNo;
    return grOK;
}

void TQuery::InternalSetToRecord(TRecordBuffer* buffer) { cursor_ = static_cast<TRow*>(buffer)->recNo; }

// Row numbers start at 0. A number out of range, or the current row, is ignored without scroll
// events.
void TQuery::SetRecNo(int value)
{
    CheckActive();
    if (value < 0 || value >= int(rows_.size()) || value == cursor_)
        return;
    DoBeforeScroll();
    cursor_ = value;
    // Has to follow the change of cursor_, for the buffers are filled again around it.
    Resync();
    DoAfterScroll();
}

// Goes from the active buffer to a place in rows_ and from there to the table's record. False
// means null. buffer must point to a std::string, or be null to ask just whether there is a value.
bool TQuery::GetFieldData(TField* field, void* buffer)
{
    const auto* row = static_cast<const TRow*>(ActiveBuffer());
    // Field numbers start at 1. A number below that wraps to a huge size_t, which the range check
    // below turns away.
    const size_t column = size_t(field->FieldNo() - 1);
    if (!table_ || !row || row->recNo < 0 || row->recNo >= int(rows_.size()) || column >= columns_.size())
        return false;
    const std::string_view v = table_->Value(rows_[size_t(row->recNo)], columns_[column]);
    // A blank field is null, as the engine reads dBASE tables.
    if (v.empty())
        return false;
    if (buffer)
        *static_cast<std::string*>(buffer) = OemToAnsiText(v);
    return true;
}
