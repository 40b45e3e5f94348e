/*
 * Takes a live feed as datagrams on a non-blocking UDP socket, one line each. Open reads the bind
 * address, and any sender to accept, as numeric addresses of one family. It binds, then reads back
 * the port the system gave, which matters when 0 was asked for. Poll drains up to kMaxLinesPerPoll
 * datagrams into FeedIntake and returns its readings. Datagrams from other senders are counted and
 * dropped, and over-long ones are refused.
 */
#include "tools/gaugehost/flight/udp_feed.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace gaugehost {

namespace {

// An address written as numbers, with the port.
std::optional<sockaddr_storage> SocketAddress(const std::string& address, uint16_t port) {
  // Zeroed, so the bytes a family leaves unused stay 0.
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  // IPv4 is tried first; IPv6 only when that fails.
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    return storage;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    return storage;
  }
  return std::nullopt;
}

support::Error Failed(const std::string& address, uint16_t port, const std::string& why) {
  return {"cannot listen for the feed on udp " + address + ":" + std::to_string(port) + ": " + why};
}

}  // namespace

UdpFeed::UdpFeed(support::Descriptor socket, std::string address, uint16_t port,
                 std::optional<sockaddr_storage> only_from, FeedFormat format)
    : socket_(std::move(socket)),
      address_(std::move(address)),
      port_(port),
      only_from_(only_from),
      intake_(std::move(format)) {}

support::Result<std::unique_ptr<UdpFeed>> UdpFeed::Open(const std::string& address, uint16_t port,
                                                        const std::optional<std::string>& only_from,
                                                        FeedFormat format) {
  const auto bound = SocketAddress(address, port);
  if (!bound) return Failed(address, port, "the address is not an IPv4 or IPv6 address written as numbers");
  std::optional<sockaddr_storage> sender;
  if (only_from) {
    // Only the address of the sender is compared, never its port, so any port does here.
    sender = SocketAddress(*only_from, 0);
    // A sender of the other family could never match: for example, "::1" to accept on a bind of
    // 0.0.0.0.
    if (!sender || sender->ss_family != bound->ss_family) {
      return Failed(
          address, port,
          "the sender to accept, '" + *only_from + "', is not an address of the same family written as numbers");
    }
  }
  support::Descriptor socket(::socket(bound->ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return Failed(address, port, std::strerror(errno));
  // bind needs the exact size of the family's address struct, not of sockaddr_storage.
  const socklen_t size = bound->ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&*bound), size) != 0) {
    return Failed(address, port, std::strerror(errno));
  }
  sockaddr_storage actual{};
  socklen_t actual_size = sizeof actual;
  // For a port of 0, only getsockname tells which port was given.
  if (getsockname(socket.get(), reinterpret_cast<sockaddr*>(&actual), &actual_size) != 0) {
    return Failed(address, port, std::strerror(errno));
  }
  const uint16_t actual_port = ntohs(actual.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&actual)->sin_port
                                                                 : reinterpret_cast<sockaddr_in6*>(&actual)->sin6_port);
  return std::unique_ptr<UdpFeed>(new UdpFeed(std::move(socket), address, actual_port, sender, std::move(format)));
}

std::string UdpFeed::Describe() const {
  // A ':' in the address means IPv6, which is bracketed: "::1" gives "udp [::1]:5500".
  const bool v6 = address_.find(':') != std::string::npos;
  return "udp " + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

bool UdpFeed::FromAccepted(const sockaddr_storage& sender) const {
  if (!only_from_) return true;
  if (sender.ss_family != only_from_->ss_family) return false;
  if (sender.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(sender).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(*only_from_).sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(sender).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(*only_from_).sin6_addr, sizeof(in6_addr)) == 0;
}

std::vector<host::Reading> UdpFeed::Poll() {
  const FeedClock::time_point now = FeedClock::now();
  // One byte past the line limit. With MSG_TRUNC, a datagram that fills it reports a length over
  // kMaxFeedLineBytes.
  char buffer[kMaxFeedLineBytes + 1];
  // Each pass counts toward the limit: an interrupted one, a dropped sender and a refused datagram
  // included.
  for (size_t taken = 0; taken < kMaxLinesPerPoll; ++taken) {
    sockaddr_storage sender{};
    socklen_t sender_size = sizeof sender;
    // MSG_TRUNC: the datagram's whole length, however much of it fits.
    const ssize_t length = recvfrom(socket_.get(), buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&sender), &sender_size);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) break;  // nothing more now (or an error the next poll meets again)
    // recvfrom has already taken the datagram off the socket, so a dropped one is gone.
    if (!FromAccepted(sender)) {
      intake_.CountOtherSender();
      continue;
    }
    const size_t size = static_cast<size_t>(length);
    if (size > kMaxFeedLineBytes) {
      // The refusal is given the bytes that were received, the first kMaxFeedLineBytes.
      intake_.Refuse({buffer, kMaxFeedLineBytes},
                     "a datagram of " + std::to_string(size) + " bytes, longer than the " +
                         std::to_string(kMaxFeedLineBytes) + " a line may have",
                     now);
      continue;
    }
    intake_.Take({buffer, size}, now);
  }
  return intake_.TakeReadings();
}

FeedCounters UdpFeed::Counters() const { return intake_.Counters(FeedClock::now()); }

}  // namespace gaugehost
