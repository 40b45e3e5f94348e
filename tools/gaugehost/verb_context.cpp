#include "tools/gaugehost/verb_context.h"

#include "support/printable.h"

namespace gaugehost {

int VerbContext::Unusable(const support::Error& error) const {
  Note(error.message);
  return kExitUnusable;
}

void VerbContext::Warning(std::string_view text) const { Note("warning: " + std::string(text)); }

std::string VerbContext::Prefix() const { return "gaugehost" + std::string(verb_.empty() ? "" : " ") + verb_ + ": "; }

void VerbContext::Note(std::string_view text) const { err_ << Prefix() << support::Printable(text) << std::endl; }

void VerbContext::Progress(std::string_view text) const {
  // Erased to the line's end: a shorter line leaves nothing of a longer one.
  err_ << "\r" << Prefix() << support::Printable(text) << "\x1b[K" << std::flush;
}

void VerbContext::EndProgress() const { err_ << std::endl; }

int VerbContext::Finished(int status) const {
  // A verb that failed to write has said so already.
  if (status == kExitUnusable || out_.flush()) return status;
  return Unusable({"cannot write to standard output"});
}

}  // namespace gaugehost
