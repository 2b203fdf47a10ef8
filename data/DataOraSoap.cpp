/*
 * Sends SQL to the database web service in HTTP threads and keeps the status text and progress in
 * step with the request. A query enters by StartQuery, which returns at once, or by RunQuery,
 * which waits; both read the server settings anew and share the OraSoap transport, the gate and
 * the chosen status bar. Bars are passed on as shared TStatusBarRef objects, which Notification
 * empties when a bar is destroyed. Saving takes another path: PrepareChildQueries builds datasets
 * over the three other transports. StopRequests has to run while the transports still exist.
 */
#include "DataOraSoap.h"

#include <QGuiApplication>

#include "ComCtrls.h"
#include "DataLorSQLite.h"
#include "DataSource.h"
#include "Forms.h"
#include "OraSoapProtocol.h"
#include "SOAPHTTPTrans.h"
#include "ScopeGuard.h"
#include "ServerSettings.h"
#include "Streams.h"
#include "SysUtils.h"
#include "ThreadHttp.h"
#include "classLogger.h"
#include "classOraSoapQuery.h"

TdmOraSoap* dmOraSoap = nullptr;

std::function<bool()> TdmOraSoap::IsApplicationActive = [] {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
};

namespace {

const char* const QueryStatusText = "Выполняется запрос ...";
// How long the end of the program waits for request threads that were told to give up.
constexpr int StopWaitMs = 10000;

// The first status bar in component order; null while there is no application object or main form,
// and ShowProgress then paints nothing.
TStatusBar* MainFormStatusBar()
{
    TForm* form = Application ? Application->MainForm() : nullptr;
    if (!form)
        return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TStatusBar*>(form->Components(i)))
            return bar;
    return nullptr;
}

// Each line gets a line feed, the last one too: {"UPDATE", "SET"} becomes "UPDATE\nSET\n".
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TdmOraSoap::TdmOraSoap(TComponent* owner) : TDataModule(owner), gate_(std::make_shared<TTransferGate>())
{
    SetName("dmOraSoap");
    OraSoap = new THTTPReqResp(this);
    OraSoap->SetName("OraSoap");
    oraSoapInsert = new THTTPReqResp(this);
    oraSoapInsert->SetName("oraSoapInsert");
    oraSoapUpdate = new THTTPReqResp(this);
    oraSoapUpdate->SetName("oraSoapUpdate");
    oraSoapUpdateBlob = new THTTPReqResp(this);
    oraSoapUpdateBlob->SetName("oraSoapUpdateBlob");
}

// The global pointer goes first, so code that runs during the wait no longer finds the module. The
// references are emptied last: a thread that outlasts the wait may still hold one, and the module
// will no longer be there to empty it.
TdmOraSoap::~TdmOraSoap()
{
    if (dmOraSoap == this)
        dmOraSoap = nullptr;
    StopRequests();
    for (auto& held : heldBars_)
        if (auto ref = held.lock())
            ref->Bar = nullptr;
}

// Cancelling comes before the wait; the other way round, Close could use up its 10000 ms on a
// transfer that had not been told to end.
void TdmOraSoap::StopRequests()
{
    OraSoap->Cancel();
    oraSoapInsert->Cancel();
    oraSoapUpdate->Cancel();
    oraSoapUpdateBlob->Cancel();
    gate_->Close(StopWaitMs);
}

// The list keeps weak pointers, so a reference lives only as long as the module or a request holds
// it; entries that have expired are dropped here to keep the list short. FreeNotification is what
// brings the bar's destruction to Notification.
std::shared_ptr<TStatusBarRef> TdmOraSoap::Hold(TStatusBar* statusBar)
{
    if (!statusBar)
        return nullptr;
    std::erase_if(heldBars_, [](const std::weak_ptr<TStatusBarRef>& held) { return held.expired(); });
    auto ref = std::make_shared<TStatusBarRef>();
    ref->Bar = statusBar;
    statusBar->FreeNotification(this);
    heldBars_.push_back(ref);
    return ref;
}

void TdmOraSoap::Notification(TComponent* component, TOperation operation)
{
    // Several references may point to the same bar, one for each Hold, so the search goes on after
    // a match.
    if (operation == opRemove)
        for (auto& held : heldBars_)
            if (auto ref = held.lock(); ref && ref->Bar == component)
                ref->Bar = nullptr;
    TDataModule::Notification(component, operation);
}

void TdmOraSoap::SetStatusBar(TStatusBar* statusBar) { statusBar_ = Hold(statusBar); }

TStatusBar* TdmOraSoap::StatusBar() const { return statusBar_ ? statusBar_->Bar : nullptr; }

void TdmOraSoap::ShowProgress(int set, int add, const std::string& text)
{
    // set is applied before add: (10, 5, text) ends at 15, and the opening call (10, -1, text) at
    // 10.
    if (set >= 0)
        Progress = set;
    if (add >= 0)
        Progress += add;
    // With no bar chosen, or the chosen one destroyed, the main form's bar takes over and stays
    // chosen until the request ends.
    if (!StatusBar())
        statusBar_ = Hold(MainFormStatusBar());
    if (TStatusBar* bar = StatusBar()) {
        if (bar->PanelCount() > 0) {
            if (!text.empty() && text[0] == '-')
                bar->SetPanelText(0, "");
            else if (!text.empty())
                bar->SetPanelText(0, text);
        }
        // Another program is in front: the state still follows, only nothing is painted.
        if (IsApplicationActive())
            bar->Repaint();
    }
    // Only the module's own hold on the bar is dropped; a reference copied earlier, as in
    // RunQuery, stays usable.
    if (set == 0 && add == -1 && !text.empty() && text[0] == '-') {
        Progress = 0;
        statusBar_.reset();
    }
}

void TdmOraSoap::StepProgress(TStatusBarRef* statusBar)
{
    // Progress grows even without a bar and has no upper limit here: after the opening 10, three
    // steps give 40.
    Progress += 10;
    if (statusBar && statusBar->Bar)
        statusBar->Bar->Repaint();
}

TTransportSettings TdmOraSoap::QueryTransportSettings()
{
    TServerSettings settings = ReadServerSettings();
    // Wipes the password in the local settings on every way out, an exception included.
    TScopeGuard wipe([&] { WipeText(settings.Password); });
    const TProxySettings proxy = ProxySettingsOf(settings);
    TTransportSettings transport;
    transport.URL = QueryServiceAddress(settings);
    transport.SoapAction = "SQL query";
    transport.UserName = settings.UserName;
    transport.Password = settings.Password;
    transport.Proxy = proxy.Proxy;
    transport.ProxyByPass = proxy.ByPass;
    transport.ServerUsesOem = dmLorSQLite && dmLorSQLite->ServerUsesOem();
    return transport;
}

// Touches the status bar directly, so it has to be called in the user-interface thread; RunQuery
// hands that part over by Synchronize instead.
THttpThread* TdmOraSoap::StartQuery(const std::string& sql, std::shared_ptr<TMemoryStream> answer,
                                    bool freeOnTerminate, std::function<void(TObject* sender)> onDone)
{
    ShowProgress(10, -1, QueryStatusText);
    const std::string request = QueryRequest(sql);
    auto* thread = new THttpThread(request, freeOnTerminate, std::move(answer), statusBar_, OraSoap,
                                   QueryTransportSettings(), gate_);
    // Set before Start, because a short transfer could end before a later assignment took effect.
    thread->OnTerminate = std::move(onDone);
    thread->Start();
    return thread;
}

bool TdmOraSoap::RunQuery(const std::string& sql, TMemoryStream& answer)
{
    // Made first and so released last: the call stays entered in the gate until the thread object
    // is gone and the status reset has run.
    TTransferGate::TEntry entry(*gate_);
    // In every case, also when a step fails, the status is reset at the end.
    struct TReset {
        TdmOraSoap* module;
        ~TReset()
        {
            // An exception must not leave this destructor, which would end the program.
            try {
                TThread::Synchronize([m = module] { m->ShowProgress(0, -1, "-"); });
            } catch (...) {
            }
        }
    } reset{this};

    TTransportSettings settings;
    std::shared_ptr<TStatusBarRef> statusBar;
    bool prepared = false;
    // The settings model and the status bar belong to the user-interface thread.
    TThread::Synchronize([&] {
        ShowProgress(10, -1, QueryStatusText);
        settings = QueryTransportSettings();
        statusBar = statusBar_;
        prepared = true;
    });
    // Still false when Synchronize came back without running the block; the settings would then be
    // empty.
    if (!prepared)
        throw Exception("Программа завершает работу: запрос к серверу не выполнен.");

    // The caller's stream outlives the thread, which is waited for here.
    std::shared_ptr<TMemoryStream> stream(&answer, [](TMemoryStream*) {});
    // The thread object lives on this stack, so it must not free itself: hence the false.
    THttpThread thread(QueryRequest(sql), false, stream, statusBar, OraSoap, settings, gate_);
    thread.OnTerminate = [](TObject* sender) {
        if (Exception* failure = static_cast<THttpThread*>(sender)->FatalException(); failure && Logger)
            Logger->HandleException(sender, failure, "", "");
    };
    thread.Start();
    thread.WaitFor();
    // The exception is not thrown on to the caller, who learns of the failure from the false
    // answer, also when there is no Logger.
    return thread.FatalException() == nullptr;
}

// The save transports are shared by all windows, so a new call also changes the address and login
// for queries prepared earlier.
void TdmOraSoap::SetUpSaveTransport(THTTPReqResp* transport, const std::string& url, const TServerSettings& settings)
{
    const TProxySettings proxy = ProxySettingsOf(settings);
    transport->SetURL(url);
    transport->SetProxy(proxy.Proxy);
    transport->SetProxyByPass(proxy.ByPass);
    // This HTTP layer keeps no accepted credentials between transports: each gets the login's.
    transport->SetUserName(settings.UserName);
    transport->SetPassword(settings.Password);
}

void TdmOraSoap::PrepareChildQueries(TDataSource* dsFrame, TDataSource* dsInsert, TDataSource* dsUpdate,
                                     TDataSource* dsUpdateBlob)
{
    TServerSettings settings = ReadServerSettings();
    TScopeGuard wipe([&] { WipeText(settings.Password); });
    TComponent* owner = Application ? static_cast<TComponent*>(Application) : Owner();

    auto statementQuery = [&](THTTPReqResp* transport, const std::vector<std::string>& lines) {
        auto* query = new TOraSoapQuery(owner);
        query->SetSoapRequest(StatementTemplate());
        query->SetTransport(transport);
        SetUpSaveTransport(transport, StatementServiceAddress(settings), settings);
        query->SQL() = lines;
        query->SetCommandText(Joined(lines));
        query->SetReturningField("ANKETA_ID");
        query->SetDataSource(dsFrame);
        return query;
    };
    // Index 2 is left empty in both texts; in the update it lies between SET and the WHERE line.
    TOraSoapQuery* insert = statementQuery(oraSoapInsert, {"INSERT ", "INTO ANKETA_VIEW", ""});
    TOraSoapQuery* update =
        statementQuery(oraSoapUpdate, {"UPDATE ANKETA_VIEW", "SET", "", "WHERE ANKETA_ID = :ANKETA_ID"});

    auto* picture = new TOraSoapQuery(owner);
    picture->SetSoapRequest(PictureTemplate());
    SetUpSaveTransport(oraSoapUpdateBlob, PictureServiceAddress(settings), settings);
    picture->SetSchema(settings.Schema);
    picture->SetTransport(oraSoapUpdateBlob);
    std::string assignments;
    // k = 1 gives "HEX01 =:HEX01" and k = 2 gives ",HEX02 =:HEX02": the comma leads, so none is
    // left over at the end. The count of 50 and the two-digit names have to match PictureTemplate.
    for (int k = 1; k <= 50; ++k)
        assignments += Format(k == 1 ? "HEX%02d =:HEX%02d" : ",HEX%02d =:HEX%02d", k, k);
    picture->SQL() = {"UPDATE ANKETA", "SET", assignments, "WHERE BLOB_NAME= :BLOB_NAME AND ANKETA_ID= :ANKETA_ID"};
    picture->SetCommandText(Joined(picture->SQL()));
    picture->SetDataSource(dsFrame);

    // A null data source is skipped; its query has been created all the same and stays with the
    // owner.
    if (dsInsert)
        dsInsert->SetDataSet(insert);
    if (dsUpdate)
        dsUpdate->SetDataSet(update);
    if (dsUpdateBlob)
        dsUpdateBlob->SetDataSet(picture);
}
