// One client's connection to the live panel's server, over HTTP/1.1: its
// requests read one after another, each within byte limits and a deadline
// for the whole of it, and answered by an HttpService; or, once it asks for
// one, an event stream that lasts until the client goes. All of it runs on
// the thread of the server's event loop: a slow client holds no thread.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/gaugehost/serve/http_service.h"

namespace gaugehost {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // `service` outlives the connection.
  HttpConnection(boost::asio::ip::tcp::socket socket, HttpService& service);

  void Start();
  // Tells an event stream that there may be news, which it sends once it
  // has sent what it was sending.
  void EventsReady();
  // Whether it is waiting for a request or reading one: closing it then
  // cuts no answer short.
  bool reading() const { return reading_; }
  bool open() const { return open_; }
  void Close();

 private:
  void ReadRequest();
  // Tells a client that waits to be asked for its body to send it.
  void Continue();
  void ReadBody();
  void Refuse(boost::beast::http::status status, std::string_view why);
  // Refuses the request for `error` if it calls for an answer, else closes.
  void Fail(boost::beast::error_code error);
  void Answer(HttpAnswer answer);
  void Write(HttpResponse response, bool then_read);
  // After an answer that ends the connection: no more is sent, and a
  // little of what the client still sends is read and dropped, so that a
  // client still sending gets the answer rather than a reset.
  void Linger(size_t dropped);

  void StartEvents(HttpAnswer answer);
  void SendEvents();
  // Reads from an event stream's client only to see it go.
  void WatchForLeaving();

  boost::beast::tcp_stream stream_;
  HttpService& service_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<HttpResponse> response_;  // the answer being written
  bool reading_ = false;
  bool open_ = true;

  std::unique_ptr<EventSource> events_;
  std::optional<boost::beast::http::response<boost::beast::http::empty_body>> events_head_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::empty_body>> events_head_writer_;
  std::string events_text_;  // the events being written
  bool sending_ = false;
  bool more_events_ = false;  // news came while sending
};

}  // namespace gaugehost
