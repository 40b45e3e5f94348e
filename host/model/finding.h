// What the checker reports about a module: findings, each under the rule
// family that found it, naming the record, field or routine at fault, what
// was expected and what was found.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The rule families, as findings name them.
namespace rule {
inline constexpr std::string_view kImage = "image";
inline constexpr std::string_view kExports = "exports";
inline constexpr std::string_view kLinkage = "linkage";
inline constexpr std::string_view kImportTable = "import table";
inline constexpr std::string_view kHeader = "header";
inline constexpr std::string_view kTree = "tree";
inline constexpr std::string_view kFailures = "failures";
inline constexpr std::string_view kMouseAreas = "mouse areas";
inline constexpr std::string_view kResources = "resources";
inline constexpr std::string_view kCallbacks = "callbacks";
inline constexpr std::string_view kLifecycle = "lifecycle";
inline constexpr std::string_view kEntry = "entry";
inline constexpr std::string_view kBudget = "budget";
}  // namespace rule

struct Finding {
  std::string family;  // one of rule::
  // "needle at 0x30002100 (list entry 0): scale values run both ways: 0, 300, 200"
  std::string text;
};

class Findings {
 public:
  // `on_add`, when given, hears of each finding as it is added, so that one
  // found before the check is cut short is not lost.
  explicit Findings(std::function<void(const Finding&)> on_add = {}) : on_add_(std::move(on_add)) {}

  // A finding whose text is "subject: problem".
  void Add(std::string_view family, std::string_view subject, std::string_view problem);
  // A finding whose text already names its subject, such as a routine's fault.
  void Add(std::string_view family, std::string_view text);

  const std::vector<Finding>& all() const { return all_; }

 private:
  std::function<void(const Finding&)> on_add_;
  std::vector<Finding> all_;
};

}  // namespace host
