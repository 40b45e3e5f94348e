// A strict JSON reader for tests: the documents of RFC 8259 only (no NaN, no
// trailing commas, no leading zeros, no raw control characters, no lone
// surrogates, only valid UTF-8), and no member named twice in one object,
// which a reader would otherwise take the last of in silence.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

#include "support/result.h"

namespace gauge_tests {

using Json = nlohmann::ordered_json;

support::Result<Json> ParseJson(std::string_view text);

}  // namespace gauge_tests
