// `inspect --json` of every module is one strict JSON document that carries
// the facts of the module's records, read here from the module itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/gauge/needle_angle.h"
#include "host/hex.h"
#include "tests/gaugehost/json_reader.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/report/report_run.h"

namespace gauge_tests {
namespace {

// An address as the document writes it.
std::string AddressText(uint32_t address) { return address == 0 ? "null" : host::HexWord(address); }
std::string AddressText(const JsonValue& value) { return value.is_null() ? "null" : value.string(); }

Point PointOf(const JsonValue& value) {
  return {static_cast<int32_t>(value[0].number()), static_cast<int32_t>(value[1].number())};
}

void ExpectPoint(const JsonValue& value, Point expected, const std::string& what) {
  const Point point = PointOf(value);
  EXPECT_EQ(point.x, expected.x) << what;
  EXPECT_EQ(point.y, expected.y) << what;
}

// The help ids of the opening entries, in list order, from the nested areas.
void CollectHelpIds(const JsonValue& areas, std::vector<uint32_t>& help_ids) {
  for (const JsonValue& area : areas.array()) {
    help_ids.push_back(static_cast<uint32_t>(area["help_id"].number()));
    CollectHelpIds(area["inner"], help_ids);
  }
}

class InspectJson : public ::testing::TestWithParam<GaugeExpectation> {
 protected:
  void SetUp() override {
    // inspect lays the module out at its preferred base; so does this copy.
    module_ = LoadModule(GetParam().module, {});
    ASSERT_TRUE(module_);
    auto records = module_->ReadRecords();
    ASSERT_TRUE(records) << records.error().message;
    records_ = *records;
    const InspectRun run = RunInspect({ModulePath(GetParam().module), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto document = ParseJson(run.out);
    ASSERT_TRUE(document) << document.error().message << "\n" << run.out;
    document_ = std::move(*document);
  }

  std::unique_ptr<host::ModuleHost> module_;
  host::GaugeRecords records_;
  JsonValue document_{nullptr};
};

TEST_P(InspectJson, GaugeAndDial) {
  const GaugeExpectation& gauge = GetParam();
  EXPECT_TRUE(document_["problem"].is_null());
  EXPECT_EQ(document_["gauge"]["name"].string(), gauge.gauge_name);
  EXPECT_EQ(document_["gauge"]["default_size_mm"].number(), gauge.default_size_mm);
  EXPECT_EQ(document_["gauge"]["header"].string(), host::HexWord(records_.header_address));
  const JsonValue& dial = document_["dial"];
  EXPECT_EQ(dial["address"].string(), host::HexWord(records_.dial_address));
  EXPECT_EQ(dial["image_flags"].number(), gauge.dial_image_flags);
  EXPECT_EQ(AddressText(dial["failures"]), AddressText(records_.dial.header.failures.raw));
  EXPECT_EQ(dial["bitmap"]["resource_id"].number(), 0x1000);
  EXPECT_EQ(dial["bitmap"]["width"].number(), gauge.bitmaps.front().width);
  EXPECT_EQ(dial["next_elements"].string(), host::HexWord(records_.next_elements_address));
}

TEST_P(InspectJson, MovingElementsInListOrder) {
  const JsonValue::Array& elements = document_["dial"]["elements"].array();
  ASSERT_EQ(elements.size(), GetParam().moving.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    const JsonValue& element = elements[i];
    const host::MovingElement& record = records_.moving[i];
    SCOPED_TRACE(element["name"].string());
    EXPECT_EQ(element["address"].string(), host::HexWord(record.address));
    EXPECT_EQ(AddressText(element["failures"]), AddressText(record.header().failures.raw));
    ExpectPoint(element["position"], record.header().position, "position");
    if (const auto* needle = std::get_if<NeedleExpectation>(&GetParam().moving[i])) {
      EXPECT_EQ(element["kind"].string(), "needle");
      EXPECT_EQ(element["bitmap"]["resource_id"].number(), needle->resource_id);
      EXPECT_EQ(element["token"].number(), needle->token);
      EXPECT_EQ(AddressText(element["callback"]), AddressText(record.needle()->value_callback.raw));
      EXPECT_EQ(element["callback"].is_null(), !needle->has_callback);
      ExpectPoint(element["pivot"], needle->image_pivot, "pivot");
      ExpectPoint(element["needle_tip"], needle->needle_tip, "needle tip");
      EXPECT_EQ(element["max_degrees_per_tick"].number(), 6);
      const JsonValue::Array& scale = element["scale"].array();
      ASSERT_EQ(scale.size(), needle->scale.size());
      for (size_t p = 0; p < scale.size(); ++p) {
        const Point point = needle->scale[p].point;
        ExpectPoint(scale[p]["point"], point, "scale point " + std::to_string(p));
        EXPECT_EQ(scale[p]["value"].number(), needle->scale[p].value);
        EXPECT_EQ(scale[p]["bearing"].number(), host::Bearing(record.header().position, point));
      }
    } else {
      const auto& card = std::get<CardExpectation>(GetParam().moving[i]);
      EXPECT_EQ(element["kind"].string(), "moving image");
      EXPECT_EQ(element["x"]["token"].number(), card.token_x);
      EXPECT_EQ(element["x"]["min"].number(), card.min_x);
      EXPECT_EQ(element["x"]["max"].number(), card.max_x);
      EXPECT_EQ(element["y"]["token"].number(), card.token_y);
      EXPECT_EQ(element["y"]["max"].number(), card.max_y);
    }
  }
}

TEST_P(InspectJson, FailureListsEachOnceWithTheElementsThatNameThem) {
  const JsonValue::Array& lists = document_["failure_lists"].array();
  ASSERT_EQ(lists.size(), 1u) << "every gauge has one list, shared where two elements react alike";
  const JsonValue& list = lists[0];
  std::vector<std::string> named_by;
  if (records_.dial.header.failures.raw != 0) named_by.push_back("dial");
  for (size_t i = 0; i < records_.moving.size(); ++i) {
    if (records_.moving[i].header().failures.raw != 0)
      named_by.push_back(document_["dial"]["elements"][i]["name"].string());
  }
  std::vector<std::string> listed;
  for (const JsonValue& name : list["named_by"].array()) listed.push_back(name.string());
  EXPECT_EQ(listed, named_by);
  EXPECT_EQ(list["shared"].boolean(), named_by.size() > 1);
  const JsonValue::Array& bindings = list["bindings"].array();
  ASSERT_EQ(bindings.size(), GetParam().failures.size());
  for (size_t i = 0; i < bindings.size(); ++i) {
    EXPECT_EQ(bindings[i]["key"].number(), GetParam().failures[i].failure_key);
    EXPECT_EQ(bindings[i]["action"].number(), GetParam().failures[i].failure_action);
  }
}

TEST_P(InspectJson, MouseAreasResourcesAndVersion) {
  std::vector<uint32_t> help_ids, expected_help_ids;
  CollectHelpIds(document_["mouse_areas"]["areas"], help_ids);
  for (const MouseArea& entry : GetParam().mouse_areas) {
    if (entry.area_type == AreaType::open) expected_help_ids.push_back(entry.help_id);
  }
  EXPECT_EQ(help_ids, expected_help_ids);
  EXPECT_EQ(document_["mouse_areas"]["entries"].number(), GetParam().mouse_areas.size());

  for (const BitmapExpectation& expected : GetParam().bitmaps) {
    SCOPED_TRACE(host::Hex(expected.id));
    const JsonValue* found = nullptr;
    for (const JsonValue& resource : document_["resources"].array()) {
      if (resource["type"].number() == 2 && resource["id"].number() == expected.id) found = &resource;
    }
    ASSERT_NE(found, nullptr);
    const JsonValue& bitmap = (*found)["bitmap"];
    EXPECT_EQ(bitmap["width"].number(), expected.width);
    EXPECT_EQ(bitmap["height"].number(), expected.height);
  }

  const JsonValue& version = document_["version"];
  EXPECT_EQ(version["file_version"].string(), "1.0.0.0");
  EXPECT_EQ(version["file_os"].number(), 0x00010004);
  const JsonValue& strings = version["string_tables"][0]["strings"];
  EXPECT_EQ(strings[5]["key"].string(), "ProductName");
  EXPECT_EQ(strings[5]["value"].string(), GetParam().product_name);
  EXPECT_EQ(version["translations"][0]["code_page"].number(), 1200);
}

INSTANTIATE_TEST_SUITE_P(AllModules, InspectJson, ::testing::ValuesIn(AllGauges()), ModuleName);

}  // namespace
}  // namespace gauge_tests
