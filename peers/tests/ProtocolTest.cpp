// The requests exactly as the workstation sends them, against the emulator over loopback HTTP.

#include <algorithm>
#include <random>

#include "EmulatorFixture.h"

namespace orawsv::test {
namespace {

const char* const kLanguageQuery = "SELECT SYS_CONTEXT('userenv','language') codepage FROM kvadu.dictionary WHERE rownum = 1";

// The questionnaire columns and date columns as the main window lists them.
const char* const kQuestionnaireColumns[] = {
    "ANKETA_ID", "A_STATUS_CODE", "LASTNAME", "A_TYPE_CODE", "FIRSTNAME", "MIDNAME", "PHONE2", "PORTRAIT", "SIGNATURE",
    "CREATED_ON", "EMAIL", "SEX", "A_DOC_CODE", "DOC_SERIYA", "DOC_WHEN", "DOC_WHO", "DOC_NUM", "BIRTHDAY", "NOMER",
    "STUDBILET_NUM", "ADDR_IND_REG", "ADDR_IND_FACT", "ADDR_IND_POST", "DOC_WHO2", "CODEWORD", "HR_DIVISION_ID",
    "ST_GROUP_ID", "LATINNAME", "BIRTHPLACE", "FAMILY_STATUS", "DOC_CODWHO", "DOC_PHOTO", "DOCUMENT", "ADDRESS_REG",
    "ADDR_COUNTRY_REG", "ADDR_REGION_REG", "ADDR_TOWN_REG", "ADDR_HOUSE_REG", "ADDR_BUILDING_REG", "ADDR_STREET_REG",
    "ADDR_FLAT_REG", "ADDR_PHONE_REG", "ADDRESS_FACT", "ADDR_COUNTRY_FACT", "ADDR_REGION_FACT", "ADDR_TOWN_FACT",
    "ADDR_HOUSE_FACT", "ADDR_BUILDING_FACT", "ADDR_STREET_FACT", "ADDR_FLAT_FACT", "ADDRESS_POST", "ADDR_COUNTRY_POST",
    "ADDR_REGION_POST", "ADDR_TOWN_POST", "ADDR_HOUSE_POST", "ADDR_BUILDING_POST", "ADDR_STREET_POST", "ADDR_FLAT_POST",
    "MOBILE_PHONE", "MOBILE_OPERATOR", "NATIONALITY", "NATIONALITY_COD", "MIGRANT_CARD_NUMBER", "MIGRANT_CARD_SDATE",
    "MIGRANT_CARD_EDATE", "VOUCHER_COD", "VOUCHER_NAME", "VOUCHER_SERIA", "VOUCHER_NUMBER", "VOUCHER_SDATE",
    "VOUCHER_EDATE", "CAMPUS_CARD_NUMBER", "IDENTIFICATION_CARD_NUMBER", "BANK_VALIDATE", "SNILS", "A_SPECIALITY",
    "A_SPECIALITY_TYPE", "A_STUDY_FORM", "ENROLMENT_DATE", "A_TYPE_CARD", "WORKNAME", "WORKADDR", "WORKPOST",
    "WORKPHONE", "INN"};
const char* const kDateColumns[] = {"BIRTHDAY",      "MIGRANT_CARD_SDATE", "MIGRANT_CARD_EDATE", "VOUCHER_SDATE",
                                    "VOUCHER_EDATE", "DOC_WHEN",           "ENROLMENT_DATE"};

// "ANKETA_ID ,A_STATUS_CODE ,..." with every date column after the first as TO_CHAR(...,'DD.MM.YYYY') AS name.
std::string QuestionnaireSelectList()
{
  std::string list;
  for (const char* name : kQuestionnaireColumns) list += (list.empty() ? "" : ",") + std::string(name) + " ";
  for (const char* name : kDateColumns) {
    const std::string plain = "," + std::string(name) + " ";
    const auto at = list.find(plain);
    if (at != std::string::npos)
      list.replace(at, plain.size(), ",TO_CHAR(" + std::string(name) + ",'DD.MM.YYYY') AS " + std::string(name) + " ");
  }
  return list;
}

std::vector<std::pair<std::string, std::string>> Column(const std::vector<Row>& rows, const char* a, const char* b)
{
  std::vector<std::pair<std::string, std::string>> values;
  for (const Row& row : rows) values.emplace_back(row.count(a) ? row.at(a) : "", row.count(b) ? row.at(b) : "");
  return values;
}

using ProtocolTest = EmulatorTest;

TEST_F(ProtocolTest, ServerLanguageQueryAnswersTheLanguage)
{
  const Reply reply = Query(kLanguageQuery);
  ASSERT_EQ(reply.status, 200) << reply.error << reply.body;
  EXPECT_EQ(reply.contentType.rfind("text/xml", 0), 0u);
  const auto rows = Rows(reply.body);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("CODEPAGE"), "AMERICAN_AMERICA.AL32UTF8");
}

TEST_F(ProtocolTest, DictionaryQueriesAnswerTheirRows)
{
  const struct {
    const char* sql;
    std::size_t rows;
    const char* firstName;
    std::size_t firstColumns;  // a null COMMENTT is left out of its row
  } cases[] = {
      {"SELECT DICTIONARY_ID ,GROUP_NAME ,FIELD_NAME ,COMMENTT FROM kvadu.dictionary_view ORDER BY field_name", 41,
       "Аспирант", 3},
      {"SELECT PDICT_ID ,PDICT_TYPE ,FIELD_NAME ,COMMENTT FROM kvadu.pdict WHERE pdict_type='ISIC_PRODUCT_CODE'", 3,
       "ISIC", 4},
  };
  for (const auto& c : cases) {
    const Reply reply = Query(c.sql);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto rows = Rows(reply.body);
    ASSERT_EQ(rows.size(), c.rows) << c.sql;
    EXPECT_EQ(rows[0].at("FIELD_NAME"), c.firstName);
    EXPECT_EQ(rows[0].size(), c.firstColumns);
  }
  std::vector<std::string> names;
  for (const Row& row : Rows(Query(cases[0].sql).body)) names.push_back(row.at("FIELD_NAME"));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const Row& row : Rows(Query(cases[1].sql).body)) EXPECT_EQ(row.at("PDICT_TYPE"), "ISIC_PRODUCT_CODE");
}

TEST_F(ProtocolTest, TreeDictionaryComesInOracleOrder)
{
  const Reply reply = Query(
      "SELECT LEVEL ,TDICTIONARY_ID ,PARENT_ID ,PROJECT ,GROUP_NAME ,FIELD_NAME FROM kvadu.tdictionary_view START WITH "
      "parent_id IS NULL CONNECT BY PRIOR tdictionary_id = parent_id ORDER SIBLINGS BY field_name");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1", "Математический факультет"},
      {"2", "1 курс"},
      {"3", "МТ-101"},
      {"3", "МТ-102"},
      {"2", "2 курс"},
      {"3", "МТ-201"},
      {"1", "Университет"},
      {"2", "Административно-хозяйственная служба"},
      {"3", "Бухгалтерия"},
      {"3", "Отдел кадров"},
      {"2", "Институт естественных наук"},
      {"3", "Кафедра органической химии"},
      {"3", "Кафедра физики"},
      {"2", "Институт математики и информатики"},
      {"3", "Кафедра алгебры и геометрии"},
      {"3", "Кафедра информационных систем"},
      {"4", "Лаборатория программной инженерии"},
      {"3", "Кафедра прикладной математики"},
      {"1", "Химический факультет"},
      {"2", "1 курс"},
      {"3", "ХМ-101"},
  };
  const auto rows = Rows(reply.body);
  EXPECT_EQ(Column(rows, "LEVEL", "FIELD_NAME"), expected);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].count("PARENT_ID"), 0u) << "a root's null parent is left out";
  EXPECT_EQ(rows[1].at("PARENT_ID"), rows[0].at("TDICTIONARY_ID"));
}

TEST_F(ProtocolTest, SearchFindsQuestionnaires)
{
  const struct {
    const char* condition;
    std::vector<std::string> lastNames;
  } cases[] = {
      {"(upper(lastname) LIKE upper('ив%'))", {"Иванов"}},
      {"(a_type_code = 'Студент') AND (sex = 'Женский')", {"Смирнова"}},
      {"(birthday < TO_DATE('01.01.2004','DD.MM.YYYY'))", {"Кузнецов", "Смирнова"}},
      {"(lastname = 'О''Нил')", {}},
  };
  for (const auto& c : cases) {
    const Reply reply = Query(std::string("SELECT anketa_id, lastname, firstname, midname, ((lastname || ' ' || "
                                          "firstname)) FULLNAME FROM kvadu.anketa_view WHERE (anketa_id > 1000) AND ") +
                              c.condition + " ORDER BY lastname");
    ASSERT_EQ(reply.status, 200) << c.condition << reply.body;
    std::vector<std::string> found;
    for (const Row& row : Rows(reply.body)) {
      found.push_back(row.at("LASTNAME"));
      EXPECT_EQ(row.at("FULLNAME"), row.at("LASTNAME") + " " + row.at("FIRSTNAME"));
    }
    EXPECT_EQ(found, c.lastNames) << c.condition;
  }
}

TEST_F(ProtocolTest, TheSearchFormsStatementsFindTheirQuestionnaires)
{
  // As the open dialog builds them from the demo search form: its columns, a column read
  // through a subquery with an alias and no AS, and the conditions of its fields.
  const std::string select =
      "SELECT anketa_id, lastname, firstname, midname, DOC_NUM, A_STATUS_CODE, ((SELECT g.field_name FROM "
      "kvadu.tdictionary_view g WHERE g.tdictionary_id = anketa_view.st_group_id)) ST_GROUP FROM kvadu.anketa_view WHERE ";
  const struct {
    const char* condition;
    std::size_t count;  // 0: at least one
    const char* column;
    const char* value;  // every row's value of the column begins with it
  } cases[] = {
      {"(upper(lastname) LIKE upper('петров%'))", 72, "LASTNAME", "Петров"},
      {"(upper(lastname) LIKE upper('Иванов%')) AND (upper(firstname) LIKE upper('п%')) AND "
       "(upper(midname) LIKE upper('СЕРГ%'))", 1, "FIRSTNAME", "Пётр"},
      {"(birthday = TO_DATE('14.03.2004','DD.MM.YYYY'))", 0, "ANKETA_ID", ""},
      {"(upper(doc_num) LIKE upper('ea44%'))", 1, "LASTNAME", "Ли"},
      {"(a_status_code IN (SELECT field_name FROM kvadu.dictionary_view WHERE group_name = 'A_STATUS_CODE' AND "
       "field_name = 'Отклонена')) AND (upper(lastname) LIKE upper('П%'))", 0, "A_STATUS_CODE", "Отклонена"},
      {"(upper(lastname) LIKE upper('Смирнова%'))", 1, "ST_GROUP", "МТ-201"},
      {"(upper(lastname) LIKE upper('%''%'))", 0, "", ""},
      {"(upper(lastname) LIKE upper('Никого такого%'))", 0, "", ""},
  };
  for (const auto& c : cases) {
    const Reply reply = Query(select + c.condition + " ORDER BY lastname");
    ASSERT_EQ(reply.status, 200) << c.condition << reply.body;
    const auto rows = Rows(reply.body);
    if (!*c.column) {
      EXPECT_TRUE(rows.empty()) << c.condition;
      continue;
    }
    if (c.count)
      EXPECT_EQ(rows.size(), c.count) << c.condition;
    else
      EXPECT_FALSE(rows.empty()) << c.condition;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at(c.column).rfind(c.value, 0), 0u) << c.condition << ": " << rows[i].at(c.column);
      if (i > 0) EXPECT_LE(rows[i - 1].at("LASTNAME"), rows[i].at("LASTNAME")) << "in surname order";
    }
  }
  // The birthday of the first demo questionnaire finds it among the others of that day.
  bool found = false;
  for (const Row& row : Rows(Query(select + "(birthday = TO_DATE('14.03.2004','DD.MM.YYYY'))").body))
    found = found || row.at("ANKETA_ID") == "1001";
  EXPECT_TRUE(found);
}

TEST_F(ProtocolTest, OpeningAQuestionnaireGivesItsDatesAsAsked)
{
  const Reply reply = Query("SELECT " + QuestionnaireSelectList() + " FROM kvadu.anketa_view WHERE anketa_id = '1001'");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto rows = Rows(reply.body);
  ASSERT_EQ(rows.size(), 1u);
  const Row& row = rows[0];
  const std::pair<const char*, const char*> expected[] = {
      {"ANKETA_ID", "1001"},       {"LASTNAME", "Иванов"},       {"BIRTHDAY", "14.03.2004"},
      {"DOC_WHEN", "02.04.2018"},  {"ENROLMENT_DATE", "01.09.2022"},
      {"CREATED_ON", "26-AUG-24"},  // no TO_CHAR: the session's default date format
      {"ST_GROUP_ID", "23"},
  };
  for (const auto& [column, value] : expected) {
    ASSERT_TRUE(row.count(column)) << column;
    EXPECT_EQ(row.at(column), value) << column;
  }
  EXPECT_EQ(row.count("MIGRANT_CARD_NUMBER"), 0u) << "a null column is left out";
  ASSERT_TRUE(row.count("PORTRAIT"));
  EXPECT_EQ(row.at("PORTRAIT").substr(0, 6), "FFD8FF") << "pictures travel as upper-case hexadecimal (JPEG)";
  const auto elements = Walk(reply.body, "//orawsv:queryOut/orawsv:ROWSET//*", kQueryNamespace);
  ASSERT_GE(elements.size(), 2u);
  EXPECT_EQ(elements[0].name, "ROW");
  EXPECT_EQ(elements[1].name, "ANKETA_ID") << "columns come in the order of the select list";
}

TEST_F(ProtocolTest, InsertAndUpdateReturnTheKey)
{
  const Reply inserted = Statement(
      {"INSERT ", "INTO ANKETA_VIEW",
       "(LASTNAME,FIRSTNAME,MIDNAME,BIRTHDAY,WORKNAME) values ('Петрова','Мария','О''Нил',TO_DATE('07.05.2004',"
       "'DD.MM.YYYY'),'ООО \"Рога & Копыта\" <филиал>')"});
  ASSERT_EQ(inserted.status, 200) << inserted.body;
  const auto key = Returned(inserted.body, "EXECUTE_IMMEDIATEOutput", kExecuteNamespace);
  ASSERT_TRUE(key.has_value()) << inserted.body;
  EXPECT_EQ(*key, "1005") << "keys continue the sequence after the demo questionnaires";

  const Reply updated = Statement({"UPDATE ANKETA_VIEW", "SET",
                                   "LASTNAME= 'Петрова-Водкина',BIRTHDAY= TO_DATE('08.05.2004','DD.MM.YYYY')",
                                   "WHERE ANKETA_ID = '" + *key + "'"});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(Returned(updated.body, "EXECUTE_IMMEDIATEOutput", kExecuteNamespace), key);

  const auto rows = Rows(Query("SELECT lastname, midname, workname, TO_CHAR(birthday,'DD.MM.YYYY') AS birthday FROM "
                               "kvadu.anketa_view WHERE anketa_id = '" + *key + "'")
                             .body);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("LASTNAME"), "Петрова-Водкина");
  EXPECT_EQ(rows[0].at("MIDNAME"), "О'Нил");
  EXPECT_EQ(rows[0].at("WORKNAME"), "ООО \"Рога & Копыта\" <филиал>");
  EXPECT_EQ(rows[0].at("BIRTHDAY"), "08.05.2004");
}

TEST_F(ProtocolTest, PictureInSeveralPartsReadsBackWhole)
{
  std::mt19937 random(7);
  for (const std::size_t size : {std::size_t{10000}, std::size_t{100000}}) {
    std::string picture(size, '\0');
    for (char& c : picture) c = static_cast<char>(random());
    const auto parts = HexParts(picture);
    ASSERT_EQ(parts.size(), size * 2 / 4000);
    const Reply reply = Picture("1003", "PORTRAIT", parts);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(Returned(reply.body, "UPDATE_BLOBOutput", kBlobNamespace), "0");

    const auto rows = Rows(Query("SELECT portrait FROM kvadu.anketa_view WHERE anketa_id = '1003'").body);
    ASSERT_EQ(rows.size(), 1u);
    std::string joined;
    for (const auto& part : parts) joined += part;
    EXPECT_EQ(rows[0].at("PORTRAIT"), joined) << size;
  }
  const Reply missing = Picture("999999", "PORTRAIT", HexParts("abc"));
  ASSERT_EQ(missing.status, 200) << missing.body;
  EXPECT_EQ(Returned(missing.body, "UPDATE_BLOBOutput", kBlobNamespace), "1") << "no such questionnaire";
}

TEST_F(ProtocolTest, MissingViewGivesAFault)
{
  const Reply query = Query("SELECT * FROM kvadu.no_such_view");
  EXPECT_EQ(query.status, 500);
  EXPECT_EQ(query.contentType.rfind("text/xml", 0), 0u);
  const std::vector<std::pair<std::string, std::string>> queryFault = {{"ORA-00942", "table or view does not exist"}};
  EXPECT_EQ(Faults(query.body), queryFault);

  const Reply statement = Statement({"INSERT ", "INTO NO_SUCH_VIEW", "(LASTNAME) values ('X')"});
  EXPECT_EQ(statement.status, 500);
  const auto faults = Faults(statement.body);
  ASSERT_EQ(faults.size(), 3u) << statement.body;
  EXPECT_EQ(faults[0].first, "ORA-00942");
  EXPECT_EQ(faults[1], (std::pair<std::string, std::string>{"ORA-06512", "at line 1"}));
  EXPECT_EQ(faults[2].first, "ORA-06512");
}

TEST_F(ProtocolTest, WrongLoginIsRefusedWithAChallenge)
{
  const struct {
    const char* user;
    const char* password;
    bool send;
  } cases[] = {{"demo", "wrong", true}, {"nobody", "demo", true}, {"demo", "", true}, {"", "", false}};
  for (const auto& c : cases) {
    Post post;
    post.url = Url();
    post.body = QueryRequest(kLanguageQuery);
    post.user = c.user;
    post.password = c.password;
    post.sendCredentials = c.send;
    const Reply reply = Send(post);
    EXPECT_EQ(reply.status, 401) << c.user;
    EXPECT_EQ(reply.authenticate.rfind("Basic", 0), 0u) << reply.authenticate;
    EXPECT_TRUE(Rows(reply.body).empty());
  }
  Post upper;
  upper.url = Url();
  upper.body = QueryRequest(kLanguageQuery);
  upper.user = "DEMO";
  EXPECT_EQ(Send(upper).status, 200) << "account names, like the server's, ignore case";
}

TEST_F(ProtocolTest, LogHoldsOneLinePerRequestAndNoPassword)
{
  Query(kLanguageQuery);
  Post wrong;
  wrong.url = Url();
  wrong.body = QueryRequest(kLanguageQuery);
  wrong.password = "Tr0ub4dor";
  Send(wrong);
  emulator_->Stop();
  std::vector<std::string> requests;
  for (const std::string& line : LogLines())
    if (line.find(" POST ") != std::string::npos) requests.push_back(line);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("/orawsv 200 "), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("query user=DEMO"), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find(" 401 "), std::string::npos) << requests[1];
  for (const std::string& line : LogLines()) {
    EXPECT_EQ(line.find("Tr0ub4dor"), std::string::npos);
    EXPECT_EQ(line.find("ZGVtbzpUcjB1YjRkb3I"), std::string::npos);  // the Basic credentials
  }
}

class Cp866Test : public EmulatorTest {
  void Configure(EmulatorOptions& options) override { options.language = "RUSSIAN_RUSSIA.RU8PC866"; }
};

TEST_F(Cp866Test, ReadsAndAnswersInTheOemCodePage)
{
  const Reply language = Query(kLanguageQuery);
  ASSERT_EQ(language.status, 200) << language.body;
  EXPECT_NE(language.contentType.find("IBM866"), std::string::npos) << language.contentType;
  EXPECT_EQ(Rows(Recode(language.body, "CP866", "UTF-8"))[0].at("CODEPAGE"), "RUSSIAN_RUSSIA.RU8PC866");

  Post search;
  search.url = Url();
  search.body = Recode(QueryRequest("SELECT lastname, created_on FROM kvadu.anketa_view WHERE firstname = 'Анна'"), "UTF-8", "CP866");
  const Reply found = Send(search);
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_EQ(found.body.find("Смирнова"), std::string::npos) << "no UTF-8 in the answer";
  const auto rows = Rows(Recode(found.body, "CP866", "UTF-8"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("LASTNAME"), "Смирнова");
  EXPECT_EQ(rows[0].at("CREATED_ON"), "02.09.24") << "the Russian territory's default date format";

  Post insert;
  insert.url = Url("/orawsv/KVADU/EXECUTE_IMMEDIATE");
  insert.body = Recode(StatementRequest({"INSERT ", "INTO ANKETA_VIEW", "(LASTNAME) values ('Ёлкина')"}), "UTF-8", "CP866");
  const Reply inserted = Send(insert);
  ASSERT_EQ(inserted.status, 200) << inserted.body;
  const auto key = Returned(Recode(inserted.body, "CP866", "UTF-8"), "EXECUTE_IMMEDIATEOutput", kExecuteNamespace);
  ASSERT_TRUE(key.has_value());
  const auto stored = Rows(Recode(Query("SELECT lastname FROM kvadu.anketa_view WHERE anketa_id = " + *key).body, "CP866", "UTF-8"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].at("LASTNAME"), "Ёлкина");
}

class HttpsTest : public EmulatorTest {
  void Configure(EmulatorOptions& options) override
  {
    options.tlsCertificate = dir_.File("server.pem");
    options.tlsKey = dir_.File("server.key");
    WriteTestCertificate(options.tlsCertificate, options.tlsKey);
    caFile_ = options.tlsCertificate;
  }
};

TEST_F(HttpsTest, ServesOverTlsWithACheckedCertificate)
{
  EXPECT_EQ(Url().rfind("https://127.0.0.1:", 0), 0u);
  const Reply reply = Query(kLanguageQuery);
  ASSERT_EQ(reply.status, 200) << reply.error << reply.body;
  EXPECT_EQ(Rows(reply.body)[0].at("CODEPAGE"), "AMERICAN_AMERICA.AL32UTF8");

  Post untrusted;
  untrusted.url = Url();
  untrusted.body = QueryRequest(kLanguageQuery);
  EXPECT_NE(Send(untrusted).error, "") << "a certificate nobody trusts is refused by the client";

  Post plain;
  plain.url = "http" + Url().substr(5);
  plain.body = QueryRequest(kLanguageQuery);
  EXPECT_NE(Send(plain).status, 200) << "no plain HTTP on the TLS port";
  EXPECT_EQ(Query(kLanguageQuery).status, 200) << "and the server goes on serving";
}

// The switches that make the emulator fail on demand: every INSERT fails and nothing is written,
// while other statements and queries go on as before.
class FaultSwitchTest : public EmulatorTest {
 protected:
  void Configure(EmulatorOptions& options) override { options.faults = faults; }
  ServiceFaults faults;
};

class RefusedInsertTest : public FaultSwitchTest {
  void SetUp() override
  {
    faults.refuseInsert = true;
    FaultSwitchTest::SetUp();
  }
};

class KeylessInsertTest : public FaultSwitchTest {
  void SetUp() override
  {
    faults.insertWithoutKey = true;
    FaultSwitchTest::SetUp();
  }
};

TEST_F(RefusedInsertTest, EveryInsertIsRefusedAndNothingIsWritten)
{
  const std::size_t before = Rows(Query("SELECT anketa_id FROM kvadu.anketa_view").body).size();
  const Reply inserted = Statement({"INSERT ", "INTO ANKETA_VIEW", "(LASTNAME) values ('Петрова')"});
  EXPECT_EQ(inserted.status, 500);
  const auto faults = Faults(inserted.body);
  ASSERT_EQ(faults.size(), 2u) << inserted.body;
  EXPECT_EQ(faults[0].first, "ORA-20001");
  EXPECT_EQ(faults[1].first, "ORA-06512");
  EXPECT_EQ(Rows(Query("SELECT anketa_id FROM kvadu.anketa_view").body).size(), before);

  const Reply updated = Statement({"UPDATE ANKETA_VIEW", "SET", "LASTNAME= 'Иванова'", "WHERE ANKETA_ID = '1001'"});
  EXPECT_EQ(updated.status, 200) << "an UPDATE is not refused: " << updated.body;
}

TEST_F(KeylessInsertTest, EveryInsertIsAnsweredWithOnlyCallStackEntries)
{
  const std::size_t before = Rows(Query("SELECT anketa_id FROM kvadu.anketa_view").body).size();
  const Reply inserted = Statement({"INSERT ", "INTO ANKETA_VIEW", "(LASTNAME) values ('Петрова')"});
  EXPECT_EQ(inserted.status, 500);
  const auto faults = Faults(inserted.body);
  ASSERT_FALSE(faults.empty()) << inserted.body;
  for (const auto& [number, message] : faults) EXPECT_EQ(number, "ORA-06512") << message;
  EXPECT_FALSE(Returned(inserted.body, "EXECUTE_IMMEDIATEOutput", kExecuteNamespace).has_value());
  EXPECT_EQ(Rows(Query("SELECT anketa_id FROM kvadu.anketa_view").body).size(), before);
}

}  // namespace
}  // namespace orawsv::test
