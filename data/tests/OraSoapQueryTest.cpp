// The server dataset: its parameters, its requests and how it reads the answers.
#include <gtest/gtest.h>

#include "DataSet.h"
#include "DataSource.h"
#include "OraSoapProtocol.h"
#include "SOAPHTTPTrans.h"
#include "ServerFixture.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classOraSoapQuery.h"

namespace {

const char* const FaultPrefix = "Cервер ORACLE сообщил об ошибке:";
// Expected for the picture query only. An update without a usable answer says instead that the
// record may have been stored.
const char* const NotWritten = "Ошибка записи данных в БД. Повторите сохранение.";
const char* const TooLarge = "Размер изображения велик. Уменьшите размер или качество изображения.";

// dsFrame holds the one-row table with the record being edited and is the master of the three
// child queries, which take parameter values from its fields. Tests change a master field and then
// look at what a child binds or sends.
class OraSoapQueryTest : public TServerRoadTest {
protected:
    void SetUp() override
    {
        TServerRoadTest::SetUp();
        UseServer("127.0.0.1", server.Port());
        // The default 15 is the key that appears in the expected statements and requests below;
        // the other fields start as null.
        dmLorSQLite->CreateOneRowTable(&dsFrame, "tmp_new_record", "ANKETA_ID DEFAULT '15', LASTNAME, ID, ID2");
        dsFrame.DataSet()->Open();
        // Comes last, because the children are handed the master source, which by now has its open
        // dataset.
        dmOraSoap->PrepareChildQueries(&dsFrame, &dsInsert, &dsUpdate, &dsUpdateBlob);
    }
    void TearDown() override
    {
        // The fixture deletes the three child datasets itself, before the base tear-down; a null
        // pointer is harmless here. The dataset of dsFrame is left alone because it belongs to
        // dmLorSQLite.
        delete dsInsert.DataSet();
        delete dsUpdate.DataSet();
        delete dsUpdateBlob.DataSet();
        TServerRoadTest::TearDown();
    }
    // The casts here and below are unchecked; they hold only after PrepareChildQueries has filled
    // the sources.
    TOraSoapQuery* Insert() { return static_cast<TOraSoapQuery*>(dsInsert.DataSet()); }
    TOraSoapQuery* Update() { return static_cast<TOraSoapQuery*>(dsUpdate.DataSet()); }
    TOraSoapQuery* Picture() { return static_cast<TOraSoapQuery*>(dsUpdateBlob.DataSet()); }
    std::string Master(const char* field) { return dsFrame.DataSet()->FieldByName(field)->AsString(); }
    // Each byte becomes the two characters 5A, so a picture of n bytes gives 2n characters spread
    // over the HEX parameters.
    void LoadPicture(size_t size)
    {
        TMemoryStream stream;
        stream.WriteString(std::string(size, '\x5A'));
        Picture()->LoadBlob("HEX", stream);
    }
    // The error text of a run, empty when it went through.
    std::string Failure(TOraSoapQuery* query)
    {
        // Only exceptions are turned into text; the boolean result of ExecSQL is not looked at.
        try {
            query->ExecSQL();
        } catch (const Exception& e) {
            return std::string(e.ClassName()) + ": " + e.Message;
        }
        return "";
    }

    TCannedServer server;
    TDataSource dsFrame{nullptr}, dsInsert{nullptr}, dsUpdate{nullptr}, dsUpdateBlob{nullptr};
};

// Keeps the order and the repeats, since both are part of what the tests check.
std::vector<std::string> Names(const TParams& params)
{
    std::vector<std::string> names;
    for (int i = 0; i < params.Count(); ++i)
        names.push_back(params[i]->Name());
    return names;
}

} // namespace

TEST_F(OraSoapQueryTest, TheUpdateRequestAsSent)
{
    server.SetReplies({{200, StatementAnswer("15")}});
    // The assignments stand at index 2 of the statement's lines, between the fixed beginning and
    // the WHERE part.
    Update()->SQL()[2] = "LASTNAME = 'Иванов'";
    ASSERT_TRUE(Update()->ExecSQL());
    std::string expected = StatementTemplate();
    TOraSoapQuery::ReplaceString(expected, "[RET_FIELD_NAME]", "ANKETA_ID");
    // The statement ends with a blank after '15'. The template adds its own before RETURNING,
    // which is why the literal text checked below has two blanks there.
    TOraSoapQuery::ReplaceString(expected, "[SQL]", "UPDATE ANKETA_VIEW SET LASTNAME = 'Иванов' WHERE ANKETA_ID = '15' ");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, expected);
    // The expected body was built with the class's own ReplaceString, so this literal text checks
    // the result independently of it.
    EXPECT_NE(requests[0].body.find("<P_REQUEST-VARCHAR2-IN>BEGIN UPDATE ANKETA_VIEW SET LASTNAME = 'Иванов' WHERE "
                                    "ANKETA_ID = '15'  RETURNING ANKETA_ID INTO :1; COMMIT; END;</P_REQUEST-VARCHAR2-IN>"),
              std::string::npos);
    EXPECT_EQ(requests[0].target, "/orawsv/KVADU/EXECUTE_IMMEDIATE");
    EXPECT_EQ(requests[0].Header("soapaction"), "");
    EXPECT_EQ(dmOraSoap->oraSoapUpdate->UserName(), "demo") << "the save transports carry the login";
    EXPECT_EQ(dmOraSoap->oraSoapUpdate->Password(), "demo");
    EXPECT_EQ(folder.Read("sql_request.xml"), expected);
    EXPECT_EQ(folder.Read("sql_response.xml"), StatementAnswer("15"));
}

TEST_F(OraSoapQueryTest, ParametersComeFromTheCommandText)
{
    // A name runs over letters, digits and underscores: in ":a_b2-c" it ends at the hyphen. A
    // colon with no name behind it gives nothing, so "x::y" yields just y. A repeated name gives
    // one parameter per occurrence.
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"WHERE BLOB_NAME= :BLOB_NAME AND ANKETA_ID= :ANKETA_ID", {"BLOB_NAME", "ANKETA_ID"}},
        {"WHERE a = :", {}},
        {":A and :A", {"A", "A"}},
        {"x::y :1 :a_b2-c", {"y", "1", "a_b2"}},
        {"no parameters", {}},
    };
    for (const auto& c : cases) {
        // Setting the text rebuilds the list, so no names from the previous case may remain.
        Update()->SetCommandText(c.text);
        EXPECT_EQ(Names(Update()->Params()), c.names) << c.text;
    }
    // Fifty picture parts, numbered with two digits, plus the column name and the key: indexes 0
    // to 49 are HEX01 to HEX50, then 50 and 51.
    EXPECT_EQ(Names(Picture()->Params()).size(), 52u);
    EXPECT_EQ(Names(Picture()->Params()).front(), "HEX01");
    EXPECT_EQ(Names(Picture()->Params())[49], "HEX50");
    EXPECT_EQ(Names(Picture()->Params())[50], "BLOB_NAME");
    EXPECT_EQ(Names(Picture()->Params())[51], "ANKETA_ID");
    EXPECT_THROW(Picture()->ParamByName("NO_SUCH"), EDatabaseError);
}

TEST_F(OraSoapQueryTest, ParametersAreBoundByWholeNameAndNeverInsideALiteral)
{
    dsFrame.DataSet()->FieldByName("ID")->SetAsString("1");
    dsFrame.DataSet()->FieldByName("ID2")->SetAsString("2");
    dsFrame.DataSet()->FieldByName("LASTNAME")->SetAsString("O'Нил");
    // commandText defines the parameters, text is what they are bound into. With ":ID :ID" there
    // are two parameters, so the third :ID stays as it is. A naive replacement of :ID would also
    // damage :ID2 and :IDENT. A doubled apostrophe does not end a literal, so the name behind it
    // is still inside. A parameter with no matching master field becomes an empty literal.
    struct Case {
        const char* commandText;
        const char* text;
        const char* bound;
    } cases[] = {
        {":ID :ID2", "a = :ID2 AND b = :ID", "a = '2' AND b = '1'"},
        {":ANKETA_ID", "SET A = 'x:ANKETA_ID' WHERE ANKETA_ID = :ANKETA_ID", "SET A = 'x:ANKETA_ID' WHERE ANKETA_ID = '15'"},
        {":ANKETA_ID", "SET A = 'it''s :ANKETA_ID' WHERE K = :ANKETA_ID", "SET A = 'it''s :ANKETA_ID' WHERE K = '15'"},
        {":LASTNAME", "WHERE n = :LASTNAME", "WHERE n = 'O''Нил'"},
        {":ID :ID", "(:ID, :ID, :ID)", "('1', '1', :ID)"},
        {":UNBOUND", "x = :UNBOUND", "x = ''"},
        {":ID", "x = :IDENT", "x = :IDENT"},
    };
    for (const auto& c : cases) {
        Update()->SetCommandText(c.commandText);
        std::string text = c.text;
        Update()->BindParams(text, true);
        EXPECT_EQ(text, c.bound) << c.text;
    }
    // Unquoted, the values are XML text.
    Update()->SetCommandText(":LASTNAME");
    // Changed after the command text was set and still seen: the value is read from the master at
    // binding time.
    dsFrame.DataSet()->FieldByName("LASTNAME")->SetAsString("a<b&c");
    std::string text = "<X>:LASTNAME</X>";
    Update()->BindParams(text, false);
    EXPECT_EQ(text, "<X>a&lt;b&amp;c</X>");
}

TEST_F(OraSoapQueryTest, PicturePartsAt100000And100001Bytes)
{
    // A part takes 4000 characters, which is 2000 bytes. So 100000 bytes fill exactly 50 parts,
    // and 4001 bytes give two full ones and a third with 2 characters. fullParts is the number of
    // the last part holding anything, full or not; it is 0 for an empty picture.
    struct Case {
        size_t size;
        int fullParts;
        size_t lastPart;
    } cases[] = {{100000, 50, 4000}, {8000, 4, 4000}, {4001, 3, 2}, {1, 1, 2}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        LoadPicture(100000); // an earlier, larger picture
        LoadPicture(c.size);
        // Parts beyond the last must be empty, or the tail of the earlier, larger picture would be
        // sent along with the new one.
        for (int k = 1; k <= 50; ++k) {
            const size_t length = Picture()->ParamByName(Format("HEX%02d", k))->AsString().size();
            if (k < c.fullParts)
                EXPECT_EQ(length, 4000u) << k;
            else if (k == c.fullParts)
                EXPECT_EQ(length, c.lastPart) << k;
            else
                EXPECT_EQ(length, 0u) << k;
        }
    }
    // 8000 bytes end with HEX04. The refused picture would fill HEX05 as well, so an empty HEX05
    // below shows that the size is checked before any part is written.
    LoadPicture(8000);
    try {
        LoadPicture(100001);
        FAIL();
    } catch (const EOraSoapError& e) {
        EXPECT_EQ(e.Message, TooLarge);
    }
    EXPECT_EQ(Picture()->ParamByName("HEX05")->AsString(), "") << "nothing changed";
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(OraSoapQueryTest, ThePictureRequestCarriesItsParts)
{
    server.SetReplies({{200, PictureAnswer("0")}});
    // 2000, 2000 and 1000 bytes: HEX01 and HEX02 are full, HEX03 holds 2000 characters, and HEX04
    // is empty.
    LoadPicture(5000);
    // Set by hand because the master has no such field; the record key 15 in the request comes
    // from the master.
    Picture()->ParamByName("BLOB_NAME")->SetAsString("PORTRAIT");
    ASSERT_TRUE(Picture()->ExecSQL());
    const std::string body = server.Requests().at(0).body;
    EXPECT_EQ(server.Requests().at(0).target, "/orawsv/KVADU/UPDATE_BLOB");
    EXPECT_NE(body.find("<P_RECORD_ID-NUMBER-IN>15</P_RECORD_ID-NUMBER-IN>"), std::string::npos);
    EXPECT_NE(body.find("<P_BLOB_FIELD_NAME-VARCHAR2-IN>PORTRAIT</P_BLOB_FIELD_NAME-VARCHAR2-IN>"), std::string::npos);
    std::string part;
    for (int i = 0; i < 2000; ++i)
        part += "5A";
    EXPECT_NE(body.find("<P_HEX01-VARCHAR2-IN>" + part + "</P_HEX01-VARCHAR2-IN>"), std::string::npos);
    EXPECT_NE(body.find("<P_HEX03-VARCHAR2-IN>" + part.substr(0, 2000) + "</P_HEX03-VARCHAR2-IN>"), std::string::npos);
    EXPECT_NE(body.find("<P_HEX04-VARCHAR2-IN></P_HEX04-VARCHAR2-IN>"), std::string::npos);
    // Parts without data must be replaced too, by nothing; a leftover placeholder would be sent as
    // if it were picture data.
    EXPECT_EQ(body.find(":HEX"), std::string::npos);
}

TEST_F(OraSoapQueryTest, HowAnswersAreRead)
{
    // Without the returned key the row may have been stored all the same: never "not saved".
    const std::string mayBeStored = "\nЗапись могла быть сохранена. Проверьте, прежде чем сохранять снова.";
    const std::string garbage =
        "EOraSoapError: Ошибка SOAP:\nНекорректный формат ответа сервера ORASOAP.\nСообщите администратору." + mayBeStored;
    const std::string noKey = "EOraSoapError: Сервер не вернул результат: запись могла быть сохранена. Проверьте, "
                              "прежде чем сохранять снова.";
    const std::string notWritten = std::string("EOraSoapError: ") + NotWritten;
    // The ORA-06512 entry is left out of the message. The local-database module, by contrast,
    // shows such lines.
    const std::string fault = std::string("EOraSoapError: ") + FaultPrefix + "\r\n[ORA-20001]  ошибка пакета";
    const std::string stackFault =
        FaultAnswer({{"ORA-20001", "ошибка пакета"}, {"ORA-06512", "at \"KVADU.EXECUTE_IMMEDIATE\", line 5"}});
    // Once the stack lines are skipped no error remains, so this is read as an answer without a
    // result, not as a fault.
    const std::string onlyStack = FaultAnswer({{"ORA-06512", "at line 1"}, {"ORA-06512", "at line 2"}});
    // RETURN means different things: for an update it is the record's key and goes into the
    // master, so 42 replaces 15; for a picture "0" is success and "1" a refusal, and the master
    // stays untouched. An answer in the picture's shape therefore gives an update no key.
    struct Case {
        const char* what;
        bool picture;
        TCannedServer::TReply reply;
        std::string failure; // empty: it went through
        std::string key;     // the master's key afterwards
    } cases[] = {
        {"a key", false, {200, StatementAnswer("42")}, "", "42"},
        {"a fault with its stack", false, {500, stackFault}, fault, "15"},
        {"only stack lines", false, {500, onlyStack}, noKey, "15"},
        {"another shape", false, {200, PictureAnswer("7")}, noKey, "15"},
        {"an empty RETURN", false, {200, StatementAnswer("")}, noKey, "15"},
        {"garbage", false, {200, "<html>oops"}, garbage, "15"},
        {"nothing", false, {200, ""},
         "EOraSoapError: Ошибка SOAP:\nСервер ORACLE ответил нулевым пакетом.\nСообщите администратору." + mayBeStored,
         "15"},
        {"a picture written", true, {200, PictureAnswer("0")}, "", "15"},
        {"a picture refused", true, {200, PictureAnswer("1")}, notWritten, "15"},
        {"a picture with only stack lines", true, {500, onlyStack}, notWritten, "15"},
        {"a picture and garbage", true, {200, "<html>oops"}, notWritten, "15"},
        {"a picture fault", true, {500, stackFault}, fault, "15"},
        {"a transport failure", false, {404, "<x/>"}, "ESOAPHTTPException: Error (404) - 'http://127.0.0.1:" +
                                                          std::to_string(server.Port()) + "/orawsv/KVADU/EXECUTE_IMMEDIATE'",
         "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves 42 in the master, while the others expect to find 15 unchanged.
        dsFrame.DataSet()->FieldByName("ANKETA_ID")->SetAsString("15");
        server.SetReplies({c.reply});
        LoadPicture(10);
        TOraSoapQuery* query = c.picture ? Picture() : Update();
        EXPECT_EQ(Failure(query), c.failure);
        EXPECT_EQ(Master("ANKETA_ID"), c.key);
        EXPECT_FALSE(folder.Read("sql_request.xml").empty());
        // A fault with status 500 still has its body recorded. After the 404 the file must read as
        // empty, so the answer of the previous case may not linger in it.
        EXPECT_EQ(folder.Read("sql_response.xml"), c.reply.status == 404 ? "" : c.reply.body);
    }
}

TEST_F(OraSoapQueryTest, TheSkippingOfStackLinesStartsAnewWithEveryRun)
{
    // A stack line without its message leaves the skipping on at the end of the first answer.
    server.SetReplies({{500, FaultAnswer({{"ORA-06512", "<none>"}})},
                       {500, FaultAnswer({{"ORA-20002", "второй"}})}});
    // The outcome of this run does not matter; it only brings the query into the state the next
    // run must not inherit.
    Failure(Update());
    // If the skipping carried over, this error would be swallowed and the run would report a
    // missing result instead.
    EXPECT_EQ(Failure(Update()), std::string("EOraSoapError: ") + FaultPrefix + "\r\n[ORA-20002]  второй");
}

TEST_F(OraSoapQueryTest, TheMasterIsCheckedBeforeAnythingIsSent)
{
    // A server query where a local one is required: the kind of the dataset is checked, not only
    // its presence, and both cases give the same message.
    TOraSoapQuery other(nullptr);
    TDataSource otherSource(nullptr);
    otherSource.SetDataSet(&other);
    struct Case {
        const char* what;
        TDataSource* master;
    } cases[] = {{"no master", nullptr}, {"a master of another kind", &otherSource}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Update()->SetDataSource(c.master);
        EXPECT_EQ(Failure(Update()), "Exception: Only TSQLiteQuery in DataSource->DataSet");
    }
    EXPECT_TRUE(server.Requests().empty());
    // The check also comes before the request is recorded on disk.
    EXPECT_FALSE(folder.Exists("sql_request.xml"));

    // A master that leads back to the query itself is refused.
    TDataSource self(nullptr);
    self.SetDataSet(Update());
    EXPECT_THROW(Update()->SetDataSource(&self), EDatabaseError);
    // Detaches the local source from the query, which lives on in dsUpdate until the tear-down
    // deletes it.
    self.SetDataSet(nullptr);
}

TEST_F(OraSoapQueryTest, TheSchemaGoesIntoTheFirstPlaceOfTheTemplate)
{
    TOraSoapQuery query(nullptr);
    // The template has to be there before the schema is set, because SetSchema writes the name
    // into it.
    query.SetSoapRequest("<a>[SCHEMA].x [SCHEMA].y</a>");
    query.SetSchema("kvadu");
    // Only the first placeholder is replaced; a second one in a template would be sent as it
    // stands.
    EXPECT_EQ(query.SoapRequest(), "<a>kvadu.x [SCHEMA].y</a>");
    EXPECT_EQ(query.Schema(), "kvadu");
    EXPECT_EQ(Picture()->SoapRequest(), PictureTemplate()) << "the picture template holds none";
}
