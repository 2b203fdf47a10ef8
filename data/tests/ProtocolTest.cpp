// The texts on the wire, byte for byte, and the addresses and proxies they go to.
#include <gtest/gtest.h>

#include "DataLorSQLite.h"
#include "OraSoapProtocol.h"
#include "ServerSettings.h"

namespace {

const std::string Env = "http://www.w3.org/2002/06/soap-envelope";
const std::string Ora = "http://xmlns.oracle.com/orawsv";
const std::string Exec = "http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE";
const std::string Blob = "http://xmlns.oracle.com/orawsv/KVADU/UPDATE_BLOB";

} // namespace

TEST(Protocol, TheQueryRequestIsOneLineOfTokens)
{
    const std::string expected = "<?xml version=\"1.0\" ?> "
                                 "<env:Envelope xmlns:env=\"" + Env + " \"> "
                                 "<env:Body>  "
                                 "<query xmlns=\"" + Ora + "\"> "
                                 "<query_text type=\"SQL\"> "
                                 "<![CDATA[SELECT field_name FROM kvadu.dictionary_view ]]> "
                                 "</query_text> "
                                 "<pretty_print>false</pretty_print> "
                                 "</query> "
                                 "</env:Body> "
                                 "</env:Envelope>";
    EXPECT_EQ(QueryRequest("SELECT field_name FROM kvadu.dictionary_view"), expected);
    EXPECT_EQ(std::string(QueryEnvelopeHead) + QueryHead + "SELECT field_name FROM kvadu.dictionary_view" +
                  QueryTail + QueryEnvelopeTail,
              expected);
}

TEST(Protocol, TheCDataSectionIsSplitAtEveryClosingMark)
{
    struct Case {
        const char* sql;
        const char* inSection;
    } cases[] = {
        {"SELECT 1 FROM t", "SELECT 1 FROM t"},
        {"SELECT ']]>' FROM t", "SELECT ']]]]><![CDATA[>' FROM t"},
        {"]]>]]>", "]]]]><![CDATA[>]]]]><![CDATA[>"},
        {"a < b & c > d", "a < b & c > d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryCData(c.sql), c.inSection) << c.sql;
}

TEST(Protocol, TheStatementTemplate)
{
    const std::string expected =
        "<?xml version=\"1.0\"?>"
        " \t  <env:Envelope xmlns:env=\"" + Env + " \">"
        " \t\t  <env:Body>"
        " \t\t\t<SNUMBER-EXECUTE_IMMEDIATEInput xmlns=\"" + Exec + "\">"
        " \t\t\t\t<P_REQUEST-VARCHAR2-IN>BEGIN [SQL] RETURNING [RET_FIELD_NAME] INTO :1; COMMIT; END;</P_REQUEST-VARCHAR2-IN>"
        " \t\t\t\t<WITH_RETURNING-NUMBER-IN>1</WITH_RETURNING-NUMBER-IN>"
        " \t\t\t</SNUMBER-EXECUTE_IMMEDIATEInput>"
        " \t\t  </env:Body>"
        " \t  </env:Envelope>";
    EXPECT_EQ(StatementTemplate(), expected);
}

TEST(Protocol, ThePictureTemplate)
{
    std::string expected =
        "<?xml version=\"1.0\"?>"
        " \t  <env:Envelope xmlns:env=\"" + Env + " \">"
        " \t\t  <env:Body>"
        " \t\t\t<SNUMBER-UPDATE_BLOBInput xmlns=\"" + Blob + "\">"
        " \t\t\t\t<P_TABLE_NAME-VARCHAR2-IN>anketa_view</P_TABLE_NAME-VARCHAR2-IN>"
        " \t\t\t\t<P_ID_FIELD_NAME-VARCHAR2-IN>ANKETA_ID</P_ID_FIELD_NAME-VARCHAR2-IN>"
        " \t\t\t\t<P_RECORD_ID-NUMBER-IN>:ANKETA_ID</P_RECORD_ID-NUMBER-IN>"
        " \t\t\t\t<P_BLOB_FIELD_NAME-VARCHAR2-IN>:BLOB_NAME</P_BLOB_FIELD_NAME-VARCHAR2-IN>";
    const char* numbers[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                             "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26",
                             "27", "28", "29", "30", "31", "32", "33", "34", "35", "36", "37", "38", "39",
                             "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50"};
    for (const char* n : numbers)
        expected += std::string(" \t\t\t\t<P_HEX") + n + "-VARCHAR2-IN>:HEX" + n + "</P_HEX" + n + "-VARCHAR2-IN>";
    expected += " \t\t\t</SNUMBER-UPDATE_BLOBInput>"
                " \t\t  </env:Body>"
                " \t  </env:Envelope>";
    EXPECT_EQ(PictureTemplate(), expected);
    EXPECT_NE(PictureTemplate().find("<P_HEX07-VARCHAR2-IN>:HEX07</P_HEX07-VARCHAR2-IN>"), std::string::npos);
}

TEST(Protocol, ServiceAddresses)
{
    struct Case {
        const char* ip;
        const char* port;
        const char* base;
    } cases[] = {
        {"db1", "443", "https://db1:443/orawsv"},
        {"db1", "8080", "http://db1:8080/orawsv"},
        {"db1", "", "http://db1/orawsv"},
        {"db1", "4430", "http://db1:4430/orawsv"},
        {"https://db1", "4000", "https://db1:4000/orawsv"},
        {"http://db1", "443", "http://db1:443/orawsv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.port);
        TServerSettings s;
        s.Ip = c.ip;
        s.Port = c.port;
        s.Schema = "other"; // never part of an address
        EXPECT_EQ(BaseServiceAddress(c.ip, c.port), c.base);
        EXPECT_EQ(QueryServiceAddress(s), c.base);
        EXPECT_EQ(StatementServiceAddress(s), std::string(c.base) + "/KVADU/EXECUTE_IMMEDIATE");
        EXPECT_EQ(PictureServiceAddress(s), std::string(c.base) + "/KVADU/UPDATE_BLOB");
    }
}

TEST(Protocol, ProxyByMode)
{
    struct Case {
        const char* what;
        bool direct, byDefault, owner;
        const char* address;
        const char* port;
        const char* proxy;
        const char* byPass;
    } cases[] = {
        {"direct", true, false, false, "proxy1", "3128", "127.0.0.1", "db1"},
        {"none checked is direct", false, false, false, "proxy1", "3128", "127.0.0.1", "db1"},
        {"system's", false, true, false, "proxy1", "3128", "", ""},
        {"own", false, false, true, "proxy1", "3128", "proxy1:3128", ""},
        {"own without a port", false, false, true, "proxy1", "", "", ""},
        {"own without an address", false, false, true, "", "3128", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TServerSettings s;
        s.Ip = "db1";
        s.Direct = c.direct;
        s.Default = c.byDefault;
        s.Owner = c.owner;
        s.ProxyAdress = c.address;
        s.ProxyPort = c.port;
        TProxySettings p = ProxySettingsOf(s);
        EXPECT_EQ(p.Proxy, c.proxy);
        EXPECT_EQ(p.ByPass, c.byPass);
    }
}

TEST(Protocol, XmlTextEscapes)
{
    EXPECT_EQ(EscapeXmlText("a < b && c > 'd' \"e\""), "a &lt; b &amp;&amp; c &gt; 'd' \"e\"");
    EXPECT_EQ(EscapeXmlText("Иванов"), "Иванов");
}

TEST(Protocol, TheColumnListOfASelect)
{
    struct Case {
        const char* select;
        const char* columns;
    } cases[] = {
        {"SELECT A ,TO_CHAR(B,'DD.MM.YYYY') AS B FROM t", " A ,B"},
        {"SELECT DICTIONARY_ID ,GROUP_NAME ,FIELD_NAME ,COMMENTT FROM $schema.dictionary_view ORDER BY field_name",
         " DICTIONARY_ID ,GROUP_NAME ,FIELD_NAME ,COMMENTT"},
        {"SELECT SYS_CONTEXT('userenv','language') codepage FROM kvadu.dictionary WHERE rownum = 1", "  codepage"},
        {"select anketa_id, ((DECODE(status,1,'Да','Нет'))) status, lastname from anketa_view",
         " anketa_id,  status, lastname"},
        {"SELECT A ,TO_CHAR(B,'DD.MM.YYYY') AS B ,C ,TO_CHAR(D,'DD.MM.YYYY') AS D FROM t", " A ,B ,C ,D"},
        {"SELECT A FROM t WHERE x IN (SELECT y FROM u)", " A"},
        {"no statement", ""},
        {"FROM t SELECT", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectColumnList(c.select), c.columns) << c.select;
}
