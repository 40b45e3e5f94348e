// The tree rules for a needle's own fields: its host variable, its tip, its
// scale table and its turning rate.
#pragma once

#include <string>

#include "host/check/check_context.h"
#include "host/model/finding.h"

namespace host {

void CheckNeedle(const CheckContext& context, const MovingElement& needle, const std::string& subject,
                 Findings& findings);

}  // namespace host
