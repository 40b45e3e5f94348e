// Pictures are replaced whole or not at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/atomic_file.h"
#include "tests/artwork/bmp_view.h"

namespace artwork_test {
namespace {

namespace fs = std::filesystem;

class ArtworkAtomicFile : public testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("atomic_file_" + std::to_string(getpid()));
  const std::vector<uint8_t> bytes = {1, 2, 3};

  void SetUp() override { fs::remove_all(folder); }
  void TearDown() override { fs::remove_all(folder); }
  size_t FilesIn(const fs::path& path) const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
};

TEST_F(ArtworkAtomicFile, CreatesFoldersAndReplacesTheFile) {
  const fs::path path = folder / "gauges" / "dial.bmp";
  ASSERT_TRUE(support::WriteFileAtomically(path, std::vector<uint8_t>{9}));
  const auto written = support::WriteFileAtomically(path, bytes);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(FilesIn(path.parent_path()), 1u) << "a temporary file was left";
}

TEST_F(ArtworkAtomicFile, FailsNamingThePathAndLeavesNothingBehind) {
  // A folder where the file should go: the rename cannot replace it.
  const fs::path path = folder / "dial.bmp";
  fs::create_directories(path);
  const auto written = support::WriteFileAtomically(path, bytes);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find(path.string()), std::string::npos) << written.error().message;
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(FilesIn(folder), 1u) << "a temporary file was left";
}

TEST_F(ArtworkAtomicFile, FailsWhenAFolderOnThePathIsAFile) {
  fs::create_directories(folder);
  ASSERT_TRUE(support::WriteFileAtomically(folder / "gauges", bytes));
  const auto written = support::WriteFileAtomically(folder / "gauges" / "dial.bmp", bytes);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("gauges/dial.bmp"), std::string::npos) << written.error().message;
}

}  // namespace
}  // namespace artwork_test
