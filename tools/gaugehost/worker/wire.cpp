/*
 * Converts between host types and Message values in both directions. Each ...Message function
 * builds a message, and each ...From function takes one apart, refusing anything out of shape.
 * Fixed-layout records travel as binary blobs of their in-memory bytes, in whole records only and
 * capped in count. Addresses, numbers and text travel as typed members checked by Member. Lists
 * are bounded before they are walked, so the limits here cap how much one message can make the
 * reader hold.
 */
#include "tools/gaugehost/worker/wire.h"

#include <cstring>

namespace gaugehost {

namespace {

using support::Error;
using support::Result;

// The most of each list a sound worker sends: those a record walk or a
// reader accepts at all.
constexpr size_t kMaxElements = host::kMaxListEntries;
constexpr size_t kMaxScalePoints = host::kMaxListEntries;
constexpr size_t kMaxFailureLists = host::kMaxListEntries + 1;
// Longest text, in bytes, that Member accepts; ReadingsFrom also uses it as its cap on list
// length.
constexpr size_t kMaxText = 64 * 1024;

// The record's sizeof(Record) bytes exactly as they lie in memory, so the reader must use the same
// layout.
template <class Record>
Message Blob(const Record& record) {
  std::vector<uint8_t> bytes(sizeof(Record));
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return Message::binary(std::move(bytes));
}

// All records back to back. An empty list gives an empty binary, and memcpy is skipped for it.
template <class Record>
Message Blobs(const std::vector<Record>& records) {
  std::vector<uint8_t> bytes(records.size() * sizeof(Record));
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return Message::binary(std::move(bytes));
}

// A member of an object, of the type asked for; a missing member or one of
// another type is an error naming it.
template <class T>
Result<T> Member(const Message& message, const char* key) {
  // A message that is not an object fails the same way as a missing key.
  if (!message.is_object() || !message.contains(key)) return Error{std::string("no \"") + key + "\""};
  const Message& value = message[key];
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxText) {
      return Error{std::string("\"") + key + "\" is no text"};
    }
  } else if constexpr (std::is_same_v<T, double>) {
    // Any number is accepted here, whole or fractional.
    if (!value.is_number()) return Error{std::string("\"") + key + "\" is no number"};
  } else {
    // Unsigned members must fit T: for uint32_t, 4294967296 is refused, and negative or fractional
    // numbers fail is_number_unsigned.
    if (!value.is_number_unsigned() || value.get<uint64_t>() > std::numeric_limits<T>::max()) {
      return Error{std::string("\"") + key + "\" is no whole number of the width it needs"};
    }
  }
  return value.get<T>();
}

// Records of a fixed size, one after another, at most `most` of them.
template <class Record>
Result<std::vector<Record>> RecordsOf(const Message& message, const char* key, size_t most) {
  if (!message.is_object() || !message.contains(key) || !message[key].is_binary()) {
    return Error{std::string("\"") + key + "\" is no bytes"};
  }
  const std::vector<uint8_t>& bytes = message[key].get_binary();
  // With 16-byte records, 48 bytes give three and 50 are refused, as is any count above most.
  if (bytes.size() % sizeof(Record) != 0 || bytes.size() / sizeof(Record) > most) {
    return Error{std::string("\"") + key + "\" holds " + std::to_string(bytes.size()) +
                 " bytes, no whole list of records"};
  }
  std::vector<Record> records(bytes.size() / sizeof(Record));
  // Skipping memcpy for an empty blob keeps a possibly null data pointer out of the call.
  if (!bytes.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
  return records;
}

template <class Record>
Result<Record> RecordOf(const Message& message, const char* key) {
  // most of 1 caps the list, and the size check below also refuses an empty blob, so exactly one
  // record is taken.
  auto records = RecordsOf<Record>(message, key, 1);
  if (!records) return records.error();
  if (records->size() != 1) return Error{std::string("\"") + key + "\" is no record"};
  return records->front();
}

Result<host::MovingElement> MovingFrom(const Message& message) {
  auto address = Member<uint32_t>(message, "address");
  if (!address) return address.error();
  // A "needle" member selects a needle with its scale points. Without it, the element must carry
  // an "image", and its scale stays empty.
  if (message.contains("needle")) {
    auto needle = RecordOf<NeedleElement>(message, "needle");
    if (!needle) return needle.error();
    auto scale = RecordsOf<ScalePoint>(message, "scale", kMaxScalePoints);
    if (!scale) return scale.error();
    return host::MovingElement{*address, *needle, std::move(*scale)};
  }
  auto image = RecordOf<MovingImageElement>(message, "image");
  if (!image) return image.error();
  return host::MovingElement{*address, *image, {}};
}

}  // namespace

// The time limit goes out as whole milliseconds under "ms", the key BudgetFrom and ModuleOf read.
Message BudgetMessage(const host::BudgetLimits& limits) {
  return {{"blocks", limits.max_blocks}, {"ms", static_cast<uint64_t>(limits.time.count())}, {"hint", limits.hint}};
}

Result<host::BudgetLimits> BudgetFrom(const Message& message) {
  // All three are read before any is checked. Any failure gives one error that names none of them.
  auto blocks = Member<uint64_t>(message, "blocks");
  auto milliseconds = Member<uint64_t>(message, "ms");
  auto hint = Member<std::string>(message, "hint");
  if (!blocks || !milliseconds || !hint) return Error{"a budget that is no budget"};
  return host::BudgetLimits{
      .max_blocks = *blocks, .time = std::chrono::milliseconds(*milliseconds), .hint = std::move(*hint)};
}

Message ReadingsMessage(std::span<const host::Reading> readings) {
  Message list = Message::array();
  for (const host::Reading& reading : readings) list.push_back({{"token", reading.token}, {"value", reading.value}});
  return list;
}

Result<std::vector<host::Reading>> ReadingsFrom(const Message& message) {
  // More than kMaxText entries are refused before any entry is read.
  if (!message.is_array() || message.size() > kMaxText) return Error{"readings that are no list"};
  std::vector<host::Reading> readings;
  for (const Message& entry : message) {
    auto token = Member<uint32_t>(entry, "token");
    auto value = Member<double>(entry, "value");
    // One bad entry fails the whole list, and none of the readings is returned.
    if (!token || !value) return Error{"a reading that is none"};
    readings.push_back({*token, *value});
  }
  return readings;
}

// Each moving element is sent with "needle" and "scale" or with "image" alone, the shapes
// MovingFrom tells apart by the "needle" key.
Message RecordsMessage(const host::GaugeRecords& records) {
  Message moving = Message::array();
  for (const host::MovingElement& element : records.moving) {
    if (const NeedleElement* needle = element.needle()) {
      moving.push_back({{"address", element.address}, {"needle", Blob(*needle)}, {"scale", Blobs(element.scale)}});
    } else {
      moving.push_back({{"address", element.address}, {"image", Blob(*element.image())}});
    }
  }
  Message failure_lists = Message::array();
  for (const auto& [address, bindings] : records.failure_lists) {
    failure_lists.push_back({{"address", address}, {"bindings", Blobs(bindings)}});
  }
  return {{"linkage_address", records.linkage_address},
          {"linkage", Blob(records.linkage)},
          {"import_table_address", records.import_table_address},
          {"imports", Blob(records.imports)},
          {"header_address", records.header_address},
          {"header", Blob(records.header)},
          {"gauge_name", records.gauge_name},
          {"dial_address", records.dial_address},
          {"dial", Blob(records.dial)},
          {"moving", std::move(moving)},
          {"failure_lists", std::move(failure_lists)}};
}

Result<host::GaugeRecords> RecordsFrom(const Message& message) {
  host::GaugeRecords records;
  auto linkage_address = Member<uint32_t>(message, "linkage_address");
  auto linkage = RecordOf<ModuleLinkage>(message, "linkage");
  auto import_table_address = Member<uint32_t>(message, "import_table_address");
  auto imports = RecordOf<ModuleImports>(message, "imports");
  auto header_address = Member<uint32_t>(message, "header_address");
  auto header = RecordOf<GaugeHeader>(message, "header");
  auto gauge_name = Member<std::string>(message, "gauge_name");
  auto dial_address = Member<uint32_t>(message, "dial_address");
  auto dial = RecordOf<StaticImageElement>(message, "dial");
  // All nine are read first; the first failure in this order is reported, carrying its member's
  // own message.
  for (const Error* error : {linkage_address ? nullptr : &linkage_address.error(), linkage ? nullptr : &linkage.error(),
                             import_table_address ? nullptr : &import_table_address.error(),
                             imports ? nullptr : &imports.error(), header_address ? nullptr : &header_address.error(),
                             header ? nullptr : &header.error(), gauge_name ? nullptr : &gauge_name.error(),
                             dial_address ? nullptr : &dial_address.error(), dial ? nullptr : &dial.error()}) {
    if (error) return Error{"records that are none: " + error->message};
  }
  records = {.linkage_address = *linkage_address,
             .linkage = *linkage,
             .import_table_address = *import_table_address,
             .imports = *imports,
             .header_address = *header_address,
             .header = *header,
             .gauge_name = *gauge_name,
             .dial_address = *dial_address,
             .dial = *dial};
  // A missing "moving" becomes a null Message, which is no array, so the member is required; an
  // empty array is accepted.
  const Message& moving = message.contains("moving") ? message["moving"] : Message();
  if (!moving.is_array() || moving.size() > kMaxElements) return Error{"records whose elements are no list"};
  for (const Message& entry : moving) {
    auto element = MovingFrom(entry);
    if (!element) return Error{"records with an element that is none: " + element.error().message};
    records.moving.push_back(std::move(*element));
  }
  const Message& lists = message.contains("failure_lists") ? message["failure_lists"] : Message();
  // A missing "failure_lists" is refused the same way, and the count is bounded before any entry
  // is read.
  if (!lists.is_array() || lists.size() > kMaxFailureLists) return Error{"records whose failure lists are no list"};
  for (const Message& entry : lists) {
    auto address = Member<uint32_t>(entry, "address");
    auto bindings = RecordsOf<FailureBinding>(entry, "bindings", host::kMaxListEntries);
    if (!address || !bindings) return Error{"records with a failure list that is none"};
    // A later list with the same address replaces the earlier one.
    records.failure_lists[*address] = std::move(*bindings);
  }
  return records;
}

Message StatesMessage(const std::vector<host::ElementState>& states) {
  Message list = Message::array();
  for (const host::ElementState& state : states) {
    // Only the angle, the target and the shown position are sent; scale is not.
    list.push_back({{"angle", state.angle}, {"target", state.target}, {"x", state.shown_x}, {"y", state.shown_y}});
  }
  return list;
}

Result<std::vector<host::ElementState>> StatesFrom(const Message& message, size_t elements) {
  // The count must match exactly, one per moving element, so a short or long list is refused.
  if (!message.is_array() || message.size() != elements) return Error{"states that are not one for each element"};
  std::vector<host::ElementState> states;
  for (const Message& entry : message) {
    auto angle = Member<double>(entry, "angle");
    auto target = Member<double>(entry, "target");
    auto x = Member<double>(entry, "x");
    auto y = Member<double>(entry, "y");
    if (!angle || !target || !x || !y) return Error{"a state that is none"};
    // scale is left empty because the message does not carry it.
    states.push_back({.shown_x = *x, .shown_y = *y, .angle = *angle, .target = *target, .scale = {}});
  }
  return states;
}

Message FindingMessage(const host::Finding& finding) { return {{"family", finding.family}, {"text", finding.text}}; }

Result<host::Finding> FindingFrom(const Message& message) {
  // Both members must be text of at most kMaxText bytes.
  auto family = Member<std::string>(message, "family");
  auto text = Member<std::string>(message, "text");
  if (!family || !text) return Error{"a finding that is none"};
  return host::Finding{std::move(*family), std::move(*text)};
}

Message MouseAreasMessage(uint32_t address, const std::vector<MouseArea>& entries) {
  return {{"address", address}, {"entries", Blobs(entries)}};
}

Result<MouseAreasOnTheWire> MouseAreasFrom(const Message& message) {
  auto address = Member<uint32_t>(message, "address");
  // Entries are capped at kMaxMouseAreaEntries records, each whole.
  auto entries = RecordsOf<MouseArea>(message, "entries", host::kMaxMouseAreaEntries);
  if (!address || !entries) return Error{"mouse areas that are none"};
  return MouseAreasOnTheWire{*address, std::move(*entries)};
}

// The same checks as any text member: a string of at most kMaxText bytes.
Result<std::string> TextFrom(const Message& message, const char* key) { return Member<std::string>(message, key); }

}  // namespace gaugehost
