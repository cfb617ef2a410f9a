#pragma once
// Small builders and probes shared by the raw data and glob id tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhRawData.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace rawtest {

// The process-wide chain, newest first.
inline std::vector<std::string> messages() {
  std::vector<std::string> out;
  for (VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
    out.push_back(e->message().chars());
  return out;
}

inline std::string newest() {
  VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry();
  return e ? e->message().chars() : "";
}

inline bool hasError() { return VtGlobalExceptionHandler().hasError(); }

// A frame whose camera c holds globs[c].
inline VhRDFrame makeFrame(int number, const std::vector<std::vector<VhRDGlob>>& globs) {
  VhRDFrame f;
  f.number = number;
  f.setCameraCount(int(globs.size()));
  for (size_t c = 0; c < globs.size(); ++c) {
    f.cameras[int(c)] = new VhRDCamera(int(c) + 1);
    VtArray<VhRDGlob> a;
    for (const VhRDGlob& g : globs[c]) a.append(g);
    f.cameras[int(c)]->setGlobs(a);
  }
  return f;
}

// A set of the given frames, each with `cameras` cameras holding a few
// globs whose values depend on frame and camera.
inline VhRawData makeRawData(std::initializer_list<int> numbers, int cameras = 2) {
  VhRawData d;
  for (int n : numbers) {
    std::vector<std::vector<VhRDGlob>> globs(static_cast<size_t>(cameras));
    for (int c = 0; c < cameras; ++c)
      for (int k = 0; k <= c; ++k)
        globs[size_t(c)].push_back({n + k, 10.0f * n + c + 0.25f * k, 100.0f + n + 0.5f * k});
    d.addFrame(makeFrame(n, globs));
  }
  return d;
}

inline std::string toText(const VhRawData& d, int format) {
  VhRawData copy(d);
  copy.fileFormat = format;
  std::ostringstream out;
  EXPECT_TRUE(copy.write(out));
  return out.str();
}

// Every test starts with an empty chain and keeps compressor pipes in its
// own folder.
class Test : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    const char* old = getenv("TMPDIR");
    hadTmpDir_ = old != nullptr;
    if (old) oldTmpDir_ = old;
    setenv("TMPDIR", dir.path().c_str(), 1);
  }
  void TearDown() override {
    VtGlobalExceptionHandler().clear();
    if (hadTmpDir_)
      setenv("TMPDIR", oldTmpDir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  pvtest::TempDir dir;

 private:
  bool hadTmpDir_ = false;
  std::string oldTmpDir_;
};

}  // namespace rawtest
