/*
 * Parses text as strict JSON with nlohmann's parser, also refusing any object that names a member
 * twice, and returns the document or an error message.
 */
#include "tests/gaugehost/json_reader.h"

#include <set>
#include <string>
#include <vector>

namespace gauge_tests {

support::Result<Json> ParseJson(std::string_view text) {
  // The member names of every object being read, innermost last.
  std::vector<std::set<std::string>> names;
  bool repeated = false;
  const Json::parser_callback_t note_names = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) names.emplace_back();
    if (event == Json::parse_event_t::object_end) names.pop_back();
    // A failed insert means this object already has the name; each nested object has its own set,
    // so sibling objects may share names.
    if (event == Json::parse_event_t::key && !names.back().insert(parsed.get<std::string>()).second) repeated = true;
    return true;
  };
  try {
    Json document = Json::parse(text, note_names);
    if (repeated) return support::Error{"an object names a member twice"};
    return document;
  } catch (const Json::parse_error& error) {
    return support::Error{error.what()};
  }
}

}  // namespace gauge_tests
