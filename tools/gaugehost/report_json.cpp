/*
 * Writes an inspection straight to a stream as JSON through the streaming JsonWriter, with
 * top-level keys in a fixed order from "file" to "version". Each helper writes exactly one value
 * at the point where its caller has just written a key or opened an array, and its Begin and End
 * calls pair up inside it. Small records use single_line layout. Parts the inspection lacks are
 * written as null through ValueOrNull.
 */
#include "tools/gaugehost/report_json.h"

#include "host/hex.h"
#include "tools/gaugehost/json_writer.h"

namespace gaugehost {

namespace {

// Writes the value when there is one, else null.
template <class Write>
void ValueOrNull(JsonWriter& json, bool present, Write write) {
  // The caller has already written the key, so write must emit exactly one value. It runs only
  // when present is true, so a lambda that dereferences an optional runs only when the optional
  // holds a value.
  if (present) {
    write();
  } else {
    json.Null();
  }
}

void AddressOrNull(JsonWriter& json, uint32_t address) {
  // An address of 0 is written as null and any other address as a hex string.
  ValueOrNull(json, address != 0, [&] { json.String(host::HexWord(address)); });
}

void PointValue(JsonWriter& json, Point point) {
  // Written as a one-line two-element array, [x, y].
  json.BeginArray(JsonWriter::single_line).Integer(point.x).Integer(point.y).EndArray();
}

void ResourceKeyValue(JsonWriter& json, const host::ResourceKey& key) {
  if (key.is_name()) {
    json.String(key.name());
  } else {
    json.Integer(key.id());
  }
}

void BitmapValue(JsonWriter& json, const BitmapFacts& bitmap) {
  json.BeginObject(JsonWriter::single_line);
  json.Key("width").Integer(bitmap.width);
  json.Key("height").Integer(bitmap.height);
  json.Key("bits_per_pixel").Integer(bitmap.bits_per_pixel);
  // colours is cast to int64_t before it is handed to Integer.
  json.Key("colours").Integer(static_cast<int64_t>(bitmap.colours));
  json.Key("black_indices").BeginArray();
  for (uint8_t index : bitmap.black_indices) json.Integer(index);
  json.EndArray().EndObject();
}

// An element's resource_id and what it resolves to.
void ElementBitmap(JsonWriter& json, const Inspection& inspection, uint32_t resource_id) {
  // The object always starts with resource_id, then gains missing, width and height, or
  // unreadable, depending on whether the resource is found and reads as a bitmap.
  json.Key("bitmap").BeginObject(JsonWriter::single_line).Key("resource_id").Integer(resource_id);
  const ResourceFacts* resource = FindBitmap(inspection, resource_id);
  if (!resource) {
    json.Key("missing").Bool(true);
  } else if (const BitmapFacts* bitmap = std::get_if<BitmapFacts>(&resource->content)) {
    json.Key("width").Integer(bitmap->width).Key("height").Integer(bitmap->height);
  } else {
    json.Key("unreadable").Bool(true);
  }
  json.EndObject();
}

// Writes members only, without opening an object, so the caller must have an object open; Dial and
// MovingElements do this.
void HeaderMembers(JsonWriter& json, const Inspection& inspection, std::string_view name, uint32_t address,
                   const ElementHeader& header) {
  json.Key("name").String(name);
  json.Key("kind").String(ElementKind(header.element_type));
  json.Key("address").String(host::HexWord(address));
  ElementBitmap(json, inspection, header.resource_id);
  json.Key("position");
  PointValue(json, header.position);
  json.Key("pivot");
  PointValue(json, header.image_pivot);
  json.Key("image_flags").Integer(header.image_flags);
  json.Key("failures");
  AddressOrNull(json, header.failures.raw);
}

// Like HeaderMembers, this adds members to an object the caller has open. Each scale point becomes
// a one-line object inside a multi-line array.
void NeedleMembers(JsonWriter& json, const NeedleElement& needle, const std::vector<ScalePointFacts>& scale) {
  json.Key("token").Integer(needle.source.token);
  json.Key("callback");
  AddressOrNull(json, needle.value_callback.raw);
  json.Key("needle_tip");
  PointValue(json, needle.needle_tip);
  json.Key("max_degrees_per_tick").Integer(needle.max_degrees_per_tick);
  json.Key("scale_table").String(host::HexWord(needle.scale.raw));
  json.Key("scale").BeginArray();
  for (const ScalePointFacts& point : scale) {
    json.BeginObject(JsonWriter::single_line).Key("point");
    PointValue(json, point.point);
    json.Key("value").Number(point.value);
    json.Key("bearing").Number(point.bearing);
    json.Key("distance").Number(point.distance);
    json.EndObject();
  }
  json.EndArray();
}

void Axis(JsonWriter& json, std::string_view name, const HostVariable& source, Address<ValueCallback> callback,
          double min, double max) {
  // Writes the key itself, then a one-line object with token, callback (null for 0), min and max.
  json.Key(name).BeginObject(JsonWriter::single_line).Key("token").Integer(source.token).Key("callback");
  AddressOrNull(json, callback.raw);
  json.Key("min").Number(min).Key("max").Number(max).EndObject();
}

void MovingElements(JsonWriter& json, const Inspection& inspection) {
  const host::GaugeRecords& records = *inspection.records;
  json.BeginArray();
  for (size_t i = 0; i < records.moving.size(); ++i) {
    const host::MovingElement& element = records.moving[i];
    json.BeginObject();
    HeaderMembers(json, inspection, ElementName(records, i), element.address, element.header());
    // inspection.scales is indexed in step with records.moving, so there must be one scale entry
    // for each moving element at the same index.
    if (const NeedleElement* needle = element.needle()) NeedleMembers(json, *needle, inspection.scales[i]);
    if (const MovingImageElement* image = element.image()) {
      Axis(json, "x", image->source_x, image->callback_x, image->min_x, image->max_x);
      Axis(json, "y", image->source_y, image->callback_y, image->min_y, image->max_y);
    }
    json.EndObject();
  }
  json.EndArray();
}

void Dial(JsonWriter& json, const Inspection& inspection) {
  const host::GaugeRecords& records = *inspection.records;
  json.BeginObject();
  HeaderMembers(json, inspection, kDialName, records.dial_address, records.dial.header);
  // A next_elements_address of 0 gives null, while the elements array below is written whatever
  // that address is.
  json.Key("next_elements");
  AddressOrNull(json, records.next_elements_address);
  json.Key("elements");
  MovingElements(json, inspection);
  json.EndObject();
}

void Gauge(JsonWriter& json, const host::GaugeRecords& records) {
  json.BeginObject();
  json.Key("name").String(records.gauge_name);
  json.Key("default_size_mm").Integer(records.header.default_size_mm);
  json.Key("header").String(host::HexWord(records.header_address));
  json.EndObject();
}

void FailureLists(JsonWriter& json, const Inspection& inspection) {
  json.BeginArray();
  for (const FailureListFacts& list : inspection.failure_lists) {
    json.BeginObject();
    json.Key("address").String(host::HexWord(list.address));
    json.Key("named_by").BeginArray(JsonWriter::single_line);
    for (const std::string& element : list.named_by) json.String(element);
    json.EndArray();
    // true only when more than one element names the list.
    json.Key("shared").Bool(list.named_by.size() > 1);
    json.Key("bindings").BeginArray();
    for (const FailureBinding& binding : list.bindings) {
      json.BeginObject(JsonWriter::single_line);
      json.Key("key").Integer(binding.failure_key).Key("action").Integer(binding.failure_action);
      json.EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray();
}

// Recursive: every area object carries an "inner" array, which is empty for an area with no nested
// areas.
void Areas(JsonWriter& json, const std::vector<host::Area>& areas) {
  json.BeginArray();
  for (const host::Area& area : areas) {
    const Box& box = area.opening.box;
    json.BeginObject();
    json.Key("box").BeginArray(JsonWriter::single_line);
    json.Integer(box.x).Integer(box.y).Integer(box.width).Integer(box.height).EndArray();
    json.Key("whole_gauge").Bool(CoversWholeGauge(area));
    json.Key("help_id").Integer(area.opening.help_id);
    json.Key("cursor").Integer(area.opening.cursor);
    json.Key("inner");
    Areas(json, area.inner);
    json.EndObject();
  }
  json.EndArray();
}

void MouseAreas(JsonWriter& json, const MouseAreaFacts& areas) {
  json.BeginObject();
  json.Key("address");
  AddressOrNull(json, areas.address);
  // The entry count is cast to int64_t, since Integer is fed signed values.
  json.Key("entries").Integer(static_cast<int64_t>(areas.list.entries.size()));
  json.Key("areas");
  Areas(json, areas.list.areas);
  json.EndObject();
}

void Resources(JsonWriter& json, const Inspection& inspection) {
  json.BeginArray();
  for (const ResourceFacts& facts : inspection.resources) {
    const host::Resource& resource = facts.resource;
    json.BeginObject();
    json.Key("type");
    ResourceKeyValue(json, resource.type);
    json.Key("id");
    ResourceKeyValue(json, resource.name);
    json.Key("language").Integer(resource.language);
    json.Key("size").Integer(resource.size);
    // Only one format branch is taken: bitmap (with its details), version block, unreadable (with
    // the error message), or other.
    if (const BitmapFacts* bitmap = std::get_if<BitmapFacts>(&facts.content)) {
      json.Key("format").String("bitmap").Key("bitmap");
      BitmapValue(json, *bitmap);
    } else if (std::holds_alternative<host::VersionInfo>(facts.content)) {
      json.Key("format").String("version block");
    } else if (const host::Error* error = std::get_if<host::Error>(&facts.content)) {
      json.Key("format").String("unreadable").Key("error").String(error->message);
    } else {
      json.Key("format").String("other");
    }
    json.EndObject();
  }
  json.EndArray();
}

void Version(JsonWriter& json, const host::VersionInfo& version) {
  const host::FixedFileInfo& fixed = version.fixed;
  json.BeginObject();
  json.Key("file_version").String(VersionNumber(fixed.file_version_ms, fixed.file_version_ls));
  json.Key("product_version").String(VersionNumber(fixed.product_version_ms, fixed.product_version_ls));
  json.Key("file_flags").Integer(fixed.file_flags);
  json.Key("file_flags_mask").Integer(fixed.file_flags_mask);
  json.Key("file_os").Integer(fixed.file_os);
  json.Key("file_type").Integer(fixed.file_type);
  json.Key("file_subtype").Integer(fixed.file_subtype);
  json.Key("string_tables").BeginArray();
  for (const host::StringTable& table : version.string_tables) {
    json.BeginObject().Key("key").String(table.key).Key("strings").BeginArray();
    for (const host::VersionString& string : table.strings) {
      json.BeginObject(JsonWriter::single_line).Key("key").String(string.key).Key("value").String(string.value);
      json.EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray();
  json.Key("translations").BeginArray();
  for (const host::Translation& translation : version.translations) {
    json.BeginObject(JsonWriter::single_line);
    json.Key("language").Integer(translation.language).Key("code_page").Integer(translation.code_page);
    json.EndObject();
  }
  json.EndArray().EndObject();
}

}  // namespace

void WriteInspectionJson(const Inspection& inspection, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Key("file").String(inspection.path);
  json.Key("base").String(host::HexWord(inspection.base));
  json.Key("problem");
  ValueOrNull(json, inspection.problem.has_value(), [&] { json.String(*inspection.problem); });
  // The records decide whether gauge, dial and failure_lists are written or null; mouse_areas
  // depends on its own optional.
  const bool has_records = inspection.records.has_value();
  json.Key("gauge");
  ValueOrNull(json, has_records, [&] { Gauge(json, *inspection.records); });
  json.Key("dial");
  ValueOrNull(json, has_records, [&] { Dial(json, inspection); });
  json.Key("failure_lists");
  ValueOrNull(json, has_records, [&] { FailureLists(json, inspection); });
  json.Key("mouse_areas");
  ValueOrNull(json, inspection.mouse_areas.has_value(), [&] { MouseAreas(json, *inspection.mouse_areas); });
  json.Key("resources");
  Resources(json, inspection);
  // version is null both when no block is found and when the block's content is not a VersionInfo.
  const ResourceFacts* block = FindVersionBlock(inspection);
  const auto* version = block ? std::get_if<host::VersionInfo>(&block->content) : nullptr;
  json.Key("version");
  ValueOrNull(json, version != nullptr, [&] { Version(json, *version); });
  json.EndObject();
  // The newline follows the closing brace of the whole document.
  out << "\n";
}

}  // namespace gaugehost
