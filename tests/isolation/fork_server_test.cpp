// The fork server's side of the host: an order carries its worker's four
// files and its reply's pipe or is no order, and a worker program that cannot serve says why in
// the error of every worker asked of it.
#include "host/isolation/fork_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

struct SocketPair {
  int ends[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0); }
  ~SocketPair() {
    for (int end : ends) close(end);
  }
};

TEST(ForkOrders, AnOrderCarriesItsFilesOrIsNone) {
  SocketPair pair;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_TRUE(SendOrder(pair.ends[0], {.cpu_seconds = 70},
                        {pipe_ends[0], pipe_ends[1], pipe_ends[1], pipe_ends[0], pipe_ends[1]}));
  auto order = ReceiveOrder(pair.ends[1]);
  ASSERT_TRUE(order);
  EXPECT_EQ(order->first.cpu_seconds, 70u);
  // The files came over: what goes into the second comes out of the first.
  ASSERT_EQ(write(order->second[1], "x", 1), 1);
  char got = 0;
  EXPECT_EQ(read(order->second[0], &got, 1), 1);
  EXPECT_EQ(got, 'x');
  for (int file : order->second) close(file);
  for (int end : pipe_ends) close(end);

  const ForkOrder bare{.cpu_seconds = 1};
  ASSERT_EQ(send(pair.ends[0], &bare, sizeof bare, 0), static_cast<ssize_t>(sizeof bare));
  EXPECT_FALSE(ReceiveOrder(pair.ends[1])) << "an order without files";
  ASSERT_EQ(send(pair.ends[0], "too long for an order", 21, 0), 21);
  EXPECT_FALSE(ReceiveOrder(pair.ends[1])) << "what is no order";
  close(std::exchange(pair.ends[0], -1));
  EXPECT_FALSE(ReceiveOrder(pair.ends[1])) << "the host has gone";
}

TEST(ForkServer, AProgramThatCannotServeSaysWhyForEveryWorker) {
  const fs::path program = fs::temp_directory_path() / ("no_fork_server_" + std::to_string(getpid()));
  std::ofstream(program) << "#!/bin/sh\necho 'no room for an emulator' >&2\nexit 1\n";
  fs::permissions(program, fs::perms::owner_all);
  auto server = ForkServer::Start(program);
  ASSERT_TRUE(server) << server.error().message;
  const std::string why =
      "cannot start a worker: the worker program ended with exit status 1 (it said: no room for an emulator)";
  for (int worker = 0; worker < 2; ++worker) {
    auto forked = (*server)->Fork({0, 1, 2, 2}, {});
    ASSERT_FALSE(forked);
    EXPECT_EQ(forked.error().message, why);
  }
  fs::remove(program);

  auto absent = ForkServer::Start(program);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().message,
            "cannot start the worker program " + program.string() + ": No such file or directory");
}

}  // namespace
}  // namespace host
