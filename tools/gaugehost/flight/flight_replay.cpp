/*
 * Reads a recording CSV into the header's tokens, a time for each row, and every value in one flat
 * array, row after row. Read loads the file, bounded by kMaxRecordingBytes, and hands the text to
 * Parse. Parse reports the first fault by line and column. At finds the row in force at a moment
 * by a binary search over times_ and reads that row's values.
 */
#include "tools/gaugehost/flight/flight_replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "support/file_read.h"
#include "support/number_text.h"
#include "support/printable.h"
#include "tools/gaugehost/flight/variable_catalogue.h"

namespace gaugehost {

namespace {

// "flight.csv:12:7: ..."
support::Error Fault(const std::string& name, size_t line, size_t column, const std::string& what) {
  return {name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what};
}

// Shows at most 40 bytes of the cell, made printable by Printable.
std::string Quoted(std::string_view cell) { return "'" + support::Printable(cell.substr(0, 40)) + "'"; }

// The cells of a line, each with the column (from 1) it starts at.
std::vector<std::pair<std::string_view, size_t>> Cells(std::string_view line) {
  std::vector<std::pair<std::string_view, size_t>> cells;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    cells.push_back({line.substr(start, comma - start), start + 1});
    if (comma == std::string_view::npos) return cells;
    start = comma + 1;
  }
}

std::optional<uint32_t> Token(std::string_view text) {
  uint32_t token = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), token);
  // An unsigned from_chars refuses a sign and anything over 4294967295. Token 0 is refused here
  // besides.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || token == 0) return std::nullopt;
  return token;
}

}  // namespace

support::Result<FlightReplay> FlightReplay::Read(const std::filesystem::path& file) {
  auto bytes = support::ReadRegularFile(file, kMaxRecordingBytes, "recording");
  if (!bytes) return bytes.error();
  return Parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, file.string());
}

support::Result<FlightReplay> FlightReplay::Parse(std::string_view text, const std::string& name) {
  FlightReplay replay;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    if (end == std::string_view::npos && number > 1) {
      replay.unfinished_line_ = number;
      break;
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end, text.size() - 1) + 1);
    // Lines ended by "\r\n" read as well.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto cells = Cells(line);
    if (number == 1) {
      // front() always exists, since Cells gives at least one cell.
      if (cells.front().first != "seconds") {
        return Fault(name, 1, 1,
                     "a recording begins with the header seconds,TOKEN,TOKEN...; this one with " + Quoted(line));
      }
      for (size_t i = 1; i < cells.size(); ++i) {
        const auto token = Token(cells[i].first);
        if (!token) {
          return Fault(name, 1, cells[i].second, Quoted(cells[i].first) + " is no token, a whole number from 1");
        }
        if (std::find(replay.tokens_.begin(), replay.tokens_.end(), *token) != replay.tokens_.end()) {
          return Fault(name, 1, cells[i].second, "token " + std::to_string(*token) + " is given twice");
        }
        replay.tokens_.push_back(*token);
      }
      // The count is checked only once the whole header is read.
      if (replay.tokens_.size() > kMaxCatalogueVariables) {
        return Fault(name, 1, 1, "more than " + std::to_string(kMaxCatalogueVariables) + " tokens");
      }
      continue;
    }
    if (cells.size() != replay.tokens_.size() + 1) {
      return Fault(name, number, 1,
                   std::to_string(cells.size()) + (cells.size() == 1 ? " cell" : " cells") + " where the header has " +
                       std::to_string(replay.tokens_.size() + 1));
    }
    const auto seconds = support::ReadNumber(cells[0].first);
    // The time must be finite and not below 0. An equal time to the row before stands.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) {
      return Fault(name, number, 1, Quoted(cells[0].first) + " is no time in seconds");
    }
    if (!replay.times_.empty() && *seconds < replay.times_.back()) {
      return Fault(name, number, 1,
                   "the time goes back, from " + support::ShortestNumber(replay.times_.back()) + " to " +
                       support::ShortestNumber(*seconds) + " s");
    }
    replay.times_.push_back(*seconds);
    for (size_t i = 1; i < cells.size(); ++i) {
      const auto value = support::ReadNumber(cells[i].first);
      if (!value) return Fault(name, number, cells[i].second, Quoted(cells[i].first) + " is not a number");
      // Any number ReadNumber reads stands here, unlike the time, which must be finite.
      replay.values_.push_back(*value);
    }
  }
  // Reached only when the text was empty from the start.
  if (number == 0) return support::Error{name + ": empty, not a recording"};
  // Covers a header alone, or a header followed only by an unfinished line.
  if (replay.times_.empty()) return support::Error{name + ": a header and no row: nothing to replay"};
  return replay;
}

std::vector<host::Reading> FlightReplay::At(double seconds) const {
  // upper_bound finds the first row after `seconds`, so the row before it is the last at or
  // before. For times {0, 1, 1, 2}: 1 gives row 2, -5 gives row 0 and 9 gives row 3.
  const auto after = std::upper_bound(times_.begin(), times_.end(), seconds);
  const size_t row = after == times_.begin() ? 0 : static_cast<size_t>(after - times_.begin()) - 1;
  std::vector<host::Reading> readings;
  readings.reserve(tokens_.size());
  // Row r's values start at r × the number of tokens. A header with no tokens gives no readings.
  for (size_t i = 0; i < tokens_.size(); ++i) readings.push_back({tokens_[i], values_[row * tokens_.size() + i]});
  return readings;
}

}  // namespace gaugehost
