// A limit on how much a table walk may collect.
//
// Export, import and resource tables refer to their entries by offset, so a
// hostile file can point many entries at the same bytes and make a small file
// describe an enormous table. An honest file stores every entry once, so
// everything a walk reads fits into the file's own size; the walk charges each
// entry's bytes here and stops with an error when the file could not hold them.
#pragma once

#include <cstdint>
#include <string>

#include "host/common.h"

namespace host {

class ReadBudget {
 public:
  ReadBudget(std::string table, uint64_t file_size) : table_(std::move(table)), limit_(file_size) {}

  Status Spend(uint64_t bytes) {
    if (bytes > limit_ - spent_) {
      return Error{table_ + ": entries take more than the " + Hex(limit_) +
                   " bytes of the file; entries that share their bytes are refused"};
    }
    spent_ += bytes;
    return Ok();
  }

 private:
  std::string table_;
  uint64_t limit_;
  uint64_t spent_ = 0;
};

}  // namespace host
