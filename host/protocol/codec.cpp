/*
 * Encodes and decodes the protocol's requests and answers as CBOR through nlohmann::json. Every
 * message is a CBOR map of one entry whose key names its kind. Encoding visits the variant with
 * RequestCoder or AnswerCoder; decoding parses through a SAX reader that refuses too deep, too
 * long or too large input while it reads, then looks the kind up in kRequests or kAnswers.
 * Fixed-size module records travel as raw byte strings copied with memcpy. A request's module file
 * bytes follow its length-prefixed CBOR rather than sitting inside it. Encode reuses the last tick
 * encoded on the same thread.
 */
#include "host/protocol/codec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace host::protocol {

namespace {

using Cbor = nlohmann::json;

// The bounds of what a decoded message may hold: the messages are a few
// levels deep, and their longest list is the readings of a panel's
// variables.
constexpr size_t kMaxDepth = 16;
constexpr size_t kMaxListLength = 4096;
// Counts scalars and the starts of lists and maps across the whole document, so at most 16384 of
// them, whatever the nesting.
constexpr size_t kMaxItems = 4 * kMaxListLength;
constexpr size_t kMaxText = 64 * 1024;
// Ten years: beyond any budget, and far from overflowing a clock.
constexpr uint64_t kMaxMilliseconds = uint64_t{10} * 366 * 24 * 3600 * 1000;

// Builds the document only while it stays within the bounds: a list or map
// that says it is longer than any message has is refused before its first
// item is read.
class BoundedReader : public nlohmann::json_sax<Cbor> {
 public:
  // dom_ is built with exceptions turned off, so it reports a failure by returning false, and the
  // reader passes that false on.
  explicit BoundedReader(Cbor& result) : dom_(result, false) {}

  // Each callback counts an item before building anything, and returns false once the count passes
  // kMaxItems. A false return stops sax_parse at once.
  bool null() override { return Item() && dom_.null(); }
  bool boolean(bool value) override { return Item() && dom_.boolean(value); }
  bool number_integer(number_integer_t value) override { return Item() && dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return Item() && dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    return Item() && dom_.number_float(value, text);
  }
  // Text longer than 64 KiB is refused. Binary strings are bounded only by the byte limit in
  // Parse.
  bool string(string_t& value) override { return Item() && value.size() <= kMaxText && dom_.string(value); }
  bool binary(binary_t& value) override { return Item() && dom_.binary(value); }
  // Map keys do not count as items; only their length is bounded.
  bool key(string_t& value) override { return value.size() <= kMaxText && dom_.key(value); }
  bool start_object(std::size_t size) override { return Deeper(size) && dom_.start_object(size); }
  // This undoes the increment made in Deeper. An end only follows a start that succeeded, because
  // a refused start stops the parse, so depth_ never goes below zero.
  bool end_object() override {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) override { return Deeper(size) && dom_.start_array(size); }
  bool end_array() override {
    --depth_;
    return dom_.end_array();
  }
  // Malformed CBOR fails here without keeping the parser's message, and Parse reports one generic
  // error for it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // items_ is never reset, so each reader serves one document.
  bool Item() { return ++items_ <= kMaxItems; }
  // An indefinite length comes as the largest size there is; its items are
  // counted as they come.
  bool Deeper(std::size_t size) {
    const bool declared = size != std::numeric_limits<std::size_t>::max();
    // Depth counts open lists and maps, so a map inside a top-level list is at depth 2. A declared
    // list or map of 5000 entries fails here before its first item, while an indefinite one is
    // stopped only by kMaxItems.
    return Item() && ++depth_ <= kMaxDepth && (!declared || size <= kMaxListLength);
  }

  // Builds the parsed values into the Cbor given to the constructor.
  nlohmann::detail::json_sax_dom_parser<Cbor> dom_;
  size_t depth_ = 0;
  size_t items_ = 0;
};

// The CBOR of any message, requests included, is small: a module's bytes
// travel beside it.
Result<Cbor> Parse(std::span<const uint8_t> bytes, uint32_t max_bytes) {
  // The byte count is checked first, so oversized input is never parsed at all.
  if (bytes.size() > max_bytes) return Error{"a message of " + std::to_string(bytes.size()) + " bytes, too many"};
  Cbor document;
  BoundedReader reader(document);
  // The strict flag makes any bytes left over after the one CBOR item an error.
  if (!Cbor::sax_parse(bytes.begin(), bytes.end(), &reader, nlohmann::detail::input_format_t::cbor, true)) {
    // A refusal by the reader and malformed CBOR give the same text.
    return Error{"a message that is not one"};
  }
  return document;
}

// A message's kind and body: a map of one entry.
struct Kinded {
  std::string kind;
  // Points into the parsed document, so it is valid only while that document is alive.
  const Cbor* body;
};

Result<Kinded> KindOf(const Cbor& message) {
  // Anything other than a map with exactly one entry, including an empty map, has no kind.
  if (!message.is_object() || message.size() != 1) return Error{"a message of no kind"};
  return Kinded{message.begin().key(), &message.begin().value()};
}

// Prefixes the context, so nested failures read outward, as in: a "open" message: no "module".
Error Named(std::string_view what, const Error& error) { return Error{std::string(what) + ": " + error.message}; }

// Records travel as their bytes: they are the module's own little-endian
// records, laid out as the module holds them.
template <class Record>
Cbor Blob(const Record& record) {
  // Copies the object's bytes as they are in memory, so the receiver must have the same layout and
  // sizeof(Record) for RecordsOf to accept them.
  std::vector<uint8_t> bytes(sizeof(Record));
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return Cbor::binary(std::move(bytes));
}

// Writes the whole vector as one byte string. An empty vector gives an empty byte string, and the
// copy is skipped because data() need not point anywhere.
template <class Record>
Cbor Blobs(const std::vector<Record>& records) {
  std::vector<uint8_t> bytes(records.size() * sizeof(Record));
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return Cbor::binary(std::move(bytes));
}

// A member of a map, of the type asked for; a missing member, or one of
// another type or beyond the type's range, is an error naming it.
template <class T>
Result<T> Member(const Cbor& map, const char* key) {
  // A value that is not a map is treated as having no member at all.
  if (!map.is_object() || !map.contains(key)) return Error{std::string("no \"") + key + "\""};
  const Cbor& value = map[key];
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return Error{std::string("\"") + key + "\" is no text"};
  } else if constexpr (std::is_same_v<T, double>) {
    // Any number is accepted as a double, whether it was stored as an integer or a float.
    if (!value.is_number()) return Error{std::string("\"") + key + "\" is no number"};
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return Error{std::string("\"") + key + "\" is no truth value"};
  } else {
    // Whole numbers must be unsigned CBOR integers that fit T before get is called. For uint16_t,
    // 70000 fails, and a negative integer fails for every width.
    if (!value.is_number_unsigned() || value.get<uint64_t>() > std::numeric_limits<T>::max()) {
      return Error{std::string("\"") + key + "\" is no whole number of the width it needs"};
    }
  }
  return value.get<T>();
}

// Records of a fixed size, one after another, at most `most` of them.
template <class Record>
Result<std::vector<Record>> RecordsOf(const Cbor& map, const char* key, size_t most) {
  // Records must be a CBOR byte string; a list or text fails here.
  if (!map.is_object() || !map.contains(key) || !map[key].is_binary()) {
    return Error{std::string("\"") + key + "\" is no bytes"};
  }
  const std::vector<uint8_t>& bytes = map[key].get_binary();
  // The size must be a whole number of records, and no more than `most` of them. With a 12-byte
  // record, 36 bytes gives three records, while 30 bytes fails.
  if (bytes.size() % sizeof(Record) != 0 || bytes.size() / sizeof(Record) > most) {
    return Error{std::string("\"") + key + "\" holds " + std::to_string(bytes.size()) +
                 " bytes, no whole list of records"};
  }
  std::vector<Record> records(bytes.size() / sizeof(Record));
  // Copies the bytes back into records.
  if (!bytes.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
  return records;
}

template <class Record>
Result<Record> RecordOf(const Cbor& map, const char* key) {
  // Exactly one record is accepted: an empty byte string passes RecordsOf but fails the size check
  // below.
  auto records = RecordsOf<Record>(map, key, 1);
  if (!records) return records.error();
  if (records->size() != 1) return Error{std::string("\"") + key + "\" is no record"};
  return records->front();
}

// A list member, at most `most` long.
Result<const Cbor*> ListOf(const Cbor& map, const char* key, size_t most) {
  // A list that is too long fails with the same text as a member that is missing or not a list.
  if (!map.is_object() || !map.contains(key) || !map[key].is_array() || map[key].size() > most) {
    return Error{std::string("\"") + key + "\" is no list"};
  }
  return &map[key];
}

// Either a value, or the text of why there is none: {"ok": value} or
// {"error": text}.
template <class T, class Encoder>
Cbor Outcome(const Result<T>& result, Encoder encode) {
  // The failure is sent only as its message text; any other detail of the Error is not encoded.
  if (!result) return {{"error", result.error().message}};
  return {{"ok", encode(*result)}};
}

template <class T, class Decoder>
Result<Result<T>> OutcomeOf(const Cbor& map, const char* key, Decoder decode) {
  if (!map.is_object() || !map.contains(key)) return Error{std::string("no \"") + key + "\""};
  const Cbor& outcome = map[key];
  // A text "error" member wins, and the outer Result then succeeds holding a failed inner one.
  // This keeps a failure the sender reported apart from a message that cannot be decoded.
  if (auto why = Member<std::string>(outcome, "error")) return Result<T>(Error{*why});
  // An "error" member that is not text does not count, so the map must then hold "ok".
  if (!outcome.is_object() || !outcome.contains("ok")) return Error{std::string("\"") + key + "\" is no outcome"};
  auto value = decode(outcome["ok"]);
  if (!value) return Named(key, value.error());
  return Result<T>(std::move(*value));
}

// Module files --------------------------------------------------------------
//
// A request that carries a module file carries its bytes after the CBOR,
// as they are: the CBOR reader takes a long string of bytes one at a time,
// which costs more than the rest of a picture. The CBOR says how many there
// are.

Cbor ModuleCbor(const ModuleFile& module) { return {{"name", module.name}, {"size", module.bytes.size()}}; }

// The declared size is checked against kMaxModuleFileSize, then must equal the number of bytes
// that followed the CBOR, so both extra and missing bytes are refused. Those bytes are copied into
// the ModuleFile.
Result<ModuleFile> ModuleFrom(const Cbor& map, std::span<const uint8_t> attached) {
  auto name = Member<std::string>(map, "name");
  if (!name) return name.error();
  auto size = Member<uint64_t>(map, "size");
  if (!size) return size.error();
  if (*size > kMaxModuleFileSize) return Error{"a module file larger than any"};
  if (*size != attached.size()) {
    return Error{"a module of " + std::to_string(*size) + " bytes with " + std::to_string(attached.size()) +
                 " bytes attached"};
  }
  return ModuleFile{std::move(*name), {attached.begin(), attached.end()}};
}

// Budgets and bounds ---------------------------------------------------------

Cbor BudgetCbor(const BudgetLimits& limits) {
  // Writes the three keys that BudgetFrom reads back.
  return {{"blocks", limits.max_blocks}, {"ms", static_cast<uint64_t>(limits.time.count())}, {"hint", limits.hint}};
}

Result<BudgetLimits> BudgetFrom(const Cbor& map) {
  auto blocks = Member<uint64_t>(map, "blocks");
  auto milliseconds = Member<uint64_t>(map, "ms");
  auto hint = Member<std::string>(map, "hint");
  // All three members are required, and every failure gives this one message. A time over ten
  // years is refused, so the duration built below stays far from overflow.
  if (!blocks || !milliseconds || !hint || *milliseconds > kMaxMilliseconds) return Error{"a budget that is no budget"};
  return BudgetLimits{.max_blocks = *blocks, .time = std::chrono::milliseconds(*milliseconds), .hint = *hint};
}

Cbor CallBoundsCbor(const CallBounds& bounds) {
  return {{"blocks", bounds.max_blocks}, {"ms", static_cast<uint64_t>(bounds.time.count())}};
}

// Reads the same as BudgetFrom, without a hint.
Result<CallBounds> CallBoundsFrom(const Cbor& map) {
  auto blocks = Member<uint64_t>(map, "blocks");
  auto milliseconds = Member<uint64_t>(map, "ms");
  if (!blocks || !milliseconds || *milliseconds > kMaxMilliseconds) return Error{"call bounds that are none"};
  return CallBounds{.max_blocks = *blocks, .time = std::chrono::milliseconds(*milliseconds)};
}

// Readings and runs ------------------------------------------------------------

Cbor ReadingsCbor(const std::vector<Reading>& readings) {
  // Readings go as a list of maps with "token" and "value" keys.
  Cbor list = Cbor::array();
  for (const Reading& reading : readings) list.push_back({{"token", reading.token}, {"value", reading.value}});
  return list;
}

Result<std::vector<Reading>> ReadingsFrom(const Cbor& map) {
  // At most kMaxListLength readings, which is the same bound the reader puts on declared list
  // lengths.
  auto list = ListOf(map, "readings", kMaxListLength);
  if (!list) return list.error();
  std::vector<Reading> readings;
  for (const Cbor& entry : **list) {
    auto token = Member<uint32_t>(entry, "token");
    auto value = Member<double>(entry, "value");
    // A token that does not fit 32 bits, or a value that is not a number, fails the whole list.
    if (!token || !value) return Error{"a reading that is none"};
    readings.push_back({*token, *value});
  }
  return readings;
}

// The mode is sent as a truth value, true when the run lasts until settled. "ticks" is sent in
// both modes.
Cbor RunCbor(const Run& run) { return {{"settle", run.until == Run::Until::kSettled}, {"ticks", run.ticks}}; }

Result<Run> RunFrom(const Cbor& map) {
  auto settle = Member<bool>(map, "settle");
  auto ticks = Member<uint32_t>(map, "ticks");
  if (!settle || !ticks) return Error{"a run that is none"};
  return Run{.until = *settle ? Run::Until::kSettled : Run::Until::kTicks, .ticks = *ticks};
}

// Records ------------------------------------------------------------------------

Cbor RecordsCbor(const GaugeRecords& records) {
  // Each moving element is sent as a map with its address and either "needle" plus its scale
  // points, or "image". MovingFrom tells the two apart by whether "needle" is there.
  Cbor moving = Cbor::array();
  for (const MovingElement& element : records.moving) {
    if (const NeedleElement* needle = element.needle()) {
      moving.push_back({{"address", element.address}, {"needle", Blob(*needle)}, {"scale", Blobs(element.scale)}});
    } else {
      moving.push_back({{"address", element.address}, {"image", Blob(*element.image())}});
    }
  }
  Cbor failure_lists = Cbor::array();
  // Each failure list is sent as its address with its bindings as one byte string.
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

Result<MovingElement> MovingFrom(const Cbor& map) {
  auto address = Member<uint32_t>(map, "address");
  if (!address) return address.error();
  // The presence of "needle" alone decides the kind of element; without it, "image" is required.
  if (map.contains("needle")) {
    auto needle = RecordOf<NeedleElement>(map, "needle");
    if (!needle) return needle.error();
    auto scale = RecordsOf<ScalePoint>(map, "scale", kMaxListEntries);
    if (!scale) return scale.error();
    return MovingElement{*address, *needle, std::move(*scale)};
  }
  auto image = RecordOf<MovingImageElement>(map, "image");
  if (!image) return image.error();
  // An image element carries no scale.
  return MovingElement{*address, *image, {}};
}

Result<GaugeRecords> RecordsFrom(const Cbor& map) {
  auto linkage_address = Member<uint32_t>(map, "linkage_address");
  auto linkage = RecordOf<ModuleLinkage>(map, "linkage");
  auto import_table_address = Member<uint32_t>(map, "import_table_address");
  auto imports = RecordOf<ModuleImports>(map, "imports");
  auto header_address = Member<uint32_t>(map, "header_address");
  auto header = RecordOf<GaugeHeader>(map, "header");
  auto gauge_name = Member<std::string>(map, "gauge_name");
  auto dial_address = Member<uint32_t>(map, "dial_address");
  auto dial = RecordOf<StaticImageElement>(map, "dial");
  // All nine members are read first, and the first failure in this order is the one returned, with
  // the prefix.
  for (const Error* error : {linkage_address ? nullptr : &linkage_address.error(), linkage ? nullptr : &linkage.error(),
                             import_table_address ? nullptr : &import_table_address.error(),
                             imports ? nullptr : &imports.error(), header_address ? nullptr : &header_address.error(),
                             header ? nullptr : &header.error(), gauge_name ? nullptr : &gauge_name.error(),
                             dial_address ? nullptr : &dial_address.error(), dial ? nullptr : &dial.error()}) {
    if (error) return Named("records that are none", *error);
  }
  // The name's length is checked only after every member has been found.
  if (gauge_name->size() > kMaxNameLength) return Error{"records whose gauge name is longer than any"};
  GaugeRecords records{.linkage_address = *linkage_address,
                       .linkage = *linkage,
                       .import_table_address = *import_table_address,
                       .imports = *imports,
                       .header_address = *header_address,
                       .header = *header,
                       .gauge_name = std::move(*gauge_name),
                       .dial_address = *dial_address,
                       .dial = *dial};
  auto moving = ListOf(map, "moving", kMaxListEntries);
  if (!moving) return Named("records whose elements are no list", moving.error());
  for (const Cbor& entry : **moving) {
    auto element = MovingFrom(entry);
    if (!element) return Named("records with an element that is none", element.error());
    records.moving.push_back(std::move(*element));
  }
  // Each element names at most one list, and so does the dial.
  auto lists = ListOf(map, "failure_lists", kMaxListEntries + 1);
  if (!lists) return Named("records whose failure lists are no list", lists.error());
  for (const Cbor& entry : **lists) {
    auto address = Member<uint32_t>(entry, "address");
    auto bindings = RecordsOf<FailureBinding>(entry, "bindings", kMaxListEntries);
    if (!address || !bindings) return Error{"records with a failure list that is none"};
    // Assigning by address means a later entry with the same address replaces an earlier one
    // instead of failing.
    records.failure_lists[*address] = std::move(*bindings);
  }
  return records;
}

// States, findings and mouse areas ---------------------------------------------------

Cbor StatesCbor(const std::vector<ElementState>& states) {
  Cbor list = Cbor::array();
  for (const ElementState& state : states) {
    // A state's scale is not sent, and StatesFrom leaves it empty.
    list.push_back({{"angle", state.angle}, {"target", state.target}, {"x", state.shown_x}, {"y", state.shown_y}});
  }
  return list;
}

Result<std::vector<ElementState>> StatesFrom(const Cbor& list) {
  // The list's length is checked before any of its entries are read.
  if (!list.is_array() || list.size() > kMaxListEntries) return Error{"states that are no list"};
  std::vector<ElementState> states;
  for (const Cbor& entry : list) {
    auto angle = Member<double>(entry, "angle");
    auto target = Member<double>(entry, "target");
    auto x = Member<double>(entry, "x");
    auto y = Member<double>(entry, "y");
    if (!angle || !target || !x || !y) return Error{"a state that is none"};
    states.push_back({.shown_x = *x, .shown_y = *y, .angle = *angle, .target = *target, .scale = {}});
  }
  return states;
}

Cbor FindingCbor(const Finding& finding) { return {{"family", finding.family}, {"text", finding.text}}; }

Result<Finding> FindingFrom(const Cbor& map) {
  auto family = Member<std::string>(map, "family");
  auto text = Member<std::string>(map, "text");
  if (!family || !text) return Error{"a finding that is none"};
  return Finding{std::move(*family), std::move(*text)};
}

Cbor MouseAreasCbor(const InstalledMouseAreas& areas) {
  return {{"address", areas.address}, {"entries", Blobs(areas.entries)}};
}

Result<InstalledMouseAreas> MouseAreasFrom(const Cbor& map) {
  auto address = Member<uint32_t>(map, "address");
  // The entries are fixed-size records, at most kMaxMouseAreaEntries of them.
  auto entries = RecordsOf<MouseArea>(map, "entries", kMaxMouseAreaEntries);
  if (!address || !entries) return Error{"mouse areas that are none"};
  return InstalledMouseAreas{*address, std::move(*entries)};
}

// Requests -------------------------------------------------------------------------

struct RequestCoder {
  // The module goes only as its name and size, and EncodeOnce appends its bytes after the CBOR.
  Cbor operator()(const CheckRequest& check) const {
    return {{"check", {{"module", ModuleCbor(check.module)}, {"budget", BudgetCbor(check.budget)}}}};
  }
  Cbor operator()(const OpenRequest& open) const {
    Cbor body = {{"module", ModuleCbor(open.module)},
                 {"budget", BudgetCbor(open.budget)},
                 {"readings", ReadingsCbor(open.readings)},
                 {"initialize", open.initialize}};
    // Optional parts are written only when present, and OpenFrom reads them only when their key is
    // there.
    if (open.call_bounds) body["call_bounds"] = CallBoundsCbor(*open.call_bounds);
    if (open.run) body["run"] = RunCbor(*open.run);
    return {{"open", std::move(body)}};
  }
  Cbor operator()(const TickRequest& tick) const {
    return {{"tick", {{"readings", ReadingsCbor(tick.readings)}, {"run", RunCbor(tick.run)}}}};
  }
};

Result<Request> CheckFrom(const Cbor& body, std::span<const uint8_t> attached) {
  // `attached` is every byte after the CBOR, and ModuleFrom requires it to match the module's
  // size.
  auto module = body.contains("module") ? ModuleFrom(body["module"], attached) : Error{"no module"};
  if (!module) return module.error();
  auto budget = body.contains("budget") ? BudgetFrom(body["budget"]) : Error{"no budget"};
  if (!budget) return budget.error();
  return Request{CheckRequest{std::move(*module), std::move(*budget)}};
}

Result<Request> OpenFrom(const Cbor& body, std::span<const uint8_t> attached) {
  auto module = body.contains("module") ? ModuleFrom(body["module"], attached) : Error{"no module"};
  if (!module) return module.error();
  auto budget = body.contains("budget") ? BudgetFrom(body["budget"]) : Error{"no budget"};
  if (!budget) return budget.error();
  auto readings = ReadingsFrom(body);
  if (!readings) return readings.error();
  // "initialize" is required, unlike "call_bounds" and "run".
  auto initialize = Member<bool>(body, "initialize");
  if (!initialize) return initialize.error();
  OpenRequest open{.module = std::move(*module),
                   .budget = std::move(*budget),
                   .readings = std::move(*readings),
                   .initialize = *initialize};
  // A missing key leaves the optional empty, but a key that is present and cannot be decoded fails
  // the request.
  if (body.contains("call_bounds")) {
    auto bounds = CallBoundsFrom(body["call_bounds"]);
    if (!bounds) return bounds.error();
    open.call_bounds = *bounds;
  }
  if (body.contains("run")) {
    auto run = RunFrom(body["run"]);
    if (!run) return run.error();
    open.run = *run;
  }
  return Request{std::move(open)};
}

Result<Request> TickFrom(const Cbor& body, std::span<const uint8_t> attached) {
  // A tick carries no module, so any byte after its CBOR is refused.
  if (!attached.empty()) return Error{"bytes attached to no module"};
  auto readings = ReadingsFrom(body);
  if (!readings) return readings.error();
  auto run = body.contains("run") ? RunFrom(body["run"]) : Error{"no run"};
  if (!run) return run.error();
  return Request{TickRequest{std::move(*readings), *run}};
}

// Answers --------------------------------------------------------------------------

struct AnswerCoder {
  Cbor operator()(const Ready&) const { return {{"ready", true}}; }
  Cbor operator()(const FindingFound& found) const { return {{"finding", FindingCbor(found.finding)}}; }
  Cbor operator()(const Checked&) const { return {{"checked", true}}; }
  Cbor operator()(const Opened& opened) const {
    return {{"opened",
             {{"records", Outcome(opened.records, RecordsCbor)},
              {"mouse_areas", Outcome(opened.mouse_areas, MouseAreasCbor)},
              {"states", Outcome(opened.states, StatesCbor)}}}};
  }
  Cbor operator()(const Ticked& ticked) const { return {{"ticked", StatesCbor(ticked.states)}}; }
  Cbor operator()(const Failed& failed) const { return {{"failed", failed.message}}; }
};

// The bodies of these answers are never looked at, so any value decodes.
Result<Answer> ReadyFrom(const Cbor&) { return Answer{Ready{}}; }
Result<Answer> CheckedFrom(const Cbor&) { return Answer{Checked{}}; }

Result<std::string> TextFrom(const Cbor& body) {
  if (!body.is_string()) return Error{"no text"};
  return body.get<std::string>();
}

Result<Answer> FoundFrom(const Cbor& body) {
  auto finding = FindingFrom(body);
  if (!finding) return finding.error();
  return Answer{FindingFound{std::move(*finding)}};
}

// Each of the three outcomes is decoded on its own, and a failed inner outcome is kept, not turned
// into a decoding error.
Result<Answer> OpenedFrom(const Cbor& body) {
  auto records = OutcomeOf<GaugeRecords>(body, "records", RecordsFrom);
  if (!records) return records.error();
  auto areas = OutcomeOf<InstalledMouseAreas>(body, "mouse_areas", MouseAreasFrom);
  if (!areas) return areas.error();
  auto states = OutcomeOf<std::vector<ElementState>>(body, "states", StatesFrom);
  if (!states) return states.error();
  // A gauge's states are one per moving element.
  if (*records && *states && (*states)->size() != (*records)->moving.size()) {
    return Error{"states that are not one for each element"};
  }
  return Answer{Opened{std::move(*records), std::move(*areas), std::move(*states)}};
}

Result<Answer> TickedFrom(const Cbor& body) {
  auto states = StatesFrom(body);
  if (!states) return states.error();
  return Answer{Ticked{std::move(*states)}};
}

Result<Answer> FailedFrom(const Cbor& body) {
  auto message = TextFrom(body);
  if (!message) return message.error();
  return Answer{Failed{std::move(*message)}};
}

// Extra lets request decoders take the attached bytes, while answer decoders take nothing more.
template <class Message, class... Extra>
struct Decoder {
  std::string_view kind;
  Result<Message> (*decode)(const Cbor& body, Extra... extra);
};

// Each kind name must match the key its coder writes.
constexpr Decoder<Request, std::span<const uint8_t>> kRequests[] = {
    {"check", CheckFrom},
    {"open", OpenFrom},
    {"tick", TickFrom},
};

constexpr Decoder<Answer> kAnswers[] = {
    {"ready", ReadyFrom},   {"finding", FoundFrom}, {"checked", CheckedFrom},
    {"opened", OpenedFrom}, {"ticked", TickedFrom}, {"failed", FailedFrom},
};

template <class Message, size_t N, class... Extra>
Result<Message> Decode(std::span<const uint8_t> cbor, const Decoder<Message, Extra...> (&table)[N], Extra... extra) {
  // The CBOR of requests and answers alike is bounded by kMaxAnswerBytes; for requests,
  // DecodeRequest has already bounded the whole message by kMaxRequestBytes.
  auto document = Parse(cbor, kMaxAnswerBytes);
  if (!document) return document.error();
  auto kinded = KindOf(*document);
  if (!kinded) return kinded.error();
  // The table is searched in order, and the first entry with the message's kind decodes it.
  for (const auto& decoder : table) {
    if (decoder.kind != kinded->kind) continue;
    auto message = decoder.decode(*kinded->body, extra...);
    if (!message) return Named("a \"" + kinded->kind + "\" message", message.error());
    return message;
  }
  // Reached for a kind name that is in no table.
  return Error{"a message of a kind no one sends"};
}

// The module file a request carries, if any, whose bytes follow the CBOR.
const ModuleFile* CarriedModule(const Request& request) {
  // Only check and open requests carry a module file.
  if (const auto* check = std::get_if<CheckRequest>(&request)) return &check->module;
  if (const auto* open = std::get_if<OpenRequest>(&request)) return &open->module;
  return nullptr;
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word) {
  // Least significant byte first, matching how DecodeRequest reads the prefix: 0x12C becomes 2C 01
  // 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

// Whether two ticks are the same, to the bit of every reading.
bool SameTick(const TickRequest& a, const TickRequest& b) {
  // The run's mode and tick count must match, and std::equal with four iterators also requires the
  // same number of readings in the same order.
  return a.run.until == b.run.until && a.run.ticks == b.run.ticks &&
         std::equal(a.readings.begin(), a.readings.end(), b.readings.begin(), b.readings.end(),
                    [](const Reading& x, const Reading& y) {
                      // Comparing bits means 0.0 and -0.0 differ and a NaN matches the same NaN,
                      // which is the reverse of what == does for each case.
                      return x.token == y.token && std::bit_cast<uint64_t>(x.value) == std::bit_cast<uint64_t>(y.value);
                    });
}

// A request: the CBOR's length in four bytes, the CBOR, then the module
// file's bytes when it carries one.
std::vector<uint8_t> EncodeOnce(const Request& request) {
  // The module's length travels inside the CBOR as "size", so the prefix only ever counts the
  // CBOR.
  const std::vector<uint8_t> cbor = Cbor::to_cbor(std::visit(RequestCoder{}, request));
  const ModuleFile* module = CarriedModule(request);
  std::vector<uint8_t> bytes;
  bytes.reserve(4 + cbor.size() + (module ? module->bytes.size() : 0));
  AppendWord(bytes, static_cast<uint32_t>(cbor.size()));
  bytes.insert(bytes.end(), cbor.begin(), cbor.end());
  if (module) bytes.insert(bytes.end(), module->bytes.begin(), module->bytes.end());
  return bytes;
}

}  // namespace

std::vector<uint8_t> Encode(const Request& request) {
  // A live panel sends every gauge the same tick, one after another: the
  // tick this thread encoded last is encoded once.
  const auto* tick = std::get_if<TickRequest>(&request);
  // Every request other than a tick is encoded afresh.
  if (!tick) return EncodeOnce(request);
  // One cache per thread needs no locking. It holds a copy of the tick and of its bytes.
  thread_local std::optional<std::pair<TickRequest, std::vector<uint8_t>>> last;
  // A different tick replaces the cache, and the bytes are returned as a copy.
  if (!last || !SameTick(last->first, *tick)) last.emplace(*tick, EncodeOnce(request));
  return last->second;
}

std::vector<uint8_t> Encode(const Answer& answer) { return Cbor::to_cbor(std::visit(AnswerCoder{}, answer)); }

Result<Request> DecodeRequest(std::span<const uint8_t> bytes) {
  // The whole message is bounded before its prefix is read.
  if (bytes.size() > kMaxRequestBytes)
    return Error{"a message of " + std::to_string(bytes.size()) + " bytes, too many"};
  if (bytes.size() < 4) return Error{"a message that is not one"};
  const uint32_t cbor_size =
      uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  // Comparing with size minus 4, which the check above keeps from underflowing, avoids adding 4 to
  // a 32-bit length that could wrap.
  if (cbor_size > bytes.size() - 4) return Error{"a message that is not one"};
  // Everything after the CBOR is handed on as the attached bytes. In a 10-byte message whose
  // prefix says 6, none are left over.
  return Decode(bytes.subspan(4, cbor_size), kRequests, bytes.subspan(4 + cbor_size));
}

// An answer has no length prefix and no attached bytes, so the whole input must be exactly one
// CBOR item.
Result<Answer> DecodeAnswer(std::span<const uint8_t> bytes) { return Decode(bytes, kAnswers); }

}  // namespace host::protocol
