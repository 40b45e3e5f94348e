// One report, two faces. The walk that tells what a module holds calls a
// writer once per fact, giving the fact's JSON value and, where the readable
// outline shows it, the text it shows there; the text and JSON back ends each
// lay the same facts out their own way.
//
//   writer.BeginGroup("gauge", {});
//   writer.Fact("name", "Engine Temp Gauge", "gauge", "\"Engine Temp Gauge\", 60 mm");
//   writer.EndGroup();
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace gaugehost {

using Json = nlohmann::ordered_json;

// What the outline shows on a line: "label   text", or the text alone when
// the label is empty.
struct Line {
  std::string_view label;
  std::string text;
};

class ReportWriter {
 public:
  virtual ~ReportWriter() = default;

  // A part of the outline under a heading of its own, after a blank line.
  // The JSON document has no counterpart: its parts are its members.
  virtual void Section(std::string_view heading) = 0;

  // Facts that belong together: a JSON object, under `key` or, inside a
  // list, as its next entry. The outline shows `heading` when there is one
  // and indents the group's lines under it.
  virtual void BeginGroup(std::string_view key, std::optional<Line> heading) = 0;
  virtual void EndGroup() = 0;

  // A JSON array under `key`. The outline writes its entries one level in
  // when `indented`, else at the level of the list itself.
  virtual void BeginList(std::string_view key, bool indented) = 0;
  virtual void EndList() = 0;

  // A fact: `value` under `key` (or as the list's next entry), and `line`
  // in the outline, which shows nothing when there is none.
  virtual void Fact(std::string_view key, Json value, std::optional<Line> line) = 0;

  // A line of the outline alone, such as a table's column heads.
  virtual void OutlineOnly(Line line) = 0;
};

// A number as JSON has one: NaN and the infinities, which JSON cannot write
// as numbers, become the strings "NaN", "Infinity" and "-Infinity".
Json JsonNumber(double value);

// `text` quoted as JSON quotes it: quotes, backslashes and control
// characters escaped, any byte that is not UTF-8 replaced by U+FFFD.
std::string Quoted(std::string_view text);

}  // namespace gaugehost
