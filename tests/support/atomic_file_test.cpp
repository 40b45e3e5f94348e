// Files are replaced whole or not at all, only where the caller meant: never
// through a planted link, never over a folder or a device, never into a
// folder that is not there, and nothing is left behind when writing fails or
// the writer is killed.
#include "support/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/file_bytes.h"

namespace support_tests {
namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;

class AtomicFile : public testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("atomic_file_" + std::to_string(getpid()));
  const std::vector<uint8_t> bytes = {1, 2, 3};

  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNoTemporary) {
  const fs::path path = folder / "dial.bmp";
  ASSERT_TRUE(support::WriteFileAtomically(path, std::vector<uint8_t>{9}));
  const auto written = support::WriteFileAtomically(path, bytes);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"dial.bmp"});
}

TEST_F(AtomicFile, ANameWithoutAFolderGoesIntoTheWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const auto written = support::WriteFileAtomically("rpm.png", bytes);
  fs::current_path(before);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(ReadBytes(folder / "rpm.png"), bytes);
}

TEST_F(AtomicFile, ANameAsLongAsTheSystemAllowsStillWorks) {
  const fs::path path = folder / (std::string(251, 'n') + ".png");
  const auto written = support::WriteFileAtomically(path, bytes);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(ReadBytes(path), bytes);
}

// A link where the file goes is replaced by the file; what it points at is
// left alone.
TEST_F(AtomicFile, ReplacesALinkWithoutFollowingIt) {
  const fs::path elsewhere = folder / "elsewhere";
  test_files::WriteBytes(elsewhere, {7, 7});
  const fs::path path = folder / "out.png";
  fs::create_symlink(elsewhere, path);
  ASSERT_TRUE(support::WriteFileAtomically(path, bytes));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(ReadBytes(elsewhere), (std::vector<uint8_t>{7, 7}));
}

TEST_F(AtomicFile, RefusesWhatIsNoPlaceForAFile) {
  fs::create_directories(folder / "taken" / "inside");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  test_files::WriteBytes(folder / "plain", bytes);
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {folder / "taken", "it is a folder"},
      {folder / "pipe", "it is a device, a FIFO or a socket, not a file"},
      {"/dev/null", "it is a device, a FIFO or a socket, not a file"},
      {folder / "missing" / "out.png", "the folder " + (folder / "missing").string() + " does not exist"},
      {folder / "plain" / "out.png", (folder / "plain").string() + " is not a folder"},
  };
  const auto before = Names();
  for (const auto& [path, why] : cases) {
    const auto written = support::WriteFileAtomically(path, bytes);
    ASSERT_FALSE(written) << path;
    EXPECT_EQ(written.error().message, "cannot write " + path.string() + ": " + why);
  }
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

// A child writes a file larger than it may: with the limit's signal ignored
// the write fails, with its default the child dies in the middle of it.
// Either way the old file stays and no temporary is left.
TEST_F(AtomicFile, AFailedOrKilledWriteLeavesTheOldFileAndNothingElse) {
  const fs::path path = folder / "out.png";
  test_files::WriteBytes(path, {5});
  for (const bool killed : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      const rlimit limit = {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool written = support::WriteFileAtomically(path, std::vector<uint8_t>(1 << 20, 0xAB)).ok();
      _exit(written ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
    EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>{5});
    EXPECT_EQ(Names(), std::vector<std::string>{"out.png"});
  }
}

TEST_F(AtomicFile, SameFileSeesThroughOtherNames) {
  const fs::path path = folder / "module.dll";
  test_files::WriteBytes(path, bytes);
  fs::create_symlink(path, folder / "link.dll");
  EXPECT_TRUE(support::SameFile(path, folder / "link.dll"));
  EXPECT_TRUE(support::SameFile(path, folder / "." / "module.dll"));
  EXPECT_FALSE(support::SameFile(path, folder / "absent.dll"));
}

}  // namespace
}  // namespace support_tests
