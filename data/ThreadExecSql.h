#pragma once
// The thread that opens a saved questionnaire: one synchronous query into a local table,
// in the background. It frees itself after its completion handler.

#include <memory>
#include <string>

#include "Thread.h"

class TdmLorSQLite;
class TTransferGate;

class TExecSqlThread : public TThread {
    PLATFORM_CLASS(TExecSqlThread)
public:
    // Made suspended, so that the creator attaches OnTerminate before it calls Start.
    TExecSqlThread(const std::string& title, const std::string& sql, const std::string& tableName);

    std::string Title;     // given by the creator, read back by it in the completion
    std::string TableName; // the local table it fills

protected:
    // What the query raises becomes the thread's fatal exception.
    void Execute() override;

private:
    std::string sql_;
    TdmLorSQLite* module_;                // the local-database module of the program
    std::shared_ptr<TTransferGate> gate_; // open while that module lives
};
