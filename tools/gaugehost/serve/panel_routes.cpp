/*
 * Answers the live panel's HTTP requests from a table of method, path pattern and handler that the
 * constructor fills. Answer runs Dispatch, which checks the Host and the target's length and
 * matches the target's path against the routes in order; Mark then adds the policy and caching
 * headers to whatever comes back, refusals included. Each handler reads the LivePanel's snapshot
 * current at that moment. POST handlers first require FromThePage, then a JSON object body, then
 * call a LivePanel setter whose false return becomes a 400. Host and Origin are compared with
 * port_, so set_port must be called before serving: at 0, every Host naming another port is
 * refused.
 */
#include "tools/gaugehost/serve/panel_routes.h"

#include <arpa/inet.h>

#include <charconv>

#include "tools/gaugehost/report/report_writer.h"
#include "tools/gaugehost/serve/embedded_files.h"
#include "tools/gaugehost/serve/panel_document.h"

namespace gaugehost {

namespace {

namespace http = boost::beast::http;

// Events answers 503 while this many streams are open.
constexpr int kMaxStreams = 16;
// Longer targets name nothing here, and are not matched against the routes.
constexpr size_t kMaxTarget = 1024;
// The page runs only its own scripts and styles, and fetches only from this
// server; no other page may frame it.
constexpr char kPagePolicy[] =
    "default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Both conversions only rewrap the same characters; neither copies.
std::string_view Text(boost::beast::string_view text) { return {text.data(), text.size()}; }
boost::beast::string_view Field(std::string_view text) { return {text.data(), text.size()}; }

std::string_view Group(const std::cmatch& match, int group) {
  // A view into the request's target, valid only while the request lives.
  return {match[group].first, static_cast<size_t>(match[group].length())};
}

// What follows the '?' of a target.
std::string_view Query(std::string_view target) {
  const size_t mark = target.find('?');
  // A target with no '?' has an empty query.
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

std::string_view ContentType(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
  };
  // The first matching suffix wins; any other name is served as application/octet-stream.
  for (const auto& [extension, type] : kTypes) {
    if (name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

// What every answer tells the browser: the page's policy, that the content
// type stands, that no other site's page may take it in; and, unless the
// answer says otherwise, that it is not to be kept.
void Mark(HttpResponse& response) {
  response.set("Content-Security-Policy", kPagePolicy);
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Cross-Origin-Resource-Policy", "same-origin");
  // A cache rule set by the handler stands: no-cache for page files, a year for pictures, and
  // no-store for every other answer.
  if (response.find(http::field::cache_control) == response.end()) response.set(http::field::cache_control, "no-store");
}

HttpAnswer Ok(std::string_view type, std::string body) {
  // 11 is the HTTP/1.1 version number.
  HttpAnswer answer{HttpResponse(http::status::ok, 11)};
  answer.response.set(http::field::content_type, Field(type));
  answer.response.body() = std::move(body);
  return answer;
}

HttpAnswer Refused(http::status status, std::string_view why) {
  HttpAnswer answer{HttpResponse(status, 11)};
  answer.response.set(http::field::content_type, "text/plain; charset=utf-8");
  answer.response.body() = std::string(why) + "\n";
  return answer;
}

HttpAnswer PageFile(std::string_view name) {
  // Only an exact name among the embedded files is served; "/page/.." passes the route's pattern
  // but names no file.
  for (const EmbeddedFile& file : kEmbeddedFiles) {
    if (file.name != name) continue;
    HttpAnswer answer = Ok(ContentType(name), std::string(file.bytes.begin(), file.bytes.end()));
    // Built into the program: a new build may bring new files under the same names.
    answer.response.set(http::field::cache_control, "no-cache");
    return answer;
  }
  return Refused(http::status::not_found, "no such page file");
}

template <class T>
std::optional<T> Whole(std::string_view text) {
  T value{};
  // The whole text must be one number: "", "12x", " 1", "+1", a minus sign for an unsigned type,
  // and values out of range all give nullopt.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value of `name` in a query of name=value pairs joined by '&', as sent;
// "" when it is not there.
std::string_view QueryValue(std::string_view query, std::string_view name) {
  // The first pair with the name wins; values are not percent-decoded, and a pair without '=' is
  // skipped. For "x=3&y=4" and "y", "x=3" is dropped with its '&' and "4" is returned. An empty
  // value reads the same as a missing one.
  while (!query.empty()) {
    const std::string_view pair = query.substr(0, query.find('&'));
    // `min` covers the last pair, which has no '&' after it.
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) return pair.substr(equals + 1);
  }
  return {};
}

// Whether the browser says the request comes from a page of another origin:
// by its Origin, or by Sec-Fetch-Site for requests that carry no Origin.
bool FromElsewhere(const HttpRequest& request, int port) {
  const auto origin = request.find(http::field::origin);
  constexpr std::string_view kScheme = "http://";
  if (origin != request.end() &&
      !(Text(origin->value()).starts_with(kScheme) && IsOwnHost(Text(origin->value()).substr(kScheme.size()), port))) {
    return true;
  }
  const auto site = request.find("Sec-Fetch-Site");
  // With neither header, the request is not counted as coming from elsewhere.
  return site != request.end() && site->value() != "same-origin" && site->value() != "none";
}

// A state-changing request must come from the page: as JSON (which a page
// of another site cannot send without asking first), and not, by what the
// browser says, from elsewhere.
bool FromThePage(const HttpRequest& request, int port) {
  // A form post or text/plain body fails the content-type test.
  return Text(request[http::field::content_type]).starts_with("application/json") && !FromElsewhere(request, port);
}

std::optional<nlohmann::json> JsonBody(const HttpRequest& request) {
  // Parsed without exceptions; malformed text, arrays and bare values are all refused alike.
  nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

std::optional<uint32_t> Token(const nlohmann::json& body, const char* key) {
  // Only a non-negative JSON integer up to UINT32_MAX is taken: -1, 2.5, "7" and 4294967296 give
  // nullopt.
  if (!body.contains(key) || !body[key].is_number_unsigned() || body[key].get<uint64_t>() > UINT32_MAX) {
    return std::nullopt;
  }
  return body[key].get<uint32_t>();
}

// The panel's news for one event stream, which holds one of the streams'
// places while it lasts: a page that is connected.
class PanelEvents : public EventSource {
 public:
  // The count is PanelRoutes' own streams_, held by reference, so this source must not outlive the
  // PanelRoutes or the LivePanel.
  PanelEvents(LivePanel& panel, int& streams, const PanelLog& log) : panel_(panel), streams_(streams), log_(log) {
    ++streams_;
    Tell("a page connected");
  }
  ~PanelEvents() override {
    --streams_;
    Tell("a page left");
  }

  std::string Next() override {
    // tick_ and panel_version_ start at 0, so the first call sends the state and a panel event
    // unless the snapshot's tick or version is still 0.
    const std::shared_ptr<const PanelSnapshot> snapshot = panel_.Snapshot();
    std::string events;
    // The panel event carries empty data; it only says the panel changed.
    if (snapshot->panel_version != panel_version_) events += "event: panel\ndata: {}\n\n";
    if (snapshot->tick != tick_) events += "event: state\ndata: " + snapshot->state + "\n\n";
    tick_ = snapshot->tick;
    panel_version_ = snapshot->panel_version;
    // A line starting with ':' is an event-stream comment the browser ignores; it is sent when
    // nothing changed.
    return events.empty() ? ": still here\n\n" : events;
  }

 private:
  void Tell(const std::string& change) const {
    // Logs only when a log was given.
    if (log_) log_(change + "; " + std::to_string(streams_) + (streams_ == 1 ? " page" : " pages") + " connected");
  }

  LivePanel& panel_;
  int& streams_;
  const PanelLog& log_;
  uint64_t tick_ = 0;
  uint64_t panel_version_ = 0;
};

}  // namespace

bool IsOwnHost(std::string_view host, int port) {
  std::string_view name = host, given_port;
  // A bracketed IPv6 literal: after ']' there may be nothing, or ':' and a port, and the text
  // inside must parse as an IPv6 address.
  if (host.starts_with("[")) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(":")) return false;
    given_port = rest.empty() ? rest : rest.substr(1);
    in6_addr address;
    if (inet_pton(AF_INET6, std::string(name).c_str(), &address) != 1) return false;
  } else {
    // Otherwise the port follows the last ':', and the name must be "localhost" or an IPv4
    // literal. An unbracketed "::1" splits into ":" and "1" and is refused, as is an empty Host.
    const size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      name = host.substr(0, colon);
      given_port = host.substr(colon + 1);
    }
    in_addr address;
    if (name != "localhost" && inet_pton(AF_INET, std::string(name).c_str(), &address) != 1) return false;
  }
  if (given_port.empty()) return port == 80;
  return given_port == std::to_string(port);
}

PanelRoutes::PanelRoutes(LivePanel& panel, PanelLog log) : panel_(panel), log_(std::move(log)) {
  const auto get = http::verb::get, post = http::verb::post;
  // regex_match must match the whole path, so "/" matches only the root. Page file names allow no
  // '/', which keeps them within the embedded files.
  routes_ = {
      {get, std::regex("/"), [](auto&, auto&) { return PageFile("index.html"); }},
      {get, std::regex("/cockpit"), [](auto&, auto&) { return PageFile("cockpit.html"); }},
      {get, std::regex("/favicon.ico"), [](auto&, auto&) { return PageFile("favicon.svg"); }},
      {get, std::regex("/page/([A-Za-z0-9_.-]+)"), [](auto&, auto& path) { return PageFile(Group(path, 1)); }},
      {get, std::regex("/panel"), [this](auto&, auto&) { return Ok("application/json", panel_.Snapshot()->panel()); }},
      {get, std::regex(R"(/pictures/([0-9a-f]{32})\.png)"), [this](auto&, auto& path) { return Picture(path); }},
      {get, std::regex("/tooltip"), [this](auto& request, auto&) { return Tooltip(Query(Text(request.target()))); }},
      {get, std::regex("/events"), [this](auto& request, auto&) { return Events(request); }},
      {post, std::regex("/readings"), [this](auto& request, auto&) { return SetReading(request); }},
      {post, std::regex("/failures"), [this](auto& request, auto&) { return SetFailure(request); }},
      {post, std::regex("/hand-back"), [this](auto& request, auto&) { return HandBack(request); }},
  };
}

HttpAnswer PanelRoutes::Answer(const HttpRequest& request) {
  HttpAnswer answer = Dispatch(request);
  // Marking after Dispatch covers refusals as well as answers.
  Mark(answer.response);
  return answer;
}

// A refusal made outside the routes gets the same headers as Answer gives.
HttpResponse PanelRoutes::Refusal(http::status status, std::string_view why) {
  HttpResponse response = std::move(Refused(status, why).response);
  Mark(response);
  return response;
}

HttpAnswer PanelRoutes::Dispatch(const HttpRequest& request) {
  // The Host is checked before anything else, so a request for any other name gets 403 whatever
  // its path.
  if (!IsOwnHost(Text(request[http::field::host]), port_)) {
    return Refused(http::status::forbidden, "this server answers only for its own address");
  }
  const std::string_view target = Text(request.target());
  if (target.size() > kMaxTarget) return Refused(http::status::uri_too_long, "no such page");
  const std::string_view path = target.substr(0, target.find('?'));
  bool path_known = false;
  for (const Route& route : routes_) {
    std::cmatch match;
    // The query is left out of the match. The first route whose path and method both match
    // answers; a path that matches only under another method gives 405, not 404.
    if (!std::regex_match(path.begin(), path.end(), match, route.path)) continue;
    if (route.method == request.method()) return route.answer(request, match);
    path_known = true;
  }
  if (path_known) return Refused(http::status::method_not_allowed, "not a method this page takes");
  return Refused(http::status::not_found, "no such page");
}

// A picture is named by its content: the same name is the same picture,
// whatever the server has served before, so a browser may keep it.
HttpAnswer PanelRoutes::Picture(const std::cmatch& path) const {
  const std::shared_ptr<const PanelSnapshot> snapshot = panel_.Snapshot();
  // The name is looked up in the snapshot current now.
  const ServedPicture* picture = snapshot->PictureNamed(Group(path, 1));
  if (!picture) return Refused(http::status::not_found, "no such picture");
  HttpAnswer answer = Ok("image/png", std::string(picture->png.begin(), picture->png.end()));
  // A year, marked immutable: the same name always means the same picture.
  answer.response.set(http::field::cache_control, "max-age=31536000, immutable");
  return answer;
}

HttpAnswer PanelRoutes::Tooltip(std::string_view query) const {
  const auto gauge = Whole<size_t>(QueryValue(query, "gauge"));
  const auto x = Whole<int32_t>(QueryValue(query, "x"));
  const auto y = Whole<int32_t>(QueryValue(query, "y"));
  // All three values must be present and whole; a negative gauge fails to parse.
  if (!gauge || !x || !y) return Refused(http::status::bad_request, "expected gauge, x and y as whole numbers");
  const std::shared_ptr<const PanelSnapshot> snapshot = panel_.Snapshot();
  if (*gauge >= snapshot->gauges.size()) return Refused(http::status::not_found, "no such gauge");
  const std::shared_ptr<const GaugeLook>& look = snapshot->gauges[*gauge].look;
  // A gauge with no look, or no mouse area at the point, gives a null help_id.
  const std::optional<uint32_t> help = look ? host::TooltipAt(look->mouse_areas, *x, *y) : std::nullopt;
  return Ok("application/json", nlohmann::json{{"help_id", help ? nlohmann::json(*help) : nlohmann::json()}}.dump());
}

HttpAnswer PanelRoutes::SetReading(const HttpRequest& request) {
  // The origin is checked before the body is parsed, so a refused request is never read.
  if (!FromThePage(request, port_)) return Refused(http::status::forbidden, "readings come from the panel's own page");
  const auto body = JsonBody(request);
  const auto token = body ? Token(*body, "token") : std::nullopt;
  if (!token || !body->contains("value")) {
    return Refused(http::status::bad_request, R"(expected {"token": N, "value": a number, or a number as text})");
  }
  const support::Result<double> value = ReadingFromJson((*body)["value"]);
  if (!value) return Refused(http::status::bad_request, value.error().message);
  // LivePanel refuses a new token once it holds as many variables as it takes.
  if (!panel_.SetReading(*token, *value)) return Refused(http::status::bad_request, "too many variables");
  // The reading as taken, for the page to show what the text it sent read as.
  return Ok("application/json", Json{{"value", JsonNumber(*value)}}.dump());
}

HttpAnswer PanelRoutes::SetFailure(const HttpRequest& request) {
  if (!FromThePage(request, port_)) return Refused(http::status::forbidden, "failures come from the panel's own page");
  const auto body = JsonBody(request);
  const auto key = body ? Token(*body, "key") : std::nullopt;
  if (!key || !body->contains("active") || !(*body)["active"].is_boolean()) {
    return Refused(http::status::bad_request, R"(expected {"key": N, "active": true or false})");
  }
  // False here means no served module declares the key.
  if (!panel_.SetFailure(*key, (*body)["active"].get<bool>())) {
    return Refused(http::status::bad_request, "no served module declares failure key " + std::to_string(*key));
  }
  // 204: the change was taken and there is nothing to send back.
  return HttpAnswer{HttpResponse(http::status::no_content, 11)};
}

// A variable a person took over goes back to the feed or the replay.
HttpAnswer PanelRoutes::HandBack(const HttpRequest& request) {
  if (!FromThePage(request, port_)) return Refused(http::status::forbidden, "readings come from the panel's own page");
  const auto body = JsonBody(request);
  const auto token = body ? Token(*body, "token") : std::nullopt;
  if (!token) return Refused(http::status::bad_request, R"(expected {"token": N})");
  if (!panel_.HandBack(*token)) return Refused(http::status::bad_request, "the panel has no feed or replay");
  return HttpAnswer{HttpResponse(http::status::no_content, 11)};
}

HttpAnswer PanelRoutes::Events(const HttpRequest& request) {
  // An event stream opens with a GET that has no JSON body, so only FromElsewhere applies, not
  // FromThePage.
  if (FromElsewhere(request, port_)) return Refused(http::status::forbidden, "event streams are the panel page's own");
  // HTTP/1.0 is refused.
  if (request.version() < 11) return Refused(http::status::http_version_not_supported, "event streams need HTTP/1.1");
  if (streams_ >= kMaxStreams) return Refused(http::status::service_unavailable, "too many open event streams");
  HttpAnswer answer = Ok("text/event-stream", "");
  // The body starts empty; the events source provides what is streamed after the headers.
  answer.events = std::make_unique<PanelEvents>(panel_, streams_, log_);
  return answer;
}

}  // namespace gaugehost
