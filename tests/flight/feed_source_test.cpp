// The live feed's sources: a stand-in for FlightGear that sends what the
// shipped protocol file tells FlightGear to send, one sender only when
// asked, garbage and a flood taken without blocking or growing, lines from
// a stream, the counters a server shows, and the feed's address.
#include "tools/gaugehost/flight/feed_source.h"

#include <arpa/inet.h>
#include <expat.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "tests/resident_memory.h"
#include "tools/gaugehost/flight/stream_feed.h"
#include "tools/gaugehost/flight/udp_feed.h"

namespace gaugehost {
namespace {

using ::testing::HasSubstr;

const FeedFormat& BuiltInFormat() {
  static const FeedFormat format(*VariableCatalogue::BuiltIn());
  return format;
}

// The output half of a generic protocol file, as FlightGear reads it.
struct ProtocolFile {
  struct Chunk {
    std::map<std::string, std::string> fields;  // name, type, format, node...
  };
  std::map<std::string, std::string> output;  // line_separator, var_separator, binary_mode
  std::vector<Chunk> chunks;
};

ProtocolFile ReadProtocolFile(const std::string& path) {
  struct Reading {
    ProtocolFile file;
    std::vector<std::string> open;
    std::string text;
  } reading;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char**) {
        auto& r = *static_cast<Reading*>(data);
        r.open.push_back(name);
        r.text.clear();
        if (r.open.back() == "chunk") r.file.chunks.emplace_back();
      },
      [](void* data, const XML_Char* name) {
        auto& r = *static_cast<Reading*>(data);
        r.open.pop_back();
        if (r.open.empty()) return;
        if (r.open.back() == "chunk") r.file.chunks.back().fields[name] = r.text;
        if (r.open.back() == "output") r.file.output[name] = r.text;
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    static_cast<Reading*>(data)->text.append(text, static_cast<size_t>(length));
  });
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK)
      << path << ": " << XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return reading.file;
}

// A separator as FlightGear reads one: a keyword, or the text itself.
std::string Separator(const std::string& text) {
  const std::map<std::string, std::string> keywords = {
      {"newline", "\n"}, {"tab", "\t"}, {"formfeed", "\f"}, {"carriagereturn", "\r"}, {"verticaltab", "\v"}};
  return keywords.contains(text) ? keywords.at(text) : text;
}

// What FlightGear sends for the properties' values: each chunk's float
// value through its printf format, the separators between and after.
std::string SendLine(const ProtocolFile& protocol, const std::map<std::string, double>& properties) {
  std::string line;
  for (size_t i = 0; i < protocol.chunks.size(); ++i) {
    const auto& fields = protocol.chunks[i].fields;
    char text[64];
    const float value = static_cast<float>(properties.at(fields.at("node")));
    std::snprintf(text, sizeof text, fields.at("format").c_str(), static_cast<double>(value));
    line += (i ? Separator(protocol.output.at("var_separator")) : "") + text;
  }
  return line + Separator(protocol.output.at("line_separator"));
}

class Sender {
 public:
  Sender() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~Sender() { close(fd_); }
  void Send(uint16_t port, std::string_view datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_;
};

// Polls until the feed hands back readings, or gives up after a few
// seconds, which a datagram on the loopback never needs.
std::map<uint32_t, double> PollForReadings(FeedSource& feed) {
  std::map<uint32_t, double> readings;
  for (int attempt = 0; attempt < 5000 && readings.empty(); ++attempt) {
    for (const host::Reading& reading : feed.Poll()) readings[reading.token] = reading.value;
    if (readings.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return readings;
}

std::unique_ptr<UdpFeed> OpenUdp(std::optional<std::string> only_from = std::nullopt) {
  auto feed = UdpFeed::Open("127.0.0.1", 0, only_from, BuiltInFormat());
  EXPECT_TRUE(feed) << feed.error().message;
  return feed ? std::move(*feed) : nullptr;
}

// The values of the c172p's slow left spiral at 3000 feet (FlightGear
// measured on these machines), by property.
const std::map<std::string, double> kSpiral = {
    {"/engines/engine[0]/cht-degf", 285.5},
    {"/engines/engine[0]/oil-pressure-psi", 61.25},
    {"/engines/engine[0]/rpm", 1950.0},
    {"/consumables/fuel/tank[0]/level-gal_us", 5.3},
    {"/consumables/fuel/tank[1]/level-gal_us", 5.3},
    {"/consumables/fuel/tank[0]/capacity-gal_us", 21.0},
    {"/consumables/fuel/tank[1]/capacity-gal_us", 21.0},
    {"/instrumentation/slip-skid-ball/indicated-slip-skid", 0.2},
    {"/instrumentation/turn-indicator/indicated-turn-rate", -2.5},
    {"/instrumentation/airspeed-indicator/indicated-speed-kt", 72.5},
    {"/instrumentation/altimeter/indicated-altitude-ft", 2987.0},
    {"/instrumentation/magnetic-compass/indicated-heading-deg", 214.75},
};

// The shipped protocol file tells FlightGear to send the catalogue's
// columns, in order, as they are (no factor or offset of its own: every
// conversion is the catalogue's), one comma-separated line a datagram; what
// FlightGear sends by it becomes the readings the catalogue promises.
TEST(FeedSources, AStandInForFlightGearSpeaksTheShippedProtocolFile) {
  const ProtocolFile protocol =
      ReadProtocolFile(std::string(GAUGE_SOURCE_DIR) + "/tools/gaugehost/flight/gaugehost.xml");
  const auto& columns = VariableCatalogue::BuiltIn()->columns();
  ASSERT_EQ(protocol.chunks.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const auto& fields = protocol.chunks[i].fields;
    EXPECT_EQ(fields.at("name"), columns[i].name);
    EXPECT_EQ(fields.at("node"), columns[i].property);
    EXPECT_EQ(fields.at("type"), "float");
    EXPECT_FALSE(fields.contains("factor") || fields.contains("offset")) << columns[i].name;
  }
  EXPECT_EQ(protocol.output.at("binary_mode"), "false");

  auto feed = OpenUdp();
  ASSERT_TRUE(feed);
  Sender().Send(feed->port(), SendLine(protocol, kSpiral));
  const auto readings = PollForReadings(*feed);
  ASSERT_EQ(readings.size(), 9u);
  EXPECT_NEAR(readings.at(181), 285.5, 1e-3);
  EXPECT_NEAR(readings.at(183), 61.25 * 298, 1e-2);
  EXPECT_NEAR(readings.at(170), 1950 * 16384 / 2400.0, 1e-2);
  EXPECT_NEAR(readings.at(297), 8192000 * 10.6 / 42, 1);
  EXPECT_NEAR(readings.at(69), 0.2 * -127 / 1.1, 1e-3);
  EXPECT_NEAR(readings.at(70), -2250, 1e-3);
  EXPECT_NEAR(readings.at(61), 72.5, 1e-3);
  EXPECT_NEAR(readings.at(74), 2987, 1e-3);
  EXPECT_NEAR(readings.at(83), 214.75, 1e-3);
  const FeedCounters counters = feed->Counters();
  EXPECT_EQ(counters.lines, 1u);
  EXPECT_EQ(counters.accepted, 1u);
  EXPECT_EQ(feed->Describe(), "udp 127.0.0.1:" + std::to_string(feed->port()));
}

std::string SpiralLine(double rpm) {
  std::string line;
  for (const std::string& name : BuiltInFormat().column_names()) {
    line += (line.empty() ? "" : ",") + (name == "rpm" ? std::to_string(rpm) : std::string("1"));
  }
  return line + "\n";
}

TEST(FeedSources, TakesDatagramsFromOneSenderOnlyWhenAsked) {
  auto elsewhere = OpenUdp("127.0.0.2");
  ASSERT_TRUE(elsewhere);
  Sender().Send(elsewhere->port(), SpiralLine(2400));
  for (int attempt = 0; attempt < 5000 && elsewhere->Counters().from_other_senders == 0; ++attempt) {
    EXPECT_THAT(elsewhere->Poll(), ::testing::IsEmpty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(elsewhere->Counters().from_other_senders, 1u);
  EXPECT_EQ(elsewhere->Counters().lines, 0u);

  auto here = OpenUdp("127.0.0.1");
  ASSERT_TRUE(here);
  Sender().Send(here->port(), SpiralLine(2400));
  EXPECT_EQ(PollForReadings(*here).at(170), 16384);
}

// 64 KiB of garbage, short binary garbage, then a flood of 100,000
// datagrams as fast as the system sends them: every poll returns, memory
// stays put, every datagram that arrives is counted, and a line sent after
// the flood is read.
TEST(FeedSources, TakesGarbageAndAFloodWithoutBlockingOrGrowing) {
  auto feed = OpenUdp();
  ASSERT_TRUE(feed);
  const Sender sender;
  sender.Send(feed->port(), std::string(65507, '\xff'));
  sender.Send(feed->port(), std::string("\x00\x01,\x02", 4));
  for (int attempt = 0; attempt < 5000 && feed->Counters().refused < 2; ++attempt) {
    feed->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FeedCounters counters = feed->Counters();
  EXPECT_EQ(counters.refused, 2u);
  EXPECT_THAT(counters.last_reason, ::testing::StartsWith("2 columns where the catalogue has"));
  EXPECT_EQ(counters.last_refused, "\\x00\\x01,\\x02");

  const uint64_t resident = gauge_tests::Resident();
  std::atomic<bool> sent = false;
  std::thread flood([&] {
    const std::string garbage = "1,2,3,garbage\n", line = SpiralLine(1200);
    for (int i = 0; i < 100000; ++i) sender.Send(feed->port(), i % 2 ? garbage : line);
    sent = true;
  });
  uint64_t polls = 0;
  while (!sent) {
    feed->Poll();
    ++polls;
  }
  flood.join();
  feed->Poll();
  sender.Send(feed->port(), SpiralLine(2400));
  std::map<uint32_t, double> last;
  for (int attempt = 0; attempt < 5000 && last[170] != 16384; ++attempt) {
    for (const host::Reading& reading : feed->Poll()) last[reading.token] = reading.value;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(last[170], 16384);
  counters = feed->Counters();
  EXPECT_GT(polls, 0u);
  EXPECT_LE(counters.lines, 100000u + 3);
  EXPECT_EQ(counters.lines, counters.accepted + counters.refused);
  EXPECT_GT(counters.refused, 2u);
  EXPECT_LT(gauge_tests::Resident(), resident + (8 << 20));
}

// A pipe that holds what a test writes before the feed reads it.
class Pipe {
 public:
  Pipe() {
    EXPECT_EQ(pipe(fds_), 0);
    EXPECT_GE(fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
  }
  ~Pipe() {
    close(fds_[0]);
    CloseWriter();
  }
  int reader() const { return fds_[0]; }
  void Write(std::string_view bytes) const {
    EXPECT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Lines split across writes, ended by "\r\n", a line of 64 KiB of garbage
// without an end, and a last line without one when the stream ends.
TEST(FeedSources, ReadsLinesFromAStreamAsTheyCome) {
  Pipe pipe;
  StreamFeed feed(pipe.reader(), "standard input", BuiltInFormat());
  EXPECT_THAT(feed.Poll(), ::testing::IsEmpty()) << "nothing written: the poll returns at once";
  const std::string line = SpiralLine(2400);
  pipe.Write(line.substr(0, 10));
  EXPECT_THAT(feed.Poll(), ::testing::IsEmpty());
  pipe.Write(line.substr(10, line.size() - 11) + "\r\n");
  const auto first = feed.Poll();
  ASSERT_EQ(first.size(), 9u);
  pipe.Write(std::string(65536, 'x'));
  pipe.Write("\n" + SpiralLine(1200));
  auto readings = feed.Poll();
  for (int more = 0; more < 10 && readings.empty(); ++more) readings = feed.Poll();
  ASSERT_FALSE(readings.empty());
  EXPECT_THAT(feed.Counters().last_reason, HasSubstr("a line longer than the 4096 bytes a line may have"));
  const std::string last = SpiralLine(600);
  pipe.Write(last.substr(0, last.size() - 1));
  pipe.CloseWriter();
  std::map<uint32_t, double> at_end;
  for (const host::Reading& reading : feed.Poll()) at_end[reading.token] = reading.value;
  EXPECT_EQ(at_end[170], 4096);
  const FeedCounters counters = feed.Counters();
  EXPECT_TRUE(counters.ended);
  EXPECT_EQ(counters.lines, 4u);
  EXPECT_EQ(counters.accepted, 3u);
  EXPECT_EQ(counters.refused, 1u);
  EXPECT_EQ(counters.last_refused.size(), 123u) << "120 bytes of the line, and ...";
}

// Lines per second counted over the last whole second, and the time since
// the last line, on a clock the test moves.
TEST(FeedSources, CountLinesOverTheLastWholeSecond) {
  FeedIntake intake(BuiltInFormat());
  const FeedClock::time_point start{};
  using std::chrono::milliseconds;
  EXPECT_FALSE(intake.Counters(start).seconds_since_last);
  for (int i = 0; i < 20; ++i) intake.Take(SpiralLine(2400), start + milliseconds(50 * i));
  intake.Take("garbage", start + milliseconds(1100));
  EXPECT_EQ(intake.Counters(start + milliseconds(1200)).lines_last_second, 20u);
  EXPECT_DOUBLE_EQ(*intake.Counters(start + milliseconds(1600)).seconds_since_last, 0.5);
  EXPECT_EQ(intake.Counters(start + milliseconds(2300)).lines_last_second, 1u);
  EXPECT_EQ(intake.Counters(start + milliseconds(3300)).lines_last_second, 0u);
  EXPECT_EQ(intake.TakeReadings().size(), 9u);
  EXPECT_THAT(intake.TakeReadings(), ::testing::IsEmpty()) << "taken once";
}

TEST(FeedSources, OpenOnTheAddressTheyAreGivenOrSayWhyNot) {
  for (const std::string source : {"udp:0", "udp:127.0.0.1:0"}) {
    auto feed = OpenFeed(source, {}, BuiltInFormat());
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_THAT((*feed)->Describe(), ::testing::StartsWith("udp 127.0.0.1:"));
  }
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"tcp:5500", "the feed 'tcp:5500': unknown kind of feed (expected udp:PORT"},
      {"udp:", "the feed 'udp:': the port is not a whole number from 0 to 65535"},
      {"udp:65536", "the feed 'udp:65536': the port is not a whole number"},
      {"udp:localhost:5500", "cannot listen for the feed on udp localhost:5500: the address is not an IPv4 or IPv6"},
      {"udp:1.2.3:5500", "cannot listen for the feed on udp 1.2.3:5500: the address is not"},
  };
  for (const auto& [source, message] : refused) {
    auto feed = OpenFeed(source, {}, BuiltInFormat());
    ASSERT_FALSE(feed) << source;
    EXPECT_THAT(feed.error().message, ::testing::StartsWith(message));
  }
  EXPECT_THAT(OpenFeed("udp:0", {.only_from = "::1"}, BuiltInFormat()).error().message,
              HasSubstr("the sender to accept, '::1', is not an address of the same family"));
  EXPECT_THAT(OpenFeed("-", {.only_from = "127.0.0.1"}, BuiltInFormat()).error().message,
              HasSubstr("standard input has no sender to choose"));
  auto stdin_feed = OpenFeed("-", {}, BuiltInFormat());
  ASSERT_TRUE(stdin_feed);
  EXPECT_EQ((*stdin_feed)->Describe(), "standard input");
}

}  // namespace
}  // namespace gaugehost
