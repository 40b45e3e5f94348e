// The catalogue of the host's variables: for each token the gauges read,
// its name and unit, the range of its readings, the modules that read it
// and how a feed line's columns make its reading; the feed's columns in the
// order of a line; names of failure keys where they are known. One file
// built into gaugehost (variables.toml beside this header) holds what the
// project knows; a designer's files add to it or override it.
//
//   auto catalogue = LoadCatalogue(files);   // the built-in one, then each file
//   const Variable* airspeed = catalogue->Find(61);
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace gaugehost {

// One value of a feed line, as the simulator has it.
struct FeedColumn {
  std::string name;      // what a variable's conversion calls it
  std::string property;  // the simulator's property it carries
  std::string unit;
  std::string defined_at;  // "FILE:LINE:COLUMN", for messages
};

// How a feed line makes a variable's reading:
//   reading = sum(columns) / sum(over) * times / divided_by
// with sum(over) taken as 1 when `over` is empty.
struct FeedConversion {
  std::vector<std::string> columns;
  std::vector<std::string> over;
  double times = 1;
  double divided_by = 1;
  std::string why;  // the reason for the factor, from the gauge's scale
};

struct Variable {
  uint32_t token = 0;
  std::string name;
  std::string unit;   // short, for labels
  std::string shows;  // what the gauges show of it, for the guide
  double min = 0;
  double max = 0;
  std::vector<std::string> read_by;  // module file names
  std::optional<FeedConversion> feed;
  std::string defined_at;  // "FILE:LINE:COLUMN", for messages
};

// The most a catalogue holds, so that no file can make the tool hold much:
// as many variables as the live panel keeps, and columns enough for any
// line a feed may send.
inline constexpr size_t kMaxCatalogueVariables = 4096;
inline constexpr size_t kMaxFeedColumns = 256;
inline constexpr uint64_t kMaxCatalogueFileBytes = 1 << 20;

class VariableCatalogue {
 public:
  // One catalogue file's text. Every error names `file`, and the line and
  // column of what is wrong: TOML that does not parse, an unknown key, a
  // value of the wrong kind or out of range, an entry given twice.
  static support::Result<VariableCatalogue> Parse(std::string_view text, const std::string& file);

  // The catalogue built into gaugehost; an error only when the build went
  // wrong, which the tests would have seen.
  static const support::Result<VariableCatalogue>& BuiltIn();

  // Adds `other`'s entries, each in place of ours of the same token, column
  // name or failure key (a new column goes at the end of the line), and
  // checks that every conversion names columns that the catalogue has. On
  // an error, which names the entry's file, line and column, this
  // catalogue is as it was.
  support::Status Merge(const VariableCatalogue& other);

  // The feed's columns, in the order of a line.
  const std::vector<FeedColumn>& columns() const { return columns_; }
  // By token.
  const std::map<uint32_t, Variable>& variables() const { return variables_; }
  const std::map<uint32_t, std::string>& failure_names() const { return failure_names_; }

  // Null for a token that no catalogue names: such a variable is read and
  // set like any other, only unknown here.
  const Variable* Find(uint32_t token) const;
  // "61 (airspeed, knots)", or "90 (unknown)".
  std::string Describe(uint32_t token) const;

 private:
  support::Status CheckConversions() const;

  std::vector<FeedColumn> columns_;
  std::map<uint32_t, Variable> variables_;
  std::map<uint32_t, std::string> failure_names_;
};

// The built-in catalogue with each file merged in turn. Errors name the file.
support::Result<VariableCatalogue> LoadCatalogue(std::span<const std::filesystem::path> files);

}  // namespace gaugehost
