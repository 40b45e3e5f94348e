/*
 * Gathers what the inspect report shows about a module, in stages. InspectImage describes each
 * resource: bitmaps are decoded for their size, palette and the indices of black pixels, and
 * version blocks are parsed. AddRecords adds the walked records, each needle's scale geometry and
 * the failure lists with the elements that name them. AddMouseAreas outlines the installed mouse
 * areas against the dial bitmap's size. Each stage stores a failure in problem instead of
 * returning it.
 */
#include "host/inspect/module_overview.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "host/common.h"
#include "host/model/needle_angle.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"

namespace host {

namespace {

bool HasType(const Resource& resource, uint32_t type) { return resource.type == ResourceKey(type); }

BitmapFacts DescribeBitmap(const Dib& dib) {
  BitmapFacts facts{.width = dib.header().width,
                    .height = static_cast<int32_t>(dib.height()),
                    .bits_per_pixel = dib.header().bit_count,
                    .colours = dib.palette().size()};
  // A set keeps each black index once and in ascending order, however many pixels use it.
  std::set<uint8_t> black;
  for (uint32_t y = 0; y < dib.height(); ++y) {
    for (uint32_t x = 0; x < dib.width(); ++x) {
      // A pixel whose index lies past the colour table has no colour at all.
      auto colour = dib.ColourAt(x, y);
      // An index is recorded only when its colour-table entry is exactly 0, 0, 0.
      if (colour && *colour == Rgb{0, 0, 0}) black.insert(*dib.IndexAt(x, y));
    }
  }
  facts.black_indices.assign(black.begin(), black.end());
  return facts;
}

ResourceFacts DescribeResource(const PeImage& image, const Resource& resource) {
  ResourceFacts facts{.resource = resource};
  const auto bytes = image.ResourceBytes(resource);
  // Resources of any other type keep content as monostate.
  if (HasType(resource, pe::kResourceTypeBitmap)) {
    auto dib = ParseDib(bytes);
    if (dib) {
      facts.content = DescribeBitmap(*dib);
    } else {
      facts.content = dib.error();
    }
  } else if (HasType(resource, pe::kResourceTypeVersion)) {
    auto version = ParseVersionInfo(bytes);
    if (version) {
      facts.content = std::move(*version);
    } else {
      facts.content = version.error();
    }
  }
  return facts;
}

std::vector<ScalePointFacts> DescribeScale(const MovingElement& element) {
  std::vector<ScalePointFacts> points;
  const NeedleElement* needle = element.needle();
  // A moving image gets an empty vector, so scales stays indexed in step with records.moving.
  if (!needle) return points;
  const Point from = needle->header.position;
  for (const ScalePoint& entry : element.scale) {
    // Distance and bearing are measured from the needle's position; a point offset by (30, 40)
    // from it lies 50 pixels away.
    const double distance = std::hypot(double(entry.point.x) - from.x, double(entry.point.y) - from.y);
    points.push_back({entry.point, entry.value, Bearing(from, entry.point), distance});
  }
  return points;
}

std::vector<FailureListFacts> DescribeFailureLists(const GaugeRecords& records) {
  std::vector<FailureListFacts> lists;
  // Lists are matched by address, so a list named by several elements appears once with every
  // namer. The dial names first, which fixes the order of the lists.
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

}  // namespace

std::string_view ElementKind(ElementType type) {
  static constexpr std::pair<ElementType, std::string_view> kKinds[] = {
      {ElementType::static_image, "static image"},
      {ElementType::needle, "needle"},
      {ElementType::moving_image, "moving image"},
  };
  for (const auto& [kind, name] : kKinds) {
    if (kind == type) return name;
  }
  // A type outside the table is called just "element".
  return "element";
}

std::string ElementName(const GaugeRecords& records, size_t moving_index) {
  return std::string(ElementKind(records.moving[moving_index].header().element_type)) + " " +
         std::to_string(moving_index);
}

std::string VersionNumber(uint32_t most_significant, uint32_t least_significant) {
  return std::to_string(most_significant >> 16) + "." + std::to_string(most_significant & 0xFFFF) + "." +
         std::to_string(least_significant >> 16) + "." + std::to_string(least_significant & 0xFFFF);
}

const ResourceFacts* FindBitmap(const Inspection& inspection, uint32_t resource_id) {
  for (const ResourceFacts& facts : inspection.resources) {
    const Resource& resource = facts.resource;
    if (HasType(resource, pe::kResourceTypeBitmap) && resource.name == ResourceKey(resource_id)) return &facts;
  }
  return nullptr;
}

const ResourceFacts* FindVersionBlock(const Inspection& inspection) {
  for (const ResourceFacts& facts : inspection.resources) {
    if (HasType(facts.resource, pe::kResourceTypeVersion)) return &facts;
  }
  return nullptr;
}

Inspection InspectImage(std::string path, const PeImage& image) {
  // Addresses are shown against the image's preferred base.
  Inspection inspection{.path = std::move(path), .base = image.preferred_base()};
  for (const Resource& resource : image.resources()) inspection.resources.push_back(DescribeResource(image, resource));
  return inspection;
}

void AddRecords(Inspection& inspection, const Result<GaugeRecords>& records) {
  if (!records) {
    inspection.problem = "the records cannot be walked: " + records.error().message;
    return;
  }
  inspection.records = *records;
  for (const MovingElement& element : records->moving) inspection.scales.push_back(DescribeScale(element));
  inspection.failure_lists = DescribeFailureLists(*records);
}

void AddMouseAreas(Inspection& inspection, const Result<InstalledMouseAreas>& installed) {
  if (!installed) {
    inspection.problem = installed.error().message;
    return;
  }
  MouseAreaFacts areas{.address = installed->address};
  // An address of 0 means GaugeInstall gave no list; the areas are then stored with an empty list.
  if (areas.address != 0) {
    // This reads the dial from inspection.records, so this step expects AddRecords to have stored
    // records.
    const ResourceFacts* dial = FindBitmap(inspection, inspection.records->dial.header.resource_id);
    const BitmapFacts* size = dial ? std::get_if<BitmapFacts>(&dial->content) : nullptr;
    // Without a decoded dial bitmap, a width and height of zero are passed to OutlineMouseAreas.
    auto list = OutlineMouseAreas(installed->entries, size ? size->width : 0, size ? size->height : 0);
    if (!list) {
      inspection.problem = "the mouse area list at " + HexWord(areas.address) + ": " + list.error().message;
      return;
    }
    areas.list = std::move(*list);
  }
  inspection.mouse_areas = std::move(areas);
}

}  // namespace host
