/*
 * Sends a config request and receives its reply in separate calls, each on a socket borrowed from
 * the caller's descriptor.
 */
#include "hosts/VhConfigProtocol.h"

#include "hosts/VhSocket.h"

bool NormalClientConfigProtocol::send(const VtStr& request, int fd) {
  if (request.isNull()) return false;
  VhBorrowedSocket b(fd, 0.0f);
  return VhStoreProtocol::sendConfigRequest(b.socket, request);
}

VtStr NormalClientConfigProtocol::receive(int fd, float timeout) {
  // Never without a limit.
  if (!(timeout > 0.0f)) timeout = float(VhHostDeadlineSeconds());
  // Zero, negative and NaN time-outs have been replaced by now.
  VhBorrowedSocket b(fd, timeout);
  return VhStoreProtocol::receiveJSon(b.socket);
}
