#pragma once
// A dataset over one statement of the local database. ExecSQL runs a statement without
// rows; Open shows its rows read-only, either as a uni-directional cursor that steps the
// statement once per record, or as a cached result set read whole when it opens.

#include <memory>
#include <string>
#include <vector>

#include "DataSet.h"
#include "Params.h"
#include "SQLiteHandles.h"

class TDataSource;
class TSQLiteConnection;
class TSQLiteDataLink;

class TSQLiteQuery : public TDataSet {
    PLATFORM_CLASS(TSQLiteQuery)
public:
    // A result column and the field it becomes.
    struct CColumn {
        std::string name;     // as SQLite reports it
        int storageClass = 0; // as reported before the first row; recorded only
        int byteLength = -1;  // likewise, for TEXT and BLOB
        std::string declType; // empty when the column has none
        TFieldType fieldType = ftVariant;
        int size = -1;
    };
    // A row: its values by column, each of the SQLite storage class it has in that row.
    struct CRow : TRecordBuffer {
        int recNo = -1; // a cached row's index
        std::vector<Variant> values;
    };

    explicit TSQLiteQuery(TComponent* owner);
    ~TSQLiteQuery() override;

    // Setting the statement closes the query and declares its parameters anew.
    const std::string& CommandText() const { return commandText_; }
    std::string GetCommandText() const { return commandText_; }
    void SetCommandText(const std::string& text);
    void SetText(const std::string& utf8Text) { SetCommandText(utf8Text); }
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name) { tableName_ = name; }

    TSQLiteConnection* Connection() const { return connection_; }
    void SetConnection(TSQLiteConnection* connection); // refused on an open query
    bool CachedResultSet() const { return cached_; }
    void SetCachedResultSet(bool value);               // refused on an open query
    TDataSource* GetDataSource() const override;
    void SetDataSource(TDataSource* source);          // the master; refuses a circle

    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    void SetParams(const TParams& params) { params_.Assign(params); }
    TParam* ParamByName(const std::string& name) const { return params_.ParamByName(name); }
    // Rows changed by the last ExecSQL that succeeded; -1 before and while one runs.
    int RowsAffected() const { return rowsAffected_; }

    // Runs the statement to its end; answers RowsAffected.
    int ExecSQL();
    // The master moved, opened or closed: an open query opens again on its new parameters.
    void MasterChanged();
    void OnConnectChange(TObject* sender, bool connecting);
    void ExtractParams();

    static void ParseDeclType(CColumn& column);
    // The layouts HH:MM:SS, YYYY-MM-DD, HH:MM:SS.mmm, YYYY-MM-DD HH:MM:SS and
    // YYYY-MM-DD HH:MM:SS.mmm; 0 for any other text.
    static TDateTime StrToDateTime(const std::string& text);
    static std::string DateTimeToStr(TDateTime value); // YYYY-MM-DD HH:MM:SS.mmm

    int GetRecordCount() const override;
    int GetRecNo() const override { return cursorIndex_; }
    void SetRecNo(int value) override;
    bool GetFieldData(TField* field, void* buffer) override;
    bool GetFieldData(int fieldNo, void* buffer) override { return TDataSet::GetFieldData(fieldNo, buffer); }
    bool GetFieldData(TField* field, void* buffer, bool nativeFormat) override;
    void SetFieldData(TField* field, const void* buffer) override {}
    // Writes into the current record only, in any state; reading the record again undoes it.
    void SetFieldData(TField* field, const void* buffer, bool nativeFormat) override;
    // The value's bytes, whole; empty for null.
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    bool GetCanModify() const override { return false; }
    TRecordBuffer* AllocRecordBuffer() override { return new CRow; }
    void FreeRecordBuffer(TRecordBuffer*& buffer) override;
    int GetRecordSize() const override { return int(sizeof(CRow)); }
    TGetResult GetRecord(TRecordBuffer* buffer, TGetMode mode, bool doCheck) override;
    TGetResult GetRecordAt(int recNo, TRecordBuffer* buffer) override;
    void InternalFirst() override { cursorIndex_ = -1; }
    void InternalLast() override { cursorIndex_ = GetRecordCount(); }
    void InternalInitRecord(TRecordBuffer* buffer) override { static_cast<CRow*>(buffer)->values.clear(); }
    void InternalSetToRecord(TRecordBuffer* buffer) override { cursorIndex_ = static_cast<CRow*>(buffer)->recNo; }
    void InternalOpen() override;
    void InternalClose() override;
    void InternalHandleException() override {}
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override { return !columns_.empty(); }

private:
    using TStatement = TSQLiteStatement;

    class TCachedRows;

    TStatement Prepare();
    // The statement goes back to the connection for the next query of the same text.
    void GiveBack(TStatement& statement, uint64_t schema);
    void BindParams(sqlite3_stmt* statement);
    void ReadCursorRow(CRow& row, int columnCount);
    const Variant* RowValue(const TField* field) const;

    std::string commandText_;
    std::string tableName_;
    TSQLiteConnection* connection_ = nullptr;
    TComponent* connectionComponent_ = nullptr; // the same object, to know it when it goes
    TParams params_{this};
    std::unique_ptr<TSQLiteDataLink> masterLink_;
    int rowsAffected_ = -1;
    bool cached_ = false;
    TStatement statement_;       // a uni-directional cursor's, from open to close
    uint64_t schema_ = 0;        // the connection's schema changes before the last Prepare
    std::vector<CColumn> columns_;
    std::unique_ptr<TCachedRows> rows_; // a cached result
    int cursorIndex_ = -1;
};
