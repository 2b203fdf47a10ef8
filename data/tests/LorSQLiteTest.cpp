// The local-database module: answers into temporary tables, synchronous and asynchronous.
#include <gtest/gtest.h>

#include "DataSet.h"
#include "DataSource.h"
#include "ServerFixture.h"
#include "Streams.h"
#include "ThreadExecSql.h"
#include "ThreadHttp.h"

namespace {

// Expected texts are compared byte for byte, so a retyped letter that only looks the same (Latin C
// against Cyrillic С) makes the fault cases fail.
const char* const FaultPrefix = "Cервер ORACLE сообщил об ошибке:";

// GoogleTest builds a new fixture object for each test, so the server and boxesAtCompletion start
// over, and the request indexes used below count from 0 within one test.
class LorSQLiteTest : public TServerRoadTest {
protected:
    // The base set-up runs first; then the client is pointed at the port this test's own server
    // reports, so no port number is fixed here.
    void SetUp() override
    {
        TServerRoadTest::SetUp();
        UseServer("127.0.0.1", server.Port());
    }

    // Runs an asynchronous query to its end; answers whether the completion saw a fatal exception.
    bool QueryAsyncAndWait(const std::string& table, const std::string& select)
    {
        // The handler captures these locals by reference. It is therefore removed before the
        // return, even when the wait gives up, or a late completion would write to variables that
        // are gone.
        bool done = false, failed = false;
        dmLorSQLite->OnQueryDone = [&](TObject* sender) {
            // An exception in the worker does not arrive here as a throw, so the handler asks the
            // thread object for it. The cast is unchecked and relies on the sender being a
            // THttpThread.
            failed = static_cast<THttpThread*>(sender)->FatalException() != nullptr;
            // Counted inside the handler, not after the wait: 0 here and 1 afterwards proves that
            // the completion runs before the message box is shown.
            boxesAtCompletion = boxes.Boxes.size();
            done = true;
        };
        dmLorSQLite->QueryAsync(table, select, true);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void,
        // and because the handler must still be cleared after a timeout.
        EXPECT_TRUE(RunUntil([&] { return done; }));
        dmLorSQLite->OnQueryDone = nullptr;
        return failed;
    }
    // Folds the outcome into "ClassName: Message", so one comparison checks both the exception
    // type and its text. An empty string means the call returned normally; a throw that is not an
    // Exception passes through and fails the test.
    std::string SyncFailure(const std::string& table, const std::string& select)
    {
        try {
            dmLorSQLite->QuerySync(table, select);
        } catch (const Exception& e) {
            return std::string(e.ClassName()) + ": " + e.Message;
        }
        return "";
    }
    // Cuts the SQL out of the recorded request; 9 is the length of the CDATA opening. The end mark
    // includes the blank before the brackets, so that blank is not part of the result. The body
    // must contain both marks, and at() throws when there is no such request.
    std::string SqlOfRequest(size_t index)
    {
        const std::string body = server.Requests().at(index).body;
        size_t from = body.find("<![CDATA[") + 9;
        return body.substr(from, body.find(" ]]>") - from);
    }

    TCannedServer server;
    // Starts at a value no test expects, so a check against 0 cannot pass when the handler never
    // ran.
    size_t boxesAtCompletion = 99;
};

} // namespace

TEST_F(LorSQLiteTest, RowsGoIntoTheTableAsTheyCame)
{
    // Row 2 has an empty B and row 3 has no B at all; both are expected as null. The other rows
    // carry quotes and an apostrophe, which must survive the insert unchanged.
    server.SetReplies({{200, RowsAnswer("<ROW><A>1</A><B>он сказал &quot;да&quot;</B><C>O'Нил</C></ROW>"
                                        "<ROW><A>2</A><B></B><C>c2</C></ROW>"
                                        "<ROW><A>3</A><C>c3</C></ROW>"
                                        "<ROW><A>4</A><B>b4</B><C>c4</C></ROW>")}});
    // The synchronous pass is request 0 with the schema written out, the asynchronous one is
    // request 1 with the placeholder. Reading request 1 below therefore shows that the placeholder
    // became kvadu.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        if (async)
            EXPECT_FALSE(QueryAsyncAndWait("tmp_rows", "SELECT A ,B ,C FROM $schema.t"));
        else
            dmLorSQLite->QuerySync("tmp_rows", "SELECT A ,B ,C FROM kvadu.t");
        EXPECT_EQ(TableColumns("tmp_rows"), "A|B|C");
        // Both passes fill the same table, and the second still finds four rows, not eight: the
        // old contents are replaced, not added to.
        EXPECT_EQ(TableRows("tmp_rows"), (std::vector<std::string>{"1|он сказал \"да\"|O'Нил", "2|<null>|c2",
                                                                    "3|<null>|c3", "4|b4|c4"}));
    }
    EXPECT_EQ(SqlOfRequest(1), "SELECT A ,B ,C FROM kvadu.t");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(LorSQLiteTest, AnAnswerWithoutRowsLeavesAnEmptyTableWithItsColumns)
{
    // The replies are used in order. The first puts a row into the table, so the second run has
    // something to remove.
    server.SetReplies({{200, RowsAnswer("<ROW><A>1</A></ROW>")}, {200, RowsAnswer("")}});
    dmLorSQLite->QuerySync("tmp_t", "SELECT A ,TO_CHAR(D,'DD.MM.YYYY') AS D FROM kvadu.t");
    EXPECT_EQ(TableRows("tmp_t").size(), 1u);
    dmLorSQLite->QuerySync("tmp_t", "SELECT A ,TO_CHAR(D,'DD.MM.YYYY') AS D FROM kvadu.t");
    // An answer without rows names no columns, so A and D can only come from the select list: the
    // alias after AS counts, and the comma inside the parentheses of TO_CHAR does not start
    // another column.
    EXPECT_EQ(TableColumns("tmp_t"), "A|D");
    EXPECT_TRUE(TableRows("tmp_t").empty());
}

TEST_F(LorSQLiteTest, AnAsynchronousQueryRecreatesItsTableWhenItStarts)
{
    server.SetReplies({{200, RowsAnswer("<ROW><A>1</A></ROW><ROW><A>2</A></ROW>")}});
    QueryAsyncAndWait("tmp_t", "SELECT A FROM $schema.t");
    EXPECT_EQ(TableRows("tmp_t").size(), 2u);
    // Must come before the query, so that it is still running when the table is inspected and the
    // second query is tried.
    server.Hold();
    bool done = false;
    // Set by hand because QueryAsyncAndWait would not return while the answer is held back.
    dmLorSQLite->OnQueryDone = [&](TObject*) { done = true; };
    dmLorSQLite->QueryAsync("tmp_t", "SELECT A FROM $schema.t", true);
    EXPECT_TRUE(TableRows("tmp_t").empty()) << "the old rows are gone before the answer";

    // A second query while one runs is refused: the module has one answer stream.
    try {
        dmLorSQLite->QueryAsync("tmp_other", "SELECT B FROM $schema.u", true);
        FAIL() << "not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Запрос к серверу уже выполняется. Дождитесь его окончания.");
    }
    server.Release();
    ASSERT_TRUE(RunUntil([&] { return done; }));
    // The refused call must not disturb the running one, whose two rows still arrive.
    EXPECT_EQ(TableRows("tmp_t").size(), 2u);
    // One request for the first fill and one for the held query; the refused one never reached the
    // server.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(LorSQLiteTest, FaultsAndEmptyAnswers)
{
    const std::string both = FaultAnswer({{"ORA-00942", "table or view does not exist"}, {"ORA-06512", "at line 1"}});
    // Both roads get the same reply but report it differently: the synchronous one throws, the
    // asynchronous one shows a box. For an empty answer even the wording differs, so each road has
    // its own expected text.
    struct Case {
        const char* what;
        TCannedServer::TReply reply;
        std::string syncFailure;
        std::string asyncBox; // shown after the completion
    } cases[] = {
        {"a fault", {500, both},
         std::string("EOraSoapError: ") + FaultPrefix + "\r\n[ORA-00942]  table or view does not exist\r\n[ORA-06512]  at line 1",
         std::string(FaultPrefix) + "\r\n[ORA-00942]  table or view does not exist\r\n[ORA-06512]  at line 1"},
        {"an empty answer", {200, ""}, "ESOAPHTTPException: Cервер ORACLE  не ответил. - Обратитесь к администратору",
         "ORACLE сервер не ответил.\nОбратитесь к администратору"},
        {"no XML", {200, "<html"},
         "EOraSoapError:  Ошибка SOAP:\nНекорректный формат ответа сервера ORASOAP.\nСообщите администратору.",
         " Ошибка SOAP:\nНекорректный формат ответа сервера ORASOAP.\nСообщите администратору."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The single reply serves both requests of the case, first the synchronous and then the
        // asynchronous one.
        server.SetReplies({c.reply});
        // Boxes add up across cases; without clearing, the count of 1 below would hold for the
        // first case only.
        boxes.Boxes.clear();
        EXPECT_EQ(SyncFailure("tmp_f", "SELECT A FROM kvadu.t"), c.syncFailure);
        EXPECT_TRUE(boxes.Boxes.empty());
        // False although the query failed: the error is handled inside the thread and appears as a
        // box, not as a fatal exception.
        EXPECT_FALSE(QueryAsyncAndWait("tmp_f", "SELECT A FROM $schema.t"));
        EXPECT_EQ(boxesAtCompletion, 0u) << "the completion runs first";
        // ASSERT, because the next line indexes the first box.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.asyncBox);
        EXPECT_TRUE(TableRows("tmp_f").empty());
        // A failed query must free the module too, or the next case would be refused because a
        // query is already running.
        EXPECT_FALSE(dmLorSQLite->QueryRunning());
    }
}

TEST_F(LorSQLiteTest, AnAnswerIsReadWholeOrItsQueryFails)
{
    const std::string twice = "EOraSoapError: Ошибка SOAP:\nВ ответе сервера ORASOAP поле A указано дважды.\n"
                              "Сообщите администратору.";
    const std::string nested = "EOraSoapError: Ошибка SOAP:\nВ ответе сервера ORASOAP поле A содержит другие поля.\n"
                               "Сообщите администратору.";
    // The error entry has neither number nor message. It must still count as a fault, reported as
    // empty brackets followed by two blanks.
    const std::string emptyFault =
        "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2002/06/soap-envelope\"><env:Body>"
        "<env:Fault><env:Detail><OracleErrors xmlns=\"http://xmlns.oracle.com/orawsv/faults\"><OracleError>"
        "<ErrorNumber/><Message></Message></OracleError></OracleErrors></env:Detail></env:Fault></env:Body>"
        "</env:Envelope>";
    // A comment does not split a value: 1, a comment and 2 give "12". Where the only column holds
    // just a comment, that row leaves nothing in the table, so only "3" is expected. A repeated
    // column is refused even if one of the two is empty, and stray text beside the columns is
    // reported under the name ROW.
    struct Case {
        const char* what;
        TCannedServer::TReply reply;
        std::string failure; // empty: the rows came
        std::vector<std::string> rows;
    } cases[] = {
        {"a comment before the value", {200, RowsAnswer("<ROW><A><!--c-->1</A></ROW>")}, "", {"1"}},
        {"a comment inside the value", {200, RowsAnswer("<ROW><A>1<!-- c -->2</A></ROW>")}, "", {"12"}},
        {"only a comment", {200, RowsAnswer("<ROW><A><!--c--></A></ROW><ROW><A>3</A></ROW>")}, "", {"3"}},
        {"a column named twice", {200, RowsAnswer("<ROW><A>1</A><A>2</A></ROW>")}, twice, {}},
        {"a column named twice, once empty", {200, RowsAnswer("<ROW><A>1</A><A/></ROW>")}, twice, {}},
        {"a column inside a column", {200, RowsAnswer("<ROW><A><B>1</B></A></ROW>")}, nested, {}},
        {"a value beside the columns of a row", {200, RowsAnswer("<ROW>x<A>1</A></ROW>")},
         "EOraSoapError: Ошибка SOAP:\nВ ответе сервера ORASOAP поле ROW содержит другие поля.\nСообщите администратору.",
         {}},
        {"a fault entry without number and message", {500, emptyFault},
         std::string("EOraSoapError: ") + FaultPrefix + "\r\n[]  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.SetReplies({c.reply});
        EXPECT_EQ(SyncFailure("tmp_w", "SELECT A FROM kvadu.t"), c.failure);
        // The table is compared only for answers that went through; what a failed one leaves
        // behind is not checked here.
        if (c.failure.empty()) {
            EXPECT_EQ(TableRows("tmp_w"), c.rows);
        }
    }
}

TEST_F(LorSQLiteTest, ARefusedRowIsWrittenToBadSqlAndTheRowsBeforeItStay)
{
    // The table has just column A from the select list, so the second row, which brings a Z, is
    // refused. The first row is already in by then, and the third is never written.
    server.SetReplies({{200, RowsAnswer("<ROW><A>1</A></ROW><ROW><A>2</A><Z>\"x\"</Z></ROW><ROW><A>3</A></ROW>")}});
    const std::string failure = SyncFailure("tmp_bad", "SELECT A FROM kvadu.t");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The rest of the message comes from the database, hence only a fragment of it is looked for.
    EXPECT_EQ(failure.rfind("EDatabaseError: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("no column named Z"), std::string::npos) << failure;
    // Values stand in double quotes with inner quotes doubled, so the three characters "x" are
    // written with three quotes on each side.
    EXPECT_EQ(folder.Read("bad.sql"), "INSERT INTO tmp_bad (A,Z)  VALUES (\"2\",\"\"\"x\"\"\")");
    EXPECT_EQ(TableRows("tmp_bad"), std::vector<std::string>{"1"});

    QueryAsyncAndWait("tmp_bad", "SELECT A FROM $schema.t");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxesAtCompletion, 0u);
    // The asynchronous run recreated the table and stopped at the same row, so "1" is there once,
    // not twice.
    EXPECT_EQ(TableRows("tmp_bad"), std::vector<std::string>{"1"});
}

TEST_F(LorSQLiteTest, TheSchemaIsPutInOnce)
{
    server.SetReplies({{200, RowsAnswer("")}});
    // The schema name itself contains the placeholder. Replacing until none is left would find it
    // again in the inserted text and never end; one pass gives s$schema at both places.
    settings.Schema = "s$schema";
    QueryAsyncAndWait("tmp_t", "SELECT A FROM $schema.t, $schema.u");
    EXPECT_EQ(SqlOfRequest(0), "SELECT A FROM s$schema.t, s$schema.u");
}

TEST_F(LorSQLiteTest, TheServersLanguage)
{
    // The flag goes on for the RU8PC866 answer only. The same text with a trailing blank does not
    // count, so the value is compared untrimmed, and an answer without rows means off.
    struct Case {
        const char* rows;
        bool oem;
    } cases[] = {
        {"<ROW><CODEPAGE>RUSSIAN_RUSSIA.RU8PC866</CODEPAGE></ROW>", true},
        {"<ROW><CODEPAGE>AMERICAN_AMERICA.AL32UTF8</CODEPAGE></ROW>", false},
        {"<ROW><CODEPAGE>RUSSIAN_RUSSIA.RU8PC866 </CODEPAGE></ROW>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The first case leaves the flag on while the later ones expect it off, so each case
        // starts from off.
        dmLorSQLite->SetServerUsesOem(false);
        server.SetReplies({{200, RowsAnswer(c.rows)}});
        dmLorSQLite->DetectServerCodePage();
        EXPECT_EQ(dmLorSQLite->ServerUsesOem(), c.oem);
        EXPECT_FALSE(dmLorSQLite->dsCodepage->DataSet()->Active());
    }
    dmLorSQLite->SetServerUsesOem(false);
    EXPECT_EQ(SqlOfRequest(0),
              "SELECT SYS_CONTEXT('userenv','language') codepage FROM kvadu.dictionary WHERE rownum = 1");
}

TEST_F(LorSQLiteTest, DataSourcesAndTheOneRowTable)
{
    TDataSource source(nullptr);
    // The last argument is a list of column definitions, and the one row is made of their
    // defaults: ANKETA_ID has none and is null, LASTNAME gets its text.
    dmLorSQLite->CreateOneRowTable(&source, "tmp_new_record", "ANKETA_ID, LASTNAME DEFAULT 'нет'");
    TDataSet* dataSet = source.DataSet();
    ASSERT_NE(dataSet, nullptr);
    dataSet->Open();
    EXPECT_EQ(dataSet->RecordCount(), 1);
    EXPECT_TRUE(dataSet->FieldByName("ANKETA_ID")->IsNull());
    EXPECT_EQ(dataSet->FieldByName("LASTNAME")->AsString(), "нет");
    // Bound again, the source keeps its dataset, which is only closed.
    dmLorSQLite->BindDataSource(&source, "tmp_other");
    EXPECT_EQ(source.DataSet(), dataSet);
    EXPECT_FALSE(dataSet->Active());
    EXPECT_EQ(dataSet->Owner(), dmLorSQLite);
}

TEST_F(LorSQLiteTest, AWalkInAWorkerAndOneInTheUserInterfaceThreadKeepTheirRows)
{
    // The two answers differ in their columns, so a row that strays into the other walk shows up
    // as an error or a wrong count.
    std::string many, few;
    for (int i = 0; i < 3000; ++i)
        many += "<ROW><A>" + std::to_string(i) + "</A><B>b</B></ROW>";
    for (int i = 0; i < 3000; ++i)
        few += "<ROW><C>" + std::to_string(i) + "</C></ROW>";
    // The reply is chosen by the table named in the SQL and not by order, because two threads send
    // the requests and either may arrive first.
    server.SetReplyFor([&](const TLoopbackServer::TRequest& r) {
        return TCannedServer::TReply{200, RowsAnswer(r.body.find("kvadu.u") != std::string::npos ? few : many)};
    });
    bool asyncDone = false, syncDone = false;
    dmLorSQLite->OnQueryDone = [&](TObject*) { asyncDone = true; };
    dmLorSQLite->QueryAsync("tmp_many", "SELECT A ,B FROM $schema.t", true);
    auto* worker = new TExecSqlThread("", "SELECT C FROM kvadu.u", "tmp_few");
    Exception* fatal = nullptr;
    // Attached before Start; a fast thread could otherwise end before the handler is there, and
    // the wait would never finish.
    worker->OnTerminate = [&](TObject* sender) {
        fatal = static_cast<TThread*>(sender)->FatalException();
        syncDone = true;
    };
    worker->Start();
    ASSERT_TRUE(RunUntil([&] { return asyncDone && syncDone; }));
    EXPECT_EQ(fatal, nullptr);
    EXPECT_EQ(TableRows("tmp_many").size(), 3000u);
    EXPECT_EQ(TableRows("tmp_few").size(), 3000u);
    // With the count of 3000, the last row being 2999 shows that the rows kept the order of the
    // answer.
    EXPECT_EQ(TableRows("tmp_many").back(), "2999|b");
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(LorSQLiteTest, AQuerySentAsWrittenKeepsEverySchemaPlaceholder)
{
    server.SetReplies({{200, RowsAnswer("<ROW><A>1</A></ROW>")}});
    // The ordinary call replaces the placeholder even inside a quoted literal. Text that must keep
    // it, such as a value typed by a user, has to go the other way, with the schema already
    // written out.
    struct Case {
        bool asWritten;
        const char* select;
        const char* sent;
    } cases[] = {
        {false, "SELECT A FROM $schema.t WHERE a = '$schema'", "SELECT A FROM kvadu.t WHERE a = 'kvadu'"},
        {true, "SELECT A FROM kvadu.t WHERE a = '$schema'", "SELECT A FROM kvadu.t WHERE a = '$schema'"},
    };
    // The server's list of requests goes on across the cases, so the index must not restart in the
    // loop.
    size_t request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        bool done = false;
        dmLorSQLite->OnQueryDone = [&](TObject*) { done = true; };
        if (c.asWritten)
            dmLorSQLite->QueryAsyncAsWritten("tmp_t", c.select, true);
        else
            dmLorSQLite->QueryAsync("tmp_t", c.select, true);
        ASSERT_TRUE(RunUntil([&] { return done; }));
        // The handler refers to this pass's local flag, which ends with the pass.
        dmLorSQLite->OnQueryDone = nullptr;
        EXPECT_EQ(SqlOfRequest(request++), c.sent);
        EXPECT_EQ(TableRows("tmp_t"), std::vector<std::string>{"1"});
    }
}
