// What a gauge file builds on: the records it must define, and builders that
// fill in everything that is the same in every gauge, so that a gauge file
// states only what is particular to its gauge.
#pragma once

#include "framework/failures_mouse.h"
#include "framework/limiting.h"
#include "framework/linkage.h"
#include "framework/record_array.h"
#include "framework/scale_marks.h"
#include "framework/x87_rounding.h"

#if !GAUGE_MODULE_BUILD
#error "gauge records are built only into 32-bit modules"
#endif

// Defined by each gauge's own file.
extern GaugeHeader gauge_header;
extern StaticImageElement gauge_dial;
extern MouseArea gauge_mouse_areas[];

// Defined by the framework.
extern "C" ModuleLinkage Linkage;
extern "C" ModuleImports ImportTable;
extern Address<StaticImageElement> root_element;

void GAUGE_CALL GaugeQuery();
void GAUGE_CALL GaugeInstall(uint32_t host_argument);
void GAUGE_CALL GaugeInitialize();
void GAUGE_CALL GaugeUpdate();
void GAUGE_CALL GaugeGenerate(uint32_t host_argument);
void GAUGE_CALL GaugeDraw();
void GAUGE_CALL GaugeKill();

constexpr GaugeHeader Header(const char* gauge_name, int32_t default_size_mm) {
  return {
      .header_version = kHeaderVersion,
      .gauge_name = gauge_name,
      .root_element_ref = &root_element,
      .query_routine = GaugeQuery,
      .install_routine = GaugeInstall,
      .initialize_routine = GaugeInitialize,
      .update_routine = GaugeUpdate,
      .generate_routine = GaugeGenerate,
      .draw_routine = GaugeDraw,
      .kill_routine = GaugeKill,
      .default_size_mm = default_size_mm,
  };
}

// The moving elements of a gauge, in the order the host walks them, then null.
template <class... Elements>
constexpr RecordArray<Address<ElementHeader>, sizeof...(Elements) + 1> MovingElements(Elements&... elements) {
  return {&elements.header..., nullptr};
}

// A failure list: the bindings, then the end entry.
template <size_t N>
constexpr RecordArray<FailureBinding, N + 1> FailureList(const FailureBinding (&bindings)[N]) {
  RecordArray<FailureBinding, N + 1> list{};
  for (size_t i = 0; i < N; ++i) list[i] = bindings[i];
  return list;
}

struct DialSpec {
  uint32_t resource_id = 0x1000;
  Address<Address<ElementHeader>> next_elements;
  Address<FailureBinding> failures = nullptr;
  uint32_t image_flags;
};

constexpr StaticImageElement Dial(const DialSpec& dial) {
  return {.header = {
              .element_type = ElementType::static_image,
              .resource_id = dial.resource_id,
              .gauge_header = &gauge_header,
              .next_elements = dial.next_elements,
              .failures = dial.failures,
              .image_flags = dial.image_flags,
          }};
}

// A needle's scale table, with its length.
struct ScaleTableRef {
  Address<ScalePoint> first;
  uint32_t size;
  template <size_t N>
  constexpr ScaleTableRef(RecordArray<ScalePoint, N>& table) : first(table.data()), size(N) {}
};

// False, but only once a template is made with it: an assertion on it fires
// only in a template the gauge's code actually uses.
template <class>
inline constexpr bool kNeverTaken = false;

// A value callback as the builders take it. Any routine converts to it, so
// that one declared without the host's calling convention is refused in
// words that say what to add, not as an initialiser list that fits nothing.
struct ValueCallbackRef {
  Address<ValueCallback> routine = nullptr;

  constexpr ValueCallbackRef() = default;
  constexpr ValueCallbackRef(decltype(nullptr)) {}
  constexpr ValueCallbackRef(ValueCallback* callback) : routine(callback) {}
  template <class Routine>
  constexpr ValueCallbackRef(Routine*) {
    static_assert(kNeverTaken<Routine>,
                  "value callbacks are declared GAUGE_CALL, the host's calling convention, in exactly this form: "
                  "double GAUGE_CALL Name(HostVariable* variable)");
  }
};

struct NeedleSpec {
  uint32_t resource_id;
  Point position = kDialCentre;
  Point image_pivot;
  Address<FailureBinding> failures = nullptr;
  uint32_t image_flags = 3;
  uint32_t token;
  ValueCallbackRef value_callback;
  Point needle_tip;
  ScaleTableRef scale;
  int32_t max_degrees_per_tick = 6;
};

constexpr NeedleElement Needle(const NeedleSpec& needle) {
  return {
      .header = {.element_type = ElementType::needle,
                 .resource_id = needle.resource_id,
                 .position = needle.position,
                 .image_pivot = needle.image_pivot,
                 .gauge_header = &gauge_header,
                 .failures = needle.failures,
                 .image_flags = needle.image_flags},
      .source = {.token = needle.token},
      .value_callback = needle.value_callback.routine,
      .needle_tip = needle.needle_tip,
      .scale = needle.scale.first,
      .scale_size = needle.scale.size,
      .max_degrees_per_tick = needle.max_degrees_per_tick,
  };
}

// One axis of a moving image: its variable, callback and range.
struct MovingAxis {
  uint32_t token;
  ValueCallbackRef callback;
  double min;
  double max;
};

struct MovingImageSpec {
  uint32_t resource_id;
  Point position;
  Point image_pivot = {};
  Address<FailureBinding> failures = nullptr;
  uint32_t image_flags = 3;
  MovingAxis x;
  MovingAxis y;
};

constexpr MovingImageElement MovingImage(const MovingImageSpec& image) {
  return {
      .header = {.element_type = ElementType::moving_image,
                 .resource_id = image.resource_id,
                 .position = image.position,
                 .image_pivot = image.image_pivot,
                 .gauge_header = &gauge_header,
                 .failures = image.failures,
                 .image_flags = image.image_flags},
      .source_x = {.token = image.x.token},
      .callback_x = image.x.callback.routine,
      .min_x = image.x.min,
      .max_x = image.x.max,
      .source_y = {.token = image.y.token},
      .callback_y = image.y.callback.routine,
      .min_y = image.y.min,
      .max_y = image.y.max,
  };
}
