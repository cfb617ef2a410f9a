#pragma once
// Config requests over a host record's descriptor: 'C' and a body out, one
// body back within its time-out, on a borrowed socket.
#include "hosts/VhStoreProtocol.h"
#include "toolkit/VtStr.h"

class ClientConfigProtocolInterface {
 public:
  virtual bool send(const VtStr& request, int fd) = 0;
  virtual VtStr receive(int fd, float timeout) = 0;

 protected:
  ~ClientConfigProtocolInterface() = default;
};

class NormalClientConfigProtocol : public ClientConfigProtocolInterface {
 public:
  bool send(const VtStr& request, int fd) override;
  // The whole reply within the time-out; null on failure.
  VtStr receive(int fd, float timeout) override;
};

class HostClientConfigProtocolWrapper : public VhStoreProtocol::HostClientConfigProtocolInterface {
 public:
  HostClientConfigProtocolWrapper(ClientConfigProtocolInterface& protocol, int fd)
      : protocol_(protocol), fd_(fd) {}
  bool sendRequest(const VtStr& text) override { return protocol_.send(text, fd_); }
  VtStr receiveReply(float timeout) override { return protocol_.receive(fd_, timeout); }

 private:
  ClientConfigProtocolInterface& protocol_;
  int fd_;
};
