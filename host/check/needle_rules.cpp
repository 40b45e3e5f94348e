// A needle's scale table ties values to dial points: it has at least two
// entries (and no more than a scale can hold), its values run strictly one
// way, up or down, and its points lie on the dial. The host turns the needle
// by a positive number of degrees per update at most.
#include "host/check/needle_rules.h"

#include <cmath>
#include <vector>

#include "host/check/value_text.h"
#include "host/check/zero_fields.h"
#include "host/common.h"
#include "host/model/gauge_records.h"

namespace host {

namespace {

constexpr ZeroField kNeedleZero[] = {
    {"source host-owned field", offsetof(NeedleElement, source) + offsetof(HostVariable, value_ptr),
     sizeof(HostVariable) - offsetof(HostVariable, value_ptr)},
    {"reserved word", offsetof(NeedleElement, reserved), sizeof(NeedleElement::reserved)},
    {"host-owned word", offsetof(NeedleElement, host_owned), sizeof(NeedleElement::host_owned)},
};

constexpr ZeroField kScalePointZero[] = {{"degrees (host-owned)", offsetof(ScalePoint, degrees), 8}};

std::string ValuesText(const std::vector<ScalePoint>& scale) {
  std::string text;
  for (const ScalePoint& point : scale) text += (text.empty() ? "" : ", ") + ShortestNumber(point.value);
  return text;
}

// Which ways the values go from one entry to the next.
struct Steps {
  bool up = false;
  bool down = false;
  bool level = false;  // equal neighbours, or a NaN that compares with nothing
};

Steps StepsOf(const std::vector<ScalePoint>& scale) {
  Steps steps;
  for (size_t i = 1; i < scale.size(); ++i) {
    const double before = scale[i - 1].value, after = scale[i].value;
    if (after > before)
      steps.up = true;
    else if (after < before)
      steps.down = true;
    else
      steps.level = true;
  }
  return steps;
}

void CheckScaleValues(const std::vector<ScalePoint>& scale, const std::string& subject, Findings& findings) {
  const Steps steps = StepsOf(scale);
  if (steps.up && steps.down) {
    findings.Add(rule::kTree, subject, "scale values run both ways: " + ValuesText(scale));
  } else if (steps.level) {
    findings.Add(rule::kTree, subject, "scale values do not run strictly one way: " + ValuesText(scale));
  }
}

void CheckScalePoints(const CheckContext& context, const std::vector<ScalePoint>& scale, const std::string& subject,
                      Findings& findings) {
  const std::optional<PictureSize> dial = context.Dial();
  for (size_t i = 0; i < scale.size(); ++i) {
    const std::string entry = subject + " scale entry " + std::to_string(i);
    if (dial && !dial->Holds(scale[i].point)) {
      findings.Add(rule::kTree, entry,
                   "point " + PointText(scale[i].point) + " lies outside the " + dial->Text() + " dial");
    }
    ExpectZero(scale[i], kScalePointZero, rule::kTree, entry, findings);
  }
}

void CheckScale(const CheckContext& context, const MovingElement& needle, const std::string& subject,
                Findings& findings) {
  // The walk leaves a scale it could not read empty, and has said why.
  if (needle.scale.empty()) return;
  CheckScaleValues(needle.scale, subject, findings);
  CheckScalePoints(context, needle.scale, subject, findings);
}

}  // namespace

void CheckNeedle(const CheckContext& context, const MovingElement& needle, const std::string& subject,
                 Findings& findings) {
  const NeedleElement& record = *needle.needle();
  ExpectZero(record, kNeedleZero, rule::kTree, subject, findings);
  if (auto picture = context.Picture(record.header.resource_id); picture && !picture->Holds(record.needle_tip)) {
    findings.Add(rule::kTree, subject,
                 "needle_tip " + PointText(record.needle_tip) + " lies outside its " + picture->Text() + " picture " +
                     Hex(record.header.resource_id));
  }
  CheckScale(context, needle, subject, findings);
  if (record.max_degrees_per_tick <= 0) {
    findings.Add(rule::kTree, subject,
                 "max_degrees_per_tick is " + std::to_string(record.max_degrees_per_tick) +
                     ", expected a positive number of degrees");
  }
}

}  // namespace host
