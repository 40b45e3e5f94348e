// The catalogue of variables: the built-in one against the modules and the
// designer's guide, a designer's file added to it, and files that are wrong
// in every way, each refused with the file, line and column.
#include "tools/gaugehost/flight/variable_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/number_text.h"
#include "tests/in_process_session.h"
#include "tests/modules/gauge_expectations.h"
#include "tools/gaugehost/flight/feed_line.h"

namespace gaugehost {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Returns the built-in catalogue and reports its load error, if any, as a failure of the calling
// test; every table and merge below starts from this one object.
const VariableCatalogue& BuiltIn() {
  const auto& catalogue = VariableCatalogue::BuiltIn();
  EXPECT_TRUE(catalogue) << catalogue.error().message;
  return *catalogue;
}

// Every token a gauge of the eight reads is in the catalogue, which names
// that module among its readers, and it names no reader that does not read
// it: the catalogue cannot drift from the modules.
TEST(VariableCatalogue, NamesEveryVariableTheGaugesReadAndWhoReadsIt) {
  // Token to the set of modules that read it. Sets make the comparison below ignore order and
  // repeats, so a module reading a token twice still counts once.
  std::map<uint32_t, std::set<std::string>> readers;
  for (const gauge_tests::GaugeExpectation& gauge : gauge_tests::AllGauges()) {
    // Each gauge is opened with no ticks run, so only its records are examined for the variables
    // it reads.
    auto session = gauge_tests::OpenInProcess(gauge_tests::ModulePath(gauge.module), {}, {.ticks = 0});
    ASSERT_TRUE(session) << session.error().message;
    // The ".dll" suffix makes these names match the form the catalogue's read_by lists use, as in
    // "suction.dll" in the designer's file below.
    for (uint32_t token : host::VariablesRead(*session->records())) readers[token].insert(gauge.module + ".dll");
  }
  // The eight gauges read nine distinct tokens between them, the same nine the feed tests expect
  // readings for.
  ASSERT_EQ(readers.size(), 9u);
  std::map<uint32_t, std::set<std::string>> catalogued;
  for (const auto& [token, variable] : BuiltIn().variables()) {
    // read_by becomes a set here too, so a reordered list in the catalogue is not a mismatch.
    catalogued[token] = {variable.read_by.begin(), variable.read_by.end()};
    // FeedTable below dereferences every variable's feed unchecked, so this check is what keeps
    // that table valid for the built-in catalogue.
    EXPECT_TRUE(variable.feed) << "variable " << token << " has no conversion from the feed";
  }
  // Equality of the two maps catches a token the catalogue lacks, one it has that no gauge reads,
  // and any reader missing or extra.
  EXPECT_EQ(catalogued, readers);
}

std::string Number(double value) { return support::ShortestNumber(value); }

// Backticked names joined by " + ", in parentheses only when there are several: {"a","b"} gives
// "(`a` + `b`)", {"a"} gives "`a`".
std::string Columns(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "`" : " + `") + name + "`";
  return names.size() > 1 ? "(" + text + ")" : text;
}

// The guide's table of the variables, as the catalogue makes it.
std::string VariablesTable(const VariableCatalogue& catalogue) {
  std::ostringstream text;
  // The header and divider rows must match the guide byte for byte, since the test looks for the
  // whole table as one substring.
  text << "| Token | Variable | Unit, as the gauges show it | Readings | Read by |\n|---|---|---|---|---|\n";
  for (const auto& [token, variable] : catalogue.variables()) {
    // min and max are written through the same number function the guide's text must agree with.
    text << "| " << token << " | " << variable.name << " | " << variable.shows << " | " << Number(variable.min)
         << " to " << Number(variable.max) << " | ";
    // Readers are backticked and comma-separated, e.g. "`a.dll`, `b.dll`"; an empty list leaves
    // the cell blank.
    for (size_t i = 0; i < variable.read_by.size(); ++i) text << (i ? ", `" : "`") << variable.read_by[i] << "`";
    text << " |\n";
  }
  return text.str();
}

// The guide's table of their conversions from the feed.
std::string FeedTable(const VariableCatalogue& catalogue) {
  std::ostringstream text;
  text << "| Token | From the feed's columns | Conversion | Why |\n|---|---|---|---|\n";
  for (const auto& [token, variable] : catalogue.variables()) {
    // Unchecked dereference: only called with the built-in catalogue, whose variables the first
    // test requires to have a feed.
    const FeedConversion& feed = *variable.feed;
    // Divisor columns follow " / ": columns {a,b} over {c} give "(`a` + `b`) / `c`"; with no
    // divisor columns only the first part is written.
    text << "| " << token << " | " << Columns(feed.columns) << (feed.over.empty() ? "" : " / " + Columns(feed.over))
         << " | ";
    // times 1 and divided_by 1 give "as it comes"; times 2 alone gives "× 2"; times 2 and
    // divided_by 3 give "× 2 / 3", the space added only when both appear.
    if (feed.times == 1 && feed.divided_by == 1) text << "as it comes";
    if (feed.times != 1) text << "× " << Number(feed.times);
    if (feed.divided_by != 1) text << (feed.times != 1 ? " " : "") << "/ " << Number(feed.divided_by);
    text << " | " << feed.why << " |\n";
  }
  return text.str();
}

TEST(VariableCatalogue, TheGuidesTablesAreTheCatalogues) {
  // GAUGE_SOURCE_DIR is supplied by the build; a missing guide reads as empty text and fails the
  // assertion below.
  std::ifstream guide(std::string(GAUGE_SOURCE_DIR) + "/docs/writing-a-gauge.md");
  const std::string text((std::istreambuf_iterator<char>(guide)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  // Each generated table must appear verbatim and contiguously; on failure the message prints the
  // expected table so the guide can be brought into line.
  for (const std::string& table : {VariablesTable(BuiltIn()), FeedTable(BuiltIn())}) {
    EXPECT_THAT(text, HasSubstr(table)) << "docs/writing-a-gauge.md should hold, as the catalogue has it:\n" << table;
  }
}

// One temporary folder per process id, so concurrent runs of the test binary do not share files;
// it is removed after each test.
class CatalogueFiles : public testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("catalogue_" + std::to_string(getpid()));

  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // The stream is a temporary, so it is closed and flushed at the end of the statement, before the
  // returned path is read.
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(folder / name) << text;
    return folder / name;
  }
};

// A designer's file overrides a variable, adds one of its own read from a
// column of its own (at the end of the line), names a failure key; a token
// no file names stays usable, only unknown.
TEST_F(CatalogueFiles, ADesignersFileAddsToTheBuiltInOneAndOverridesIt) {
  // One new column, one new variable read from it, one built-in variable (61) overridden without a
  // feed, and one failure key.
  const fs::path mine = Write("mine.toml", R"(
[[column]]
name = "suction"
property = "/systems/vacuum/suction-inhg"
unit = "inches of mercury"

[[variable]]
token = 90
name = "suction"
unit = "inHg"
min = 0
max = 10
read_by = ["suction.dll"]
[variable.feed]
columns = ["suction"]
why = "the dial is lettered in inches of mercury"

[[variable]]
token = 61
name = "indicated airspeed"
unit = "knots"
min = 0
max = 200

[[failure]]
key = 7
name = "pitot blocked"
)");
  const std::vector<fs::path> files = {mine};
  auto catalogue = LoadCatalogue(files);
  ASSERT_TRUE(catalogue) << catalogue.error().message;
  // The designer's column is appended after all built-in ones, so the existing columns keep their
  // places in a feed line.
  EXPECT_EQ(catalogue->columns().size(), BuiltIn().columns().size() + 1);
  EXPECT_EQ(catalogue->columns().back().name, "suction");
  EXPECT_EQ(catalogue->Describe(90), "90 (suction, inHg)");
  EXPECT_EQ(catalogue->Describe(61), "61 (indicated airspeed, knots)");
  // Because the override replaces the entry whole, 61 loses its built-in conversion, which is why
  // the format below has no token 61.
  EXPECT_FALSE(catalogue->Find(61)->feed) << "an entry is replaced whole";
  // An unknown token still gets a description, but Find gives null, so callers must check before
  // dereferencing.
  EXPECT_EQ(catalogue->Describe(12345), "12345 (unknown)");
  EXPECT_EQ(catalogue->Find(12345), nullptr);
  EXPECT_EQ(catalogue->failure_names().at(7), "pitot blocked");
  EXPECT_TRUE(BuiltIn().failure_names().empty()) << "the project knows no failure key's meaning";

  // The format built from the merged catalogue counts the extra column and carries only the tokens
  // that have a feed conversion.
  const FeedFormat format(*catalogue);
  EXPECT_EQ(format.column_count(), BuiltIn().columns().size() + 1);
  EXPECT_THAT(format.tokens(), ::testing::Contains(90u));
  EXPECT_THAT(format.tokens(), ::testing::Not(::testing::Contains(61u)));
}

// A file whose conversion names a column no catalogue has is refused where
// the variable stands, and the catalogue it was merged into is unchanged.
TEST_F(CatalogueFiles, AMergeThatFailsChangesNothing) {
  // A copy, so the failing merge is tried on this test's own catalogue and the shared built-in one
  // is never touched.
  auto catalogue = BuiltIn();
  // Parsing alone accepts the unknown column 'pitot'; it is only refused at merge, when both
  // catalogues' columns are known.
  auto theirs = VariableCatalogue::Parse(R"([[variable]]
token = 61
name = "airspeed"
min = 0
max = 1
[variable.feed]
columns = ["pitot"]
why = "x"
)",
                                         "theirs.toml");
  ASSERT_TRUE(theirs) << theirs.error().message;
  const auto merged = catalogue.Merge(*theirs);
  ASSERT_FALSE(merged);
  EXPECT_THAT(
      merged.error().message,
      ::testing::StartsWith("theirs.toml:1:1: variable 61's feed names column 'pitot', which no catalogue has"));
  // The failed merge left entry 61 as it was, so merging either completes or changes nothing.
  EXPECT_EQ(catalogue.Find(61)->name, BuiltIn().Find(61)->name);

  // Loading reports a missing path and a folder each with its own message, prefixed by the path.
  const std::vector<fs::path> missing = {folder / "absent.toml"};
  EXPECT_EQ(LoadCatalogue(missing).error().message, (folder / "absent.toml").string() + ": no such file");
  const std::vector<fs::path> a_folder = {folder};
  EXPECT_EQ(LoadCatalogue(a_folder).error().message, folder.string() + ": a folder, not a catalogue file");
}

TEST(VariableCatalogue, RefusesAFileWrongInAnyWayNamingLineAndColumn) {
  // Each text is paired with the start of its message; matching only the start leaves the rest of
  // the wording free.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[[variable]\n", "f.toml:1:12: Error while parsing table header: expected ']'"},
      {"colour = 3\n", "f.toml:1:1: unknown key 'colour'; a catalogue holds [[column]], [[variable]] and [[failure]]"},
      {"[variable]\ntoken = 1\n", "f.toml:1:1: 'variable' must be entries [[variable]]"},
      {"[[variable]]\ntoken = 0\nname = \"a\"\nmin = 0\nmax = 1\n",
       "f.toml:2:9: variable 'token' must be a whole number from 1 to 4294967295"},
      {"[[variable]]\ntoken = 4294967296\n", "f.toml:2:9: variable 'token' must be a whole number from 1 to"},
      {"[[variable]]\ntoken = 1.5\n", "f.toml:2:9: variable 'token' must be a whole number"},
      {"[[variable]]\ntoken = 5\nmin = 0\nmax = 1\n", "f.toml:1:1: variable 5 has no 'name'"},
      {"[[variable]]\ntoken = 5\nname = 3\nmin = 0\nmax = 1\n", "f.toml:3:8: variable 5 'name' must be text in quotes"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 2\nmax = 1\n", "f.toml:5:7: variable 5 'max' must exceed 'min'"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = nan\nmax = 1\n", "f.toml:4:7: variable 5 'min' must be a finite"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\ncolour = 2\n",
       "f.toml:6:1: variable 5 has an unknown key 'colour'"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\nread_by = [\"a.dll\", 3]\n",
       "f.toml:6:11: variable 5 'read_by' must be a list of names in quotes"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\n[[variable]]\ntoken = 5\n",
       "f.toml:7:9: variable 5 is given twice"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\nfeed = 3\n",
       "f.toml:6:8: variable 5 'feed' must be a table"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\n[variable.feed]\ncolumns = [\"x\"]\n",
       "f.toml:6:1: variable 5's feed has no 'why'"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\n[variable.feed]\ncolumns = []\nwhy = \"w\"\n",
       "f.toml:7:11: variable 5's feed 'columns' must be a list of names"},
      {"[[variable]]\ntoken = 5\nname = \"a\"\nmin = 0\nmax = 1\n[variable.feed]\ncolumns = [\"x\"]\n"
       "divided_by = 0\nwhy = \"w\"\n",
       "f.toml:6:1: variable 5's feed divides by zero"},
      {"[[column]]\nname = \"a,b\"\nproperty = \"/p\"\n",
       "f.toml:2:8: column 'a,b' must be named with letters, digits, '_' and '-'"},
      {"[[column]]\nname = \"a\"\nproperty = \"/p\"\n[[column]]\nname = \"a\"\nproperty = \"/q\"\n",
       "f.toml:5:8: column 'a' is given twice"},
      {"[[failure]]\nkey = 300\nname = \"x\"\n", "f.toml:2:7: failure 'key' must be a whole number from 1 to 255"},
      {"[[failure]]\nkey = 3\n", "f.toml:1:1: failure 3 has no 'name'"},
  };
  // Parsed directly under the name "f.toml", which is the name each message's file:line:column
  // prefix carries.
  for (const auto& [text, message] : cases) {
    auto catalogue = VariableCatalogue::Parse(text, "f.toml");
    ASSERT_FALSE(catalogue) << text;
    EXPECT_THAT(catalogue.error().message, ::testing::StartsWith(message)) << text;
  }
}

}  // namespace
}  // namespace gaugehost
