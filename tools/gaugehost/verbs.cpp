// The table of verbs, in the order the help lists them.
#include "tools/gaugehost/verbs.h"

#include <vector>

namespace gaugehost {

std::span<const Verb> Verbs() {
  static const std::vector<Verb> verbs = {
      InspectVerb(), CheckVerb(), RenderVerb(), PanelVerb(), ServeVerb(),
  };
  return verbs;
}

}  // namespace gaugehost
