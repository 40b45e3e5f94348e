// One report, two faces. The walk that tells what a module holds calls a
// writer once per fact, giving the fact's JSON value and, where the readable
// outline shows it, the text it shows there; the text and JSON back ends each
// lay the same facts out their own way.
//
//   {
//     const auto gauge = writer.Group("gauge", {});
//     writer.Fact("name", "Engine Temp Gauge", Line{"gauge", "\"Engine Temp Gauge\", 60 mm"});
//   }  // the group ends with its scope
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
  // An open group or list, which ends when the scope leaves: whatever is
  // written meanwhile goes into it, and what is opened inside it ends first.
  class [[nodiscard]] Scope {
   public:
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { writer_.End(); }

   private:
    friend class ReportWriter;
    explicit Scope(ReportWriter& writer) : writer_(writer) {}

    ReportWriter& writer_;
  };

  virtual ~ReportWriter() = default;

  // A part of the outline under a heading of its own, after a blank line.
  // The JSON document has no counterpart: its parts are its members.
  virtual void Section(std::string_view heading) = 0;

  // Facts that belong together: a JSON object, under `key` or, inside a
  // list, as its next entry. The outline shows `heading` when there is one
  // and indents the group's lines under it.
  Scope Group(std::string_view key, std::optional<Line> heading) {
    BeginGroup(key, std::move(heading));
    return Scope(*this);
  }

  // A JSON array under `key`. The outline writes its entries one level in
  // when `indented`, else at the level of the list itself.
  Scope List(std::string_view key, bool indented) {
    BeginList(key, indented);
    return Scope(*this);
  }

  // A fact: `value` under `key` (or as the list's next entry), and `line`
  // in the outline, which shows nothing when there is none.
  virtual void Fact(std::string_view key, Json value, std::optional<Line> line) = 0;

  // A line of the outline alone, such as a table's column heads.
  virtual void OutlineOnly(Line line) = 0;

 private:
  virtual void BeginGroup(std::string_view key, std::optional<Line> heading) = 0;
  virtual void BeginList(std::string_view key, bool indented) = 0;
  // Ends the innermost group or list.
  virtual void End() = 0;
};

// A number as JSON has one: NaN and the infinities, which JSON cannot write
// as numbers, become the strings "NaN", "Infinity" and "-Infinity".
Json JsonNumber(double value);

// `text` quoted as JSON quotes it: quotes, backslashes and control
// characters escaped, any byte that is not UTF-8 replaced by U+FFFD.
std::string Quoted(std::string_view text);

}  // namespace gaugehost
