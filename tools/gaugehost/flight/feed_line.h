// A line of the live feed, as FlightGear's generic protocol sends one (and
// any other program may): the catalogue's columns as comma-separated
// numbers, made into the host's readings by the catalogue's conversions.
// Every line is hostile input: it is refused whole, with a reason, unless
// it is short enough, has every column and holds a finite number in each.
//
//   const FeedFormat format(catalogue);
//   auto readings = format.Read("312.5,60.2,2400,...\n");
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/gauge_state.h"
#include "support/result.h"
#include "tools/gaugehost/flight/variable_catalogue.h"

namespace gaugehost {

// Far beyond any line of the catalogue's columns (a dozen numbers of a
// dozen characters): a longer one is refused unread.
inline constexpr size_t kMaxFeedLineBytes = 4096;

class FeedFormat {
 public:
  // The catalogue's columns and conversions; it has checked that every
  // conversion names columns it has.
  explicit FeedFormat(const VariableCatalogue& catalogue);

  size_t column_count() const { return column_names_.size(); }
  const std::vector<std::string>& column_names() const { return column_names_; }
  // The tokens a line makes readings of, in token order.
  std::vector<uint32_t> tokens() const;

  // The readings that the line makes, in token order, or why it is
  // refused: too long, too few or too many columns, a column that is no
  // number, or NaN or an infinity. One line ending ("\n" or "\r\n") may
  // follow it. A conversion that comes out not finite (a division by a
  // tank capacity of 0, as the simulator sends before it has placed the
  // aircraft) makes no reading: that variable keeps its last one.
  support::Result<std::vector<host::Reading>> Read(std::string_view line) const;

 private:
  struct Conversion {
    uint32_t token;
    std::vector<size_t> columns;
    std::vector<size_t> over;
    double times;
    double divided_by;
  };

  support::Status ReadColumns(std::string_view line, std::vector<double>& values) const;

  std::vector<std::string> column_names_;
  std::vector<Conversion> conversions_;  // in token order
};

}  // namespace gaugehost
