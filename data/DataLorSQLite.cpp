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

// One walk's row buffers and fault text, and the insert it prepared; each walk has its own,
// so that a walk in a worker and one in the user-interface thread never mix their rows.
// The buffers keep their storage from row to row.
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
            if (count_ == names_.size()) {
                names_.emplace_back();
                values_.emplace_back();
            }
            names_[count_].assign(name);
            values_[count_].assign(text ? text : "");
            ++count_;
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
        if (count_ == 0)
            return;
        struct TEmpty {
            size_t& count;
            ~TEmpty() { count = 0; }
        } empty{count_};
        sqlite3* db = connection_.Handle();
        TSQLiteLock lock(db);
        if (!statement_ || !SameNamesAsStatement()) {
            statement_.reset();
            std::string sql = "INSERT INTO " + tableName_ + " (" + JoinedNames() + ")  VALUES (";
            for (size_t i = 0; i < count_; ++i)
                sql += i ? ",?" : "?";
            sql += ")";
            sqlite3_stmt* prepared = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &prepared, nullptr) != SQLITE_OK)
                Refused(SQLiteErrorText(db));
            statement_.reset(prepared);
            statementNames_.assign(names_.begin(), names_.begin() + long(count_));
        }
        sqlite3_stmt* statement = statement_.get();
        for (size_t i = 0; i < count_; ++i)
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
    bool SameNamesAsStatement() const
    {
        if (statementNames_.size() != count_)
            return false;
        for (size_t i = 0; i < count_; ++i)
            if (statementNames_[i] != names_[i])
                return false;
        return true;
    }

    std::string JoinedNames() const
    {
        std::string joined;
        for (size_t i = 0; i < count_; ++i)
            joined += (i ? "," : "") + names_[i];
        return joined;
    }

    // The refused statement goes to "bad.sql" with its values written out.
    [[noreturn]] void Refused(const std::string& error)
    {
        TDelimitedString values(',');
        for (size_t i = 0; i < count_; ++i)
            values.Add(values_[i]);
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
    std::vector<std::string> names_;  // the first count_ are the row's
    std::vector<std::string> values_; // likewise
    size_t count_ = 0;
    std::vector<std::string> statementNames_;
    TSQLiteStatement statement_;
};

// Fills a table in one transaction, which users never see; the rows before a refused one
// are kept. A transaction already open on the connection (a fill of another thread) is joined.
class TFillTransaction {
public:
    explicit TFillTransaction(sqlite3* db) : db_(db)
    {
        TSQLiteLock lock(db_);
        if (sqlite3_get_autocommit(db_))
            owned_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~TFillTransaction()
    {
        if (owned_ && !Commit()) {
            TSQLiteLock lock(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    TFillTransaction(const TFillTransaction&) = delete;
    TFillTransaction& operator=(const TFillTransaction&) = delete;

    // At the normal end: raises when the rows cannot be kept.
    void End()
    {
        if (owned_ && !Commit()) {
            std::string error;
            {
                TSQLiteLock lock(db_);
                error = SQLiteErrorText(db_);
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            owned_ = false;
            DatabaseError(error);
        }
        owned_ = false;
    }

private:
    bool Commit()
    {
        TSQLiteLock lock(db_);
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* db_;
    bool owned_ = false;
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
    return StartAsync(tableName, select, freeOnTerminate, true);
}

THttpThread* TdmLorSQLite::QueryAsyncAsWritten(const std::string& tableName, const std::string& select,
                                               bool freeOnTerminate)
{
    return StartAsync(tableName, select, freeOnTerminate, false);
}

THttpThread* TdmLorSQLite::StartAsync(const std::string& tableName, const std::string& select, bool freeOnTerminate,
                                      bool replaceSchema)
{
    // The module has one answer stream and one event: two queries would share them.
    if (running_)
        throw Exception("Запрос к серверу уже выполняется. Дождитесь его окончания.");
    if (!dmOraSoap)
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
    RecreateTable(tableName, select);
    std::string text = ServerUsesOem() ? AnsiToOem(select) : select;
    // One pass: a schema name that itself holds "$schema" is put in as it stands.
    if (replaceSchema)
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
    const TAnswerDocument document(answer.Memory(), answer.Size());
    document.Walk(FaultPath.xpath, FaultPath.namespaces, [&](const char* name, const char* text) { rows.Fault(name, text); });
    if (!rows.ErrorText.empty()) {
        std::string message = rows.ErrorText;
        if (message.find("Ошибка SOAP:") == std::string::npos)
            message = ServerFaultPrefix + message;
        throw EOraSoapError(message);
    }
    TFillTransaction transaction(connection_->Handle());
    document.Walk(QueryResultPath.xpath, QueryResultPath.namespaces,
                  [&](const char* name, const char* text) { rows.Row(name, text); });
    rows.InsertCollected();
    transaction.End();
}

void TdmLorSQLite::QuerySync(const std::string& tableName, const std::string& select)
{
    TTransferGate::TEntry entry(*gate_);
    TMemoryStream answer;
    if (!dmOraSoap)
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
    const char* const noAnswer = "Cервер ORACLE  не ответил. - Обратитесь к администратору";
    if (!dmOraSoap->RunQuery(select, answer))
        throw ETransferReported(noAnswer);
    if (answer.Size() == 0)
        throw ESOAPHTTPException(noAnswer);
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
