// What the live panel's server asks of whoever answers its requests, in
// Beast's HTTP messages: the answer to a request read whole, which may be
// an event stream, and the words of a refusal.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace gaugehost {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The text an event stream sends next: what changed since it last sent, or
// a comment that shows the stream is still there. Ends with its stream.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual std::string Next() = 0;
};

// A request's answer: a whole response; or with `events`, the head of an
// event stream that `events` goes on with.
struct HttpAnswer {
  HttpResponse response;
  std::unique_ptr<EventSource> events;
};

class HttpService {
 public:
  virtual ~HttpService() = default;
  virtual HttpAnswer Answer(const HttpRequest& request) = 0;
  // The answer to a request refused before it was read whole.
  virtual HttpResponse Refusal(boost::beast::http::status status, std::string_view why) = 0;
};

}  // namespace gaugehost
