// gaugehost serve, started as a user starts it, against what a program on
// the same machine or another site's page can send it: requests too large or
// that never end, event streams for other sites, pipelined requests. Every
// flood is bounded, and goes to loopback only.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "tests/modules/gauge_expectations.h"
#include "tests/resident_memory.h"
#include "tests/serve/http_test_client.h"
#include "tests/serve/served_tool.h"

namespace gauge_tests {
namespace {

using namespace std::chrono_literals;

// One mebibyte, 1,048,576 bytes, the unit of the fillers and of the memory and sending bounds.
constexpr uint64_t kMiB = 1 << 20;

// Each test starts a serve process of its own for the rpm module, so a flood in one test leaves no
// state behind for the next.
class HostileClients : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(serve_.port(), 0) << serve_.first_line(); }

  int port() const { return serve_.port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  // The status of a request for an event stream, read as far as its head.
  int StreamStatus(HttpTestConnection& connection, const HttpFields& fields = {}) const {
    // The predicate is true at its first check, so ReadUntil returns as soon as the head is
    // parsed; an event stream never ends, so Read would time out. A status of 0 means no head came
    // within the default 5 s.
    connection.Send(HttpRequestText("GET", "/events", port(), fields));
    const auto head = connection.ReadUntil([](const HttpReply&) { return true; });
    return head ? head->status : 0;
  }

  ServedTool serve_{{"serve", ModulePath("rpm")}};
};

TEST_F(HostileClients, RefusesAnOversizedRequestBeforeReadingItAllAndKeepsNoneOfIt) {
  const std::string post = "POST /readings HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\n";
  // A chunk size line is hex, so "10000" is 65536 bytes, matching the 0x10000 spaces; sixteen
  // chunks make a 1 MiB filler that never reaches the last, zero-sized chunk.
  const std::string chunks = [] {
    std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n", chunks;
    for (int i = 0; i < 16; ++i) chunks += chunk;
    return chunks;
  }();
  const std::string header_lines = [] {
    // Each line is 7 + 1015 + 2 = 1024 bytes, so 1024 lines make exactly 1 MiB, with no blank line
    // ever ending the head.
    std::string lines;
    while (lines.size() < kMiB) lines += "X-Pad: " + std::string(1015, 'a') + "\r\n";
    return lines;
  }();
  const std::string spaces(kMiB, ' ');
  struct Case {
    std::string what, head;
    const std::string& filler;
    int status;
  };
  // The head and filler of each case are sent repeatedly. 268435456 is 256 MiB. The statuses
  // expected are 413 (too large), 411 (length required) and 431 (header fields too large).
  for (const auto& [what, head, filler, status] : std::vector<Case>{
           {"a body in chunks", post + "Transfer-Encoding: chunked\r\n\r\n", chunks, 413},
           {"a body of no length", post + "\r\n", spaces, 411},
           {"a body declared too long", post + "Content-Length: 268435456\r\n\r\n", spaces, 413},
           {"header lines without end", "GET / HTTP/1.1\r\nHost: " + host() + "\r\n", header_lines, 431},
       }) {
    // Memory is measured before each case, so each case is bounded by its own growth.
    const uint64_t resident = Resident(serve_.pid());
    HttpTestConnection connection(port());
    // At most 64 MiB: far more than the server's buffers and the system's.
    uint64_t sent = 0;
    // The loop stops when a send fails, either because the server closed or because of the
    // 5-second send timeout, or once 64 MiB of filler has gone.
    for (bool sending = connection.Send(head); sending && sent < 64 * kMiB; sent += filler.size()) {
      sending = connection.Send(filler);
    }
    EXPECT_LT(sent, 64 * kMiB) << what << ": the server read it all";
    const auto answer = connection.Read();
    ASSERT_TRUE(answer) << what << ": no answer";
    EXPECT_EQ(answer->status, status) << what;
    EXPECT_TRUE(connection.ClosedWithin(5s)) << what;
    // A growth of 16 MiB is allowed, well below the 64 MiB the test may send.
    EXPECT_LT(Resident(serve_.pid()), resident + 16 * kMiB) << what << ": the server kept what it read";
  }
}

TEST_F(HostileClients, CutsRequestsThatNeverEndAtTheirDeadlineAndAnswersOthersMeanwhile) {
  // More than the server keeps open at once: the first of them make room
  // for the others before their deadline.
  constexpr int kSlow = 300;
  std::vector<std::unique_ptr<HttpTestConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<HttpTestConnection>(port()));
    // Each head is left without its blank line, so the server sees a request that is still
    // arriving.
    ASSERT_TRUE(slow.back()->Send("GET /panel HTTP/1.1\r\nHost: " + host() + "\r\n"));
  }
  // A header line on each every half second, so that no single read waits
  // long, for 20 s at most.
  std::atomic<int> cut = 0;
  // At most 40 rounds of 500 ms, about 20 s in all. A connection counts as cut when a send fails
  // or ClosedWithin sees it end within 1 ms; cut is atomic because the main thread reads it.
  std::thread trickle([&] {
    std::vector<bool> closed(kSlow);
    for (int line = 0; line < 40 && cut < kSlow; ++line) {
      for (int i = 0; i < kSlow; ++i) {
        if (closed[i]) continue;
        closed[i] = !slow[i]->Send("X-Line-" + std::to_string(line) + ": more\r\n") || slow[i]->ClosedWithin(1ms);
        cut += closed[i];
      }
      std::this_thread::sleep_for(500ms);
    }
  });
  const auto panel = HttpGet(port(), "/panel");
  // Read before the join, this count shows whether the answer came while some slow requests were
  // still open.
  const int cut_when_answered = cut;
  trickle.join();
  ASSERT_TRUE(panel) << "a request while slow ones are open goes unanswered";
  EXPECT_EQ(panel->status, 200);
  EXPECT_LT(cut_when_answered, kSlow) << "answered only once the slow ones were cut";
  // After the join, every one of the 300 slow requests must have been cut within the 40 rounds.
  EXPECT_EQ(cut, kSlow) << "requests that keep coming are cut all the same";
}

TEST_F(HostileClients, GivesEventStreamsOnlyToThePageAndTakesBackAStreamAsItsClientLeaves) {
  const std::string own = "http://" + host();
  struct Case {
    HttpFields fields;
    int status;
  };
  for (const auto& [fields, status] : std::vector<Case>{
           {{}, 200},
           {{{"Origin", own}, {"Sec-Fetch-Site", "same-origin"}}, 200},
           {{{"Origin", "http://evil.example"}}, 403},
           {{{"Origin", "null"}}, 403},
           {{{"Origin", "http://127.0.0.1:1"}}, 403},
           {{{"Sec-Fetch-Site", "cross-site"}}, 403},
           {{{"Sec-Fetch-Site", "same-site"}}, 403},
       }) {
    HttpTestConnection connection(port());
    EXPECT_EQ(StreamStatus(connection, fields), status) << (fields.empty() ? "" : fields[0].second);
  }

  std::vector<std::unique_ptr<HttpTestConnection>> streams;
  // Sixteen streams are held open, and the seventeenth is expected to be refused with 503.
  for (int i = 0; i < 16; ++i) {
    streams.push_back(std::make_unique<HttpTestConnection>(port()));
    ASSERT_EQ(StreamStatus(*streams.back()), 200) << i;
  }
  HttpTestConnection one_too_many(port());
  EXPECT_EQ(StreamStatus(one_too_many), 503);
  // Destroying the last connection closes its socket; the retry loop allows up to 500 ms for the
  // server to see the close.
  streams.pop_back();
  int status = 0;
  for (const auto until = std::chrono::steady_clock::now() + 500ms;
       status != 200 && std::chrono::steady_clock::now() < until;) {
    HttpTestConnection again(port());
    status = StreamStatus(again);
  }
  EXPECT_EQ(status, 200) << "the slot of a stream whose client left is given back at once";
}

TEST_F(HostileClients, TellsTheBrowserNotToFrameTheTypeOrKeepThePage) {
  for (const char* path : {"/", "/page/app.js", "/page/style.css"}) {
    const auto answer = HttpGet(port(), path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    EXPECT_EQ(answer->Header("X-Content-Type-Options"), "nosniff") << path;
    const std::string policy = answer->Header("Content-Security-Policy");
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << path << ": " << policy;
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << path << ": " << policy;
    EXPECT_EQ(answer->Header("Cache-Control"), "no-cache") << path;
    EXPECT_EQ(answer->Header("Cross-Origin-Resource-Policy"), "same-origin") << path;
  }
}

TEST_F(HostileClients, AnswersARequestPipelinedAfterABodyInChunks) {
  HttpTestConnection connection(port());
  // The chunk size lines are hex: d is 13 bytes, {"token": 170, and 10 is 16 bytes, , "value":
  // 9000}; the 0 chunk ends the body, and a GET follows in the same send.
  ASSERT_TRUE(connection.Send("POST /readings HTTP/1.1\r\nHost: " + host() +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "d\r\n{\"token\": 170\r\n10\r\n, \"value\": 9000}\r\n0\r\n\r\n" +
                              HttpRequestText("GET", "/panel", port())));
  const auto reading = connection.Read();
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->status, 200) << reading->body;
  // The second answer is parsed from bytes left in unread_ or read from the same connection.
  const auto panel = connection.Read();
  ASSERT_TRUE(panel) << "the request after it went unanswered";
  EXPECT_EQ(panel->status, 200);
  EXPECT_TRUE(panel->body.starts_with("{")) << panel->body;
}

}  // namespace
}  // namespace gauge_tests
