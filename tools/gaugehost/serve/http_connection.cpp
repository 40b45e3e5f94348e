#include "tools/gaugehost/serve/http_connection.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace gaugehost {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using namespace std::chrono_literals;

// A request's head (its request line and header fields) and its body, each
// refused as soon as it is seen to be larger than these, whether its size
// was declared or not: the panel's requests are small.
constexpr uint32_t kMaxHead = 8 * 1024;
constexpr uint64_t kMaxBody = 4 * 1024;
// What is read ahead of the parser: a head and a body at most.
constexpr size_t kMaxBuffered = kMaxHead + kMaxBody;
// A whole request, from the wait for its first byte to its last, however
// slowly it trickles in.
constexpr auto kRequestDeadline = 5s;
// The writing of an answer, or of an event stream's news.
constexpr auto kWriteDeadline = 5s;
// What is read and dropped after an answer that ends the connection.
constexpr size_t kMaxLingerBytes = 64 * 1024;
constexpr auto kLingerDeadline = 1s;

// Methods that send a body, which must then say how long it is.
bool CarriesBody(http::verb method) {
  return method == http::verb::post || method == http::verb::put || method == http::verb::patch;
}

}  // namespace

HttpConnection::HttpConnection(net::ip::tcp::socket socket, HttpService& service)
    : stream_(std::move(socket)), service_(service), buffer_(kMaxBuffered) {}

void HttpConnection::Start() {
  beast::error_code ignored;
  stream_.socket().set_option(net::ip::tcp::no_delay(true), ignored);
  ReadRequest();
}

void HttpConnection::Close() {
  if (!open_) return;
  open_ = false;
  reading_ = false;
  events_.reset();
  beast::error_code ignored;
  stream_.socket().shutdown(net::socket_base::shutdown_both, ignored);
  stream_.close();
}

void HttpConnection::ReadRequest() {
  reading_ = true;
  parser_.emplace();
  parser_->header_limit(kMaxHead);
  parser_->body_limit(kMaxBody);
  // One deadline for the head and the body: the stream keeps it across reads.
  stream_.expires_after(kRequestDeadline);
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->Fail(error);
    if (CarriesBody(self->parser_->get().method()) && !self->parser_->content_length() && !self->parser_->chunked()) {
      return self->Refuse(http::status::length_required, "a request with a body says how long the body is");
    }
    if (beast::iequals(self->parser_->get()[http::field::expect], "100-continue") && !self->parser_->is_done()) {
      return self->Continue();
    }
    self->ReadBody();
  });
}

void HttpConnection::Continue() {
  static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  net::async_write(stream_, net::buffer(kContinue), [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->Close();
    self->ReadBody();
  });
}

void HttpConnection::ReadBody() {
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) return self->Fail(error);
    self->reading_ = false;
    self->Answer(self->service_.Answer(self->parser_->get()));
  });
}

void HttpConnection::Fail(beast::error_code error) {
  // Past the head, what overflows the buffer is the body's framing.
  const bool head_done = parser_->is_header_done();
  if (error == http::error::header_limit || (error == http::error::buffer_overflow && !head_done)) {
    return Refuse(http::status::request_header_fields_too_large, "the request's head is larger than this server takes");
  }
  if (error == http::error::body_limit || error == http::error::buffer_overflow) {
    return Refuse(http::status::payload_too_large, "the request's body is larger than this server takes");
  }
  // A request its client ended, or left at its deadline, has nobody to answer.
  const bool malformed = error.category() == make_error_code(http::error::bad_target).category() &&
                         error != http::error::end_of_stream && error != http::error::partial_message;
  if (!malformed) return Close();
  Refuse(http::status::bad_request, "not an HTTP/1.1 request: " + error.message());
}

void HttpConnection::Refuse(http::status status, std::string_view why) {
  reading_ = false;
  HttpResponse response = service_.Refusal(status, why);
  response.keep_alive(false);
  Write(std::move(response), false);
}

void HttpConnection::Answer(HttpAnswer answer) {
  if (answer.events) return StartEvents(std::move(answer));
  const bool keep_alive = parser_->get().keep_alive();
  answer.response.keep_alive(keep_alive);
  Write(std::move(answer.response), keep_alive);
}

void HttpConnection::Write(HttpResponse response, bool then_read) {
  response_ = std::move(response);
  response_->prepare_payload();
  stream_.expires_after(kWriteDeadline);
  http::async_write(stream_, *response_, [self = shared_from_this(), then_read](beast::error_code error, size_t) {
    self->response_.reset();
    if (error) return self->Close();
    if (then_read) return self->ReadRequest();
    beast::error_code ignored;
    self->stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
    self->stream_.expires_after(kLingerDeadline);
    self->Linger(0);
  });
}

void HttpConnection::Linger(size_t dropped) {
  buffer_.clear();
  stream_.async_read_some(buffer_.prepare(kMaxBuffered),
                          [self = shared_from_this(), dropped](beast::error_code error, size_t read) {
                            if (error || dropped + read >= kMaxLingerBytes) return self->Close();
                            self->Linger(dropped + read);
                          });
}

void HttpConnection::StartEvents(HttpAnswer answer) {
  events_ = std::move(answer.events);
  events_head_.emplace(std::move(answer.response.base()));
  events_head_->chunked(true);
  events_head_writer_.emplace(*events_head_);
  sending_ = true;
  stream_.expires_after(kWriteDeadline);
  http::async_write_header(stream_, *events_head_writer_, [self = shared_from_this()](beast::error_code error, size_t) {
    self->events_head_writer_.reset();
    self->events_head_.reset();
    self->sending_ = false;
    if (error) return self->Close();
    // No deadline for the wait to see the client go; each write sets its own.
    self->stream_.expires_never();
    self->WatchForLeaving();
    self->SendEvents();
  });
}

void HttpConnection::EventsReady() {
  if (!events_ || !open_) return;
  if (sending_) {
    more_events_ = true;
    return;
  }
  SendEvents();
}

void HttpConnection::SendEvents() {
  events_text_ = events_->Next();
  sending_ = true;
  more_events_ = false;
  // A read is waiting: the deadline is the write's alone.
  stream_.expires_after(kWriteDeadline);
  net::async_write(stream_, http::make_chunk(net::buffer(events_text_)),
                   [self = shared_from_this()](beast::error_code error, size_t) {
                     self->sending_ = false;
                     if (error) return self->Close();
                     if (self->more_events_ && self->open_) self->SendEvents();
                   });
}

void HttpConnection::WatchForLeaving() {
  buffer_.clear();
  stream_.async_read_some(buffer_.prepare(kMaxBuffered),
                          [self = shared_from_this()](beast::error_code, size_t) { self->Close(); });
}

}  // namespace gaugehost
