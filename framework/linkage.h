// What a module exports and how the host reaches its one gauge: the module
// descriptor, the import table and the gauge header.
#pragma once

#include "framework/abi.h"
#include "framework/elements.h"
#include "framework/panel_services.h"

#pragma pack(push, 4)

using ModuleRoutine = void GAUGE_CALL();
using LifecycleRoutine = void GAUGE_CALL();
using LifecycleRoutineWithArgument = void GAUGE_CALL(uint32_t host_argument);

// The record exported as Linkage.
struct ModuleLinkage {
  uint32_t module_id;
  Address<ModuleRoutine> load_routine;
  Address<ModuleRoutine> unload_routine;
  uint32_t reserved[3];
  Address<GaugeHeader> gauge_list[2];  // one gauge, then 0
};

struct ImportEntry {
  uint32_t import_id;
  Address<PanelServiceTable> import_ptr;  // host-owned
};

// The record exported as ImportTable.
struct ModuleImports {
  ImportEntry entries[2];  // the panel services, then the end entry
};

struct GaugeHeader {
  uint32_t header_version;
  Address<const char> gauge_name;
  Address<Address<StaticImageElement>> root_element_ref;
  Address<LifecycleRoutine> query_routine;
  Address<LifecycleRoutineWithArgument> install_routine;
  Address<LifecycleRoutine> initialize_routine;
  Address<LifecycleRoutine> update_routine;
  Address<LifecycleRoutineWithArgument> generate_routine;
  Address<LifecycleRoutine> draw_routine;
  Address<LifecycleRoutine> kill_routine;
  uint32_t reserved10;
  int32_t default_size_mm;
  uint32_t reserved[10];
};

#pragma pack(pop)

inline constexpr uint32_t kModuleId = 0x13;
inline constexpr uint32_t kPanelServicesImportId = 0x0F;
inline constexpr uint32_t kHeaderVersion = 610;
// GaugeInstall hands the host the address stored in the root element's first
// host-owned word plus this many bytes.
inline constexpr uint32_t kImageReferenceOffset = 4;

static_assert(sizeof(ModuleLinkage) == 32);
static_assert(offsetof(ModuleLinkage, load_routine) == 4);
static_assert(offsetof(ModuleLinkage, unload_routine) == 8);
static_assert(offsetof(ModuleLinkage, reserved) == 12);
static_assert(offsetof(ModuleLinkage, gauge_list) == 24);

static_assert(sizeof(ImportEntry) == 8);
static_assert(sizeof(ModuleImports) == 16);

static_assert(sizeof(GaugeHeader) == 88);
static_assert(offsetof(GaugeHeader, gauge_name) == 4);
static_assert(offsetof(GaugeHeader, root_element_ref) == 8);
static_assert(offsetof(GaugeHeader, query_routine) == 12);
static_assert(offsetof(GaugeHeader, install_routine) == 16);
static_assert(offsetof(GaugeHeader, initialize_routine) == 20);
static_assert(offsetof(GaugeHeader, update_routine) == 24);
static_assert(offsetof(GaugeHeader, generate_routine) == 28);
static_assert(offsetof(GaugeHeader, draw_routine) == 32);
static_assert(offsetof(GaugeHeader, kill_routine) == 36);
static_assert(offsetof(GaugeHeader, reserved10) == 40);
static_assert(offsetof(GaugeHeader, default_size_mm) == 44);
static_assert(offsetof(GaugeHeader, reserved) == 48);
