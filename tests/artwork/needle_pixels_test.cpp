// The needle pictures' pixels: the host turns each about a fixed pixel and
// aims a fixed tip pixel, so hub, axis, blade and point must sit exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "framework/abi.h"
#include "tests/artwork/bmp_view.h"

namespace artwork_test {
namespace {

using artwork::kPureBlack;
using artwork::Rgb;

enum class Kind { blade, black };

struct Area {
  int x, y, width, height;
  Kind kind;
};

struct NeedleFacts {
  std::string path;
  Rgb blade;
  Point hub_centre;
  double hub_radius;          // 0 where the needle has no hub
  double axis_row;            // between two rows where the needle is an even number of rows tall
  std::vector<Point> pivots;  // image_pivot of the elements that use the picture
  std::vector<Area> areas;

  friend void PrintTo(const NeedleFacts& needle, std::ostream* out) { *out << needle.path; }
};

const NeedleFacts kNeedles[] = {
    {"gauges/needles/needle_112x17.bmp",
     {252, 253, 155},
     {6, 8},
     6.5,
     8.0,
     {{6, 8}},
     {
         {13, 2, 1, 13, Kind::blade},  // leaves the hub 13 rows tall
         {13, 0, 1, 2, Kind::black},   //
         {13, 15, 1, 2, Kind::black},  //
         {111, 8, 1, 1, Kind::blade},  // the point's last pixel
         {111, 0, 1, 8, Kind::black},  // a one-pixel point
         {111, 9, 1, 8, Kind::black},  // (the record's tip (111, 9) is beside it)
         {13, 0, 99, 1, Kind::black},  // top and bottom rows clear of the blade
         {13, 16, 99, 1, Kind::black},
     }},
    {"gauges/needles/needle_107x23.bmp",
     {252, 253, 155},
     {11, 11},
     11.5,
     11.0,
     {{11, 12}, {12, 11}},
     {
         {23, 8, 75, 7, Kind::blade},  // rows 8 to 14 from the hub to column 97
         {98, 8, 9, 1, Kind::black},   // rows 8 and 14 end at column 97
         {98, 14, 9, 1, Kind::black},
         {98, 9, 7, 5, Kind::blade},   // rows 9 to 13 reach column 104
         {105, 9, 2, 1, Kind::black},  // rows 9 and 13 end there
         {105, 13, 2, 1, Kind::black},
         {105, 10, 2, 3, Kind::blade},  // rows 10 to 12 reach column 106: both tips
         {23, 0, 84, 8, Kind::black},   // nothing above or below the bar
         {23, 15, 84, 8, Kind::black},
     }},
    {"gauges/needles/needle_94x12.bmp",
     {255, 255, 153},
     {0, 0},
     0.0,
     5.5,
     {{0, 6}},
     {
         {0, 0, 21, 12, Kind::black},   // the pivot end is empty
         {21, 0, 17, 12, Kind::blade},  // 12 rows tall to column 37
         {38, 1, 33, 10, Kind::blade},  // 10 rows tall to column 70
         {38, 0, 33, 1, Kind::black},
         {71, 2, 16, 8, Kind::blade},  // rows 2 to 9 to column 86
         {71, 0, 16, 2, Kind::black},
         {71, 10, 16, 2, Kind::black},
         {88, 0, 2, 12, Kind::blade},  // barbs reach rows 0 and 11
         {93, 5, 1, 2, Kind::blade},   // the point fills rows 5 and 6
         {93, 0, 1, 5, Kind::black},
         {93, 7, 1, 5, Kind::black},
     }},
};

double DistanceFromHub(const NeedleFacts& needle, int x, int y) {
  return std::hypot(x - needle.hub_centre.x, y - needle.hub_centre.y);
}

// Pixels that the hub's rim may cover in part.
bool NearHub(const NeedleFacts& needle, int x, int y) {
  return needle.hub_radius > 0 && DistanceFromHub(needle, x, y) <= needle.hub_radius + 0.5;
}

bool InsideHub(const NeedleFacts& needle, int x, int y) {
  return needle.hub_radius > 0 && DistanceFromHub(needle, x, y) <= needle.hub_radius - 0.5;
}

class ArtworkNeedlePixels : public testing::TestWithParam<NeedleFacts> {
 protected:
  const NeedleFacts& needle = GetParam();
  const BmpView bmp = BmpView::Committed(needle.path);
  bool IsBlade(int x, int y) const { return bmp.Pixel(x, y) == needle.blade; }
};

TEST_P(ArtworkNeedlePixels, AwayFromTheHubEveryPixelIsBladeOrPureBlack) {
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      if (NearHub(needle, x, y)) continue;
      EXPECT_TRUE(IsBlade(x, y) || bmp.Pixel(x, y) == kPureBlack) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_P(ArtworkNeedlePixels, HubHoldsNoPureBlack) {
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      if (InsideHub(needle, x, y)) {
        EXPECT_NE(bmp.Pixel(x, y), kPureBlack) << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST_P(ArtworkNeedlePixels, BladeIsMirroredAboutTheAxis) {
  for (int y = 0; y < bmp.Height(); ++y) {
    const int mirrored = static_cast<int>(2 * needle.axis_row) - y;
    for (int x = 0; x < bmp.Width(); ++x) {
      if (IsBlade(x, y)) {
        EXPECT_TRUE(IsBlade(x, mirrored)) << "(" << x << ", " << y << ") but not row " << mirrored;
      }
    }
  }
}

TEST_P(ArtworkNeedlePixels, BladeCoversExactlyItsDescribedPixels) {
  for (const Area& area : needle.areas) {
    for (int y = area.y; y < area.y + area.height; ++y) {
      for (int x = area.x; x < area.x + area.width; ++x) {
        if (area.kind == Kind::blade) {
          EXPECT_TRUE(IsBlade(x, y)) << "(" << x << ", " << y << ") should be blade";
        } else {
          EXPECT_EQ(bmp.Pixel(x, y), kPureBlack) << "(" << x << ", " << y << ") should be black";
        }
      }
    }
  }
}

// The host turns the picture about the pivot, so it must sit on the hub's
// centre (within a pixel) and on the axis (or the row beside it).
TEST_P(ArtworkNeedlePixels, PivotsLieOnTheAxisAtTheHub) {
  for (const Point pivot : needle.pivots) {
    EXPECT_LE(std::abs(pivot.y - needle.axis_row), 1.0) << "pivot (" << pivot.x << ", " << pivot.y << ")";
    if (needle.hub_radius > 0) {
      EXPECT_LE(DistanceFromHub(needle, pivot.x, pivot.y), 1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Needles, ArtworkNeedlePixels, testing::ValuesIn(kNeedles),
                         [](const auto& info) { return "needle" + std::to_string(info.index); });

int Brightness(Rgb colour) { return colour.red + colour.green + colour.blue; }

TEST(ArtworkNeedlePixels, SharedNeedleHubHasADarkerPinAtThePivot) {
  const NeedleFacts& needle = kNeedles[0];
  const BmpView bmp = BmpView::Committed(needle.path);
  const auto in_pin = [](int x, int y) { return std::abs(x - 6) <= 1 && std::abs(y - 8) <= 1; };
  int lightest_pin = 0;
  int darkest_hub = 3 * 255;
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x <= 12; ++x) {
      if (!InsideHub(needle, x, y)) continue;
      const int brightness = Brightness(bmp.Pixel(x, y));
      if (in_pin(x, y)) {
        lightest_pin = std::max(lightest_pin, brightness);
      } else {
        darkest_hub = std::min(darkest_hub, brightness);
      }
    }
  }
  EXPECT_LT(lightest_pin, darkest_hub);
}

}  // namespace
}  // namespace artwork_test
