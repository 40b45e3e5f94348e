/*
 * Reads TOML catalogues of feed columns, variables and failure names, and combines them. Parse
 * first refuses unknown top-level keys. It then reads each [[column]], [[variable]] and
 * [[failure]] entry through Fields, which marks the keys read and keeps only the first error, so a
 * faulty entry reports one fault as file:line:column. BuiltIn parses the embedded variables.toml
 * once and checks that its feed conversions name columns that exist. LoadCatalogue starts from a
 * copy of it and merges each file in turn. An entry with a name, token or key already held
 * replaces the one before.
 */
#include "tools/gaugehost/flight/variable_catalogue.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "support/file_read.h"
#include "support/number_text.h"
#include "support/text.h"
#include "tools/gaugehost/flight/built_in_files.h"

namespace gaugehost {

namespace {

constexpr std::string_view kBuiltInName = "variables.toml";

std::string Place(const std::string& file, const toml::source_region& where) {
  // The line and column are where the table, key or value begins in the TOML source.
  return file + ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column);
}

// The keys of one TOML table, read once each; the first thing wrong is kept,
// with where it stands, and a key left unread is an unknown one.
class Fields {
 public:
  // table_ is a reference, so the table must outlive this Fields.
  Fields(const toml::table& table, std::string file, std::string entry)
      : table_(table), file_(std::move(file)), entry_(std::move(entry)) {}

  const std::string& file() const { return file_; }
  const std::string& entry() const { return entry_; }
  // Only errors made after the rename use the new name; one already kept keeps the old.
  void Rename(std::string entry) { entry_ = std::move(entry); }
  std::string place() const { return Place(file_, table_.source()); }

  const toml::node* Get(std::string_view key, bool required) {
    // Marked before the lookup, so a key that is present but has a bad value is never reported
    // again as unknown.
    read_.insert(std::string(key));
    const toml::node* node = table_.get(key);
    if (!node && required) Fail(table_.source(), "has no '" + std::string(key) + "'");
    return node;
  }

  std::string Text(std::string_view key, bool required = true) {
    const toml::node* node = Get(key, required);
    if (!node) return {};
    const auto text = node->value<std::string>();
    // Optional text may be empty and reads "" when absent. Required text must be non-empty.
    if (!text || (required && text->empty())) {
      Fail(node->source(), "'" + std::string(key) + "' must be " + (text ? "some text" : "text in quotes"));
      return {};
    }
    return *text;
  }

  std::optional<double> Number(std::string_view key, bool required = true) {
    const toml::node* node = Get(key, required);
    if (!node) return std::nullopt;
    // value<double> also takes a TOML integer, so 2 reads as 2.0.
    const auto number = node->value<double>();
    if (!number || !std::isfinite(*number)) {
      Fail(node->source(), "'" + std::string(key) + "' must be a finite number");
      return std::nullopt;
    }
    return *number;
  }

  std::optional<int64_t> Integer(std::string_view key, int64_t min, int64_t max) {
    const toml::node* node = Get(key, true);
    if (!node) return std::nullopt;
    // value_exact takes only a TOML integer, so 2.0 is refused. Both bounds are inclusive.
    const auto number = node->value_exact<int64_t>();
    if (!number || *number < min || *number > max) {
      Fail(node->source(), "'" + std::string(key) + "' must be a whole number from " + std::to_string(min) + " to " +
                               std::to_string(max));
      return std::nullopt;
    }
    return *number;
  }

  std::vector<std::string> Texts(std::string_view key, bool required) {
    const toml::node* node = Get(key, required);
    if (!node) return {};
    std::vector<std::string> texts;
    const toml::array* array = node->as_array();
    if (array) {
      for (const toml::node& element : *array) {
        const auto text = element.value<std::string>();
        // The first element that is not text, or is empty, stops the list. The size check below
        // then reports it, and the names read so far are still returned.
        if (!text || text->empty()) break;
        texts.push_back(*text);
      }
    }
    if (!array || texts.size() != array->size() || (required && texts.empty())) {
      Fail(node->source(), "'" + std::string(key) + "' must be a list of names in quotes, [\"a\", \"b\"]");
    }
    return texts;
  }

  const toml::table* Table(std::string_view key) {
    const toml::node* node = Get(key, false);
    if (!node) return nullptr;
    if (!node->is_table())
      Fail(node->source(), "'" + std::string(key) + "' must be a table, [" + entry_ + "." + std::string(key) + "]");
    // When the node is no table, this gives nullptr after the error is kept.
    return node->as_table();
  }

  void Fail(const toml::source_region& where, const std::string& what) {
    Adopt(support::Error{Place(file_, where) + ": " + entry_ + " " + what});
  }
  void Adopt(support::Error error) {
    // The first error wins; any later one is dropped.
    if (!error_) error_ = std::move(error);
  }

  // The first error, an unknown key included.
  std::optional<support::Error> Finish() {
    // Unknown keys are looked for last, so they are reported only when nothing else failed first.
    for (const auto& [key, node] : table_) {
      if (!read_.contains(std::string(key.str()))) {
        Fail(key.source(), "has an unknown key '" + std::string(key.str()) + "'");
      }
    }
    return error_;
  }

 private:
  const toml::table& table_;
  std::string file_;
  std::string entry_;
  std::set<std::string> read_;
  std::optional<support::Error> error_;
};

bool IsColumnName(std::string_view name) {
  // For example, "air-speed_2" passes and "air speed" does not.
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

std::optional<FeedConversion> ReadConversion(Fields& variable) {
  const toml::table* table = variable.Table("feed");
  if (!table) return std::nullopt;
  // A Fields of its own for the nested table. Its errors name "variable 61's feed" and are adopted
  // by the variable's Fields.
  Fields fields(*table, variable.file(), variable.entry() + "'s feed");
  FeedConversion conversion;
  conversion.columns = fields.Texts("columns", true);
  conversion.over = fields.Texts("over", false);
  // Absent factors default to 1. A factor of 0 for times is allowed; only divided_by is refused at
  // 0.
  conversion.times = fields.Number("times", false).value_or(1);
  conversion.divided_by = fields.Number("divided_by", false).value_or(1);
  if (conversion.divided_by == 0) fields.Fail(table->source(), "divides by zero");
  conversion.why = fields.Text("why");
  if (auto error = fields.Finish()) variable.Adopt(*error);
  // The conversion is returned even with an error, since the adopted error fails the whole Parse
  // anyway.
  return conversion;
}

// Each entry of an array of tables, or an error saying the key is no such
// array.
template <typename ReadEntry>
support::Status ReadEntries(const toml::table& document, std::string_view key, const std::string& file,
                            ReadEntry read) {
  const toml::node* node = document.get(key);
  // An absent key means no entries of that kind, not an error.
  if (!node) return support::Ok();
  const toml::array* array = node->as_array();
  if (!array || !array->is_array_of_tables()) {
    return support::Error{Place(file, node->source()) + ": '" + std::string(key) + "' must be entries [[" +
                          std::string(key) + "]]"};
  }
  for (const toml::node& entry : *array) {
    // as_table cannot be null here, since is_array_of_tables was checked.
    Fields fields(*entry.as_table(), file, std::string(key));
    read(fields);
    // Reading stops at the first entry with an error.
    if (auto error = fields.Finish()) return *error;
  }
  return support::Ok();
}

}  // namespace

support::Result<VariableCatalogue> VariableCatalogue::Parse(std::string_view text, const std::string& file) {
  toml::table document;
  try {
    document = toml::parse(text, file);
  } catch (const toml::parse_error& error) {
    return support::Error{Place(file, error.source()) + ": " + std::string(error.description())};
  }
  // Top-level keys are checked before any entry is read.
  for (const auto& [key, node] : document) {
    if (key != "column" && key != "variable" && key != "failure") {
      return support::Error{Place(file, key.source()) + ": unknown key '" + std::string(key.str()) +
                            "'; a catalogue holds [[column]], [[variable]] and [[failure]] entries"};
    }
  }
  VariableCatalogue catalogue;
  auto columns = ReadEntries(document, "column", file, [&](Fields& fields) {
    // defined_at is where the entry's table begins, kept for errors found later by
    // CheckConversions.
    FeedColumn column{.name = fields.Text("name"), .defined_at = fields.place()};
    fields.Rename("column '" + column.name + "'");
    // An empty name has already failed in Text, so only a non-empty one is checked again.
    if (!column.name.empty() && !IsColumnName(column.name)) {
      fields.Fail(fields.Get("name", true)->source(), "must be named with letters, digits, '_' and '-'");
    }
    column.property = fields.Text("property");
    column.unit = fields.Text("unit", false);
    // Catches a duplicate within one file only; across files, Merge replaces instead.
    const bool twice = std::any_of(catalogue.columns_.begin(), catalogue.columns_.end(),
                                   [&](const FeedColumn& other) { return other.name == column.name; });
    if (twice) fields.Fail(fields.Get("name", true)->source(), "is given twice");
    catalogue.columns_.push_back(std::move(column));
  });
  if (!columns) return columns.error();
  auto variables = ReadEntries(document, "variable", file, [&](Fields& fields) {
    const auto token = fields.Integer("token", 1, UINT32_MAX);
    // A bad token ends this entry early. Its error is already kept, so Finish reports no unknown
    // keys after it.
    if (!token) return;
    Variable variable{.token = static_cast<uint32_t>(*token), .defined_at = fields.place()};
    fields.Rename("variable " + std::to_string(variable.token));
    if (catalogue.variables_.contains(variable.token))
      fields.Fail(fields.Get("token", true)->source(), "is given twice");
    variable.name = fields.Text("name");
    variable.unit = fields.Text("unit", false);
    variable.shows = fields.Text("shows", false);
    const auto min = fields.Number("min"), max = fields.Number("max");
    // Both min and max are required, and max must be strictly greater: min 0 with max 0 is
    // refused.
    if (min && max && !(*min < *max)) fields.Fail(fields.Get("max", true)->source(), "'max' must exceed 'min'");
    variable.min = min.value_or(0);
    variable.max = max.value_or(0);
    variable.read_by = fields.Texts("read_by", false);
    variable.feed = ReadConversion(fields);
    catalogue.variables_[variable.token] = std::move(variable);
  });
  if (!variables) return variables.error();
  auto failures = ReadEntries(document, "failure", file, [&](Fields& fields) {
    // The key ranges from 1 to 255, inclusive.
    const auto key = fields.Integer("key", 1, 255);
    if (!key) return;
    fields.Rename("failure " + std::to_string(*key));
    if (catalogue.failure_names_.contains(static_cast<uint32_t>(*key))) {
      fields.Fail(fields.Get("key", true)->source(), "is given twice");
    }
    catalogue.failure_names_[static_cast<uint32_t>(*key)] = fields.Text("name");
  });
  if (!failures) return failures.error();
  // The limits are checked once all entries are read.
  if (catalogue.variables_.size() > kMaxCatalogueVariables || catalogue.columns_.size() > kMaxFeedColumns) {
    return support::Error{file + ": more than " + std::to_string(kMaxCatalogueVariables) + " variables or " +
                          std::to_string(kMaxFeedColumns) + " columns"};
  }
  return catalogue;
}

support::Status VariableCatalogue::Merge(const VariableCatalogue& other) {
  // Works on a copy, so on any error *this is left as it was.
  VariableCatalogue merged = *this;
  for (const FeedColumn& column : other.columns_) {
    auto same = std::find_if(merged.columns_.begin(), merged.columns_.end(),
                             [&](const FeedColumn& ours) { return ours.name == column.name; });
    // A column of a known name is replaced in its place, so the order of columns stays. A new name
    // goes to the end.
    if (same == merged.columns_.end()) {
      merged.columns_.push_back(column);
    } else {
      *same = column;
    }
  }
  // Variables and failure names of a token or key already held are replaced whole, not field by
  // field.
  for (const auto& [token, variable] : other.variables_) merged.variables_[token] = variable;
  for (const auto& [key, name] : other.failure_names_) merged.failure_names_[key] = name;
  if (merged.variables_.size() > kMaxCatalogueVariables || merged.columns_.size() > kMaxFeedColumns) {
    return support::Error{"the catalogues together hold more than " + std::to_string(kMaxCatalogueVariables) +
                          " variables or " + std::to_string(kMaxFeedColumns) + " columns"};
  }
  // Checked on the whole, so a variable in one file may name a column given in another.
  if (auto checked = merged.CheckConversions(); !checked) return checked;
  *this = std::move(merged);
  return support::Ok();
}

support::Status VariableCatalogue::CheckConversions() const {
  std::vector<std::string> names;
  for (const FeedColumn& column : columns_) names.push_back(column.name);
  for (const auto& [token, variable] : variables_) {
    if (!variable.feed) continue;
    // Both the columns and the over lists must name known columns.
    std::vector<std::string> used = variable.feed->columns;
    used.insert(used.end(), variable.feed->over.begin(), variable.feed->over.end());
    for (const std::string& name : used) {
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      return support::Error{
          variable.defined_at + ": variable " + std::to_string(token) + "'s feed names column '" + name +
          "', which no catalogue has (the columns: " + (names.empty() ? "none" : support::Joined(names)) + ")"};
    }
  }
  return support::Ok();
}

const Variable* VariableCatalogue::Find(uint32_t token) const {
  auto it = variables_.find(token);
  return it == variables_.end() ? nullptr : &it->second;
}

std::string VariableCatalogue::Describe(uint32_t token) const {
  const Variable* variable = Find(token);
  if (!variable) return std::to_string(token) + " (unknown)";
  return std::to_string(token) + " (" + variable->name + (variable->unit.empty() ? "" : ", " + variable->unit) + ")";
}

const support::Result<VariableCatalogue>& VariableCatalogue::BuiltIn() {
  // A function-local static is initialised once, even across threads. Its result, an error
  // included, answers every later call.
  static const support::Result<VariableCatalogue> built_in = []() -> support::Result<VariableCatalogue> {
    for (const built_in_files::EmbeddedFile& file : built_in_files::kEmbeddedFiles) {
      if (file.name != kBuiltInName) continue;
      const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
      auto catalogue = Parse(text, "the built-in " + std::string(kBuiltInName));
      if (!catalogue) return catalogue;
      // The built-in alone must be whole, since a user file may add nothing.
      if (auto checked = catalogue->CheckConversions(); !checked) return checked.error();
      return catalogue;
    }
    return support::Error{"gaugehost was built without its " + std::string(kBuiltInName)};
  }();
  return built_in;
}

support::Result<VariableCatalogue> LoadCatalogue(std::span<const std::filesystem::path> files) {
  // auto deduces a value, so this is a copy and the built-in stays as it was.
  auto catalogue = VariableCatalogue::BuiltIn();
  if (!catalogue) return catalogue.error();
  for (const std::filesystem::path& path : files) {
    auto bytes = support::ReadRegularFile(path, kMaxCatalogueFileBytes, "catalogue file");
    if (!bytes) return bytes.error();
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto read = VariableCatalogue::Parse(text, path.string());
    if (!read) return read.error();
    // Files are merged in the order given, so a later file wins.
    if (auto merged = catalogue->Merge(*read); !merged) return merged.error();
  }
  return catalogue;
}

}  // namespace gaugehost
