// The two records the host binds a module by, the module routines they name
// and the library entry routine.
#include "framework/gauge.h"

namespace {

void GAUGE_CALL OnModuleLoad() {}
void GAUGE_CALL OnModuleUnload() {}

}  // namespace

extern "C" {

constinit ModuleLinkage Linkage = {
    .module_id = kModuleId,
    .load_routine = OnModuleLoad,
    .unload_routine = OnModuleUnload,
    .gauge_list = {&gauge_header, nullptr},
};

// The host writes its panel service table into entry 0 before it calls any
// lifecycle routine.
constinit ModuleImports ImportTable = {
    .entries = {{.import_id = kPanelServicesImportId}, {}},
};

// The image's entry point. It answers every notification (process and thread
// attach and detach) with success and touches nothing: there is nothing to
// set up, as every record is initialised in the image itself.
int GAUGE_CALL LibraryEntry(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) { return 1; }

#if defined(_MSC_VER)
// Compilers of the Windows conventions mark every object that uses floating
// point with a reference to this symbol, which a C runtime would define.
// Nothing reads it.
int _fltused = 0;
#endif

}  // extern "C"
