// A module as the checker holds it: loaded once, unbound, so that its records
// read as the file holds them. The routine runs take turns on the same host,
// which is rewound to the module as loaded after each, so that whatever one
// run does (a fault, a stray write, a trampled stack) touches neither the
// next nor the records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/common.h"
#include "host/model/finding.h"
#include "host/module/module_host.h"

namespace host {

// Where the checker lays out a module: not the usual preferred base of a
// library, so that the module's relocations are put to work as a host that
// has its preferred place taken would.
inline constexpr uint32_t kCheckBase = 0x30000000;

class ModuleUnderCheck {
 public:
  // An error means the file is unusable: missing, unreadable, not a 32-bit
  // PE library, or without the two exports. A module that loads only at its
  // preferred base is checked there, with a finding.
  static Result<ModuleUnderCheck> Load(const ModuleFile& file, const BudgetLimits& limits, Findings& findings);

  uint32_t base() const { return host_->base(); }
  uint32_t end() const { return host_->image_end(); }
  const PeImage& image() const { return host_->image(); }
  // The module before the host has written anything into it, whenever no
  // run holds the host.
  const ModuleHost& records() const { return *host_; }

  // The module's host held for one routine run; the module as loaded comes
  // back when the hold goes.
  class HostForRun {
   public:
    HostForRun(HostForRun&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    HostForRun& operator=(HostForRun&&) = delete;
    ~HostForRun();

    ModuleHost& operator*() const { return *module_->host_; }
    ModuleHost* operator->() const { return module_->host_.get(); }

   private:
    friend class ModuleUnderCheck;
    explicit HostForRun(const ModuleUnderCheck& module) : module_(&module) {}
    const ModuleUnderCheck* module_;
  };

  // The host for one routine run, as freshly loaded, bound or not, watching
  // every write into the module's image. One run holds it at a time.
  Result<HostForRun> FreshHost(bool bind) const;

  // Addresses and routines as findings show them: at the preferred base.
  std::string At(uint32_t address) const { return host_->AddressText(address); }
  std::string RoutineText(const std::string& name, uint32_t address) const {
    return host_->emulator().RoutineText(name, address);
  }

  // What every routine run of the check spends together.
  ModuleBudget& budget() const { return *budget_; }

  // The section that holds the whole of [address, address + size), or null.
  const Section* SectionHolding(uint32_t address, uint32_t size) const;
  // Why an address is not a routine of the module ("0x00000000 is null",
  // "0x30002010 lies in .data, which is not code"), or nothing when it is.
  std::optional<std::string> WhyNotCode(uint32_t address) const;
  // Why a record of `size` bytes at `address` cannot be written by the host,
  // or nothing when it lies in writable data of the module.
  std::optional<std::string> WhyNotWritable(uint32_t address, uint32_t size) const;

 private:
  ModuleUnderCheck(const ModuleFile& file, std::unique_ptr<ModuleHost> host, const BudgetLimits& limits)
      : file_(file), host_(std::move(host)), budget_(std::make_unique<ModuleBudget>(limits)) {}
  // Rewinds the host after a run.
  void PutBack() const;

  const ModuleFile& file_;
  // One host, for the records and every run: creating an emulator and
  // loading the module costs far more than putting back the pages a run
  // changed.
  std::unique_ptr<ModuleHost> host_;
  std::unique_ptr<ModuleBudget> budget_;
  // Set up for runs (writes watched, the loaded state kept) at the first;
  // an error when that, or putting the host back after a run, failed.
  mutable std::optional<Status> ready_for_runs_;
};

}  // namespace host
