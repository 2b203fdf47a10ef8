#pragma once
// A settings store and logger of a test's own in a folder it names, standing in for the
// program's ones while the test runs; the ones there were before come back after it.

#include <memory>
#include <string>

#include "ScopeGuard.h"
#include "classApplicationStore.h"
#include "classLogger.h"

class TOwnLog {
public:
    explicit TOwnLog(const std::string& folder)
        : store_(std::make_unique<TApplicationStore>(folder + "/pelorin.ini", "")),
          logger_(std::make_unique<TLogger>(store_.get())), keepStore_(ApplicationStore, store_.get()),
          keepLogger_(Logger, logger_.get())
    {
    }
    std::string Path() const { return store_->GetLogFileName(); }

private:
    std::unique_ptr<TApplicationStore> store_;
    std::unique_ptr<TLogger> logger_;
    TValueRestorer<TApplicationStore*> keepStore_;
    TValueRestorer<TLogger*> keepLogger_;
};
