// A worker that stalls, whether stopped by a signal or never reading what it
// is sent, holds up its own gauge and nothing else: the live panel ticks the
// others on, and an interrupt ends it at once; check and serve give up on
// such a worker at their deadline, and say so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "tests/modules/gauge_expectations.h"
#include "tests/serve/http_test_client.h"
#include "tests/serve/served_tool.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// State messages a client of the event stream gets in `time`.
int StatesIn(int port, std::chrono::milliseconds time) {
  HttpTestConnection stream(port);
  if (!stream.Send(HttpRequestText("GET", "/events", port))) return 0;
  const auto end = std::chrono::steady_clock::now() + time;
  int states = 0;
  stream.ReadUntil(
      [&](const HttpReply& reply) {
        states = 0;
        for (size_t at = reply.body.find("event: state"); at != std::string::npos;
             at = reply.body.find("event: state", at + 1)) {
          ++states;
        }
        return std::chrono::steady_clock::now() >= end;
      },
      time + std::chrono::seconds(2));
  return states;
}

TEST(StalledWorkers, HoldUpTheirOwnGaugesAloneAndAnInterruptEndsTheServer) {
  ServedTool serve(
      {"serve", ModulePath("rpm"), ModulePath("engtemp"), ModulePath("oilpress"), ModulePath("altimeter")});
  ASSERT_NE(serve.port(), 0) << serve.first_line();
  const std::vector<pid_t> workers = WorkersOf(serve.pid());
  ASSERT_EQ(workers.size(), 4u);
  kill(workers[0], SIGSTOP);
  kill(workers[1], SIGSTOP);

  for (int reading = 0; reading < 4000; ++reading) {
    const auto posted =
        HttpPost(serve.port(), "/readings", R"({"token": 181, "value": )" + std::to_string(reading % 600) + "}");
    ASSERT_TRUE(posted && posted->status == 200) << "reading " << reading;
  }
  // Ticks at a quarter of the rate at least, whatever a loaded machine delays.
  EXPECT_GE(StatesIn(serve.port(), std::chrono::seconds(2)), 9) << "the panel goes on ticking";

  const std::optional<int> status = serve.SignalWithin(SIGINT, std::chrono::seconds(10));
  ASSERT_TRUE(status) << "the interrupt ended the server";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  for (pid_t worker : workers) kill(worker, SIGKILL);
}

// gaugehost beside a worker program whose workers say they are ready and
// then read nothing.
class DeafWorker : public ::testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("deaf_worker_" + std::to_string(getpid()));
  const fs::path tool = folder / "gaugehost";

  void SetUp() override {
    fs::create_directories(folder);
    fs::copy_file(GAUGEHOST_BINARY, tool);
    fs::copy_file(fs::path(GAUGEHOST_BINARY).parent_path() / "gaugehost-serve", folder / "gaugehost-serve");
    fs::copy_file(DEAF_WORKER_BINARY, folder / "gaugehost-worker");
  }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(DeafWorker, CheckGivesUpAtItsDeadline) {
  const std::string command = tool.string() + " check --time-budget 1 " + ModulePath("rpm") + " 2>&1";
  FILE* output = popen(command.c_str(), "r");
  ASSERT_NE(output, nullptr);
  std::string said;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, output)) said += buffer;
  const int status = pclose(output);
  EXPECT_EQ(WEXITSTATUS(status), 2) << said;
  EXPECT_THAT(said, HasSubstr("the module's worker took no request within 11000 ms")) << said;
}

// The gauge shows the worker's fault; the panel starts, and stops when told.
TEST_F(DeafWorker, ServeStartsAndEndsOnAnInterrupt) {
  ServedTool serve({"serve", ModulePath("rpm")}, tool.string());
  ASSERT_NE(serve.port(), 0) << serve.first_line();
  const auto panel = HttpGet(serve.port(), "/panel");
  ASSERT_TRUE(panel);
  EXPECT_THAT(panel->body, HasSubstr("took no request within"));
  const std::optional<int> status = serve.SignalWithin(SIGINT, std::chrono::seconds(10));
  ASSERT_TRUE(status) << "the interrupt ended the server";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

}  // namespace
}  // namespace gauge_tests
