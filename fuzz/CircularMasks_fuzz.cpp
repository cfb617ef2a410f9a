// Circular-mask blocks come from hosts: decoding must never read past the
// block, and a block it decodes must encode and decode to the same masks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosts/VhCameraCodec.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool same(const VtDArray<VtDArray<VhCircularMask>>& a, const VtDArray<VtDArray<VhCircularMask>>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    if (a[i].count() != b[i].count()) return false;
    // Bit patterns: NaNs must survive too.
    if (a[i].count() &&
        std::memcmp(a[i].items(), b[i].items(), size_t(a[i].count()) * sizeof(VhCircularMask)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
  std::memcpy(bytes, data, size);
  VtDArray<VtDArray<VhCircularMask>> masks;
  if (VhStoreProtocol::decodeCircularMasks(bytes, size, masks)) {
    std::string again = VhStoreProtocol::encodeCircularMasks(masks);
    VtDArray<VtDArray<VhCircularMask>> back;
    check(VhStoreProtocol::decodeCircularMasks(again.data(), again.size(), back));
    check(same(masks, back));
  }
  std::free(bytes);
  return 0;
}
