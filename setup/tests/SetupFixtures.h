#pragma once
// Raw data and glob ids shared by the set-up tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace setuptest {

class Test : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Frames first..last (but the skipped one) of `cameras` cameras with
// `globs` globs each; glob k of camera c in frame f lies at (f, c * 10 + k).
inline VhRawData rawData(int first, int last, int cameras, int globs, int skipped = 0) {
  VhRawData raw;
  for (int f = first; f <= last; ++f) {
    if (f == skipped) continue;
    VhRDFrame frame;
    frame.number = f;
    frame.setCameraCount(cameras);
    for (int c = 0; c < cameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      frame.cameras[c]->globs.setCount(globs);
      for (int k = 0; k < globs; ++k) frame.cameras[c]->globs[k] = {5, float(f), float(c * 10 + k)};
    }
    raw.addFrame(frame);
  }
  raw.cameraCount = cameras;
  return raw;
}

struct Record {
  int frame, camera;
  std::vector<short> ids;
};

// The glob-id file text of the records (every one with an identified glob).
inline std::string globIdText(std::initializer_list<Record> records) {
  std::ostringstream out;
  for (const Record& r : records) {
    char line[64];
    snprintf(line, sizeof line, "%5d %3d\n", r.frame, r.camera);
    out << line;
    out << "!";
    for (short id : r.ids) out << " " << id;
    out << "\n";
  }
  return out.str();
}

inline std::vector<short> ids(const VtArray<short>& a) { return std::vector<short>(a.begin(), a.end()); }

// The (frame, camera) keys of the list in order.
inline std::vector<std::pair<int, int>> keys(const GlobIdList& list) {
  std::vector<std::pair<int, int>> out;
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    out.push_back({GlobIdList::record(r.begin())->frame, GlobIdList::record(r.begin())->camera});
  return out;
}

}  // namespace setuptest
