#pragma once
// Checks shared by the raw data fuzz targets.
#include <sstream>
#include <string>

#include "capture/VhRawData.h"
#include "capture/VhRawDataFile.h"
#include "capture/VhRawDataReader.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTimecode.h"

namespace rawfuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The frame table's invariants; the text reader also numbers its cameras from 1.
inline void checkInvariants(const VhRawData& d, bool numberedCameras) {
  int present = 0;
  for (int i = 0; i < d.frames.count(); ++i) {
    const VhRDFrame* f = d.frames[i];
    if (!f) continue;
    ++present;
    check(f->number == i + 1);
    check(f->cameras.count() == d.cameraCount);
    for (int c = 0; c < f->cameras.count(); ++c)
      check(f->cameras[c] && (!numberedCameras || f->cameras[c]->number == c + 1));
  }
  check(present == d.frameCount);
  check(d.frames.count() == 0 || d.frames[d.frames.count() - 1]);
}

// Whether back, read from the text d wrote, holds what d held: every frame
// with its number, timecode fields (the text keeps no rate) and cameras,
// every glob's pixel count, and its coordinates as four decimals give them.
inline bool sameAsWrittenText(const VhRawData& d, const VhRawData& back) {
  if (back.cameraCount != d.cameraCount || back.frameCount != d.frameCount ||
      back.frames.count() != d.frames.count())
    return false;
  for (int i = 0; i < d.frames.count(); ++i) {
    const VhRDFrame* f = d.frames[i];
    const VhRDFrame* g = back.frames[i];
    if (!f || !g) {
      if (f || g) return false;
      continue;
    }
    if (f->number != g->number || f->timecode.isNull() != g->timecode.isNull() ||
        f->cameras.count() != g->cameras.count())
      return false;
    if (!f->timecode.isNull()) {
      int a[5], b[5];
      VtUnpackTimecode(f->timecode.value(), a);
      VtUnpackTimecode(g->timecode.value(), b);
      for (int k = 0; k < 4; ++k)
        if (a[k] != b[k]) return false;
    }
    for (int c = 0; c < f->cameras.count(); ++c) {
      const VhRDGlobArray& x = f->cameras[c]->globs;
      const VhRDGlobArray& y = g->cameras[c]->globs;
      if (x.count() != y.count()) return false;
      for (int k = 0; k < x.count(); ++k)
        if (x[k].pixels != y[k].pixels || !pvfuzz::readsAsPrinted("%.4f", x[k].x, y[k].x) ||
            !pvfuzz::readsAsPrinted("%.4f", x[k].y, y[k].y))
          return false;
    }
  }
  return true;
}

// Sizes an input may ask for. The frame table holds one entry per frame
// number up to the largest (a million at most), and every pass of the
// round trip walks it; inputs that ask for more are left out, so that the
// search runs many small inputs instead of few huge tables. The bounds still
// take the table through a step of its growth.
const int kFuzzMaxFrameNumber = 600;
const int kFuzzMaxCameras = 64;

// Whether the frames the reader would take before it stops stay within the
// bounds: walked with the reader's own pieces, in its order.
inline bool withinBounds(const std::string& bytes) {
  std::istringstream in(bytes);
  const bool binary = VhRawStreamIsBinary(in);
  if (binary && !VhReadRawBinaryMagic(in)) return true;
  int cameras = 0, count = 0;
  if (!VhReadRawCounts(in, binary, &cameras, &count)) return true;
  if (cameras > kFuzzMaxCameras) return false;
  VhRDFrame frame;
  VhRawScratch scratch;
  for (int j = 0; j < count; ++j) {
    if (!VhReadRawFrameHeader(in, binary, frame) || !VhReadRawCameras(in, binary, frame, cameras, scratch))
      return true;
    // The reader stops at a number out of its range without growing the table.
    if (frame.number < 1 || frame.number > kVhRawMaxFrameNumber) return true;
    if (frame.number > kFuzzMaxFrameNumber) return false;
  }
  return true;
}

// The indexed reader over every frame it finds (and two past), and the
// one-frame reader asked for frame scanFrame.
inline void exerciseFrameReaders(const std::string& bytes, int scanFrame) {
  std::istringstream in(bytes);
  VhRawDataReader reader(in);
  if (reader.buildIndex()) {
    VhRDFrame f;
    for (int n = 0; n <= reader.index.count() + 1 && n < 64; ++n) reader.readFrame(n, f);
  }
  std::istringstream scan(bytes);
  VhRDFrame f;
  VhReadRawDataFrame(scan, scanFrame, f);
}

}  // namespace rawfuzz
