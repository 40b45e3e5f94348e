// What every rule family of the checker looks at: the module, its walked
// records, the sizes of its pictures and the mouse area list its
// installation hands the host.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/check/module_under_check.h"
#include "host/gauge/record_walk.h"

namespace host {

struct PictureSize {
  int32_t width;
  int32_t height;

  bool Holds(Point point) const { return point.x >= 0 && point.y >= 0 && point.x < width && point.y < height; }
  // "302 by 302"
  std::string Text() const { return std::to_string(width) + " by " + std::to_string(height); }
};

struct CheckContext {
  const ModuleUnderCheck& module;
  GaugeWalk walk;
  // Every bitmap resource that can be read, by integer identifier.
  std::map<uint32_t, PictureSize> pictures;
  // The list GaugeInstall hands InstallMouseAreas, when it hands one.
  std::optional<uint32_t> mouse_areas;

  std::optional<PictureSize> Picture(uint32_t resource_id) const {
    auto found = pictures.find(resource_id);
    return found == pictures.end() ? std::nullopt : std::optional(found->second);
  }
  // The root element's picture, the dial, in whose pixels points and boxes are given.
  std::optional<PictureSize> Dial() const { return walk.root ? Picture(walk.root->header.resource_id) : std::nullopt; }
};

}  // namespace host
