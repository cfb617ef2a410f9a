#pragma once
// Checks shared by the raw data fuzz targets.
#include <sstream>
#include <string>

#include "capture/VhRawData.h"
#include "capture/VhRawDataReader.h"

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
