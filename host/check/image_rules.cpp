// The image as Windows loads it. Pilots fly on Windows from 95 and NT 4.0
// onwards, whose loaders refuse a DLL that asks for a later version; and no
// page of a module is both written and run.
#include <string>

#include "host/check/rules.h"

namespace host {

namespace {

constexpr WindowsVersion kOldestWindows{4, 0};

std::string VersionText(WindowsVersion version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

void CheckVersion(std::string_view field, WindowsVersion asked, Findings& findings) {
  if (asked <= kOldestWindows) return;
  findings.Add(rule::kImage, field,
               "asks for Windows " + VersionText(asked) + ", which the loaders of older Windows refuse; expected " +
                   VersionText(kOldestWindows) + " or less");
}

}  // namespace

void CheckImage(const CheckContext& context, Findings& findings) {
  const PeHeaders& headers = context.module.image().headers();
  CheckVersion("operating system version", headers.os_version, findings);
  CheckVersion("subsystem version", headers.subsystem_version, findings);
  for (const Section& section : headers.sections) {
    if (section.writable() && section.executable()) {
      findings.Add(rule::kImage, "section " + section.name, "is both writable and executable");
    }
  }
}

}  // namespace host
