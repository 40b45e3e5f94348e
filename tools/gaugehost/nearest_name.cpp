#include "tools/gaugehost/nearest_name.h"

#include <algorithm>
#include <vector>

namespace gaugehost {

namespace {

// The optimal string alignment distance: Levenshtein's, with a swap of two
// neighbouring characters as one edit.
size_t EditDistance(std::string_view a, std::string_view b) {
  const size_t columns = b.size() + 1;
  std::vector<size_t> d((a.size() + 1) * columns);
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * columns + j]; };
  for (size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string_view> NearestName(std::string_view typed, std::span<const std::string_view> names) {
  std::optional<std::string_view> nearest;
  size_t nearest_distance = 0;
  for (std::string_view name : names) {
    const size_t allowed = (name.size() - std::min(name.find_first_not_of('-'), name.size())) / 3;
    // The lengths alone tell when it is too far, however long what was typed.
    if (typed.size() > name.size() + allowed) continue;
    const size_t distance = EditDistance(typed, name);
    if (distance <= allowed && (!nearest || distance < nearest_distance)) {
      nearest = name;
      nearest_distance = distance;
    }
  }
  return nearest;
}

}  // namespace gaugehost
