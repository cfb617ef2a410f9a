// BVH motions from anywhere: the reader must fail cleanly, and every motion
// that reads must be written and read back to the same joints and frames,
// every number as the writer's six decimals give it, and then written again
// to the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "interchange/VaBVHData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool sameNumber(float read, float back) { return pvfuzz::readsAsPrinted("%.6f", read, back); }
// The frame time keeps the digits that give its rate back; a NaN kept counts as the same.
bool sameFrameTime(double read, double back) {
  if (std::isnan(read) || std::isnan(back)) return std::isnan(read) && std::isnan(back);
  return back == read || (back != 0 && std::fabs(read / back - 1.0) <= 5e-9);
}

bool samePoint(const VtPoint& read, const VtPoint& back) {
  return sameNumber(read.x, back.x) && sameNumber(read.y, back.y) && sameNumber(read.z, back.z);
}

bool sameJoints(const VtDArray<VaBVHJoint>& a, const VtDArray<VaBVHJoint>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    const VaBVHJoint& x = a[i];
    const VaBVHJoint& y = b[i];
    if (!(x.name == y.name) || !samePoint(x.offset, y.offset) || x.channels.count() != y.channels.count() ||
        x.endSite.isNull() != y.endSite.isNull())
      return false;
    for (int c = 0; c < x.channels.count(); ++c)
      if (x.channels[c] != y.channels[c]) return false;
    if (!x.endSite.isNull() && !samePoint(x.endSite.value(), y.endSite.value())) return false;
    if (!sameJoints(x.children, y.children)) return false;
  }
  return true;
}

bool sameAsWritten(const VaBVHData& a, const VaBVHData& b) {
  if (!sameJoints(a.roots, b.roots) || !sameFrameTime(a.motion.frameTime, b.motion.frameTime) ||
      a.motion.frames.count() != b.motion.frames.count())
    return false;
  for (int f = 0; f < a.motion.frames.count(); ++f) {
    const VtDArray<float>& x = a.motion.frames[f].values;
    const VtDArray<float>& y = b.motion.frames[f].values;
    if (x.count() != y.count()) return false;
    for (int v = 0; v < x.count(); ++v)
      if (!sameNumber(x[v], y[v])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaBVHData bvh;
  if (bvh.readStream(in)) {
    std::ostringstream out;
    if (!bvh.writeStream(out)) __builtin_trap();
    VaBVHData back;
    std::istringstream again(out.str());
    VtGlobalExceptionHandler().clear();
    std::ostringstream out2;
    if (!back.readStream(again) || !sameAsWritten(bvh, back) || !back.writeStream(out2) ||
        out2.str() != out.str()) {
      std::fprintf(stderr, "written:\n%s\nread back: %s\nwritten again:\n%s\n", out.str().c_str(),
                   VtGlobalExceptionHandler().toStr().chars(), out2.str().c_str());
      __builtin_trap();
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
