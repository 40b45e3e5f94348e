/*
 * Tests ReadMouseAreas and TooltipAt. The first test uses a real gauge: its area list, built by
 * Install, is read with the gauge's 302 by 302 size and probed at the rows where its two halves
 * meet. The fixture tests write hand-built MouseArea entries into a mapped region of a fresh
 * emulator and read them against a 100 by 80 box. They check that a whole-gauge area covers
 * exactly that box and that lists which open, close or end out of order are refused with an error
 * naming the entry.
 */
#include "host/model/mouse_areas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/gauge/gauge_driver.h"
#include "host/panel/mouse_area_reading.h"
#include "tests/modules/gauge_expectations.h"

namespace host {
namespace {

using ::testing::HasSubstr;

// The turn and slip gauge's tooltips: the upper half shows one, the lower
// half another, and they meet between rows 150 and 151.
TEST(MouseAreas, NestedHalvesOfTheTurnAndSlipGaugeAnswerByRow) {
  auto [module, driver] = gauge_tests::LoadGauge("turnslip");
  ASSERT_TRUE(driver);
  ASSERT_TRUE(driver->Install());
  // The list is read against the gauge's size of 302 by 302.
  auto list = ReadMouseAreas(module->emulator(), driver->mouse_areas(), 302, 302);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->areas.size(), 1u);
  EXPECT_EQ(list->areas[0].inner.size(), 2u);
  EXPECT_EQ(TooltipAt(*list, 0, 0), 42246u);
  // Row 150 is the last row of the upper half and row 151 the first of the lower. Column 302 and
  // row -1 lie outside the gauge and give no tooltip.
  EXPECT_EQ(TooltipAt(*list, 301, 150), 42246u);
  EXPECT_EQ(TooltipAt(*list, 0, 151), 42247u);
  EXPECT_EQ(TooltipAt(*list, 301, 301), 42247u);
  EXPECT_EQ(TooltipAt(*list, 302, 10), std::nullopt);
  EXPECT_EQ(TooltipAt(*list, 10, -1), std::nullopt);
}

class MouseAreaListTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kList = 0x00400000;
  void SetUp() override {
    auto emulator = Emulator::Create();
    ASSERT_TRUE(emulator);
    emulator_ = std::move(*emulator);
    // 64 KiB is mapped for the list, room for the kMaxMouseAreaEntries case below.
    ASSERT_TRUE(emulator_->Map(kList, 0x10000, {.read = true}, "list"));
  }
  Result<MouseAreaList> Read(std::vector<MouseArea> entries) {
    // The entries are copied raw, so their bytes in memory are exactly the struct layout the
    // reader parses.
    std::vector<uint8_t> bytes(entries.size() * sizeof(MouseArea));
    std::memcpy(bytes.data(), entries.data(), bytes.size());
    EXPECT_TRUE(emulator_->Write(kList, bytes));
    return ReadMouseAreas(*emulator_, kList, 100, 80);
  }
  std::unique_ptr<Emulator> emulator_;
};

TEST_F(MouseAreaListTest, AWholeGaugeBoxCoversTheDial) {
  auto list = Read({OpenArea(7), CloseArea(), EndOfAreas()});
  ASSERT_TRUE(list) << list.error().message;
  // 99, 79 is the last pixel inside the 100 by 80 box; column 100 is just outside.
  EXPECT_EQ(TooltipAt(*list, 99, 79), 7u);
  EXPECT_EQ(TooltipAt(*list, 100, 79), std::nullopt);
}

TEST_F(MouseAreaListTest, RejectsListsThatDoNotNest) {
  const std::vector<std::pair<std::vector<MouseArea>, std::string>> cases = {
      {{CloseArea(), EndOfAreas()}, "entry 0 closes an area when none is open"},
      {{OpenArea(1), OpenArea(2), CloseArea(), EndOfAreas()}, "entry 3 ends the list while the area opened by entry 0"},
      {{OpenArea(1), {.area_type = AreaType{2}}, EndOfAreas()}, "entry 1 has area_type 2"},
      {std::vector<MouseArea>(kMaxMouseAreaEntries, OpenArea(1)), "has no end entry within"},
  };
  for (const auto& [entries, message] : cases) {
    auto list = Read(entries);
    ASSERT_FALSE(list) << message;
    EXPECT_THAT(list.error().message, HasSubstr(message));
  }
}

}  // namespace
}  // namespace host
