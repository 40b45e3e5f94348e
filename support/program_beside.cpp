/*
 * Finds a sibling program by joining `name` to the folder of /proc/self/exe, which names the
 * running executable's own file, then checks with access that this process may execute it.
 */
#include "support/program_beside.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

Result<std::filesystem::path> ProgramBeside(std::string_view name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Error{"cannot tell which folder this program lies in: " + error.message()};
  const std::filesystem::path beside = self.parent_path() / name;
  if (access(beside.c_str(), X_OK) != 0) {
    return Error{std::string(name) + " is not beside " + self.filename().string() + ": cannot run " + beside.string() +
                 " (" + std::strerror(errno) + ")"};
  }
  return beside;
}

}  // namespace support
