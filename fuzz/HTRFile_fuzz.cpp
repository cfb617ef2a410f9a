// HTR files from anywhere: the reader must fail cleanly, and every file that
// reads must be written and read back without error to the same header,
// hierarchy, base positions and segment motions, the numbers as the writer
// gives them (FileVersion and DataFrameRate with six significant digits,
// the others with six decimals), and written again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "interchange/VaHTRData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool six(float read, float back) { return pvfuzz::readsAsPrinted("%.6f", read, back); }

// A text field the header leaves out when empty reads back unset.
bool sameText(const VtStr& a, const VtStr& b) { return a.isEmpty() ? b.isEmpty() : a == b; }

bool sameHeader(const VaHTRHeader& a, const VaHTRHeader& b) {
  return sameText(a.FileType, b.FileType) && sameText(a.DataType, b.DataType) &&
         pvfuzz::readsAsPrinted("%g", a.FileVersion, b.FileVersion) && a.NumSegments == b.NumSegments &&
         a.NumFrames == b.NumFrames && pvfuzz::readsAsPrinted("%g", a.DataFrameRate, b.DataFrameRate) &&
         sameText(a.EulerRotationOrder, b.EulerRotationOrder) &&
         sameText(a.CalibrationUnits, b.CalibrationUnits) && sameText(a.RotationUnits, b.RotationUnits) &&
         a.GlobalAxisofGravity == b.GlobalAxisofGravity && a.BoneLengthAxis == b.BoneLengthAxis &&
         six(a.ScaleFactor, b.ScaleFactor);
}

bool sameAsWritten(const VaHTRData& a, const VaHTRData& b) {
  if (!sameHeader(a.header, b.header) || a.hierarchy.count() != b.hierarchy.count() ||
      a.basePositions.count() != b.basePositions.count())
    return false;
  for (int i = 0; i < a.hierarchy.count(); ++i)
    if (!(a.hierarchy[i].childName == b.hierarchy[i].childName) ||
        !(a.hierarchy[i].parentName == b.hierarchy[i].parentName))
      return false;
  for (int i = 0; i < a.basePositions.count(); ++i) {
    const VaHTRBasePosition& x = a.basePositions[i];
    const VaHTRBasePosition& y = b.basePositions[i];
    if (!(x.segmentName == y.segmentName) || !six(x.Tx, y.Tx) || !six(x.Ty, y.Ty) || !six(x.Tz, y.Tz) ||
        !six(x.Rx, y.Rx) || !six(x.Ry, y.Ry) || !six(x.Rz, y.Rz) || !six(x.BoneLength, y.BoneLength))
      return false;
  }
  // A segment without a name is not written.
  int j = 0;
  for (const VaHTRSegMotion& m : a.segMotions) {
    if (m.segmentName.isNull()) continue;
    if (j == b.segMotions.count()) return false;
    const VaHTRSegMotion& n = b.segMotions[j++];
    if (!(m.segmentName == n.segmentName) || m.frames.count() != n.frames.count()) return false;
    for (int f = 0; f < m.frames.count(); ++f) {
      const VaHTRFrame& x = m.frames[f];
      const VaHTRFrame& y = n.frames[f];
      if (x.frameNumber != y.frameNumber || !six(x.Tx, y.Tx) || !six(x.Ty, y.Ty) || !six(x.Tz, y.Tz) ||
          !six(x.Rx, y.Rx) || !six(x.Ry, y.Ry) || !six(x.Rz, y.Rz) || !six(x.SF, y.SF))
        return false;
    }
  }
  return j == b.segMotions.count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaHTRData htr;
  if (htr.read(in, 0)) {
    std::ostringstream out;
    if (!htr.write(out)) __builtin_trap();
    VaHTRData back;
    std::istringstream again(out.str());
    VtGlobalExceptionHandler().clear();
    std::ostringstream out2;
    if (!back.read(again, 0) || !sameAsWritten(htr, back) || !back.write(out2) || out2.str() != out.str()) {
      std::fprintf(stderr, "written:\n%s\nread back: %s\nwritten again:\n%s\n", out.str().c_str(),
                   VtGlobalExceptionHandler().toStr().chars(), out2.str().c_str());
      __builtin_trap();
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
