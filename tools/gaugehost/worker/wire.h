// How the host and its workers put a module's records, states, findings and
// mouse areas into messages, and take them out again. Taking them out checks
// everything: a worker whose module broke out of the emulator may send
// anything, and what it sends is refused, never trusted.
#pragma once

#include <vector>

#include "host/check/finding.h"
#include "host/emu/emulator.h"
#include "host/gauge/gauge_driver.h"
#include "host/gauge/gauge_records.h"
#include "host/isolation/messages.h"

namespace gaugehost {

using host::Message;

Message BudgetMessage(const host::BudgetLimits& limits);
support::Result<host::BudgetLimits> BudgetFrom(const Message& message);

Message ReadingsMessage(std::span<const host::Reading> readings);
support::Result<std::vector<host::Reading>> ReadingsFrom(const Message& message);

Message RecordsMessage(const host::GaugeRecords& records);
support::Result<host::GaugeRecords> RecordsFrom(const Message& message);

Message StatesMessage(const std::vector<host::ElementState>& states);
// A gauge's states, one per moving element.
support::Result<std::vector<host::ElementState>> StatesFrom(const Message& message, size_t elements);

Message FindingMessage(const host::Finding& finding);
support::Result<host::Finding> FindingFrom(const Message& message);

Message MouseAreasMessage(uint32_t address, const std::vector<MouseArea>& entries);
struct MouseAreasOnTheWire {
  uint32_t address;
  std::vector<MouseArea> entries;
};
support::Result<MouseAreasOnTheWire> MouseAreasFrom(const Message& message);

// A message's text member, or an error when there is none.
support::Result<std::string> TextFrom(const Message& message, const char* key);

}  // namespace gaugehost
