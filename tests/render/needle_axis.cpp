/*
 * Locates a drawn needle by comparing two renders of the same size. Pixels whose channels differ
 * by more than the threshold count as changed; those at least hub_radius from the pivot make up
 * the blade. The blade's centroid and the principal axis of its second moments give the needle's
 * line, and that axis is then turned to point from the pivot towards the centroid. Reach is
 * measured over every changed pixel, the hub included. DistanceFromAxis then measures a point's
 * perpendicular offset from that line.
 */
#include "tests/render/needle_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/render/gauge_under_test.h"

namespace render_tests {

namespace {

// 64 of a channel's 255 is the quarter of its range that counts as a change.
constexpr int kChangeThreshold = 64;

bool Changed(const Pixel& a, const Pixel& b) {
  // The uint8_t channels are promoted to int, so the differences can go negative before abs.
  return std::abs(a.red - b.red) > kChangeThreshold || std::abs(a.green - b.green) > kChangeThreshold ||
         std::abs(a.blue - b.blue) > kChangeThreshold || std::abs(a.alpha - b.alpha) > kChangeThreshold;
}

std::vector<Vec2> ChangedPixelCentres(cairo_surface_t* with, cairo_surface_t* without) {
  std::vector<Vec2> centres;
  for (int y = 0; y < cairo_image_surface_get_height(with); ++y) {
    // Only `with`'s size is read, so `without` must be at least as large.
    for (int x = 0; x < cairo_image_surface_get_width(with); ++x) {
      if (Changed(PixelAt(with, x, y), PixelAt(without, x, y))) centres.push_back({x + 0.5, y + 0.5});
    }
  }
  return centres;
}

// The principal axis of the points' spread, through their centroid.
Vec2 PrincipalDirection(const std::vector<Vec2>& points, Vec2 centroid) {
  double xx = 0, xy = 0, yy = 0;
  for (const Vec2& p : points) {
    xx += (p.x - centroid.x) * (p.x - centroid.x);
    xy += (p.x - centroid.x) * (p.y - centroid.y);
    yy += (p.y - centroid.y) * (p.y - centroid.y);
  }
  // This is the orientation of the spread's major axis: points along y = x give xx = yy and xy >
  // 0, so atan2(positive, 0) = π/2 and the angle is π/4. Its sign along that line is left open;
  // FindNeedle fixes it.
  const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
  return {std::cos(angle), std::sin(angle)};
}

}  // namespace

std::optional<DrawnNeedle> FindNeedle(cairo_surface_t* with, cairo_surface_t* without, Vec2 pivot, double hub_radius) {
  const std::vector<Vec2> points = ChangedPixelCentres(with, without);
  std::vector<Vec2> blade;
  double reach = 0;
  for (const Vec2& p : points) {
    const double distance = std::hypot(p.x - pivot.x, p.y - pivot.y);
    // Reach takes every changed pixel, hub pixels too, so a hub reaching further than the blade
    // would set it.
    reach = std::max(reach, distance);
    if (distance >= hub_radius) blade.push_back(p);
  }
  // This also keeps the centroid from dividing by a size of zero.
  if (blade.empty()) return std::nullopt;
  Vec2 centroid = {0, 0};
  for (const Vec2& p : blade) {
    centroid.x += p.x / blade.size();
    centroid.y += p.y / blade.size();
  }
  Vec2 direction = PrincipalDirection(blade, centroid);
  // The blade lies on its tip's side of the pivot.
  if ((centroid.x - pivot.x) * direction.x + (centroid.y - pivot.y) * direction.y < 0) {
    direction = {-direction.x, -direction.y};
  }
  return DrawnNeedle{centroid, direction, reach};
}

double DistanceFromAxis(const DrawnNeedle& needle, Vec2 point) {
  // The cross product of the offset with the unit direction is the perpendicular distance; it
  // relies on direction having length one, as PrincipalDirection gives.
  return std::abs((point.x - needle.centroid.x) * needle.direction.y -
                  (point.y - needle.centroid.y) * needle.direction.x);
}

}  // namespace render_tests
