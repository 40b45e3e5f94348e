#include "tools/gaugehost/json_writer.h"

#include <cmath>
#include <cstdio>

#include "tools/gaugehost/number_text.h"
#include "tools/gaugehost/utf8.h"

namespace gaugehost {

namespace {

constexpr std::string_view kReplacementCharacter = "\\ufffd";

std::string ControlEscape(unsigned char byte) {
  switch (byte) {
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default: {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      return escape;
    }
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      json += ControlEscape(byte);
      ++i;
    } else if (const size_t length = Utf8SequenceLength(text.substr(i)); length > 0) {
      json += text.substr(i, length);
      i += length;
    } else {
      json += kReplacementCharacter;
      ++i;
    }
  }
  return json + "\"";
}

void JsonWriter::NewLine() { out_ << "\n" << std::string(2 * levels_.size(), ' '); }

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ << (level.single_line ? ", " : ",");
  if (!level.single_line) NewLine();
  level.empty = false;
}

JsonWriter& JsonWriter::Open(char bracket, Layout layout) {
  BeforeValue();
  out_ << bracket;
  const bool inside_single_line = !levels_.empty() && levels_.back().single_line;
  levels_.push_back({.single_line = layout == single_line || inside_single_line});
  return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty && !level.single_line) NewLine();
  out_ << bracket;
  return *this;
}

JsonWriter& JsonWriter::BeginObject(Layout layout) { return Open('{', layout); }
JsonWriter& JsonWriter::EndObject() { return Close('}'); }
JsonWriter& JsonWriter::BeginArray(Layout layout) { return Open('[', layout); }
JsonWriter& JsonWriter::EndArray() { return Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ << JsonString(name) << ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ << JsonString(text);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  return std::isfinite(value) ? Raw(ShortestNumber(value)) : String(ShortestNumber(value));
}

JsonWriter& JsonWriter::Integer(int64_t value) { return Raw(std::to_string(value)); }
JsonWriter& JsonWriter::Bool(bool value) { return Raw(value ? "true" : "false"); }
JsonWriter& JsonWriter::Null() { return Raw("null"); }

JsonWriter& JsonWriter::Raw(std::string_view literal) {
  BeforeValue();
  out_ << literal;
  return *this;
}

}  // namespace gaugehost
