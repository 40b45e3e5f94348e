/*
 * Walks one host::Inspection and tells it to a ReportWriter, so one sequence of calls yields both
 * the readable outline and the JSON document. InspectReport holds the inspection and the writer.
 * Write calls its parts in a fixed order: file facts, gauge, dial and elements, failure lists,
 * mouse areas, resources, version block. Each Group or List returns a Scope that ends it when the
 * local goes out of scope, so the order of local declarations sets the nesting, and a scope
 * declared later in a function ends before an earlier one. When the gauge records are missing,
 * null facts keep the same JSON keys present.
 */
#include "tools/gaugehost/report/module_report.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/pe/pe_format.h"
#include "support/hex.h"
#include "support/number_text.h"

namespace gaugehost {

namespace {

using support::HexWord;

// Names of the codes a version block may carry, as the outline shows them.
struct CodeName {
  // The numeric code to match against a field of the version block or a resource type id.
  uint32_t code;
  std::string_view name;
};
constexpr CodeName kOsNames[] = {{0x00010004, "32-bit Windows on MS-DOS"}, {0x00040004, "32-bit Windows NT"}};
constexpr CodeName kFileTypeNames[] = {{1, "application"}, {2, "dynamic library"}};
constexpr CodeName kResourceTypeNames[] = {{host::pe::kResourceTypeBitmap, "bitmap"},
                                           {host::pe::kResourceTypeVersion, "version"}};

// Linear search over a small fixed table; returns an empty view when no entry matches, which
// callers treat as "no name".
template <size_t N>
std::string_view NameOf(const CodeName (&names)[N], uint32_t code) {
  for (const CodeName& entry : names) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

// ", dynamic library", or nothing for a code without a name.
template <size_t N>
std::string Named(const CodeName (&names)[N], uint32_t code) {
  // Example: Named(kFileTypeNames, 2) gives ", dynamic library", and Named(kFileTypeNames, 3)
  // gives "". Callers can therefore append the result without testing it.
  const std::string_view name = NameOf(names, code);
  return name.empty() ? "" : ", " + std::string(name);
}

std::string PointText(Point point) { return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")"; }

Json PointJson(Point point) { return Json::array({point.x, point.y}); }

// Address 0 stands for "none" here: JSON gets null, and the text helpers below show "none".
Json AddressJson(uint32_t address) { return address == 0 ? Json() : Json(HexWord(address)); }

std::string AddressOrNone(uint32_t address) { return address == 0 ? "none" : HexWord(address); }

std::string ListAt(uint32_t address) { return address == 0 ? "none" : "list at " + HexWord(address); }

// Four hexadecimal digits, as languages and code pages are written.
std::string Hex4(uint32_t value) {
  char text[16];
  // "%04x" pads to at least four digits and widens for larger values; 16 bytes hold "0x", up to
  // eight digits and the terminator. Example: 0x409 becomes "0x0409".
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

// Picks the singular only for exactly one: Count(1, "point", "points") gives "1 point", and
// Count(0, ...) gives "0 points".
std::string Count(size_t count, const std::string& noun, const std::string& nouns) {
  return std::to_string(count) + " " + (count == 1 ? noun : nouns);
}

std::string BitmapSize(const host::BitmapFacts& bitmap) {
  return std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height);
}

class InspectReport {
 public:
  InspectReport(const host::Inspection& inspection, ReportWriter& out) : inspection_(inspection), out_(out) {}

  void Write();

 private:
  void Gauge();
  void ElementBitmap(uint32_t resource_id);
  void HeaderFacts(std::string_view name, uint32_t address, const ElementHeader& header);
  void Needle(const NeedleElement& needle, const std::vector<host::ScalePointFacts>& scale);
  void Axis(std::string_view key, const HostVariable& source, Address<ValueCallback> callback, double min, double max);
  void Dial();
  void FailureLists();
  void Areas(const std::vector<host::Area>& areas);
  void MouseAreas();
  void Resources();
  void BitmapContent(const host::BitmapFacts& bitmap);
  void VersionBlock();
  void Version(const host::VersionInfo& version);
  void StringTables(const std::vector<host::StringTable>& tables);
  void Translations(const std::vector<host::Translation>& translations);

  const host::Inspection& inspection_;
  ReportWriter& out_;
};

void InspectReport::Write() {
  // The outline's file line also carries the base address, so the separate base fact below has no
  // line of its own.
  out_.Fact("file", inspection_.path, Line{"file", inspection_.path + ", laid out at " + HexWord(inspection_.base)});
  out_.Fact("base", HexWord(inspection_.base), {});
  out_.Fact("problem", inspection_.problem ? Json(*inspection_.problem) : Json(), {});
  // Built even when there is no problem; in that case the text ends right after "not shown: ".
  const std::string not_shown = "not shown: " + inspection_.problem.value_or("");
  if (inspection_.records) {
    Gauge();
    Dial();
    FailureLists();
    MouseAreas();
  } else {
    out_.Fact("gauge", Json(), Line{"gauge", not_shown});
    // The null facts keep these keys in the JSON document and print nothing in the outline.
    for (const char* part : {"dial", "failure_lists", "mouse_areas"}) out_.Fact(part, Json(), {});
  }
  // Resources and the version block are read from the inspection itself, so they are reported
  // whether or not gauge records exist.
  Resources();
  VersionBlock();
}

void InspectReport::Gauge() {
  const host::GaugeRecords& records = *inspection_.records;
  // The scope lives to the end of the function, so the three facts below become members of
  // "gauge". With no heading, the outline adds no indentation and shows only the name line.
  const auto gauge = out_.Group("gauge", {});
  out_.Fact("name", records.gauge_name,
            Line{"gauge", Quoted(records.gauge_name) + ", " + std::to_string(records.header.default_size_mm) +
                              " mm, header at " + HexWord(records.header_address)});
  out_.Fact("default_size_mm", records.header.default_size_mm, {});
  out_.Fact("header", HexWord(records.header_address), {});
}

// An element's resource_id and what it resolves to.
void InspectReport::ElementBitmap(uint32_t resource_id) {
  // The object always starts with resource_id, then gains exactly one of three outcomes: missing
  // (no bitmap resource found), width and height (the content read as a bitmap), or unreadable
  // (found, but the content is something else).
  Json bitmap = {{"resource_id", resource_id}};
  std::string text = support::Hex(resource_id) + ", ";
  const host::ResourceFacts* resource = host::FindBitmap(inspection_, resource_id);
  // get_if is only attempted on a found resource, so facts is null both when the resource is
  // missing and when its content is not a bitmap; the branches below tell these apart by testing
  // resource first.
  const auto* facts = resource ? std::get_if<host::BitmapFacts>(&resource->content) : nullptr;
  if (!resource) {
    bitmap["missing"] = true;
    text += "missing";
  } else if (facts) {
    bitmap["width"] = facts->width;
    bitmap["height"] = facts->height;
    text += BitmapSize(*facts);
  } else {
    bitmap["unreadable"] = true;
    text += "unreadable (see resources)";
  }
  out_.Fact("bitmap", std::move(bitmap), Line{"bitmap", text});
}

// Shared by the dial and every moving element. It writes into whatever group the caller has open,
// so it must be called inside that group's scope.
void InspectReport::HeaderFacts(std::string_view name, uint32_t address, const ElementHeader& header) {
  out_.Fact("name", name, {});
  out_.Fact("kind", host::ElementKind(header.element_type), {});
  out_.Fact("address", HexWord(address), {});
  ElementBitmap(header.resource_id);
  out_.Fact("position", PointJson(header.position), Line{"position", PointText(header.position)});
  out_.Fact("pivot", PointJson(header.image_pivot), Line{"pivot", PointText(header.image_pivot)});
  out_.Fact("image_flags", header.image_flags, Line{"image flags", support::Hex(header.image_flags)});
  // A failures address of 0 gives JSON null and the text "none".
  out_.Fact("failures", AddressJson(header.failures.raw), Line{"failures", ListAt(header.failures.raw)});
}

void InspectReport::Needle(const NeedleElement& needle, const std::vector<host::ScalePointFacts>& scale) {
  out_.Fact("token", needle.source.token, Line{"variable", "token " + std::to_string(needle.source.token)});
  out_.Fact("callback", AddressJson(needle.value_callback.raw),
            Line{"callback", AddressOrNone(needle.value_callback.raw)});
  out_.Fact("needle_tip", PointJson(needle.needle_tip), Line{"needle tip", PointText(needle.needle_tip)});
  out_.Fact("max_degrees_per_tick", needle.max_degrees_per_tick,
            Line{"max turn", std::to_string(needle.max_degrees_per_tick) + " degrees per tick"});
  out_.Fact("scale_table", HexWord(needle.scale.raw),
            Line{"scale", Count(scale.size(), "point", "points") + ", table at " + HexWord(needle.scale.raw)});
  // The table's rows sit one level in from the "scale" line. The column heads go through
  // OutlineOnly, so the JSON array holds only the points.
  const auto table = out_.List("scale", true);
  char row[160];
  // The first column is left-aligned in 14 characters, and the others are right-aligned in 14, 10
  // and 10. snprintf cuts off anything past 159 characters.
  std::snprintf(row, sizeof row, "%-14s%14s%10s%10s", "dial pixel", "value", "bearing", "distance");
  out_.OutlineOnly(Line{"", row});
  for (const host::ScalePointFacts& point : scale) {
    // The value uses the shortest form that reads back as the same number; bearing and distance
    // get one decimal, so a bearing of 12.34 shows as "12.3" in its 10-character column.
    std::snprintf(row, sizeof row, "%-14s%14s%10.1f%10.1f", PointText(point.point).c_str(),
                  support::ShortestNumber(point.value).c_str(), point.bearing, point.distance);
    // An empty key appends the object as the list's next entry. JsonNumber turns a NaN or infinite
    // value into a string.
    out_.Fact("",
              {{"point", PointJson(point.point)},
               {"value", JsonNumber(point.value)},
               {"bearing", point.bearing},
               {"distance", point.distance}},
              Line{"", row});
  }
}

// Writes one fact holding an object, with its summary on a single outline line, e.g. "token 5,
// callback none, from 0 to 100".
void InspectReport::Axis(std::string_view key, const HostVariable& source, Address<ValueCallback> callback, double min,
                         double max) {
  out_.Fact(key,
            {{"token", source.token},
             {"callback", AddressJson(callback.raw)},
             {"min", JsonNumber(min)},
             {"max", JsonNumber(max)}},
            Line{key, "token " + std::to_string(source.token) + ", callback " + AddressOrNone(callback.raw) +
                          ", from " + support::ShortestNumber(min) + " to " + support::ShortestNumber(max)});
}

void InspectReport::Dial() {
  const host::GaugeRecords& records = *inspection_.records;
  const uint32_t next_elements = records.dial.header.next_elements.raw;
  // The section heading comes before the dial group, so the text writer's level reset happens
  // outside any scope opened here.
  out_.Section("elements");
  const auto dial =
      out_.Group("dial", Line{"", std::string(host::kDialName) + ": static image at " + HexWord(records.dial_address)});
  HeaderFacts(host::kDialName, records.dial_address, records.dial.header);
  // The element count is appended only when a list address exists, e.g. "list at <address>, 3
  // elements". With address 0 the line reads "none" alone.
  const std::string listed = next_elements == 0 ? "" : ", " + Count(records.moving.size(), "element", "elements");
  out_.Fact("next_elements", AddressJson(next_elements), Line{"next elements", ListAt(next_elements) + listed});
  // Not indented: each element's group heading already provides the indentation for its facts.
  const auto elements = out_.List("elements", false);
  for (size_t i = 0; i < records.moving.size(); ++i) {
    const host::MovingElement& element = records.moving[i];
    const std::string name = host::ElementName(records, i);
    // Declared inside the loop body, so each element's group ends before the next one opens.
    const auto group =
        out_.Group("", Line{"", name + ": " + std::string(host::ElementKind(element.header().element_type)) + " at " +
                                    HexWord(element.address)});
    HeaderFacts(name, element.address, element.header());
    // inspection_.scales is indexed in step with records.moving, so there must be one scale entry
    // for each moving element at the same index. The needle and image tests are independent; an
    // element matching neither gets only its header facts.
    if (const NeedleElement* needle = element.needle()) Needle(*needle, inspection_.scales[i]);
    if (const MovingImageElement* image = element.image()) {
      Axis("x", image->source_x, image->callback_x, image->min_x, image->max_x);
      Axis("y", image->source_y, image->callback_y, image->min_y, image->max_y);
    }
  }
}

void InspectReport::FailureLists() {
  out_.Section("failure lists");
  // Printed before the list opens, so the outline shows "none" while the JSON still gets an empty
  // array.
  if (inspection_.failure_lists.empty()) out_.OutlineOnly(Line{"", "none"});
  const auto lists = out_.List("failure_lists", false);
  for (const host::FailureListFacts& list : inspection_.failure_lists) {
    // A list named by more than one element is "shared". Example: named_by {"a", "b"} gives the
    // heading "..., shared by: a, b".
    const bool shared = list.named_by.size() > 1;
    std::string heading = "failure list at " + HexWord(list.address) + (shared ? ", shared by: " : ", named by: ");
    for (size_t i = 0; i < list.named_by.size(); ++i) heading += (i ? ", " : "") + list.named_by[i];
    const auto group = out_.Group("", Line{"", heading});
    out_.Fact("address", HexWord(list.address), {});
    out_.Fact("named_by", list.named_by, {});
    out_.Fact("shared", shared, {});
    // Opened inside the list's group, so bindings become a member of that group's object and end
    // before it.
    const auto bindings = out_.List("bindings", false);
    for (const FailureBinding& binding : list.bindings) {
      out_.Fact("", {{"key", binding.failure_key}, {"action", binding.failure_action}},
                Line{"", "key " + std::to_string(binding.failure_key) + ", action " +
                             std::to_string(binding.failure_action)});
    }
  }
}

// Recursive. Each area opens a group with a heading, then an "inner" list inside it, and the
// nested call writes the inner areas as that list's entries. The outline therefore indents one
// more level per depth of nesting, and every area object carries an "inner" array, which is empty
// for leaves.
void InspectReport::Areas(const std::vector<host::Area>& areas) {
  for (const host::Area& area : areas) {
    const Box& box = area.opening.box;
    const uint32_t help_id = area.opening.help_id;
    // An all-zero box is shown as covering the whole gauge rather than as a box.
    const std::string where = host::IsZeroBox(box) ? "whole gauge"
                                                   : "box " + PointText({box.x, box.y}) + " " +
                                                         std::to_string(box.width) + " x " + std::to_string(box.height);
    const std::string tooltip =
        help_id == 0 ? "0 (no tooltip)" : std::to_string(help_id) + " (" + support::Hex(help_id) + ")";
    const auto group =
        out_.Group("", Line{"", where + ", help id " + tooltip + ", cursor " + std::to_string(area.opening.cursor)});
    out_.Fact("box", Json::array({box.x, box.y, box.width, box.height}), {});
    out_.Fact("whole_gauge", host::IsZeroBox(box), {});
    out_.Fact("help_id", help_id, {});
    out_.Fact("cursor", area.opening.cursor, {});
    // Declared before the recursive call, so its scope encloses the inner areas and ends before
    // the area's group does.
    const auto inner = out_.List("inner", false);
    Areas(area.inner);
  }
}

void InspectReport::MouseAreas() {
  out_.Section("mouse areas");
  // With no mouse-area facts, a null fact with a "not shown" line is written, and the function
  // returns before any group is opened.
  if (!inspection_.mouse_areas) {
    out_.Fact("mouse_areas", Json(), Line{"", "not shown: " + inspection_.problem.value_or("")});
    return;
  }
  const host::MouseAreaFacts& areas = *inspection_.mouse_areas;
  const size_t shown = host::CountAreas(areas.list.areas);
  std::optional<Line> heading;
  // With address 0, the note is printed as an outline-only line and heading stays empty, so the
  // group below adds neither a heading nor indentation. The JSON still gets an object with a null
  // address.
  if (areas.address == 0) {
    out_.OutlineOnly(Line{"", "none: GaugeInstall handed InstallMouseAreas no list"});
  } else {
    heading = Line{"", "list at " + HexWord(areas.address) + ", " + Count(shown, "area", "areas") + " in " +
                           Count(areas.list.entries.size(), "entry", "entries")};
  }
  const auto group = out_.Group("mouse_areas", heading);
  out_.Fact("address", AddressJson(areas.address), {});
  out_.Fact("entries", areas.list.entries.size(), {});
  out_.Fact("area_count", shown, {});
  const auto list = out_.List("areas", false);
  Areas(areas.list.areas);
}

// A resource key holds either a name or a numeric id; JSON keeps that distinction as a string or a
// number.
Json ResourceKeyJson(const host::ResourceKey& key) { return key.is_name() ? Json(key.name()) : Json(key.id()); }

std::string ResourceKeyText(const host::ResourceKey& key) {
  return key.is_name() ? Quoted(key.name()) : support::Hex(key.id());
}

std::string TypeText(const host::ResourceKey& type) {
  // Named types are never looked up in the table. A numeric id with no table entry falls back to
  // its hex form through ResourceKeyText.
  const std::string_view name = type.is_name() ? std::string_view() : NameOf(kResourceTypeNames, type.id());
  return name.empty() ? ResourceKeyText(type) : std::string(name);
}

std::string BlackText(const std::vector<uint8_t>& indices) {
  // Example: {0} gives "pure black at index 0", and {0, 255} gives "pure black at indices 0, 255".
  if (indices.empty()) return "no pure black";
  std::string text = indices.size() == 1 ? "pure black at index " : "pure black at indices ";
  for (size_t i = 0; i < indices.size(); ++i) text += (i ? ", " : "") + std::to_string(indices[i]);
  return text;
}

// Checks the content alternatives in the same order as Resources uses to pick the JSON "format":
// bitmap, version block, error, anything else.
std::string ContentText(const host::ResourceFacts& facts) {
  if (const auto* bitmap = std::get_if<host::BitmapFacts>(&facts.content)) {
    return BitmapSize(*bitmap) + ", " + std::to_string(bitmap->bits_per_pixel) + " bits per pixel, " +
           std::to_string(bitmap->colours) + " colours, " + BlackText(bitmap->black_indices);
  }
  if (std::holds_alternative<host::VersionInfo>(facts.content)) return "version block";
  if (const auto* error = std::get_if<support::Error>(&facts.content)) return "unreadable: " + error->message;
  return "-";
}

// A row of the resources table. A column is as wide as its widest entry
// needs, however long a resource's name, so that nothing is cut short.
std::string ResourceRow(std::string type, std::string id, std::string language, std::string bytes,
                        const std::string& content) {
  // The first three columns are padded to at least 9 characters, and longer entries are left
  // whole. Example: "type" becomes "type" plus five spaces.
  for (std::string* column : {&type, &id, &language}) column->resize(std::max<size_t>(column->size(), 9), ' ');
  // The byte count is right-aligned in 8 characters: "bytes" gets three leading spaces, and a
  // count of 8 or more digits gets none.
  return type + " " + id + " " + language + " " + std::string(bytes.size() < 8 ? 8 - bytes.size() : 0, ' ') + bytes +
         "  " + content;
}

void InspectReport::BitmapContent(const host::BitmapFacts& bitmap) {
  out_.Fact("format", "bitmap", {});
  out_.Fact("bitmap",
            {{"width", bitmap.width},
             {"height", bitmap.height},
             {"bits_per_pixel", bitmap.bits_per_pixel},
             {"colours", bitmap.colours},
             {"black_indices", bitmap.black_indices}},
            {});
}

void InspectReport::Resources() {
  out_.Section("resources");
  // The column heads go through the same ResourceRow as the data rows, so their columns line up.
  // They are outline-only, so the JSON array holds only resources.
  out_.OutlineOnly(Line{"", ResourceRow("type", "id", "language", "bytes", "content")});
  const auto list = out_.List("resources", false);
  for (const host::ResourceFacts& facts : inspection_.resources) {
    const host::Resource& resource = facts.resource;
    const std::string row = ResourceRow(TypeText(resource.type), ResourceKeyText(resource.name),
                                        Hex4(resource.language), std::to_string(resource.size), ContentText(facts));
    // The row is the group's heading; the facts below have no lines, so each resource shows
    // exactly one outline line.
    const auto group = out_.Group("", Line{"", row});
    out_.Fact("type", ResourceKeyJson(resource.type), {});
    out_.Fact("id", ResourceKeyJson(resource.name), {});
    out_.Fact("language", resource.language, {});
    out_.Fact("size", resource.size, {});
    // The JSON format is chosen in the same order as ContentText, so "format" matches what the
    // outline row says.
    if (const auto* bitmap = std::get_if<host::BitmapFacts>(&facts.content)) {
      BitmapContent(*bitmap);
    } else if (std::holds_alternative<host::VersionInfo>(facts.content)) {
      out_.Fact("format", "version block", {});
    } else if (const auto* error = std::get_if<support::Error>(&facts.content)) {
      out_.Fact("format", "unreadable", {});
      out_.Fact("error", error->message, {});
    } else {
      out_.Fact("format", "other", {});
    }
  }
}

void InspectReport::Version(const host::VersionInfo& version) {
  const host::FixedFileInfo& fixed = version.fixed;
  const auto group = out_.Group("version", {});
  // VersionNumber builds the text from the high and low 32-bit halves of the version.
  const std::string file_version = host::VersionNumber(fixed.file_version_ms, fixed.file_version_ls);
  const std::string product_version = host::VersionNumber(fixed.product_version_ms, fixed.product_version_ls);
  out_.Fact("file_version", file_version, Line{"file version", file_version});
  out_.Fact("product_version", product_version, Line{"product version", product_version});
  // The flags line also shows the mask, so the file_flags_mask fact carries no line.
  out_.Fact("file_flags", fixed.file_flags,
            Line{"file flags", support::Hex(fixed.file_flags) + " (mask " + support::Hex(fixed.file_flags_mask) + ")"});
  out_.Fact("file_flags_mask", fixed.file_flags_mask, {});
  // Shows the OS code in hex, followed by its name when kOsNames knows the code.
  out_.Fact("file_os", fixed.file_os, Line{"OS", HexWord(fixed.file_os) + Named(kOsNames, fixed.file_os)});
  out_.Fact("file_type", fixed.file_type,
            Line{"file type", std::to_string(fixed.file_type) + Named(kFileTypeNames, fixed.file_type) + "; subtype " +
                                  std::to_string(fixed.file_subtype)});
  out_.Fact("file_subtype", fixed.file_subtype, {});
  StringTables(version.string_tables);
  Translations(version.translations);
}

void InspectReport::StringTables(const std::vector<host::StringTable>& tables) {
  const auto list = out_.List("string_tables", false);
  for (const host::StringTable& table : tables) {
    // The heading is labelled "strings", and the table's key is quoted.
    const auto group = out_.Group("", Line{"strings", "table " + Quoted(table.key)});
    out_.Fact("key", table.key, {});
    const auto strings = out_.List("strings", false);
    for (const host::VersionString& string : table.strings) {
      // Each string's outline label is its own key, and Quoted escapes its value.
      out_.Fact("", {{"key", string.key}, {"value", string.value}}, Line{string.key, Quoted(string.value)});
    }
  }
}

void InspectReport::Translations(const std::vector<host::Translation>& translations) {
  const auto list = out_.List("translations", false);
  for (const host::Translation& translation : translations) {
    // The language is shown as four hex digits and the code page in decimal.
    out_.Fact("", {{"language", translation.language}, {"code_page", translation.code_page}},
              Line{"translation",
                   "language " + Hex4(translation.language) + ", code page " + std::to_string(translation.code_page)});
  }
}

void InspectReport::VersionBlock() {
  out_.Section("version block");
  // The block may be found but not read as a version block. The outline then shows its
  // ContentText, such as "unreadable: ...", or "none" when no block was found; JSON gets null in
  // both cases.
  const host::ResourceFacts* block = host::FindVersionBlock(inspection_);
  const auto* version = block ? std::get_if<host::VersionInfo>(&block->content) : nullptr;
  if (version) {
    Version(*version);
  } else {
    out_.Fact("version", Json(), Line{"", block ? ContentText(*block) : "none"});
  }
}

}  // namespace

// A temporary InspectReport keeps no state beyond this one walk.
void WriteInspectReport(const host::Inspection& inspection, ReportWriter& writer) {
  InspectReport(inspection, writer).Write();
}

}  // namespace gaugehost
