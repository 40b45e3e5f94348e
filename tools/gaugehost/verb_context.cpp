#include "tools/gaugehost/verb_context.h"

#include "support/printable.h"

namespace gaugehost {

int VerbContext::Unusable(const support::Error& error) const { return ReportUnusable(err_, verb_, error); }

int ReportUnusable(std::ostream& err, std::string_view verb, const support::Error& error) {
  err << "gaugehost" << (verb.empty() ? "" : " ") << verb << ": " << support::Printable(error.message) << "\n";
  return kExitUnusable;
}

}  // namespace gaugehost
