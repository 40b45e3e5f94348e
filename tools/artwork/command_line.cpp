/*
 * Turns the argument list into Options in one pass from left to right. Options that take a value
 * read it through TakeValue, which moves the shared index past the value. The first bad argument
 * ends the parse with an error. After the loop the rules on combining options are checked, unless
 * help was asked for.
 */
#include "tools/artwork/command_line.h"

namespace artwork {
namespace {

// Takes the value of the option at `i`, which must be there, be neither
// empty nor another option, and come once.
support::Status TakeValue(std::span<const std::string_view> arguments, size_t& i, const char* what, std::string& value,
                          bool& given) {
  const std::string option(arguments[i]);
  // A following "--" argument is read as the next option, so "--label --out" reports that --label
  // needs a text. A value that begins with a single "-" is accepted.
  if (i + 1 == arguments.size() || arguments[i + 1].empty() || arguments[i + 1].starts_with("--"))
    return support::Error{option + " needs " + what};
  // A missing value is reported before a repeated option.
  if (given) return support::Error{option + " given twice"};
  // The pre-increment moves `i` onto the value, so the loop's own ++i then steps past it.
  value = arguments[++i];
  given = true;
  return support::Ok();
}

}  // namespace

support::Result<Options> ParseCommandLine(std::span<const std::string_view> arguments) {
  Options options;
  std::string out, blank_dial;
  bool have_out = false, have_blank_dial = false, have_label = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    support::Status taken = support::Ok();
    // Help does not stop the loop, so an unknown argument after it is still an error.
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--out") {
      taken = TakeValue(arguments, i, "a folder", out, have_out);
    } else if (argument == "--blank-dial") {
      taken = TakeValue(arguments, i, "a file", blank_dial, have_blank_dial);
    } else if (argument == "--label") {
      taken = TakeValue(arguments, i, "a text", options.label, have_label);
    } else if (argument.starts_with("-")) {
      return support::Error{"unknown option '" + std::string(argument) + "' (see --help)"};
    } else {
      return support::Error{"unexpected argument '" + std::string(argument) + "' (see --help)"};
    }
    if (!taken) return taken.error();
  }
  options.out = out;
  options.blank_dial = blank_dial;
  // Help returns before the combination checks, so "--help --out" passes.
  if (options.help) return options;
  if (have_out && (have_blank_dial || have_label)) return support::Error{"--out goes without --blank-dial and --label"};
  if (have_blank_dial != have_label) return support::Error{"--blank-dial and --label go together (see --help)"};
  // An empty argument list fails here.
  if (!have_out && !have_blank_dial) return support::Error{"missing --out DIR or --blank-dial FILE (see --help)"};
  return options;
}

}  // namespace artwork
