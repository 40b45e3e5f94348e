// GaugeHeader: the header version, the gauge's name as zero-ended ASCII text,
// the seven lifecycle routines, the reserved words and a positive default
// size. What the routines do is the lifecycle rules' to check.
#include <string>

#include "host/check/lifecycle_routines.h"
#include "host/check/rules.h"
#include "host/check/zero_fields.h"
#include "host/common.h"

namespace host {

namespace {

constexpr ZeroField kReserved[] = {
    {"reserved word", offsetof(GaugeHeader, reserved10), 4},
    {"reserved word", offsetof(GaugeHeader, reserved), sizeof(GaugeHeader::reserved)},
};

std::optional<std::string> WhyNotAsciiName(const std::string& name) {
  if (name.empty()) return "is empty, expected the gauge's name";
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte > 0x7E) {
      return "holds byte " + Hex(byte) + " at offset " + std::to_string(i) + ", expected printable ASCII text";
    }
  }
  return std::nullopt;
}

// The walk has said why a name it could not read is missing.
void CheckName(const CheckContext& context, const std::string& subject, Findings& findings) {
  const std::optional<std::string>& name = context.walk.gauge_name;
  if (!name) return;
  if (auto why = WhyNotAsciiName(*name)) findings.Add(rule::kHeader, subject, "gauge_name \"" + *name + "\" " + *why);
}

}  // namespace

void CheckHeader(const CheckContext& context, Findings& findings) {
  if (!context.walk.header) return;
  const GaugeHeader& header = *context.walk.header;
  const std::string subject = "GaugeHeader at " + context.module.At(context.walk.header_address);
  if (header.header_version != kHeaderVersion) {
    findings.Add(
        rule::kHeader, subject,
        "header_version is " + std::to_string(header.header_version) + ", expected " + std::to_string(kHeaderVersion));
  }
  CheckName(context, subject, findings);
  for (const LifecycleRoutineField& routine : kLifecycleRoutines) {
    if (auto why = context.module.WhyNotCode(routine.address(header))) {
      findings.Add(rule::kHeader, subject,
                   std::string(routine.field) + " " + *why + ", expected a routine of the module");
    }
  }
  ExpectZero(header, kReserved, rule::kHeader, subject, findings);
  if (header.default_size_mm <= 0) {
    findings.Add(
        rule::kHeader, subject,
        "default_size_mm is " + std::to_string(header.default_size_mm) + ", expected a positive size in millimetres");
  }
}

}  // namespace host
