/*
 * Builds a palette from weighted colour ramps and maps colours onto it. ShareEntries decides how
 * many entries each ramp gets. DesignPalette then lays the ramps out in order from index 0,
 * stepping over the black slot, so the 255 ramp entries and black fill the 256 exactly.
 * NearestIndex is a linear search by squared RGB distance.
 */
#include "tools/artwork/palette.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace artwork {
namespace {

constexpr int kRampEntries = 255;  // all but the black entry

// Every ramp gets its two ends; the entries left over are split by weight,
// the rounding leftovers going to the ramps with the largest remainders
// (earlier ramps first on equal remainders).
std::vector<int> ShareEntries(std::initializer_list<Ramp> ramps) {
  const int total_weight =
      std::accumulate(ramps.begin(), ramps.end(), 0, [](int sum, const Ramp& ramp) { return sum + ramp.weight; });
  // Three ramps leave 255 - 6 = 249 entries to share.
  const int spare = kRampEntries - 2 * static_cast<int>(ramps.size());
  std::vector<int> counts;
  std::vector<int> remainders;
  for (const Ramp& ramp : ramps) {
    // With weights 1, 1 and 2 and 249 spare, the counts are 64, 64 and 126 and the remainders 1, 1
    // and 2. The single leftover entry goes to the third ramp, giving 127.
    counts.push_back(2 + spare * ramp.weight / total_weight);
    remainders.push_back(spare * ramp.weight % total_weight);
  }
  std::vector<size_t> order(counts.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps earlier ramps first among equal remainders.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainders[a] > remainders[b]; });
  int left = kRampEntries - std::accumulate(counts.begin(), counts.end(), 0);
  // Each ramp's rounding loses less than one entry, so `left` is smaller than the number of ramps
  // and `i` stays in range.
  for (size_t i = 0; left > 0; ++i, --left) ++counts[order[i]];
  return counts;
}

uint8_t Blend(uint8_t from, uint8_t to, int step, int steps) {
  // Step 0 gives `from` and step `steps` gives `to` exactly; lround rounds halves away from zero.
  return static_cast<uint8_t>(std::lround(from + (to - from) * static_cast<double>(step) / steps));
}

Rgb RampColour(const Ramp& ramp, int step, int steps) {
  return {Blend(ramp.from.red, ramp.to.red, step, steps), Blend(ramp.from.green, ramp.to.green, step, steps),
          Blend(ramp.from.blue, ramp.to.blue, step, steps)};
}

int Square(int v) { return v * v; }

int DistanceSquared(Rgb a, Rgb b) {
  return Square(a.red - b.red) + Square(a.green - b.green) + Square(a.blue - b.blue);
}

}  // namespace

Palette DesignPalette(int black_index, std::initializer_list<Ramp> ramps) {
  Palette palette{};
  const std::vector<int> counts = ShareEntries(ramps);
  int index = 0;
  auto count = counts.begin();
  for (const Ramp& ramp : ramps) {
    const int entries = *count++;
    for (int step = 0; step < entries; ++step, ++index) {
      // Ramps that reach the black slot shift up by one past it.
      if (index == black_index) ++index;
      // Every ramp has at least two entries, so `entries - 1` is never 0.
      palette[index] = RampColour(ramp, step, entries - 1);
    }
  }
  palette[black_index] = kPureBlack;
  return palette;
}

uint8_t NearestIndex(const Palette& palette, Rgb colour) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(palette.size()); ++i) {
    // The strict comparison keeps the earliest index on a tie. The largest distance, 3 * 255²,
    // fits in an int.
    if (DistanceSquared(palette[i], colour) < DistanceSquared(palette[best], colour)) best = i;
  }
  return static_cast<uint8_t>(best);
}

}  // namespace artwork
