// The host's panel services as the emulated host provides them: a service
// table in host memory whose slots are trap addresses. Every call is recorded
// with its arguments; the services do what the module relies on a host doing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/panel_services.h"
#include "host/emu/emulator.h"
#include "host/result.h"

namespace host {

struct ServiceCall {
  PanelService service;
  std::vector<uint32_t> arguments;
  friend bool operator==(const ServiceCall&, const ServiceCall&) = default;
};

std::string ServiceName(PanelService service);

class PanelServices {
 public:
  // Builds a table at table_address in the emulator's host memory, with the
  // image record after it. A host may hand a module another table at any
  // time; a second PanelServices at another address stands for that.
  explicit PanelServices(Emulator& emulator, uint32_t table_address = kDefaultTableAddress);

  static constexpr uint32_t kDefaultTableAddress = kHostDataBase;
  // Host memory each table takes, its image record included.
  static constexpr uint32_t kFootprint = 0x800;

  uint32_t table_address() const { return table_address_; }
  // The address InstallElements stores in the root element's first
  // host-owned word.
  uint32_t image_record_address() const { return image_record_address_; }

  const std::vector<ServiceCall>& calls() const { return calls_; }
  // What every service returns in EAX; modules must not depend on it.
  void set_result(uint32_t result) { result_ = result; }
  void ClearCalls() { calls_.clear(); }

  // The mouse area list and header last registered and not yet unregistered.
  struct Registration {
    uint32_t areas;
    uint32_t header;
  };
  const std::optional<Registration>& registered_areas() const { return registered_; }

 private:
  void Record(PanelService service, TrapFrame& frame, int argument_count);
  void InstallElements(TrapFrame& frame);

  Emulator& emulator_;
  uint32_t table_address_;
  uint32_t image_record_address_;
  std::vector<ServiceCall> calls_;
  uint32_t result_ = 1;
  std::optional<Registration> registered_;
};

}  // namespace host
