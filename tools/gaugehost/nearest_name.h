// The name a mistyped one was most likely meant to be.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace gaugehost {

// The name in `names` that `typed` is fewest edits away from (a character
// added, dropped, changed, or two neighbours swapped), ties to the first;
// none when even that one needs more than one edit for every three
// characters of the name past its leading dashes, so that a one-letter
// option is never guessed at.
std::optional<std::string_view> NearestName(std::string_view typed, std::span<const std::string_view> names);

}  // namespace gaugehost
