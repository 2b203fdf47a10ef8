#pragma once
// The database engine's query over dBASE tables: one SELECT from a table file of the
// database folder, with LIKE, NOT LIKE and = conditions joined by AND, ":NAME"
// parameters and ORDER BY, shown read-only as a bidirectional dataset. Table files are
// found whatever the case of their names; their texts are read in the OEM code page.
//
//   SELECT * FROM "KLADR.DBF" WHERE NAME LIKE :WNAME AND CODE NOT LIKE :WNCODE ORDER BY NAME
//
// LIKE is case-sensitive, "_" stands for one character and "%" for any text; a parameter
// without a value matches nothing. Names are ordered by the Russian alphabet.

#include <memory>
#include <string>
#include <vector>

#include "DataSet.h"
#include "Params.h"

class TDbfTable;

class TQuery : public TDataSet {
    PLATFORM_CLASS(TQuery)
public:
    explicit TQuery(TComponent* owner);
    ~TQuery() override;

    // The folder of the table files; setting it closes the query.
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& folder);
    // Setting the statement closes the query and declares its parameters anew.
    const std::string& SQL() const { return sql_; }
    void SetSQL(const std::string& text);
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    TParam* ParamByName(const std::string& name) const { return params_.ParamByName(name); }

    int GetRecordCount() const override { return int(rows_.size()); }
    int GetRecNo() const override { return cursor_; }
    void SetRecNo(int value) override;
    bool GetFieldData(TField* field, void* buffer) override;
    bool GetFieldData(int fieldNo, void* buffer) override { return TDataSet::GetFieldData(fieldNo, buffer); }
    bool GetFieldData(TField* field, void* buffer, bool) override { return GetFieldData(field, buffer); }

    struct TStatement; // the statement as parsed

protected:
    TRecordBuffer* AllocRecordBuffer() override;
    TGetResult GetRecord(TRecordBuffer* buffer, TGetMode mode, bool doCheck) override;
    TGetResult GetRecordAt(int recNo, TRecordBuffer* buffer) override;
    void InternalFirst() override { cursor_ = -1; }
    void InternalLast() override { cursor_ = int(rows_.size()); }
    void InternalSetToRecord(TRecordBuffer* buffer) override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalHandleException() override {}
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override { return table_ != nullptr; }

private:
    void Select();

    std::string databaseName_;
    std::string sql_;
    std::unique_ptr<TStatement> statement_;
    std::string syntaxError_;
    TParams params_{this};
    std::unique_ptr<TDbfTable> table_;
    std::vector<int> columns_; // the table's field of each of the query's fields
    std::vector<int> rows_;    // the table's records that the query holds, in order
    int cursor_ = -1;
};
