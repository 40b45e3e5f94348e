// The live panel's server over HTTP, without a browser: whom it answers,
// what it serves and refuses, and clients that are slow, vanish or flood it.
#include "tools/gaugehost/serve/panel_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/modules/gauge_expectations.h"
#include "tests/serve/http_test_client.h"
#include "tools/gaugehost/serve/panel_routes.h"

namespace gauge_tests {
namespace {

using namespace std::chrono_literals;

// Port 8080 must follow the name exactly, and a bracketed IPv6 part must be a closed address
// followed by a colon. Names that only begin with an own address or localhost are refused, while a
// plain IP address such as a LAN one is taken.
TEST(PanelServer, AnswersOnlyForItsOwnHostNames) {
  struct Case {
    std::string host;
    bool own;
  };
  for (const auto& [host, own] : std::vector<Case>{
           {"127.0.0.1:8080", true},
           {"localhost:8080", true},
           {"[::1]:8080", true},
           {"192.168.1.20:8080", true},
           {"evil.example:8080", false},
           {"127.0.0.1.evil.example:8080", false},
           {"localhost.evil.example:8080", false},
           {"127.0.0.1:8081", false},
           {"127.0.0.1", false},
           {"127.0.0.1:", false},
           {"", false},
           {"[::1:8080", false},
           {"[::1]x8080", false},
           {"[evil.example]:8080", false},
       }) {
    EXPECT_EQ(gaugehost::IsOwnHost(host, 8080), own) << host;
  }
  EXPECT_TRUE(gaugehost::IsOwnHost("localhost", 80));
}

// A panel of one gauge served on a free port of this machine.
class ServedPanel : public testing::Test {
 protected:
  void SetUp() override {
    panel_.Start();
    // Port 0 lets the system choose a free port, and Bind returns the one it chose, so tests never
    // clash over a fixed port.
    auto port = server_.Bind("127.0.0.1", 0);
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
    // Run is given its own thread because the test thread must stay free to act as the client.
    serving_ = std::thread([this] { server_.Run(); });
  }
  void TearDown() override {
    // The server is stopped before the join so that Run can return and the join can finish; the
    // panel is stopped only after the server no longer uses it.
    server_.Stop();
    if (serving_.joinable()) serving_.join();
    panel_.Stop();
  }

  std::optional<HttpReply> Get(std::string_view path, const HttpFields& fields = {}) const {
    return HttpGet(port_, path, fields);
  }
  std::optional<HttpReply> Post(std::string_view path, std::string_view body,
                                std::string_view type = "application/json", const HttpFields& fields = {}) const {
    return HttpPost(port_, path, body, type, fields);
  }
  // A connection with a request for the event stream sent on it.
  std::unique_ptr<HttpTestConnection> Stream() const {
    auto connection = std::make_unique<HttpTestConnection>(port_);
    connection->Send(HttpRequestText("GET", "/events", port_));
    return connection;
  }
  // The status of a request for the event stream, read as far as its head.
  int EventsStatus() const {
    // A predicate that is always true returns as soon as the head is parsed; status 0 stands for
    // no reply at all.
    const auto head = Stream()->ReadUntil([](const HttpReply&) { return true; });
    return head ? head->status : 0;
  }

  // What the server tells of the pages that connect and leave.
  std::vector<std::string> told_;
  std::mutex told_mutex_;
  // Returns a copy under the lock, because the server's thread may append while a test reads.
  std::vector<std::string> Told() {
    std::lock_guard lock(told_mutex_);
    return told_;
  }

  // server_ is built from panel_ and its callback uses told_mutex_, so both are declared first:
  // they are constructed before server_ and destroyed after it.
  gaugehost::LivePanel panel_{{ModulePath("rpm")}};
  // The server calls this from its own thread, hence the lock.
  gaugehost::PanelServer server_{panel_, [this](const std::string& line) {
                                   std::lock_guard lock(told_mutex_);
                                   told_.push_back(line);
                                 }};
  int port_ = 0;
  std::thread serving_;
};

TEST_F(ServedPanel, TellsOfEachPageThatConnectsOrLeaves) {
  auto first = Stream();
  ASSERT_TRUE(first->ReadUntil([](const HttpReply&) { return true; }));
  auto second = Stream();
  ASSERT_TRUE(second->ReadUntil([](const HttpReply&) { return true; }));
  first.reset();
  // Polls for up to 2 seconds (200 looks of 10 ms) until three lines arrive, since the departure
  // is noticed only some time after the close.
  for (int look = 0; look < 200 && Told().size() < 3; ++look) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Told(), (std::vector<std::string>{"a page connected; 1 page connected",
                                              "a page connected; 2 pages connected", "a page left; 1 page connected"}));
}

TEST_F(ServedPanel, ServesThePageThePanelAndItsPictures) {
  const struct {
    const char* path;
    // A null type means the test accepts whatever Content-Type the server sends.
    const char* type;  // none: any
  } served[] = {{"/", "text/html; charset=utf-8"},
                {"/page/app.js", nullptr},
                {"/cockpit", "text/html; charset=utf-8"},
                {"/favicon.ico", "image/svg+xml"}};
  for (const auto& [path, type] : served) {
    auto answer = Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    if (type) EXPECT_EQ(answer->Header("Content-Type"), type) << path;
  }

  auto panel = Get("/panel");
  ASSERT_TRUE(panel);
  const nlohmann::json document = nlohmann::json::parse(panel->body);
  // The dial's picture path comes from the served panel document, so the test follows the same
  // link a page would.
  const std::string dial = document["gauges"][0]["dial"]["picture"];
  auto picture = Get(dial);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->Header("Content-Type"), "image/png");
  // A PNG signature starts with one non-text byte followed by the letters PNG, so bytes 1 to 3 are
  // checked.
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
}

TEST_F(ServedPanel, RefusesOtherHostNamesAndServesNothingButItsOwn) {
  auto rebound = Get("/panel", {{"Host", "evil.example:" + std::to_string(port_)}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  // Covers plain and percent-encoded parent steps, the bare page directory, module files reached
  // through other routes, and gauge 5 when only gauge 0 exists; each must give 404.
  for (const char* path :
       {"/nothing", "/page/../CMakeLists.txt", "/page/%2e%2e%2fCMakeLists.txt", "/page/..", "/page/", "/dist/rpm.dll",
        "/gauges/0/1/rpm.dll", "/gauges/0/1/pictures/4096.png", "/pictures/00000000000000000000000000000000.png",
        "/pictures/rpm.dll", "/pictures/../dist/rpm.dll", "/tooltip?gauge=5&x=1&y=1"}) {
    auto answer = Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
  // A known gauge with a coordinate that is no number gives 400 rather than 404.
  auto bad = Get("/tooltip?gauge=0&x=one&y=1");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(ServedPanel, TakesReadingsAndFailuresOnlyFromThePage) {
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  struct Case {
    std::string path, body, type, origin;
    int status;
  };
  // A missing Origin or the server's own Origin is accepted, and a foreign one gives 403, as does
  // a type other than JSON. Readings answer 200 and failures 204, a token outside 0 to 4294967295
  // or malformed JSON gives 400, and a 5000-byte body gives 413.
  for (const auto& [path, body, type, origin, status] : std::vector<Case>{
           {"/readings", R"({"token": 170, "value": 9000})", "application/json", "", 200},
           {"/readings", R"({"token": 170, "value": "NaN"})", "application/json", own, 200},
           {"/readings", R"({"token": 170, "value": "-Infinity"})", "application/json", "", 200},
           {"/readings", R"({"token": 170, "value": "0x10"})", "application/json", "", 200},
           {"/readings", R"({"token": 170, "value": 9000})", "text/plain", "", 403},
           {"/readings", R"({"token": 170, "value": 9000})", "application/json", "http://evil.example", 403},
           {"/readings", R"({"token": 170, "value": "lots"})", "application/json", "", 400},
           {"/readings", R"({"token": -1, "value": 1})", "application/json", "", 400},
           {"/readings", R"({"token": 4294967296, "value": 1})", "application/json", "", 400},
           {"/readings", R"([170, 9000])", "application/json", "", 400},
           {"/readings", R"({"token": 170,)", "application/json", "", 400},
           {"/failures", R"({"key": 2, "active": true})", "application/json", "", 204},
           {"/failures", R"({"key": 2, "active": "yes"})", "application/json", "", 400},
           {"/readings", std::string(5000, ' '), "application/json", "", 413},
       }) {
    HttpFields fields;
    if (!origin.empty()) fields.emplace_back("Origin", origin);
    auto answer = Post(path, body, type, fields);
    ASSERT_TRUE(answer) << body;
    EXPECT_EQ(answer->status, status) << path << " " << body.substr(0, 40) << " from " << origin;
  }
}

TEST_F(ServedPanel, AnswersAReadingWithWhatTheTextReadAsOrWhyItIsNoNumber) {
  struct Case {
    std::string value;
    int status;
    std::string answer;
  };
  // The reply shows what the text was read as; infinity comes back as the string "Infinity"
  // because JSON has no number for it, and a null value gets a different message from text that is
  // no number.
  for (const auto& [value, status, answer] : std::vector<Case>{
           {"4500", 200, R"({"value":4500.0})"},
           {R"("0x10")", 200, R"({"value":16.0})"},
           {R"("inf")", 200, R"({"value":"Infinity"})"},
           {R"("0x1g")", 400, R"(the reading "0x1g" is not a number)"},
           {"null", 400, "expected the reading as a number or as text"},
       }) {
    auto answered = Post("/readings", R"({"token": 170, "value": )" + value + "}");
    ASSERT_TRUE(answered) << value;
    EXPECT_EQ(answered->status, status) << value;
    EXPECT_TRUE(answered->body.starts_with(answer)) << value << " answered " << answered->body;
  }
}

TEST_F(ServedPanel, StreamsTheStateOfEveryTick) {
  const auto stream = Stream()->ReadUntil([](const HttpReply& so_far) {
    const size_t state = so_far.body.find("event: state");
    return state != std::string::npos && so_far.body.find("\n\n", state) != std::string::npos;
  });
  ASSERT_TRUE(stream);
  const std::string& events = stream->body;
  ASSERT_NE(events.find("event: panel\ndata: {}\n\n"), std::string::npos) << events;
  const size_t state = events.find("event: state\ndata: ");
  ASSERT_NE(state, std::string::npos) << events;
  const nlohmann::json message =
      nlohmann::json::parse(events.substr(state + 19, events.find("\n\n", state) - state - 19));
  EXPECT_EQ(message["gauges"][0]["elements"].size(), 1u);
}

TEST_F(ServedPanel, ASlowClientDoesNotHoldUpTheOthers) {
  const std::string half = "GET /panel HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  std::vector<std::unique_ptr<HttpTestConnection>> slow;
  // Each of 32 connections sends a request head with no closing blank line, so the server waits on
  // every one of them while the full request below must still be answered.
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<HttpTestConnection>(port_));
    slow.back()->Send(half);
  }
  auto panel = Get("/panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->status, 200);
}

TEST_F(ServedPanel, EventStreamsAreBoundedAndAVanishedClientGivesItsStreamBack) {
  std::vector<std::unique_ptr<HttpTestConnection>> streams;
  // With 16 streams held open, one more stream request is expected to get 503 while ordinary
  // requests still get 200.
  for (int i = 0; i < 16; ++i) streams.push_back(Stream());
  // Each is answered once the server takes it up: wait for all.
  for (auto& stream : streams) ASSERT_TRUE(stream->ReadUntil([](const HttpReply&) { return true; }));
  EXPECT_EQ(EventsStatus(), 503);
  auto panel = Get("/panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->status, 200) << "a flood of streams leaves the rest answered";

  streams.clear();
  int status = 0;
  // The closed streams are freed only once the server notices them, so this retries every 50 ms
  // for up to 5 seconds until a stream is granted again.
  for (auto until = std::chrono::steady_clock::now() + 5s; status != 200 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    status = EventsStatus();
  }
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace gauge_tests
