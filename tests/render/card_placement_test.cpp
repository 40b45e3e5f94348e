// The card's shift behind its window: linear in x between min_x and max_x
// over the strip's width less the window's, held at the ends, and none for
// a value range of one value.
#include "host/render/card_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render_tests {
namespace {

TEST(CardPlacement, ShiftsLinearlyBetweenTheLimits) {
  const MovingImageElement card = {.min_x = 0, .max_x = 360, .min_y = 0, .max_y = 0};
  const std::vector<std::pair<double, double>> cases = {
      {0, 0}, {360, 540}, {180, 270}, {1, 1.5}, {-5, 0}, {400, 540}, {NAN, 0},
  };
  for (const auto& [x, shift] : cases) {
    const auto placement = host::render::PlaceCard(card, x, 1.0, 609, 34, {.width = 69, .height = 34});
    EXPECT_EQ(placement.shift_x, shift) << "x " << x;
    EXPECT_EQ(placement.shift_y, 0) << "x " << x;
    EXPECT_EQ(placement.window_width, 69);
    EXPECT_EQ(placement.window_height, 34);
  }
}

TEST(CardPlacement, ARangeOfOneValueAndAPictureNarrowerThanTheWindowStayPut) {
  const MovingImageElement card = {.min_x = 5, .max_x = 5, .min_y = 0, .max_y = 10};
  const auto placement = host::render::PlaceCard(card, 7, 5, 40, 60, {.width = 69, .height = 60});
  EXPECT_EQ(placement.shift_x, 0);
  EXPECT_EQ(placement.window_width, 40);
  EXPECT_EQ(placement.shift_y, 0);  // the window is as tall as the picture
}

TEST(CardPlacement, ShiftsVerticallyBehindAWindowShorterThanThePicture) {
  const MovingImageElement card = {.min_x = 0, .max_x = 1, .min_y = 0, .max_y = 10};
  const auto placement = host::render::PlaceCard(card, 0, 5, 40, 60, {.width = 40, .height = 20});
  EXPECT_EQ(placement.window_height, 20);
  EXPECT_EQ(placement.shift_y, 20);
}

}  // namespace
}  // namespace render_tests
