// A worker that stalls, whether stopped by a signal or never reading what it
// is sent, holds up its own gauge and nothing else: the live panel ticks the
// others on, shows the stalled one as a fault once it has waited long
// enough, and an interrupt ends it at once; check and serve give up on such a
// worker at their deadline, and say so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <httplib.h>

#include "tests/modules/gauge_expectations.h"
#include "tests/serve/started_tool.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// State messages a client of the event stream gets in `time`.
int StatesIn(int port, std::chrono::milliseconds time) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(5));
  int states = 0;
  const auto end = std::chrono::steady_clock::now() + time;
  client.Get("/events", [&](const char* data, size_t size) {
    for (std::string_view text(data, size); text.find("event: state") != std::string_view::npos;) {
      ++states;
      text.remove_prefix(text.find("event: state") + 1);
    }
    return std::chrono::steady_clock::now() < end;
  });
  return states;
}

TEST(StalledWorkers, HoldUpTheirOwnGaugesAloneAndAnInterruptEndsTheServer) {
  Started serve =
      StartServe({"serve", ModulePath("rpm"), ModulePath("engtemp"), ModulePath("oilpress"), ModulePath("altimeter")});
  const int port = PrintedPort(serve);
  ASSERT_NE(port, 0);
  std::vector<pid_t> workers = ChildrenOf(serve.pid);
  ASSERT_EQ(workers.size(), 4u);
  kill(workers[0], SIGSTOP);
  kill(workers[1], SIGSTOP);

  httplib::Client client("127.0.0.1", port);
  for (int reading = 0; reading < 4000; ++reading) {
    const std::string body = R"({"token": 181, "value": )" + std::to_string(reading % 600) + "}";
    auto posted = client.Post("/readings", body, "application/json");
    ASSERT_TRUE(posted && posted->status == 200) << "reading " << reading;
  }
  // Ticks at a quarter of the rate at least, whatever a loaded machine delays.
  EXPECT_GE(StatesIn(port, std::chrono::seconds(2)), 9) << "the panel goes on ticking";

  kill(serve.pid, SIGINT);
  int status = 0;
  EXPECT_TRUE(EndsWithin(serve.pid, std::chrono::seconds(10), status)) << "the interrupt ended the server";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  fclose(serve.out);
  for (pid_t worker : workers) kill(worker, SIGKILL);
}

// gaugehost beside a worker that says it is ready and then reads nothing.
class DeafWorker : public ::testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("deaf_worker_" + std::to_string(getpid()));
  const fs::path tool = folder / "gaugehost";

  void SetUp() override {
    fs::create_directories(folder);
    fs::copy_file(GAUGEHOST_BINARY, tool);
    fs::copy_file(fs::path(GAUGEHOST_BINARY).parent_path() / "gaugehost-serve", folder / "gaugehost-serve");
    const fs::path worker = folder / "gaugehost-worker";
    std::ofstream(worker) << "#!/bin/sh\nprintf '\\010\\000\\000\\000\\241\\145ready\\365'\nexec sleep 600\n";
    fs::permissions(worker, fs::perms::owner_all);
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

TEST_F(DeafWorker, ServeStartsAndEndsOnAnInterrupt) {
  Started serve = StartServe({"serve", ModulePath("rpm")}, tool.c_str());
  std::vector<pid_t> workers;
  for (int look = 0; look < 100 && workers.empty(); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    workers = ChildrenOf(serve.pid);
  }
  ASSERT_FALSE(workers.empty()) << "serve started a worker";
  kill(serve.pid, SIGINT);
  int status = 0;
  EXPECT_TRUE(EndsWithin(serve.pid, std::chrono::seconds(10), status)) << "the interrupt ended the server";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  fclose(serve.out);
}

}  // namespace
}  // namespace gauge_tests
