#pragma once
// The local-database module: every server answer is copied into a temporary table of the
// program's private SQLite database, and the windows bind their data sources to those tables.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "DataModule.h"
#include "System.h"

class TDataSet;
class TDataSource;
class THttpThread;
class TMemoryStream;
class TSQLiteConnection;
class TTransferGate;

// An error that the server or its web service reports; its message is shown as it stands.
PLATFORM_EXCEPTION(EOraSoapError, Exception)
// A transfer that failed and has told the operator so already: who catches it says nothing more.
PLATFORM_EXCEPTION(ETransferReported, ESOAPHTTPException)

class TdmLorSQLite : public TDataModule {
    PLATFORM_CLASS(TdmLorSQLite)
public:
    explicit TdmLorSQLite(TComponent* owner);
    // Waits (bounded) for synchronous queries that still run in other threads.
    ~TdmLorSQLite() override;

    TDataSource* dsCodepage; // bound to "tmp_codepage"
    TSQLiteConnection* Connection() const { return connection_; }

    // Recreates the table and starts the query in the background; the table is filled and
    // OnQueryDone fires later in the user-interface thread, also when the query failed.
    // One at a time: a second call while one runs is refused.
    THttpThread* QueryAsync(const std::string& tableName, const std::string& select, bool freeOnTerminate);
    // The same with the text sent as written: a caller that put the schema in itself keeps
    // a "$schema" of the operator's own text.
    THttpThread* QueryAsyncAsWritten(const std::string& tableName, const std::string& select, bool freeOnTerminate);
    // Fires when an asynchronous query has ended; the sender is its thread, whose fatal
    // exception tells a failed transfer (already reported).
    std::function<void(TObject* sender)> OnQueryDone;
    bool QueryRunning() const { return running_; }

    // Runs the query, recreates and fills the table; raises on failure (ETransferReported when
    // the transfer failed and has been reported). Also from a worker thread.
    void QuerySync(const std::string& tableName, const std::string& select);
    // Gives the data source a local dataset over the table; one that has a dataset is only closed.
    void BindDataSource(TDataSource* dataSource, const std::string& tableName);
    // A table with one row of default values, bound to the data source.
    void CreateOneRowTable(TDataSource* dataSource, const std::string& tableName, const std::string& columns);
    // Asks the server's language; sets ServerUsesOem.
    void DetectServerCodePage();
    // Whether the server speaks the OEM code page (CP866); false until detected.
    bool ServerUsesOem() const { return serverUsesOem_; }
    void SetServerUsesOem(bool value) { serverUsesOem_ = value; }

    std::shared_ptr<TTransferGate> Gate() const { return gate_; }

    // Fills the existing table from the answer's rows; raises EOraSoapError for a fault
    // answer, and what the walk or the database raises (the rows before a refused one stay).
    void FillTable(const std::string& tableName, TMemoryStream& answer);

private:
    void QueryDone(TObject* sender);
    void RecreateTable(const std::string& tableName, const std::string& select);
    THttpThread* StartAsync(const std::string& tableName, const std::string& select, bool freeOnTerminate,
                            bool replaceSchema);

    TSQLiteConnection* connection_;
    std::string copyFolder_;
    std::shared_ptr<TMemoryStream> answer_; // of the running asynchronous query
    std::string tableName_;                 // likewise
    bool running_ = false;
    std::atomic<bool> serverUsesOem_{false};
    std::shared_ptr<TTransferGate> gate_;
};

extern TdmLorSQLite* dmLorSQLite;

// The column list of a SELECT, as its temporary table declares it: what stands between
// "SELECT" and the blank before "FROM", without the "((...)) " parts, the TO_CHAR date
// conversions (their aliases stay) and the SYS_CONTEXT calls.
std::string SelectColumnList(const std::string& select);

// The print-template filler's answer for any field: the empty text.
std::string EmptyFieldValue(const std::string& fieldName);
// The questionnaire save asks it; always true.
bool IsRecordFound(TDataSet* dataSet);
