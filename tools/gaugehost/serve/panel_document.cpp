/*
 * Builds the JSON the served page reads. PanelDocument lays the gauges out once through
 * LayOutServed and gathers each gauge's pictures and geometry, the variables their moving elements
 * read with a range for each, and the failure keys they declare, into one document. StateMessage
 * builds the per-tick message: for each element, a needle's angle or a moving image's window and
 * shift, plus the active failure keys that element is bound to. A gauge with no look still gets an
 * entry, so a gauge's id is always its index in `gauges`. ReadingFromJson turns a reading sent by
 * the page into a double.
 */
#include "tools/gaugehost/serve/panel_document.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/render/card_placement.h"
#include "tools/gaugehost/option_values.h"
#include "tools/gaugehost/report/report_writer.h"

namespace gaugehost {

namespace {

// A slider goes this far beyond the scale's ends, as a share of the scale.
constexpr double kMargin = 0.1;
// A reading refused is quoted back this far, to name it without echoing a
// whole request.
constexpr size_t kQuotedLength = 40;

Json Point(::Point point) { return Json::array({point.x, point.y}); }

// The /pictures/ route serves a picture by this same name, so the two must agree.
std::string PictureAddress(const ServedPicture& picture) { return "/pictures/" + picture.name + ".png"; }

// Each failure key of a list, once.
std::vector<uint32_t> KeysOf(const host::GaugeRecords& records, uint32_t list) {
  // Sorted and deduplicated, so keys bound as 7, 3, 7 give [3, 7]; a list address with no entry
  // gives an empty array.
  std::vector<uint32_t> keys;
  auto found = records.failure_lists.find(list);
  if (found == records.failure_lists.end()) return keys;
  for (const FailureBinding& binding : found->second) keys.push_back(binding.failure_key);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

Json PictureJson(const GaugeLook& look, uint32_t id) {
  // `at` throws std::out_of_range if the resource id has no served picture.
  const ServedPicture& picture = look.pictures.at(id);
  return {{"picture", PictureAddress(picture)}, {"width", picture.width}, {"height", picture.height}};
}

Json ElementJson(const GaugeLook& look, const host::MovingElement& element) {
  const ElementHeader& header = element.header();
  Json json = PictureJson(look, header.resource_id);
  json["kind"] = element.needle() ? "needle" : "moving image";
  json["position"] = Point(header.position);
  json["pivot"] = Point(header.image_pivot);
  json["failure_keys"] = KeysOf(look.records, header.failures.raw);
  // Only moving images get "frame": the picture of the window kept under the element's resource
  // id, or null when there is no window, its frame_resource is 0, or that picture is not served.
  if (element.image()) {
    auto window = look.windows.find(header.resource_id);
    const uint32_t frame = window == look.windows.end() ? 0 : window->second.frame_resource;
    json["frame"] =
        frame != 0 && look.pictures.contains(frame) ? Json(PictureAddress(look.pictures.at(frame))) : Json();
  }
  return json;
}

Json BoxJson(const GaugeBox& box) {
  return {{"x", box.x_mm}, {"y", box.y_mm}, {"width", box.width_mm}, {"height", box.height_mm}};
}

Json GaugeJson(const GaugeView& served, size_t id, const PanelLayout& layout, const PanelFrame& frame) {
  Json json = {{"id", id},
               {"file", served.file.string()},
               {"label", frame.file ? Json(frame.file->gauges.at(id).name) : Json()},
               {"version", served.version},
               {"fault", served.fault ? Json(*served.fault) : Json()},
               {"box", BoxJson(layout.boxes.at(id))}};
  const std::shared_ptr<const GaugeLook>& look = served.look;
  // A gauge not loaded (no look) keeps its id, file and box, but is sized 0 with a null dial and
  // no elements, and is scaled as for a dial 0 wide.
  if (!look) {
    json.update({{"name", served.file.filename().string()},
                 {"size_mm", 0},
                 {"scale", GaugeScale(layout, id, 0, 1.0)},
                 {"dial", Json()},
                 {"elements", Json::array()},
                 {"failure_keys", Json::array()}});
    return json;
  }
  const host::GaugeRecords& records = look->records;
  Json dial = PictureJson(*look, records.dial.header.resource_id);
  dial["position"] = Point(records.dial.header.position);
  dial["pivot"] = Point(records.dial.header.image_pivot);
  Json elements = Json::array();
  for (const host::MovingElement& element : records.moving) {
    elements.push_back(ElementJson(*look, element));
  }
  json.update({{"name", records.gauge_name},
               {"size_mm", records.header.default_size_mm},
               {"scale", GaugeScale(layout, id, dial["width"].get<int>(), 1.0)},
               {"dial", std::move(dial)},
               {"elements", std::move(elements)},
               {"failure_keys", KeysOf(records, records.dial.header.failures.raw)}});
  return json;
}

// The range of values a token's readings are shown over: each scale or
// limit of an element that reads it.
struct Range {
  // Starting at +inf and -inf lets the first finite Take set both ends; a Range that never gets a
  // finite pair keeps low > high.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  std::set<size_t> read_by;

  void Take(double a, double b, size_t gauge) {
    // A non-finite pair leaves the ends alone, but the gauge is still counted among the readers.
    if (std::isfinite(a) && std::isfinite(b)) {
      // Both ends go through min and max because a scale may run downward: Take(100, 0) after
      // nothing gives low 0, high 100.
      low = std::min({low, a, b});
      high = std::max({high, a, b});
    }
    read_by.insert(gauge);
  }
};

std::map<uint32_t, Range> RangesOf(const std::vector<GaugeView>& gauges) {
  // Keyed by token, so the variables come out in ascending token order, and one token read by
  // several gauges gets the union of their ranges. Token 0 means the element reads no variable.
  std::map<uint32_t, Range> ranges;
  for (size_t id = 0; id < gauges.size(); ++id) {
    if (!gauges[id].look) continue;
    for (const host::MovingElement& element : gauges[id].look->records.moving) {
      if (const NeedleElement* needle = element.needle();
          needle && needle->source.token != 0 && !element.scale.empty()) {
        // A needle's range is its first and last scale entries.
        ranges[needle->source.token].Take(element.scale.front().value, element.scale.back().value, id);
      } else if (const MovingImageElement* image = element.image()) {
        if (image->source_x.token != 0) ranges[image->source_x.token].Take(image->min_x, image->max_x, id);
        if (image->source_y.token != 0) ranges[image->source_y.token].Take(image->min_y, image->max_y, id);
      }
    }
  }
  return ranges;
}

// A variable the catalogue knows takes its name, its unit and the range of
// its readings from it (the fuel tank's 0 to 8,192,000, whatever the gauge
// divides it by); one it does not know, the range of the scales that show it.
Json VariablesJson(const std::vector<GaugeView>& gauges, const std::map<uint32_t, double>& readings,
                   const VariableCatalogue& catalogue) {
  Json variables = Json::array();
  for (auto& [token, range] : RangesOf(gauges)) {
    const Variable* known = catalogue.Find(token);
    // The catalogue's range replaces the scales' union entirely; read_by still comes from the
    // scales.
    if (known) {
      range.low = known->min;
      range.high = known->max;
    }
    // A token with no finite range becomes 0 to 0.
    if (range.low > range.high) range.low = range.high = 0;
    // The slider goes 10% of the span beyond each end, at least 1: 0 to 50 gives min -5 and max
    // 55; 0 to 0 gives -1 and 1.
    const double margin = std::max((range.high - range.low) * kMargin, 1.0);
    auto reading = readings.find(token);
    variables.push_back({{"token", token},
                         {"label", known ? known->name : "variable " + std::to_string(token)},
                         {"unit", known ? known->unit : "unknown"},
                         {"known", known != nullptr},
                         {"low", range.low},
                         {"high", range.high},
                         {"min", range.low - margin},
                         {"max", range.high + margin},
                         {"value", JsonNumber(reading == readings.end() ? 0.0 : reading->second)},
                         {"read_by", range.read_by}});
  }
  return variables;
}

// A failure key is named only where a catalogue names it.
Json FailuresJson(const std::vector<GaugeView>& gauges, const std::set<uint32_t>& active_failures,
                  const VariableCatalogue& catalogue) {
  // For each failure key, the ids of every gauge that binds it in any of its failure lists; the
  // map and sets keep keys and ids sorted.
  std::map<uint32_t, std::set<size_t>> bound;
  for (size_t id = 0; id < gauges.size(); ++id) {
    if (!gauges[id].look) continue;
    for (const auto& [address, bindings] : gauges[id].look->records.failure_lists) {
      for (const FailureBinding& binding : bindings) bound[binding.failure_key].insert(id);
    }
  }
  Json failures = Json::array();
  for (const auto& [key, ids] : bound) {
    const auto name = catalogue.failure_names().find(key);
    failures.push_back({{"key", key},
                        {"name", name == catalogue.failure_names().end() ? Json() : Json(name->second)},
                        {"active", active_failures.contains(key)},
                        {"gauges", ids}});
  }
  return failures;
}

// What the page draws of a moving element this tick: a needle turned by its
// angle; a moving image, as the host places it, through its window.
Json ElementStateJson(const GaugeLook& look, const host::MovingElement& element, const host::ElementState& state) {
  const MovingImageElement* image = element.image();
  // Any element that is not a moving image is sent only its angle.
  if (!image) return {{"angle", JsonNumber(state.angle)}};
  const uint32_t id = element.header().resource_id;
  const ServedPicture& picture = look.pictures.at(id);
  const int width = picture.width, height = picture.height;
  // The placement comes from the element's picture size and its window, as PlaceCard works it out,
  // so the page only applies a window size and a shift.
  const host::render::CardPlacement placement = host::render::PlaceCard(
      *image, state.shown_x, state.shown_y, width, height, host::render::WindowOf(look.windows, id, width, height));
  return {{"window", Json::array({placement.window_width, placement.window_height})},
          {"shift", Json::array({placement.shift_x, placement.shift_y})}};
}

// At most kQuotedLength bytes of `text`, cut on a whole character.
std::string Shortened(const std::string& text) {
  // Text of at most 40 bytes comes back whole, with no "..." added.
  if (text.size() <= kQuotedLength) return text;
  size_t end = kQuotedLength;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::optional<GaugeMeasure> MeasureOf(const GaugeView& gauge) {
  // A gauge with no look has no measure, and the layout gets nullopt at its index.
  if (!gauge.look) return std::nullopt;
  const GaugeLook& look = *gauge.look;
  const ServedPicture& dial = look.pictures.at(look.records.dial.header.resource_id);
  return GaugeMeasure{look.records.header.default_size_mm, dial.width, dial.height};
}

Json LayoutJson(const PanelLayout& layout, const PanelFrame& frame) {
  std::vector<std::string> problems = layout.errors;
  // The panel file's problem is listed before the layout's own errors.
  if (!frame.problem.empty()) problems.insert(problems.begin(), frame.problem);
  Json background;
  if (frame.background) {
    background = {{"picture", PictureAddress(*frame.background)},
                  {"width", frame.background->width},
                  {"height", frame.background->height}};
  }
  return {{"width_mm", layout.width_mm},
          {"height_mm", layout.height_mm},
          {"pixels_per_mm", layout.pixels_per_mm},
          {"file", frame.file ? Json(frame.file->path.string()) : Json()},
          {"background", std::move(background)},
          {"problems", problems},
          {"warnings", layout.warnings}};
}

}  // namespace

PanelLayout LayOutServed(const PanelFrame& frame, const std::vector<GaugeView>& gauges) {
  std::vector<std::optional<GaugeMeasure>> measures;
  for (const GaugeView& gauge : gauges) measures.push_back(MeasureOf(gauge));
  // The panel file places the gauges only when it lists as many gauges as are served; otherwise
  // they go in rows. `measures` is index-aligned with `gauges` either way.
  if (frame.file && frame.file->gauges.size() == gauges.size()) return LayOut(*frame.file, measures);
  return LayOutInRows(measures);
}

std::string PanelDocument(const std::vector<GaugeView>& gauges, const PanelFrame& frame,
                          const std::map<uint32_t, double>& readings, const std::set<uint32_t>& active_failures,
                          const VariableCatalogue& catalogue) {
  // Laid out once, so the gauges' boxes and the layout section agree.
  const PanelLayout layout = LayOutServed(frame, gauges);
  Json list = Json::array();
  for (size_t id = 0; id < gauges.size(); ++id) list.push_back(GaugeJson(gauges[id], id, layout, frame));
  const Json panel = {{"tick_rate", host::kTicksPerSecond},
                      {"layout", LayoutJson(layout, frame)},
                      {"gauges", std::move(list)},
                      {"variables", VariablesJson(gauges, readings, catalogue)},
                      {"failures", FailuresJson(gauges, active_failures, catalogue)}};
  // Compact output; invalid UTF-8 in a string is replaced with U+FFFD, so the dump does not throw.
  return panel.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string StateMessage(uint64_t tick, const std::vector<GaugeView>& gauges, const std::set<uint32_t>& active_failures,
                         const nlohmann::json& inputs) {
  Json list = Json::array();
  for (size_t id = 0; id < gauges.size(); ++id) {
    const GaugeView& gauge = gauges[id];
    Json elements = Json::array();
    std::set<uint32_t> failed;
    // A faulted or unloaded gauge is still listed, with its version and fault, but with no
    // elements and no failed keys.
    if (!gauge.fault && gauge.look) {
      for (size_t i = 0; i < gauge.states.size(); ++i) {
        // States pair with records.moving by index; `at` throws if there are more states than
        // elements.
        elements.push_back(ElementStateJson(*gauge.look, gauge.look->records.moving.at(i), gauge.states[i]));
        for (uint32_t key : FailureKeys(*gauge.look, i)) {
          if (active_failures.contains(key)) failed.insert(key);
        }
      }
    }
    list.push_back({{"id", id},
                    {"version", gauge.version},
                    {"fault", gauge.fault ? Json(*gauge.fault) : Json()},
                    {"failed_keys", failed},
                    {"elements", std::move(elements)}});
  }
  Json state = {{"tick", tick}, {"gauges", std::move(list)}};
  // "inputs" is present only when a feed or replay gave it.
  if (!inputs.is_null()) state["inputs"] = inputs;
  return state.dump(-1, ' ', false, Json::error_handler_t::replace);
}

support::Result<double> ReadingFromJson(const nlohmann::json& value) {
  // Any JSON number, integer or floating, is taken as it is.
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return support::Error{"expected the reading as a number or as text"};
  const std::string& text = value.get_ref<const std::string&>();
  if (const std::optional<double> number = ParseNumber(text)) return *number;
  // The text is quoted back at most 40 bytes long.
  return support::Error{"the reading " + Quoted(Shortened(text)) +
                        " is not a number (such as 12.5, -3e2, 0x10, NaN, Infinity or -Infinity)"};
}

}  // namespace gaugehost
