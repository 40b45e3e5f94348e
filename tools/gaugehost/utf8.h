// Which bytes of a text are valid UTF-8, for writers that must not pass on
// the stray bytes a module's records may hold.
#pragma once

#include <cstddef>
#include <string_view>

namespace gaugehost {

// The length of the valid UTF-8 sequence that `text` starts with, 1 to 4, or
// 0 when it starts with none (an empty text, a stray continuation byte, a
// truncated or overlong sequence, a surrogate, or a code point past U+10FFFF).
size_t Utf8SequenceLength(std::string_view text);

}  // namespace gaugehost
