#include "support/atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace support {
namespace {

host::Error FailedToWrite(const std::filesystem::path& path, const std::string& cause) {
  return {"cannot write " + path.string() + ": " + cause};
}

// Unique among concurrent writers of the same picture.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  return path.string() + ".tmp" + std::to_string(getpid());
}

// Empty on success, else the cause.
std::string WriteAll(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.good()) return {};
  return errno != 0 ? std::strerror(errno) : "write failed";
}

}  // namespace

host::Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::error_code error;
  // A bare file name goes to the current folder, which is there.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  if (error) return FailedToWrite(path, error.message());
  const std::filesystem::path temporary = TemporaryBeside(path);
  std::string cause = WriteAll(temporary, bytes);
  if (cause.empty()) {
    std::filesystem::rename(temporary, path, error);
    if (!error) return host::Ok();
    cause = error.message();
  }
  std::filesystem::remove(temporary, error);
  return FailedToWrite(path, cause);
}

}  // namespace support
