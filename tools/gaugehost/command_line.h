// The command line of gaugehost: `gaugehost VERB [ARGUMENTS]`, each verb with
// its own options, `--help` for the tool and each verb, `--version`.
#pragma once

#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "tools/gaugehost/verb_context.h"

namespace gaugehost {

struct OptionSpec {
  std::string_view name;        // "--json"
  std::string_view short_name;  // "-o", or empty
  std::string_view value_name;  // "FILE" for an option that takes a value, else empty
  bool repeatable = false;
  std::string_view help;
};

struct Invocation {
  std::vector<std::string> positionals;
  std::map<std::string, std::vector<std::string>, std::less<>> options;  // by long name

  bool Has(std::string_view option) const { return options.contains(option); }
  // The value of an option given once, or `otherwise`.
  std::string Value(std::string_view option, std::string otherwise = "") const;
  const std::vector<std::string>& Values(std::string_view option) const;
  // The arguments that read back as this invocation of `verb`, for a
  // program that hands them on: each option, then "--" and the positionals.
  std::vector<std::string> Arguments(const struct Verb& verb) const;
};

struct Verb {
  std::string_view name;
  std::string_view summary;      // one line for the tool's help
  std::string_view arguments;    // "MODULE.dll..." for the usage line
  std::string_view description;  // a paragraph for the verb's help
  std::vector<OptionSpec> options;
  size_t min_positionals;
  size_t max_positionals;  // SIZE_MAX: any number
  int (*run)(const Invocation& invocation, const VerbContext& context);
  // Whether it runs modules' code: their workers' fork server is then
  // started as the verb begins, to set itself up while the verb reads.
  bool runs_modules = false;
};

// The verbs, in the order the help lists them.
std::span<const Verb> Verbs();

// Reads a verb's arguments. The error is one line naming the argument at
// fault, for the verb's context to write.
support::Result<Invocation> ParseArguments(const Verb& verb, std::span<const std::string_view> arguments);

std::string ToolHelp();
std::string VerbHelp(const Verb& verb);
inline constexpr std::string_view kVersion = "gaugehost 1.0.0";

// Runs the tool: `arguments` excludes the program name.
int RunTool(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

}  // namespace gaugehost
