#pragma once
// Small builders and probes shared by the raw data and glob id tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "capture/VhRawData.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace rawtest {

using pvtest::messages;

inline std::string newest() { return pvtest::newestMessage(); }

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

// Serves bytes in pieces of at most `piece` characters, as a pipe or a small
// stream buffer does; with piece 0 it keeps no get area at all, and every
// character goes through underflow and uflow. It can be positioned like a
// file.
class PieceBuf : public std::streambuf {
 public:
  PieceBuf(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    size_t at = position();
    if (at >= bytes_.size()) return traits_type::eof();
    if (piece_ == 0) return traits_type::to_int_type(bytes_[at]);
    char* b = &bytes_[at];
    setg(b, b, b + std::min(piece_, bytes_.size() - at));
    return traits_type::to_int_type(*b);
  }
  int_type uflow() override {
    if (piece_ != 0) return std::streambuf::uflow();
    if (pos_ >= bytes_.size()) return traits_type::eof();
    return traits_type::to_int_type(bytes_[pos_++]);
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    off_type base = dir == std::ios_base::beg   ? 0
                    : dir == std::ios_base::cur ? off_type(position())
                                                : off_type(bytes_.size());
    return seekpos(pos_type(base + off), std::ios_base::in);
  }
  pos_type seekpos(pos_type p, std::ios_base::openmode) override {
    if (off_type(p) < 0 || size_t(off_type(p)) > bytes_.size()) return pos_type(off_type(-1));
    setg(nullptr, nullptr, nullptr);
    pos_ = size_t(off_type(p));
    return p;
  }

 private:
  size_t position() const { return eback() ? size_t(gptr() - bytes_.data()) : pos_; }
  std::string bytes_;
  size_t piece_;
  size_t pos_ = 0;
};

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
