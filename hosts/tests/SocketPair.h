#pragma once
// A connected pair of local sockets: the host's end wrapped (with a one
// second read deadline), the peer's end written and read raw by the test.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "hosts/VhSocket.h"
#include "hosts/VtSocket.h"

namespace pvtest {

struct SocketPair {
  int fd[2];
  VhSystemSocket* host;
  SocketPair() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, fd);
    host = new VhSystemSocket(fd[0]);
    host->setReadTimeout(1.0f);
  }
  ~SocketPair() {
    if (host->isOpen()) host->close();
    delete host;
    if (fd[1] >= 0) close(fd[1]);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  void send(const std::string& b) { ASSERT_EQ(write(fd[1], b.data(), b.size()), ssize_t(b.size())); }
  // What the host has written, read until the peer's end stays quiet for 20 ms.
  std::string drain() {
    std::string out;
    char buf[65536];
    while (VtSocketWaitReadable(fd[1], 0, 20000) > 0) {
      ssize_t n = read(fd[1], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
};

}  // namespace pvtest
