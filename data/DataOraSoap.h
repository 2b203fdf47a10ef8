#pragma once
// The server data module: the HTTP transports to the database web services, queries sent in
// a background thread or waited for, the status text and progress of a running request, and
// the server datasets through which a questionnaire window saves.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "DataModule.h"

class TDataSource;
class THTTPReqResp;
class THttpThread;
class TMemoryStream;
class TStatusBar;
class TTransferGate;
struct TServerSettings;
struct TTransportSettings;

// A status bar that may go away while a request runs: null once it has. Read in the
// user-interface thread only.
struct TStatusBarRef {
    TStatusBar* Bar = nullptr;
};

class TdmOraSoap : public TDataModule {
    PLATFORM_CLASS(TdmOraSoap)
public:
    explicit TdmOraSoap(TComponent* owner);
    // Fails the running transfers and waits (bounded) for the request threads first.
    ~TdmOraSoap() override;

    THTTPReqResp* OraSoap;           // queries; set up anew by every query's thread
    THTTPReqResp* oraSoapInsert;     // statements of every window's insert query
    THTTPReqResp* oraSoapUpdate;     // statements of every window's update query
    THTTPReqResp* oraSoapUpdateBlob; // pictures of every window's picture query

    // Width in pixels of the progress bar that the main window draws in its status bar.
    int Progress = 0;

    // The following requests show their text and progress there; held so that a window that
    // closes meanwhile is never touched.
    void SetStatusBar(TStatusBar* statusBar);
    TStatusBar* StatusBar() const;
    // set and add: negative leaves the progress; a text starting with "-" empties the first
    // panel, an empty one leaves it. (0, -1, "-") ends a request: progress 0, no bar chosen.
    // While the application is not the active one nothing is painted.
    void ShowProgress(int set, int add, const std::string& text);
    // A progress step of a transfer: 10 more, and the thread's status bar repainted.
    void StepProgress(TStatusBarRef* statusBar);

    // Sends one query (SQL already encoded) in a started thread, which answers into the stream
    // and then runs onDone in the user-interface thread. The caller keeps the thread until then.
    THttpThread* StartQuery(const std::string& sql, std::shared_ptr<TMemoryStream> answer, bool freeOnTerminate,
                            std::function<void(TObject* sender)> onDone);
    // Sends one query and returns when its thread has ended; a failed transfer is reported,
    // leaves the stream empty and answers false. Also from a worker thread.
    bool RunQuery(const std::string& sql, TMemoryStream& answer);

    // The insert, update and picture queries of a questionnaire window, owned by the
    // application, with the window's record (dsFrame) as their master.
    void PrepareChildQueries(TDataSource* dsFrame, TDataSource* dsInsert, TDataSource* dsUpdate,
                             TDataSource* dsUpdateBlob);

    // At the end of the program: every running and later transfer fails at once, and the
    // request threads are waited for (bounded).
    void StopRequests();
    std::shared_ptr<TTransferGate> Gate() const { return gate_; }

    // Whether the application is the active one; tests put in their own answer.
    static std::function<bool()> IsApplicationActive;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::shared_ptr<TStatusBarRef> Hold(TStatusBar* statusBar);
    TTransportSettings QueryTransportSettings();
    void SetUpSaveTransport(THTTPReqResp* transport, const std::string& url, const TServerSettings& settings);

    std::shared_ptr<TStatusBarRef> statusBar_;
    std::vector<std::weak_ptr<TStatusBarRef>> heldBars_;
    std::shared_ptr<TTransferGate> gate_;
};

extern TdmOraSoap* dmOraSoap;
