#include "tests/gaugehost/json_reader.h"

#include <charconv>
#include <stdexcept>

namespace gauge_tests {

const JsonValue& JsonValue::operator[](std::string_view name) const {
  for (const auto& [key, value] : object()) {
    if (key == name) return value;
  }
  throw std::runtime_error("JSON object has no member \"" + std::string(name) + "\"");
}

const JsonValue& JsonValue::operator[](size_t index) const {
  const Array& entries = array();
  if (index >= entries.size()) throw std::runtime_error("JSON array has no entry " + std::to_string(index));
  return entries[index];
}

namespace {

constexpr int kMaxDepth = 64;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  host::Result<JsonValue> Document() {
    auto value = Value(0);
    if (!value) return value;
    SkipSpace();
    if (at_ != text_.size()) return Fail("text after the document");
    return value;
  }

 private:
  host::Error Fail(const std::string& what) const { return {what + " at byte " + std::to_string(at_)}; }

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  bool Take(char expected) {
    if (at_ < text_.size() && text_[at_] == expected) {
      ++at_;
      return true;
    }
    return false;
  }

  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  host::Result<JsonValue> Value(int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    SkipSpace();
    if (at_ >= text_.size()) return Fail("end of text where a value belongs");
    switch (text_[at_]) {
      case '{':
        return ObjectValue(depth);
      case '[':
        return ArrayValue(depth);
      case '"': {
        auto text = StringText();
        if (!text) return text.error();
        return JsonValue(std::move(*text));
      }
      default:
        break;
    }
    if (TakeWord("true")) return JsonValue(true);
    if (TakeWord("false")) return JsonValue(false);
    if (TakeWord("null")) return JsonValue(nullptr);
    return NumberValue();
  }

  host::Result<JsonValue> ObjectValue(int depth) {
    ++at_;
    JsonValue::Object members;
    SkipSpace();
    if (Take('}')) return JsonValue(std::move(members));
    do {
      SkipSpace();
      if (at_ >= text_.size() || text_[at_] != '"') return Fail("a member name must be a string");
      auto name = StringText();
      if (!name) return name.error();
      for (const auto& member : members) {
        if (member.first == *name) return Fail("member \"" + *name + "\" given twice");
      }
      SkipSpace();
      if (!Take(':')) return Fail("':' missing after a member name");
      auto value = Value(depth + 1);
      if (!value) return value;
      members.emplace_back(std::move(*name), std::move(*value));
      SkipSpace();
    } while (Take(','));
    if (!Take('}')) return Fail("',' or '}' missing in an object");
    return JsonValue(std::move(members));
  }

  host::Result<JsonValue> ArrayValue(int depth) {
    ++at_;
    JsonValue::Array entries;
    SkipSpace();
    if (Take(']')) return JsonValue(std::move(entries));
    do {
      auto value = Value(depth + 1);
      if (!value) return value;
      entries.push_back(std::move(*value));
      SkipSpace();
    } while (Take(','));
    if (!Take(']')) return Fail("',' or ']' missing in an array");
    return JsonValue(std::move(entries));
  }

  size_t Digits() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ - start;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  host::Result<JsonValue> NumberValue() {
    const size_t start = at_;
    Take('-');
    const size_t integer_start = at_;
    const size_t integer_digits = Digits();
    if (integer_digits == 0) return Fail("not a value");
    if (integer_digits > 1 && text_[integer_start] == '0') return Fail("a number with a leading zero");
    if (Take('.') && Digits() == 0) return Fail("no digit after a decimal point");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (Digits() == 0) return Fail("no digit in an exponent");
    }
    double number = 0;
    const auto parsed = std::from_chars(text_.data() + start, text_.data() + at_, number);
    if (parsed.ec != std::errc()) return Fail("a number out of range");
    return JsonValue(number);
  }

  host::Result<uint32_t> HexQuad() {
    if (at_ + 4 > text_.size()) return Fail("a \\u escape cut short");
    uint32_t unit = 0;
    const auto parsed = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, unit, 16);
    if (parsed.ec != std::errc() || parsed.ptr != text_.data() + at_ + 4)
      return Fail("a \\u escape without 4 hex digits");
    at_ += 4;
    return unit;
  }

  // The code point of a \u escape, with its low surrogate when it has one.
  host::Result<uint32_t> UnicodeEscape() {
    auto unit = HexQuad();
    if (!unit) return unit;
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) return Fail("a low surrogate alone");
    if (*unit < 0xD800 || *unit > 0xDBFF) return unit;
    if (!TakeWord("\\u")) return Fail("a high surrogate alone");
    auto low = HexQuad();
    if (!low) return low;
    if (*low < 0xDC00 || *low > 0xDFFF) return Fail("a high surrogate without its low surrogate");
    return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
  }

  static void AppendUtf8(std::string& text, uint32_t code_point) {
    if (code_point < 0x80) {
      text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      text += static_cast<char>(0xC0 | (code_point >> 6));
      text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      text += static_cast<char>(0xE0 | (code_point >> 12));
      text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code_point >> 18));
      text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }

  // Decodes one UTF-8 character and appends it; overlong forms, surrogates
  // and code points past U+10FFFF are refused.
  host::Status RawCharacter(std::string& text) {
    const unsigned char lead = static_cast<unsigned char>(text_[at_]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF7 || at_ + length > text_.size()) return Fail("not UTF-8");
    uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      const unsigned char next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) return Fail("not UTF-8");
      code_point = (code_point << 6) | (next & 0x3F);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < kLeast[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return Fail("not UTF-8");
    }
    text.append(text_.substr(at_, length));
    at_ += length;
    return host::Ok();
  }

  host::Status Escape(std::string& text) {
    if (at_ >= text_.size()) return Fail("a string cut short");
    const char kind = text_[at_++];
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        text += kind;
        return host::Ok();
      case 'b':
        text += '\b';
        return host::Ok();
      case 'f':
        text += '\f';
        return host::Ok();
      case 'n':
        text += '\n';
        return host::Ok();
      case 'r':
        text += '\r';
        return host::Ok();
      case 't':
        text += '\t';
        return host::Ok();
      case 'u': {
        auto code_point = UnicodeEscape();
        if (!code_point) return code_point.error();
        AppendUtf8(text, *code_point);
        return host::Ok();
      }
      default:
        return Fail(std::string("an unknown escape \\") + kind);
    }
  }

  host::Result<std::string> StringText() {
    ++at_;
    std::string text;
    while (at_ < text_.size() && text_[at_] != '"') {
      const unsigned char byte = static_cast<unsigned char>(text_[at_]);
      if (byte < 0x20) return Fail("a raw control character in a string");
      host::Status status = host::Ok();
      if (byte == '\\') {
        ++at_;
        status = Escape(text);
      } else {
        status = RawCharacter(text);
      }
      if (!status) return status.error();
    }
    if (!Take('"')) return Fail("a string without its closing quote");
    return text;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

host::Result<JsonValue> ParseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace gauge_tests
