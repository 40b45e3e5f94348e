// What a host makes of a worker that does not do its job: each way a worker
// can end (silence, its own exit, a signal, the processor time limit,
// memory without end, noise on the pipe) is told apart in one line, with
// what the worker said it was running and the last thing it wrote on its
// error output; and the host itself goes on.
#include "host/session/process_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What a worker writes to say it is ready, and that it runs GaugeUpdate:
// CBOR behind a 4-byte length, in the octal escapes of sh's printf.
constexpr const char* kReady = R"(printf '\010\000\000\000\241\145ready\365')";
constexpr const char* kRunning = R"(printf '\033\000\000\000\241\147running\161GaugeUpdate (0x1)')";

class FakeWorkers : public ::testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("fake_workers_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // A worker program that says it is ready and then runs `script`.
  fs::path Worker(const std::string& name, const std::string& script) const {
    const fs::path path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << kReady << "\n" << script << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  std::string Ending(const fs::path& worker, WorkerLimits limits = {},
                     std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto started = ProcessLink::Start(worker, limits);
    if (!started) return "not started: " + started.error().message;
    auto answer = (*started)->Receive(wait);
    return answer ? "answered" : answer.error().message;
  }
};

TEST_F(FakeWorkers, EachEndIsToldApart) {
  const std::string running = std::string(kRunning) + "\n";
  struct Case {
    const char* script;
    WorkerLimits limits;
    std::string ending;
  };
  const std::vector<Case> cases = {
      {"exit 7", {}, "the module's worker ended with exit status 7"},
      {"echo 'cannot go on' >&2; exit 1", {}, "the module's worker ended with exit status 1 (it said: cannot go on)"},
      {"kill -SEGV $$", {}, "the module's worker died by signal SIGSEGV (Segmentation fault)"},
      {"kill -XCPU $$", {.max_cpu = std::chrono::seconds(3)}, "the module's worker ran out of processor time (3 s)"},
      {"sleep 30", {}, "the module's worker did not answer within 300 ms"},
      {"echo 'forbidden system call 41' >&2; kill -SYS $$",
       {},
       "the module's worker was killed by its sandbox for system call 41 (socket), which it forbids"},
      {"printf 'xxxxxxxx'; sleep 30",
       {},
       "the module's worker broke the protocol (a message claims 2021161080 bytes, too many)"},
  };
  for (const Case& worker : cases) {
    const std::string ending =
        Ending(Worker("worker", running + worker.script), worker.limits, std::chrono::milliseconds(300));
    EXPECT_EQ(ending, worker.ending + " while running GaugeUpdate (0x1)") << worker.script;
  }
}

// A host that waits on many workers at once is held up by none of them: an
// answer that comes in pieces is taken once whole, what the worker reports
// it runs is taken on the way, and one that sends part of an answer and
// stalls is stopped once its deadline has passed, and not before.
TEST_F(FakeWorkers, AnAnswerThatComesInPiecesHoldsUpNoOne) {
  const fs::path halting = Worker("halting", std::string(kRunning) + R"(
printf '\010\000'; sleep 0.5; printf '\000\000\241\145ready\365'
printf '\010\000\000\000\241'; exec sleep 30)");
  auto link = ProcessLink::Start(halting, {});
  ASSERT_TRUE(link) << link.error().message;
  constexpr std::chrono::milliseconds kPatience(300);
  const auto far = [] { return Clock::now() + std::chrono::seconds(10); };
  // Whether the link's signal shows something come by `deadline`.
  const auto signalled = [&](Clock::time_point deadline) {
    const AnswerSignal signal[] = {(*link)->answer_signal()};
    return AwaitSignals(signal, deadline) == std::vector<size_t>({0});
  };

  ASSERT_TRUE(signalled(far()));
  auto first = (*link)->ReceiveIfCome(kPatience, far());
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_FALSE(*first) << "half a length has come";
  std::optional<protocol::Answer> answer;
  while (!answer) {
    ASSERT_TRUE(signalled(far()));
    auto taken = (*link)->ReceiveIfCome(kPatience, far());
    ASSERT_TRUE(taken) << taken.error().message;
    answer = std::move(*taken);
  }
  EXPECT_TRUE(std::holds_alternative<protocol::Ready>(*answer));

  do {
    auto taken = (*link)->ReceiveIfCome(kPatience, far());
    ASSERT_TRUE(taken) << taken.error().message;
    ASSERT_FALSE(*taken) << "the answer is partial";
  } while (signalled(Clock::now() + std::chrono::milliseconds(200)));
  auto overdue = (*link)->ReceiveIfCome(kPatience, Clock::now());
  ASSERT_FALSE(overdue);
  EXPECT_EQ(overdue.error().message,
            "the module's worker did not answer within 300 ms while running GaugeUpdate (0x1)");
}

// Nor is it held up by a worker that sends report after report of what it
// runs: a look takes a few of them and leaves the rest for the next, and a
// look past the deadline stops the worker, however many are waiting.
TEST_F(FakeWorkers, AFloodOfReportsIsTakenAFewAtATime) {
  const std::string report("\033\000\000\000\241\147running\161GaugeUpdate (0x1)", 31);
  std::ofstream reports(folder / "reports", std::ios::binary);
  for (int i = 0; i < 1000; ++i) reports << report;
  reports.close();
  auto link = ProcessLink::Start(Worker("flood", "cat " + (folder / "reports").string() + "; exec sleep 30"), {});
  ASSERT_TRUE(link) << link.error().message;
  const auto pending = [&](Clock::time_point deadline) {
    const AnswerSignal signal[] = {(*link)->answer_signal()};
    return !AwaitSignals(signal, deadline).empty();
  };
  ASSERT_TRUE(pending(Clock::now() + std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for every report to be sent
  constexpr std::chrono::milliseconds kPatience(300);
  auto look = (*link)->ReceiveIfCome(kPatience, Clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(look) << look.error().message;
  EXPECT_FALSE(*look);
  EXPECT_TRUE(pending(Clock::now())) << "the look took every report";
  auto overdue = (*link)->ReceiveIfCome(kPatience, Clock::now());
  ASSERT_FALSE(overdue);
  EXPECT_EQ(overdue.error().message,
            "the module's worker did not answer within 300 ms while running GaugeUpdate (0x1)");
}

TEST_F(FakeWorkers, AWorkerThatHoldsTooMuchMemoryIsStopped) {
  const fs::path hungry =
      Worker("hungry", R"(exec python3 -c 'import time; b = bytearray(200 << 20); time.sleep(30)')");
  // Patient enough for a loaded machine: the worker holds its memory for 30 s.
  const std::string ending = Ending(hungry, {.max_resident_bytes = 64 << 20}, std::chrono::seconds(20));
  EXPECT_THAT(ending, HasSubstr("the module's worker ran out of memory ("));
  EXPECT_THAT(ending, HasSubstr(" resident, more than the 64 MiB a worker may hold)"));
}

TEST_F(FakeWorkers, AWorkerThatIsNeverReadyIsNoWorker) {
  const fs::path path = folder / "broken";
  std::ofstream(path) << "#!/bin/sh\necho 'no sandbox here' >&2\nexit 3\n";
  fs::permissions(path, fs::perms::owner_all);
  auto started = ProcessLink::Start(path, {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message,
            "cannot start a worker: the worker ended with exit status 3 (it said: no sandbox here)");
  auto missing = ProcessLink::Start(folder / "absent", {});
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message, HasSubstr("cannot start the worker"));
}

}  // namespace
}  // namespace host
