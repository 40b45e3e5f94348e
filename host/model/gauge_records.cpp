/*
 * Gathers the variable tokens that a gauge's needles and moving images read.
 */
#include "host/model/gauge_records.h"

#include <algorithm>

namespace host {

std::vector<uint32_t> VariablesRead(const GaugeRecords& records) {
  std::vector<uint32_t> tokens;
  for (const MovingElement& element : records.moving) {
    if (const NeedleElement* needle = element.needle()) tokens.push_back(needle->source.token);
    if (const MovingImageElement* image = element.image()) {
      tokens.insert(tokens.end(), {image->source_x.token, image->source_y.token});
    }
  }
  // Token 0, no variable, is dropped; sorting then lets unique collapse repeats, so tokens 5, 0,
  // 3, 5 give 3, 5.
  std::erase(tokens, 0u);
  std::sort(tokens.begin(), tokens.end());
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

}  // namespace host
