// A client of an HTTP server on this machine's loopback for the tests: it
// sends the bytes a test writes, as a browser or an attacker would, and
// reads the answers with Beast's parser. Every wait is bounded.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gauge_tests {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // by lowercase name
  std::string body;

  // The value of the header field `name` (in any case), or "".
  std::string Header(std::string_view name) const;
};

using HttpFields = std::vector<std::pair<std::string, std::string>>;

// A request as text. Host names the server unless `fields` do; a body comes
// with its length unless `fields` say how it is sent.
std::string HttpRequestText(std::string_view method, std::string_view target, int port, const HttpFields& fields = {},
                            std::string_view body = {});

class HttpTestConnection {
 public:
  explicit HttpTestConnection(int port);
  ~HttpTestConnection();
  HttpTestConnection(const HttpTestConnection&) = delete;
  HttpTestConnection& operator=(const HttpTestConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends all of `bytes`; false once the server has closed the connection
  // (or has not taken them within a few seconds).
  bool Send(std::string_view bytes);
  // The next whole answer, or none if it does not come whole in `timeout`.
  std::optional<HttpReply> Read(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // An answer read as far as its head, and then into its body until
  // `enough` (an event stream's, which never ends by itself).
  std::optional<HttpReply> ReadUntil(const std::function<bool(const HttpReply&)>& enough,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Whether the server closes the connection within `timeout`; what it
  // sends meanwhile is dropped.
  bool ClosedWithin(std::chrono::milliseconds timeout);

 private:
  // Waits up to `until` for more bytes; false at the end of the connection
  // (ended_) or of the time.
  bool Receive(std::chrono::steady_clock::time_point until);

  int fd_ = -1;
  std::string unread_;
  bool ended_ = false;
};

// One request on a connection of its own.
std::optional<HttpReply> HttpGet(int port, std::string_view target, const HttpFields& fields = {});
std::optional<HttpReply> HttpPost(int port, std::string_view target, std::string_view body,
                                  std::string_view type = "application/json", HttpFields fields = {});

}  // namespace gauge_tests
