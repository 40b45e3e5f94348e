// The tools are several programs that start one another: each finds the
// others beside itself, wherever the folder was moved, or where the build
// put them.
#pragma once

#include <filesystem>
#include <string_view>

namespace support {

// `name` in the running program's folder when it is there and executable,
// otherwise `built`.
std::filesystem::path ProgramBeside(std::string_view name, const std::filesystem::path& built);

}  // namespace support
