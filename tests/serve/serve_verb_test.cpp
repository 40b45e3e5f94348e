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
           {{"serve", rpm, "--listen", "example.com"},
            "gaugehost serve: --listen 'example.com': expected an IPv4 or IPv6 address, or localhost\n"},
           {{"serve", rpm, "no-such.dll"}, "gaugehost serve: no-such.dll: no such file\n"},
           {{"serve", rpm, "--listen", "192.0.2.1"},
            "gaugehost serve: cannot listen on 192.0.2.1: Cannot assign requested address\n"},
       }) {
    // Every case must exit with kExitUnusable, print exactly the message on stderr, and print
    // nothing on stdout.
    const gaugehost::ToolRun run = gaugehost::Tool(arguments);
    EXPECT_EQ(run.status, gaugehost::kExitUnusable);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
  }
}

TEST(ServeVerb, PrintsItsAddressServesAndEndsCleanlyWhenInterrupted) {
  // SIGINT and SIGTERM are each expected to end a fresh server with exit status 0.
  for (int signal : {SIGINT, SIGTERM}) {
    ServedTool serve({"serve", ModulePath("rpm"), ModulePath("compass")});
    // Port 0 means the first line was no address of the form ServedTool parses, so that line is
    // shown.
    ASSERT_NE(serve.port(), 0) << serve.first_line();

    const auto panel = HttpGet(serve.port(), "/panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->status, 200);

    const int status = serve.Signal(signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(serve.RestOfOutput(), "") << "it printed nothing after its address";
    // Connecting must fail once the process is reaped, showing the listening socket went with it.
    EXPECT_FALSE(HttpTestConnection(serve.port()).connected()) << "nothing listens once it has ended";
  }
}

// A second server on a port in use stops with the reason, and a server may
// listen on localhost, the name it answers to.
TEST(ServeVerb, SaysWhenItsPortIsInUseAndListensOnLocalhost) {
  ServedTool first({"serve", ModulePath("rpm")});
  ASSERT_NE(first.port(), 0) << first.first_line();
  const std::string port = std::to_string(first.port());
  // The second run asks for the first server's port, so binding fails with the in-use message.
  const gaugehost::ToolRun second = gaugehost::Tool({"serve", ModulePath("rpm"), "--port", port});
  EXPECT_EQ(second.status, gaugehost::kExitUnusable);
  EXPECT_EQ(second.err, "gaugehost serve: cannot listen on 127.0.0.1: port " + port + " is in use\n");

  ServedTool local({"serve", ModulePath("rpm"), "--listen", "localhost"});
  int local_port = 0;
  ASSERT_EQ(sscanf(local.first_line().c_str(), "http://localhost:%d/\n", &local_port), 1) << local.first_line();
  // The Host field is set to localhost with the port, which is one of the names the server answers
  // to.
  const auto panel = HttpGet(local_port, "/panel", {{"Host", "localhost:" + std::to_string(local_port)}});
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->status, 200);
}

}  // namespace
}  // namespace gauge_tests
