// gaugehost check MODULE.dll...: the conformance check of gauge modules.
#include <algorithm>
#include <ostream>

#include "host/session/gauge_session.h"
#include "support/in_parallel.h"
#include "support/printable.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/verbs.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

namespace {

// Prints "PATH: clean", or a count line followed by one indented "[family] text" line per finding;
// the path and each text are passed through Printable first.
void PrintFindings(const std::string& path, const std::vector<host::Finding>& findings, std::ostream& out) {
  const std::string shown = support::Printable(path);
  if (findings.empty()) {
    out << shown << ": clean\n";
    return;
  }
  out << shown << ": " << findings.size() << (findings.size() == 1 ? " finding\n" : " findings\n");
  for (const host::Finding& finding : findings) {
    out << "  [" << finding.family << "] " << support::Printable(finding.text) << "\n";
  }
}

// Checks every module with the one budget read from the options; the exit status is the largest
// status any module produced.
int RunCheck(const Invocation& invocation, const VerbContext& context) {
  auto budget = ReadBudgetOptions(invocation);
  // A bad budget option stops the verb before any module file is read.
  if (!budget) return context.Unusable(budget.error());
  int status = kExitOk;
  // Each module is checked in its own worker, the workers at once; each
  // module's lines are printed in the order given, as soon as it and those
  // before it are done.
  const std::vector<std::string>& paths = invocation.positionals;
  // Only reads the paths and the budget; every write to status happens in print.
  auto check = [&](size_t i) -> support::Result<std::vector<host::Finding>> {
    auto file = host::ReadModuleFile(paths[i]);
    if (!file) return file.error();
    return host::CheckBehindLink(WorkerLinks(), *file, *budget);
  };
  auto print = [&](size_t i, const support::Result<std::vector<host::Finding>>& findings) {
    // A file that cannot be read or checked is reported through Unusable, and the run goes on with
    // the next module.
    if (!findings) {
      status = std::max(status, context.Unusable(findings.error()));
      return;
    }
    PrintFindings(paths[i], *findings, context.out());
    // Flushed per module so a long run shows each result as it arrives rather than all at the end.
    context.out().flush();
    // Because std::max is used, once any module has raised the status, later clean modules cannot
    // lower it.
    status = std::max(status, findings->empty() ? kExitOk : kExitFindings);
  };
  support::InParallelInOrder(paths.size(), check, print);
  return status;
}

}  // namespace

// With min_positionals 1 and max_positionals SIZE_MAX, the verb takes one module or more.
Verb CheckVerb() {
  return {
      .name = "check",
      .summary = "check modules against the record formats and the routines' contracts",
      .arguments = "MODULE.dll...",
      .description =
          "Loads each module into the emulated host and checks it, whoever built it: its exports and\n"
          "imports, Linkage, ImportTable, the gauge header, the element tree and the needles' scales,\n"
          "the failure lists, the mouse areas, the bitmap and version resources, the library entry and\n"
          "module routines, the seven lifecycle routines and the service calls they make, and the value\n"
          "callbacks over a sweep of edge values. Prints each module's findings, or that it is clean,\n"
          "and goes on with the next module whatever happened.\n\n"
          "exit status: 0 all clean, 1 a module has findings, 2 a file is unusable (missing, unreadable,\n"
          "not a 32-bit PE library, or without the Linkage and ImportTable exports)",
      .options = {kBlockBudgetOption, kTimeBudgetOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = RunCheck,
      .runs_modules = true,
  };
}

}  // namespace gaugehost
