#pragma once
// The tests' own hosts listen on 127.0.0.1 on a port the system picks, so
// that no test depends on a fixed port being free.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pvtest {

// A listening socket on 127.0.0.1; its port goes to *port. -1 on failure.
inline int listenOnLoopback(int* port, int backlog = 4) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(fd, backlog) < 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) < 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// A port of 127.0.0.1 that nobody listens on now (0 if none was had).
inline int unusedLoopbackPort() {
  int port = 0;
  const int fd = listenOnLoopback(&port);
  if (fd < 0) return 0;
  close(fd);
  return port;
}

}  // namespace pvtest
