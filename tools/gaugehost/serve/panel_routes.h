// What the live panel's server answers, read from the LivePanel's
// snapshots: its page, the panel, the gauges' pictures, tooltips, the
// readings and failures the page sets, and the event stream of its ticks.
// Each route is a line of the table in the constructor. A local development
// server: it answers only for the host names of the address it listens on
// (so that a web page that rebinds its own name to this machine gets
// nothing), takes state changes and streams only from its own page, and
// tells the browser to keep its page to itself.
#pragma once

#include <boost/beast/http/verb.hpp>
#include <functional>
#include <regex>
#include <string_view>
#include <vector>

#include "tools/gaugehost/serve/http_service.h"
#include "tools/gaugehost/serve/live_panel.h"

namespace gaugehost {

class PanelRoutes : public HttpService {
 public:
  // `log`, when given, hears of each page that connects or leaves.
  explicit PanelRoutes(LivePanel& panel, PanelLog log = {});

  // The port the server listens on, which requests must name.
  void set_port(int port) { port_ = port; }

  HttpAnswer Answer(const HttpRequest& request) override;
  HttpResponse Refusal(boost::beast::http::status status, std::string_view why) override;

 private:
  struct Route {
    boost::beast::http::verb method;
    std::regex path;
    std::function<HttpAnswer(const HttpRequest&, const std::cmatch&)> answer;
  };

  HttpAnswer Dispatch(const HttpRequest& request);
  HttpAnswer Picture(const std::cmatch& path) const;
  HttpAnswer Tooltip(std::string_view query) const;
  HttpAnswer SetReading(const HttpRequest& request);
  HttpAnswer SetFailure(const HttpRequest& request);
  HttpAnswer HandBack(const HttpRequest& request);
  HttpAnswer Events(const HttpRequest& request);

  LivePanel& panel_;
  PanelLog log_;
  int port_ = 0;
  int streams_ = 0;  // event streams open now
  std::vector<Route> routes_;
};

// Whether a request's Host names this server: "localhost" or an address
// literal (IPv4, or IPv6 in brackets), with the server's port (which may be
// left out on port 80). A name that resolves elsewhere, as DNS rebinding
// would use, is refused.
bool IsOwnHost(std::string_view host, int port);

}  // namespace gaugehost
