// Element records: the two-level tree (a dial and its moving elements) that
// the host draws, with the host variables, scale tables and value callbacks
// of the moving elements.
#pragma once

#include "framework/abi.h"
#include "framework/failures_mouse.h"

struct GaugeHeader;

#pragma pack(push, 4)

enum class ElementType : uint32_t { static_image = 0, needle = 1, moving_image = 5 };

// The leading 60 bytes of every element record.
struct ElementHeader {
  ElementType element_type;
  uint32_t resource_id;
  Point position;           // dial pixel at which the element is anchored
  Point previous_position;  // host-owned
  Point image_pivot;        // pixel of the element's own bitmap placed at position
  Address<GaugeHeader> gauge_header;
  Address<ElementHeader> previous_element;        // host-owned
  Address<Address<ElementHeader>> next_elements;  // null-ended list, or null
  Address<FailureBinding> failures;               // list ended by key 0, or null
  uint32_t image_flags;
  uint32_t extra_flags;
  uint32_t reserved;
};

struct StaticImageElement {
  ElementHeader header;
  // Host-owned; the first word holds an address once the host has installed
  // the element.
  uint32_t host_owned[5];
};

// A simulation variable as the host hands it to a moving element.
struct HostVariable {
  uint32_t token;
  uint32_t value_ptr;     // host-owned
  uint32_t value_type;    // host-owned
  double value;           // the host's reading; a callback may rewrite it
  double previous_value;  // host-owned
};

using ValueCallback = double GAUGE_CALL(Address<HostVariable>);

// One point of a needle's scale: the needle shows value when it points from
// its position at point.
struct ScalePoint {
  Point point;
  double value;
  double degrees;  // host-owned
};

struct NeedleElement {
  ElementHeader header;
  HostVariable source;
  Address<ValueCallback> value_callback;
  uint32_t reserved[3];
  Point needle_tip;
  Address<ScalePoint> scale;
  uint32_t scale_size;
  int32_t max_degrees_per_tick;
  uint32_t host_owned[25];
};

struct MovingImageElement {
  ElementHeader header;
  HostVariable source_x;
  Address<ValueCallback> callback_x;
  double min_x;
  double max_x;
  uint32_t reserved;
  HostVariable source_y;
  Address<ValueCallback> callback_y;
  double min_y;
  double max_y;
  uint32_t host_owned[22];
};

#pragma pack(pop)

static_assert(sizeof(ElementHeader) == 60);
static_assert(offsetof(ElementHeader, resource_id) == 4);
static_assert(offsetof(ElementHeader, position) == 8);
static_assert(offsetof(ElementHeader, previous_position) == 16);
static_assert(offsetof(ElementHeader, image_pivot) == 24);
static_assert(offsetof(ElementHeader, gauge_header) == 32);
static_assert(offsetof(ElementHeader, previous_element) == 36);
static_assert(offsetof(ElementHeader, next_elements) == 40);
static_assert(offsetof(ElementHeader, failures) == 44);
static_assert(offsetof(ElementHeader, image_flags) == 48);
static_assert(offsetof(ElementHeader, extra_flags) == 52);
static_assert(offsetof(ElementHeader, reserved) == 56);

static_assert(sizeof(StaticImageElement) == 80);
static_assert(offsetof(StaticImageElement, host_owned) == 60);

static_assert(sizeof(HostVariable) == 28);
static_assert(offsetof(HostVariable, value_ptr) == 4);
static_assert(offsetof(HostVariable, value_type) == 8);
static_assert(offsetof(HostVariable, value) == 12);
static_assert(offsetof(HostVariable, previous_value) == 20);

static_assert(sizeof(ScalePoint) == 24);
static_assert(offsetof(ScalePoint, value) == 8);
static_assert(offsetof(ScalePoint, degrees) == 16);

static_assert(sizeof(NeedleElement) == 224);
static_assert(offsetof(NeedleElement, source) == 60);
static_assert(offsetof(NeedleElement, source) + offsetof(HostVariable, value) == 72);
static_assert(offsetof(NeedleElement, value_callback) == 88);
static_assert(offsetof(NeedleElement, reserved) == 92);
static_assert(offsetof(NeedleElement, needle_tip) == 104);
static_assert(offsetof(NeedleElement, scale) == 112);
static_assert(offsetof(NeedleElement, scale_size) == 116);
static_assert(offsetof(NeedleElement, max_degrees_per_tick) == 120);
static_assert(offsetof(NeedleElement, host_owned) == 124);

static_assert(sizeof(MovingImageElement) == 248);
static_assert(offsetof(MovingImageElement, source_x) == 60);
static_assert(offsetof(MovingImageElement, callback_x) == 88);
static_assert(offsetof(MovingImageElement, min_x) == 92);
static_assert(offsetof(MovingImageElement, max_x) == 100);
static_assert(offsetof(MovingImageElement, reserved) == 108);
static_assert(offsetof(MovingImageElement, source_y) == 112);
static_assert(offsetof(MovingImageElement, callback_y) == 140);
static_assert(offsetof(MovingImageElement, min_y) == 144);
static_assert(offsetof(MovingImageElement, max_y) == 152);
static_assert(offsetof(MovingImageElement, host_owned) == 160);
