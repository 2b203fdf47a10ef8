/*
 * Runs whole statements against a small classifier table on disk and checks the rows, their order,
 * the parameters, the moves and the error messages. Each test sets a statement, gives its
 * parameters values, opens the query and reads a column through the dataset. Parse errors are
 * expected at opening, not when the statement is set.
 */
#include <gtest/gtest.h>

#include "DataSource.h"
#include "DbfWriter.h"
#include "Query.h"
#include "SysUtils.h"
#include "TableFolder.h"

namespace {
// Nine records, one of them deleted, so a query without limits shows eight. The file is named
// Kladr.dbf while the statements write KLADR.DBF, KLADR or kladr, so opening also depends on the
// search ignoring case. The names in Е, Ё and small е are there for the sort order.
struct Query : ::testing::Test {
    TTableFolder folder;
    TQuery query{nullptr};
    void SetUp() override
    {
        WriteDbfTable(folder / "Kladr.dbf", {{"NAME", 20}, {"SOCR", 5}, {"CODE", 13}, {"INDEX", 6}},
                      {
                          {"Москва", "г", "7700000000000", "101000"},
                          {"Мирная", "обл", "9600000000000", "960000"},
                          {"Лесной", "р-н", "9600100000000", ""},
                          {"Ёлкино", "д", "9600100000100", "960101"},
                          {"Ежовка", "д", "9600100000200", "960102"},
                          {"елово", "д", "9600100000300", "960103"},
                          {"Жуково", "д", "9600100000400", "960104"},
                          {"Старое", "д", "9600100000500", "960105"},
                          {"Лесной", "г", "9600100100000", "960100"},
                      },
                      {false, false, false, false, false, false, false, true, false});
        query.SetDatabaseName(folder.Path());
    }
    // Reads from the first row to the end, so the query is left past its last row.
    std::vector<std::string> Column(const std::string& field)
    {
        std::vector<std::string> out;
        for (query.First(); !query.Eof(); query.Next())
            out.push_back(query.FieldByName(field)->AsString());
        return out;
    }
    std::string ErrorOpening()
    {
        try {
            query.Open();
        } catch (const EDatabaseError& e) {
            return e.Message;
        }
        return "";
    }
};
using Names = std::vector<std::string>;
}

TEST_F(Query, ConditionsOfTheClassifierLists)
{
    // The statement is set once; closing and opening again with new values is enough, because the
    // parameters outlive Close().
    query.SetSQL("SELECT * FROM \"KLADR.DBF\" WHERE NAME LIKE :WNAME AND CODE LIKE :WCODE AND CODE NOT LIKE :WNCODE "
                 "ORDER BY NAME");
    // Codes have 13 characters and a pattern must cover them all. "__" and eleven zeros fit
    // 7700000000000 and 9600000000000, the two regions; "96___" with seven zeros makes 12 and fits
    // nothing. An empty notCode is a value, not null: it matches an empty code alone and so leaves
    // every record in.
    struct Case {
        const char* what;
        const char *name, *code, *notCode;
        Names names;
    } cases[] = {
        {"regions", "%", "__00000000000", "", {"Мирная", "Москва"}},
        {"the region's areas, itself left out", "%", "96___00000000", "9600000000000", {"Лесной"}},
        {"one character for each _", "%", "96___0000000", "", {}},
        {"towns of an area, the area left out, Ё after Е", "%", "96001______00", "9600100000000",
         {"Ежовка", "Ёлкино", "Жуково", "Лесной", "елово"}},
        {"a name pattern", "Е%а", "%", "", {"Ежовка"}},
        {"case matters", "м%", "%", "", {}},
        {"a question mark is no wildcard", "%", "??___00000000", "", {}},
        {"everything", "%", "%", "", {"Ежовка", "Ёлкино", "Жуково", "Лесной", "Лесной", "Мирная", "Москва", "елово"}},
        {"a text the tables cannot hold matches nothing", "€%", "%", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query.Close();
        query.ParamByName("WNAME")->SetAsString(c.name);
        query.ParamByName("WCODE")->SetAsString(c.code);
        query.ParamByName("WNCODE")->SetAsString(c.notCode);
        query.Open();
        EXPECT_EQ(Column("NAME"), c.names);
        EXPECT_EQ(query.RecordCount(), int(c.names.size()));
    }
}

TEST_F(Query, EqualityLiteralsSelectedFieldsAndTheOrderOfTheFile)
{
    // The condition may use a field that is not selected: INDEX picks the record, while the
    // dataset has just the two named fields.
    query.SetSQL("select NAME, socr from kladr where INDEX = :WINDEX");
    query.ParamByName("WINDEX")->SetAsString("960100");
    query.Open();
    EXPECT_EQ(query.FieldCount(), 2);
    EXPECT_EQ(Column("SOCR"), Names{"г"});
    EXPECT_EQ(query.FindField("CODE"), nullptr);

    // "<>" is read as a token, but no condition accepts it.
    query.SetSQL("SELECT * FROM \"Kladr.dbf\" WHERE CODE LIKE '96001%' AND NAME <> 'x'");
    EXPECT_NE(ErrorOpening().find("Invalid statement"), std::string::npos);
    query.SetSQL("SELECT * FROM \"Kladr.dbf\" WHERE CODE LIKE '96001%' AND SOCR = 'д'");
    query.Open();
    // Without ORDER BY the rows keep the file's order, so Ёлкино stays before Ежовка here. Старое
    // fits both conditions but is deleted.
    EXPECT_EQ(Column("NAME"), (Names{"Ёлкино", "Ежовка", "елово", "Жуково"}));
    // A blank field reads as null and as the empty text.
    query.SetSQL("SELECT * FROM KLADR WHERE INDEX = ''");
    query.Open();
    EXPECT_EQ(Column("NAME"), Names{"Лесной"});
    EXPECT_TRUE(query.FieldByName("INDEX")->IsNull());
}

TEST_F(Query, AParameterWithoutAValueMatchesNothing)
{
    query.SetSQL("SELECT * FROM KLADR WHERE CODE NOT LIKE :WNCODE");
    ASSERT_EQ(query.Params().Count(), 1);
    // No value was set, so the parameter is null, and even NOT LIKE then keeps no record.
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
    query.Close();
    query.ParamByName("WNCODE")->SetAsString("");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 8); // an empty pattern leaves out nothing
}

TEST_F(Query, MovesBothWaysAndShowsRecordsToAGrid)
{
    query.SetSQL("SELECT * FROM KLADR WHERE CODE LIKE '96001______00' ORDER BY NAME");
    query.Open();
    // Rows count from 0 in sorted order: Ежовка, Ёлкино, Жуково, Лесной twice, then елово. Row 3
    // is the first Лесной, and one step back is Жуково at 2.
    query.SetRecNo(3);
    EXPECT_EQ(query.FieldByName("NAME")->AsString(), "Лесной");
    query.Prior();
    EXPECT_EQ(query.FieldByName("NAME")->AsString(), "Жуково");
    EXPECT_EQ(query.RecNo(), 2);
    // Reading row 0 for a grid must not move the current record, which the repeated check of
    // RecNo() shows.
    EXPECT_EQ(query.ValueAt(0, query.FieldByName("NAME")).AsString(), "Ежовка");
    EXPECT_EQ(query.RecNo(), 2);
}

TEST_F(Query, AMissingFolderTableOrFieldIsAClearError)
{
    query.SetName("qrKladrCode");
    query.SetSQL("SELECT * FROM \"STREET.DBF\"");
    std::string e = ErrorOpening();
    // Searching backwards from position 0 tests that the message begins with this text: the
    // query's name, then the reason and the folder.
    EXPECT_EQ(e.rfind("qrKladrCode: The table does not exist: " + folder.Path(), 0), 0u) << e;
    EXPECT_NE(e.find("STREET.DBF"), std::string::npos);

    query.SetSQL("SELECT * FROM KLADR WHERE STATUS = '0'");
    e = ErrorOpening();
    EXPECT_NE(e.find("Field 'STATUS' not found"), std::string::npos) << e;
    // A failure after the table was loaded must leave the query closed.
    EXPECT_FALSE(query.Active());

    query.SetSQL("SELECT * FROM KLADR ORDER");
    EXPECT_NE(ErrorOpening().find("Invalid statement: expected BY at its end"), std::string::npos);

    // No folder has this name, only the table file with its extension.
    query.SetDatabaseName(folder / "kladr");
    query.SetSQL("SELECT * FROM KLADR");
    EXPECT_NE(ErrorOpening().find("The database folder does not exist"), std::string::npos);

    query.SetDatabaseName(folder.Path());
    // Overwrites the table with plain text long enough to reach the check of the file's kind. The
    // statement set before still stands, as changing the folder merely closes the query.
    SaveFileBytes(folder / "Kladr.dbf", "not a table at all, just some text of sufficient length");
    e = ErrorOpening();
    EXPECT_NE(e.find("not a dBASE table"), std::string::npos) << e;
    EXPECT_FALSE(query.Active());
}
