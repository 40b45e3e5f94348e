// Reads a whole file that a user named, whatever it turns out to be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/result.h"

namespace support {

// The bytes of the regular file at `path`, at most `max_size` of them. A
// missing file, a folder, a device, a FIFO, a file that cannot be read (such
// as /proc/self/mem) or one longer than `max_size` is an error naming the
// path; the size the file system claims is not trusted.
Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& path, uint64_t max_size);

}  // namespace support
