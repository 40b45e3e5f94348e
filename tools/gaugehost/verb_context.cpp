#include "tools/gaugehost/verb_context.h"

#include "support/printable.h"

namespace gaugehost {

int VerbContext::Unusable(const support::Error& error) const { return ReportUnusable(err_, verb_, error); }

int VerbContext::Finished(int status) const {
  // A verb that failed to write has said so already.
  if (status == kExitUnusable || out_.flush()) return status;
  return Unusable({"cannot write to standard output"});
}

int ReportUnusable(std::ostream& err, std::string_view verb, const support::Error& error) {
  err << "gaugehost" << (verb.empty() ? "" : " ") << verb << ": " << support::Printable(error.message) << "\n";
  return kExitUnusable;
}

}  // namespace gaugehost
