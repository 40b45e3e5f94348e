// The compass card and its window.
//
// Placement: the card shows through a window of kCardWindowWidth by
// kCardHeight pixels whose top-left corner is the card's position on the
// housing. The host shifts the card linearly with its x value: x = min_x (0)
// shows the strip's columns 0 to 68, x = max_x (360) columns 540 to 608, so
// one unit of x moves the card kCardPixelsPerDegree pixels to the left.
//
// Layout: the card's x value is 360 minus the heading, so heading h shows
// the strip from column 1.5 * (360 - h). The strip is laid out for that
// placement: the graduation for heading h stands at strip position
// CardPositionOfHeading(h), always kLubberLine pixels into the window, under
// the lubber line. Headings therefore decrease from left to right, 360 at
// position 35 and 0 at position 575, and the strip runs on past both ends
// (to about 23 degrees beyond 360 on the left and below 0 on the right) so
// that the window is full at every heading.
#pragma once

#include "framework/abi.h"

// The card's picture, and the frame that the host draws behind the card as
// the window's backdrop, which no record names.
inline constexpr uint32_t kCardResource = 0x2000;
inline constexpr uint32_t kCardFrameResource = 0x2003;
inline constexpr int32_t kCardWidth = 609;
inline constexpr int32_t kCardHeight = 34;
inline constexpr Point kCardWindowPosition = {22, 41};
inline constexpr int32_t kCardWindowWidth = 69;
inline constexpr double kCardPixelsPerDegree = 1.5;
// The frame's lubber line covers window columns 34 and 35; its centre is the
// boundary between them.
inline constexpr double kLubberLine = 35.0;

// Position along the strip (column k covers k to k + 1) of heading h, for h
// from about -23 to about 383 degrees.
constexpr double CardPositionOfHeading(double heading) {
  return kLubberLine + kCardPixelsPerDegree * (360.0 - heading);
}

static_assert(kCardPixelsPerDegree * 360.0 == kCardWidth - kCardWindowWidth);
