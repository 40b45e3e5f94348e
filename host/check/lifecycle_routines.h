// The seven lifecycle routines as the GaugeHeader lists them, and the
// service calls each makes, in order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/linkage.h"
#include "host/panel/panel_services.h"

namespace host {

// The values a lifecycle routine hands on to the services.
struct LifecycleValues {
  uint32_t root;             // what the root-element variable holds
  uint32_t header;           // the gauge's GaugeHeader
  uint32_t areas;            // the gauge's mouse area list
  uint32_t image_reference;  // the word the host stores at byte 60 of the root, plus 4
  uint32_t host_argument;    // what the host passes GaugeInstall and GaugeGenerate
};

struct LifecycleRoutineField {
  std::string_view field;  // "install_routine"
  std::string_view name;   // "GaugeInstall"
  uint32_t (*address)(const GaugeHeader& header);
  bool takes_argument;  // the host's one 32-bit value
  std::vector<ServiceCall> (*calls)(const LifecycleValues& values);
};

inline constexpr LifecycleRoutineField kLifecycleRoutines[] = {
    {"query_routine", "GaugeQuery", [](const GaugeHeader& h) { return h.query_routine.raw; }, false,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::QueryElements, {v.root}}};
     }},
    {"install_routine", "GaugeInstall", [](const GaugeHeader& h) { return h.install_routine.raw; }, true,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::InstallElements, {v.root, v.host_argument}},
                                       {PanelService::InstallMouseAreas, {v.areas, v.header, v.image_reference}},
                                       {PanelService::RegisterMouseAreas, {v.areas, v.header}}};
     }},
    {"initialize_routine", "GaugeInitialize", [](const GaugeHeader& h) { return h.initialize_routine.raw; }, false,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::InitializeElements, {v.root}}};
     }},
    {"update_routine", "GaugeUpdate", [](const GaugeHeader& h) { return h.update_routine.raw; }, false,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::UpdateElements, {v.root}}};
     }},
    {"generate_routine", "GaugeGenerate", [](const GaugeHeader& h) { return h.generate_routine.raw; }, true,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::GenerateElements, {v.root, v.host_argument}}};
     }},
    {"draw_routine", "GaugeDraw", [](const GaugeHeader& h) { return h.draw_routine.raw; }, false,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::DrawElements, {v.root}}};
     }},
    {"kill_routine", "GaugeKill", [](const GaugeHeader& h) { return h.kill_routine.raw; }, false,
     [](const LifecycleValues& v) {
       return std::vector<ServiceCall>{{PanelService::UnregisterMouseAreas, {v.areas, v.header}},
                                       {PanelService::KillElements, {v.root}}};
     }},
};

}  // namespace host
