// Numbers as text that reads back as the same double: reports, findings and
// messages show every value of a module this way, and the files the tools
// write (recordings) hold numbers in the same form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace support {

// The shortest digits that read back as exactly `value`: "0", "-0", "300",
// "0.1", "1e+300"; "inf", "-inf", "nan" and "-nan" for values without digits.
std::string ShortestNumber(double value);

// The number that the whole of `text` writes in decimal, with or without an
// exponent, or as "inf", "infinity" or "nan" in any case, with an optional
// minus sign: what ShortestNumber writes, read back bit for bit, whatever
// the locale. No leading plus, no spaces, no hexadecimal.
std::optional<double> ReadNumber(std::string_view text);

}  // namespace support
