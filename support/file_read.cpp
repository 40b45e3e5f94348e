/*
 * Reads a file through one descriptor: it opens the path, checks the type of what it opened with
 * fstat, and reads in 64 KiB chunks until end of file, refusing anything larger than max_size.
 */
#include "support/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace support {

namespace {

Error Failed(const std::filesystem::path& path, const std::string& why) { return {path.string() + ": " + why}; }

}  // namespace

Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& path, uint64_t max_size,
                                             std::string_view kind) {
  // Not blocking: a FIFO would otherwise wait for a writer before its type
  // could be seen.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Failed(path, errno == ENOENT ? "no such file" : std::strerror(errno));
  struct stat status;
  // fstat on the open descriptor checks the very file that is read, not whatever the path names
  // later.
  const bool stated = fstat(fd, &status) == 0;
  std::vector<uint8_t> bytes;
  std::string failure;
  if (!stated) {
    failure = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    failure = "a folder, not a " + std::string(kind);
  } else if (!S_ISREG(status.st_mode)) {
    failure = "not a regular file";
  } else {
    uint8_t buffer[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = "cannot read the file: " + std::string(std::strerror(errno));
        break;
      }
      if (got == 0) break;
      // The limit is checked on bytes actually read: with max_size 100, reads of 64 and then 40
      // bytes fail at 104.
      if (bytes.size() + static_cast<size_t>(got) > max_size) {
        failure = "more than the " + std::to_string(max_size) + " bytes a " + std::string(kind) + " may have";
        break;
      }
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
  }
  // Closed on every path once opened, whether reading failed or not.
  close(fd);
  if (!failure.empty()) return Failed(path, failure);
  return bytes;
}

}  // namespace support
