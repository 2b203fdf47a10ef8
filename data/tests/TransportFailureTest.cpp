// Failures of the transfer as the operator sees them: a Russian sentence in the box, the
// transport's and the HTTP library's own words in the log only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LoopbackServer.h"
#include "SOAPHTTPTrans.h"
#include "ServerFixture.h"
#include "Streams.h"
#include "classApplicationStore.h"

namespace {

using TRequest = TLoopbackServer::TRequest;
using TPeer = TLoopbackServer::TPeer;

// Drops one closing line break first, or the search would find that one and return an empty line.
// For "a\nb\n" it returns "b". In a log of a single line rfind finds nothing, and npos + 1 wraps
// to 0, which takes the whole line.
std::string LastLogLine()
{
    TMemoryStream file;
    file.LoadFromFile(ApplicationStore->GetLogFileName());
    std::string log = file.Bytes();
    if (!log.empty() && log.back() == '\n')
        log.pop_back();
    return log.substr(log.rfind('\n') + 1);
}

// A fake server for one case, or none (the port then is one where nothing listens).
struct TFake {
    // The fake owns its server, so it has to stay alive until the request is over.
    std::unique_ptr<TLoopbackServer> server;
    std::unique_ptr<TEmulator> emulator;
    int port = 0;
    std::string ip = "127.0.0.1";
};

// For handlers that return a whole answer, or nullopt to send none.
TFake Answering(TLoopbackServer::THandler handler)
{
    TFake fake;
    fake.server = std::make_unique<TLoopbackServer>(std::move(handler));
    fake.port = fake.server->Port();
    return fake;
}

// For handlers that write raw bytes to the peer themselves, which allows answers that are broken
// or slow.
TFake Streaming(TLoopbackServer::TStreamHandler handler)
{
    TFake fake;
    fake.server = std::make_unique<TLoopbackServer>(std::move(handler));
    fake.port = fake.server->Port();
    return fake;
}

class TransportFailureTest : public TServerRoadTest {};

} // namespace

TEST_F(TransportFailureTest, EachFailureReachesTheOperatorInRussianAndTheLibrarysWordsTheLog)
{
    const std::string notAnswered = "Cервер ORACLE  не ответил.\nОбратитесь к администратору";
    struct Case {
        const char* what;
        // A function, so that each server starts only when its case comes up and is gone before
        // the next.
        std::function<TFake()> make;
        std::string box;
        const char* logged; // a fragment of the log line
    } cases[] = {
        {"refused",
         [] {
             TFake none;
             none.port = UnusedLoopbackPort();
             return none;
         },
         "Невозможно установить соединение с сервером", "Failed to connect"},
        {"silent", [] { return Answering([](const TRequest&) { return std::nullopt; }); }, notAnswered, "timed out"},
        {"trickling two bytes a second",
         [] {
             // A byte comes every half second, so the connection is never idle for long; only a
             // limit on the whole transfer can end this. At 60 rounds of 500 ms the handler stops
             // after some 30 seconds at the latest.
             return Streaming([](const TRequest&, const TPeer& peer) {
                 if (!peer.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n"))
                     return;
                 // Bounded: the client has long given up when this ends.
                 for (int i = 0; i < 60 && peer.Send("<") && peer.Wait(500); ++i) {
                 }
             });
         },
         notAnswered, "timed out"},
        {"cut off",
         [] {
             // Promises 1000 bytes and sends 8.
             return Streaming([](const TRequest&, const TPeer& peer) {
                 peer.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000\r\n\r\n<answer>");
             });
         },
         "Связь с сервером оборвалась: ответ получен не полностью.\nПовторите запрос.", "transfer closed"},
        {"garbled",
         [] { return Streaming([](const TRequest&, const TPeer& peer) { peer.Send("garbage\r\n\r\n"); }); },
         "Ответ сервера не удалось прочитать.\nОбратитесь к администратору.", "HTTP/0.9"},
        {"an HTML error page",
         [] {
             return Answering([](const TRequest&) {
                 return TLoopbackServer::Answer(500, "Internal Server Error", "text/html", "<html>oops</html>");
             });
         },
         "Сервер прислал страницу вместо ответа на запрос.\nОбратитесь к администратору.", "text/html"},
        {"a redirect",
         [] {
             return Answering([](const TRequest&) {
                 return TLoopbackServer::Answer(302, "Found", "text/html", "", "Location: http://127.0.0.1:1/x\r\n");
             });
         },
         "Сервер перенаправил запрос на другой адрес (302).\nПроверьте адрес сервера в настройках.", "Found (302)"},
        {"a certificate the client does not trust",
         [] {
             TFake fake;
             // The second option turns on TLS. The emulator's certificate is self-signed and the
             // client is not told of its CA file, so the check must fail.
             fake.emulator = std::make_unique<TEmulator>(TEmulator::TOptions{"", true});
             fake.port = fake.emulator->Port();
             fake.ip = fake.emulator->Ip();
             return fake;
         },
         "Сертификат сервера не прошёл проверку.\nОбратитесь к администратору.", "certificate"},
        {"an answer over the size limit",
         [] {
             return Answering([](const TRequest&) {
                 // 3 << 20 is 3145728 bytes, three times the limit of 1 << 20 set below.
                 return TLoopbackServer::Answer(200, "OK", "text/xml", std::string(3 << 20, 'x'));
             });
         },
         "Ответ сервера слишком велик (больше 1 МБ).", "larger than 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the box of the previous case must go before the count of
        // exactly one can hold.
        boxes.Boxes.clear();
        TFake fake = c.make();
        UseServer(fake.ip, fake.port);
        dmOraSoap->OraSoap->SetConnectTimeout(1);
        dmOraSoap->OraSoap->SetReceiveTimeout(1);
        dmOraSoap->OraSoap->SetMaxAnswerSize(1 << 20);
        const auto started = std::chrono::steady_clock::now();
        TMemoryStream answer;
        dmOraSoap->RunQuery("SELECT 1 FROM kvadu.dictionary", answer);
        // The silent and trickling servers would otherwise hold the call far longer; the bound
        // leaves ample room over the timeouts of 1.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(answer.Size(), 0);
        // Asserted rather than expected, since the next lines index the first box.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.box);
        EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка SOAP");
        // The failure must be the last thing logged, with the library's own words on the same line
        // as the error marks.
        const std::string line = LastLogLine();
        EXPECT_NE(line.find("|ERRO|ACTION|SOAP|"), std::string::npos) << line;
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    }
}
