/*
 * Checks the query dataset against a real local database: how declared column types become fields,
 * how parameters are found and bound, how cached and uni-directional results move, and which
 * errors come out. A typical test fills tables through the connection, makes a query with the
 * fixture's helper, opens it and reads its fields. Many tests are tables of cases run in a loop on
 * one shared query or connection, so a case can depend on the state the previous one left. Later
 * tests cover master-detail links and statements that the connection runs again for a later query
 * of the same text.
 */
#include "DataSource.h"
#include "SQLiteDataLink.h"
#include "SQLiteTestSupport.h"
#include "Streams.h"

namespace {
// Reads one column from the first row to the end and leaves the query at Eof. It begins with
// First, which a uni-directional query accepts only before it has moved, so such a query can be
// read this way once per Open. A NULL and the text "NULL" look the same in the result.
std::vector<std::string> Column(TSQLiteQuery& q, const std::string& field)
{
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back(q.FieldByName(field)->IsNull() ? "NULL" : q.FieldByName(field)->AsString());
    return out;
}
using Texts = std::vector<std::string>;
}

TEST(SQLiteQuery, DeclaredTypesGiveFieldTypesAndSizes)
{
    struct Case {
        const char* declType;
        TFieldType type;
        int size;
    } cases[] = {
        {"INT", ftInteger, 4},          {"integer", ftInteger, 4},       {" Int ", ftInteger, 4},
        {"BIGINT", ftLargeint, 8},      {"numeric(10,2)", ftFloat, 8},   {"NUMERIC ( 10 , 2 )", ftFloat, 8},
        {"DOUBLE", ftFloat, 8},         {"float", ftFloat, 8},           {"REAL", ftFloat, 8},
        {"DATETIME", ftDateTime, 24},   {"timestamp", ftDateTime, 24},   {"CHAR(5)", ftString, 5},
        {"VARCHAR(20)", ftString, 20},  {"varchar ( 20 )", ftString, 20}, {"VarChar(\r\n20\t)", ftString, 20},
        {"VARCHAR(0)", ftVariant, -1},  {"VARCHAR", ftVariant, -1},      {"NVARCHAR(20)", ftVariant, -1},
        {"INT8", ftVariant, -1},        {"TEXT", ftVariant, -1},         {"BLOB", ftVariant, -1},
        {"DOUBLE PRECISION", ftVariant, -1}, {"DECIMAL(10,2)", ftVariant, -1}, {"", ftVariant, -1},
    };
    // Matching ignores case and blanks around the parts but takes the whole declaration: DOUBLE is
    // a float, while DOUBLE PRECISION falls through to the variant type with size -1. A VARCHAR
    // needs a length above zero, so VARCHAR(0) and a bare VARCHAR are variants too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declType);
        TSQLiteQuery::CColumn column;
        column.declType = c.declType;
        TSQLiteQuery::ParseDeclType(column);
        EXPECT_EQ(column.fieldType, c.type);
        EXPECT_EQ(column.size, c.size);
    }
}

TEST_F(LocalDatabase, ColumnsBecomeFieldsOfTheirDeclaredTypes)
{
    // Column v has no declared type and expr is not a table column, so both become variants whose
    // kind follows the stored value. 5000000000 does not fit 32 bits and shows that BIGINT keeps
    // its full width. SQLite does not enforce the 3 in varchar ( 3 ), so all five letters are
    // stored and the cut happens in the field.
    db.ExecuteDirect("CREATE TABLE t (i INT, b BIGINT, n numeric(10,2), d DATETIME, s varchar ( 3 ), v, x BLOB);"
                     "INSERT INTO t VALUES (7, 5000000000, 2.5, '2024-01-02 12:30:05', 'абвгд', 'free', x'00ff')");
    auto q = Query("SELECT *, i + 1 AS expr FROM t");
    q->Open();
    struct Case {
        const char* field;
        const char* kind;
        int size;
        std::string text;
    } cases[] = {
        {"i", "TIntegerField", 4, "7"},
        {"b", "TLargeintField", 8, "5000000000"},
        {"n", "TFloatField", 8, "2.5"},
        {"d", "TDateTimeField", 8, "02.01.2024 12:30:05"},
        {"s", "TStringField", 3, "абв"}, // cut at the size, in characters
        {"v", "TVariantField", 0, "free"},
        {"x", "TVariantField", 0, std::string("\0\xff", 2)},
        {"expr", "TVariantField", 0, "8"},
    };
    ASSERT_EQ(q->FieldCount(), 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TField* f = q->FieldByName(c.field);
        EXPECT_STREQ(f->ClassName(), c.kind);
        EXPECT_EQ(f->AsString(), c.text);
    }
    EXPECT_EQ(q->FieldByName("s")->Size(), 3);
    EXPECT_EQ(q->FieldByName("b")->AsLargeInt(), 5000000000);
    EXPECT_DOUBLE_EQ(q->FieldByName("d")->AsDateTime(), EncodeDate(2024, 1, 2) + EncodeTime(12, 30, 5, 0));
    EXPECT_EQ(q->FieldByName("v")->AsVariant().Kind(), Variant::vkString);
    EXPECT_EQ(q->FieldByName("expr")->AsVariant().Kind(), Variant::vkInteger);
    EXPECT_EQ(q->FieldByName("x")->AsVariant().Kind(), Variant::vkBytes);
}

TEST(SQLiteQuery, ReadsAndWritesTheDateTimeLayouts)
{
    struct Case {
        const char* text;
        TDateTime value;
    } cases[] = {
        {"12:30:05", EncodeTime(12, 30, 5, 0)},
        {"2024-01-02", EncodeDate(2024, 1, 2)},
        {"12:30:05.250", EncodeTime(12, 30, 5, 250)},
        {"2024-01-02 12:30:05", EncodeDate(2024, 1, 2) + EncodeTime(12, 30, 5, 0)},
        {"2024-01-02 12:30:05.250", EncodeDate(2024, 1, 2) + EncodeTime(12, 30, 5, 250)},
        {"2024/01/02", 0},
        {"1-2-3", 0},
        {"12:30", 0},
        {"2024-01-02T12:30:05", 0},
        {"12:30:05.25", 0},
        {"", 0},
    };
    // A text that fits none of the layouts gives 0 instead of an error. The fraction must have
    // exactly three digits, so "12:30:05.250" is read and "12:30:05.25" is not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TSQLiteQuery::StrToDateTime(c.text), c.value);
    }
    // These have the shape of a layout but name an impossible day or hour, and that raises instead
    // of giving 0.
    EXPECT_THROW(TSQLiteQuery::StrToDateTime("2024-02-30"), EConvertError);
    EXPECT_THROW(TSQLiteQuery::StrToDateTime("25:00:00"), EConvertError);
    const TDateTime v = EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6);
    // Writing includes the date and three digits of milliseconds, 6 becoming ".006", so the text
    // fits a layout that can be read back.
    EXPECT_EQ(TSQLiteQuery::DateTimeToStr(v), "2024-01-02 03:04:05.006");
    EXPECT_DOUBLE_EQ(TSQLiteQuery::StrToDateTime(TSQLiteQuery::DateTimeToStr(v)), v);
}

TEST(SQLiteQuery, ParameterSignsAreAColonAndANameOfLettersDigitsAndUnderscore)
{
    struct Case {
        const char* sql;
        Texts names;
    } cases[] = {
        {"SELECT * FROM t WHERE id = :ID AND p = :P1", {"ID", "P1"}},
        {"WHERE BLOB_NAME= :BLOB_NAME AND ANKETA_ID= :ANKETA_ID", {"BLOB_NAME", "ANKETA_ID"}},
        {"SELECT ':x' AS quoted", {"x"}},
        {"SELECT :a + :a", {"a", "a"}},
        {"SELECT 1 WHERE a = :", {}},
        {"SELECT :_x9,:é", {"_x9"}},
        {"SELECT ::b", {"b"}},
        {"SELECT 1", {}},
    };
    // The scan knows nothing of SQL quoting, so ':x' inside a literal still yields a parameter. A
    // repeated name is listed again, once for each sign. A colon with no ASCII letter, digit or
    // underscore after it yields nothing, which is why ":é" is skipped and "::b" gives just b.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TSQLiteQuery q(nullptr);
        q.SetCommandText(c.sql);
        Texts names;
        for (int i = 0; i < q.Params().Count(); ++i) {
            names.push_back(q.Params()[i]->Name());
            EXPECT_EQ(q.Params()[i]->DataType(), ftUnknown);
            EXPECT_EQ(q.Params()[i]->ParamType(), ptUnknown);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(LocalDatabase, ParametersBindByTheirType)
{
    // The three signs give three entries in Params, but SQLite treats equal names as one
    // parameter, so setting the entry that ParamByName finds serves all three columns. The lookup
    // below uses "p" and so also shows that case is ignored. The bytes column counts UTF-8 bytes:
    // "Ёж" is two letters and 4 bytes.
    auto q = Query("SELECT typeof(:P) AS kind, CAST(:P AS TEXT) AS text, length(CAST(:P AS BLOB)) AS bytes");
    struct Case {
        const char* what;
        std::function<void(TParam*)> set;
        const char* kind;
        std::string text;
        const char* bytes;
    } cases[] = {
        {"null", [](TParam* p) { p->Clear(); }, "null", "NULL", "NULL"},
        {"string", [](TParam* p) { p->SetAsString("Ёж"); }, "text", "Ёж", "4"},
        {"string with a zero", [](TParam* p) { p->SetAsString(std::string("a\0b", 3)); }, "text", std::string("a\0b", 3), "3"},
        {"integer", [](TParam* p) { p->SetAsInteger(-7); }, "integer", "-7", "2"},
        {"float", [](TParam* p) { p->SetAsFloat(2.5); }, "real", "2.5", "3"},
        {"date-time", [](TParam* p) { p->SetAsDateTime(EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6)); },
         "text", "2024-01-02 03:04:05.006", "23"},
        {"large integer as its text", [](TParam* p) { p->SetAsLargeInt(5000000000); }, "text", "5000000000", "10"},
        {"blob, whole", [](TParam* p) { p->SetAsBlob(std::string("\0\1\0", 3)); }, "blob", std::string("\0\1\0", 3), "3"},
        {"bytes of unknown type", [](TParam* p) { p->SetDataType(ftUnknown), p->SetValue(Variant::FromBytes(std::string("x\0", 2))); },
         "blob", std::string("x\0", 2), "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Values are bound when the query opens, so it has to be closed and opened again for each
        // new value.
        q->Close();
        c.set(q->ParamByName("p"));
        q->Open();
        EXPECT_EQ(q->FieldByName("kind")->AsString(), c.kind);
        TField* text = q->FieldByName("text");
        EXPECT_EQ(text->IsNull() ? "NULL" : text->AsString(), c.text);
        EXPECT_EQ(q->FieldByName("bytes")->IsNull() ? "NULL" : q->FieldByName("bytes")->AsString(), c.bytes);
    }
}

TEST_F(LocalDatabase, ParametersThatAreMissingOrOfTheWrongKindFailClearly)
{
    // The columns have no declared type, so SQLite converts nothing when comparing: the integer 1
    // and the text '1' are different ids. That lets the test tell from the row found which type
    // was bound.
    db.ExecuteDirect("CREATE TABLE t (id, name); INSERT INTO t VALUES (1, 'a'), ('1', 'b')");
    auto q = Query("SELECT name FROM t WHERE id = :A");
    q->Open();
    EXPECT_TRUE(q->IsEmpty()); // :A is NULL
    q->Close();
    TParams other;
    other.CreateParam(ftString, "B", ptInput)->SetAsString("1");
    // SetParams replaces the whole list. The statement still contains :A, and a sign without an
    // entry is bound as NULL; id = NULL is never true, so no row comes back.
    q->SetParams(other); // :A has no parameter now: stays NULL
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    q->Close();
    // Setting the text rebuilds the parameter list from it, even though the text is the same as
    // before, so A can be found again.
    q->SetCommandText("SELECT name FROM t WHERE id = :A");
    q->ParamByName("A")->SetAsString("1");
    q->Open();
    EXPECT_EQ(Column(*q, "name"), Texts{"b"}); // the text '1' only
    q->Close();
    q->ParamByName("A")->SetAsInteger(1);
    q->Open();
    EXPECT_EQ(Column(*q, "name"), Texts{"a"});
    q->Close();

    q->SetName("qrFind");
    EXPECT_EQ(DatabaseErrorOf([&] { q->ParamByName("B"); }), "qrFind: Parameter 'B' not found");
    q->ParamByName("A")->SetDataType(ftInteger);
    // The value is accepted here and converted only when Open binds it, so the error appears there
    // and the query stays closed.
    q->ParamByName("A")->SetValue(Variant("abc"));
    EXPECT_EQ(DatabaseErrorOf([&] { q->Open(); }),
              "qrFind: Parameter 'A' cannot be bound: 'abc' is not a valid integer value");
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "2");

    auto quoted = Query("SELECT ':x' AS v");
    // The sign inside the literal is listed as a parameter, but SQLite sees none there. Open must
    // pass over the entry, and the literal comes back unchanged.
    EXPECT_EQ(quoted->Params().Count(), 1);
    quoted->Open();
    EXPECT_EQ(quoted->FieldByName("v")->AsString(), ":x");
}

TEST_F(LocalDatabase, ACachedQueryMovesCountsAndPositionsByRecordNumber)
{
    db.ExecuteDirect("CREATE TABLE t (a); CREATE TABLE e (a); INSERT INTO t VALUES ('one'), ('two'), ('three')");
    auto empty = Query("SELECT * FROM e");
    empty->Open();
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(empty->Bof() && empty->Eof());
    // With no rows there is no current record, so RecNo is -1 and both ends are true at once. The
    // moves that follow must neither fail nor change that.
    EXPECT_EQ(empty->RecNo(), -1);
    empty->Next();
    empty->Prior();
    empty->Last();
    empty->SetRecNo(0);
    EXPECT_TRUE(empty->Bof() && empty->Eof());
    EXPECT_TRUE(empty->FieldByName("a")->IsNull());

    auto q = Query("SELECT * FROM t");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_FALSE(q->IsUniDirectional());
    // Each step starts where the previous one ended, so their order matters. Bof and Eof tell how
    // the row was reached, not just which row it is: SetRecNo(0) lands on the first row with Bof
    // false, and only a Prior that cannot go further, or First, sets it. MoveBy(5) from row 0
    // stops at row 2 with Eof set. Record numbers 3 and -1 are outside 0 to 2 and are ignored.
    struct Step {
        std::function<void()> move;
        const char* a;
        int recNo;
        bool bof, eof;
    } steps[] = {
        {[] {}, "one", 0, true, false},
        {[&] { q->MoveBy(5); }, "three", 2, false, true}, // past the last row: the third stays
        {[&] { q->Next(); }, "three", 2, false, true},
        {[&] { q->Prior(); }, "two", 1, false, false},
        {[&] { q->SetRecNo(0); }, "one", 0, false, false},
        {[&] { q->SetRecNo(3); }, "one", 0, false, false},
        {[&] { q->SetRecNo(-1); }, "one", 0, false, false},
        {[&] { q->Prior(); }, "one", 0, true, false},
        {[&] { q->Last(); }, "three", 2, false, true},
        {[&] { q->SetRecNo(1); }, "two", 1, false, false},
        {[&] { q->First(); }, "one", 0, true, false},
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        s.move();
        EXPECT_EQ(q->FieldByName("A")->AsString(), s.a);
        EXPECT_EQ(q->RecNo(), s.recNo);
        EXPECT_EQ(q->Bof(), s.bof);
        EXPECT_EQ(q->Eof(), s.eof);
    }
    // ValueAt reads row 2 of the cache while the current record stays at 0.
    EXPECT_EQ(q->ValueAt(2, q->FieldByName("a")).AsString(), "three");
    EXPECT_EQ(q->RecNo(), 0);
}

TEST_F(LocalDatabase, AUniDirectionalQueryStepsForwardOnly)
{
    db.ExecuteDirect("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3)");
    auto q = Query("SELECT * FROM t", false);
    q->SetName("qrCursor");
    q->Open();
    EXPECT_TRUE(q->IsUniDirectional());
    // Rows are fetched one by one and not kept, so neither the total nor a position is known: the
    // count stays 0 and RecNo -1, even after the whole result has been read.
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_EQ(q->RecNo(), -1);
    // First is accepted here because the query still stands on its first row. The same call is
    // refused below, once the cursor has moved.
    EXPECT_EQ(Column(*q, "a"), (Texts{"1", "2", "3"}));
    EXPECT_EQ(q->RecNo(), -1);
    EXPECT_EQ(q->FieldByName("a")->AsString(), "3"); // the row read last stays
    struct Case {
        std::function<void()> call;
        const char* error;
    } refusals[] = {
        {[&] { q->Prior(); }, "qrCursor: Operation not allowed on a unidirectional dataset"},
        {[&] { q->Last(); }, "qrCursor: Operation not allowed on a unidirectional dataset"},
        {[&] { q->First(); }, "qrCursor: Operation not allowed on a unidirectional dataset"},
        {[&] { q->SetRecNo(0); }, "qrCursor: Cannot set RecNo on a non-cached query"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(DatabaseErrorOf(r.call), r.error);
    EXPECT_TRUE(q->ValueAt(0, q->FieldByName("a")).IsEmpty());
    q->Close();
    q->SetCommandText("SELECT * FROM t WHERE 0");
    q->Open();
    // The first row is fetched by Open, so an empty result is known at once and both ends are true
    // before any move.
    EXPECT_TRUE(q->Bof() && q->Eof());
}

TEST_F(LocalDatabase, ExecSQLRunsAStatementToItsEnd)
{
    // The cases share this table and run in order: three rows, one inserted, none deleted, which
    // gives the 4 counted after the loop. The DELETE that follows a semicolon in the last case
    // would empty the table if it ran.
    db.ExecuteDirect("CREATE TABLE t (a UNIQUE, b); INSERT INTO t VALUES (1, 'x'), (2, 'x'), (3, 'y')");
    auto q = Query("");
    struct Case {
        const char* sql;
        int answer;
        const char* error;
    } cases[] = {
        {"UPDATE t SET b = 'z' WHERE b = 'x'", 2, nullptr},
        {"INSERT INTO t VALUES (4, 'w')", 1, nullptr},
        {"DELETE FROM t WHERE a > 100", 0, nullptr},
        {"", 0, nullptr},
        {"-- nothing but a comment", 0, nullptr},
        {"SELECT * FROM t", 0, "(errcode 100) another row available"},
        {"INSERT INTO t VALUES (1, 'again')", 0, "(errcode 19) UNIQUE constraint failed: t.a"},
        {"UPDATE nowhere SET a = 1", 0, "(errcode 1) no such table: nowhere"},
        {"UPDATE t SET b = 'q' WHERE a = 1; DELETE FROM t", 1, nullptr}, // the first statement only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        q->SetCommandText(c.sql);
        if (c.error) {
            EXPECT_EQ(DatabaseErrorOf([&] { q->ExecSQL(); }), c.error);
            // A failed run resets the count to -1, so the answer of the statement before it cannot
            // be mistaken for this one's.
            EXPECT_EQ(q->RowsAffected(), -1);
        } else {
            EXPECT_EQ(q->ExecSQL(), c.answer);
            EXPECT_EQ(q->RowsAffected(), c.answer);
        }
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "4");

    auto open = Query("SELECT a FROM t ORDER BY a");
    open->Open();
    open->Next();
    // The SELECT produces a row, which ExecSQL treats as an error because it expects the statement
    // to finish without one.
    EXPECT_EQ(DatabaseErrorOf([&] { open->ExecSQL(); }), "(errcode 100) another row available");
    EXPECT_TRUE(open->Active()); // its own statement: the open cursor stays as it is
    EXPECT_EQ(open->FieldByName("a")->AsString(), "2");
}

TEST_F(LocalDatabase, NullIsNotTheEmptyText)
{
    // The two rows mirror each other, so both an untyped column and a VARCHAR one are seen holding
    // NULL and holding the empty text. A cached result and a cursor must keep the two apart alike.
    db.ExecuteDirect("CREATE TABLE t (a, b VARCHAR(5)); INSERT INTO t VALUES (NULL, ''), ('', NULL)");
    for (bool cached : {true, false}) {
        auto q = Query("SELECT * FROM t", cached);
        q->Open();
        EXPECT_TRUE(q->FieldByName("a")->IsNull());
        EXPECT_FALSE(q->FieldByName("b")->IsNull());
        EXPECT_EQ(q->FieldByName("b")->AsString(), "");
        EXPECT_TRUE(q->FieldByName("a")->AsVariant().IsNull());
        q->Next();
        EXPECT_FALSE(q->FieldByName("a")->IsNull());
        EXPECT_TRUE(q->FieldByName("b")->IsNull());
        EXPECT_EQ(q->FieldByName("a")->AsVariant(), Variant(""));
    }
}

TEST_F(LocalDatabase, AStepThatFailsIsAnErrorAndLeavesTheQueryClosed)
{
    // The third value is the smallest 64-bit integer. Its absolute value does not fit 64 bits, so
    // abs() fails at that row after two good ones.
    db.ExecuteDirect("CREATE TABLE t (n); INSERT INTO t VALUES (1), (2), (-9223372036854775807 - 1), (4)");
    const char* sql = "SELECT abs(n) AS v FROM t";
    auto cached = Query(sql);
    // A cached query reads all rows while opening, so the bad third row already fails Open, and no
    // fields are left behind.
    EXPECT_EQ(DatabaseErrorOf([&] { cached->Open(); }), "(errcode 1) integer overflow");
    EXPECT_FALSE(cached->Active());
    EXPECT_EQ(cached->FieldCount(), 0);

    auto cursor = Query(sql, false);
    cursor->Open();
    // Open fetched row 1 and this fetches row 2. The next call reaches the bad row, and that error
    // closes the cursor.
    cursor->Next();
    EXPECT_EQ(cursor->FieldByName("v")->AsString(), "2");
    EXPECT_EQ(DatabaseErrorOf([&] { cursor->Next(); }), "(errcode 1) integer overflow");
    EXPECT_FALSE(cursor->Active());
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "4"); // the connection goes on
}

TEST_F(LocalDatabase, AWrittenFieldShowsUntilItsRecordIsReadAgain)
{
    db.ExecuteDirect("CREATE TABLE t (ANKETA_ID, NAME VARCHAR(10), N INT); INSERT INTO t VALUES (NULL, 'old', 1), (2, 'b', 2)");
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        auto q = Query("SELECT * FROM t", cached);
        q->Open();
        EXPECT_EQ(q->State(), dsBrowse);
        // A field can be written without Edit, and the dataset stays in browse state. The value
        // only covers the one read from the record; it goes to no table, and closing and reopening
        // brings back NULL and "old".
        q->FieldByName("ANKETA_ID")->SetAsString("15");
        q->FieldByName("NAME")->SetAsString("new");
        q->FieldByName("N")->SetAsInteger(9);
        EXPECT_EQ(q->FieldByName("ANKETA_ID")->AsString(), "15");
        EXPECT_EQ(q->FieldByName("NAME")->AsString(), "new");
        EXPECT_EQ(q->FieldByName("N")->AsInteger(), 9);
        EXPECT_EQ(q->State(), dsBrowse);
        q->Close();
        q->Open();
        EXPECT_TRUE(q->FieldByName("ANKETA_ID")->IsNull());
        EXPECT_EQ(q->FieldByName("NAME")->AsString(), "old");
    }
    auto q = Query("SELECT * FROM t");
    q->Open();
    q->FieldByName("NAME")->SetAsString("moved");
    // Going to another record and back drops the written value, even in a cached query where the
    // row is not fetched again.
    q->Next();
    q->Prior();
    EXPECT_EQ(q->FieldByName("NAME")->AsString(), "old");
    EXPECT_EQ(Scalar("SELECT NAME FROM t WHERE N = 1"), "old"); // the table never changes
    EXPECT_EQ(DatabaseErrorOf([&] { q->Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(DatabaseErrorOf([&] { q->Append(); }), "Cannot modify a read-only dataset");
}

TEST_F(LocalDatabase, TheBlobStreamHoldsTheValueBytesWhole)
{
    db.ExecuteDirect("CREATE TABLE t (v); INSERT INTO t VALUES (NULL), ('Ёж'), (x'FFD8000001'), (12)");
    auto q = Query("SELECT v FROM t");
    q->Open();
    // One expected value for each row, in order: NULL gives an empty stream, text its UTF-8 bytes,
    // a blob its bytes including the zeros, and the integer 12 the text "12".
    for (const std::string& expected : {std::string(), std::string("Ёж"), std::string("\xff\xd8\0\0\1", 5), std::string("12")}) {
        auto stream = q->CreateBlobStream(q->FieldByName("v"), bmRead);
        EXPECT_EQ(stream->Size(), int64_t(expected.size()));
        // A reader that wants the content has to go back to the start first.
        EXPECT_EQ(stream->Position(), int64_t(expected.size())); // left at the end
        EXPECT_EQ(static_cast<TMemoryStream&>(*stream).Bytes(), expected);
        q->Next();
    }
}

TEST_F(LocalDatabase, SettersRefuseAnOpenQuery)
{
    db.ExecuteDirect("CREATE TABLE t (a)");
    auto q = Query("SELECT * FROM t");
    TSQLiteConnection other(nullptr);
    q->Open();
    // Setting a property to the value it already has is accepted on an open query; the refusals
    // below concern real changes only.
    q->SetCachedResultSet(true); // the same value
    q->SetConnection(&db);
    EXPECT_EQ(DatabaseErrorOf([&] { q->SetCachedResultSet(false); }), "Cannot change CachedResultSet on an active query");
    EXPECT_EQ(DatabaseErrorOf([&] { q->SetConnection(&other); }), "Cannot change SQLiteConnection on an active query");
    q->SetName("qrData");
    EXPECT_EQ(DatabaseErrorOf([&] { q->SetConnection(nullptr); }), "qrData: Cannot change SQLiteConnection on an active query");
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->CachedResultSet());
    EXPECT_EQ(q->Connection(), &db);
    q->SetCommandText("SELECT 1"); // a new statement closes
    EXPECT_FALSE(q->Active());
    q->SetCachedResultSet(false);
    EXPECT_TRUE(q->IsUniDirectional());

    auto orphan = std::make_unique<TSQLiteQuery>(nullptr);
    orphan->SetCommandText("SELECT 1");
    EXPECT_EQ(DatabaseErrorOf([&] { orphan->Open(); }), "No SQLiteConnection assigned");
    EXPECT_EQ(DatabaseErrorOf([&] { orphan->ExecSQL(); }), "No SQLiteConnection assigned");
    EXPECT_EQ(DatabaseErrorOf([&] { Query("SELEC 1")->Open(); }), "(errcode 1) near \"SELEC\": syntax error");
}

TEST_F(LocalDatabase, TheMasterLinkReopensAnOpenDetail)
{
    // The program's tables hold texts, and a variant field binds its text.
    db.ExecuteDirect("CREATE TABLE m (ID); INSERT INTO m VALUES ('1'), ('2'), ('3');"
                     "CREATE TABLE d (MID, V); INSERT INTO d VALUES ('1', 'a'), ('1', 'b'), ('2', 'c')");
    auto master = Query("SELECT * FROM m");
    TDataSource source(nullptr);
    source.SetDataSet(master.get());
    // :ID gets its value from the master's field of the same name each time the detail is opened.
    auto detail = Query("SELECT V FROM d WHERE MID = :ID ORDER BY V");
    int opens = 0;
    detail->AfterOpen = [&](TDataSet*) { ++opens; };
    detail->SetDataSource(&source);
    EXPECT_EQ(detail->DataSource(), &source);
    master->Open();
    EXPECT_EQ(opens, 0); // a closed detail stays closed
    detail->Open();
    EXPECT_EQ(Column(*detail, "V"), (Texts{"a", "b"}));
    // Moving the master closes and opens the detail with the new ID, so the detail starts again at
    // its first row.
    master->Next();
    EXPECT_EQ(Column(*detail, "V"), Texts{"c"});
    master->Next();
    EXPECT_TRUE(detail->IsEmpty());
    master->SetRecNo(0);
    EXPECT_EQ(Column(*detail, "V"), (Texts{"a", "b"}));
    // One explicit Open, two moves by Next and one by SetRecNo make 4. The move made after the
    // detail is closed must not add a fifth.
    EXPECT_EQ(opens, 4);
    detail->Close();
    master->Next();
    EXPECT_EQ(opens, 4);
    EXPECT_FALSE(detail->Active());

    detail->Open();
    master->Close(); // no master record: the parameter is null
    EXPECT_TRUE(detail->Active());
    EXPECT_TRUE(detail->IsEmpty());

    TDataSource own(nullptr);
    own.SetDataSet(detail.get());
    detail->SetName("qrDetail");
    // The source's dataset is the detail itself, so the link would make it its own master. The
    // refusal comes before anything changes, and the earlier source stays in place.
    EXPECT_EQ(DatabaseErrorOf([&] { detail->SetDataSource(&own); }), "qrDetail: Circular datalinks are not allowed");
    EXPECT_EQ(detail->DataSource(), &source);
}

TEST_F(LocalDatabase, TheMasterLinkServesOnlyTheTwoQueryKinds)
{
    // Both types derive from the same query and differ only in ClassName, so the link must decide
    // by that name and not by the C++ type: deriving from an accepted class is not enough.
    struct TOtherDataSet : TSQLiteQuery {
        using TSQLiteQuery::TSQLiteQuery;
        const char* ClassName() const override { return "TOtherDataSet"; }
    };
    struct TOraSoapQuery : TSQLiteQuery {
        using TSQLiteQuery::TSQLiteQuery;
        const char* ClassName() const override { return "TOraSoapQuery"; }
    };
    auto master = Query("SELECT 1 AS ID");
    TDataSource source(nullptr);
    source.SetDataSet(master.get());
    TOtherDataSet other(nullptr);
    TOraSoapQuery server(nullptr);
    int serverChanges = 0;
    TSQLiteDataLink wrong(&other, [] {});
    TSQLiteDataLink right(&server, [&] { ++serverChanges; });
    right.SetDataSource(&source);
    master->Open();
    EXPECT_EQ(serverChanges, 1);
    master->Close();
    // Attaching while the master is closed raises nothing; the link complains when the next Open
    // notifies it.
    wrong.SetDataSource(&source);
    EXPECT_EQ(DatabaseErrorOf([&] { master->Open(); }), "TSQLiteDataLink - Unsupported dataset");
    // The link attached first is still told of the Open that fails: one call for the first Open,
    // one for Close and one for the second Open.
    EXPECT_EQ(serverChanges, 3);
}

TEST_F(LocalDatabase, TheErrorTextsOfTheLocalDatabase)
{
    db.ExecuteDirect("CREATE TABLE t (a)");
    auto q = Query("SELECT * FROM t");
    q->SetName("qr");
    TSQLiteQuery unconnected(nullptr);
    unconnected.SetName("qr2");
    // The cases share q and db, so they cannot be reordered freely. SetConnection(nullptr) is
    // refused only because the case before it left q open, and Edit then meets the uni-directional
    // result opened just above it. Errors from a query begin with its name, if it has one; those
    // from ExecuteDirect carry "rv" instead of "errcode" and no name.
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { unconnected.Open(); }, "qr2: No SQLiteConnection assigned"},
        {[&] { q->SetCommandText("SELECT * FROM nowhere"), q->Open(); }, "qr: (errcode 1) no such table: nowhere"},
        {[&] { q->SetCommandText("SELECT 1"), q->ExecSQL(); }, "qr: (errcode 100) another row available"},
        {[&] { q->Open(), q->SetCachedResultSet(false); }, "qr: Cannot change CachedResultSet on an active query"},
        {[&] { q->SetConnection(nullptr); }, "qr: Cannot change SQLiteConnection on an active query"},
        {[&] { q->Close(), q->SetCachedResultSet(false), q->Open(), q->SetRecNo(0); },
         "qr: Cannot set RecNo on a non-cached query"},
        {[&] { q->Edit(); }, "qr: Cannot modify a read-only dataset"},
        {[&] { q->ParamByName("Z"); }, "qr: Parameter 'Z' not found"},
        {[&] { db.ExecuteDirect("BAD"); }, "(rv 1) near \"BAD\": syntax error"},
        {[&] { db.SetFileName("x"); }, "TSQLiteConnection - Database is already connected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseErrorOf(c.call), c.message);
}

// A query gives its statement back to the connection, and the next query of the same text runs
// it again: what that query shows must be what a statement prepared anew would show.
TEST_F(LocalDatabase, AStatementRunAgainShowsWhatOnePreparedAnewWould)
{
    // With a NULL parameter the condition holds for all rows, with a value only for the matching
    // one. The first query binds 2, so if that binding stayed in the reused statement, the case
    // that sets nothing would show just "2" instead of "1" and "2".
    const std::string select = "SELECT * FROM t WHERE :P IS NULL OR a = :P";
    struct Case {
        const char* what;
        std::function<void()> between;
        std::function<void(TParam*)> second; // the parameter of the second query
        Texts names, values;                   // the second query's columns and its first column
    } cases[] = {
        {"nothing between", [] {}, [](TParam* p) { p->SetAsInteger(1); }, {"a", "b"}, {"1"}},
        {"a parameter left unset is null", [] {}, [](TParam*) {}, {"a", "b"}, {"1", "2"}},
        {"rows added", [this] { db.ExecuteDirect("INSERT INTO t VALUES (3, 'в')"); }, [](TParam*) {},
         {"a", "b"}, {"1", "2", "3"}},
        {"the table made anew with other columns",
         [this] { db.ExecuteDirect("DROP TABLE t; CREATE TABLE t (a, c, d); INSERT INTO t VALUES (9, 0, 0)"); },
         [](TParam*) {}, {"a", "c", "d"}, {"9"}},
        {"another database",
         [this] {
             db.SetConnected(false);
             db.ExecuteDirect("CREATE TABLE t (a, e); INSERT INTO t VALUES (5, 0)");
         },
         [](TParam*) {}, {"a", "e"}, {"5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Disconnecting discards the tables, and ExecuteDirect connects again by itself. The
        // CREATE therefore meets an empty database; otherwise it would fail because t exists.
        db.SetConnected(false);
        db.ExecuteDirect("CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'а'), (2, 'б')");
        for (bool cached : {true, false}) {
            SCOPED_TRACE(cached ? "cached" : "uni-directional");
            {
                // The inner block matters: first has to be destroyed, and its statement given
                // back, before between() changes the database.
                auto first = Query(select, cached);
                first->ParamByName("P")->SetAsInteger(2);
                first->Open();
                EXPECT_EQ(Column(*first, "a"), Texts{"2"});
            }
            c.between();
            auto second = Query(select, cached);
            c.second(second->ParamByName("P"));
            second->Open();
            Texts names;
            // The names are compared as well as the values, because a reused statement could
            // return the right rows under the column list of the old table.
            for (int i = 0; i < second->FieldCount(); ++i)
                names.push_back(second->Fields()[i]->FieldName());
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(Column(*second, "a"), c.values);
            // between() may have replaced or extended the table, so it is rebuilt to give the
            // uni-directional pass the same two rows.
            db.SetConnected(false);
            db.ExecuteDirect("CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'а'), (2, 'б')");
        }
    }
}

TEST_F(LocalDatabase, AStatementOpenWhileItsTableIsMadeAnewIsNotRunAgain)
{
    db.ExecuteDirect("CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'а')");
    {
        auto open = Query("SELECT * FROM t", false);
        open->Open();
        open->Next(); // past the last row: the table may change, the query stays open
        // SQLite refuses to drop a table that a statement is still reading, so the Next above has
        // to run the cursor to its end first. The statement is given back only at the closing
        // brace, after the table it was prepared for has gone.
        db.ExecuteDirect("DROP TABLE t; CREATE TABLE t (c); INSERT INTO t VALUES (7)");
    }
    auto again = Query("SELECT * FROM t", false);
    again->Open();
    // A statement kept from the old table would describe two columns, a and b. The check stops the
    // test here because the next line reads the first field.
    ASSERT_EQ(again->FieldCount(), 1);
    EXPECT_EQ(again->Fields()[0]->FieldName(), "c");
    EXPECT_EQ(Column(*again, "c"), Texts{"7"});
}
