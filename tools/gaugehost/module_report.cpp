#include "tools/gaugehost/module_report.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "host/gauge/gauge_driver.h"
#include "host/gauge/needle_angle.h"
#include "host/hex.h"
#include "host/module/module_host.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"

namespace gaugehost {

namespace {

bool HasType(const host::Resource& resource, uint32_t type) { return resource.type == host::ResourceKey(type); }

BitmapFacts DescribeBitmap(const host::Dib& dib) {
  BitmapFacts facts{.width = dib.header().width,
                    .height = static_cast<int32_t>(dib.height()),
                    .bits_per_pixel = dib.header().bit_count,
                    .colours = dib.palette().size()};
  std::set<uint8_t> black;
  for (uint32_t y = 0; y < dib.height(); ++y) {
    for (uint32_t x = 0; x < dib.width(); ++x) {
      // A pixel whose index lies past the colour table has no colour at all.
      auto colour = dib.ColourAt(x, y);
      if (colour && *colour == host::Rgb{0, 0, 0}) black.insert(*dib.IndexAt(x, y));
    }
  }
  facts.black_indices.assign(black.begin(), black.end());
  return facts;
}

ResourceFacts DescribeResource(const host::PeImage& image, const host::Resource& resource) {
  ResourceFacts facts{.resource = resource};
  const auto bytes = image.ResourceBytes(resource);
  if (HasType(resource, host::pe::kResourceTypeBitmap)) {
    auto dib = host::ParseDib(bytes);
    if (dib) {
      facts.content = DescribeBitmap(*dib);
    } else {
      facts.content = dib.error();
    }
  } else if (HasType(resource, host::pe::kResourceTypeVersion)) {
    auto version = host::ParseVersionInfo(bytes);
    if (version) {
      facts.content = std::move(*version);
    } else {
      facts.content = version.error();
    }
  }
  return facts;
}

std::vector<ScalePointFacts> DescribeScale(const host::MovingElement& element) {
  std::vector<ScalePointFacts> points;
  const NeedleElement* needle = element.needle();
  if (!needle) return points;
  const Point from = needle->header.position;
  for (const ScalePoint& entry : element.scale) {
    const double distance = std::hypot(double(entry.point.x) - from.x, double(entry.point.y) - from.y);
    points.push_back({entry.point, entry.value, host::Bearing(from, entry.point), distance});
  }
  return points;
}

std::vector<FailureListFacts> DescribeFailureLists(const host::GaugeRecords& records) {
  std::vector<FailureListFacts> lists;
  auto named = [&](uint32_t address, std::string element) {
    if (address == 0) return;
    auto list = std::find_if(lists.begin(), lists.end(), [&](const auto& known) { return known.address == address; });
    if (list == lists.end()) list = lists.insert(lists.end(), {address, records.failure_lists.at(address), {}});
    list->named_by.push_back(std::move(element));
  };
  named(records.dial.header.failures.raw, std::string(kDialName));
  for (size_t i = 0; i < records.moving.size(); ++i)
    named(records.moving[i].header().failures.raw, ElementName(records, i));
  return lists;
}

// Runs GaugeInstall and reads the list that the module handed InstallMouseAreas.
void ReadMouseAreaFacts(host::ModuleHost& module, host::GaugeDriver& driver, Inspection& inspection) {
  if (auto installed = driver.Install(); !installed) {
    inspection.problem = installed.error().message;
    return;
  }
  MouseAreaFacts areas{.address = driver.mouse_areas()};
  if (areas.address != 0) {
    const ResourceFacts* dial = FindBitmap(inspection, driver.records().dial.header.resource_id);
    const BitmapFacts* size = dial ? std::get_if<BitmapFacts>(&dial->content) : nullptr;
    auto list = host::ReadMouseAreas(module.emulator(), areas.address, size ? size->width : 0, size ? size->height : 0);
    if (!list) {
      inspection.problem = "the mouse area list at " + host::HexWord(areas.address) + ": " + list.error().message;
      return;
    }
    areas.list = std::move(*list);
  }
  inspection.mouse_areas = std::move(areas);
}

}  // namespace

std::string_view ElementKind(ElementType type) {
  switch (type) {
    case ElementType::static_image:
      return "static image";
    case ElementType::needle:
      return "needle";
    case ElementType::moving_image:
      return "moving image";
  }
  return "element";
}

std::string ElementName(const host::GaugeRecords& records, size_t moving_index) {
  return std::string(ElementKind(records.moving[moving_index].header().element_type)) + " " +
         std::to_string(moving_index);
}

bool CoversWholeGauge(const host::Area& area) {
  const Box& box = area.opening.box;
  return box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0;
}

std::string VersionNumber(uint32_t most_significant, uint32_t least_significant) {
  return std::to_string(most_significant >> 16) + "." + std::to_string(most_significant & 0xFFFF) + "." +
         std::to_string(least_significant >> 16) + "." + std::to_string(least_significant & 0xFFFF);
}

const ResourceFacts* FindBitmap(const Inspection& inspection, uint32_t resource_id) {
  for (const ResourceFacts& facts : inspection.resources) {
    const host::Resource& resource = facts.resource;
    if (HasType(resource, host::pe::kResourceTypeBitmap) && resource.name == host::ResourceKey(resource_id))
      return &facts;
  }
  return nullptr;
}

const ResourceFacts* FindVersionBlock(const Inspection& inspection) {
  for (const ResourceFacts& facts : inspection.resources) {
    if (HasType(facts.resource, host::pe::kResourceTypeVersion)) return &facts;
  }
  return nullptr;
}

host::Result<Inspection> InspectModule(const std::filesystem::path& path) {
  auto module = host::ModuleHost::LoadFile(path);
  if (!module) return module.error();

  Inspection inspection{.path = path.string(), .base = (*module)->base()};
  for (const host::Resource& resource : (*module)->image().resources()) {
    inspection.resources.push_back(DescribeResource((*module)->image(), resource));
  }
  auto driver = host::GaugeDriver::Create(**module);
  if (!driver) {
    inspection.problem = "the records cannot be walked: " + driver.error().message;
    return inspection;
  }
  const host::GaugeRecords& records = driver->records();
  inspection.records = records;
  for (const host::MovingElement& element : records.moving) inspection.scales.push_back(DescribeScale(element));
  inspection.failure_lists = DescribeFailureLists(records);
  ReadMouseAreaFacts(**module, *driver, inspection);
  return inspection;
}

}  // namespace gaugehost
