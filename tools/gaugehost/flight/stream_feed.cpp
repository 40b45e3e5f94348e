/*
 * Reads a stream in reads of 8192 bytes, each made only after poll() says data is there. It joins
 * lines across reads in line_ and hands each whole line to FeedIntake. An over-long line is
 * refused once and the rest of it is skipped up to its "\n". A poll stops at the end of the
 * stream, when nothing is ready, or after kMaxLinesPerPoll lines.
 */
#include "tools/gaugehost/flight/stream_feed.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gaugehost {

namespace {

// Small reads, so that a poll stops soon after its share of lines.
constexpr size_t kReadBytes = 8192;

}  // namespace

StreamFeed::StreamFeed(int fd, std::string name, FeedFormat format)
    : fd_(fd), name_(std::move(name)), intake_(std::move(format)) {}

void StreamFeed::TakeBytes(std::string_view bytes, FeedClock::time_point now) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!too_long_) {
      // At most kMaxFeedLineBytes + 1 bytes are kept; the one extra byte is what shows the line is
      // too long.
      line_.append(piece.substr(0, kMaxFeedLineBytes + 1 - line_.size()));
      if (line_.size() > kMaxFeedLineBytes) {
        intake_.Refuse(line_, "a line longer than the " + std::to_string(kMaxFeedLineBytes) + " bytes a line may have",
                       now);
        ++lines_taken_;
        too_long_ = true;
        line_.clear();
      }
    }
    if (end == std::string_view::npos) return;
    if (!too_long_) {
      intake_.Take(line_, now);
      ++lines_taken_;
    }
    // The "\n" ends any dropped stretch, so the next line is taken afresh.
    too_long_ = false;
    line_.clear();
    bytes.remove_prefix(end + 1);
  }
}

std::vector<host::Reading> StreamFeed::Poll() {
  lines_taken_ = 0;
  const FeedClock::time_point now = FeedClock::now();
  char buffer[kReadBytes];
  // Checked only between reads, so one read's lines may carry a poll past the limit.
  while (!intake_.ended() && lines_taken_ < kMaxLinesPerPoll) {
    pollfd ready = {.fd = fd_, .events = POLLIN, .revents = 0};
    // A timeout of 0 never waits. Nothing ready, or a poll() error, ends this poll.
    if (poll(&ready, 1, 0) <= 0) break;
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // 0 is the end of the stream. Any read error other than those above also ends the feed for
    // good.
    if (got <= 0) {
      // The end: a last line without its line ending counts as whole.
      if (!line_.empty() && !too_long_) intake_.Take(line_, now);
      line_.clear();
      intake_.MarkEnded();
      break;
    }
    TakeBytes({buffer, static_cast<size_t>(got)}, now);
  }
  return intake_.TakeReadings();
}

FeedCounters StreamFeed::Counters() const { return intake_.Counters(FeedClock::now()); }

}  // namespace gaugehost
