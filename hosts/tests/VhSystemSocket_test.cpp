/*
 * Checks how VhSystemSocket reports timeouts, closed peers and aborts, and who is responsible for
 * the descriptor it holds. Most tests connect to a scripted FakeHost through connectTo, while the
 * ownership test uses a pipe because it needs only a descriptor. A failed read returns -1 in each
 * case, so the readFailed flag is what separates a quiet peer from a lost one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "hosts/VhSocket.h"
#include "hosts/VtSocket.h"
#include "hosts/tests/FakeHost.h"

namespace {

using pvtest::FakeHost;
using pvtest::HostScript;

int connectTo(const FakeHost& host) {
  int fd = VtSocketCreate();
  // A non-fatal check is needed here, because gtest's fatal assertions cannot be used in a
  // function that returns a value.
  EXPECT_EQ(VtSocketConnect(fd, "127.0.0.1", host.port()), 1);
  return fd;
}

TEST(VhSystemSocket, ReadTimeoutOnQuietSocketLeavesReadFailedClear) {
  FakeHost host(HostScript().silent(pvtest::silenceMs()));
  VhSystemSocket s(connectTo(host));
  s.setReadTimeout(1.0f);
  char buf[4];
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(s.read(buf, 4), -1);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound shows that read really waited; 0.9 instead of 1.0 leaves some slack for timer
  // precision.
  EXPECT_GT(took, 0.9);
  EXPECT_LT(took, pvtest::waitSeconds());
  EXPECT_FALSE(s.readFailed);
  s.close();
}

TEST(VhSystemSocket, OrderlyCloseSetsReadFailed) {
  FakeHost host(HostScript().close());
  VhSystemSocket s(connectTo(host));
  char buf[4];
  EXPECT_EQ(s.read(buf, 4), -1);
  EXPECT_TRUE(s.readFailed);
  // The peer's close does not close this end: the socket counts as open until close is called.
  EXPECT_TRUE(s.isOpen());
  s.close();
  EXPECT_FALSE(s.isOpen());
}

TEST(VhSystemSocket, DestroyedWithDescriptorWarnsAndLeavesItOpen) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  testing::internal::CaptureStderr();
  { VhSystemSocket s(fds[0]); }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Socket 0x", 0), 0u) << err;
  EXPECT_NE(err.find(" is still open!\n"), std::string::npos);
  // F_GETFD succeeds only on an open descriptor, so this proves the destructor did not close it.
  EXPECT_GE(fcntl(fds[0], F_GETFD), 0);
  testing::internal::CaptureStderr();
  {
    // The borrowed wrapper must end without the warning, and the descriptor stays with the test,
    // which closes it below.
    VhBorrowedSocket b(fds[0], 0.0f);
    EXPECT_FALSE(b.socket.isNonBlocking());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  close(fds[0]);
  close(fds[1]);
}

TEST(VhSystemSocket, AbortResetsAndThenTouchesNothing) {
  FakeHost host(HostScript().send("data"));
  VhSystemSocket s(connectTo(host));
  testing::internal::CaptureStderr();
  s.abort();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Aborting socket\n");
  // An aborted socket still reports input, so a loop that waits for input goes on to read and
  // meets the failure there.
  EXPECT_TRUE(s.hasInput());
  char buf[4];
  EXPECT_EQ(s.read(buf, 4), -1);
  EXPECT_TRUE(s.readFailed);
  EXPECT_EQ(s.write("x", 1), -1);
  EXPECT_TRUE(s.writeFailed);
  EXPECT_EQ(s.peerName(), "");
  EXPECT_EQ(s.localPort(), 0);
  s.release();
}

TEST(VhSystemSocket, PeerAndModes) {
  FakeHost host{HostScript()};
  VhSystemSocket s(connectTo(host));
  EXPECT_EQ(s.peerName(), "127.0.0.1");
  EXPECT_GT(s.localPort(), 0);
  s.setNonBlocking(true);
  EXPECT_TRUE(s.isNonBlocking());
  // Asks the descriptor itself, so a flag merely remembered in the object would not pass.
  EXPECT_EQ(VtSocketIsNonBlocking(s.descriptor), 1);
  s.close();
}

}  // namespace
