/*
 * Parses `gaugehost VERB [ARGUMENTS]`. RunTool handles the tool's own --help and --version, picks
 * the verb by name, and has ParseArguments sort the rest into positionals and options keyed by
 * long name, checking each option against the verb's specs and the positional count against its
 * bounds. Unknown names get a "did you mean" suggestion and a pointer to the matching help text.
 * Invocation can also write itself back out as an argument list for another program to read.
 */
#include "tools/gaugehost/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>

#include "host/session/gauge_session.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/nearest_name.h"
#include "tools/gaugehost/panel_file/panel_file.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

namespace {

// Every verb accepts --help without listing it among its options; FindOption and VerbHelp add it
// themselves.
const OptionSpec kHelpOption = {.name = "--help", .short_name = "-h", .help = "show this text"};

const OptionSpec* FindOption(const Verb& verb, std::string_view name) {
  if (name == kHelpOption.name || name == kHelpOption.short_name) return &kHelpOption;
  for (const OptionSpec& option : verb.options) {
    if (name == option.name || (!option.short_name.empty() && name == option.short_name)) return &option;
  }
  return nullptr;
}

const Verb* FindVerb(std::string_view name) {
  for (const Verb& verb : Verbs()) {
    if (verb.name == name) return &verb;
  }
  return nullptr;
}

// A lone "-" does not look like an option, so it is taken as a positional or as an option's value.
bool LooksLikeOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// "--name=value" as the name and the value; any other option as its name.
std::pair<std::string_view, std::optional<std::string_view>> SplitOption(std::string_view argument) {
  const size_t equals = argument.find('=');
  // Only long options split at "=": "--scale=2" gives "--scale" and "2", "--scale=" gives an empty
  // value, and "-o=x" stays whole and is looked up under that name.
  if (!argument.starts_with("--") || equals == std::string_view::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// An option of the verb is no value for the option before it: that one's
// value is missing.
bool IsOptionOf(const Verb& verb, std::string_view argument) {
  // So in "--out --json", "--out" is left without a value; an argument that merely looks like an
  // option, such as "-3" or an unknown "--foo", can still be taken as a value.
  return LooksLikeOption(argument) && FindOption(verb, SplitOption(argument).first) != nullptr;
}

// " (see 'gaugehost render --help')", or the tool's help for no verb.
std::string SeeHelp(std::string_view verb) {
  // With an empty verb this gives " (see 'gaugehost --help')".
  return " (see 'gaugehost " + std::string(verb) + (verb.empty() ? "" : " ") + "--help')";
}

// "unknown option '--scael'; did you mean '--scale'? (see ...)"
support::Error Unknown(std::string_view kind, std::string_view typed, std::span<const std::string_view> names,
                       std::string_view verb) {
  std::string message = "unknown " + std::string(kind) + " '" + std::string(typed) + "'";
  if (auto nearest = NearestName(typed, names)) message += "; did you mean '" + std::string(*nearest) + "'?";
  return {message + SeeHelp(verb)};
}

support::Error UnknownOption(const Verb& verb, std::string_view typed) {
  // --help comes first among the candidates offered for a near miss.
  std::vector<std::string_view> names = {kHelpOption.name};
  for (const OptionSpec& option : verb.options) names.push_back(option.name);
  return Unknown("option", typed, names, verb.name);
}

// What the tool takes in place of a verb.
constexpr std::string_view kToolOptions[] = {"--help", "--version"};

support::Error UnknownVerb(std::string_view typed) {
  // A mistyped tool option such as "--vresion" is matched only against --help and --version, never
  // against verb names.
  if (LooksLikeOption(typed)) return Unknown("option", typed, kToolOptions, "");
  std::vector<std::string_view> names;
  for (const Verb& verb : Verbs()) names.push_back(verb.name);
  return Unknown("verb", typed, names, "");
}

}  // namespace

std::string Invocation::Value(std::string_view option, std::string otherwise) const {
  auto it = options.find(option);
  // When an option was given more than once, the last value is the one returned.
  return it == options.end() || it->second.empty() ? otherwise : it->second.back();
}

// Options come out in the map's order, sorted by name rather than in the order typed. A flag is
// written bare, and an option with a value as "name=value", so an empty value survives as "name=".
// The "--" keeps positionals that start with "-" from being read as options.
std::vector<std::string> Invocation::Arguments(const Verb& verb) const {
  std::vector<std::string> arguments;
  for (const auto& [name, values] : options) {
    const OptionSpec* option = FindOption(verb, name);
    for (const std::string& value : values) {
      arguments.push_back(option && option->value_name.empty() ? name : name + "=" + value);
    }
  }
  arguments.push_back("--");
  arguments.insert(arguments.end(), positionals.begin(), positionals.end());
  return arguments;
}

const std::vector<std::string>& Invocation::Values(std::string_view option) const {
  // The static empty vector gives a reference that outlives the call when the option is absent.
  static const std::vector<std::string> none;
  auto it = options.find(option);
  return it == options.end() ? none : it->second;
}

support::Result<Invocation> ParseArguments(const Verb& verb, std::span<const std::string_view> arguments) {
  Invocation invocation;
  bool only_positionals = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // After "--", or for any argument not shaped like an option, the argument becomes a
    // positional, so options and positionals can be interleaved.
    if (only_positionals || !LooksLikeOption(argument)) {
      invocation.positionals.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      only_positionals = true;
      continue;
    }
    const auto [name, inline_value] = SplitOption(argument);
    const OptionSpec* option = FindOption(verb, name);
    if (!option) return UnknownOption(verb, name);
    std::string value;
    if (option->value_name.empty()) {
      // A flag given an inline value, such as "--help=1", is refused rather than ignored.
      if (inline_value) return support::Error{"option '" + std::string(name) + "' takes no value"};
    } else if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < arguments.size() && !IsOptionOf(verb, arguments[i + 1])) {
      value = arguments[++i];
    } else {
      return support::Error{"option '" + std::string(name) + "' needs a value (" + std::string(option->value_name) +
                            ")"};
    }
    // Stored under the long name even when the short name was typed, so Has, Value and Values need
    // only the long name.
    std::vector<std::string>& values = invocation.options[std::string(option->name)];
    // A flag given twice is caught as well: its stored value is empty, but the vector holding it
    // is not.
    if (!values.empty() && !option->repeatable) {
      return support::Error{"option '" + std::string(option->name) + "' given twice"};
    }
    values.push_back(std::move(value));
  }
  // With --help the positional count is not checked, so "gaugehost check --help" works without
  // naming any module.
  if (invocation.Has(kHelpOption.name)) return invocation;
  const size_t count = invocation.positionals.size();
  // For example, check with no modules gives "expected MODULE.dll..., got 0 arguments" plus the
  // help pointer.
  if (count < verb.min_positionals || count > verb.max_positionals) {
    return support::Error{"expected " + std::string(verb.arguments) + ", got " + std::to_string(count) +
                          (count == 1 ? " argument" : " arguments") + SeeHelp(verb.name)};
  }
  return invocation;
}

std::string ToolHelp() {
  std::ostringstream text;
  text << "usage: gaugehost VERB [ARGUMENTS]\n"
          "Loads gauge modules into an emulated panel host to inspect, check and render them.\n\n"
          "verbs:\n";
  for (const Verb& verb : Verbs()) {
    // Pads each name to a 10-column field: "check" gets 5 spaces, and a name of 9 or more
    // characters still gets 1 space.
    text << "  " << verb.name << std::string(10 - std::min<size_t>(verb.name.size(), 9), ' ') << verb.summary << "\n";
  }
  text << "\n  --help     show this text; 'gaugehost VERB --help' shows a verb's\n"
          "  --version  show the version\n\n"
          "Every verb shows a module's addresses at its preferred base, where its file places them,\n"
          "wherever the module was laid out to run.\n\n"
          "exit status: 0 done, 1 check found faults, 2 bad usage, unusable input or unwritable output\n";
  return text.str();
}

std::string VerbHelp(const Verb& verb) {
  std::ostringstream text;
  text << "usage: gaugehost " << verb.name << " " << verb.arguments << "\n" << verb.description << "\n";
  // A copy, so that kHelpOption can be appended without touching the verb.
  std::vector<OptionSpec> options = verb.options;
  options.push_back(kHelpOption);
  text << "\noptions:\n";
  for (const OptionSpec& option : options) {
    std::ostringstream left;
    left << "  " << option.name;
    if (!option.short_name.empty()) left << ", " << option.short_name;
    if (!option.value_name.empty()) left << " " << option.value_name;
    const std::string column = left.str();
    // Help text starts at column 26; a left column of 26 or more characters is followed by just
    // two spaces.
    text << column << std::string(column.size() < 26 ? 26 - column.size() : 2, ' ') << option.help
         << (option.repeatable ? " (may be repeated)" : "") << "\n";
  }
  return text.str();
}

int RunTool(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
  const VerbContext tool("", out, err);
  // A bare "gaugehost" with no verb is a usage error.
  if (arguments.empty()) return tool.Unusable({"no verb given" + SeeHelp("")});
  const std::string_view first = arguments[0];
  if (first == "--help" || first == "-h") {
    out << ToolHelp();
    return tool.Finished(kExitOk);
  }
  if (first == "--version") {
    out << kVersion << "\n";
    return tool.Finished(kExitOk);
  }
  const Verb* verb = FindVerb(first);
  if (!verb) return tool.Unusable(UnknownVerb(first));
  // The last argument is true only when err is std::cerr and standard error is a terminal.
  const VerbContext context(verb->name, out, err, &err == &std::cerr && isatty(STDERR_FILENO));
  auto invocation = ParseArguments(*verb, arguments.subspan(1));
  if (!invocation) return context.Unusable(invocation.error());
  if (invocation->Has(kHelpOption.name)) {
    out << VerbHelp(*verb);
    return context.Finished(kExitOk);
  }
  // Its workers, within the limits of the budget it was given.
  if (auto budget = ReadBudgetOptions(*invocation); verb->runs_modules && budget) {
    const auto& modules = invocation->positionals;
    StartWorkersAhead(host::LimitsFor(*budget, false),
                      modules.size() > 1 || std::any_of(modules.begin(), modules.end(), IsPanelFilePath));
  }
  return context.Finished(verb->run(*invocation, context));
}

}  // namespace gaugehost
