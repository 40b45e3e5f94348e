// Failure lists: each binding ties a host failure code to the element's
// reaction, 1 or 2, with a reserved zero word; a key appears once per list;
// the list ends with an all-zero entry and holds at least one binding (an
// element without failures names no list). That a list ends at all is the
// record walk's to report; the entries of a list without an end are mostly
// whatever lies after it, so they are not judged one by one.
#include <map>
#include <string>

#include "host/check/rules.h"
#include "host/common.h"

namespace host {

namespace {

// The host's failure codes are small numbers; a key beyond this is more
// likely an address or a stray word than a code.
constexpr uint32_t kMaxFailureKey = 0xFF;

void CheckBinding(const FailureBinding& binding, const std::string& entry, Findings& findings) {
  if (binding.failure_key > kMaxFailureKey) {
    findings.Add(rule::kFailures, entry,
                 "failure_key is " + Hex(binding.failure_key) + ", expected a host failure code of 1 to " +
                     std::to_string(kMaxFailureKey));
  }
  if (binding.failure_action != 1 && binding.failure_action != 2) {
    findings.Add(rule::kFailures, entry,
                 "failure_action is " + std::to_string(binding.failure_action) + ", expected 1 or 2");
  }
  if (binding.reserved != 0) {
    findings.Add(rule::kFailures, entry, "reserved word is " + HexWord(binding.reserved) + ", expected 0");
  }
}

void CheckList(const CheckContext& context, uint32_t address, const FailureListWalk& list, Findings& findings) {
  if (!list.end) return;
  const std::string subject = "failure list at " + context.module.At(address) + " (named by " + list.named_by + ")";
  if (list.bindings.empty()) {
    findings.Add(rule::kFailures, subject,
                 "holds no binding, expected at least one: an element without failures names no list");
  }
  std::map<uint32_t, size_t> first_entry_of_key;
  for (size_t i = 0; i < list.bindings.size(); ++i) {
    const std::string entry = subject + " entry " + std::to_string(i);
    CheckBinding(list.bindings[i], entry, findings);
    const auto [first, fresh] = first_entry_of_key.emplace(list.bindings[i].failure_key, i);
    if (!fresh) {
      findings.Add(rule::kFailures, entry,
                   "binds failure_key " + std::to_string(first->first) + " again (entry " +
                       std::to_string(first->second) + "), expected each key once");
    }
  }
  if (list.end->failure_action != 0 || list.end->reserved != 0) {
    findings.Add(rule::kFailures, subject,
                 "end entry holds failure_action " + std::to_string(list.end->failure_action) + " and reserved word " +
                     HexWord(list.end->reserved) + ", expected all three words 0");
  }
}

}  // namespace

void CheckFailureLists(const CheckContext& context, Findings& findings) {
  for (const auto& [address, list] : context.walk.failure_lists) CheckList(context, address, list, findings);
}

}  // namespace host
