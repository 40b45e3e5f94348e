// What a verb runs with: where its output goes, and the one place that
// writes its diagnostics. Every line of those names the tool and the verb,
// "gaugehost render: ...", or the tool alone, "gaugehost: ...", for what goes
// wrong before there is a verb.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "support/result.h"

namespace gaugehost {

// Exit statuses, from best to worst: a run with several inputs ends with the
// worst of theirs.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;  // check found faults
inline constexpr int kExitUnusable = 2;  // bad usage, unusable input or unwritable output

class VerbContext {
 public:
  // An empty `verb` speaks for the tool itself. `err_is_terminal`: standard
  // error is a terminal, where a line may be redrawn in place.
  VerbContext(std::string_view verb, std::ostream& out, std::ostream& err, bool err_is_terminal = false)
      : verb_(verb), out_(out), err_(err), err_is_terminal_(err_is_terminal) {}

  std::string_view verb() const { return verb_; }
  std::ostream& out() const { return out_; }
  // For code that writes lines of its own to standard error.
  std::ostream& err() const { return err_; }

  // Writes the error on one line, after the tool's and the verb's name, with
  // its control characters escaped; gives the exit status for it.
  [[nodiscard]] int Unusable(const support::Error& error) const;
  // "gaugehost render: warning: ...", on one line.
  void Warning(std::string_view text) const;
  // A line of news on standard error, after the tool's and the verb's name:
  // what a long-running verb says it does.
  void Note(std::string_view text) const;
  // A line of news redrawn in place of the one before it, on a terminal
  // only; EndProgress ends it.
  bool err_is_terminal() const { return err_is_terminal_; }
  void Progress(std::string_view text) const;
  void EndProgress() const;

  // The exit status of a verb that ended with `status`: the status for
  // unusable output, with its line, when what it wrote could not all be
  // written, so that a report cut short never passes for a whole one.
  [[nodiscard]] int Finished(int status) const;

 private:
  std::string Prefix() const;

  std::string verb_;
  std::ostream& out_;
  std::ostream& err_;
  bool err_is_terminal_;
};

}  // namespace gaugehost
