// The Oracle SQL the emulator runs on SQLite: its forms, functions, checks and error numbers.

#include <optional>

#include <sqlite3.h>

#include "Database.h"
#include "DemoSchema.h"
#include "EmulatorFixture.h"
#include "OraError.h"

namespace orawsv::test {
namespace {

// Each test gets its own database file, filled with the demo data, so a test may change rows
// freely. Most tests go through Values for queries and Run for statements. Both turn an OraError
// into its number, so that rows and refusals are compared in one way. Any other exception escapes
// and fails the test.
class SqlTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    DatabaseSettings settings;
    settings.path = dir_.File("kvadu.db");
    db_ = std::make_unique<Database>(settings);
    db_->FillDemoData();
  }

  // The first column of every row, "-" for null; or the error number.
  std::vector<std::string> Values(const std::string& sql)
  {
    try {
      std::vector<std::string> values;
      // Only the first column is kept. A row without columns and a null both become "-", so an
      // expected "-" can't be told from a text that is a single dash.
      for (const auto& row : db_->Query(sql, "operator").rows) values.push_back(row.empty() || !row[0] ? "-" : *row[0]);
      return values;
    } catch (const OraError& e) {
      return {e.Number()};
    }
  }

  // Gives the statement's value as text: the number of rows changed for a plain UPDATE or DELETE
  // ("1" for one row), or the key bound to :1 when withReturning is set ("1005" for the first new
  // questionnaire).
  std::string Run(const std::string& statement, bool withReturning = false)
  {
    try {
      const auto value = db_->ExecuteImmediate(statement, withReturning, "operator");
      return value.value_or("-");
    } catch (const OraError& e) {
      return e.Number();
    }
  }

  // The key must belong to an existing row, as the first value is taken without asking whether
  // there is one.
  std::string LastName(int key) { return Values("SELECT lastname FROM kvadu.anketa_view WHERE anketa_id = " + std::to_string(key))[0]; }

  // Declared before db_, so it is destroyed after it: the database closes its file before the
  // directory goes.
  TempDir dir_;
  std::unique_ptr<Database> db_;
};

using Strings = std::vector<std::string>;

TEST_F(SqlTest, QueriesAnswerAsTheServerDoes)
{
  // A row gets its rownum only as it passes the condition. So "rownum = 2" finds nothing: the
  // first candidate would be number 1, is turned down, and the next is number 1 again. "2 >=
  // rownum" is the same limit written the other way round and gives two rows. Uses of rownum that
  // can't be turned into a plain limit, such as beside count(*) or as a selected column, are
  // refused with ORA-03001 rather than answered wrongly.
  const struct {
    std::string sql;
    Strings expected;
  } cases[] = {
      // rownum limits
      {"SELECT field_name FROM kvadu.dictionary WHERE rownum <= 3", {"Мужской", "Женский", "Паспорт гражданина Российской Федерации"}},
      {"SELECT field_name FROM kvadu.dictionary WHERE rownum < 2", {"Мужской"}},
      {"SELECT field_name FROM KVADU.DICTIONARY WHERE 2 >= rownum", {"Мужской", "Женский"}},
      {"SELECT field_name FROM kvadu.dictionary WHERE rownum = 2", {}},
      {"SELECT field_name FROM kvadu.dictionary WHERE group_name = 'SEX' AND rownum = 1 AND 1 = 1", {"Мужской"}},
      {"SELECT (SELECT field_name FROM kvadu.dictionary WHERE rownum = 1) FROM dual", {"Мужской"}},
      {"SELECT count(*) FROM kvadu.dictionary WHERE rownum <= 3", {"ORA-03001"}},
      {"SELECT rownum FROM kvadu.dictionary", {"ORA-03001"}},
      // Oracle's texts and functions
      {"SELECT 'it''s' AS x FROM dual", {"it's"}},
      {"SELECT '' AS x FROM dual", {"-"}},
      {"SELECT upper('ёлкин Ivan') FROM dual", {"ЁЛКИН IVAN"}},
      {"SELECT count(*) FROM kvadu.anketa_view WHERE lastname LIKE 'ив%'", {"0"}},
      {"SELECT count(*) FROM kvadu.anketa_view WHERE lastname LIKE 'Ив%'", {"1"}},
      {"SELECT SYS_CONTEXT('USERENV','SESSION_USER') FROM dual", {"OPERATOR"}},
      {"SELECT SYS_CONTEXT('userenv','no_such_thing') FROM dual", {"ORA-02003"}},
      {"SELECT TO_CHAR(TO_DATE('5.3.1999','DD.MM.YYYY'),'DD.MM.YYYY') FROM dual", {"05.03.1999"}},
      {"SELECT TO_CHAR(TO_DATE('14.03.2004','DD.MM.YYYY'),'DD-Mon-YYYY') FROM dual", {"14-Mar-2004"}},
      {"SELECT TO_CHAR(TO_DATE('29.02.2024 13:05:09','DD.MM.YYYY HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS') FROM dual",
       {"2024-02-29 13:05:09"}},
      {"SELECT TO_CHAR(birthday) FROM kvadu.anketa_view WHERE anketa_id = 1001", {"14-MAR-04"}},
      {"SELECT birthday FROM kvadu.anketa_view WHERE anketa_id = 1003", {"21-JUN-79"}},
      {"SELECT TO_DATE('', 'DD.MM.YYYY') FROM dual", {"-"}},
      {"SELECT TO_DATE('31.02.2004','DD.MM.YYYY') FROM dual", {"ORA-01847"}},
      {"SELECT TO_DATE('01.13.2004','DD.MM.YYYY') FROM dual", {"ORA-01843"}},
      {"SELECT TO_DATE('ab.01.2004','DD.MM.YYYY') FROM dual", {"ORA-01858"}},
      {"SELECT TO_DATE('01.01.2004 10','DD.MM.YYYY') FROM dual", {"ORA-01830"}},
      {"SELECT TO_DATE('01.01.2004','DD.QQ.YYYY') FROM dual", {"ORA-01821"}},
      {"SELECT TO_CHAR('abc','DD.MM.YYYY') FROM dual", {"ORA-01722"}},
      // nulls sort as the largest value
      {"SELECT parent_id FROM kvadu.tdictionary WHERE tdictionary_id IN (1, 2, 5) ORDER BY parent_id", {"1", "2", "-"}},
      {"SELECT parent_id FROM kvadu.tdictionary WHERE tdictionary_id IN (1, 2, 5) ORDER BY parent_id DESC", {"-", "2", "1"}},
      // what the server refuses, with its numbers
      {"SELECT nosuch FROM kvadu.dictionary", {"ORA-00904"}},
      {"SELECT * FROM kvadu.emu_accounts", {"ORA-00942"}},
      {"SELECT name FROM sqlite_schema", {"ORA-00942"}},
      {"SELECT * FROM other.dictionary", {"ORA-00942"}},
      {"SELECT * FORM kvadu.dictionary", {"ORA-00933"}},
      {"SELECT * FROM kvadu.dictionary WHERE (1 = 1", {"ORA-00907"}},
      {"SELECT 'open FROM dual", {"ORA-01756"}},
      {"SELECT * FROM kvadu.dictionary;", {"ORA-00911"}},
      {"SELECT * FROM kvadu.dictionary; DELETE FROM kvadu.dictionary", {"ORA-00911"}},
      {"SELECT * FROM kvadu.dictionary WHERE dictionary_id = :id", {"ORA-01008"}},
      {"SELECT \"nosuch\" FROM dual", {"ORA-00904"}},
      {"DELETE FROM kvadu.dictionary", {"ORA-00928"}},
      {"SELECT * FROM kvadu.dictionary WHERE field_name = ?", {"ORA-00911"}},
      {"SELECT LEVEL FROM dual", {"ORA-01788"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Values(c.sql), c.expected) << c.sql;
  // Two of the cases carry a DELETE, one after a semicolon and one alone. Their error numbers
  // don't prove that no row went, so the rows are counted.
  EXPECT_EQ(Values("SELECT count(*) FROM kvadu.dictionary")[0], "41") << "nothing was deleted";
}

TEST_F(SqlTest, HierarchicalQueriesFollowTheTree)
{
  // LEVEL counts from the START WITH row, so key 7 has level 1 there though it lies deeper in the
  // whole tree. ORDER SIBLINGS BY sorts only among children of one parent: in the first case the
  // last "1 курс" follows the institutes because it hangs under a later root. LEVEL in WHERE
  // filters after the walk, while LEVEL in CONNECT BY stops the walk itself. A plain ORDER BY
  // drops the tree order and sorts all rows together. Subqueries and joins with CONNECT BY are
  // refused.
  const struct {
    std::string sql;
    Strings expected;
  } cases[] = {
      {"SELECT field_name FROM kvadu.tdictionary_view WHERE LEVEL = 2 START WITH parent_id IS NULL CONNECT BY PRIOR "
       "tdictionary_id = parent_id ORDER SIBLINGS BY field_name",
       {"1 курс", "2 курс", "Административно-хозяйственная служба", "Институт естественных наук",
        "Институт математики и информатики", "1 курс"}},
      {"SELECT field_name FROM kvadu.tdictionary_view t START WITH t.tdictionary_id = 2 CONNECT BY t.parent_id = PRIOR "
       "t.tdictionary_id ORDER SIBLINGS BY t.field_name DESC",
       {"Институт математики и информатики", "Кафедра прикладной математики", "Кафедра информационных систем",
        "Лаборатория программной инженерии", "Кафедра алгебры и геометрии"}},
      {"SELECT LEVEL || ':' || field_name FROM kvadu.tdictionary_view START WITH tdictionary_id = 7 CONNECT BY PRIOR "
       "tdictionary_id = parent_id",
       {"1:Кафедра информационных систем", "2:Лаборатория программной инженерии"}},
      {"SELECT field_name FROM kvadu.tdictionary_view START WITH tdictionary_id = 1 CONNECT BY PRIOR tdictionary_id = "
       "parent_id AND LEVEL <= 2 ORDER BY field_name",
       {"Административно-хозяйственная служба", "Институт естественных наук", "Институт математики и информатики",
        "Университет"}},
      {"SELECT field_name FROM kvadu.tdictionary_view WHERE rownum <= 2 START WITH parent_id IS NULL CONNECT BY PRIOR "
       "tdictionary_id = parent_id ORDER SIBLINGS BY field_name",
       {"Математический факультет", "1 курс"}},
      {"SELECT count(*) FROM (SELECT field_name FROM kvadu.tdictionary_view START WITH parent_id IS NULL CONNECT BY "
       "PRIOR tdictionary_id = parent_id)",
       {"ORA-03001"}},
      {"SELECT field_name FROM kvadu.tdictionary_view a, kvadu.dictionary b START WITH a.parent_id IS NULL CONNECT BY "
       "PRIOR a.tdictionary_id = a.parent_id",
       {"ORA-03001"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Values(c.sql), c.expected) << c.sql;
}

TEST_F(SqlTest, LoopInTheTreeIsReportedNotFollowed)
{
  // Key 2 is a child of key 1, and the walk from 2 reaches 12. Making 12 the parent of 1 therefore
  // closes a ring. The check is an ASSERT because without the ring the queries below would prove
  // nothing.
  ASSERT_EQ(Run("UPDATE TDICTIONARY SET PARENT_ID = 12 WHERE TDICTIONARY_ID = 1"), "1");
  const std::string loop = "SELECT field_name FROM kvadu.tdictionary_view START WITH tdictionary_id = 2 CONNECT BY ";
  EXPECT_EQ(Values(loop + "PRIOR tdictionary_id = parent_id"), Strings{"ORA-01436"});
  // NOCYCLE leaves out the step back to a node already on the path instead of raising the error,
  // so the walk from key 2 ends by itself.
  EXPECT_EQ(Values(loop + "NOCYCLE PRIOR tdictionary_id = parent_id").size(), 12u) << "every node of the loop once";
  EXPECT_EQ(Values(loop + "PRIOR tdictionary_id = parent_id AND 1 = 1"), Strings{"ORA-01436"})
      << "a condition of another form still ends at the depth limit";
}

TEST_F(SqlTest, StatementsChangeDataOnlyWhenTheyWholeSucceed)
{
  // One character more than a hundred, which is too long for LASTNAME.
  const std::string longName(101, 'x');
  // All cases run on the same database without a reset between them, so whatever one of them left
  // behind would show in the checks after the loop. In several the first part works and a later
  // part fails: the UPDATE of 1001 before the INSERT into an unknown view, or the DELETE of all
  // rows before the DROP. RETURNING into one variable needs exactly one row: none gives ORA-01403
  // and several give ORA-01422, and the latter must also take back the rows it had already
  // changed.
  const struct {
    std::string statement;
    bool withReturning;
    std::string expected;
  } cases[] = {
      {"BEGIN INSERT INTO ANKETA_VIEW (LASTNAME) VALUES ('" + longName + "') RETURNING ANKETA_ID INTO :1; COMMIT; END;",
       true, "ORA-12899"},
      {"BEGIN INSERT INTO ANKETA_VIEW (LASTNAME, HR_DIVISION_ID) VALUES ('A', 'seven') RETURNING ANKETA_ID INTO :1; "
       "COMMIT; END;",
       true, "ORA-01722"},
      {"BEGIN INSERT INTO ANKETA_VIEW (LASTNAME, BIRTHDAY) VALUES ('A', '01.01.2000') RETURNING ANKETA_ID INTO :1; "
       "COMMIT; END;",
       true, "ORA-01861"},
      {"BEGIN INSERT INTO ANKETA_VIEW (LASTNAME, PORTRAIT) VALUES ('A', 'not a picture') RETURNING ANKETA_ID INTO :1; "
       "COMMIT; END;",
       true, "ORA-00932"},
      {"BEGIN INSERT INTO ANKETA_VIEW (NO_SUCH_COLUMN) VALUES ('A') RETURNING ANKETA_ID INTO :1; COMMIT; END;", true,
       "ORA-00904"},
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Nobody' WHERE ANKETA_ID = '999' RETURNING ANKETA_ID INTO :1; COMMIT; "
       "END;",
       true, "ORA-01403"},
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Everybody' WHERE ANKETA_ID > 0 RETURNING ANKETA_ID INTO :1; COMMIT; "
       "END;",
       true, "ORA-01422"},
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Changed' WHERE ANKETA_ID = 1001; INSERT INTO NO_SUCH_VIEW (A) VALUES "
       "(1); END;",
       false, "ORA-00942"},
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Changed' WHERE ANKETA_ID = 1001; END;", true, "ORA-01006"},
      {"UPDATE ANKETA_VIEW SET LASTNAME = 'Changed' WHERE ANKETA_ID = 1001;", false, "ORA-00911"},
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Changed' WHERE ANKETA_ID = 1001", false, "ORA-06550"},
      {"DROP TABLE ANKETA_VIEW", false, "ORA-01031"},
      {"BEGIN DELETE FROM ANKETA_VIEW; DROP TABLE ANKETA_VIEW; END;", false, "ORA-01031"},
      {"UPDATE emu_accounts SET password_hash = 'x'", false, "ORA-00942"},
      {"UPDATE sqlite_sequence SET seq = 0", false, "ORA-00942"},
      {"UPDATE DICTIONARY_VIEW SET FIELD_NAME = 'x'", false, "ORA-01732"},
      {"BEGIN SELECT lastname FROM ANKETA_VIEW; END;", false, "ORA-06550"},
      {"UPDATE ANKETA_VIEW SET LASTNAME = :name WHERE ANKETA_ID = 1001", false, "ORA-01008"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.statement, c.withReturning), c.expected) << c.statement;
  // The count would give away an INSERT or DELETE that was kept. The name of 1001, which most of
  // the UPDATE cases aim at, would give away a kept change.
  EXPECT_EQ(Values("SELECT count(*) FROM kvadu.anketa_view"), Strings{std::to_string(DemoQuestionnaireCount())});
  EXPECT_EQ(LastName(1001), "Иванов");
}

TEST_F(SqlTest, BlockCommitsKeepWhatCameBefore)
{
  // A failure takes back only what came after the last COMMIT. The change of 1001 is committed and
  // stays. The change of 1002 had worked too, but it is undone together with the failing INSERT.
  EXPECT_EQ(Run("BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Первый' WHERE ANKETA_ID = 1001; COMMIT; "
                "UPDATE ANKETA_VIEW SET LASTNAME = 'Второй' WHERE ANKETA_ID = 1002; INSERT INTO NOWHERE (A) VALUES (1); END;"),
            "ORA-00942");
  EXPECT_EQ(LastName(1001), "Первый");
  EXPECT_EQ(LastName(1002), "Смирнова");
  EXPECT_EQ(Run("UPDATE ANKETA_VIEW SET LASTNAME = '' WHERE ANKETA_ID = 1002"), "1");
  EXPECT_EQ(Values("SELECT count(*) FROM kvadu.anketa_view WHERE lastname IS NULL"), Strings{"1"})
      << "an empty string is null, as in Oracle";
}

TEST_F(SqlTest, KeysComeFromASequenceAndAreNeverReused)
{
  const std::string insert = "INSERT INTO ANKETA_VIEW (LASTNAME) VALUES ('Новый') RETURNING ANKETA_ID INTO :1";
  EXPECT_EQ(Run(insert, true), "1005");
  // The row with the largest key goes, so a key made from the largest one present would be 1005
  // again. The sequence has moved on and gives 1006.
  EXPECT_EQ(Run("DELETE FROM ANKETA_VIEW WHERE ANKETA_ID = 1005"), "1");
  EXPECT_EQ(Run(insert, true), "1006");
}

TEST_F(SqlTest, PictureUpdatesCheckEveryNameTheyAreGiven)
{
  // The update's fields are the table, its key column, the key, the picture column and the bytes
  // in hex. "0" means the picture was stored and "1" that no row has that key, which covers an
  // empty key as well. Names are matched without regard to case, with or without the schema. A
  // name holding quotes and further SQL is looked up as a name like any other and not found. The
  // key must be a number, though blanks around it are allowed.
  const struct {
    BlobUpdate update;
    std::string expected;
  } cases[] = {
      {{"anketa_view", "ANKETA_ID", "1001", "SIGNATURE", "0102FF"}, "0"},
      {{"KVADU.ANKETA_VIEW", "anketa_id", " 1002 ", "portrait", "abc"}, "0"},
      {{"anketa_view", "ANKETA_ID", "4711", "PORTRAIT", "00"}, "1"},
      {{"anketa_view", "ANKETA_ID", "", "PORTRAIT", "00"}, "1"},
      {{"no_such_table", "ANKETA_ID", "1001", "PORTRAIT", "00"}, "ORA-00942"},
      {{"emu_accounts", "name", "1001", "password_hash", "00"}, "ORA-00942"},
      {{"anketa_view\" SET LASTNAME = 'x' --", "ANKETA_ID", "1001", "PORTRAIT", "00"}, "ORA-00942"},
      {{"anketa_view", "NO_SUCH", "1001", "PORTRAIT", "00"}, "ORA-00904"},
      {{"anketa_view", "ANKETA_ID", "1001", "PORTRAIT\" = NULL, \"LASTNAME", "00"}, "ORA-00904"},
      {{"anketa_view", "ANKETA_ID", "1001", "LASTNAME", "00"}, "ORA-00932"},
      {{"anketa_view", "ANKETA_ID", "1001 OR 1=1", "PORTRAIT", "00"}, "ORA-01722"},
      {{"anketa_view", "ANKETA_ID", "1001", "PORTRAIT", "0G"}, "ORA-01465"},
  };
  for (const auto& c : cases) {
    std::string result;
    try {
      // The code is made into text so that codes and error numbers fit in one expected field.
      result = std::to_string(db_->UpdateBlob(c.update));
    } catch (const OraError& e) {
      result = e.Number();
    }
    EXPECT_EQ(result, c.expected) << c.update.table << " " << c.update.blobColumn << " " << c.update.recordId;
  }
  EXPECT_EQ(Values("SELECT signature FROM kvadu.anketa_view WHERE anketa_id = 1001"), Strings{"0102FF"});
  // The value given was "abc". An odd number of digits is filled up with a zero in front, so it is
  // stored as the two bytes 0A and BC.
  EXPECT_EQ(Values("SELECT portrait FROM kvadu.anketa_view WHERE anketa_id = 1002"), Strings{"0ABC"});
  EXPECT_EQ(LastName(1001), "Иванов");
}

TEST_F(SqlTest, RunawayQueriesAreStopped)
{
  // A second database with tight limits, 300 ms for a statement and 65536 bytes for an answer, so
  // that the endless queries end quickly. It needs no demo data, as the queries read only dual.
  DatabaseSettings settings;
  settings.path = dir_.File("short.db");
  settings.statementTimeout = std::chrono::milliseconds(300);
  settings.maxAnswerBytes = 64 << 10;
  Database quick(settings);
  // Each query meets a different limit. The endless count never yields a row, so only the time
  // limit can end it. The endless list yields rows until the answer is too large. The last one
  // doubles a text at each step and would reach 2 to the power of 39 characters at n = 40, so the
  // limit on a single text must stop it first.
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"WITH c(x) AS (SELECT 1 FROM dual UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c", "ORA-01013"},
      {"WITH c(x) AS (SELECT 1 FROM dual UNION ALL SELECT x + 1 FROM c) SELECT x FROM c", "ORA-04030"},
      {"SELECT zeroblob(100000000) FROM dual", "ORA-00904"},
      {"WITH c(s, n) AS (SELECT 'x', 1 FROM dual UNION ALL SELECT s || s, n + 1 FROM c WHERE n < 40) "
       "SELECT length(s) FROM c",
       "ORA-01489"},
  };
  for (const auto& c : cases) {
    // Stays as it is when the query succeeds, so that a missing error shows up in the comparison.
    std::string result = "no error";
    try {
      quick.Query(c.sql, "operator");
    } catch (const OraError& e) {
      result = e.Number();
    }
    EXPECT_EQ(result, c.error) << c.sql;
  }
}

TEST_F(SqlTest, DataSurvivesReopening)
{
  ASSERT_EQ(Run("INSERT INTO ANKETA_VIEW (LASTNAME) VALUES ('Сохранённый') RETURNING ANKETA_ID INTO :1", true), "1005");
  // The first database must let go of the file before another opens it, so that the row can only
  // come from the disk.
  db_.reset();
  DatabaseSettings settings;
  settings.path = dir_.File("kvadu.db");
  db_ = std::make_unique<Database>(settings);
  // The file is recognised as the emulator's own. The demo data isn't filled in again here, so row
  // 1005 is what was saved.
  EXPECT_FALSE(db_->IsNew());
  EXPECT_EQ(LastName(1005), "Сохранённый");
}

TEST_F(SqlTest, ForeignFilesAreNotTakenOver)
{
  const std::string path = dir_.File("other.db");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("this is no database at all, but a text file of somebody else", file);
  // Closing writes out the buffered text, so the file is complete before the database looks at it.
  std::fclose(file);
  DatabaseSettings settings;
  settings.path = path;
  // The braces matter: with round brackets the statement would declare a variable named settings
  // instead of opening a database.
  EXPECT_THROW(Database{settings}, std::runtime_error);
  // Refusing isn't enough; the file must still hold the same bytes afterwards.
  EXPECT_EQ(ReadFile(path), "this is no database at all, but a text file of somebody else");
}

TEST_F(SqlTest, FunctionsOutsideTheServersAreRefused)
{
  // Functions that SQLite has but the emulator doesn't offer are answered like unknown names, with
  // ORA-00904. The later cases show that the offered ones still work, also nested: trim gives
  // "ivan", substr "iva" and upper "IVA". The count(*) * 0 adds nothing to the difference of
  // lengths and is there only to have count called.
  const struct {
    std::string sql;
    Strings expected;
  } cases[] = {
      {"SELECT printf('%.*c', 2000000000, 'x') FROM dual", {"ORA-00904"}},
      {"SELECT fts3_tokenizer('simple') FROM dual", {"ORA-00904"}},
      {"SELECT load_extension('libc.so.6') FROM dual", {"ORA-00904"}},
      {"SELECT hex(randomblob(8)) FROM dual", {"ORA-00904"}},
      {"SELECT sqlite_version() FROM dual", {"ORA-00904"}},
      {"SELECT char(65) || quote('b') FROM dual WHERE instr('abc', 'b') = 2", {"A'b'"}},
      {"SELECT upper(substr(trim('  ivan '), 1, 3)) FROM dual", {"IVA"}},
      {"SELECT max(length(field_name)) - min(length(field_name)) + count(*) * 0 FROM kvadu.dictionary", {"49"}},
      {"SELECT coalesce(NULL, nullif('a', 'b')) FROM dual WHERE 'abc' LIKE 'a%'", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Values(c.sql), c.expected) << c.sql;
  // The same refusal holds for functions inside statements that change data.
  EXPECT_EQ(Run("UPDATE ANKETA_VIEW SET LASTNAME = printf('%s', 'x') WHERE ANKETA_ID = 1001"), "ORA-00904");
  EXPECT_EQ(LastName(1001), "Иванов");
}

TEST_F(SqlTest, AnswersShareOneBudget)
{
  DatabaseSettings settings;
  settings.path = dir_.File("budget.db");
  // One answer may take up to 1 MiB, and all answers alive at the same time share 3 MiB.
  settings.maxAnswerBytes = 1 << 20;
  settings.answerBudgetBytes = 3 << 20;
  Database small(settings);
  // About 460 kB of answer, and its rows besides while they wait to be written.
  const std::string rows = "WITH c(x) AS (SELECT 1 FROM dual UNION ALL SELECT x + 1 FROM c WHERE x < 20000) SELECT x FROM c";
  // Kept in an optional so that the answer can be dropped at a chosen moment. An answer holds its
  // share of the budget for as long as it lives.
  auto first = std::make_optional(small.Query(rows, "operator"));
  EXPECT_EQ(first->rows.size(), 20000u);
  std::string second = "no error";
  try {
    small.Query(rows, "operator");
  } catch (const OraError& e) {
    second = e.Number();
  }
  EXPECT_EQ(second, "ORA-04030") << "the first answer still holds its share";
  first.reset();
  EXPECT_EQ(small.Query(rows, "operator").rows.size(), 20000u) << "the share came back with the answer";

  // The budget of 64 KiB is now smaller than this one answer, while the cap for a single answer is
  // still 1 MiB.
  settings.path = dir_.File("tiny.db");
  settings.answerBudgetBytes = 64 << 10;
  Database tiny(settings);
  EXPECT_EQ(tiny.Query(rows, "operator").rows.size(), 20000u) << "the oldest answer under way may always grow to the cap";
}

// Another program's writer that takes the database's write lock right after the block's COMMIT.
class LockTaker {
 public:
  explicit LockTaker(const std::string& path)
  {
    sqlite3* raw = nullptr;
    // Without the CREATE flag SQLite opens only a file that exists. SQLite can hand back a handle
    // even when opening fails, so it is given to db_ in either case and gets closed.
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(raw);
  }
  // BEGIN IMMEDIATE takes the write lock at once, not at the first write. Call it once before each
  // Release: SQLite refuses a BEGIN inside an open transaction, and taken_ would then turn false.
  void Take() { taken_ = sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
  void Release()
  {
    if (taken_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    taken_ = false;
  }
  bool Taken() const { return taken_; }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Close> db_;
  bool taken_ = false;
};

TEST_F(SqlTest, CommittedBlockIsNeverAnsweredAsAFailure)
{
  // The first two blocks have nothing after their COMMIT, so they must answer with their result
  // although the lock is gone by then. In the third the UPDATE of 1002 finds the lock taken and
  // gives ORA-00054, yet 1001 keeps the name committed before it.
  const struct {
    std::string block;
    bool withReturning;
    std::string expected;
    std::string lastName1001;
  } cases[] = {
      {"BEGIN INSERT INTO ANKETA_VIEW (LASTNAME) VALUES ('Сохранён') RETURNING ANKETA_ID INTO :1; COMMIT; END;", true,
       "1005", "Иванов"},
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Первый' WHERE ANKETA_ID = 1001; COMMIT; END;", false, "1", "Первый"},
      // What comes after a COMMIT needs the lock again; that it cannot have is a true failure of that part.
      {"BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Второй' WHERE ANKETA_ID = 1001; COMMIT; "
       "UPDATE ANKETA_VIEW SET LASTNAME = 'Третий' WHERE ANKETA_ID = 1002; END;",
       false, "ORA-00054", "Второй"},
  };
  for (const auto& c : cases) {
    // Each case starts from its own new file, as the blocks change rows that the next case expects
    // untouched.
    TempDir dir;
    {
      DatabaseSettings fill;
      fill.path = dir.File("kvadu.db");
      // The temporary object closes the file at the end of this statement, before the other
      // connection opens it.
      Database(fill).FillDemoData();
    }
    // Declared before db, whose settings hold a hook that refers to it, so that it outlives db.
    LockTaker other(dir.File("kvadu.db"));
    DatabaseSettings settings;
    settings.path = dir.File("kvadu.db");
    // The other connection keeps the lock until Release below, so waiting longer could not help
    // and would only slow the test.
    settings.busyTimeout = std::chrono::milliseconds(200);
    settings.afterBlockCommit = [&] { other.Take(); };
    Database db(settings);
    std::string result;
    try {
      result = db.ExecuteImmediate(c.block, c.withReturning, "operator").value_or("-");
    } catch (const OraError& e) {
      result = e.Number();
    }
    // Proves that the hook ran and got the lock, which also means the block had given it up at its
    // COMMIT. Without this the case could pass with no rival at all.
    EXPECT_TRUE(other.Taken()) << c.block;
    other.Release();
    EXPECT_EQ(result, c.expected) << c.block;
    const auto row = db.Query("SELECT lastname FROM kvadu.anketa_view WHERE anketa_id = 1001", "operator").rows;
    EXPECT_EQ(row.at(0).at(0).value_or("-"), c.lastName1001) << c.block;
    // Only the block with RETURNING inserts this name. A count of 1 shows the row was kept, and
    // not inserted twice by a repeated attempt.
    if (c.withReturning) {
      const auto saved = db.Query("SELECT count(*) FROM kvadu.anketa_view WHERE lastname = 'Сохранён'", "operator").rows;
      EXPECT_EQ(saved.at(0).at(0).value_or("-"), "1") << c.block;
    }
  }
}

}  // namespace
}  // namespace orawsv::test
