#pragma once
// A pool of reusable queries over one connection: queries given back are kept, up to
// CacheSize of them, and handed out again, the one given back last first.

#include <vector>

#include "SQLiteConnection.h"

class TSQLiteQueryCache : public TComponent, public ISQLiteQueryCache {
    PLATFORM_CLASS(TSQLiteQueryCache)
public:
    explicit TSQLiteQueryCache(TComponent* owner);
    ~TSQLiteQueryCache() override; // destroys the idle queries first

    int CacheSize() const { return cacheSize_; }
    void SetCacheSize(int value) { cacheSize_ = value; }
    TSQLiteConnection* Connection() const { return connection_; }
    // Destroys the idle queries, then takes the connection.
    void SetConnection(TSQLiteConnection* connection);

    // An idle query or a new one owned by the pool, closed, uni-directional, with no
    // statement; none without a connection.
    TSQLiteQuery* GetFreeQuery() override;
    // Closes the query; keeps it while fewer than CacheSize are idle, else destroys it.
    void ReleaseQuery(TSQLiteQuery* query) override;
    void DeleteAll();
    int IdleCount() const { return int(idle_.size()); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    int cacheSize_ = 10;
    TSQLiteConnection* connection_ = nullptr;
    TComponent* connectionComponent_ = nullptr;
    struct TIdle {
        TSQLiteQuery* query;
        TComponent* component; // the same object, to know it when it goes
    };
    std::vector<TIdle> idle_; // the top is the back
};
