// A strict JSON reader for tests: it accepts exactly the documents of RFC
// 8259 (no NaN, no trailing commas, no leading zeros, no raw control
// characters, no lone surrogates, only valid UTF-8, no repeated member
// names) and gives a tree to look into.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/result.h"

namespace gauge_tests {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;  // in document order
  using Data = std::variant<std::nullptr_t, bool, double, std::string, Array, Object>;

  explicit JsonValue(Data data) : data_(std::move(data)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  bool boolean() const { return Get<bool>("a boolean"); }
  double number() const { return Get<double>("a number"); }
  const std::string& string() const { return Get<std::string>("a string"); }
  const Array& array() const { return Get<Array>("an array"); }
  const Object& object() const { return Get<Object>("an object"); }

  // A member of an object or an entry of an array; a missing one throws,
  // which fails the test with the name.
  const JsonValue& operator[](std::string_view name) const;
  const JsonValue& operator[](size_t index) const;

 private:
  template <class T>
  const T& Get(const char* what) const {
    if (const T* value = std::get_if<T>(&data_)) return *value;
    throw std::runtime_error(std::string("JSON value is not ") + what);
  }

  Data data_;
};

host::Result<JsonValue> ParseJson(std::string_view text);

}  // namespace gauge_tests
