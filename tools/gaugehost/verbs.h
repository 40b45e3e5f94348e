// The verbs of gaugehost, one file each.
#pragma once

#include "tools/gaugehost/command_line.h"

namespace gaugehost {
Verb InspectVerb();
Verb CheckVerb();
Verb RenderVerb();
Verb PanelVerb();
Verb ServeVerb();

}  // namespace gaugehost
