/*
 * Loads the module once into an unbound host, trying the check base before the module's preferred
 * base, then lends that one host to routine runs in turn. Write watching and a checkpoint are set
 * up lazily at the first request and cached in ready_for_runs_, so every later run rewinds to the
 * same loaded state. The section queries answer whether an address lies wholly inside one section
 * and whether that section is code or writable.
 */
#include "host/check/module_under_check.h"

#include "host/common.h"

namespace host {

Result<ModuleUnderCheck> ModuleUnderCheck::Load(const ModuleFile& file, const BudgetLimits& limits,
                                                Findings& findings) {
  auto host = ModuleHost::Load(file.bytes, {.base = kCheckBase, .bind = false});
  if (!host) {
    // Only when loading at the check base fails is the preferred base tried; the first error's
    // message is kept in the finding, and an error is returned only if both loads fail.
    auto at_preferred_base = ModuleHost::Load(file, {.bind = false});
    if (!at_preferred_base) return at_preferred_base.error();
    findings.Add(rule::kImage, "image",
                 "cannot be laid out at " + HexWord(kCheckBase) + ", as a host may need to (" + host.error().message +
                     "); checked at its preferred base");
    return ModuleUnderCheck(file, std::move(*at_preferred_base), limits);
  }
  return ModuleUnderCheck(file, std::move(*host), limits);
}

Result<ModuleUnderCheck::HostForRun> ModuleUnderCheck::FreshHost(bool bind) const {
  if (!ready_for_runs_) {
    Emulator& emulator = host_->emulator();
    // The checkpoint is taken only once watching is in place, so each rewind returns to a state
    // that still watches writes; a failure here is cached, and every later call returns the same
    // error.
    ready_for_runs_ = emulator.WatchWrites(host_->base(), host_->image_end());
    if (*ready_for_runs_) ready_for_runs_ = emulator.Checkpoint();
  }
  if (!*ready_for_runs_) return ready_for_runs_->error();
  HostForRun run(*this);
  if (!bind) return run;
  // Binding happens after the hold exists, so a failed bind still rewinds any writes it made,
  // because returning the error destroys run.
  if (auto bound = host_->Bind(host_->services().table_address()); !bound) {
    return Error{file_.name + ": " + bound.error().message};
  }
  return run;
}

ModuleUnderCheck::HostForRun::~HostForRun() {
  // A moved-from hold has a null module_, so the host is rewound once per run.
  if (module_) module_->PutBack();
}

void ModuleUnderCheck::PutBack() const {
  if (auto rewound = host_->emulator().Rewind(); !rewound) {
    // In no known state: no run may use it.
    ready_for_runs_ = Error{file_.name + ": cannot rewind the module's host: " + rewound.error().message};
    return;
  }
  host_->services().ClearCalls();
}

const Section* ModuleUnderCheck::SectionHolding(uint32_t address, uint32_t size) const {
  if (address < base()) return nullptr;
  // The end test adds in 64 bits so address plus size cannot wrap: base 0x30000000, address
  // 0x30002010, size 4 gives rva 0x2010, which needs a section with virtual_address at most 0x2010
  // and an end of at least 0x2014.
  const uint64_t rva = address - base();
  for (const Section& section : image().sections()) {
    if (rva >= section.virtual_address && rva + size <= uint64_t{section.virtual_address} + section.MappedSize()) {
      return &section;
    }
  }
  return nullptr;
}

std::optional<std::string> ModuleUnderCheck::WhyNotCode(uint32_t address) const {
  // Null is rejected before any section lookup.
  if (address == 0) return HexWord(address) + " is null";
  const Section* section = SectionHolding(address, 1);
  if (!section) return At(address) + " lies in no section of the module";
  if (!section->executable()) {
    return At(address) + " lies in " + section->name + ", which is not code";
  }
  return std::nullopt;
}

std::optional<std::string> ModuleUnderCheck::WhyNotWritable(uint32_t address, uint32_t size) const {
  const Section* section = SectionHolding(address, size);
  if (!section) {
    return "its " + std::to_string(size) + " bytes at " + At(address) + " do not lie within one section";
  }
  if (!section->writable()) {
    return "it lies in " + section->name + ", which is read-only, yet the host writes into it";
  }
  return std::nullopt;
}

}  // namespace host
