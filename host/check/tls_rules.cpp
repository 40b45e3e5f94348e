// TLS callbacks: routines that Windows runs as it loads a library, before
// its entry routine, and again as each thread starts and ends. A gauge
// module runs no code at load (its records are constant data), and neither
// this host's loader nor any of its verbs runs them; a check that ran them
// would vouch for a call no host here makes, with a thread environment it
// does not build. So a module that has any gets a finding for each, unrun:
// what it would do on Windows is unknown, and no gauge needs one.
#include <string>

#include "host/check/rules.h"

namespace host {

namespace {

// A hostile file may list a callback in every word it has: the findings
// name this many and count the rest.
constexpr size_t kMostNamed = 8;

}  // namespace

void CheckTlsCallbacks(const CheckContext& context, Findings& findings) {
  const ModuleUnderCheck& module = context.module;
  const std::vector<uint32_t>& callbacks = module.image().tls_callbacks();
  for (size_t i = 0; i < callbacks.size() && i < kMostNamed; ++i) {
    findings.Add(rule::kEntry, module.RoutineText("TLS callback " + std::to_string(i), module.base() + callbacks[i]),
                 "Windows runs it as it loads the module, before the library entry routine, which no host here "
                 "does; expected none: a gauge module runs no code at load");
  }
  if (callbacks.size() > kMostNamed) {
    findings.Add(rule::kEntry, "TLS callbacks",
                 std::to_string(callbacks.size() - kMostNamed) + " more after those named; expected none");
  }
}

}  // namespace host
