// Reads a whole file that a user named, whatever it turns out to be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace support {

// The bytes of the regular file at `path`, at most `max_size` of them. A
// missing file, a folder, a device, a FIFO, a file that cannot be read (such
// as /proc/self/mem) or one longer than `max_size` is an error naming the
// path and, where it says what the file should have been, `kind` ("module
// file"); the size the file system claims is not trusted.
Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& path, uint64_t max_size,
                                             std::string_view kind = "module file");

}  // namespace support
