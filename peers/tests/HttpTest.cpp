// Bad input and bad clients: every one gets a clear answer, the data stays as it was, the server goes on.

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoSchema.h"
#include "EmulatorFixture.h"

namespace orawsv::test {
namespace {

using namespace std::chrono_literals;

const char* const kCredentials = "Authorization: Basic ZGVtbzpkZW1v\r\n";  // demo:demo

// A client that writes raw bytes, for what no well-behaved HTTP library does.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port)
  {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient()
  {
    if (fd_ >= 0) close(fd_);
  }

  bool Connected() const { return connected_; }
  void Send(std::string_view data) { ASSERT_EQ(send(fd_, data.data(), data.size(), MSG_NOSIGNAL), static_cast<ssize_t>(data.size())); }
  void Close()
  {
    close(fd_);
    fd_ = -1;
  }

  // One response (head and Content-Length body), or what came until the server closed or the time ran out.
  std::string Response(std::chrono::milliseconds timeout = 10s)
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const std::size_t headEnd = buffer_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::size_t length = 0;
        const auto at = buffer_.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd) length = std::stoul(buffer_.substr(at + 16));
        if (buffer_.size() >= headEnd + 4 + length) {
          std::string response = buffer_.substr(0, headEnd + 4 + length);
          buffer_.erase(0, response.size());
          return response;
        }
      }
      if (!ReadMore(deadline)) {
        std::string rest;
        rest.swap(buffer_);
        return rest;
      }
    }
  }

  // True when the server ends the connection before the time runs out.
  bool ClosedByServer(std::chrono::milliseconds timeout = 10s)
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReadMore(deadline)) buffer_.clear();
    return eof_;
  }

 private:
  bool ReadMore(std::chrono::steady_clock::time_point deadline)
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[65536];
    const ssize_t r = recv(fd_, chunk, sizeof chunk, 0);
    if (r <= 0) {
      eof_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(r));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
  std::string buffer_;
};

std::string PostHead(std::string_view path, std::size_t length, std::string_view extra = "")
{
  return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + kCredentials +
         std::string(extra) + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

int StatusOf(const std::string& response)
{
  return response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(response.substr(9, 3)) : 0;
}

class HttpTest : public EmulatorTest {
 protected:
  void Configure(EmulatorOptions& options) override
  {
    options.limits.headTimeout = 400ms;
    options.limits.requestTimeout = 400ms;
    options.limits.idleTimeout = 400ms;
  }
  std::uint16_t Port() const { return emulator_->Port(); }
  std::string Portrait() { return Rows(Query("SELECT portrait FROM kvadu.anketa_view WHERE anketa_id = 1001").body).at(0).at("PORTRAIT"); }
};

TEST_F(HttpTest, BadBodiesGetFaults)
{
  const std::string envelope = "<env:Envelope xmlns:env=\"http://www.w3.org/2002/06/soap-envelope\">";
  const struct {
    const char* path;
    std::string body;
    const char* fault;
  } cases[] = {
      {"/orawsv", "this is not XML", "ORA-31011"},
      {"/orawsv", "", "ORA-31011"},
      {"/orawsv", "<?xml version=\"1.0\"?>" + envelope + "<env:Body><query", "ORA-31011"},
      {"/orawsv", "<a/>", "ORA-30937"},
      {"/orawsv", envelope + "<env:Body/></env:Envelope>", "ORA-19202"},
      {"/orawsv", envelope + "<env:Body><query xmlns=\"http://xmlns.oracle.com/orawsv\"/></env:Body></env:Envelope>", "ORA-19202"},
      {"/orawsv", StatementRequest({"DELETE FROM ANKETA_VIEW"}), "ORA-30937"},
      {"/orawsv/KVADU/EXECUTE_IMMEDIATE", QueryRequest("DELETE FROM kvadu.anketa_view"), "ORA-30937"},
      {"/orawsv/KVADU/EXECUTE_IMMEDIATE",
       envelope + "<env:Body><SNUMBER-EXECUTE_IMMEDIATEInput xmlns=\"http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE\">"
                  "<P_REQUEST-VARCHAR2-IN>DELETE FROM ANKETA_VIEW</P_REQUEST-VARCHAR2-IN></SNUMBER-EXECUTE_IMMEDIATEInput>"
                  "</env:Body></env:Envelope>",
       "ORA-06550"},
      {"/orawsv",
       "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" + envelope +
           "<env:Body><query xmlns=\"http://xmlns.oracle.com/orawsv\"><query_text>&b;</query_text></query></env:Body>"
           "</env:Envelope>",
       "ORA-31011"},
  };
  for (const auto& c : cases) {
    const Reply reply = PostBody(c.path, c.body);
    EXPECT_EQ(reply.status, 500) << c.body;
    const auto faults = Faults(reply.body);
    ASSERT_FALSE(faults.empty()) << c.body << "\n" << reply.body;
    EXPECT_EQ(faults[0].first, c.fault) << c.body;
  }
  EXPECT_EQ(Rows(Query("SELECT count(*) AS n FROM kvadu.anketa_view").body).at(0).at("N"), std::to_string(DemoQuestionnaireCount()));
}

TEST_F(HttpTest, OtherEnvelopesOfTheSameShapeAreServed)
{
  const struct {
    const char* envelopeNamespace;
    const char* queryText;
  } cases[] = {
      {"http://schemas.xmlsoap.org/soap/envelope/", "<query_text type=\"SQL\">SELECT dummy FROM dual WHERE 1 &lt; 2</query_text>"},
      {"http://www.w3.org/2003/05/soap-envelope",
       "<query_text type=\"SQL\">\n  <![CDATA[SELECT dummy]]>\n  <![CDATA[ FROM dual ]]>\n</query_text>"},
  };
  for (const auto& c : cases) {
    const std::string body = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<s:Envelope xmlns:s=\"") +
                             c.envelopeNamespace + "\">\n  <s:Header/>\n  <s:Body>\n    <query xmlns=\"" + kQueryNamespace +
                             "\">\n      " + c.queryText + "\n    </query>\n  </s:Body>\n</s:Envelope>\n";
    const Reply reply = PostBody("/orawsv", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_NE(reply.body.find(c.envelopeNamespace), std::string::npos) << "the answer comes in the request's envelope";
    EXPECT_EQ(Rows(reply.body).at(0).at("DUMMY"), "X");
  }
  const Reply split = Query("SELECT 'a]]>b' AS text FROM dual");
  ASSERT_EQ(split.status, 200) << split.body;
  EXPECT_EQ(Rows(split.body).at(0).at("TEXT"), "a]]>b");
}

TEST_F(HttpTest, UnknownServicesMethodsAndTypesAreRefused)
{
  EXPECT_EQ(PostBody("/orawsv/KVADU/DROP_EVERYTHING", QueryRequest("SELECT 1 FROM dual")).status, 404);
  EXPECT_EQ(PostBody("/index.html", QueryRequest("SELECT 1 FROM dual")).status, 404);
  Post form;
  form.url = Url();
  form.body = QueryRequest("SELECT 1 FROM dual");
  form.contentType = "application/x-www-form-urlencoded";
  EXPECT_EQ(Send(form).status, 415);

  RawClient get(Port());
  get.Send(std::string("GET /orawsv HTTP/1.1\r\nHost: 127.0.0.1\r\n") + kCredentials + "\r\n");
  const std::string response = get.Response();
  EXPECT_EQ(StatusOf(response), 405) << response;
  EXPECT_NE(response.find("Allow: POST"), std::string::npos);

  const struct {
    std::string request;
    int status;
  } malformed[] = {
      {"NONSENSE\r\n\r\n", 400},
      {"POST /orawsv HTTP/2.0\r\n\r\n", 505},
      {"POST orawsv HTTP/1.1\r\n\r\n", 400},
      {"POST /orawsv HTTP/1.1\r\nBroken header\r\n\r\n", 400},
      {"POST /orawsv HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
      {"POST /orawsv HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST /orawsv HTTP/1.1\r\nHost: x\r\n\r\n", 411},
      {"POST /orawsv HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501},
      {"POST /orawsv HTTP/1.1\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\n", 431},
  };
  for (const auto& m : malformed) {
    RawClient client(Port());
    client.Send(m.request);
    EXPECT_EQ(StatusOf(client.Response()), m.status) << m.request.substr(0, 60);
    EXPECT_TRUE(client.ClosedByServer()) << m.request.substr(0, 60);
  }
  EXPECT_EQ(Query("SELECT 1 FROM dual").status, 200);
}

TEST_F(HttpTest, PictureOfMoreThanFiftyPartsChangesNothing)
{
  const std::string before = Portrait();
  const Reply reply = Picture("1001", "PORTRAIT", HexParts(std::string(100001, '\x5A')));
  EXPECT_EQ(reply.status, 500);
  ASSERT_FALSE(Faults(reply.body).empty()) << reply.body;
  EXPECT_EQ(Faults(reply.body)[0].first, "ORA-30937");
  EXPECT_EQ(Portrait(), before);
}

TEST_F(HttpTest, BodyOverTheLimitIsRefusedBeforeItIsRead)
{
  RawClient announced(Port());
  announced.Send(PostHead("/orawsv", 2u << 20));
  EXPECT_EQ(StatusOf(announced.Response()), 413);
  EXPECT_TRUE(announced.ClosedByServer());

  Post large;
  large.url = Url();
  large.body = QueryRequest("SELECT 1 FROM dual WHERE 'x' <> '" + std::string(1100000, 'y') + "'");
  EXPECT_EQ(Send(large).status, 413);
  EXPECT_EQ(Query("SELECT 1 FROM dual").status, 200);
}

TEST_F(HttpTest, SlowClientsAreAnsweredAndLetGo)
{
  RawClient slowHead(Port());
  slowHead.Send("POST /orawsv HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  EXPECT_EQ(StatusOf(slowHead.Response()), 408);
  EXPECT_TRUE(slowHead.ClosedByServer());

  RawClient slowBody(Port());
  slowBody.Send(PostHead("/orawsv", 100) + "<?xml");
  EXPECT_EQ(StatusOf(slowBody.Response()), 408);

  RawClient silent(Port());
  EXPECT_TRUE(silent.ClosedByServer()) << "a connection that never sends is closed";
  EXPECT_EQ(Query("SELECT 1 FROM dual").status, 200);
}

TEST_F(HttpTest, BrokenConnectionsLeaveTheServerServing)
{
  for (int i = 0; i < 5; ++i) {
    RawClient halfBody(Port());
    const std::string body = StatementRequest({"DELETE FROM ANKETA_VIEW"});
    halfBody.Send(PostHead("/orawsv/KVADU/EXECUTE_IMMEDIATE", body.size()) + body.substr(0, body.size() / 2));
    halfBody.Close();
    RawClient justConnected(Port());
    justConnected.Close();
  }
  const Reply reply = Query("SELECT count(*) AS n FROM kvadu.anketa_view");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(Rows(reply.body).at(0).at("N"), std::to_string(DemoQuestionnaireCount())) << "the half-sent DELETE never ran";
}

TEST_F(HttpTest, KeptConnectionServesRequestAfterRequest)
{
  RawClient client(Port());
  const std::string body = QueryRequest("SELECT dummy FROM dual");
  client.Send(PostHead("/orawsv", body.size()) + body + PostHead("/orawsv", body.size()) + body);
  for (int i = 0; i < 2; ++i) {
    const std::string response = client.Response();
    EXPECT_EQ(StatusOf(response), 200) << i;
    EXPECT_NE(response.find("<DUMMY>X</DUMMY>"), std::string::npos);
  }
  client.Send(PostHead("/orawsv", body.size(), "Expect: 100-continue\r\n"));
  EXPECT_EQ(StatusOf(client.Response()), 100);
  client.Send(body);
  EXPECT_EQ(StatusOf(client.Response()), 200);
}

TEST_F(HttpTest, ConcurrentStatementsGetDistinctKeys)
{
  constexpr int kThreads = 8;
  constexpr int kEach = 8;
  std::vector<std::vector<std::string>> keys(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const Reply reply = Statement({"INSERT ", "INTO ANKETA_VIEW", "(LASTNAME,FIRSTNAME) values ('Поток" +
                                                                       std::to_string(t) + "','" + std::to_string(i) + "')"});
        if (const auto key = Returned(reply.body, "EXECUTE_IMMEDIATEOutput", kExecuteNamespace)) keys[t].push_back(*key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& list : keys) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(Rows(Query("SELECT count(*) AS n FROM kvadu.anketa_view").body).at(0).at("N"), std::to_string(DemoQuestionnaireCount() + kThreads * kEach));
}

TEST_F(HttpTest, StopEndsWaitingConnections)
{
  RawClient idle(Port());
  ASSERT_TRUE(idle.Connected());
  emulator_->Stop();
  EXPECT_TRUE(idle.ClosedByServer());
}

TEST_F(HttpTest, ControlCharactersInTheHeadAreRefused)
{
  const std::string body = QueryRequest("SELECT dummy FROM dual");
  const struct {
    std::string extraHeader;
    int status;
  } cases[] = {
      {std::string("X-Note: a\rb\r\n"), 400},
      {std::string("X-Note: a\0b\r\n", 14), 400},
      {std::string("X-Note: a\x01" "b\r\n"), 400},
      {std::string("X-Note: a\x7f" "b\r\n"), 400},
      {std::string("X-Note\r: ab\r\n"), 400},
      {std::string("X-Note: a\tb\r\n"), 200},
      {std::string("X-Note: \xd0\xb0\r\n"), 200},
  };
  for (const auto& c : cases) {
    RawClient client(Port());
    client.Send(PostHead("/orawsv", body.size(), c.extraHeader) + body);
    EXPECT_EQ(StatusOf(client.Response()), c.status) << c.extraHeader;
  }
  RawClient requestLine(Port());
  requestLine.Send("POST /orawsv\r HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(StatusOf(requestLine.Response()), 400);
}

// The server's own limits, not the short times of the tests above.
class KeptClientsTest : public EmulatorTest {};

TEST_F(KeptClientsTest, ManyKeptClientsAreAllServed)
{
  constexpr int kClients = 200;
  constexpr int kEach = 3;
  std::atomic<int> served{0};
  std::vector<std::thread> threads;
  const std::string body = QueryRequest("SELECT dummy FROM dual");
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&] {
      RawClient client(emulator_->Port());
      for (int i = 0; i < kEach; ++i) {
        client.Send(PostHead("/orawsv", body.size()) + body);
        if (StatusOf(client.Response()) == 200) ++served;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(served.load(), kClients * kEach);
}

// Room for few connections, and a head may take long: the clients that hold places without sending
// anything useful must give way to those who do.
class CrowdedServerTest : public EmulatorTest {
  void Configure(EmulatorOptions& options) override
  {
    options.limits.maxConnections = 6;
    options.limits.maxHeadlessPerAddress = 3;
    options.limits.headTimeout = std::chrono::seconds(30);
    options.limits.headGrace = std::chrono::milliseconds(100);
  }
};

TEST_F(CrowdedServerTest, ClientsThatSendNoHeadGiveWay)
{
  std::vector<std::unique_ptr<RawClient>> trickling;
  for (int i = 0; i < 6; ++i) {
    trickling.push_back(std::make_unique<RawClient>(emulator_->Port()));
    trickling.back()->Send("POST /orawsv HTTP/1.1\r\nHo");
  }
  std::this_thread::sleep_for(300ms);  // longer than a head may take without being slow
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Query("SELECT 1 FROM dual").status, 200) << i;
  EXPECT_TRUE(trickling.front()->ClosedByServer(5s)) << "the longest waiting head gave way";
}

TEST_F(CrowdedServerTest, IdleKeptConnectionsGiveWay)
{
  const std::string body = QueryRequest("SELECT dummy FROM dual");
  std::vector<std::unique_ptr<RawClient>> kept;
  for (int i = 0; i < 6; ++i) {
    kept.push_back(std::make_unique<RawClient>(emulator_->Port()));
    kept.back()->Send(PostHead("/orawsv", body.size()) + body);
    EXPECT_EQ(StatusOf(kept.back()->Response()), 200);
  }
  EXPECT_EQ(Query("SELECT 1 FROM dual").status, 200);
  EXPECT_TRUE(kept.front()->ClosedByServer(5s)) << "the longest idle connection gave way";
  kept.back()->Send(PostHead("/orawsv", body.size()) + body);
  EXPECT_EQ(StatusOf(kept.back()->Response()), 200) << "the newest kept connection still serves";
}

}  // namespace
}  // namespace orawsv::test
