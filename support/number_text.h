// Numbers as text that reads back as the same double: reports, findings and
// messages show every value of a module this way.
#pragma once

#include <string>

namespace support {

// The shortest digits that read back as exactly `value`: "0", "-0", "300",
// "0.1", "1e+300"; "inf", "-inf", "nan" and "-nan" for values without digits.
std::string ShortestNumber(double value);

}  // namespace support
