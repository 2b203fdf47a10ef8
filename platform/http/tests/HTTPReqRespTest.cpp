/*
 * Tests the HTTP transport against real sockets on the loopback address. A test starts one or more
 * TLoopbackServer objects whose handlers play the web server or the proxy, points a THTTPReqResp
 * at them and posts from the test's own thread or a worker. It then checks three things: the
 * answer's bytes, the exception's message and status, and the requests the server recorded. Post
 * and Failure wrap Execute for the two outcomes; tests that care what is left in the stream after
 * a failure call Execute themselves.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "CurlLibrary.h"
#include "LoopbackServer.h"
#include "SOAPHTTPTrans.h"
#include "Streams.h"

namespace {

using TRequest = TLoopbackServer::TRequest;

// RTLD_NOLOAD turns dlopen into a question: it gives a handle only if the library is already in
// the process and does not load it.
bool CurlIsLoaded() { return dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }
// Before any test has made a request.
const bool CurlLoadedAtStart = CurlIsLoaded();

// The stream lives only for this call, so when Execute throws, the exception passes through and
// whatever was written is gone.
std::string Post(THTTPReqResp& http, const std::string& request)
{
    TMemoryStream answer;
    http.Execute(request, answer);
    return answer.Bytes();
}

// The message and status of the exception a post raises; empty when none.
std::pair<std::string, int> Failure(THTTPReqResp& http, const std::string& request = "<a/>")
{
    // Only ESOAPHTTPException is turned into a result. Another exception type leaves the helper
    // and fails the test that called it.
    try {
        Post(http, request);
    } catch (const ESOAPHTTPException& e) {
        return {e.Message, e.StatusCode};
    }
    return {"", 0};
}

// Builds the expected Authorization value: Base64 turns three bytes into four digits of six bits
// each. "demo:" gives "ZGVt" for "dem", and the two bytes left over give "bzo=".
std::string Basic(const std::string& userColonPassword)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The bound is written as i + 2 < size because size - 2 would wrap round for a text of fewer
    // than two bytes.
    for (; i + 2 < userColonPassword.size(); i += 3) {
        // The casts matter for the Cyrillic password: its UTF-8 bytes are above 0x7F, and as
        // signed chars they would spill ones over the higher bits.
        unsigned n = (unsigned char)userColonPassword[i] << 16 | (unsigned char)userColonPassword[i + 1] << 8 |
                     (unsigned char)userColonPassword[i + 2];
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
    }
    // Zero, one or two bytes are left here. One byte makes two digits and "==", two bytes make
    // three digits and "=", none needs no padding.
    if (userColonPassword.size() - i == 1) {
        unsigned n = (unsigned char)userColonPassword[i] << 16;
        out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
    } else if (userColonPassword.size() - i == 2) {
        unsigned n = (unsigned char)userColonPassword[i] << 16 | (unsigned char)userColonPassword[i + 1] << 8;
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
    }
    return "Basic " + out;
}

} // namespace

TEST(HTTPReqResp, PostsTheRequestBytesWithTheSoapHeaders)
{
    struct Case {
        const char* action;
        const char* header; // as the server sees it
    } cases[] = {{"SQL query", "\"SQL query\""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        TLoopbackServer server([](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", "<ok/>"); });
        THTTPReqResp http(nullptr);
        http.SetURL(server.Url("/orawsv"));
        http.SetSoapAction(c.action);
        // The declaration, the tab, the repeated blanks and the two-byte UTF-8 letter are there so
        // that any reformatting or re-encoding on the way would change the body compared below.
        const std::string request = std::string("<?xml version=\"1.0\" ?> <q>\xD0\x96\t  </q>");
        EXPECT_EQ(Post(http, request), "<ok/>");
        auto seen = server.Requests();
        // ASSERT rather than EXPECT, since seen[0] must not be read when no request arrived.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].target, "/orawsv");
        EXPECT_EQ(seen[0].body, request);
        EXPECT_EQ(seen[0].Header("content-type"), "text/xml");
        // Header gives an empty text both for a missing header and for one with no value, so the
        // empty-action case needs this separate check that the header was sent.
        ASSERT_TRUE(seen[0].HasHeader("soapaction"));
        EXPECT_EQ(seen[0].Header("soapaction"), c.header);
        EXPECT_FALSE(seen[0].HasHeader("authorization")) << "no credentials were given";
    }
}

TEST(HTTPReqResp, StatusesAndContentTypesOfTheAnswer)
{
    // A status of 500 with an XML type is read as an ordinary answer, while the same status with
    // text/plain fails on its type. An answer with no Content-Type at all is accepted. The 300
    // case sends no reason phrase, so the words in its message have to come from the client's
    // side.
    struct Case {
        int status;
        const char* reason;
        const char* contentType;
        const char* body;     // expected when it is read
        const char* failure;  // expected message with %s for the address; null: read
    } cases[] = {
        {200, "OK", "text/xml", "<answer/>", nullptr},
        {200, "OK", "text/xml; charset=utf-8", "<answer/>", nullptr},
        {200, "OK", "", "<answer/>", nullptr},
        {500, "Internal Server Error", "text/xml", "<env:Fault/>", nullptr},
        {404, "Not Found", "text/xml", "", "Not Found (404) - '%s'"},
        {401, "Unauthorized", "text/html", "", "Unauthorized (401) - '%s'"},
        {302, "Found", "text/html", "", "Found (302) - '%s'"},
        {300, "", "text/xml", "", "Multiple Choices (300) - '%s'"},
        {503, "Service Unavailable", "text/xml", "", "Service Unavailable (503) - '%s'"},
        {200, "OK", "text/html", "", "Received content of invalid Content-Type setting: text/html - SOAP expects \"text/xml\""},
        {500, "Internal Server Error", "text/plain; charset=UTF-8", "",
         "Received content of invalid Content-Type setting: text/plain; charset=UTF-8 - SOAP expects \"text/xml\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.contentType);
        TLoopbackServer server([&](const TRequest&) {
            // Failing cases carry a small body too, so the refusal cannot come from an empty
            // answer.
            std::string answer = TLoopbackServer::Answer(c.status, c.reason, c.contentType, c.failure ? "<x/>" : c.body);
            return answer;
        });
        THTTPReqResp http(nullptr);
        http.SetURL(server.Url());
        if (!c.failure) {
            EXPECT_EQ(Post(http, "<a/>"), c.body);
            continue;
        }
        auto [message, status] = Failure(http);
        char expected[512];
        // The expected text serves as the format. The content type messages have no %s, and
        // printf-style functions ignore a surplus argument, so one call covers both kinds.
        std::snprintf(expected, sizeof expected, c.failure, server.Url().c_str());
        EXPECT_EQ(message, expected);
        EXPECT_EQ(status, c.status);
    }
}

TEST(HTTPReqResp, AnswersTheChallengeWithTheOperatorsNameAndPassword)
{
    // The server compares the whole header value, so this also fixes the encoding: name and
    // password go out as UTF-8 bytes, joined by a colon, then Base64.
    const std::string good = Basic("demo:пароль");
    TLoopbackServer server([&](const TRequest& r) {
        if (r.Header("authorization") != good)
            return TLoopbackServer::Answer(401, "Unauthorized", "text/html", "no",
                                           "WWW-Authenticate: Basic realm=\"XDB\"\r\n");
        return TLoopbackServer::Answer(200, "OK", "text/xml", "<in/>");
    });
    struct Case {
        const char* user;
        const char* password;
        bool passes;
    } cases[] = {{"demo", "пароль", true}, {"demo", "wrong", false}, {"", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + ":" + c.password);
        THTTPReqResp http(nullptr);
        http.SetURL(server.Url());
        http.SetUserName(c.user);
        http.SetPassword(c.password);
        // A body larger than one block.
        const std::string request(200000, 'x');
        if (c.passes) {
            EXPECT_EQ(Post(http, request), "<in/>");
            // One server is shared by all the cases, so the request of this case is the last one
            // recorded.
            EXPECT_EQ(server.Requests().back().body, request);
        } else {
            // With wrong credentials and with none the caller sees the same failure: the 401
            // itself, with its reason phrase.
            EXPECT_EQ(Failure(http, request), std::make_pair("Unauthorized (401) - '" + server.Url() + "'", 401));
        }
    }
}

TEST(HTTPReqResp, AServerThatIsNotThereOrSilentFailsInBoundedTime)
{
    THTTPReqResp refused(nullptr);
    // The port was just released and has no listener, so the connection is refused at once instead
    // of timing out.
    refused.SetURL("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/orawsv");
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // message, with the library's words and the address, is left open.
    EXPECT_EQ(Failure(refused).first.rfind("A connection with the server could not be established", 0), 0u)
        << Failure(refused).first;

    // An empty optional makes the server read the request and then keep the connection open
    // without a word.
    TLoopbackServer silent([](const TRequest&) { return std::nullopt; });
    THTTPReqResp http(nullptr);
    http.SetURL(silent.Url());
    // The connect time stays at its default of 30 seconds, so the bound on the whole request would
    // be 30 + 1 = 31 seconds. Ending within the 20 seconds checked below therefore takes the limit
    // on silence, not that bound.
    http.SetReceiveTimeout(1);
    auto started = std::chrono::steady_clock::now();
    const std::string message = Failure(http).first;
    EXPECT_EQ(message.rfind("The operation timed out", 0), 0u) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(HTTPReqResp, CancelEndsARunningTransferAndEveryLaterOne)
{
    TLoopbackServer silent([](const TRequest&) { return std::nullopt; });
    THTTPReqResp http(nullptr);
    http.SetURL(silent.Url());
    std::thread canceller([&] {
        // Gives the post time to get under way. The receive timeout keeps its default of 120
        // seconds, so it is not what ends this transfer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        http.Cancel();
    });
    const std::string message = Failure(http).first;
    // Joined before the second post, so that post surely starts after Cancel has returned; the
    // test expects it to fail with the same message.
    canceller.join();
    EXPECT_EQ(message, "The operation has been canceled - '" + silent.Url() + "'");
    EXPECT_EQ(Failure(http).first, message);
}

TEST(HTTPReqResp, DestroyingTheTransportWaitsForItsTransferToGiveUp)
{
    TLoopbackServer silent([](const TRequest&) { return std::nullopt; });
    auto* http = new THTTPReqResp(nullptr);
    http->SetURL(silent.Url());
    std::string message;
    std::thread worker([&] { message = Failure(*http).first; });
    // The server records a request before it handles it, so once one is listed the worker is
    // inside Execute and the delete below meets a running transfer.
    while (silent.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    delete http;
    // The worker writes message, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(message.rfind("The operation has been canceled", 0), 0u) << message;
}

TEST(HTTPReqResp, PostingAndReceivingEventsCountTheBlocks)
{
    // Long enough not to arrive in one block; the count of receiving events below relies on that.
    const std::string answer(300000, 'a');
    TLoopbackServer server([&](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", answer); });
    THTTPReqResp http(nullptr);
    http.SetURL(server.Url());
    std::vector<int64_t> posted, received;
    int64_t postTotal = 0;
    // The events run in the thread that called Execute, here the test's own, so the vectors need
    // no lock.
    http.OnPostingData = [&](int64_t done, int64_t total) {
        posted.push_back(done);
        postTotal = total;
    };
    http.OnReceivingData = [&](int64_t done, int64_t) { received.push_back(done); };
    const std::string request(150000, 'r');
    EXPECT_EQ(Post(http, request), answer);
    // Guards the call of back() below, which must not be made on an empty vector.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), int64_t(request.size()));
    EXPECT_EQ(postTotal, int64_t(request.size()));
    ASSERT_GT(received.size(), 1u) << "an answer of 300000 bytes comes in several blocks";
    EXPECT_EQ(received.back(), int64_t(answer.size()));
    // Counts are running totals, not block sizes, so they may not fall; an equal neighbour is
    // allowed.
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
}

TEST(HTTPReqResp, AnExceptionOfAnEventEndsTheTransferAndLeavesExecute)
{
    TLoopbackServer server([](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", "<ok/>"); });
    THTTPReqResp http(nullptr);
    http.SetURL(server.Url());
    // A type other than the transport's own, to show that the handler's exception comes out of
    // Execute as it was thrown and is not replaced by an ESOAPHTTPException.
    http.OnReceivingData = [](int64_t, int64_t) { throw EConvertError("из обработчика"); };
    EXPECT_THROW(Post(http, "<a/>"), EConvertError);
}

TEST(HTTPReqResp, ProxyAndBypassList)
{
    TLoopbackServer proxy([](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", "<proxied/>"); });
    TLoopbackServer server([](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", "<direct/>"); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    // Nothing listens on this port, so a bypass case that went through the proxy after all would
    // fail instead of answering.
    const std::string deadProxy = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    // The two servers answer differently, so the body tells which way the request went. Names
    // under .invalid are reserved and do not resolve, so those cases can succeed only when the
    // proxy takes the request. In the fourth case the dead proxy comes from the environment, and
    // the bypass list must win over that too.
    struct Case {
        const char* what;
        std::string url, proxy, byPass, environment;
        const char* answer;
    } cases[] = {
        {"through the proxy", "http://db1.invalid/orawsv", proxyAddress, "", "", "<proxied/>"},
        {"bypassed by host", server.Url(), deadProxy, "127.0.0.1", "", "<direct/>"},
        {"bypassed by an address with a scheme", server.Url(), deadProxy, "http://127.0.0.1", "", "<direct/>"},
        {"bypassed ignores the environment", server.Url(), "", "127.0.0.1", "http://" + deadProxy, "<direct/>"},
        {"the system's proxy", "http://db1.invalid/orawsv", "", "", "http://" + proxyAddress, "<proxied/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared or set for each case, so that neither the previous case nor the shell that
        // started the tests decides the proxy.
        if (c.environment.empty())
            ::unsetenv("http_proxy");
        else
            ::setenv("http_proxy", c.environment.c_str(), 1);
        THTTPReqResp http(nullptr);
        http.SetURL(c.url);
        http.SetProxy(c.proxy);
        http.SetProxyByPass(c.byPass);
        EXPECT_EQ(Post(http, "<a/>"), c.answer);
    }
    ::unsetenv("http_proxy");
    // A request sent through a proxy names the full address in its first line, where a direct one
    // names only the path.
    EXPECT_EQ(proxy.Requests().at(0).target, "http://db1.invalid/orawsv");
}

TEST(HTTPReqResp, BypassesProxyComparesHosts)
{
    // Hosts are compared whole and without regard to case: "db1" matches DB1 but not db10. A port
    // or a scheme on either side does not count, an IPv6 address matches with or without its
    // brackets, and an empty list matches nothing.
    struct Case {
        const char* url;
        const char* list;
        bool bypasses;
    } cases[] = {
        {"http://db1:4000/orawsv", "db1", true},
        {"http://DB1:4000/orawsv", "db1", true},
        {"https://db1/orawsv", "https://db1", true},
        {"http://db1:4000/orawsv", "other;db1", true},
        {"http://db1:4000/orawsv", "other, db1:4000", true},
        {"http://db10:4000/orawsv", "db1", false},
        {"http://db1:4000/orawsv", "", false},
        {"http://[::1]:4000/orawsv", "::1", true},
        {"http://[::1]:4000/orawsv", "[::1]", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BypassesProxy(c.url, c.list), c.bypasses) << c.url << " / " << c.list;
}

TEST(HTTPReqResp, CredentialsGoWithTheFirstRequestSoEachRequestIsSentOnce)
{
    const std::string good = Basic("demo:пароль");
    TLoopbackServer server([&](const TRequest& r) {
        if (r.Header("authorization") != good)
            return TLoopbackServer::Answer(401, "Unauthorized", "text/html", "no",
                                           "WWW-Authenticate: Basic realm=\"XDB\"\r\n");
        return TLoopbackServer::Answer(200, "OK", "text/xml", "<in/>");
    });
    THTTPReqResp http(nullptr);
    http.SetURL(server.Url());
    http.SetUserName("demo");
    http.SetPassword("пароль");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post(http, "<q/>"), "<in/>");
    const auto seen = server.Requests();
    // A client that waited for the 401 before sending its credentials would post more than three
    // times here.
    EXPECT_EQ(seen.size(), 3u) << "one POST per request";
    for (const auto& r : seen)
        EXPECT_EQ(r.Header("authorization"), good);
}

TEST(HTTPReqResp, ATricklingAnswerEndsAtTheDeadline)
{
    using TPeer = TLoopbackServer::TPeer;
    // The head promises 100000 bytes, but at most 60 are sent, half a second apart, so the answer
    // would take about 30 seconds and still be incomplete.
    TLoopbackServer trickle(TLoopbackServer::TStreamHandler([](const TRequest&, const TPeer& peer) {
        if (!peer.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n"))
            return;
        // Two bytes a second, more than the lowest speed; bounded, the client gives up long before.
        for (int i = 0; i < 60 && peer.Send("<") && peer.Wait(500); ++i) {
        }
    }));
    THTTPReqResp http(nullptr);
    http.SetURL(trickle.Url());
    http.SetConnectTimeout(1);
    // A byte every half second keeps the silence limit from ending this, so the bound on the whole
    // request must: 1 + 1 = 2 seconds, well inside the 8 allowed below.
    http.SetReceiveTimeout(1);
    const auto started = std::chrono::steady_clock::now();
    TMemoryStream answer;
    std::string message;
    try {
        http.Execute("<a/>", answer);
    } catch (const ESOAPHTTPException& e) {
        message = e.Message;
    }
    EXPECT_EQ(message.rfind("The operation timed out", 0), 0u) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(answer.Size(), 0) << "nothing of a failed answer stays";
}

TEST(HTTPReqResp, AnAnswerOverTheLimitIsRefusedAndNoMoreIsRead)
{
    using TPeer = TLoopbackServer::TPeer;
    constexpr int64_t limit = 1 << 20;
    // An announced size can be refused from the head alone; without a Content-Length the excess
    // shows only by counting the bytes as they come.
    struct Case {
        const char* what;
        bool announced; // with a Content-Length
    } cases[] = {{"announced", true}, {"streamed until the connection closes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written by the server's connection thread and read by the test's, hence atomic. It is
        // declared before the server, so it outlives the threads that the server's destructor
        // joins.
        std::atomic<int64_t> sent{0};
        TLoopbackServer server(TLoopbackServer::TStreamHandler([&](const TRequest&, const TPeer& peer) {
            const int64_t whole = 64 * limit;
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
            head += c.announced ? "Content-Length: " + std::to_string(whole) + "\r\n\r\n" : "Connection: close\r\n\r\n";
            if (!peer.Send(head))
                return;
            const std::string block(65536, 'x');
            // Send turns false once the client has closed the connection, which ends the loop far
            // short of the 64 MB.
            while (sent < whole && peer.Send(block))
                sent += int64_t(block.size());
        }));
        THTTPReqResp http(nullptr);
        http.SetURL(server.Url());
        http.SetMaxAnswerSize(limit);
        TMemoryStream answer;
        std::string message;
        try {
            http.Execute("<a/>", answer);
        } catch (const ESOAPHTTPException& e) {
            message = e.Message;
        }
        // 1 << 20 bytes is the "1 MB" of the message.
        EXPECT_EQ(message, "The server's answer is larger than 1 MB - '" + server.Url() + "'");
        EXPECT_EQ(answer.Size(), 0);
        // The server could put some more into the socket's buffers, never the whole answer.
        EXPECT_LT(sent.load(), 32 * limit);
    }
    // Up to the limit an answer comes whole.
    const std::string fits(size_t(limit), 'y');
    TLoopbackServer server([&](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", fits); });
    THTTPReqResp http(nullptr);
    http.SetURL(server.Url());
    http.SetMaxAnswerSize(limit);
    EXPECT_EQ(Post(http, "<a/>"), fits);
}

TEST(HTTPReqResp, TheHTTPLibraryIsLoadedByTheFirstRequest)
{
    // Checks the value taken during static initialization, because an earlier test in the same
    // process may have loaded the library by now.
    EXPECT_FALSE(CurlLoadedAtStart) << "a program that links the transport starts without libcurl";
    TLoopbackServer server([](const TRequest&) { return TLoopbackServer::Answer(200, "OK", "text/xml", "<ok/>"); });
    THTTPReqResp http(nullptr);
    http.SetURL(server.Url());
    EXPECT_EQ(Post(http, "<a/>"), "<ok/>");
    EXPECT_TRUE(CurlIsLoaded());
}

TEST(HTTPReqResp, AMissingHTTPLibraryIsNamedInTheFailure)
{
    const char* const missing = "libcurl-not-installed.so.4";
    try {
        // Loads by a name of the test's choosing, so the failure can be provoked on a machine that
        // has libcurl.
        TCurlLibrary library(missing);
        ADD_FAILURE() << "a library that is not there was loaded";
    } catch (const ESOAPHTTPException& e) {
        EXPECT_EQ(e.Message.rfind("The HTTP library could not be loaded (", 0), 0u) << e.Message;
        // The name must appear in the message, so that the log tells which library is to be
        // installed.
        EXPECT_NE(e.Message.find(missing), std::string::npos) << e.Message;
    }
}
