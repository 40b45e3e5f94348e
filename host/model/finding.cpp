/*
 * Both forms of Add end in the text form, which stores the finding and then tells the listener.
 */
#include "host/model/finding.h"

namespace host {

void Findings::Add(std::string_view family, std::string_view subject, std::string_view problem) {
  Add(family, std::string(subject) + ": " + std::string(problem));
}

void Findings::Add(std::string_view family, std::string_view text) {
  all_.push_back({std::string(family), std::string(text)});
  if (on_add_) on_add_(all_.back());
}

}  // namespace host
