/*
 * Gives tests of the server road something to talk to and a way to look at the outcome. TEmulator
 * runs a real emulator process with its files in a TTempFolder, while TCannedServer answers inside
 * the test process with prepared XML, which the answer builders wrap in a SOAP envelope. SetUp
 * creates both data modules and has them read the fixture's settings through callbacks, so
 * UseServer can redirect them in mid-test. RunUntil then drives events until a result arrives, and
 * TableRows and TableColumns read back what was stored locally. Those two readers need the global
 * dmLorSQLite, which exists only between SetUp and TearDown.
 */
#include "ServerFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "SQLiteConnection.h"
#include "SQLiteSupport.h"
#include "Thread.h"
#include "ThreadHttp.h"
#include "classApplicationStore.h"
#include "classLogger.h"

// POSIX leaves this declaration to the program; the emulator is started with the test process's
// own environment.
extern char** environ;

// --- TTempFolder ---------------------------------------------------------------

TTempFolder::TTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-server-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the buffer must be writable and
    // pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp");
    // File() only concatenates, so the slash has to be part of the path.
    path_ = pattern + "/";
}

TTempFolder::~TTempFolder()
{
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file; use Exists to
// tell them apart.
std::string TTempFolder::Read(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TTempFolder::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

// --- a certificate for 127.0.0.1 -----------------------------------------------

namespace {

// Makes a self-signed P-256 certificate: subject and issuer are the same name, and the key that is
// certified also signs.
void WriteTestCertificate(const std::string& certificateFile, const std::string& keyFile)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        throw std::runtime_error("certificate");
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago, so that a small clock difference does not make it "not yet valid",
    // and for seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The client connects by address, so the address must stand in the alternative name as an IP
    // entry. CA:TRUE lets the same certificate serve as the trust anchor in the client's CA file.
    for (auto [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, id, value);
        // X509_add_ext stores a copy, so ext is still ours to free.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers all fields and extensions, so nothing may be changed in the certificate
    // after this.
    X509_sign(cert.get(), key.get(), EVP_sha256());
    FILE* c = std::fopen(certificateFile.c_str(), "w");
    PEM_write_X509(c, cert.get());
    std::fclose(c);
    FILE* k = std::fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
}

} // namespace

// --- TEmulator -----------------------------------------------------------------

TEmulator::TEmulator(TOptions options)
{
    // Port 0 lets the system pick a free port; the real one is learned from the line the emulator
    // prints.
    std::vector<std::string> args = {ORAWSV_EMULATOR, "--listen", "127.0.0.1:0", "--db", folder_.File("db.sqlite"),
                                     "--demo"};
    if (!options.language.empty())
        args.insert(args.end(), {"--language", options.language});
    args.insert(args.end(), options.switches.begin(), options.switches.end());
    if (options.tls) {
        caFile_ = folder_.File("cert.pem");
        WriteTestCertificate(caFile_, folder_.File("key.pem"));
        args.insert(args.end(), {"--tls-cert", caFile_, "--tls-key", folder_.File("key.pem")});
    }
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe and its standard error into emulator.log,
    // which Log() and the failure message below read.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, folder_.File("emulator.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // argv only points into the strings of args, so args must not change between here and the
    // spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error(std::string("cannot start ") + ORAWSV_EMULATOR);
    }
    pid_ = pid;
    // "orawsv-emulator serving http://127.0.0.1:PORT/orawsv (...)"
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until a whole line is there, since a read may deliver only part of it. The 200 ms poll
    // keeps the deadline checked while the child is silent. Our copy of the write end is closed by
    // now, so a child that exits early gives end of file and ends the loop at once.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    ::close(out[0]);
    const size_t at = line.find("127.0.0.1:");
    if (at == std::string::npos)
        throw std::runtime_error("the emulator did not start: " + line + folder_.Read("emulator.log"));
    port_ = std::atoi(line.c_str() + at + 10);
}

TEmulator::~TEmulator()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // Allows 100 × 50 ms, about five seconds, for an orderly exit before SIGKILL. waitpid also
    // reaps the child, and folder_ is removed only after this body, when the process has ended.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string TEmulator::Ip() const { return caFile_.empty() ? "127.0.0.1" : "https://127.0.0.1"; }

// --- TCannedServer ------------------------------------------------------------

TCannedServer::TCannedServer()
{
    // Runs for each request with lock_ held, also while choose_ is called. A chooser therefore
    // must not call SetReplies, SetReplyFor, Hold or Release on the same server, as the mutex is
    // not recursive.
    server_ = std::make_unique<TLoopbackServer>([this](const TLoopbackServer::TRequest& request) -> std::optional<std::string> {
        std::unique_lock g(lock_);
        // The wait gives up lock_, so Release can get in. Its result is ignored: after 20 seconds
        // the request is answered even if still held.
        released_.wait_for(g, std::chrono::seconds(20), [this] { return !held_; });
        // The chooser goes before the list, and with neither the answer is an empty 200. The index
        // is clamped to the last entry: with two replies, four requests get entries 0, 1, 1, 1.
        TReply reply = choose_ ? choose_(request)
                       : replies_.empty() ? TReply{}
                                          : replies_[std::min(next_, replies_.size() - 1)];
        ++next_;
        const char* reason = reply.status == 200 ? "OK" : reply.status == 500 ? "Internal Server Error" : "Error";
        return TLoopbackServer::Answer(reply.status, reason, reply.contentType, reply.body);
    });
}

TCannedServer::~TCannedServer()
{
    // Lets waiting requests go before the server is destroyed, so that none sits out its 20
    // seconds; the handler uses the other members, which must still exist then.
    Release();
    server_.reset();
}

void TCannedServer::SetReplies(std::vector<TReply> replies)
{
    std::lock_guard g(lock_);
    replies_ = std::move(replies);
    // A new list starts from its first reply, however many requests came before. A chooser that is
    // set stays in force.
    next_ = 0;
}

// An empty function brings the list back into use. Requests answered by a chooser also advance the
// position in the list.
void TCannedServer::SetReplyFor(std::function<TReply(const TLoopbackServer::TRequest&)> choose)
{
    std::lock_guard g(lock_);
    choose_ = std::move(choose);
}

void TCannedServer::Hold()
{
    std::lock_guard g(lock_);
    held_ = true;
}

void TCannedServer::Release()
{
    {
        std::lock_guard g(lock_);
        held_ = false;
    }
    // Several requests may be waiting, so all are woken, and after the lock is given up, so they
    // can take it at once.
    released_.notify_all();
}

namespace {

// The body is inserted as it stands; callers pass well-formed XML with special characters already
// escaped.
std::string Envelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"http://www.w3.org/2002/06/soap-envelope\">"
           "<env:Body>" + body + "</env:Body></env:Envelope>";
}

} // namespace

std::string RowsAnswer(const std::string& rows)
{
    return Envelope("<queryOut xmlns=\"http://xmlns.oracle.com/orawsv\"><ROWSET>" + rows + "</ROWSET></queryOut>");
}

std::string FaultAnswer(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string errors;
    for (const auto& [number, message] : entries)
        errors += "<OracleError><ErrorNumber>" + number + "</ErrorNumber>" +
                  (message == "<none>" ? "" : "<Message>" + message + "</Message>") + "</OracleError>";
    return Envelope("<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text>"
                    "Error processing input</env:Text></env:Reason><env:Detail><OracleErrors "
                    "xmlns=\"http://xmlns.oracle.com/orawsv/faults\">" + errors + "</OracleErrors></env:Detail></env:Fault>");
}

std::string StatementAnswer(const std::string& returned)
{
    return Envelope("<EXECUTE_IMMEDIATEOutput xmlns=\"http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE\"><RETURN>" +
                    returned + "</RETURN></EXECUTE_IMMEDIATEOutput>");
}

std::string PictureAnswer(const std::string& returned)
{
    return Envelope("<UPDATE_BLOBOutput xmlns=\"http://xmlns.oracle.com/orawsv/KVADU/UPDATE_BLOB\"><RETURN>" + returned +
                    "</RETURN></UPDATE_BLOBOutput>");
}

// --- helpers -------------------------------------------------------------------

bool RunUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        // Work that other threads hand over through TThread runs here, and posted Qt events in the
        // next call; without both, a done that waits for such work would never turn true.
        TThread::CheckSynchronize();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Table and order are pasted into the SQL, so they must be valid SQL text. A row of 1, null and
// 'x' becomes "1|<null>|x". A failed prepare fails the test and gives no rows.
std::vector<std::string> TableRows(const std::string& table, const std::string& orderBy)
{
    std::vector<std::string> rows;
    sqlite3* db = dmLorSQLite->Connection()->Handle();
    // Declared before the statement, so the statement is destroyed first, with the lock still in
    // place.
    TSQLiteLock lock(db);
    sqlite3_stmt* prepared = nullptr;
    const std::string sql = "SELECT * FROM " + table + " ORDER BY " + orderBy;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr);
    TSQLiteStatement statement(prepared);
    sqlite3_stmt* st = statement.get();
    if (rc != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i)
                row += "|";
            const unsigned char* text = sqlite3_column_text(st, i);
            row += text ? reinterpret_cast<const char*>(text) : "<null>";
        }
        rows.push_back(row);
    }
    return rows;
}

// Only prepares the query and never steps it, so an empty table gives its names too. An error
// comes back as "<message>" without failing the test, so a caller can compare it.
std::string TableColumns(const std::string& table)
{
    sqlite3* db = dmLorSQLite->Connection()->Handle();
    TSQLiteLock lock(db);
    sqlite3_stmt* prepared = nullptr;
    std::string columns;
    const int rc = sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &prepared, nullptr);
    TSQLiteStatement statement(prepared);
    if (rc != SQLITE_OK)
        return "<" + std::string(sqlite3_errmsg(db)) + ">";
    for (int i = 0; i < sqlite3_column_count(prepared); ++i)
        columns += (i ? "|" : "") + std::string(sqlite3_column_name(prepared, i));
    return columns;
}

// --- the fixture ---------------------------------------------------------------

namespace {

// The settings store and the logger exist once per process, in a folder of their own.
void MakeLoggerOnce()
{
    // Kept for the whole process, as the store's ini path points into this folder; later fixtures
    // find it set and reuse both objects.
    static TTempFolder* home = nullptr;
    if (home)
        return;
    home = new TTempFolder;
    ApplicationStore = new TApplicationStore(home->File("pelorin.ini"), "");
    Logger = new TLogger(ApplicationStore);
}

} // namespace

void TServerRoadTest::SetUp()
{
    MakeLoggerOnce();
    CreateHttpThreadLock();
    settings.Schema = "kvadu";
    settings.UserName = "demo";
    settings.Password = "demo";
    // Returns the settings as they are at the time of each call, which is why UseServer works
    // after the modules exist.
    SetServerSettingsSource([this] { return settings; });
    SetRequestCopyFolderSource([this] { return folder.Path(); });
    TdmOraSoap::IsApplicationActive = [] { return true; };
    dmOraSoap = new TdmOraSoap(nullptr);
    dmLorSQLite = new TdmLorSQLite(nullptr);
}

void TServerRoadTest::TearDown()
{
    delete dmLorSQLite;
    delete dmOraSoap;
    // Both callbacks capture this fixture, so they are taken back before it goes, but only once
    // the modules that use them are deleted.
    SetServerSettingsSource(nullptr);
    SetRequestCopyFolderSource(nullptr);
}

// ip may carry a scheme, as TEmulator::Ip() does with TLS.
void TServerRoadTest::UseServer(const std::string& ip, int port)
{
    settings.Ip = ip;
    settings.Port = std::to_string(port);
}
