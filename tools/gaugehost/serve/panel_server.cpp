#include "tools/gaugehost/serve/panel_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include "tools/gaugehost/report/report_writer.h"
#include "tools/gaugehost/serve/embedded_files.h"
#include "tools/gaugehost/serve/panel_document.h"

namespace gaugehost {

namespace {

// A connection holds a thread for as long as it is open: a client that says
// nothing holds one until kClientTimeout passes, a stream until it goes.
// Threads enough for many such at once, and for the streams a thread each.
constexpr size_t kThreads = 64;
constexpr int kMaxStreams = 16;
constexpr size_t kMaxRequestBody = 4096;
constexpr std::chrono::seconds kClientTimeout{5};
// A stream says something this often, so that a client that has gone is noticed.
constexpr std::chrono::milliseconds kKeepAlive{1000};

std::string_view ContentType(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

const EmbeddedFile* PageFile(std::string_view name) {
  for (const EmbeddedFile& file : kEmbeddedFiles) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

void Refuse(httplib::Response& response, int status, const std::string& why) {
  response.status = status;
  response.set_content(why + "\n", "text/plain; charset=utf-8");
}

template <class T>
std::optional<T> Whole(const std::string& text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A state-changing request must come from the page: as JSON (which a page
// of another site cannot send without asking first) and, when the browser
// says where from, from this server's own origin.
bool FromThePage(const httplib::Request& request, int port) {
  if (!request.get_header_value("Content-Type").starts_with("application/json")) return false;
  if (!request.has_header("Origin")) return true;
  const std::string origin = request.get_header_value("Origin");
  constexpr std::string_view kScheme = "http://";
  return origin.starts_with(kScheme) && IsOwnHost(std::string_view(origin).substr(kScheme.size()), port);
}

std::optional<nlohmann::json> JsonBody(const httplib::Request& request) {
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

std::optional<uint32_t> Token(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_number_unsigned() || body[key].get<uint64_t>() > UINT32_MAX) {
    return std::nullopt;
  }
  return body[key].get<uint32_t>();
}

}  // namespace

bool IsOwnHost(std::string_view host, int port) {
  std::string_view name = host, given_port;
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

PanelServer::PanelServer(LivePanel& panel) : panel_(panel), server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server_->set_read_timeout(kClientTimeout);
  server_->set_write_timeout(kClientTimeout);
  server_->set_keep_alive_timeout(kClientTimeout.count());
  server_->set_payload_max_length(kMaxRequestBody);
  server_->set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listening_socket_ = socket;
  });
  Route();
}

PanelServer::~PanelServer() = default;

support::Result<int> PanelServer::Bind(const std::string& address, int port) {
  // The library keeps the reason from its last call into the system.
  const auto failed = [&] {
    const std::string why = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    return support::Error{"cannot listen on " + address + (port == 0 ? "" : " port " + std::to_string(port)) + why};
  };
  errno = 0;
  port_ = port == 0 ? server_->bind_to_any_port(address) : (server_->bind_to_port(address, port) ? port : -1);
  if (port_ <= 0) return failed();
  // The library listens with a short queue of connections not yet accepted:
  // a burst of them would be refused, and their clients wait seconds to try
  // again. A socket may be told to listen again, with the system's queue.
  errno = 0;
  if (listen(listening_socket_, SOMAXCONN) != 0) return failed();
  return port_;
}

void PanelServer::Run() {
  started_ = true;
  if (!stopping_) server_->listen_after_bind();
  ended_ = true;
}

// The library stops only a server that has begun to listen: when Run has
// been called, Stop waits for that. When it has not, Run sees stopping_.
void PanelServer::Stop() {
  stopping_ = true;
  if (!started_) return;
  while (!server_->is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
}

void PanelServer::Route() {
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (IsOwnHost(request.get_header_value("Host"), port_)) return httplib::Server::HandlerResponse::Unhandled;
    Refuse(response, 403, "this server answers only for its own address");
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto page = [](std::string_view name, httplib::Response& response) {
    const EmbeddedFile* file = PageFile(name);
    if (!file) return Refuse(response, 404, "no such page file");
    response.set_content(reinterpret_cast<const char*>(file->bytes.data()), file->bytes.size(),
                         std::string(ContentType(name)));
  };
  server_->Get("/", [page](const httplib::Request&, httplib::Response& response) { page("index.html", response); });
  server_->Get(R"(/page/([A-Za-z0-9_.-]+))", [page](const httplib::Request& request, httplib::Response& response) {
    page(request.matches[1].str(), response);
  });
  server_->Get("/panel", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(panel_.Snapshot()->panel, "application/json");
  });
  // A picture is named by its content: the same name is the same picture,
  // whatever the server has served before, so a browser may keep it.
  server_->Get(
      R"(/pictures/([0-9a-f]{32})\.png)", [this](const httplib::Request& request, httplib::Response& response) {
        const std::shared_ptr<const PanelSnapshot> snapshot = panel_.Snapshot();
        const ServedPicture* picture = snapshot->PictureNamed(request.matches[1].str());
        if (!picture) return Refuse(response, 404, "no such picture");
        response.set_header("Cache-Control", "max-age=31536000, immutable");
        response.set_content(reinterpret_cast<const char*>(picture->png.data()), picture->png.size(), "image/png");
      });
  server_->Get("/tooltip", [this](const httplib::Request& request, httplib::Response& response) {
    const auto gauge = Whole<size_t>(request.get_param_value("gauge"));
    const auto x = Whole<int32_t>(request.get_param_value("x"));
    const auto y = Whole<int32_t>(request.get_param_value("y"));
    if (!gauge || !x || !y) return Refuse(response, 400, "expected gauge, x and y as whole numbers");
    const std::shared_ptr<const PanelSnapshot> snapshot = panel_.Snapshot();
    if (*gauge >= snapshot->gauges.size()) return Refuse(response, 404, "no such gauge");
    const std::shared_ptr<const GaugeLook>& look = snapshot->gauges[*gauge].look;
    const std::optional<uint32_t> help = look ? host::TooltipAt(look->mouse_areas, *x, *y) : std::nullopt;
    response.set_content(nlohmann::json{{"help_id", help ? nlohmann::json(*help) : nlohmann::json()}}.dump(),
                         "application/json");
  });
  server_->Post("/readings", [this](const httplib::Request& request, httplib::Response& response) {
    if (!FromThePage(request, port_)) return Refuse(response, 403, "readings come from the panel's own page");
    const auto body = JsonBody(request);
    const auto token = body ? Token(*body, "token") : std::nullopt;
    if (!token || !body->contains("value")) {
      return Refuse(response, 400, R"(expected {"token": N, "value": a number, or a number as text})");
    }
    const support::Result<double> value = ReadingFromJson((*body)["value"]);
    if (!value) return Refuse(response, 400, value.error().message);
    if (!panel_.SetReading(*token, *value)) return Refuse(response, 400, "too many variables");
    // The reading as taken, for the page to show what the text it sent read as.
    response.set_content(Json{{"value", JsonNumber(*value)}}.dump(), "application/json");
  });
  server_->Post("/failures", [this](const httplib::Request& request, httplib::Response& response) {
    if (!FromThePage(request, port_)) return Refuse(response, 403, "failures come from the panel's own page");
    const auto body = JsonBody(request);
    const auto key = body ? Token(*body, "key") : std::nullopt;
    if (!key || !body->contains("active") || !(*body)["active"].is_boolean()) {
      return Refuse(response, 400, R"(expected {"key": N, "active": true or false})");
    }
    if (!panel_.SetFailure(*key, (*body)["active"].get<bool>())) {
      return Refuse(response, 400, "no served module declares failure key " + std::to_string(*key));
    }
    response.status = 204;
  });
  server_->Get("/events", [this](const httplib::Request&, httplib::Response& response) {
    if (streams_.fetch_add(1) >= kMaxStreams) {
      streams_.fetch_sub(1);
      return Refuse(response, 503, "too many open event streams");
    }
    response.set_header("Cache-Control", "no-store");
    auto seen = std::make_shared<std::pair<uint64_t, uint64_t>>(0, 0);  // tick, panel version
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](size_t, httplib::DataSink& sink) {
          const auto snapshot = panel_.WaitForChange(seen->first, seen->second, kKeepAlive);
          std::string events;
          if (snapshot->panel_version != seen->second) events += "event: panel\ndata: {}\n\n";
          if (snapshot->tick != seen->first) events += "event: state\ndata: " + snapshot->state + "\n\n";
          if (events.empty()) events = ": still here\n\n";
          *seen = {snapshot->tick, snapshot->panel_version};
          return !stopping_ && sink.is_writable() && sink.write(events.data(), events.size());
        },
        [this](bool) { streams_.fetch_sub(1); });
  });
}

}  // namespace gaugehost
