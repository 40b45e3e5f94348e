/*
 * Reads a TOML panel file into a PanelFile, stopping at the first error, each message placed as
 * path:line:column. ReadPanelFile reads the bytes under a size cap, parses them with toml++, and
 * gives the root table to PanelFileReader. Read first refuses unknown top-level keys, then runs
 * ReadPanel, ReadGauges, ReadReadings and ReadFailures in turn on one PanelFile. Unknown keys get
 * a suggestion from NearestName. Paths in the file are taken from the file's folder, and the
 * module and background files must already exist as regular files.
 */
#include "tools/gaugehost/panel_file/panel_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string_view>

#include "support/file_read.h"
#include "support/number_text.h"
#include "support/text.h"
#include "tools/gaugehost/nearest_name.h"
#include "tools/gaugehost/option_values.h"
#include "tools/gaugehost/report/report_writer.h"

namespace gaugehost {

namespace {

// Far beyond any panel a person writes; a file larger is no panel file.
constexpr uint64_t kMaxPanelFileBytes = 1 << 20;

// The keys each level accepts; OnlyKeys refuses any other, and lists these in its message, so a
// key the reader learns must be added here too.
constexpr std::string_view kTopKeys[] = {"panel", "gauge", "readings", "failures"};
constexpr std::string_view kPanelKeys[] = {"width", "height", "background"};
constexpr std::string_view kGaugeKeys[] = {"name", "module", "x", "y", "size"};

// Reads one file's tables, each error placed in the file.
class PanelFileReader {
 public:
  explicit PanelFileReader(std::filesystem::path path) : path_(std::move(path)) {}

  support::Result<PanelFile> Read(const toml::table& root);

  // A region is placed by where it begins.
  FilePlace Place(const toml::source_region& where) const {
    return {.file = path_.string(), .line = where.begin.line, .column = where.begin.column};
  }
  support::Error ErrorAt(const toml::source_region& where, const std::string& what) const {
    return {Place(where).Where() + ": " + what};
  }

 private:
  // Returns an error for the first key the table yields that is not in `known`, and Ok when every
  // key is known.
  support::Status OnlyKeys(const toml::table& table, std::span<const std::string_view> known,
                           const std::string& what) const;
  support::Result<const toml::table*> TableAt(const toml::table& root, std::string_view key) const;
  support::Result<double> Length(const toml::table& table, std::string_view key, const std::string& what,
                                 double low) const;
  support::Result<std::string> Text(const toml::node& node, const std::string& what) const;
  support::Status ReadPanel(const toml::table& root, PanelFile& panel) const;
  support::Result<PanelFileGauge> ReadGauge(const toml::table& table, size_t index) const;
  support::Status ReadGauges(const toml::table& root, PanelFile& panel) const;
  support::Status ReadReadings(const toml::table& root, PanelFile& panel) const;
  support::Status ReadFailures(const toml::table& root, PanelFile& panel) const;

  // A path the file gives, taken from the file's own folder.
  std::filesystem::path FromFile(const std::string& given) const { return path_.parent_path() / given; }

  std::filesystem::path path_;
};

support::Status PanelFileReader::OnlyKeys(const toml::table& table, std::span<const std::string_view> known,
                                          const std::string& what) const {
  for (const auto& [key, node] : table) {
    if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
    std::vector<std::string> names(known.begin(), known.end());
    // "widht" is one swap from "width", and "width" allows 5 / 3 = 1 edit, so it is suggested. A
    // one-letter key such as "x" allows none, so a typo of it gets no guess.
    const std::optional<std::string_view> nearest = NearestName(key.str(), known);
    return ErrorAt(key.source(), "unknown key " + Quoted(key.str()) + " in " + what +
                                     (nearest ? "; did you mean " + Quoted(*nearest) + "?" : "") + " (" + what +
                                     " takes " + support::Joined(names) + ")");
  }
  return support::Ok();
}

// Three outcomes: a null pointer when the key is absent, which is not an error; an error when it
// is there but not a table; otherwise the table.
support::Result<const toml::table*> PanelFileReader::TableAt(const toml::table& root, std::string_view key) const {
  const toml::node* node = root.get(key);
  if (!node) return nullptr;
  if (!node->is_table()) return ErrorAt(node->source(), Quoted(key) + " must be a table: [" + std::string(key) + "]");
  return node->as_table();
}

// A required number from `low` to kMaxPanelSideMm. TOML integers are read as doubles too, so width
// = 324 gives 324.0. TOML's nan and inf fail the finiteness check.
support::Result<double> PanelFileReader::Length(const toml::table& table, std::string_view key, const std::string& what,
                                                double low) const {
  const toml::node* node = table.get(key);
  // A missing key is placed at the start of its table, since the key itself has no place.
  if (!node) return ErrorAt(table.source(), what + " has no " + std::string(key));
  const std::optional<double> value = node->is_number() ? node->value<double>() : std::nullopt;
  if (!value || !std::isfinite(*value) || *value < low || *value > kMaxPanelSideMm) {
    return ErrorAt(node->source(), what + "'s " + std::string(key) + " must be a number of millimetres from " +
                                       support::ShortestNumber(low) + " to " +
                                       support::ShortestNumber(kMaxPanelSideMm));
  }
  return *value;
}

support::Result<std::string> PanelFileReader::Text(const toml::node& node, const std::string& what) const {
  if (!node.is_string()) return ErrorAt(node.source(), what + " must be text in quotes");
  return std::string(node.as_string()->get());
}

support::Status PanelFileReader::ReadPanel(const toml::table& root, PanelFile& panel) const {
  auto table = TableAt(root, "panel");
  if (!table) return table.error();
  // A file without [panel] is refused, and the error is placed at the start of the file.
  if (!*table) return ErrorAt(root.source(), "no [panel] table giving the panel's width and height in millimetres");
  if (auto known = OnlyKeys(**table, kPanelKeys, "[panel]"); !known) return known;
  auto width = Length(**table, "width", "the panel", 1);
  if (!width) return width.error();
  auto height = Length(**table, "height", "the panel", 1);
  if (!height) return height.error();
  panel.width_mm = *width;
  panel.height_mm = *height;
  if (const toml::node* background = (*table)->get("background")) {
    auto text = Text(*background, "the background");
    if (!text) return text.error();
    // The place is kept so that LoadPanelBackground can place its own errors later. Only the
    // file's existence is checked here; its contents are read there.
    panel.background = FromFile(*text);
    panel.background_place = Place(background->source());
    if (!std::filesystem::is_regular_file(*panel.background)) {
      return ErrorAt(background->source(), "no background picture at " + panel.background->string());
    }
  }
  return support::Ok();
}

support::Result<PanelFileGauge> PanelFileReader::ReadGauge(const toml::table& table, size_t index) const {
  // Gauges are numbered from 1 in messages, as a person counts them.
  const std::string what = "gauge " + std::to_string(index + 1);
  if (auto known = OnlyKeys(table, kGaugeKeys, "[[gauge]]"); !known) return known.error();
  // The gauge is placed at its [[gauge]] header, which the duplicate-name message cites.
  PanelFileGauge gauge{.place = Place(table.source())};
  const toml::node* module = table.get("module");
  if (!module) return ErrorAt(table.source(), what + " has no module");
  auto module_text = Text(*module, what + "'s module");
  if (!module_text) return module_text.error();
  gauge.module = FromFile(*module_text);
  if (!std::filesystem::is_regular_file(gauge.module)) {
    return ErrorAt(module->source(), "no module file at " + gauge.module.string());
  }
  // Without a name, the module's file name less its extension is used: "../../dist/metricasi.dll"
  // gives "metricasi".
  gauge.name = gauge.module.stem().string();
  if (const toml::node* name = table.get("name")) {
    auto text = Text(*name, what + "'s name");
    if (!text) return text.error();
    if (text->empty()) return ErrorAt(name->source(), what + "'s name is empty");
    gauge.name = *text;
  }
  auto x = Length(table, "x", "gauge " + Quoted(gauge.name), 0);
  if (!x) return x.error();
  auto y = Length(table, "y", "gauge " + Quoted(gauge.name), 0);
  if (!y) return y.error();
  gauge.x_mm = *x;
  gauge.y_mm = *y;
  // get("x") cannot be null here, because Length above succeeded for "x".
  gauge.position_place = Place(table.get("x")->source());
  // When size is absent, size_mm stays empty, and the layout takes the header's default size.
  if (table.contains("size")) {
    auto size = Length(table, "size", "gauge " + Quoted(gauge.name), 1);
    if (!size) return size.error();
    gauge.size_mm = *size;
  }
  return gauge;
}

support::Status PanelFileReader::ReadGauges(const toml::table& root, PanelFile& panel) const {
  const toml::node* node = root.get("gauge");
  if (!node) return ErrorAt(root.source(), "no gauge: give each its own [[gauge]] table");
  // Each element is then a table, so as_table below never gives null.
  if (!node->is_array_of_tables()) return ErrorAt(node->source(), "gauges are given as [[gauge]] tables");
  const toml::array& gauges = *node->as_array();
  // The error is placed at the first gauge past the limit: the 257th, at index 256.
  if (gauges.size() > kMaxPanelGauges) {
    return ErrorAt(gauges[kMaxPanelGauges].source(),
                   "a panel holds at most " + std::to_string(kMaxPanelGauges) + " gauges");
  }
  // Names must be unique. For example, two modules both named "asi.dll" in different folders get
  // the same default name and clash unless one is given a name.
  std::map<std::string, FilePlace> named;
  for (size_t i = 0; i < gauges.size(); ++i) {
    auto gauge = ReadGauge(*gauges[i].as_table(), i);
    if (!gauge) return gauge.error();
    // emplace keeps the first entry and returns it, so the message can cite both places.
    if (auto [before, fresh] = named.emplace(gauge->name, gauge->place); !fresh) {
      return support::Error{gauge->place.Where() + ": gauge " + Quoted(gauge->name) + " is named twice, here and at " +
                            before->second.Where() + "; give each gauge a name = \"...\" of its own"};
    }
    panel.gauges.push_back(std::move(*gauge));
  }
  return support::Ok();
}

support::Status PanelFileReader::ReadReadings(const toml::table& root, PanelFile& panel) const {
  auto table = TableAt(root, "readings");
  if (!table) return table.error();
  if (!*table) return support::Ok();
  for (const auto& [key, node] : **table) {
    const std::optional<uint32_t> token = ParseToken(key.str());
    if (!token) return ErrorAt(key.source(), "the token " + Quoted(key.str()) + " is not a decimal or 0x integer");
    std::optional<double> value;
    // A number is taken as it is; a string goes through strtod, so "0x10" reads as 16 and "NaN" or
    // "-Infinity" are accepted.
    if (node.is_number()) value = node.value<double>();
    if (node.is_string()) value = ParseNumber(node.as_string()->get());
    if (!value) {
      return ErrorAt(node.source(), "the reading of " + std::string(key.str()) +
                                        " is not a number (such as 12.5, -3e2, \"0x10\", \"NaN\" or \"-Infinity\")");
    }
    panel.readings.push_back({*token, *value});
  }
  return support::Ok();
}

support::Status PanelFileReader::ReadFailures(const toml::table& root, PanelFile& panel) const {
  auto table = TableAt(root, "failures");
  if (!table) return table.error();
  if (!*table) return support::Ok();
  for (const auto& [key, node] : **table) {
    const std::optional<uint32_t> failure = ParseToken(key.str());
    if (!failure) return ErrorAt(key.source(), "the failure key " + Quoted(key.str()) + " is not a whole number");
    if (!node.is_boolean()) return ErrorAt(node.source(), "failure " + std::string(key.str()) + " is true or false");
    // The key's place is kept with each failure, so that it can be cited later.
    panel.failures.push_back({*failure, node.as_boolean()->get(), Place(key.source())});
  }
  return support::Ok();
}

support::Result<PanelFile> PanelFileReader::Read(const toml::table& root) {
  // Top-level keys are checked first, so a misspelt "[panle]" is reported as unknown, with "panel"
  // suggested, rather than as a missing [panel].
  if (auto known = OnlyKeys(root, kTopKeys, "a panel file"); !known) return known.error();
  PanelFile panel{.path = path_};
  // Steps run in this order on one PanelFile; the first that fails ends the read, and the steps
  // after it never run.
  for (auto step : {&PanelFileReader::ReadPanel, &PanelFileReader::ReadGauges, &PanelFileReader::ReadReadings,
                    &PanelFileReader::ReadFailures}) {
    if (auto read = (this->*step)(root, panel); !read) return read.error();
  }
  return panel;
}

}  // namespace

std::string FilePlace::Where() const { return file + ":" + std::to_string(line) + ":" + std::to_string(column); }

// Decides by the extension alone, without reading the file.
bool IsPanelFilePath(const std::filesystem::path& path) { return path.extension() == ".toml"; }

support::Result<PanelFile> ReadPanelFile(const std::filesystem::path& path) {
  auto bytes = support::ReadRegularFile(path, kMaxPanelFileBytes);
  if (!bytes) return bytes.error();
  // The bytes are viewed as text without a copy; the view stays valid while `bytes` lives, through
  // the parse.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  try {
    // The path is given to the parser so that each node's source region names the file.
    const toml::table root = toml::parse(text, path.string());
    return PanelFileReader(path).Read(root);
  } catch (const toml::parse_error& error) {
    const toml::source_position where = error.source().begin;
    return support::Error{path.string() + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
                          std::string(error.description())};
  }
}

}  // namespace gaugehost
