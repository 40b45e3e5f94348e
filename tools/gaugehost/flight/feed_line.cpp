/*
 * Turns a comma-separated feed line into readings. The constructor maps each catalogue variable
 * that has a feed to column indexes and a scale. ReadColumns checks the line's length and column
 * count and parses every column, and Read combines the parsed values per conversion. A line is
 * either refused whole, with the first problem found, or it yields readings.
 */
#include "tools/gaugehost/flight/feed_line.h"

#include <algorithm>
#include <cmath>

#include "support/number_text.h"
#include "support/printable.h"

namespace gaugehost {

namespace {

// Where the refused text is quoted, no more of it than a reader needs.
constexpr size_t kQuotedBytes = 40;

std::string Quoted(std::string_view text) {
  const bool cut = text.size() > kQuotedBytes;
  // For example, a 50-byte column shows as its first 40 bytes, escaped, followed by "...'".
  return "'" + support::Printable(text.substr(0, kQuotedBytes)) + (cut ? "...'" : "'");
}

// Only spaces and tabs are trimmed, so " 12.5\t" reads as 12.5.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

double Sum(const std::vector<size_t>& columns, const std::vector<double>& values) {
  double sum = 0;
  for (size_t column : columns) sum += values[column];
  return sum;
}

}  // namespace

FeedFormat::FeedFormat(const VariableCatalogue& catalogue) {
  for (const FeedColumn& column : catalogue.columns()) column_names_.push_back(column.name);
  // Each column name becomes its position in column_names_, the order in which a line carries its
  // columns.
  auto index_of = [&](const std::vector<std::string>& names) {
    std::vector<size_t> indexes;
    for (const std::string& name : names) {
      indexes.push_back(
          static_cast<size_t>(std::find(column_names_.begin(), column_names_.end(), name) - column_names_.begin()));
    }
    return indexes;
  };
  // Variables without a feed get no conversion, so no line ever gives them a reading.
  for (const auto& [token, variable] : catalogue.variables()) {
    if (!variable.feed) continue;
    conversions_.push_back({token, index_of(variable.feed->columns), index_of(variable.feed->over),
                            variable.feed->times, variable.feed->divided_by});
  }
}

std::vector<uint32_t> FeedFormat::tokens() const {
  std::vector<uint32_t> tokens;
  for (const Conversion& conversion : conversions_) tokens.push_back(conversion.token);
  return tokens;
}

support::Status FeedFormat::ReadColumns(std::string_view line, std::vector<double>& values) const {
  // Length is checked first, on the line still holding its ending, before any scanning.
  if (line.size() > kMaxFeedLineBytes) {
    return support::Error{"a line of " + std::to_string(line.size()) + " bytes, longer than the " +
                          std::to_string(kMaxFeedLineBytes) + " a line may have"};
  }
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  const size_t commas = static_cast<size_t>(std::count(line.begin(), line.end(), ','));
  // Counting commas refuses a line with the wrong column count before any number is parsed: "1,2"
  // against three columns gives "2 columns where the catalogue has 3".
  if (commas + 1 != column_names_.size()) {
    return support::Error{std::to_string(commas + 1) + (commas == 0 ? " column" : " columns") +
                          " where the catalogue has " + std::to_string(column_names_.size())};
  }
  values.clear();
  for (size_t column = 0; column < column_names_.size(); ++column) {
    // The last column has no comma after it, so npos is clamped to the line's end.
    const size_t comma = std::min(line.find(','), line.size());
    const std::string_view text = Trimmed(line.substr(0, comma));
    // Drops the column and its comma; the clamp keeps the last column from stepping past the end.
    line.remove_prefix(std::min(comma + 1, line.size()));
    const std::optional<double> value = support::ReadNumber(text);
    // Infinities and NaN are refused along with non-numbers, and the message says which of the two
    // it was.
    if (!value || !std::isfinite(*value)) {
      return support::Error{"column " + std::to_string(column + 1) + " (" + column_names_[column] + ") " +
                            Quoted(text) + (value ? " is not finite" : " is not a number")};
    }
    values.push_back(*value);
  }
  return support::Ok();
}

support::Result<std::vector<host::Reading>> FeedFormat::Read(std::string_view line) const {
  std::vector<double> values;
  values.reserve(column_names_.size());
  if (auto read = ReadColumns(line, values); !read) return read.error();
  std::vector<host::Reading> readings;
  readings.reserve(conversions_.size());
  for (const Conversion& conversion : conversions_) {
    double value = Sum(conversion.columns, values);
    // With over columns the value becomes a ratio: columns summing to 30 over columns summing to
    // 60 give 0.5, and times 100 divided_by 1 then give 50.
    if (!conversion.over.empty()) value /= Sum(conversion.over, values);
    value = value * conversion.times / conversion.divided_by;
    // A non-finite result is dropped on its own, while the line still counts as accepted with its
    // other readings.
    if (std::isfinite(value)) readings.push_back({conversion.token, value});
  }
  return readings;
}

}  // namespace gaugehost
