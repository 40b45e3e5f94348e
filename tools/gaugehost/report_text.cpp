/*
 * Writes the readable inspection report as an outline of indented "label value" lines, working
 * only from an Inspection that is already built. WriteInspectionText writes the file line first.
 * When the gauge records were read, it follows with the gauge line and the elements, failure lists
 * and mouse areas sections. The resources table and the version block are written in either case.
 * Element lines look up their bitmaps by resource id among the inspection's resources, so a
 * missing or unreadable bitmap shows on the element's own line instead of stopping the report.
 * Texts taken from the module, such as the gauge name and the version strings, are written with
 * JsonString.
 */
#include "tools/gaugehost/report_text.h"

#include <cstdio>
#include <string>

#include "host/hex.h"
#include "host/pe/pe_format.h"
#include "tools/gaugehost/json_writer.h"
#include "tools/gaugehost/number_text.h"

namespace gaugehost {

namespace {

constexpr size_t kLabelWidth = 18;
constexpr int kStep = 2;  // indentation of each level of the outline

// Gives kStep spaces per level, so level 2 is four spaces.
std::string Indent(int level) { return std::string(static_cast<size_t>(kStep * level), ' '); }

// One "label   value" line of the outline.
void Field(std::ostream& out, int level, std::string_view label, const std::string& value) {
  // Pads the label out to kLabelWidth columns: "bitmap" (6 characters) gets 12 spaces. A label as
  // long as the width or longer gets one space, so the unsigned subtraction never wraps.
  out << Indent(level) << label << std::string(label.size() < kLabelWidth ? kLabelWidth - label.size() : 1, ' ')
      << value << "\n";
}

// Coordinates are printed signed, so a point left of or above the origin reads like (-3, 12).
std::string PointText(Point point) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d)", point.x, point.y);
  return text;
}

// A zero address prints as "none" rather than as a hexadecimal word.
std::string AddressOrNone(uint32_t address) { return address == 0 ? "none" : host::HexWord(address); }

// Same rule as AddressOrNone, with "list at " in front of a non-zero address.
std::string ListAt(uint32_t address) { return address == 0 ? "none" : "list at " + host::HexWord(address); }

// Four hexadecimal digits, as languages and code pages are written.
std::string Hex4(uint32_t value) {
  char text[16];
  // %04x pads to at least four digits, so 0x409 prints as 0x0409; a wider value prints in full.
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

std::string Count(size_t count, const std::string& noun, const std::string& nouns) {
  // The singular is used only for exactly one, so zero gives "0 points".
  return std::to_string(count) + " " + (count == 1 ? noun : nouns);
}

std::string BitmapSize(const BitmapFacts& bitmap) {
  return std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height);
}

// How an element's resource_id resolves: its size, or why there is none.
std::string ElementBitmap(const Inspection& inspection, uint32_t resource_id) {
  // The id comes first in every outcome, so a broken reference still names the resource it pointed
  // at. It is followed by the size, "missing" when FindBitmap finds nothing, or "unreadable" when
  // the resource's content is not BitmapFacts.
  const std::string id = host::Hex(resource_id) + ", ";
  const ResourceFacts* resource = FindBitmap(inspection, resource_id);
  if (!resource) return id + "missing";
  const BitmapFacts* bitmap = std::get_if<BitmapFacts>(&resource->content);
  return id + (bitmap ? BitmapSize(*bitmap) : "unreadable (see resources)");
}

// The dial and each moving element both use this, so all of them show the same five header lines
// at the given level.
void WriteHeaderFields(std::ostream& out, int level, const Inspection& inspection, const ElementHeader& header) {
  Field(out, level, "bitmap", ElementBitmap(inspection, header.resource_id));
  Field(out, level, "position", PointText(header.position));
  Field(out, level, "pivot", PointText(header.image_pivot));
  Field(out, level, "image flags", host::Hex(header.image_flags));
  Field(out, level, "failures", ListAt(header.failures.raw));
}

// Only the table's address is taken from needle.scale. The rows come from the scale passed in, one
// per point, with bearing and distance to one decimal place under a heading of matching column
// widths.
void WriteScale(std::ostream& out, int level, const NeedleElement& needle, const std::vector<ScalePointFacts>& scale) {
  Field(out, level, "scale", Count(scale.size(), "point", "points") + ", table at " + host::HexWord(needle.scale.raw));
  char line[160];
  std::snprintf(line, sizeof line, "%-14s%14s%10s%10s", "dial pixel", "value", "bearing", "distance");
  out << Indent(level + 1) << line << "\n";
  for (const ScalePointFacts& point : scale) {
    std::snprintf(line, sizeof line, "%-14s%14s%10.1f%10.1f", PointText(point.point).c_str(),
                  ShortestNumber(point.value).c_str(), point.bearing, point.distance);
    out << Indent(level + 1) << line << "\n";
  }
}

void WriteNeedle(std::ostream& out, int level, const NeedleElement& needle, const std::vector<ScalePointFacts>& scale) {
  Field(out, level, "variable", "token " + std::to_string(needle.source.token));
  Field(out, level, "callback", AddressOrNone(needle.value_callback.raw));
  Field(out, level, "needle tip", PointText(needle.needle_tip));
  Field(out, level, "max turn", std::to_string(needle.max_degrees_per_tick) + " degrees per tick");
  WriteScale(out, level, needle, scale);
}

// One line per axis of a moving image: its variable token, its callback or "none", and the range
// of values it covers.
std::string AxisText(const HostVariable& source, Address<ValueCallback> callback, double min, double max) {
  return "token " + std::to_string(source.token) + ", callback " + AddressOrNone(callback.raw) + ", from " +
         ShortestNumber(min) + " to " + ShortestNumber(max);
}

void WriteMovingElements(std::ostream& out, int level, const Inspection& inspection) {
  const host::GaugeRecords& records = *inspection.records;
  // inspection.scales is indexed with the same i as records.moving, so the two vectors must line
  // up by position.
  for (size_t i = 0; i < records.moving.size(); ++i) {
    const host::MovingElement& element = records.moving[i];
    // The element's name comes from its position in the records, its kind from the header's
    // element_type.
    out << Indent(level) << ElementName(records, i) << ": " << ElementKind(element.header().element_type) << " at "
        << host::HexWord(element.address) << "\n";
    WriteHeaderFields(out, level + 1, inspection, element.header());
    // The needle and image checks are independent; an element that is neither gets only its header
    // fields.
    if (const NeedleElement* needle = element.needle()) WriteNeedle(out, level + 1, *needle, inspection.scales[i]);
    if (const MovingImageElement* image = element.image()) {
      Field(out, level + 1, "x", AxisText(image->source_x, image->callback_x, image->min_x, image->max_x));
      Field(out, level + 1, "y", AxisText(image->source_y, image->callback_y, image->min_y, image->max_y));
    }
  }
}

void WriteElements(std::ostream& out, const Inspection& inspection) {
  const host::GaugeRecords& records = *inspection.records;
  // The dial is written first, as a static image, ahead of the moving elements, which are listed
  // at the same level as its fields.
  out << "\nelements\n"
      << Indent(1) << kDialName << ": static image at " << host::HexWord(records.dial_address) << "\n";
  WriteHeaderFields(out, 2, inspection, records.dial.header);
  // The count is shown only when there is a list address; with address zero the line reads just
  // "none".
  const std::string listed =
      records.next_elements_address == 0 ? "" : ", " + Count(records.moving.size(), "element", "elements");
  Field(out, 2, "next elements", ListAt(records.next_elements_address) + listed);
  WriteMovingElements(out, 2, inspection);
}

void WriteFailureLists(std::ostream& out, const Inspection& inspection) {
  out << "\nfailure lists\n";
  // An empty list still gets the section heading, followed by "none".
  if (inspection.failure_lists.empty()) out << Indent(1) << "none\n";
  for (const FailureListFacts& list : inspection.failure_lists) {
    out << Indent(1) << "failure list at " << host::HexWord(list.address)
        << (list.named_by.size() > 1 ? ", shared by: " : ", named by: ");
    for (size_t i = 0; i < list.named_by.size(); ++i) out << (i ? ", " : "") << list.named_by[i];
    out << "\n";
    for (const FailureBinding& binding : list.bindings) {
      out << Indent(2) << "key " << binding.failure_key << ", action " << binding.failure_action << "\n";
    }
  }
}

// Recurses into each area's inner areas one level deeper, so nesting shows as indentation. The
// help id is shown in decimal and in hexadecimal, except that 0 is marked as having no tooltip.
void WriteAreas(std::ostream& out, int level, const std::vector<host::Area>& areas) {
  for (const host::Area& area : areas) {
    const Box& box = area.opening.box;
    const uint32_t help_id = area.opening.help_id;
    out << Indent(level)
        << (CoversWholeGauge(area) ? "whole gauge"
                                   : "box " + PointText({box.x, box.y}) + " " + std::to_string(box.width) + " x " +
                                         std::to_string(box.height))
        << ", help id " << (help_id == 0 ? "0 (no tooltip)" : std::to_string(help_id) + " (" + host::Hex(help_id) + ")")
        << ", cursor " << area.opening.cursor << "\n";
    WriteAreas(out, level + 1, area.inner);
  }
}

void WriteMouseAreas(std::ostream& out, const Inspection& inspection) {
  out << "\nmouse areas\n";
  // There are three cases. Without mouse area facts, the reason is taken from problem. A zero list
  // address means no list was handed over. Otherwise the entry count comes from list.entries and
  // the outline from list.areas.
  if (!inspection.mouse_areas) {
    out << Indent(1) << "not shown: " << inspection.problem.value_or("") << "\n";
  } else if (inspection.mouse_areas->address == 0) {
    out << Indent(1) << "none: GaugeInstall handed InstallMouseAreas no list\n";
  } else {
    const MouseAreaFacts& areas = *inspection.mouse_areas;
    out << Indent(1) << "list at " << host::HexWord(areas.address) << ", "
        << Count(areas.list.entries.size(), "entry", "entries") << "\n";
    WriteAreas(out, 2, areas.list.areas);
  }
}

// Only the bitmap and version types get words; any other key prints through its own ToString.
std::string TypeName(const host::ResourceKey& type) {
  if (type == host::ResourceKey(host::pe::kResourceTypeBitmap)) return "bitmap";
  if (type == host::ResourceKey(host::pe::kResourceTypeVersion)) return "version";
  return type.ToString();
}

// Indices {0, 255} give "pure black at indices 0, 255"; each uint8_t goes through to_string, so it
// prints as a number rather than a character.
std::string BlackText(const std::vector<uint8_t>& indices) {
  if (indices.empty()) return "no pure black";
  std::string text = indices.size() == 1 ? "pure black at index " : "pure black at indices ";
  for (size_t i = 0; i < indices.size(); ++i) text += (i ? ", " : "") + std::to_string(indices[i]);
  return text;
}

// Bitmaps get their full description, version blocks a short note, and errors their message. Any
// other content prints as "-".
std::string ContentText(const ResourceFacts& facts) {
  if (const BitmapFacts* bitmap = std::get_if<BitmapFacts>(&facts.content)) {
    return BitmapSize(*bitmap) + ", " + std::to_string(bitmap->bits_per_pixel) + " bits per pixel, " +
           std::to_string(bitmap->colours) + " colours, " + BlackText(bitmap->black_indices);
  }
  if (std::holds_alternative<host::VersionInfo>(facts.content)) return "version block";
  if (const host::Error* error = std::get_if<host::Error>(&facts.content)) return "unreadable: " + error->message;
  return "-";
}

void WriteResources(std::ostream& out, const Inspection& inspection) {
  out << "\nresources\n";
  char line[128];
  // The heading pads each column to 10, while the rows pad to 9 and add a space. The columns still
  // line up, and an over-long value still keeps one space before the next.
  std::snprintf(line, sizeof line, "%-10s%-10s%-10s%8s  %s", "type", "id", "language", "bytes", "content");
  out << Indent(1) << line << "\n";
  for (const ResourceFacts& facts : inspection.resources) {
    const host::Resource& resource = facts.resource;
    std::snprintf(line, sizeof line, "%-9s %-9s %-9s %8u  ", TypeName(resource.type).c_str(),
                  resource.name.ToString().c_str(), Hex4(resource.language).c_str(), resource.size);
    out << Indent(1) << line << ContentText(facts) << "\n";
  }
}

// Names of the operating system and file type codes a module may carry.
std::string OsName(uint32_t os) {
  // Each name starts with ", " so it can follow the hexadecimal code directly; an unknown code
  // adds nothing, leaving only the code.
  switch (os) {
    case 0x00010004:
      return ", 32-bit Windows on MS-DOS";
    case 0x00040004:
      return ", 32-bit Windows NT";
    default:
      return "";
  }
}

std::string FileTypeName(uint32_t type) {
  // Same pattern as OsName: a known type appends its name, any other appends nothing.
  switch (type) {
    case 1:
      return ", application";
    case 2:
      return ", dynamic library";
    default:
      return "";
  }
}

// Each string table gets its own "strings" line, with its strings one level deeper, labelled by
// their keys.
void WriteVersionInfo(std::ostream& out, const host::VersionInfo& version) {
  const host::FixedFileInfo& fixed = version.fixed;
  Field(out, 1, "file version", VersionNumber(fixed.file_version_ms, fixed.file_version_ls));
  Field(out, 1, "product version", VersionNumber(fixed.product_version_ms, fixed.product_version_ls));
  Field(out, 1, "file flags", host::Hex(fixed.file_flags) + " (mask " + host::Hex(fixed.file_flags_mask) + ")");
  Field(out, 1, "OS", host::HexWord(fixed.file_os) + OsName(fixed.file_os));
  Field(out, 1, "file type",
        std::to_string(fixed.file_type) + FileTypeName(fixed.file_type) + "; subtype " +
            std::to_string(fixed.file_subtype));
  for (const host::StringTable& table : version.string_tables) {
    Field(out, 1, "strings", "table " + JsonString(table.key));
    for (const host::VersionString& string : table.strings) Field(out, 2, string.key, JsonString(string.value));
  }
  for (const host::Translation& translation : version.translations) {
    Field(out, 1, "translation",
          "language " + Hex4(translation.language) + ", code page " + std::to_string(translation.code_page));
  }
}

void WriteVersionBlock(std::ostream& out, const Inspection& inspection) {
  out << "\nversion block\n";
  // There are three outcomes: no version resource at all, one that parsed as VersionInfo, or one
  // whose content is written like a resource row, as an error message for instance.
  const ResourceFacts* block = FindVersionBlock(inspection);
  if (!block) {
    out << Indent(1) << "none\n";
  } else if (const auto* version = std::get_if<host::VersionInfo>(&block->content)) {
    WriteVersionInfo(out, *version);
  } else {
    out << Indent(1) << ContentText(*block) << "\n";
  }
}

}  // namespace

void WriteInspectionText(const Inspection& inspection, std::ostream& out) {
  Field(out, 0, "file", inspection.path + ", laid out at " + host::HexWord(inspection.base));
  // Without records, the gauge line gives the problem and the three gauge sections are skipped;
  // the resources and the version block are still written.
  if (!inspection.records) {
    Field(out, 0, "gauge", "not shown: " + inspection.problem.value_or(""));
  } else {
    const host::GaugeRecords& records = *inspection.records;
    Field(out, 0, "gauge",
          JsonString(records.gauge_name) + ", " + std::to_string(records.header.default_size_mm) + " mm, header at " +
              host::HexWord(records.header_address));
    WriteElements(out, inspection);
    WriteFailureLists(out, inspection);
    WriteMouseAreas(out, inspection);
  }
  WriteResources(out, inspection);
  WriteVersionBlock(out, inspection);
}

}  // namespace gaugehost
