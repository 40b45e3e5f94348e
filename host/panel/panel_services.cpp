/*
 * Builds the emulated panel service table, in which every slot holds a trap address in the
 * emulator; the table reaches host memory in one write. Known services record the call with its
 * arguments and return result_. InstallElements also stores the image record's address in the root
 * element. Any other slot fails the call. Each trap captures a raw pointer to its PanelServices,
 * so that object must outlive the module's calls through the table.
 */
#include "host/panel/panel_services.h"

#include <array>

#include "framework/elements.h"
#include "host/common.h"

namespace host {

namespace {

struct ServiceSignature {
  PanelService service;
  const char* name;
  int argument_count;
};

// Slots are matched by each service's numeric value, not by their place in this array.
// argument_count is how many arguments the trap is registered with and records.
constexpr std::array<ServiceSignature, 10> kServices = {{
    {PanelService::QueryElements, "QueryElements", 1},
    {PanelService::InstallElements, "InstallElements", 2},
    {PanelService::InitializeElements, "InitializeElements", 1},
    {PanelService::UpdateElements, "UpdateElements", 1},
    {PanelService::GenerateElements, "GenerateElements", 2},
    {PanelService::DrawElements, "DrawElements", 1},
    {PanelService::KillElements, "KillElements", 1},
    {PanelService::InstallMouseAreas, "InstallMouseAreas", 3},
    {PanelService::RegisterMouseAreas, "RegisterMouseAreas", 2},
    {PanelService::UnregisterMouseAreas, "UnregisterMouseAreas", 2},
}};

// After the service table, the record the host keeps for an installed
// gauge's image.
constexpr uint32_t kImageRecordOffset = 0x400;

// A linear search over the ten entries; a slot with no entry gives nullptr.
const ServiceSignature* Find(uint32_t slot) {
  for (const auto& signature : kServices) {
    if (static_cast<uint32_t>(signature.service) == slot) return &signature;
  }
  return nullptr;
}

}  // namespace

std::string ServiceName(PanelService service) {
  const ServiceSignature* signature = Find(static_cast<uint32_t>(service));
  // An unknown service reads as "slot" and its number, as in "slot 12".
  return signature ? signature->name : "slot " + std::to_string(static_cast<uint32_t>(service));
}

PanelServices::PanelServices(Emulator& emulator, uint32_t table_address)
    : emulator_(emulator), table_address_(table_address), image_record_address_(table_address + kImageRecordOffset) {}

Result<std::unique_ptr<PanelServices>> PanelServices::Create(Emulator& emulator, uint32_t table_address) {
  // The object is built before the traps so that each trap can capture its address; moving the
  // unique_ptr later leaves that address unchanged.
  std::unique_ptr<PanelServices> services(new PanelServices(emulator, table_address));
  PanelServiceTable table{};
  // Every slot gets a trap, so no slot of the zeroed table is left at 0.
  for (uint32_t slot = 0; slot < kPanelServiceSlots; ++slot) {
    const ServiceSignature* signature = Find(slot);
    PanelServices* self = services.get();
    if (!signature) {
      table.slot[slot].raw =
          emulator.AddTrap("panel service slot " + std::to_string(slot), 0, [slot](TrapFrame& frame) {
            frame.Fail("called panel service slot " + std::to_string(slot) + ", which no gauge uses");
          });
    } else if (signature->service == PanelService::InstallElements) {
      table.slot[slot].raw =
          emulator.AddTrap(signature->name, 2, [self](TrapFrame& frame) { self->InstallElements(frame); });
    } else {
      table.slot[slot].raw = emulator.AddTrap(
          signature->name, signature->argument_count,
          [self, signature](TrapFrame& frame) { self->Record(signature->service, frame, signature->argument_count); });
    }
  }
  // One write: each write into the host's read-only memory is slow.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&table);
  if (auto status = emulator.Write(table_address, {bytes, sizeof table}); !status) return status.error();
  return services;
}

void PanelServices::Record(PanelService service, TrapFrame& frame, int argument_count) {
  // Past kMaxRecordedCalls only the counter grows, so endless calls use fixed memory. The result
  // is set in either case.
  if (calls_.size() < kMaxRecordedCalls) {
    ServiceCall call{service, {}};
    for (int i = 0; i < argument_count; ++i) call.arguments.push_back(frame.Argument(i));
    calls_.push_back(std::move(call));
  } else {
    ++unrecorded_calls_;
  }
  frame.SetResult(result_);
}

// The host installs the tree and keeps its own record of the gauge's image,
// whose address it leaves in the root element's first host-owned word.
void PanelServices::InstallElements(TrapFrame& frame) {
  Record(PanelService::InstallElements, frame, 2);
  const uint32_t root = frame.Argument(0);
  // The word lies inside the root element, at host_owned's offset within StaticImageElement.
  const uint32_t image_word = root + offsetof(StaticImageElement, host_owned);
  // The module must be allowed to write the word before anything is written, so a root in host or
  // read-only memory fails the call. The || stops at the first failing step.
  if (!emulator_.ModuleMayWrite(image_word, 4) || !emulator_.WriteWord(image_word, image_record_address_)) {
    frame.Fail("InstallElements was handed the root element " + emulator_.AddressText(root) +
               ", whose host-owned word at " + emulator_.AddressText(image_word) +
               " is not writable memory of the module");
  }
}

}  // namespace host
