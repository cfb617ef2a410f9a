/*
 * Reads and writes two things on the camera hosts: a pair of aspect values and the circular masks.
 * Requests open with three command bytes on a host connection. getMasks and aspect open and close
 * one host at a time, while setMasks opens all hosts first, because writeMasks expects open
 * connections. Mask lists are indexed by camera across all hosts, so each host owns the run
 * starting at the sum of the camera counts before it.
 */
#include <cstdlib>
#include <vector>

#include "capture/VhErrorScope.h"
#include "hosts/VhCameraCodec.h"
#include "hosts/VhIPHostImpl.h"
#include "hosts/VhSocket.h"
#include "hosts/VtSocket.h"

namespace {

// The largest circular-mask block taken from a host.
constexpr int64_t kMaxMaskBlock = 16 << 20;

// Writes the three command bytes; when one fails, only the messages the
// writes added are dropped, the caller's pending ones stay.
bool writeCommand(VhIPHost::Host& host, const char* bytes) {
  VhChainAside aside;
  for (int i = 0; i < 3; ++i) {
    if (!host.writeByte(bytes[i], nullptr)) {
      aside.drop();
      return false;
    }
  }
  return true;
}

}  // namespace

// Raw values are in 1/256 units, so 128 becomes 0.5 and 512 becomes 2.0. A disabled host succeeds
// and leaves both outputs as they were.
bool VhIPHost::Host::readAspect(float* first, float* second, VtExceptionHandler* h) {
  if (disabled) return true;
  // Remembers the newest entry so that errors the caller already had do not count as a failed
  // write.
  const VtExceptionHandler::Entry* mark = h ? h->newestEntry() : nullptr;
  for (char c : {'c', 'g', 'a'}) {
    writeByte(c, h);
    if (h && h->newestEntry() != mark && h->hasError()) return false;
  }
  if (VtSocketWaitReadable(descriptor, 0, 1000000) <= 0) {
    if (h) h->addError(VtStr("Received nothing for aspect from ") + name);
    *first = *second = -1.0f;
    return false;
  }
  const int a = readU16(), b = readU16();
  *first = float(a) * 0.00390625f;
  *second = float(b) * 0.00390625f;
  return true;
}

// Hosts are asked in order and a later answer overwrites an earlier one. If the first value is
// still -1 at the end, the pair falls back to 0.5 and 2.0.
void VhIPHost::aspect(float* first, float* second, VtExceptionHandler& h) {
  *first = *second = -1.0f;
  if (hosts_.isEmpty()) h.addError(VtStr("No hosts specified"));
  for (Host& host : hosts_) {
    if (!connectHost(host, h)) break;
    bool ok = host.readAspect(first, second, &h);
    closeHost(host);
    if (!ok) break;
  }
  if (*first == -1.0f) {
    *first = 0.5f;
    *second = 2.0f;
  }
}

bool VhIPHost::Host::readMasks(VtDArray<VtDArray<VhCircularMask>>& masks, int firstCamera) {
  if (disabled || !(capabilities & 2)) return true;
  if (!writeCommand(*this, "cgm")) return false;
  const int64_t size = readU32();
  if (size <= 0) return true;
  // A lying size never sizes a buffer.
  if (size > kMaxMaskBlock) return false;
  std::vector<char> block(static_cast<size_t>(size));
  if (read(block.data(), int(size), nullptr) != int(size)) return false;
  // Decoded into a local list, so a malformed block leaves the caller's masks unchanged.
  VtDArray<VtDArray<VhCircularMask>> decoded;
  if (!VhStoreProtocol::decodeCircularMasks(block.data(), block.size(), decoded)) return false;
  for (int i = 0; i < cameraCount(); ++i) {
    const int at = firstCamera + i;
    if (at < 0 || at >= masks.count()) break;
    // Cameras the block does not hold stay empty.
    if (i < decoded.count())
      masks[at] = decoded[i];
    else
      masks[at].clear();
  }
  return true;
}

bool VhIPHost::writeMasks(const VtDArray<VtDArray<VhCircularMask>>& masks) {
  int offset = 0;
  for (Host& host : hosts_) {
    const int first = offset;
    // Advanced before the skip below, since a skipped host still occupies its cameras' places:
    // with 2, 3 and 1 cameras the runs start at 0, 2 and 5.
    offset += host.cameraCount();
    if (host.disabled || !(host.capabilities & 2)) continue;
    if (!writeCommand(host, "csm")) return false;
    // Sized to the host's cameras; those beyond the end of the given list are sent with no masks.
    VtDArray<VtDArray<VhCircularMask>> own(host.cameraCount());
    for (int i = 0; i < host.cameraCount() && first + i < masks.count(); ++i) own[i] = masks[first + i];
    const std::string block = VhStoreProtocol::encodeCircularMasks(own);
    // A failed write is a failed save, not a silent success.
    if (!host.writeU32(uint32_t(block.size()), nullptr)) return false;
    if (host.write(block.data(), int(block.size()), nullptr) != int(block.size())) return false;
  }
  return true;
}

bool VhIPHost::getMasks(VtDArray<VtDArray<VhCircularMask>>& masks) {
  if (hosts_.isEmpty()) {
    VtGlobalExceptionHandler().addError(VtStr("No hosts specified"));
    return false;
  }
  masks.resize(totalCameraCount());
  // Cleared up front because readMasks leaves the entries alone for a host that is disabled or
  // lacks the mask capability.
  for (VtDArray<VhCircularMask>& m : masks) m.clear();
  int first = 0;
  for (Host& host : hosts_) {
    if (!connectHost(host, VtGlobalExceptionHandler())) return false;
    bool ok = host.readMasks(masks, first);
    closeHost(host);
    if (!ok) return false;
    first += host.cameraCount();
  }
  return true;
}

bool VhIPHost::setMasks(const VtDArray<VtDArray<VhCircularMask>>& masks) {
  if (!connectAll()) return false;
  bool ok = writeMasks(masks);
  closeAll();
  return ok;
}
