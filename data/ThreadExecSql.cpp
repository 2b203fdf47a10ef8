#include "ThreadExecSql.h"

#include "DataLorSQLite.h"
#include "ThreadHttp.h"

TExecSqlThread::TExecSqlThread(const std::string& title, const std::string& sql, const std::string& tableName)
    : TThread(true), Title(title), TableName(tableName), sql_(sql), module_(dmLorSQLite),
      gate_(dmLorSQLite ? dmLorSQLite->Gate() : nullptr)
{
    FreeOnTerminate = true;
}

void TExecSqlThread::Execute()
{
    if (!gate_)
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");
    TTransferGate::TEntry entry(*gate_); // the module stays while the query runs
    module_->QuerySync(TableName, sql_);
}
