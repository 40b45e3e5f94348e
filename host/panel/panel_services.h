// The host's panel services as the emulated host provides them: a service
// table in host memory whose slots are trap addresses. Every call is recorded
// with its arguments; the services do what the module relies on a host doing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/panel_services.h"
#include "host/common.h"
#include "host/emu/emulator.h"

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
  static Result<std::unique_ptr<PanelServices>> Create(Emulator& emulator,
                                                       uint32_t table_address = kDefaultTableAddress);

  static constexpr uint32_t kDefaultTableAddress = kHostDataBase;
  // Host memory each table takes, its image record included.
  static constexpr uint32_t kFootprint = 0x800;

  uint32_t table_address() const { return table_address_; }
  // The address InstallElements stores in the root element's first
  // host-owned word.
  uint32_t image_record_address() const { return image_record_address_; }

  // The calls since ClearCalls, in order: the first kMaxRecordedCalls of
  // them, so that a module calling without end cannot grow the host.
  const std::vector<ServiceCall>& calls() const { return calls_; }
  // Calls made since ClearCalls beyond those recorded.
  uint64_t unrecorded_calls() const { return unrecorded_calls_; }
  void ClearCalls() {
    calls_.clear();
    unrecorded_calls_ = 0;
  }
  static constexpr size_t kMaxRecordedCalls = 64;

  // What every service returns in EAX; modules must not depend on it.
  void set_result(uint32_t result) { result_ = result; }

 private:
  PanelServices(Emulator& emulator, uint32_t table_address);
  void Record(PanelService service, TrapFrame& frame, int argument_count);
  void InstallElements(TrapFrame& frame);

  Emulator& emulator_;
  uint32_t table_address_;
  uint32_t image_record_address_;
  std::vector<ServiceCall> calls_;
  uint64_t unrecorded_calls_ = 0;
  uint32_t result_ = 1;
};

}  // namespace host
