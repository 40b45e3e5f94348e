// Failure lists and mouse area lists: static lists that the host reads and
// the module only hands over.
#pragma once

#include "framework/abi.h"

#pragma pack(push, 4)

// One host failure bound to an element; a list ends with failure_key 0.
struct FailureBinding {
  uint32_t failure_key;
  uint32_t failure_action;
  uint32_t reserved;
};

inline constexpr FailureBinding kEndOfFailures = {};

enum class AreaType : uint32_t { end = 0, open = 1, close = 3 };

// A box in dial pixels; all zero in an opening entry means the whole gauge.
struct Box {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct MouseArea {
  AreaType area_type;
  Box box;
  int32_t cursor;
  uint32_t help_id;
  uint32_t mouse_flags;
  uint32_t event_id;
  Address<void> action_routine;
  Address<void> action_data;
};

#pragma pack(pop)

// Every area of every gauge shows the host's default cursor.
inline constexpr int32_t kDefaultCursor = -1;

constexpr MouseArea OpenArea(uint32_t help_id, Box box = {}) {
  return {.area_type = AreaType::open, .box = box, .cursor = kDefaultCursor, .help_id = help_id};
}
constexpr MouseArea CloseArea() { return {.area_type = AreaType::close, .cursor = kDefaultCursor}; }
constexpr MouseArea EndOfAreas() { return {.area_type = AreaType::end, .cursor = kDefaultCursor}; }

static_assert(sizeof(FailureBinding) == 12);
static_assert(sizeof(Box) == 16);
static_assert(sizeof(MouseArea) == 44);
static_assert(offsetof(MouseArea, box) == 4);
static_assert(offsetof(MouseArea, cursor) == 20);
static_assert(offsetof(MouseArea, help_id) == 24);
static_assert(offsetof(MouseArea, mouse_flags) == 28);
static_assert(offsetof(MouseArea, event_id) == 32);
static_assert(offsetof(MouseArea, action_routine) == 36);
static_assert(offsetof(MouseArea, action_data) == 40);
