// The tools are several programs that start one another: each runs the
// others from its own folder, wherever the folder was moved, and never one
// that another build left somewhere else.
#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace support {

// `name` in the running program's folder; an error naming where it was
// looked for when it is not there or cannot be run.
Result<std::filesystem::path> ProgramBeside(std::string_view name);

}  // namespace support
