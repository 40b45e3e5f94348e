// Numbers as text that reads back as the same double: the readable report and
// the JSON document show every value of a module this way.
#pragma once

#include <string>

namespace gaugehost {

// The shortest digits that read back as exactly `value`: "0", "-0", "300",
// "0.1", "1e+300". Values without digits are "NaN", "Infinity" and
// "-Infinity"; the sign of a NaN is dropped.
std::string ShortestNumber(double value);

}  // namespace gaugehost
