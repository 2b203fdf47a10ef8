// The server road against the database emulator over loopback HTTP.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "ComCtrls.h"
#include "LoopbackServer.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Forms.h"
#include "OraSoapProtocol.h"
#include "SOAPHTTPTrans.h"
#include "ServerFixture.h"
#include "Streams.h"
#include "SyncObjs.h"
#include "ThreadExecSql.h"
#include "ThreadHttp.h"
#include "classOraSoapQuery.h"
#include "streamUtils.h"

namespace {

// "$schema" is replaced before the request leaves; the copy of the request then reads
// "kvadu.dictionary_view".
const char* const DictionarySelect =
    "SELECT DICTIONARY_ID ,GROUP_NAME ,FIELD_NAME ,COMMENTT FROM $schema.dictionary_view ORDER BY field_name";
// The first letter is a Latin "C", not the Cyrillic letter that looks the same. The comparison
// goes by bytes, so retyping it in Cyrillic makes the test fail.
const char* const FaultPrefix = "Cервер ORACLE сообщил об ошибке:";

// One emulator serves the whole suite, so rows that one test inserts may still be there for the
// next. Tests that save therefore read back by the key they were given, not by counting rows.
class EmulatorRoadTest : public TServerRoadTest {
protected:
    static void SetUpTestSuite() { emulator = new TEmulator; }
    static void TearDownTestSuite()
    {
        delete emulator;
        emulator = nullptr;
    }
    // Runs before each test, so a test that moved to another server does not take the next one
    // with it.
    void SetUp() override
    {
        TServerRoadTest::SetUp();
        UseServer(emulator->Ip(), emulator->Port());
    }

    // Runs an asynchronous query to its end; answers the sender the completion got.
    TObject* QueryAsyncAndWait(const std::string& table, const std::string& select)
    {
        TObject* sender = nullptr;
        bool done = false;
        // The handler refers to locals of this method, which is why it is cleared before the
        // return.
        dmLorSQLite->OnQueryDone = [&](TObject* s) {
            sender = s;
            done = true;
            // As every caller does, with its thread still there to read.
            EXPECT_EQ(static_cast<THttpThread*>(s)->FatalException(), nullptr);
            dmOraSoap->ShowProgress(0, -1, "-");
        };
        dmLorSQLite->QueryAsync(table, select, true);
        // The completion is delivered in this thread, so waiting has to serve its queue; a plain
        // sleep here would never see done become true.
        EXPECT_TRUE(RunUntil([&] { return done; }));
        dmLorSQLite->OnQueryDone = nullptr;
        return sender;
    }

    static TEmulator* emulator;
};

TEmulator* EmulatorRoadTest::emulator = nullptr;

// A questionnaire window's record and the three queries it saves through.
struct TQuestionnaire {
    TDataSource dsFrame{nullptr}, dsInsert{nullptr}, dsUpdate{nullptr}, dsUpdateBlob{nullptr};
    TQuestionnaire()
    {
        // The one-row table is the master of the three queries: they take ANKETA_ID from its
        // current record and write the returned key back into it. It is therefore created and
        // opened before they are prepared.
        dmLorSQLite->CreateOneRowTable(&dsFrame, "tmp_new_record", "ANKETA_ID, LASTNAME");
        dsFrame.DataSet()->Open();
        dmOraSoap->PrepareChildQueries(&dsFrame, &dsInsert, &dsUpdate, &dsUpdateBlob);
    }
    ~TQuestionnaire()
    {
        // The data sources do not delete their datasets, so the three queries are deleted here,
        // while the sources that refer to them still exist.
        delete dsInsert.DataSet();
        delete dsUpdate.DataSet();
        delete dsUpdateBlob.DataSet();
    }
    // These casts are unchecked: they hold only as long as PrepareChildQueries attaches a
    // TOraSoapQuery to each of the three sources.
    TOraSoapQuery* Insert() { return static_cast<TOraSoapQuery*>(dsInsert.DataSet()); }
    TOraSoapQuery* Update() { return static_cast<TOraSoapQuery*>(dsUpdate.DataSet()); }
    TOraSoapQuery* Picture() { return static_cast<TOraSoapQuery*>(dsUpdateBlob.DataSet()); }
    // Empty until an insert has succeeded, because only the server's answer fills the field.
    std::string Key() { return dsFrame.DataSet()->FieldByName("ANKETA_ID")->AsString(); }
};

std::string RandomBytes(size_t size, unsigned seed)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Zero bytes
    // and bytes above 127 occur too, which a picture must survive.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

} // namespace

TEST_F(EmulatorRoadTest, TheServersLanguageIsDetectedInBothLanguages)
{
    dmLorSQLite->DetectServerCodePage();
    EXPECT_FALSE(dmLorSQLite->ServerUsesOem());
    EXPECT_EQ(TableColumns("tmp_codepage"), "codepage");
    EXPECT_EQ(TableRows("tmp_codepage"), std::vector<std::string>{"AMERICAN_AMERICA.AL32UTF8"});
    QueryAsyncAndWait("tmp_dictionary", "SELECT FIELD_NAME ,COMMENTT FROM $schema.dictionary_view WHERE "
                                        "field_name = 'Паспорт иностранного гражданина'");
    const std::vector<std::string> utf8Rows = TableRows("tmp_dictionary");
    EXPECT_EQ(utf8Rows, std::vector<std::string>{"Паспорт иностранного гражданина|10"});

    // The same against a server that speaks CP866: requests go out and answers come back converted.
    TEmulator russian({"RUSSIAN_RUSSIA.RU8PC866", false});
    UseServer(russian.Ip(), russian.Port());
    dmLorSQLite->DetectServerCodePage();
    EXPECT_TRUE(dmLorSQLite->ServerUsesOem());
    QueryAsyncAndWait("tmp_dictionary", "SELECT FIELD_NAME ,COMMENTT FROM $schema.dictionary_view WHERE "
                                        "field_name = 'Паспорт иностранного гражданина'");
    EXPECT_EQ(TableRows("tmp_dictionary"), utf8Rows);
    // Both checks are needed: the first shows that the UTF-8 form is gone, the second that the
    // CP866 bytes took its place and the text was not simply lost.
    EXPECT_EQ(folder.Read("find_request.xml").find("Паспорт"), std::string::npos) << "the request is in CP866";
    EXPECT_NE(folder.Read("find_request.xml").find(AnsiToOem("Паспорт иностранного")), std::string::npos);

    // A statement in CP866 too.
    TQuestionnaire q;
    q.Insert()->SQL()[2] = "(LASTNAME, FIRSTNAME) VALUES ('Ёлкин', 'Пётр')";
    ASSERT_TRUE(q.Insert()->ExecSQL());
    dmLorSQLite->QuerySync("tmp_check", "SELECT LASTNAME ,FIRSTNAME FROM kvadu.anketa_view WHERE anketa_id = " + q.Key());
    EXPECT_EQ(TableRows("tmp_check"), std::vector<std::string>{"Ёлкин|Пётр"});
}

TEST_F(EmulatorRoadTest, AnAsynchronousQueryFillsItsTableAndCompletesInTheUserInterfaceThread)
{
    TForm form(nullptr);
    TStatusBar bar(&form);
    bar.SetParent(&form);
    bar.AddPanel({});
    bar.AddPanel({});
    form.Show();
    int progressSeen = 0;
    std::thread::id completedIn;
    bool done = false;
    dmLorSQLite->OnQueryDone = [&](TObject* sender) {
        completedIn = std::this_thread::get_id();
        // Read before ShowProgress below sets it back to 0; afterwards there would be nothing left
        // to compare.
        progressSeen = dmOraSoap->Progress;
        EXPECT_EQ(bar.PanelText(0), "Выполняется запрос ...");
        EXPECT_EQ(static_cast<THttpThread*>(sender)->FatalException(), nullptr);
        dmOraSoap->ShowProgress(0, -1, "-");
        done = true;
    };
    // The bar is attached for one query: after the completion StatusBar() is null again and the
    // panel is empty.
    dmOraSoap->SetStatusBar(&bar);
    dmLorSQLite->QueryAsync("tmp_dictionary", DictionarySelect, true);
    EXPECT_TRUE(dmLorSQLite->QueryRunning());
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(completedIn, std::this_thread::get_id());
    // The least possible is one block each way: 10 at the start, 10 sent and 10 received make 30.
    // A longer answer gives more.
    EXPECT_GE(progressSeen, 30) << "10 at the start and 10 for every block sent and received";
    EXPECT_EQ(dmOraSoap->Progress, 0);
    EXPECT_EQ(bar.PanelText(0), "");
    EXPECT_EQ(dmOraSoap->StatusBar(), nullptr);
    EXPECT_FALSE(dmLorSQLite->QueryRunning());

    EXPECT_EQ(TableColumns("tmp_dictionary"), "DICTIONARY_ID|GROUP_NAME|FIELD_NAME|COMMENTT");
    const std::vector<std::string> rows = TableRows("tmp_dictionary");
    EXPECT_GT(rows.size(), 30u);
    // TableRows joins a row's values with "|" and writes a null as "<null>", so the leading "|"
    // ties the match to the start of a column.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
        return r.find("|SEX|Женский|Ж") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
        return r.find("|FAMILY_STATUS|Вдовец (вдова)|<null>") != std::string::npos;
    })) << "an empty comment is null";
    EXPECT_NE(folder.Read("find_request.xml").find("FROM kvadu.dictionary_view"), std::string::npos);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(EmulatorRoadTest, ASynchronousQueryFromAWorkerThread)
{
    TQuestionnaire q;
    q.Insert()->SQL()[2] = "(LASTNAME, FIRSTNAME, BIRTHDAY) VALUES ('Рабочий', 'Поток', TO_DATE('01.02.2003','DD.MM.YYYY'))";
    // The row must be on the server before the thread starts, since the thread's statement selects
    // it by the key returned here.
    ASSERT_TRUE(q.Insert()->ExecSQL());
    const std::string key = q.Key();

    auto* thread = new TExecSqlThread("Рабочий Поток (ID:" + key + ")",
                                      "SELECT ANKETA_ID ,LASTNAME ,TO_CHAR(BIRTHDAY,'DD.MM.YYYY') AS BIRTHDAY FROM "
                                      "kvadu.anketa_view WHERE anketa_id = " + key,
                                      "tmp_form_id" + key);
    bool done = false;
    std::string title;
    // A non-null marker, never dereferenced: the later check for null can pass only if the handler
    // really stored the thread's result.
    Exception* fatal = reinterpret_cast<Exception*>(1);
    std::thread::id completedIn;
    // Set before Start(), or a quick thread could end with no handler in place. The handler copies
    // out what the checks need, so the thread is not touched after its completion.
    thread->OnTerminate = [&](TObject* sender) {
        auto* t = static_cast<TExecSqlThread*>(sender);
        title = t->Title;
        fatal = t->FatalException();
        completedIn = std::this_thread::get_id();
        done = true;
    };
    thread->Start();
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(fatal, nullptr);
    EXPECT_EQ(completedIn, std::this_thread::get_id());
    EXPECT_EQ(title, "Рабочий Поток (ID:" + key + ")");
    EXPECT_EQ(TableColumns("tmp_form_id" + key), "ANKETA_ID|LASTNAME|BIRTHDAY");
    EXPECT_EQ(TableRows("tmp_form_id" + key), std::vector<std::string>{key + "|Рабочий|01.02.2003"});
    EXPECT_EQ(dmOraSoap->Progress, 0) << "the status was reset in the user-interface thread";
}

TEST_F(EmulatorRoadTest, TwoQueriesInARowAreHeldOneAtATimeByTheLock)
{
    // Shared ownership keeps each answer's stream alive for both the query that fills it and the
    // test that reads it afterwards.
    auto first = std::make_shared<TMemoryStream>();
    auto second = std::make_shared<TMemoryStream>();
    int ended = 0;
    auto onDone = [&](TObject*) { ++ended; };
    const std::string firstSql = "SELECT FIELD_NAME FROM kvadu.dictionary_view WHERE group_name = 'SEX'";
    const std::string secondSql = "SELECT FIELD_NAME FROM kvadu.dictionary_view WHERE group_name = 'A_TYPE_CODE'";
    dmOraSoap->StartQuery(firstSql, first, true, onDone);
    // Until this thread serves the synchronized progress steps, the first stays inside its transfer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps on purpose instead of calling RunUntil, which would serve the progress steps and let
    // the first query finish and give up the lock.
    while (folder.Read("find_request.xml") != QueryRequest(firstSql) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(folder.Read("find_request.xml"), QueryRequest(firstSql));
    dmOraSoap->StartQuery(secondSql, second, true, onDone);
    // Time enough for the second query to overwrite the request copy if the lock did not hold it.
    // Without this pause the next check would pass even with no lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(folder.Read("find_request.xml"), QueryRequest(firstSql)) << "the second waits for the lock";
    ASSERT_TRUE(RunUntil([&] { return ended == 2; }));
    EXPECT_EQ(folder.Read("find_request.xml"), QueryRequest(secondSql));
    EXPECT_NE(first->Bytes().find("Мужской"), std::string::npos);
    EXPECT_NE(second->Bytes().find("Студент"), std::string::npos);
    // Each answer must land in its own stream: "Студент" belongs to the second query alone.
    EXPECT_EQ(first->Bytes().find("Студент"), std::string::npos);
}

TEST_F(EmulatorRoadTest, AnInsertReturnsItsKeyAndAnUpdateChangesTheRow)
{
    TQuestionnaire q;
    // The doubled apostrophe is SQL's own escape and must go out unchanged, while "<" and "&" must
    // be escaped for XML. The name and the middle name test the two rules in one statement.
    q.Insert()->SQL()[2] = "(LASTNAME, FIRSTNAME, MIDNAME) VALUES ('Д''Артаньян', 'Шарль', 'a < b & c')";
    ASSERT_TRUE(q.Insert()->ExecSQL());
    const std::string key = q.Key();
    ASSERT_FALSE(key.empty());
    EXPECT_GT(std::stoll(key), 0);
    // The double spaces come from the statement's lines being joined and are part of the expected
    // text. ANKETA_ID after RETURNING is the name of the master field that receives the key.
    EXPECT_NE(folder.Read("sql_request.xml").find("BEGIN INSERT  INTO ANKETA_VIEW (LASTNAME, FIRSTNAME, MIDNAME) "
                                                  "VALUES ('Д''Артаньян', 'Шарль', 'a &lt; b &amp; c')  RETURNING "
                                                  "ANKETA_ID INTO :1; COMMIT; END;"),
              std::string::npos)
        << folder.Read("sql_request.xml");
    EXPECT_NE(folder.Read("sql_response.xml").find("<RETURN>" + key + "</RETURN>"), std::string::npos);
    EXPECT_EQ(folder.Read("sql_request.xml").find("demo"), std::string::npos) << "no credentials in the copies";

    // ":ANKETA_ID" is a real parameter of this statement, but here it stands inside a quoted
    // literal and must stay as written. Only the sign in the WHERE line takes the key.
    q.Update()->SQL()[2] = "LASTNAME = 'Портос', FIRSTNAME = 'x:ANKETA_ID'";
    ASSERT_TRUE(q.Update()->ExecSQL());
    // The update returns a key as well and writes it into the master, so the record must still
    // hold the same one.
    EXPECT_EQ(q.Key(), key);
    EXPECT_NE(folder.Read("sql_request.xml").find("WHERE ANKETA_ID = '" + key + "'  RETURNING"), std::string::npos)
        << folder.Read("sql_request.xml");
    dmLorSQLite->QuerySync("tmp_check",
                           "SELECT LASTNAME ,FIRSTNAME ,MIDNAME FROM kvadu.anketa_view WHERE anketa_id = " + key);
    // MIDNAME was not in the update: it shows that the other columns are kept and that the escaped
    // characters come back as they were typed.
    EXPECT_EQ(TableRows("tmp_check"), std::vector<std::string>{"Портос|x:ANKETA_ID|a < b & c"});
}

TEST_F(EmulatorRoadTest, EachRequestOfALoginAndASaveGoesOutOnce)
{
    auto posts = [] {
        const std::string log = emulator->Log();
        size_t count = 0;
        for (size_t at = 0; (at = log.find(" POST /orawsv", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    // The log belongs to the shared emulator and already holds the requests of earlier tests, so
    // only the difference counts.
    const size_t before = posts();
    // The login's four: the server's language and the three dictionaries.
    dmLorSQLite->DetectServerCodePage();
    QueryAsyncAndWait("tmp_dictionary", DictionarySelect);
    QueryAsyncAndWait("tmp_tdictionary", "SELECT DICTIONARY_ID FROM $schema.dictionary_view");
    QueryAsyncAndWait("tmp_kdictionary", "SELECT FIELD_NAME FROM $schema.dictionary_view");
    // A save and its picture.
    TQuestionnaire q;
    q.Insert()->SQL()[2] = "(LASTNAME) VALUES ('Атос')";
    ASSERT_TRUE(q.Insert()->ExecSQL());
    TMemoryStream picture;
    // 5000 bytes make 10000 hexadecimal digits, that is parts of 4000, 4000 and 2000. They still
    // travel in a single request.
    picture.WriteString(RandomBytes(5000, 3));
    q.Picture()->LoadBlob("HEX", picture);
    q.Picture()->ParamByName("BLOB_NAME")->SetAsString("PORTRAIT");
    ASSERT_TRUE(q.Picture()->ExecSQL());
    // The log line of the last request may come a moment after its answer.
    ASSERT_TRUE(RunUntil([&] { return posts() - before >= 6; }, 5000));
    // Four for the login, one for the insert and one for the picture. The wait above ends at six
    // or more, so this check is what catches a request sent twice.
    EXPECT_EQ(posts() - before, 6u) << emulator->Log();
    EXPECT_EQ(boxes.Boxes.size(), 0u);
    // The query transport keeps no password between requests.
    EXPECT_EQ(dmOraSoap->OraSoap->Password(), "");
}

TEST_F(EmulatorRoadTest, APictureGoesUpInPartsAndComesBackWhole)
{
    TQuestionnaire q;
    q.Insert()->SQL()[2] = "(LASTNAME) VALUES ('Фотографов')";
    ASSERT_TRUE(q.Insert()->ExecSQL());
    const std::string key = q.Key();
    // 100000 bytes fill 50 parts, 8000 fill exactly 4, and 1 byte gives a part of two digits. The
    // sizes go down because the query is reused: a part left over from the larger picture would
    // make the smaller one come back too long.
    for (size_t size : {size_t(100000), size_t(8000), size_t(1)}) {
        SCOPED_TRACE(size);
        const std::string picture = RandomBytes(size, unsigned(size));
        TMemoryStream stream;
        stream.WriteString(picture);
        q.Picture()->LoadBlob("HEX", stream);
        // The master record has no field BLOB_NAME, so the value set here is the one sent; the key
        // still comes from the master.
        q.Picture()->ParamByName("BLOB_NAME")->SetAsString("PORTRAIT");
        ASSERT_TRUE(q.Picture()->ExecSQL());
        dmLorSQLite->QuerySync("tmp_picture", "SELECT PORTRAIT FROM kvadu.anketa_view WHERE anketa_id = " + key);
        const std::vector<std::string> rows = TableRows("tmp_picture");
        ASSERT_EQ(rows.size(), 1u);
        TMemoryStream hex, back;
        hex.WriteString(rows[0]);
        HexToBinaryStream(hex, back);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not 100000 random
        // bytes.
        EXPECT_TRUE(back.Bytes() == picture) << "read back " << back.Size() << " bytes";
    }
}

TEST_F(EmulatorRoadTest, AFaultForAMissingViewRaisesEOraSoapError)
{
    try {
        dmLorSQLite->QuerySync("tmp_missing", "SELECT A FROM kvadu.no_such_view");
        FAIL() << "no error";
    } catch (const EOraSoapError& e) {
        // rfind with position 0 finds the text only at the very start, so the message must begin
        // with the prefix and the error code.
        EXPECT_EQ(e.Message.rfind(std::string(FaultPrefix) + "\r\n[ORA-00942]  ", 0), 0u) << e.Message;
        EXPECT_NE(e.Message.find("table or view does not exist"), std::string::npos) << e.Message;
    }

    // Asynchronous: the table stays empty, the completion fires, and then the operator is told.
    bool done = false;
    // A value the handler must overwrite: 0 afterwards proves that the completion ran before the
    // message box appeared.
    size_t boxesAtCompletion = 99;
    dmLorSQLite->OnQueryDone = [&](TObject* sender) {
        // A fault reported by the server is not a failure of the thread, unlike a refused login,
        // which does arrive as its fatal exception.
        EXPECT_EQ(static_cast<THttpThread*>(sender)->FatalException(), nullptr);
        boxesAtCompletion = boxes.Boxes.size();
        done = true;
    };
    dmLorSQLite->QueryAsync("tmp_missing", "SELECT A ,B FROM $schema.no_such_view", true);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(boxesAtCompletion, 0u);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("[ORA-00942]"), std::string::npos) << boxes.Boxes[0].text;
    EXPECT_TRUE(TableRows("tmp_missing").empty());
    // No rows came back, so the columns can only come from the statement's select list.
    EXPECT_EQ(TableColumns("tmp_missing"), "A|B");

    // A statement that the server refuses leaves the master record as it was.
    TQuestionnaire q;
    q.Insert()->SQL()[2] = "(NO_SUCH_COLUMN) VALUES ('x')";
    EXPECT_THROW(q.Insert()->ExecSQL(), EOraSoapError);
    // The key was empty before the refused insert and must stay so; a value here would make an
    // unsaved questionnaire look saved.
    EXPECT_EQ(q.Key(), "");
}

TEST_F(EmulatorRoadTest, AWrongPasswordIsReportedAndRaises)
{
    settings.Password = "wrong";
    try {
        dmLorSQLite->QuerySync("tmp_codepage", "SELECT 1 AS ONE FROM kvadu.dictionary WHERE rownum = 1");
        FAIL() << "no error";
    } catch (const ESOAPHTTPException& e) {
        EXPECT_EQ(e.Message, "Cервер ORACLE  не ответил. - Обратитесь к администратору");
    }
    // The operator gets a box and the caller an exception; one does not replace the other.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("В доступе отказано."), std::string::npos) << boxes.Boxes[0].text;
    EXPECT_EQ(dmOraSoap->Progress, 0);

    // Asynchronous: the completion sees the failure as the thread's fatal exception.
    bool done = false;
    std::string fatal;
    dmLorSQLite->OnQueryDone = [&](TObject* sender) {
        // Only the text is copied, because the exception is the thread's and is read while the
        // thread is still there.
        if (Exception* e = static_cast<THttpThread*>(sender)->FatalException())
            fatal = e->Message;
        done = true;
    };
    dmLorSQLite->QueryAsync("tmp_dictionary", DictionarySelect, true);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(fatal.rfind("Unauthorized (401)", 0), 0u) << fatal;
    // The count goes on from the synchronous attempt: one box from there and one from this query.
    EXPECT_EQ(boxes.Boxes.size(), 2u);

    // The save transports carry the credentials of their preparation.
    TQuestionnaire q;
    // The questionnaire was prepared while the wrong password was set, so its own transport is
    // refused too, and no response is written to the copy.
    q.Insert()->SQL()[2] = "(LASTNAME) VALUES ('x')";
    EXPECT_THROW(q.Insert()->ExecSQL(), ESOAPHTTPException);
    EXPECT_EQ(folder.Read("sql_response.xml"), "");
}

TEST_F(EmulatorRoadTest, AServerThatIsNotThere)
{
    UseServer("127.0.0.1", UnusedLoopbackPort());
    EXPECT_THROW(dmLorSQLite->DetectServerCodePage(), ESOAPHTTPException);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("Невозможно установить соединение с сервером"), std::string::npos)
        << boxes.Boxes[0].text;
    // A failed detection must not switch the conversion on.
    EXPECT_FALSE(dmLorSQLite->ServerUsesOem());
}

TEST_F(EmulatorRoadTest, HttpsWithTheServersOwnCertificate)
{
    TEmulator secure({"", true});
    UseServer(secure.Ip(), secure.Port());
    // Without trusting the certificate nothing goes through.
    EXPECT_THROW(dmLorSQLite->QuerySync("tmp_codepage", "SELECT 1 AS ONE FROM kvadu.dictionary WHERE rownum = 1"),
                 ESOAPHTTPException);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // Trust is given to the query transport only after the refusal above, so the same server and
    // address now answer and the certificate alone makes the difference.
    dmOraSoap->OraSoap->SetCACertFile(secure.CAFile());
    dmLorSQLite->DetectServerCodePage();
    EXPECT_EQ(TableRows("tmp_codepage"), std::vector<std::string>{"AMERICAN_AMERICA.AL32UTF8"});
}
