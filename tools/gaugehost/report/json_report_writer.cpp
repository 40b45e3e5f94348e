/*
 * Builds a Json tree through a stack of pointers to the open containers: BeginGroup and BeginList
 * add a container to the top one and push it, End pops it, and Fact adds a value to the top.
 * WriteJson then prints the tree with its own layout. A container whose members are plain values,
 * or containers of plain values only, is printed on one line; any other container puts each member
 * on its own line, indented two spaces per level.
 */
#include "tools/gaugehost/report/json_report_writer.h"

#include <algorithm>
#include <cmath>

namespace gaugehost {

namespace {

std::string Dumped(const Json& value) {
  // Invalid UTF-8 is replaced instead of throwing, and non-ASCII text is kept as UTF-8 rather than
  // escaped.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // DEL is no control character to JSON, but a terminal acts on it.
  for (size_t at = text.find('\x7f'); at != std::string::npos; at = text.find('\x7f', at)) {
    text.replace(at, 1, "\\u007f");
  }
  return text;
}

// Plain values, or containers of plain values: a point, a box, a short record.
bool HoldsOnlyPlainValues(const Json& value) {
  return std::none_of(value.begin(), value.end(), [](const Json& member) { return member.is_structured(); });
}

// An empty container counts as flat, so it prints as {} or [].
bool Flat(const Json& value) {
  return std::all_of(value.begin(), value.end(),
                     [](const Json& member) { return !member.is_structured() || HoldsOnlyPlainValues(member); });
}

void Write(const Json& value, int level, std::string& out) {
  const bool object = value.is_object();
  if (!value.is_structured()) {
    out += Dumped(value);
    return;
  }
  const bool flat = Flat(value);
  const std::string inner = flat ? "" : "\n" + std::string(static_cast<size_t>(2 * (level + 1)), ' ');
  out += object ? '{' : '[';
  bool first = true;
  for (auto member = value.begin(); member != value.end(); ++member) {
    // Flat members are separated by ", ": at level 0, {"x":1,"y":2} prints as {"x": 1, "y": 2}.
    // Other members each get their own line at one level deeper.
    out += first ? inner : "," + (flat ? std::string(" ") : inner);
    first = false;
    if (object) out += Dumped(member.key()) + ": ";
    Write(*member, level + 1, out);
  }
  if (!flat && !value.empty()) out += "\n" + std::string(static_cast<size_t>(2 * level), ' ');
  out += object ? '}' : ']';
}

}  // namespace

Json JsonNumber(double value) {
  // JSON has no literal for NaN or the infinities, so they are written as strings.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

std::string Quoted(std::string_view text) { return Dumped(Json(std::string(text))); }

Json& JsonReportWriter::Add(std::string_view key, Json value) {
  // At least one container must be open. In an array the key is ignored; in an object, a repeated
  // key replaces the earlier value.
  Json& container = *open_.back();
  if (container.is_array()) {
    container.push_back(std::move(value));
    return container.back();
  }
  return container[std::string(key)] = std::move(value);
}

void JsonReportWriter::BeginGroup(std::string_view key, std::optional<Line>) {
  // The line argument and, in BeginList, the bool are unused in JSON.
  open_.push_back(&Add(key, Json::object()));
}

void JsonReportWriter::BeginList(std::string_view key, bool) { open_.push_back(&Add(key, Json::array())); }

// Each End must pair with an earlier BeginGroup or BeginList.
void JsonReportWriter::End() { open_.pop_back(); }

void JsonReportWriter::Fact(std::string_view key, Json value, std::optional<Line>) { Add(key, std::move(value)); }

void WriteJson(const Json& document, std::ostream& out) {
  std::string text;
  Write(document, 0, text);
  out << text << "\n";
}

}  // namespace gaugehost
