// Positions on a picture in Cairo's coordinates, and bearings about a dial's
// centre.
//
// A pixel (x, y) covers the square from (x, y) to (x + 1, y + 1), so the
// pixel that a record names (a scale point, a pivot) is drawn at its centre.
#pragma once

#include <cmath>
#include <numbers>

#include "framework/abi.h"

namespace artwork {

struct Vec {
  double x;
  double y;
};

constexpr Vec PixelCentre(Point pixel) { return {pixel.x + 0.5, pixel.y + 0.5}; }

constexpr double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Bearings are in degrees, clockwise from straight up, as a pilot reads a dial.
struct Polar {
  Vec centre;

  Vec At(double bearing, double radius) const {
    return {centre.x + radius * std::sin(Radians(bearing)), centre.y - radius * std::cos(Radians(bearing))};
  }
  double BearingOf(Vec point) const {
    return std::atan2(point.x - centre.x, centre.y - point.y) * 180.0 / std::numbers::pi;
  }
  double RadiusOf(Vec point) const { return std::hypot(point.x - centre.x, point.y - centre.y); }
};

}  // namespace artwork
