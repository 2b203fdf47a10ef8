/*
 * Exercises the pool of idle queries, first on its own and then through the connection that makes
 * one on demand. Queries are taken out, given back and compared by pointer, so the order of reuse
 * is checked as well as the count. Destruction is seen through a component registered for free
 * notifications: it must be watching before a query goes, and it keeps bare addresses that may be
 * compared afterwards but not followed.
 */
#include <algorithm>
#include <set>

#include "SQLiteQueryCache.h"
#include "SQLiteTestSupport.h"

namespace {
// Writes down the components that go.
class TWatcher : public TComponent {
public:
    TWatcher() : TComponent(nullptr) {}
    void Watch(TComponent* c) { c->FreeNotification(this); }
    std::vector<TComponent*> gone;

protected:
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == opRemove)
            gone.push_back(c);
        TComponent::Notification(c, op);
    }
};
}

TEST_F(LocalDatabase, ThePoolKeepsTenQueriesAndHandsOutTheOneGivenBackLast)
{
    TSQLiteQueryCache pool(nullptr);
    EXPECT_EQ(pool.CacheSize(), 10);
    EXPECT_EQ(pool.GetFreeQuery(), nullptr); // no connection
    pool.SetConnection(&db);
    std::vector<TSQLiteQuery*> out;
    for (int i = 0; i < 11; ++i)
        out.push_back(pool.GetFreeQuery());
    EXPECT_EQ(std::set<TSQLiteQuery*>(out.begin(), out.end()).size(), 11u);
    TWatcher watcher;
    for (auto* q : out)
        watcher.Watch(q);
    out[3]->SetCachedResultSet(true);
    out[3]->SetCommandText("SELECT 1");
    out[3]->Open();
    for (auto* q : out)
        pool.ReleaseQuery(q);
    EXPECT_EQ(pool.IdleCount(), 10);
    // They come back in the order 0 to 10: the first ten fill the pool, so out[10] finds it full
    // and is destroyed at once.
    EXPECT_EQ(watcher.gone, std::vector<TComponent*>{out[10]}); // the eleventh
    EXPECT_FALSE(out[3]->Active());

    pool.ReleaseQuery(out[9]); // already idle: kept once
    EXPECT_EQ(pool.IdleCount(), 10);
    TSQLiteQuery* again = pool.GetFreeQuery();
    EXPECT_EQ(again, out[9]);
    EXPECT_EQ(pool.GetFreeQuery(), out[8]);
    // Takes out[7] down to out[4], so the next one is out[3], the query left with a text, a cached
    // flag and a result above. Seven of ten are then out, which leaves 3 idle.
    for (int i = 7; i > 3; --i)
        EXPECT_EQ(pool.GetFreeQuery(), out[size_t(i)]);
    TSQLiteQuery* reused = pool.GetFreeQuery(); // out[3], opened and cached before
    EXPECT_EQ(reused, out[3]);
    EXPECT_FALSE(reused->Active());
    EXPECT_EQ(reused->CommandText(), "");
    EXPECT_FALSE(reused->CachedResultSet());
    EXPECT_EQ(reused->Connection(), &db);
    EXPECT_EQ(pool.IdleCount(), 3);
}

TEST_F(LocalDatabase, ThePoolDestroysItsIdleQueriesWhenItGetsAnotherConnection)
{
    TSQLiteQueryCache pool(nullptr);
    pool.SetConnection(&db);
    TSQLiteQuery* a = pool.GetFreeQuery();
    TSQLiteQuery* b = pool.GetFreeQuery();
    TWatcher watcher;
    watcher.Watch(a);
    watcher.Watch(b);
    pool.ReleaseQuery(a);
    TSQLiteConnection other(nullptr);
    pool.SetConnection(&other);
    // Only a was idle. b is still held by the test, so changing the connection must not destroy
    // it.
    EXPECT_EQ(watcher.gone, std::vector<TComponent*>{a});
    EXPECT_EQ(pool.IdleCount(), 0);
    pool.ReleaseQuery(b); // handed out on the old connection: given the pool's
    EXPECT_EQ(b->Connection(), &other);
    EXPECT_EQ(pool.GetFreeQuery(), b);
}

TEST_F(LocalDatabase, AQueryOfAnotherOwnerMayGoWhileThePoolKeepsIt)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* q = new TSQLiteQuery(owner.get());
    {
        TSQLiteQueryCache pool(nullptr);
        pool.SetConnection(&db);
        pool.ReleaseQuery(q);
        EXPECT_EQ(pool.IdleCount(), 1);
        owner.reset(); // frees q
        // The pool has to forget q when q is destroyed elsewhere; a pointer kept here would be
        // freed a second time at the closing brace.
        EXPECT_EQ(pool.IdleCount(), 0);
    } // and the pool does not free it again
}

TEST_F(LocalDatabase, TheConnectionMakesItsPoolOnFirstUse)
{
    TWatcher watcher;
    auto* lone = new TSQLiteQuery(nullptr);
    watcher.Watch(lone);
    db.ReleaseQuery(lone); // no pool yet: destroyed
    EXPECT_EQ(watcher.gone, std::vector<TComponent*>{lone});
    // Giving a query back does not create the pool; only asking for one does, as the count of 1
    // below shows.
    EXPECT_EQ(db.ComponentCount(), 0);

    ISQLiteQueryCache& cache = db;
    TSQLiteQuery* q = cache.GetFreeQuery();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(db.ComponentCount(), 1);
    EXPECT_STREQ(db.Components(0)->ClassName(), "TSQLiteQueryCache");
    q->SetCommandText("SELECT 5 AS v");
    q->Open();
    EXPECT_EQ(q->FieldByName("v")->AsInteger(), 5);
    cache.ReleaseQuery(q);
    EXPECT_EQ(cache.GetFreeQuery(), q);
    cache.ReleaseQuery(q);
}

TEST(SQLiteQueryCache, GoesWithItsConnectionAndItsQueries)
{
    TWatcher watcher;
    auto db = std::make_unique<TSQLiteConnection>(nullptr);
    TSQLiteQuery* idle = db->GetFreeQuery();
    TSQLiteQuery* busy = db->GetFreeQuery();
    busy->SetCommandText("SELECT 1");
    busy->Open();
    db->ReleaseQuery(idle);
    watcher.Watch(idle);
    watcher.Watch(busy);
    db.reset();
    // Both go with the connection: the one lying idle in the pool and the one still open and never
    // given back.
    EXPECT_EQ(watcher.gone.size(), 2u);
}
