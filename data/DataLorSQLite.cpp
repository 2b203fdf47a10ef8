#include "DataLorSQLite.h"

#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "DataOraSoap.h"
#include "DataSource.h"
#include "OraSoapProtocol.h"
#include "SQLiteConnection.h"
#include "SQLiteQuery.h"
#include "SQLiteSupport.h"
#include "ServerSettings.h"
#include "Streams.h"
#include "SysUtils.h"
#include "ThreadHttp.h"
#include "classDelimitedString.h"
#include "classLogger.h"
#include "streamUtils.h"

TdmLorSQLite* dmLorSQLite = nullptr;

namespace {

const char* const ServerFaultPrefix = "Cервер ORACLE сообщил об ошибке:"; // a Latin "C" first
constexpr int StopWaitMs = 10000;

// Replaces, while the text holds start and after it end, the text from the first start
// through the first end after it by replacement.
void CutEvery(std::string& text, const std::string& start, const std::string& end, const std::string& replacement)
{
    while (true) {
        size_t from = text.find(start);
        if (from == std::string::npos)
            return;
        size_t to = text.find(end, from + start.size());
        if (to == std::string::npos)
            return;
        text.replace(from, to + end.size() - from, replacement);
    }
}

struct TStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One walk's row buffers and fault text, and the insert it prepared; each walk has its own,
// so that a walk in a worker and one in the user-interface thread never mix their rows.
class TAnswerRows {
public:
    TAnswerRows(TSQLiteConnection& connection, const std::string& tableName)
        : connection_(connection), tableName_(tableName)
    {
    }

    // The callback of the rows: a ROW element ends the row collected before it.
    void Row(const char* name, const char* text)
    {
        if (std::strcmp(name, "ROW") == 0) {
            InsertCollected();
        } else if (std::strcmp(name, "MessageAnsi") == 0) {
            throw EOraSoapError(text ? text : "");
        } else {
            names_.emplace_back(name);
            values_.emplace_back(text ? text : "");
        }
    }

    // The callback of a fault answer.
    void Fault(const char* name, const char* text)
    {
        const std::string value = text ? text : "";
        if (std::strcmp(name, "ErrorNumber") == 0)
            ErrorText += "\r\n[" + value + "] ";
        else if (std::strcmp(name, "Message") == 0 || std::strcmp(name, "MessageAnsi") == 0)
            ErrorText += " " + value;
    }

    // Inserts the row collected so far, with its values bound; a column the row lacks stays null.
    void InsertCollected()
    {
        if (names_.empty())
            return;
        struct TEmpty {
            TAnswerRows& rows;
            ~TEmpty()
            {
                rows.names_.clear();
                rows.values_.clear();
            }
        } empty{*this};
        sqlite3* db = connection_.Handle();
        TSQLiteLock lock(db);
        if (!statement_ || names_ != statementNames_) {
            statement_.reset();
            std::string sql = "INSERT INTO " + tableName_ + " (" + JoinedNames() + ")  VALUES (";
            for (size_t i = 0; i < names_.size(); ++i)
                sql += i ? ",?" : "?";
            sql += ")";
            sqlite3_stmt* prepared = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &prepared, nullptr) != SQLITE_OK)
                Refused(db);
            statement_.reset(prepared);
            statementNames_ = names_;
        }
        sqlite3_stmt* statement = statement_.get();
        for (size_t i = 0; i < values_.size(); ++i)
            sqlite3_bind_text(statement, int(i + 1), values_[i].data(), int(values_[i].size()), SQLITE_STATIC);
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            std::string error = SQLiteErrorText(db);
            sqlite3_reset(statement);
            Refused(error);
        }
        sqlite3_reset(statement);
    }

    std::string ErrorText;

private:
    std::string JoinedNames() const
    {
        std::string joined;
        for (size_t i = 0; i < names_.size(); ++i)
            joined += (i ? "," : "") + names_[i];
        return joined;
    }

    [[noreturn]] void Refused(sqlite3* db) { Refused(SQLiteErrorText(db)); }

    // The refused statement goes to "bad.sql" with its values written out.
    [[noreturn]] void Refused(const std::string& error)
    {
        TDelimitedString values(',');
        for (const std::string& value : values_)
            values.Add(value);
        const std::string text =
            "INSERT INTO " + tableName_ + " (" + JoinedNames() + ")  VALUES (" + values.QuotedValueList() + ")";
        try {
            TFileStream bad(RequestCopyFolder() + "bad.sql", fmCreate);
            bad.WriteString(text);
        } catch (const Exception&) {
            // The copy is for the developer; the refusal is what the operator is told.
        }
        DatabaseError(error);
    }

    TSQLiteConnection& connection_;
    std::string tableName_;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
    std::vector<std::string> statementNames_;
    std::unique_ptr<sqlite3_stmt, TStatementFinalizer> statement_;
};

} // namespace

std::string SelectColumnList(const std::string& select)
{
    std::string copy = select;
    CutEvery(copy, "((", ")) ", " ");
    const std::string upper = UpperCase(copy);
    const size_t a = upper.find("SELECT");
    const size_t b = upper.find("FROM");
    if (a == std::string::npos || b == std::string::npos || b < a + 7)
        return "";
    std::string columns = copy.substr(a + 6, b - a - 7);
    CutEvery(columns, ",TO_CHAR(", ",'DD.MM.YYYY') AS ", ",");
    CutEvery(columns, "SYS_CONTEXT('", "')", "");
    return columns;
}

std::string EmptyFieldValue(const std::string&) { return ""; }

bool IsRecordFound(TDataSet*) { return true; }

TdmLorSQLite::TdmLorSQLite(TComponent* owner) : TDataModule(owner), gate_(std::make_shared<TTransferGate>())
{
    SetName("dmLorSQLite");
    // A private temporary database that exists only while the program runs.
    connection_ = new TSQLiteConnection(this);
    connection_->Open();
    dsCodepage = new TDataSource(this);
    dsCodepage->SetName("dsCodepage");
}

TdmLorSQLite::~TdmLorSQLite()
{
    if (dmLorSQLite == this)
        dmLorSQLite = nullptr;
    // A synchronous query of a worker still uses the connection: its transfer is ended first.
    gate_->Close(0);
    if (!gate_->Idle() && dmOraSoap)
        dmOraSoap->StopRequests();
    gate_->Close(StopWaitMs);
}

void TdmLorSQLite::RecreateTable(const std::string& tableName, const std::string& select)
{
    connection_->ExecuteDirect("DROP TABLE IF EXISTS " + tableName);
    connection_->ExecuteDirect("CREATE TEMP TABLE " + tableName + " (" + SelectColumnList(select) + ")");
}

THttpThread* TdmLorSQLite::QueryAsync(const std::string& tableName, const std::string& select, bool freeOnTerminate)
{
    // The module has one answer stream and one event: two queries would share them.
    if (running_)
        throw Exception("Запрос к серверу уже выполняется. Дождитесь его окончания.");
    if (!dmOraSoap)
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
    RecreateTable(tableName, select);
    std::string text = ServerUsesOem() ? AnsiToOem(select) : select;
    // One pass: a schema name that itself holds "$schema" is put in as it stands.
    text = StringReplace(text, "$schema", ReadServerSettings().Schema, rfReplaceAll);

    answer_ = std::make_shared<TMemoryStream>();
    tableName_ = tableName;
    running_ = true;
    try {
        return dmOraSoap->StartQuery(text, answer_, freeOnTerminate, [this, gate = gate_](TObject* sender) {
            if (gate->IsOpen())
                QueryDone(sender);
        });
    } catch (...) {
        running_ = false;
        answer_.reset();
        throw;
    }
}

void TdmLorSQLite::QueryDone(TObject* sender)
{
    std::exception_ptr failure;
    try {
        if (Exception* fatal = static_cast<THttpThread*>(sender)->FatalException()) {
            if (Logger)
                Logger->HandleException(sender, fatal, "", "");
        } else if (!answer_ || answer_->Size() == 0) {
            throw ESOAPHTTPException("ORACLE сервер не ответил. - Обратитесь к администратору");
        } else {
            FillTable(tableName_, *answer_);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    answer_.reset();
    running_ = false;
    if (OnQueryDone)
        OnQueryDone(sender);
    if (!failure)
        return;
    // After the handler, the operator is told what went wrong; the program goes on.
    try {
        std::rethrow_exception(failure);
    } catch (Exception& e) {
        if (!Logger)
            throw;
        Logger->HandleException(sender, &e, "", "");
    }
}

void TdmLorSQLite::FillTable(const std::string& tableName, TMemoryStream& answer)
{
    TAnswerRows rows(*connection_, tableName);
    WalkAnswer(answer.Memory(), answer.Size(), FaultPath.xpath, FaultPath.namespaces,
               [&](const char* name, const char* text) { rows.Fault(name, text); });
    if (!rows.ErrorText.empty()) {
        std::string message = rows.ErrorText;
        if (message.find("Ошибка SOAP:") == std::string::npos)
            message = ServerFaultPrefix + message;
        throw EOraSoapError(message);
    }
    WalkAnswer(answer.Memory(), answer.Size(), QueryResultPath.xpath, QueryResultPath.namespaces,
               [&](const char* name, const char* text) { rows.Row(name, text); });
    rows.InsertCollected();
}

void TdmLorSQLite::QuerySync(const std::string& tableName, const std::string& select)
{
    TTransferGate::TEntry entry(*gate_);
    TMemoryStream answer;
    if (!dmOraSoap)
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
    dmOraSoap->RunQuery(select, answer);
    if (answer.Size() == 0)
        throw ESOAPHTTPException("Cервер ORACLE  не ответил. - Обратитесь к администратору");
    RecreateTable(tableName, select);
    FillTable(tableName, answer);
}

void TdmLorSQLite::BindDataSource(TDataSource* dataSource, const std::string& tableName)
{
    if (TDataSet* dataSet = dataSource->DataSet()) {
        dataSet->Close();
        return;
    }
    auto* query = new TSQLiteQuery(this);
    query->SetTableName(tableName);
    query->SetCachedResultSet(true);
    query->SetConnection(connection_);
    query->SetCommandText("SELECT * FROM " + tableName);
    dataSource->SetDataSet(query);
}

void TdmLorSQLite::CreateOneRowTable(TDataSource* dataSource, const std::string& tableName, const std::string& columns)
{
    connection_->ExecuteDirect("DROP TABLE IF EXISTS " + tableName);
    connection_->ExecuteDirect("CREATE TEMP TABLE " + tableName + " (" + columns + ")");
    connection_->ExecuteDirect("INSERT INTO " + tableName + " DEFAULT VALUES");
    BindDataSource(dataSource, tableName);
}

void TdmLorSQLite::DetectServerCodePage()
{
    const std::string schema = ReadServerSettings().Schema;
    QuerySync("tmp_codepage",
              "SELECT SYS_CONTEXT('userenv','language') codepage FROM " + schema + ".dictionary WHERE rownum = 1");
    BindDataSource(dsCodepage, "tmp_codepage");
    TDataSet* dataSet = dsCodepage->DataSet();
    dataSet->Open();
    serverUsesOem_ = !dataSet->IsEmpty() && dataSet->FieldByName("CODEPAGE")->AsString() == "RUSSIAN_RUSSIA.RU8PC866";
    dataSet->Close();
}
