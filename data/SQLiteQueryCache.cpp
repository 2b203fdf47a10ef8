#include "SQLiteQueryCache.h"

#include <algorithm>

#include "SQLiteQuery.h"

TSQLiteQueryCache::TSQLiteQueryCache(TComponent* owner) : TComponent(owner) {}

TSQLiteQueryCache::~TSQLiteQueryCache()
{
    DeleteAll();
    SetConnection(nullptr);
}

void TSQLiteQueryCache::SetConnection(TSQLiteConnection* connection)
{
    DeleteAll();
    if (connection_)
        RemoveFreeNotification(connection_);
    connection_ = connection;
    connectionComponent_ = connection;
    if (connection_)
        connection_->FreeNotification(this);
}

TSQLiteQuery* TSQLiteQueryCache::GetFreeQuery()
{
    if (!connection_)
        return nullptr;
    TSQLiteQuery* query;
    if (!idle_.empty()) {
        query = idle_.back().query;
        idle_.pop_back();
        RemoveFreeNotification(query);
    } else {
        query = new TSQLiteQuery(this);
        query->SetConnection(connection_);
    }
    query->SetCachedResultSet(false);
    query->SetCommandText("");
    return query;
}

void TSQLiteQueryCache::ReleaseQuery(TSQLiteQuery* query)
{
    if (!query || std::any_of(idle_.begin(), idle_.end(), [query](const TIdle& i) { return i.query == query; }))
        return;
    query->Close();
    if (int(idle_.size()) < cacheSize_) {
        if (query->Connection() != connection_)
            query->SetConnection(connection_);
        idle_.push_back({query, query});
        // A query of another owner may go while it waits here.
        query->FreeNotification(this);
    } else {
        delete query;
    }
}

void TSQLiteQueryCache::DeleteAll()
{
    while (!idle_.empty()) {
        TSQLiteQuery* query = idle_.back().query;
        idle_.pop_back();
        RemoveFreeNotification(query);
        delete query;
    }
}

void TSQLiteQueryCache::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove) {
        if (component == connectionComponent_) {
            connection_ = nullptr;
            connectionComponent_ = nullptr;
        }
        auto gone = std::find_if(idle_.begin(), idle_.end(),
                                 [component](const TIdle& i) { return i.component == component; });
        if (gone != idle_.end())
            idle_.erase(gone);
    }
    TComponent::Notification(component, operation);
}
