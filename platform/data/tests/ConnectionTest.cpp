/*
 * Drives TCustomConnection through a fake whose connect and disconnect steps only write to a log
 * and set a flag. Events, client callbacks and the fake share that log, so a comparison of the
 * whole list checks their order, not just that each came. The second test checks that an error
 * from a client does not keep the connection open.
 */
#include <gtest/gtest.h>

#include "Connection.h"
#include "ListDataSet.h"

namespace {
using Log = std::vector<std::string>;

class TFakeConnection : public TCustomConnection {
public:
    explicit TFakeConnection(Log& log) : TCustomConnection(nullptr), log_(log) {}
    bool failConnect = false;

protected:
    void DoConnect() override
    {
        // Logged before the throw, so a refused connection still shows that it was tried.
        log_.push_back("DoConnect");
        if (failConnect)
            throw EDatabaseError("refused");
        connected_ = true;
    }
    void DoDisconnect() override
    {
        log_.push_back("DoDisconnect");
        connected_ = false;
    }
    bool GetConnected() const override { return connected_; }

private:
    Log& log_;
    bool connected_ = false;
};
}

TEST(Connection, ConnectsAndDisconnectsBetweenItsEventsAndTellsItsClients)
{
    Log log;
    TFakeConnection c(log);
    c.BeforeConnect = [&](TObject*) { log.push_back("BeforeConnect"); };
    c.AfterConnect = [&](TObject*) { log.push_back("AfterConnect"); };
    c.BeforeDisconnect = [&](TObject*) { log.push_back("BeforeDisconnect"); };
    c.AfterDisconnect = [&](TObject*) { log.push_back("AfterDisconnect"); };
    TListDataSet data;
    data.columns = {"X"};
    // Closing the dataset from the callback is what a real client does. It is told before
    // DoDisconnect, while the connection still stands.
    c.RegisterClient(&data, [&](TObject* sender, bool connecting) {
        EXPECT_EQ(sender, &c);
        log.push_back(connecting ? "client connected" : "client closes");
        if (!connecting)
            data.Close();
    });
    TObject plain;
    // A client need not be a dataset: this one has no callback and is left out of DataSetCount.
    c.RegisterClient(&plain);
    c.RegisterClient(&plain); // once only
    EXPECT_EQ(c.DataSetCount(), 1);
    EXPECT_EQ(c.DataSets(0), &data);

    c.SetConnected(true);
    // Adds nothing to the log: setting the state it already has fires no events.
    c.SetConnected(true); // already
    data.Open();
    c.SetConnected(false);
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "client connected", "AfterConnect", "BeforeDisconnect",
                        "client closes", "DoDisconnect", "AfterDisconnect"}));

    log.clear();
    c.UnRegisterClient(&data);
    c.failConnect = true;
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(c.Connected());
    // After a refused connect there is no AfterConnect, and the connection stays closed.
    EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect"}));
}

TEST(Connection, AClientThatFailsToCloseStillLetsTheConnectionGo)
{
    Log log;
    TFakeConnection c(log);
    TObject client;
    c.RegisterClient(&client, [](TObject*, bool connecting) {
        if (!connecting)
            throw EDatabaseError("cannot close");
    });
    c.Open();
    // The client's error still reaches the caller, but only after the connection has been let go.
    EXPECT_THROW(c.Close(), EDatabaseError);
    EXPECT_FALSE(c.Connected());
}
