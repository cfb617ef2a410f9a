// Channel-frame exchanges of 640x480x3 pixels with a host on 127.0.0.1
// (connect, the 'G' 'c' fetch, close) against a bare connect, send and
// recv loop moving the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "hosts/VhChannelFrame.h"
#include "hosts/VhIPHost.h"

namespace {

// Answers every connection's 13-byte request with one frame reply.
class FrameServer {
 public:
  // The reply is put together once: a 'c', the body's length as four bytes with the highest first,
  // then the body. A length of 921,600 would go out as 00 0E 10 00. The thread starts last because
  // run() uses both the reply and the listening socket.
  FrameServer() {
    std::string header("ic\x02\x80\x01\xE0", 6), frame(640 * 480 * 3, '\x5a');
    std::string body = VhEncodeChannelFrameReply(header, frame);
    uint32_t n = uint32_t(body.size());
    reply_ =
        std::string("c") + char(n >> 24) + char(n >> 16 & 0xFF) + char(n >> 8 & 0xFF) + char(n & 0xFF) + body;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname reads
    // back which.
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 64);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // The order matters: run() polls the listener until it sees stop_, so the socket may be closed
  // only after the join.
  ~FrameServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  size_t replyBytes() const { return reply_.size(); }

 private:
  void run() {
    while (!stop_) {
      // The 50 ms limit lets an idle loop look at stop_ again without a new connection having to
      // wake it.
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      char req[13];
      // TCP may deliver the request in pieces, so it is collected until all 13 bytes are in; a
      // client that closes early gets no reply.
      size_t got = 0;
      while (got < sizeof req) {
        ssize_t k = recv(fd, req + got, sizeof req - got, 0);
        if (k <= 0) break;
        got += size_t(k);
      }
      for (size_t sent = 0; got == sizeof req && sent < reply_.size();) {
        ssize_t k = send(fd, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
        if (k <= 0) break;
        sent += size_t(k);
      }
      char c;
      // Waits for the client to close before closing this end. Connections are served one at a
      // time, so a client that stays connected holds up the next one, and also the join in the
      // destructor.
      while (recv(fd, &c, 1, 0) > 0) {
      }
      close(fd);
    }
  }
  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on one thread while run() reads it on another.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

FrameServer& server() {
  static FrameServer s;
  return s;
}

void BM_ChannelFrameFetch(benchmark::State& state) {
  std::string token = "127.0.0.1:" + std::to_string(server().port());
  for (auto _ : state) {
    VhIPHost ip;
    ip.setHosts(token.c_str(), 4000);
    ip.connectAll();
    VtByteBuffer h, f;
    if (!ip.fetchChannelFrame(token.c_str(), "p", "c1", 0, h, f)) state.SkipWithError("fetch failed");
    benchmark::DoNotOptimize(f.start);
    ip.closeAll();
  }
  // Counts the whole reply with its five leading bytes, as the plain loop does, so the two rates
  // compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(server().replyBytes()));
}
BENCHMARK(BM_ChannelFrameFetch)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_PlainSocketLoop(benchmark::State& state) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(server().port()));
  std::string buf(server().replyBytes(), 0);
  // The server answers only once it has 13 bytes; with a shorter request both sides would sit
  // waiting in recv.
  const char req[13] = {'G', 'c', 0, 9, 'p', 0, 'c', '1', 0, 0, 0, 0, 0};
  for (auto _ : state) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    send(fd, req, sizeof req, MSG_NOSIGNAL);
    size_t got = 0;
    // Reads up to the known reply size instead of waiting for the end of the stream, because the
    // server does not close until this side has.
    while (got < buf.size()) {
      ssize_t k = recv(fd, &buf[got], buf.size() - got, 0);
      if (k <= 0) break;
      got += size_t(k);
    }
    benchmark::DoNotOptimize(buf.data());
    close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(server().replyBytes()));
}
BENCHMARK(BM_PlainSocketLoop)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
