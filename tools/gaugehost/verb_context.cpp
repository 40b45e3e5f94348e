#include "tools/gaugehost/verb_context.h"

#include "support/printable.h"

namespace gaugehost {

int VerbContext::Unusable(const support::Error& error) const {
  Note(error.message);
  return kExitUnusable;
}

void VerbContext::Warning(std::string_view text) const { Note("warning: " + std::string(text)); }

void VerbContext::Note(std::string_view text) const {
  err_ << "gaugehost" << (verb_.empty() ? "" : " ") << verb_ << ": " << support::Printable(text) << std::endl;
}

int VerbContext::Finished(int status) const {
  // A verb that failed to write has said so already.
  if (status == kExitUnusable || out_.flush()) return status;
  return Unusable({"cannot write to standard output"});
}

}  // namespace gaugehost
