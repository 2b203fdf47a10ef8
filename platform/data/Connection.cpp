/*
 * Switches a connection on and off and passes the change to its registered clients. SetConnected
 * runs the events, the derived class's connect or disconnect step and SendConnectEvent in a fixed
 * order. Datasets are found among the clients by their run-time type, so one list serves both
 * notification and enumeration.
 */
#include "Connection.h"

#include <algorithm>

#include "DataSet.h"

void TCustomConnection::SetConnected(bool value)
{
    if (value == GetConnected())
        return;
    if (value) {
        if (BeforeConnect)
            BeforeConnect(this);
        DoConnect();
        SendConnectEvent(true);
        if (AfterConnect)
            AfterConnect(this);
        return;
    }
    if (BeforeDisconnect)
        BeforeDisconnect(this);
    try {
        SendConnectEvent(false);
    } catch (...) {
        // A client that failed to close must not keep the database open.
        DoDisconnect();
        throw;
    }
    DoDisconnect();
    if (AfterDisconnect)
        AfterDisconnect(this);
}

void TCustomConnection::RegisterClient(TObject* client, TConnectChangeEvent event)
{
    // Registering again replaces the earlier entry and moves the client to the end.
    UnRegisterClient(client);
    clients_.push_back({client, std::move(event)});
}

void TCustomConnection::UnRegisterClient(TObject* client)
{
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [client](const TClient& c) { return c.client == client; }),
                   clients_.end());
}

int TCustomConnection::DataSetCount() const
{
    return int(std::count_if(clients_.begin(), clients_.end(),
                             [](const TClient& c) { return dynamic_cast<TDataSet*>(c.client); }));
}

TDataSet* TCustomConnection::DataSets(int index) const
{
    // Only datasets count down index; a negative or too large one gives nullptr.
    for (const TClient& c : clients_)
        if (auto* d = dynamic_cast<TDataSet*>(c.client); d && index-- == 0)
            return d;
    return nullptr;
}

void TCustomConnection::SendConnectEvent(bool connecting)
{
    // A callback may register or unregister clients, so the loop walks a copy and skips those no
    // longer in the live list.
    const auto clients = clients_;
    for (const TClient& c : clients) {
        const bool still = std::any_of(clients_.begin(), clients_.end(),
                                       [&](const TClient& r) { return r.client == c.client; });
        if (still && c.event)
            c.event(this, connecting);
    }
}
