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
  // Builds the table in the emulator's host memory.
  explicit PanelServices(Emulator& emulator);

  uint32_t table_address() const { return table_address_; }
  // The address InstallElements stores in the root element's first
  // host-owned word.
  uint32_t image_record_address() const { return image_record_address_; }

  const std::vector<ServiceCall>& calls() const { return calls_; }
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
  std::optional<Registration> registered_;
};

}  // namespace host
