// Replaces a file in one step, so a reader (or the module build) never sees
// a half-written file, even when writing fails or is cut short.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "support/result.h"

namespace support {

// Writes `bytes` to `path` and puts the file in place in one step. The
// temporary file is created exclusively in the target's folder, unnamed
// where the file system allows (so that nothing is left behind even when the
// process is killed during the write) and under a short name of its own
// otherwise, so a planted link cannot redirect the write and a long name
// still leaves room for it. A link at `path` is replaced, not followed.
//
// Refused, with `path` as it was: a folder that does not exist (nothing is
// created), a path that is a folder, a device, a FIFO or a socket. On any
// failure no temporary file is left, and the error names the path and the
// cause.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Whether two paths name the same file (the same device and inode); false
// when either does not exist.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace support
