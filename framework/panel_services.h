// The host's table of panel services, which the host hands the module through
// ImportTable. Slot n lies at byte offset 4 * n.
#pragma once

#include "framework/abi.h"

enum class PanelService : uint32_t {
  QueryElements = 24,
  InstallElements = 25,
  InitializeElements = 26,
  UpdateElements = 27,
  GenerateElements = 28,
  DrawElements = 29,
  KillElements = 31,
  InstallMouseAreas = 32,
  RegisterMouseAreas = 33,
  UnregisterMouseAreas = 34,
};

// The modules call slots up to 34, so a host's table has at least this many.
inline constexpr uint32_t kPanelServiceSlots = 35;

struct PanelServiceTable {
  Address<void> slot[kPanelServiceSlots];
};
static_assert(sizeof(PanelServiceTable) == 140);
