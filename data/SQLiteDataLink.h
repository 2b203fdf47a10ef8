#pragma once
// The master link of a detail dataset: when the master opens, closes, moves or changes a
// value, the detail opens again on the master's current record.

#include <functional>

#include "DataSource.h"

class TDataSet;
class TSQLiteQuery;

class TSQLiteDataLink : public TDataLink {
public:
    explicit TSQLiteDataLink(TSQLiteQuery* detail);
    // For a detail of another unit (the server dataset): its own MasterChanged.
    TSQLiteDataLink(TDataSet* detail, std::function<void()> masterChanged);
    ~TSQLiteDataLink() override;

    TDataSet* Detail() const { return detail_; }

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override { ActiveChanged(); }

private:
    TDataSet* detail_;
    std::function<void()> masterChanged_;
};
