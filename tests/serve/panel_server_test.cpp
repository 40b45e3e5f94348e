// The live panel's server over HTTP, without a browser: whom it answers,
// what it serves and refuses, and clients that are slow, vanish or flood it.
#include "tools/gaugehost/serve/panel_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using namespace std::chrono_literals;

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
    auto port = server_.Bind("127.0.0.1", 0);
    ASSERT_TRUE(port) << port.error().message;
    port_ = *port;
    serving_ = std::thread([this] { server_.Run(); });
  }
  void TearDown() override {
    server_.Stop();
    if (serving_.joinable()) serving_.join();
    panel_.Stop();
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    return client;
  }
  httplib::Result Post(const std::string& path, const std::string& body, const std::string& type = "application/json",
                       httplib::Headers headers = {}) const {
    return Client().Post(path.c_str(), headers, body, type.c_str());
  }

  // A socket to the server on which the test says only what it wants to.
  int RawConnection(const std::string& request) const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port_)};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    return fd;
  }
  std::string EventsRequest() const {
    return "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
  }
  // The status of a request for the event stream, read as far as its headers.
  int EventsStatus() const {
    int status = 0;
    Client().Get(
        "/events",
        [&](const httplib::Response& response) {
          status = response.status;
          return false;
        },
        [](const char*, size_t) { return false; });
    return status;
  }

  gaugehost::LivePanel panel_{{ModulePath("rpm")}};
  gaugehost::PanelServer server_{panel_};
  int port_ = 0;
  std::thread serving_;
};

TEST_F(ServedPanel, ServesThePageThePanelAndItsPictures) {
  auto page = Client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto script = Client().Get("/page/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);

  auto panel = Client().Get("/panel");
  ASSERT_TRUE(panel);
  const nlohmann::json document = nlohmann::json::parse(panel->body);
  const std::string dial = document["gauges"][0]["dial"]["picture"];
  auto picture = Client().Get(dial.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
}

TEST_F(ServedPanel, RefusesOtherHostNamesAndServesNothingButItsOwn) {
  httplib::Client client = Client();
  auto rebound = client.Get("/panel", {{"Host", "evil.example:" + std::to_string(port_)}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
  for (const char* path :
       {"/nothing", "/page/../CMakeLists.txt", "/page/%2e%2e%2fCMakeLists.txt", "/page/..", "/page/", "/dist/rpm.dll",
        "/gauges/0/1/rpm.dll", "/gauges/0/1/pictures/4096.png", "/pictures/00000000000000000000000000000000.png",
        "/pictures/rpm.dll", "/pictures/../dist/rpm.dll", "/tooltip?gauge=5&x=1&y=1"}) {
    auto answer = client.Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
  auto bad = client.Get("/tooltip?gauge=0&x=one&y=1");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(ServedPanel, TakesReadingsAndFailuresOnlyFromThePage) {
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  struct Case {
    std::string path, body, type, origin;
    int status;
  };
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
    httplib::Headers headers;
    if (!origin.empty()) headers.emplace("Origin", origin);
    auto answer = Post(path, body, type, headers);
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
  std::string events;
  Client().Get("/events", [&](const char* data, size_t length) {
    events.append(data, length);
    return events.find("event: state") == std::string::npos ||
           events.find("\n\n", events.find("event: state")) == std::string::npos;
  });
  ASSERT_NE(events.find("event: panel\ndata: {}\n\n"), std::string::npos) << events;
  const size_t state = events.find("event: state\ndata: ");
  ASSERT_NE(state, std::string::npos) << events;
  const nlohmann::json message =
      nlohmann::json::parse(events.substr(state + 19, events.find("\n\n", state) - state - 19));
  EXPECT_EQ(message["gauges"][0]["elements"].size(), 1u);
}

TEST_F(ServedPanel, ASlowClientDoesNotHoldUpTheOthers) {
  const std::string half = "GET /panel HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  std::vector<int> slow;
  for (int i = 0; i < 32; ++i) slow.push_back(RawConnection(half));
  auto panel = Client().Get("/panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->status, 200);
  for (int fd : slow) close(fd);
}

TEST_F(ServedPanel, EventStreamsAreBoundedAndAVanishedClientGivesItsStreamBack) {
  std::vector<int> streams;
  for (int i = 0; i < 16; ++i) streams.push_back(RawConnection(EventsRequest()));
  // Each is answered once a thread takes it up: wait for all.
  for (int fd : streams) {
    char first[16];
    ASSERT_GT(recv(fd, first, sizeof first, 0), 0);
  }
  EXPECT_EQ(EventsStatus(), 503);
  auto panel = Client().Get("/panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->status, 200) << "a flood of streams leaves the rest answered";

  for (int fd : streams) close(fd);
  int status = 0;
  for (auto until = std::chrono::steady_clock::now() + 5s; status != 200 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    status = EventsStatus();
  }
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace gauge_tests
