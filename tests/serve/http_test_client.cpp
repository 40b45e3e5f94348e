/*
 * Requests are built as text by HttpRequestText and written raw to a blocking loopback TCP socket,
 * and answers are parsed by Beast's response parser from the bytes a connection keeps in unread_.
 * Bytes received past the end of one answer stay in unread_, so the next Read on the same
 * connection starts from them, which is what lets pipelined answers be read one by one. Each wait
 * is bounded: sends by a 5-second socket send timeout, and reads and close checks by poll against
 * a deadline. HttpGet and HttpPost each open a connection of their own for a single request.
 */
#include "tests/serve/http_test_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cctype>

namespace gauge_tests {

namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// Far more than any answer of the server's: its pictures, or the events a
// test waits for.
constexpr uint64_t kMaxBody = 64 << 20;

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// Names are stored lowercase so that Header finds them in any case; if a name repeats, the last
// field read wins.
HttpReply ReplyOf(const http::response<http::string_body>& message) {
  HttpReply reply{.status = static_cast<int>(message.result_int()), .body = message.body()};
  for (const auto& field : message) {
    reply.headers[Lowercase({field.name_string().data(), field.name_string().size()})] =
        std::string(field.value().data(), field.value().size());
  }
  return reply;
}

}  // namespace

std::string HttpReply::Header(std::string_view name) const {
  const auto found = headers.find(Lowercase(name));
  return found == headers.end() ? "" : found->second;
}

std::string HttpRequestText(std::string_view method, std::string_view target, int port, const HttpFields& fields,
                            std::string_view body) {
  // Names are compared lowercase, so a test's "HOST" or "content-length" counts as given.
  const auto given = [&](std::string_view name) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return Lowercase(field.first) == name; });
  };
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  if (!given("host")) text += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const auto& [name, value] : fields) text += name + ": " + value + "\r\n";
  // An empty body gets no Content-Length here, which is why HttpPost adds "Content-Length: 0"
  // itself.
  if (!body.empty() && !given("content-length") && !given("transfer-encoding")) {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return text + "\r\n" + std::string(body);
}

// A failed connect leaves fd_ at -1, which connected() reports. The 5-second send timeout makes
// send fail once the server stops reading, so Send returns false instead of blocking.
HttpTestConnection::HttpTestConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  const timeval send_timeout{.tv_sec = 5};
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

HttpTestConnection::~HttpTestConnection() {
  if (fd_ >= 0) close(fd_);
}

bool HttpTestConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would kill the test process; partial sends are looped.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(sent);
  }
  return true;
}

// ended_ is set only when recv reports the end; a poll that times out returns false with ended_
// left unchanged.
bool HttpTestConnection::Receive(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  pollfd readable{.fd = fd_, .events = POLLIN};
  if (left.count() <= 0 || poll(&readable, 1, left.count()) != 1) return false;
  char bytes[65536];
  const ssize_t received = recv(fd_, bytes, sizeof bytes, 0);
  ended_ = received <= 0;
  if (ended_) return false;
  unread_.append(bytes, received);
  return true;
}

std::optional<HttpReply> HttpTestConnection::Read(std::chrono::milliseconds timeout) {
  return ReadUntil(nullptr, timeout);
}

std::optional<HttpReply> HttpTestConnection::ReadUntil(const std::function<bool(const HttpReply&)>& enough,
                                                       std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  // A fresh parser per call: eager makes put parse the body in the same call as the head, and
  // body_limit bounds what one answer may take.
  http::response_parser<http::string_body> parser;
  parser.eager(true);
  parser.body_limit(kMaxBody);
  while (true) {
    boost::beast::error_code error;
    // put consumes what it can parse, and whatever it leaves stays in unread_ for the next call.
    const size_t used = unread_.empty() ? 0 : parser.put(boost::asio::buffer(unread_), error);
    unread_.erase(0, used);
    if (error && error != http::error::need_more) return std::nullopt;
    // enough is asked only once the whole head is in, with the reply as far as it has been read.
    if (parser.is_done() || (enough && parser.is_header_done() && enough(ReplyOf(parser.get())))) {
      return ReplyOf(parser.get());
    }
    // Some bytes were used but more remain unread, so parsing goes on before waiting for the
    // socket.
    if (used > 0 && !error && !unread_.empty()) continue;
    if (!Receive(until)) {
      // An answer without a length ends with its connection.
      if (!ended_ || !parser.got_some()) return std::nullopt;
      parser.put_eof(error);
      return !error && parser.is_done() ? std::optional(ReplyOf(parser.get())) : std::nullopt;
    }
  }
}

// Received bytes are dropped; a poll that times out means still open, while recv returning 0 or an
// error means closed.
bool HttpTestConnection::ClosedWithin(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    pollfd readable{.fd = fd_, .events = POLLIN};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (poll(&readable, 1, std::max<int>(left.count(), 0)) != 1) return false;
    char bytes[65536];
    if (recv(fd_, bytes, sizeof bytes, 0) <= 0) return true;
  }
  return false;
}

std::optional<HttpReply> HttpGet(int port, std::string_view target, const HttpFields& fields) {
  HttpTestConnection connection(port);
  if (!connection.Send(HttpRequestText("GET", target, port, fields))) return std::nullopt;
  return connection.Read();
}

// fields is taken by value, so the caller's list is left without the added Content-Type.
std::optional<HttpReply> HttpPost(int port, std::string_view target, std::string_view body, std::string_view type,
                                  HttpFields fields) {
  fields.emplace_back("Content-Type", type);
  if (body.empty()) fields.emplace_back("Content-Length", "0");
  HttpTestConnection connection(port);
  if (!connection.Send(HttpRequestText("POST", target, port, fields, body))) return std::nullopt;
  return connection.Read();
}

}  // namespace gauge_tests
