/*
 * Turns a source as the user writes it into a FeedSource. "-" gives a StreamFeed over standard
 * input. "udp:…" is split into an address and a port and handed to UdpFeed::Open. Errors about the
 * form name the source and list the forms it may take.
 */
#include "tools/gaugehost/flight/feed_source.h"

#include <unistd.h>

#include <charconv>

#include "tools/gaugehost/flight/stream_feed.h"
#include "tools/gaugehost/flight/udp_feed.h"

namespace gaugehost {

namespace {

constexpr std::string_view kDefaultAddress = "127.0.0.1";

support::Error BadSource(std::string_view source, const std::string& why) {
  return {"the feed '" + std::string(source) + "': " + why +
          " (expected udp:PORT, udp:ADDRESS:PORT, udp:[IPV6]:PORT or - for standard input)"};
}

// from_chars into a uint16_t refuses a sign, a value over 65535 and trailing text. For example,
// "5500x" stops at the 'x', so the end check fails.
std::optional<uint16_t> Port(std::string_view text) {
  uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

}  // namespace

support::Result<std::unique_ptr<FeedSource>> OpenFeed(std::string_view source, const FeedOptions& options,
                                                      FeedFormat format) {
  if (source == "-") {
    // A pipe has no sender address, so an only_from here could never be honoured.
    if (options.only_from) return BadSource(source, "standard input has no sender to choose");
    return std::unique_ptr<FeedSource>(new StreamFeed(STDIN_FILENO, "standard input", std::move(format)));
  }
  if (!source.starts_with("udp:")) return BadSource(source, "unknown kind of feed");
  std::string_view rest = source.substr(4);
  std::string address(kDefaultAddress);
  // The last colon splits off the port, so an IPv6 address keeps its own colons: "[::1]:5500"
  // gives the host "[::1]" and "5500". With no colon, all of it is the port and the address stays
  // 127.0.0.1.
  const size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view host = rest.substr(0, colon);
    // An empty host, as in "udp::5500", reaches UdpFeed::Open as "" and is refused there as no
    // address.
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    address = std::string(host);
    rest = rest.substr(colon + 1);
  }
  const auto port = Port(rest);
  if (!port) return BadSource(source, "the port is not a whole number from 0 to 65535");
  auto feed = UdpFeed::Open(address, *port, options.only_from, std::move(format));
  // UdpFeed's error passes through as it is, naming the address and port rather than the source.
  if (!feed) return feed.error();
  return std::unique_ptr<FeedSource>(std::move(*feed));
}

}  // namespace gaugehost
