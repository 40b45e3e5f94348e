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

// What a worker writes to say it is ready (CBOR behind a 4-byte length),
// and, on its running board (file 3: a 4-byte length, then the text), that
// it runs GaugeUpdate; in the octal escapes of sh's printf.
constexpr const char* kReady = R"(printf '\010\000\000\000\241\145ready\365')";
constexpr const char* kRunning = R"(printf '\021\000\000\000GaugeUpdate (0x1)' >&3)";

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
    auto started = ProcessLink::Start(ProgramSpawner(worker), limits);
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
// answer that comes in pieces is taken once whole, and one that sends part
// of an answer and stalls is stopped once its deadline has passed, and not
// before.
TEST_F(FakeWorkers, AnAnswerThatComesInPiecesHoldsUpNoOne) {
  // It answers once a request has come, so that the answer's first piece
  // comes apart from its Ready.
  const fs::path halting = Worker("halting", R"(dd bs=4096 count=1 status=none >/dev/null
)" + std::string(kRunning) + R"(
printf '\010\000'; sleep 0.5; printf '\000\000\241\145ready\365'
printf '\010\000\000\000\241'; exec sleep 30)");
  auto link = ProcessLink::Start(ProgramSpawner(halting), {});
  ASSERT_TRUE(link) << link.error().message;
  constexpr std::chrono::milliseconds kPatience(300);
  ASSERT_TRUE((*link)->Send(protocol::TickRequest{}, kPatience));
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

// The running board is the worker's to write, and a worker may write
// anything there: a length beyond the page, text no terminal should see. It
// cannot shrink the board under its host, whose look at it would fault.
TEST_F(FakeWorkers, WhatAWorkerWritesOnItsBoardIsOnlyShown) {
  const fs::path scrawl = Worker("scrawl", R"(
printf '\377\377\377\377\033[31m' >&3
head -c 400 /dev/zero | tr '\0' 'x' >&3
truncate -s 0 /dev/fd/3 && echo 'the board shrank' >&2
exit 7)");
  const std::string ending = Ending(scrawl);
  EXPECT_EQ(ending,
            "the module's worker ended with exit status 7 (it said: truncate: failed to truncate "
            "'/dev/fd/3' at 0 bytes: Operation not permitted) while running \\x1b[31m" +
                std::string(195, 'x'));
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
  auto started = ProcessLink::Start(ProgramSpawner(path), {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message,
            "cannot start a worker: the worker ended with exit status 3 (it said: no sandbox here)");
  auto missing = ProcessLink::Start(ProgramSpawner(folder / "absent"), {});
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message, HasSubstr("cannot start the worker"));
}

}  // namespace
}  // namespace host
