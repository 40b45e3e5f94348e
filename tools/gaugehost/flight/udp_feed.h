// The live feed over UDP: one line a datagram, as FlightGear's generic
// protocol sends them.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/descriptor.h"
#include "tools/gaugehost/flight/feed_source.h"

namespace gaugehost {

class UdpFeed : public FeedSource {
 public:
  // Binds `address` (IPv4 or IPv6, written as numbers) and `port`, 0 for
  // any free one. With `only_from`, datagrams from any other address are
  // counted and dropped.
  static support::Result<std::unique_ptr<UdpFeed>> Open(const std::string& address, uint16_t port,
                                                        const std::optional<std::string>& only_from, FeedFormat format);

  uint16_t port() const { return port_; }

  std::string Describe() const override;
  std::vector<host::Reading> Poll() override;
  FeedCounters Counters() const override;

 private:
  UdpFeed(support::Descriptor socket, std::string address, uint16_t port, std::optional<sockaddr_storage> only_from,
          FeedFormat format);
  bool FromAccepted(const sockaddr_storage& sender) const;

  support::Descriptor socket_;
  std::string address_;
  uint16_t port_;
  std::optional<sockaddr_storage> only_from_;
  FeedIntake intake_;
};

}  // namespace gaugehost
