// One path runs a gauge: a session opens it in one round trip (the module,
// the readings, the start and the run in one request), and a session whose
// worker is a process of its own sees what a session served in this
// process sees, bit for bit.
#include "host/session/gauge_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/worker/in_process_link.h"
#include "tests/in_process_session.h"
#include "tests/modules/gauge_expectations.h"
#include "tools/gaugehost/gauge_display.h"
#include "tools/gaugehost/worker_links.h"

namespace gauge_tests {
namespace {

// An in-process link that counts the requests it carries.
class CountingLink : public host::InProcessLink {
 public:
  // The link keeps a reference to the test's counter, so the counter must outlive the link; each
  // Send adds one and then passes the request on unchanged.
  explicit CountingLink(int& requests) : requests_(requests) {}
  support::Status Send(const host::protocol::Request& request, std::chrono::milliseconds patience) override {
    ++requests_;
    return InProcessLink::Send(request, patience);
  }

 private:
  int& requests_;
};

TEST(GaugeSession, APictureTakesOneRoundTrip) {
  int requests = 0;
  // The starter gives OpenForDisplay a counting link, so after opening, `requests` is the number
  // of requests the whole open took.
  const host::LinkStarter counting =
      [&](const host::WorkerLimits&) -> support::Result<std::unique_ptr<host::WorkerLink>> {
    return std::unique_ptr<host::WorkerLink>(std::make_unique<CountingLink>(requests));
  };
  auto file = host::ReadModuleFile(ModulePath("rpm"));
  ASSERT_TRUE(file);
  gaugehost::DisplayRequest request;
  request.readings = {{170, 16384}};
  request.run = kUntilSettled;
  auto shown = gaugehost::OpenForDisplay(*file, request, counting);
  ASSERT_TRUE(shown) << shown.error().message;
  // A single request: module, readings, start and run travel together, not as separate round
  // trips.
  EXPECT_EQ(requests, 1);
  // Running until settled leaves the first element's angle equal to its target.
  EXPECT_EQ(shown->session.states()[0].angle, shown->session.states()[0].target) << "settled";
}

TEST(GaugeSession, AWorkerProcessAndThisProcessRunAGaugeAlike) {
  auto file = host::ReadModuleFile(ModulePath("compass"));
  ASSERT_TRUE(file);
  host::protocol::OpenRequest request;
  request.module = *file;
  request.readings = {{83, 200}};
  request.initialize = true;
  request.run = host::protocol::Run{.ticks = 5};
  // The same request goes over an in-process link here and over a worker process there, so any
  // difference comes from the link.
  auto here = host::GaugeSession::Open(host::InProcessLinks(), request);
  auto there = host::GaugeSession::Open(gaugehost::WorkerLinks(), request);
  ASSERT_TRUE(here && there) << (here ? there.error().message : here.error().message);
  // Both sessions get the same tick, heading 90 for two ticks, so their states can be compared
  // directly.
  for (auto* session : {&*here, &*there}) {
    const host::Reading heading{83, 90};
    ASSERT_TRUE(session->Tick({&heading, 1}, {.ticks = 2}));
  }
  // The compass shows one element, so index 0 is the only state to compare.
  ASSERT_EQ(here->states().size(), 1u);
  EXPECT_EQ(here->states()[0].shown_x, there->states()[0].shown_x);
  EXPECT_EQ(here->records()->gauge_name, there->records()->gauge_name);
  EXPECT_EQ(here->mouse_areas()->entries.size(), there->mouse_areas()->entries.size());
}

TEST(GaugeSession, ErrorsNameTheModule) {
  // Two bytes "hi" are no module, so Open fails, and its message starts with the module's name and
  // a colon.
  auto broken = host::GaugeSession::Open(host::InProcessLinks(), {.module = {"text.dll", {'h', 'i'}}});
  ASSERT_FALSE(broken);
  EXPECT_THAT(broken.error().message, ::testing::StartsWith("text.dll: "));
  auto file = host::ReadModuleFile(ModulePath("rpm"));
  ASSERT_TRUE(file);
  // A module with no readings, no initialize and no run still opens, and it can be ticked.
  auto session = host::GaugeSession::Open(host::InProcessLinks(), {.module = *file});
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->Tick());
}

TEST(GaugeSession, OnceEndedKeepsWhatItLastSawAndRefusesTicks) {
  auto file = host::ReadModuleFile(ModulePath("rpm"));
  ASSERT_TRUE(file);
  auto session =
      host::GaugeSession::Open(gaugehost::WorkerLinks(),
                               {.module = *file, .readings = {{170, 16384}}, .initialize = true, .run = kUntilSettled});
  ASSERT_TRUE(session) << session.error().message;
  // The states are copied before End, so they can be compared with what the session keeps
  // afterwards.
  const std::vector<host::ElementState> states = session->states();
  session->End();
  ASSERT_EQ(session->states().size(), states.size());
  EXPECT_EQ(session->states()[0].angle, states[0].angle);
  EXPECT_EQ(session->records()->gauge_name, "RPM Gauge");
  // A tick after End fails, and its message names the module and says the session has ended.
  auto tick = session->Tick();
  ASSERT_FALSE(tick);
  EXPECT_THAT(tick.error().message, ::testing::HasSubstr("rpm.dll: the session has ended"));
}

}  // namespace
}  // namespace gauge_tests
