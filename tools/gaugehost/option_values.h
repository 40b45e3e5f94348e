// Reading the values of command-line options.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/result.h"

namespace gaugehost {

// What strtod reads from the whole of `text`, overflow to infinity included.
std::optional<double> ParseNumber(std::string_view text);

// A variable token or failure key: a decimal or 0x integer of 32 bits, all
// of `text`.
std::optional<uint32_t> ParseToken(std::string_view text);

// A decimal whole number from 0 to `max`, all of `text`.
std::optional<uint64_t> ParseCount(std::string_view text, uint64_t max);

// "--scale 'big': expected a number from 0.1 to 4"
support::Error BadValue(std::string_view option, std::string_view value, std::string_view expected);

}  // namespace gaugehost
