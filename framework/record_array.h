// A fixed number of records held by value, so that a builder can return a
// whole list or table for a gauge file to keep as one constant-initialised
// record. The framework builds without a C++ standard library, so it does
// not use std::array.
#pragma once

#include "framework/abi.h"

template <class T, size_t N>
struct RecordArray {
  T items[N];

  constexpr T* data() { return items; }
  constexpr const T* data() const { return items; }
  constexpr T& operator[](size_t i) { return items[i]; }
  constexpr const T& operator[](size_t i) const { return items[i]; }
  static constexpr size_t size() { return N; }
};
