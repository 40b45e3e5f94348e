// Text from outside (a path, a gauge's name, a module's strings) as it may
// be printed on a terminal: on one line, and unable to move the cursor, set
// colours or ring the bell.
#pragma once

#include <string>
#include <string_view>

namespace support {

// `text` with every control character escaped: "\n", "\t", "\r" as such,
// the other C0 controls, DEL and any byte that is not part of valid UTF-8
// as "\xHH", and the C1 controls as "\u0080" to "\u009f". Printable text,
// UTF-8 included, stays as it is.
std::string Printable(std::string_view text);

}  // namespace support
