// gaugehost serve as a user starts it: what it refuses, the address it
// prints, and that an interrupt ends it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "tests/gaugehost/tool_run.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/serve/http_test_client.h"
#include "tests/serve/served_tool.h"

namespace gauge_tests {
namespace {

TEST(ServeVerb, RefusesWhatItCannotServe) {
  const std::string rpm = ModulePath("rpm");
  struct Case {
    std::vector<std::string_view> arguments;
    std::string message;
  };
  for (const auto& [arguments, message] : std::vector<Case>{
           {{"serve", rpm, "--port", "65536"}, "gaugehost serve: --port '65536': expected a port from 0 to 65535\n"},
           {{"serve", rpm, "--listen", "localhost"},
            "gaugehost serve: --listen 'localhost': expected an IPv4 or IPv6 address\n"},
           {{"serve", rpm, "no-such.dll"}, "gaugehost serve: no-such.dll: no such file\n"},
           {{"serve", rpm, "--listen", "192.0.2.1"},
            "gaugehost serve: cannot listen on 192.0.2.1: Cannot assign requested address\n"},
       }) {
    const gaugehost::ToolRun run = gaugehost::Tool(arguments);
    EXPECT_EQ(run.status, gaugehost::kExitUnusable);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
  }
}

TEST(ServeVerb, PrintsItsAddressServesAndEndsCleanlyWhenInterrupted) {
  for (int signal : {SIGINT, SIGTERM}) {
    ServedTool serve({"serve", ModulePath("rpm"), ModulePath("compass")});
    ASSERT_NE(serve.port(), 0) << serve.first_line();

    const auto panel = HttpGet(serve.port(), "/panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->status, 200);

    const int status = serve.Signal(signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(serve.RestOfOutput(), "") << "it printed nothing after its address";
    EXPECT_FALSE(HttpTestConnection(serve.port()).connected()) << "nothing listens once it has ended";
  }
}

}  // namespace
}  // namespace gauge_tests
