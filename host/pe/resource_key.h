// How the Win32 resource tree names a type, a resource or a language: by an
// integer id or by a string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/common.h"

namespace host {

class ResourceKey {
 public:
  ResourceKey(uint32_t id) : id_(id) {}
  ResourceKey(std::string name) : name_(std::move(name)) {}
  ResourceKey(const char* name) : name_(name) {}

  bool is_name() const { return name_.has_value(); }
  uint32_t id() const { return id_; }  // 0 for a name
  std::string name() const { return name_.value_or(""); }

  // "0x1000" for an id, "\"GAUGE\"" for a name.
  std::string ToString() const { return is_name() ? "\"" + *name_ + "\"" : Hex(id_); }

  bool operator==(const ResourceKey&) const = default;

 private:
  uint32_t id_ = 0;
  std::optional<std::string> name_;
};

}  // namespace host
