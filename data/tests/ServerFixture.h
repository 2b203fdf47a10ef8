#pragma once
// What the tests of the server road share: a temporary folder, the database emulator as a
// child process on a free loopback port, and a fixture with the two data modules, the
// settings they read, the logger and recorded message boxes.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"

#include "DataLorSQLite.h"
#include "DataOraSoap.h"
#include "Dialogs.h"
#include "ServerSettings.h"

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    // With a trailing "/".
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string path_;
};

// orawsv-emulator with the demo data in a database of its own; stopped when it goes.
class TEmulator {
public:
    struct TOptions {
        std::string language; // empty: the emulator's default
        bool tls = false;
        std::vector<std::string> switches; // further command-line switches (failures on demand)
    };
    explicit TEmulator(TOptions options);
    TEmulator() : TEmulator(TOptions{}) {}
    ~TEmulator();
    TEmulator(const TEmulator&) = delete;
    TEmulator& operator=(const TEmulator&) = delete;

    int Port() const { return port_; }
    // The server address setting that reaches it ("https://127.0.0.1" with TLS).
    std::string Ip() const;
    // The certificate it serves, to be trusted by the client; empty without TLS.
    std::string CAFile() const { return caFile_; }
    // What it has logged so far: a line per request.
    std::string Log() const { return folder_.Read("emulator.log"); }

private:
    TTempFolder folder_;
    int pid_ = -1;
    int port_ = 0;
    std::string caFile_;
};

// A loopback server with canned answers: each request gets the next one, the last repeats.
// Held, it keeps each request waiting (at most 20 s) until released.
class TCannedServer {
public:
    struct TReply {
        int status = 200;
        std::string body;
        std::string contentType = "text/xml";
    };
    TCannedServer();
    ~TCannedServer();
    void SetReplies(std::vector<TReply> replies);
    // Each request's answer chosen by what it asks; in place of the list.
    void SetReplyFor(std::function<TReply(const TLoopbackServer::TRequest&)> choose);
    void Hold();
    void Release();
    int Port() const { return server_->Port(); }
    std::vector<TLoopbackServer::TRequest> Requests() const { return server_->Requests(); }

private:
    std::mutex lock_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<TReply> replies_;
    std::function<TReply(const TLoopbackServer::TRequest&)> choose_;
    size_t next_ = 0;
    std::unique_ptr<TLoopbackServer> server_;
};

// Answers as the server writes them.
std::string RowsAnswer(const std::string& rows);
// Entries of number and message; a message of "<none>" is left out.
std::string FaultAnswer(const std::vector<std::pair<std::string, std::string>>& entries);
std::string StatementAnswer(const std::string& returned);
std::string PictureAnswer(const std::string& returned);

// Runs the event loop and the synchronized calls until done answers true or the bound passes;
// answers done's last answer.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 20000);

// The local table's rows, each value as text ("<null>" for null), columns joined by "|".
std::vector<std::string> TableRows(const std::string& table, const std::string& orderBy = "rowid");
// The local table's column names joined by "|".
std::string TableColumns(const std::string& table);

class TServerRoadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the settings at a server on the loopback address.
    void UseServer(const std::string& ip, int port);

    TTempFolder folder;
    TRecordingMessageBoxes boxes;
    TServerSettings settings;
};
