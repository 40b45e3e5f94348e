// gaugehost serve as the tool's own program runs it: it becomes the program
// gaugehost-serve, which serves the panel in-process (see serve_panel.h).
// The process stays the same one, so whoever started gaugehost, and the
// signals it sends, reach the server.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "support/program_beside.h"
#include "tools/gaugehost/serve_panel.h"
#include "tools/gaugehost/verb_context.h"

namespace gaugehost {

int ServePanel(const ServeOptions& options, const VerbContext& context) {
  const auto program = support::ProgramBeside("gaugehost-serve");
  if (!program) return context.Unusable(program.error());
  std::vector<std::string> arguments = {"gaugehost", "serve"};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  context.out().flush();
  std::cout.flush();
  execv(program->c_str(), argv.data());
  return context.Unusable({"cannot start " + program->string() + ": " + std::strerror(errno)});
}

}  // namespace gaugehost
