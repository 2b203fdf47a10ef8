#pragma once
// A connection to a database: connecting and disconnecting run DoConnect and DoDisconnect
// between their events, and tell the registered clients (the datasets that run on it).

#include <functional>
#include <vector>

#include "Classes.h"

class TDataSet;

class TCustomConnection : public TComponent {
    PLATFORM_CLASS(TCustomConnection)
public:
    using TNotifyEvent = std::function<void(TObject* sender)>;
    using TConnectChangeEvent = std::function<void(TObject* sender, bool connecting)>;

    explicit TCustomConnection(TComponent* owner) : TComponent(owner) {}

    bool Connected() const { return GetConnected(); }
    // Connecting: BeforeConnect, DoConnect, the clients, AfterConnect. Disconnecting:
    // BeforeDisconnect, the clients (datasets close), DoDisconnect, AfterDisconnect.
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    void RegisterClient(TObject* client, TConnectChangeEvent event = {});
    void UnRegisterClient(TObject* client);
    int DataSetCount() const;
    TDataSet* DataSets(int index) const;

    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

protected:
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    virtual bool GetConnected() const { return false; }
    void SendConnectEvent(bool connecting);

private:
    struct TClient {
        TObject* client;
        TConnectChangeEvent event;
    };
    std::vector<TClient> clients_;
};
