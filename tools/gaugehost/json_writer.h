// A JSON document written as it goes, laid out for people: two spaces a
// level, with containers marked `single_line` (points, boxes, short lists)
// kept on one line.
//
//   JsonWriter json(out);
//   json.BeginObject();
//   json.Key("name").String("Engine Temp Gauge");
//   json.Key("position").BeginArray(JsonWriter::single_line).Integer(151).Integer(151).EndArray();
//   json.EndObject();
//
// Choices a reader should know: texts are written as UTF-8, and any byte
// that is not part of a valid UTF-8 sequence becomes U+FFFD; numbers are the
// shortest digits that read back as the same double, minus zero as "-0";
// NaN and the infinities, which JSON cannot write as numbers, are the
// strings "NaN", "Infinity" and "-Infinity".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// `text` as a JSON string, quotes included. Quotes, backslashes and control
// characters are escaped (and DEL, so that the text is safe on a terminal).
std::string JsonString(std::string_view text);

class JsonWriter {
 public:
  enum Layout { multi_line, single_line };

  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& BeginObject(Layout layout = multi_line);
  JsonWriter& EndObject();
  JsonWriter& BeginArray(Layout layout = multi_line);
  JsonWriter& EndArray();
  // The name of the next member of the object being written.
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view text);
  JsonWriter& Number(double value);
  JsonWriter& Integer(int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

 private:
  struct Level {
    bool single_line;
    bool empty = true;
  };

  // Writes what separates a value from the one before it.
  void BeforeValue();
  JsonWriter& Open(char bracket, Layout layout);
  JsonWriter& Close(char bracket);
  // Writes a number or literal as it stands.
  JsonWriter& Raw(std::string_view literal);
  void NewLine();

  std::ostream& out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace gaugehost
