#include "support/program_beside.h"

#include <unistd.h>

namespace support {

std::filesystem::path ProgramBeside(std::string_view name, const std::filesystem::path& built) {
  std::error_code error;
  const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name;
  if (!error && access(beside.c_str(), X_OK) == 0) return beside;
  return built;
}

}  // namespace support
