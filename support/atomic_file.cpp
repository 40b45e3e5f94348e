/*
 * Writes a file by filling a temporary file in the target's folder and renaming it over the
 * target. WriteFileAtomically first checks what stands at the path, then opens the temporary file:
 * unnamed via O_TMPFILE where possible, named otherwise. An unnamed file gets a random name
 * through linkat just before the rename. Any failure removes a named temporary file, while an
 * unnamed one vanishes when its descriptor closes.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "support/descriptor.h"

namespace support {
namespace {

Error FailedToWrite(const std::filesystem::path& path, const std::string& cause) {
  return {"cannot write " + path.string() + ": " + cause};
}

std::string Cause(int error) { return std::strerror(error); }

// What may stand where the file goes: nothing yet, a file or a link, which
// the rename replaces.
std::optional<std::string> WhyNotReplaceable(const std::filesystem::path& path, const std::filesystem::path& folder) {
  struct stat folder_status;
  // stat follows links, so a link to a folder serves as the folder.
  if (stat(folder.c_str(), &folder_status) != 0) {
    if (errno == ENOENT) return "the folder " + folder.string() + " does not exist";
    return folder.string() + ": " + Cause(errno);
  }
  if (!S_ISDIR(folder_status.st_mode)) return folder.string() + " is not a folder";
  struct stat status;
  // lstat does not follow a link at the path, so the link itself is checked and is what the rename
  // later replaces.
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Cause(errno);
  }
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return "it is a device, a FIFO or a socket, not a file";
  return std::nullopt;
}

// ".gaugehost-" and six random letters: short, so any target name leaves
// room for it.
std::string TemporaryName(std::mt19937_64& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".gaugehost-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

constexpr int kAttempts = 100;

// Gives the unnamed file at `fd` the name `name` in the folder, a name no
// other file has.
std::optional<std::string> LinkUnnamed(int fd, int folder, std::mt19937_64& random, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = TemporaryName(random);
    // Linking the /proc entry with AT_SYMLINK_FOLLOW names the file the descriptor holds, not the
    // entry itself; EEXIST means the name was taken, so another is tried.
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return std::nullopt;
    if (errno != EEXIST) return Cause(errno);
  }
  return "no free temporary name";
}

// A temporary file in the folder, open for writing: unnamed where the file
// system can make one (`name` left empty), else created under a fresh name.
int OpenTemporary(int folder, std::mt19937_64& random, std::string& name, std::string& cause) {
  const int unnamed = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  // These three errors mean no unnamed file can be made here, so named files are tried; any other
  // error is returned as the failure.
  if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    if (unnamed < 0) cause = Cause(errno);
    return unnamed;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = TemporaryName(random);
    // O_EXCL with O_NOFOLLOW makes the call fail rather than open a file or link already at that
    // name.
    const int fd = openat(folder, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) cause = Cause(errno);
      return fd;
    }
  }
  cause = "no free temporary name";
  return -1;
}

}  // namespace

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // A bare name such as "out.bin" is written in the current folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!path.has_filename()) return FailedToWrite(path, "the name ends in a folder");
  if (auto why = WhyNotReplaceable(path, folder)) return FailedToWrite(path, *why);
  Descriptor folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() < 0) return FailedToWrite(path, folder.string() + ": " + Cause(errno));

  std::mt19937_64 random(std::random_device{}());
  std::string name, cause;
  Descriptor file(OpenTemporary(folder_fd.get(), random, name, cause));
  if (file.get() < 0) return FailedToWrite(path, cause);
  std::optional<std::string> failure = WriteAll(file.get(), bytes);
  // An empty name means the file is still unnamed and must be linked before the rename can take
  // it.
  if (!failure && name.empty()) failure = LinkUnnamed(file.get(), folder_fd.get(), random, name);
  if (!failure && renameat(folder_fd.get(), name.c_str(), folder_fd.get(), path.filename().c_str()) != 0) {
    failure = Cause(errno);
  }
  if (!failure) return Ok();
  if (!name.empty()) unlinkat(folder_fd.get(), name.c_str(), 0);
  return FailedToWrite(path, *failure);
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first, second;
  // stat follows links, so a link and the file it points to count as the same.
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace support
