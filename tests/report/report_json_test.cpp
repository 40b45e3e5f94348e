// `inspect --json` of every module is one strict JSON document that carries
// the facts of the module's records, read here from the module itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/model/needle_angle.h"
#include "support/hex.h"
#include "tests/gaugehost/json_reader.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/report/report_run.h"

namespace gauge_tests {
namespace {

// An address as the document writes it.
std::string AddressText(uint32_t address) { return address == 0 ? "null" : host::HexWord(address); }
// The document writes an absent address as JSON null and any other as a hex string, so both
// overloads give "null" for an absent address. Their results can then be compared as plain
// strings; the word overload treats 0 as absent.
std::string AddressText(const Json& value) { return value.is_null() ? "null" : value.get<std::string>(); }

// A point is a two-element JSON array [x, y]. JSON numbers are read as double and truncated to
// int32.
Point PointOf(const Json& value) {
  return {static_cast<int32_t>(value.at(0).get<double>()), static_cast<int32_t>(value.at(1).get<double>())};
}

// Compares x and y separately, so a failure says which coordinate differs, tagged with `what`.
void ExpectPoint(const Json& value, Point expected, const std::string& what) {
  const Point point = PointOf(value);
  EXPECT_EQ(point.x, expected.x) << what;
  EXPECT_EQ(point.y, expected.y) << what;
}

// The help ids of the opening entries, in list order, from the nested areas.
void CollectHelpIds(const Json& areas, std::vector<uint32_t>& help_ids) {
  // Each area's help id is pushed before recursing into its "inner" areas, so the result is in
  // pre-order. The last test compares that order with the opening entries of the flat expected
  // list.
  for (const Json& area : areas) {
    help_ids.push_back(static_cast<uint32_t>(area.at("help_id").get<double>()));
    CollectHelpIds(area.at("inner"), help_ids);
  }
}

// Runs once per gauge expectation. Each test sees three independent views of one module: the
// loaded module, its records read here directly, and the JSON document inspect printed for it.
class InspectJson : public ::testing::TestWithParam<GaugeExpectation> {
 protected:
  // A fatal ASSERT here skips the test body, so the tests below can assume that records_ and
  // document_ are filled.
  void SetUp() override {
    // inspect lays the module out at its preferred base; so does this copy.
    module_ = LoadModule(GetParam().module, {});
    ASSERT_TRUE(module_);
    auto records = host::ReadGaugeRecords(*module_);
    ASSERT_TRUE(records) << records.error().message;
    records_ = *records;
    // A real module must report without trouble; its "problem" field is checked to be null below.
    const InspectRun run = RunInspect({ModulePath(GetParam().module), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto document = ParseJson(run.out);
    ASSERT_TRUE(document) << document.error().message << "\n" << run.out;
    document_ = std::move(*document);
  }

  std::unique_ptr<host::ModuleHost> module_;
  host::GaugeRecords records_;
  Json document_;
};

// The dial bitmap is expected at resource id 0x1000 in every module. Its width is compared with
// the first bitmap expectation, so that entry must be the dial's.
TEST_P(InspectJson, GaugeAndDial) {
  const GaugeExpectation& gauge = GetParam();
  EXPECT_TRUE(document_.at("problem").is_null());
  EXPECT_EQ(document_.at("gauge").at("name").get<std::string>(), gauge.gauge_name);
  EXPECT_EQ(document_.at("gauge").at("default_size_mm").get<double>(), gauge.default_size_mm);
  EXPECT_EQ(document_.at("gauge").at("header").get<std::string>(), host::HexWord(records_.header_address));
  const Json& dial = document_.at("dial");
  EXPECT_EQ(dial.at("address").get<std::string>(), host::HexWord(records_.dial_address));
  EXPECT_EQ(dial.at("image_flags").get<double>(), gauge.dial_image_flags);
  // A dial without a failure list has raw address 0, and the document has null; both become
  // "null".
  EXPECT_EQ(AddressText(dial.at("failures")), AddressText(records_.dial.header.failures.raw));
  EXPECT_EQ(dial.at("bitmap").at("resource_id").get<double>(), 0x1000);
  EXPECT_EQ(dial.at("bitmap").at("width").get<double>(), gauge.bitmaps.front().width);
  EXPECT_EQ(dial.at("next_elements").get<std::string>(), host::HexWord(records_.dial.header.next_elements.raw));
}

// Element i of the document, records_.moving[i] and the expectation's moving[i] are assumed to be
// the same element, so all three lists must keep the module's list order.
TEST_P(InspectJson, MovingElementsInListOrder) {
  const Json& elements = document_.at("dial").at("elements");
  ASSERT_EQ(elements.size(), GetParam().moving.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    const Json& element = elements.at(i);
    const host::MovingElement& record = records_.moving[i];
    SCOPED_TRACE(element.at("name").get<std::string>());
    EXPECT_EQ(element.at("address").get<std::string>(), host::HexWord(record.address));
    EXPECT_EQ(AddressText(element.at("failures")), AddressText(record.header().failures.raw));
    ExpectPoint(element.at("position"), record.header().position, "position");
    if (const auto* needle = std::get_if<NeedleExpectation>(&GetParam().moving[i])) {
      EXPECT_EQ(element.at("kind").get<std::string>(), "needle");
      EXPECT_EQ(element.at("bitmap").at("resource_id").get<double>(), needle->resource_id);
      EXPECT_EQ(element.at("token").get<double>(), needle->token);
      // The callback is checked twice: its address against the record, and whether it is null
      // against has_callback.
      EXPECT_EQ(AddressText(element.at("callback")), AddressText(record.needle()->value_callback.raw));
      EXPECT_EQ(element.at("callback").is_null(), !needle->has_callback);
      ExpectPoint(element.at("pivot"), needle->image_pivot, "pivot");
      ExpectPoint(element.at("needle_tip"), needle->needle_tip, "needle tip");
      // Every needle in these modules is expected to turn at most 6 degrees per tick.
      EXPECT_EQ(element.at("max_degrees_per_tick").get<double>(), 6);
      const Json& scale = element.at("scale");
      ASSERT_EQ(scale.size(), needle->scale.size());
      for (size_t p = 0; p < scale.size(); ++p) {
        const Point point = needle->scale.at(p).point;
        ExpectPoint(scale.at(p).at("point"), point, "scale point " + std::to_string(p));
        EXPECT_EQ(scale.at(p).at("value").get<double>(), needle->scale.at(p).value);
        // The bearing is recomputed with host::Bearing from the element's position to the scale
        // point. The exact comparison means the document must carry the full double value, not a
        // rounded one.
        EXPECT_EQ(scale.at(p).at("bearing").get<double>(), host::Bearing(record.header().position, point));
      }
    } else {
      // For a card, only the y token and y max are checked, not y min.
      const auto& card = std::get<CardExpectation>(GetParam().moving[i]);
      EXPECT_EQ(element.at("kind").get<std::string>(), "moving image");
      EXPECT_EQ(element.at("x").at("token").get<double>(), card.token_x);
      EXPECT_EQ(element.at("x").at("min").get<double>(), card.min_x);
      EXPECT_EQ(element.at("x").at("max").get<double>(), card.max_x);
      EXPECT_EQ(element.at("y").at("token").get<double>(), card.token_y);
      EXPECT_EQ(element.at("y").at("max").get<double>(), card.max_y);
    }
  }
}

// named_by is rebuilt from the records in report order: the dial first, then the elements in list
// order. An element whose failures address is 0 names no list.
TEST_P(InspectJson, FailureListsEachOnceWithTheElementsThatNameThem) {
  const Json& lists = document_.at("failure_lists");
  ASSERT_EQ(lists.size(), 1u) << "every gauge has one list, shared where two elements react alike";
  const Json& list = lists.at(0);
  std::vector<std::string> named_by;
  if (records_.dial.header.failures.raw != 0) named_by.push_back("dial");
  for (size_t i = 0; i < records_.moving.size(); ++i) {
    if (records_.moving[i].header().failures.raw != 0)
      named_by.push_back(document_.at("dial").at("elements")[i].at("name").get<std::string>());
  }
  std::vector<std::string> listed;
  for (const Json& name : list.at("named_by")) listed.push_back(name.get<std::string>());
  EXPECT_EQ(listed, named_by);
  // With the dial and one needle naming the list, named_by has two entries, so "shared" must be
  // true.
  EXPECT_EQ(list.at("shared").get<bool>(), named_by.size() > 1);
  const Json& bindings = list.at("bindings");
  // Bindings must appear in the order the expectation lists them.
  ASSERT_EQ(bindings.size(), GetParam().failures.size());
  for (size_t i = 0; i < bindings.size(); ++i) {
    EXPECT_EQ(bindings.at(i).at("key").get<double>(), GetParam().failures[i].failure_key);
    EXPECT_EQ(bindings.at(i).at("action").get<double>(), GetParam().failures[i].failure_action);
  }
}

// "entries" counts every entry in the flat list, while only entries whose type is open contribute
// help ids. For example, 3 entries with 1 open area gives one id.
TEST_P(InspectJson, MouseAreasResourcesAndVersion) {
  std::vector<uint32_t> help_ids, expected_help_ids;
  CollectHelpIds(document_.at("mouse_areas").at("areas"), help_ids);
  for (const MouseArea& entry : GetParam().mouse_areas) {
    if (entry.area_type == AreaType::open) expected_help_ids.push_back(entry.help_id);
  }
  EXPECT_EQ(help_ids, expected_help_ids);
  EXPECT_EQ(document_.at("mouse_areas").at("entries").get<double>(), GetParam().mouse_areas.size());

  for (const BitmapExpectation& expected : GetParam().bitmaps) {
    SCOPED_TRACE(host::Hex(expected.id));
    const Json* found = nullptr;
    // Only resources of type 2 (bitmap) with a matching id count; if several match, the last one
    // wins.
    for (const Json& resource : document_.at("resources")) {
      if (resource.at("type").get<double>() == 2 && resource.at("id").get<double>() == expected.id) found = &resource;
    }
    ASSERT_NE(found, nullptr);
    const Json& bitmap = (*found).at("bitmap");
    EXPECT_EQ(bitmap.at("width").get<double>(), expected.width);
    EXPECT_EQ(bitmap.at("height").get<double>(), expected.height);
  }

  const Json& version = document_.at("version");
  EXPECT_EQ(version.at("file_version").get<std::string>(), "1.0.0.0");
  EXPECT_EQ(version.at("file_os").get<double>(), 0x00010004);
  // ProductName is expected as the sixth string of the first table, and the first translation is
  // expected to use code page 1200.
  const Json& strings = version.at("string_tables")[0].at("strings");
  EXPECT_EQ(strings[5].at("key").get<std::string>(), "ProductName");
  EXPECT_EQ(strings[5].at("value").get<std::string>(), GetParam().product_name);
  EXPECT_EQ(version.at("translations")[0].at("code_page").get<double>(), 1200);
}

// ModuleName gives each instance the module's name, so a failing case names its gauge.
INSTANTIATE_TEST_SUITE_P(AllModules, InspectJson, ::testing::ValuesIn(AllGauges()), ModuleName);

}  // namespace
}  // namespace gauge_tests
