// The value callbacks, each on a host of its own, over a sweep of edge
// values (NaN, the infinities, zeros, the limits and their neighbours, values
// far outside), each under the x87 control word of a 32-bit Windows process
// and under the unit's own default. For every value the host stores the
// reading into the callback's `value` first, as it does before every call.
// A callback removes its argument, leaves its result and nothing else on the
// x87 stack, keeps the caller's registers, calls no service, writes nothing
// but its own `value`, and gives the same bits under both control words; a
// needle's callback returns a value within its scale's first and last
// values, the x callback of a moving image one within min_x and max_x.
// Each kind of fault is reported once per callback, with the first value
// that showed it; a callback that faults is not called again.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/check/routine_run.h"
#include "host/check/rules.h"
#include "host/check/value_text.h"
#include "host/common.h"

namespace host {

namespace {

constexpr uint32_t kArgumentBytes = 4;
constexpr uint16_t kControlWords[] = {kControlWord53Bit, kControlWord64Bit};

struct CallbackUnderCheck {
  std::string name;  // "needle at 0x30002100 (list entry 0), value_callback"
  uint32_t routine;
  uint32_t variable;  // its HostVariable
  double low, high;   // the range its results keep to, and around which the sweep clusters
  std::string range;  // "its scale's first to last value", or empty when results are free
};

// The two limits, the lower first. By value: a record keeps the module's
// 4-byte packing, so its doubles may lie where no reference to a double may
// bind.
std::pair<double, double> Ordered(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

std::vector<CallbackUnderCheck> CallbacksOf(const CheckContext& context) {
  std::vector<CallbackUnderCheck> callbacks;
  for (const ListedElement& listed : context.walk.moving) {
    const std::string name = ElementText(context.module.records(), listed);
    const MovingElement& element = listed.element;
    if (const NeedleElement* needle = element.needle(); needle && needle->value_callback.raw != 0) {
      // A scale the walk could not read leaves the results unjudged.
      const bool scaled = !element.scale.empty();
      const double first = scaled ? element.scale.front().value : 0, last = scaled ? element.scale.back().value : 0;
      callbacks.push_back({name + ", value_callback", needle->value_callback.raw,
                           element.address + static_cast<uint32_t>(offsetof(NeedleElement, source)),
                           std::min(first, last), std::max(first, last),
                           scaled ? "its scale's first to last value" : ""});
    } else if (const MovingImageElement* image = element.image()) {
      if (image->callback_x.raw != 0) {
        const auto [low, high] = Ordered(image->min_x, image->max_x);
        callbacks.push_back({name + ", callback_x", image->callback_x.raw,
                             element.address + static_cast<uint32_t>(offsetof(MovingImageElement, source_x)), low, high,
                             "min_x to max_x"});
      }
      // The host places the y value within its limits itself; its callback's result is free.
      if (image->callback_y.raw != 0) {
        const auto [low, high] = Ordered(image->min_y, image->max_y);
        callbacks.push_back({name + ", callback_y", image->callback_y.raw,
                             element.address + static_cast<uint32_t>(offsetof(MovingImageElement, source_y)), low, high,
                             ""});
      }
    }
  }
  return callbacks;
}

std::vector<double> EdgeValues(double low, double high) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const double span = std::isfinite(high - low) ? high - low : 0;
  std::vector<double> values = {
      kNaN,   -kNaN,          kInfinity,           -kInfinity,          0.0, -0.0, kTiny, -kTiny, kMax, -kMax, 1e300,
      -1e300, low + span / 2, low - 10 * span - 1, high + 10 * span + 1};
  for (double limit : {low, high}) {
    values.insert(values.end(), {limit, std::nextafter(limit, -kInfinity), std::nextafter(limit, kInfinity)});
  }
  return values;
}

// What one call gave back, bit for bit.
struct Outcome {
  uint64_t result;
  uint64_t value_after;
  bool operator==(const Outcome&) const = default;
};

class CallbackSweep {
 public:
  CallbackSweep(const ModuleUnderCheck& module, const CallbackUnderCheck& callback, ModuleHost& host,
                Findings& findings)
      : module_(module),
        callback_(callback),
        host_(host),
        findings_(findings),
        subject_(module.RoutineText(callback.name, callback.routine)) {}

  // Runs every value under both control words; stops at a fault.
  void Run() {
    for (double value : EdgeValues(callback_.low, callback_.high)) {
      std::vector<Outcome> outcomes;
      for (uint16_t control_word : kControlWords) {
        auto outcome = Call(value, control_word);
        if (!outcome) return;
        outcomes.push_back(*outcome);
      }
      if (outcomes[0] != outcomes[1]) ReportControlWordDifference(value, outcomes);
    }
  }

 private:
  uint32_t value_address() const { return callback_.variable + offsetof(HostVariable, value); }

  void Report(const std::string& kind, const std::string& problem) {
    if (reported_.insert(kind).second) findings_.Add(rule::kCallbacks, subject_, problem);
  }

  std::optional<Outcome> Call(double value, uint16_t control_word) {
    if (auto stored = host_.emulator().WriteDouble(value_address(), value); !stored) {
      findings_.Add(rule::kCallbacks, subject_, "cannot store a reading into its value: " + stored.error().message);
      return std::nullopt;
    }
    const uint32_t arguments[] = {callback_.variable};
    auto run = RunRoutine(module_, host_, callback_.routine, arguments, callback_.name, control_word);
    const std::string given = "given " + ShortestNumber(value);
    if (!run) {
      findings_.Add(rule::kCallbacks, run.error().message + " (" + given + ")");
      return std::nullopt;
    }
    // A callback too slow for a host is reported once, and not run on.
    if (auto slow = TooSlow(run->result)) {
      Report("slow", given + ", " + *slow);
      return std::nullopt;
    }
    for (const ConventionFault& fault : ConventionFaults(host_.emulator(), run->result, kArgumentBytes, 1)) {
      Report(fault.kind, given + ", " + fault.text);
    }
    CheckResult(run->result.st0_double, given);
    CheckWrites(run->writes, given);
    if (!run->calls.empty())
      Report("calls",
             given + ", called " + CallsText(module_, run->calls, run->unrecorded_calls) + ", expected no call");
    auto after = host_.emulator().ReadDouble(value_address());
    return Outcome{std::bit_cast<uint64_t>(run->result.st0_double), after ? std::bit_cast<uint64_t>(*after) : 0};
  }

  void CheckResult(double result, const std::string& given) {
    if (callback_.range.empty() || (result >= callback_.low && result <= callback_.high)) return;
    Report("range", given + ", returned " + ShortestNumber(result) + ", expected " + ShortestNumber(callback_.low) +
                        " to " + ShortestNumber(callback_.high) + " (" + callback_.range + ")");
  }

  void CheckWrites(const std::vector<MemoryWrite>& writes, const std::string& given) {
    const uint64_t begin = value_address(), end = begin + sizeof(double);
    for (const MemoryWrite& write : writes) {
      if (write.address >= begin && uint64_t{write.address} + write.size <= end) continue;
      Report("writes", given + ", " + WriteText(module_, write) + ", expected it to write nothing but its value at " +
                           module_.At(begin));
      return;
    }
  }

  void ReportControlWordDifference(double value, const std::vector<Outcome>& outcomes) {
    const auto text = [](const Outcome& outcome) {
      return "result " + ShortestNumber(std::bit_cast<double>(outcome.result)) + " and value " +
             ShortestNumber(std::bit_cast<double>(outcome.value_after));
    };
    Report("control word", "given " + ShortestNumber(value) + ", left " + text(outcomes[0]) +
                               " under x87 control word " + Hex(kControlWords[0]) + " but " + text(outcomes[1]) +
                               " under " + Hex(kControlWords[1]) + ", expected the same bits");
  }

  const ModuleUnderCheck& module_;
  const CallbackUnderCheck& callback_;
  ModuleHost& host_;
  Findings& findings_;
  const std::string subject_;
  std::set<std::string> reported_;
};

void CheckCallback(const ModuleUnderCheck& module, const CallbackUnderCheck& callback, Findings& findings) {
  const std::string subject = module.RoutineText(callback.name, callback.routine);
  if (auto why = module.WhyNotCode(callback.routine)) {
    findings.Add(rule::kCallbacks, subject, *why + ", expected a routine of the module");
    return;
  }
  auto host = module.FreshHost(true);
  if (!host) {
    findings.Add(rule::kCallbacks, subject, host.error().message);
    return;
  }
  CallbackSweep(module, callback, **host, findings).Run();
}

}  // namespace

void CheckCallbacks(const CheckContext& context, Findings& findings) {
  for (const CallbackUnderCheck& callback : CallbacksOf(context)) CheckCallback(context.module, callback, findings);
}

}  // namespace host
