/*
 * Passes a master's changes on to its detail through a callback, once the master's state and the
 * detail's class name allow it.
 */
#include "SQLiteDataLink.h"

#include <cstring>

#include "DataSet.h"
#include "SQLiteQuery.h"

TSQLiteDataLink::TSQLiteDataLink(TSQLiteQuery* detail)
    : detail_(detail), masterChanged_([detail] { detail->MasterChanged(); })
{
}

TSQLiteDataLink::TSQLiteDataLink(TDataSet* detail, std::function<void()> masterChanged)
    : detail_(detail), masterChanged_(std::move(masterChanged))
{
}

TSQLiteDataLink::~TSQLiteDataLink() = default;

void TSQLiteDataLink::ActiveChanged()
{
    // In dsSetKey the master's fields hold search values, not a record to follow.
    if (!DataSource() || DataSource()->State() == dsSetKey)
        return;
    const char* kind = detail_->ClassName();
    if (std::strcmp(kind, "TSQLiteQuery") != 0 && std::strcmp(kind, "TOraSoapQuery") != 0)
        throw EDatabaseError("TSQLiteDataLink - Unsupported dataset");
    masterChanged_();
}
