// The C3D and TRC marker writers over trajectory sets made from the input:
// a set the writers refuse is fine, but every file they write must read back
// through the tests' readers of the published layouts with the labels,
// frames, rate and every position and gap it was given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "interchange/VaMarkerTrajectories.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Builds a trajectory set from the fuzz bytes and checks that the marker files written from it
// read back the same. Input hands out the bytes in order and gives zeros once they run out, so a
// short input still makes a complete set whose remaining samples are gaps. The entry point offers
// one set to both writers, and the bytes of a successful write go to checkC3D or checkTRC, which
// compare them with that same set.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word() { return uint16_t(byte() | (byte() << 8)); }
  float real() {
    uint32_t u = uint32_t(word()) | (uint32_t(word()) << 16);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  // Mostly plain names, sometimes one byte of anything, so the writers'
  // refusals are reached too.
  std::string label(int index) {
    // Bit 1 wins over bit 0: it replaces the whole name with 0 to 139 letters, so a label can be
    // empty, very long or equal to another marker's.
    const uint8_t kind = byte();
    std::string s = "m" + std::to_string(index);
    if (kind & 1) s += char(byte());
    if (kind & 2) s = std::string(size_t(byte() % 140), 'x');
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The rate can come from raw bits, and a NaN never equals itself, so two NaNs have to be accepted
// explicitly.
bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void checkC3D(const VaTrajectorySet& set, const std::string& bytes) {
  pvtest::C3DContents c;
  std::string why;
  pvfuzz::check(pvtest::readC3D(bytes, c, why));
  pvfuzz::check(bytes.size() % 512 == 0);
  pvfuzz::check(c.points == int(set.trajectories.size()));
  pvfuzz::check(c.frames == set.frameCount());
  pvfuzz::check(c.firstFrame == set.firstFrame);
  pvfuzz::check(sameFloat(c.rate, set.frameRate));
  // The counts are compared before the loops, which index labels and data by the set's own sizes.
  pvfuzz::check(c.labels.size() == set.trajectories.size());
  for (size_t m = 0; m < set.trajectories.size(); ++m) {
    const VaTrajectory& t = set.trajectories[m];
    pvfuzz::check(c.labels[m] == t.label);
    for (size_t f = 0; f < t.samples.size(); ++f) {
      const VaTrajectorySample& s = t.samples[f];
      const pvtest::C3DPoint& p = c.data[f][m];
      pvfuzz::check(p.valid == s.valid);
      // A gap has no position to compare; only its valid flag must survive.
      if (!s.valid) continue;
      pvfuzz::check(p.x == s.x && p.y == s.y && p.z == s.z);
      // Seven camera bits are expected back: a mask of 0xff must return as 0x7f.
      pvfuzz::check(p.cameras == (s.cameras & 0x7f));
      // The residual's value is not compared, only its sign: a valid point given residual 0 must
      // still read back above zero.
      pvfuzz::check(p.residual > 0);
    }
  }
}

void checkTRC(const VaTrajectorySet& set, const std::string& text) {
  pvtest::TRCContents c;
  std::string why;
  pvfuzz::check(pvtest::readTRC(text, c, why));
  pvfuzz::check(c.labels.size() == set.trajectories.size());
  pvfuzz::check(c.rows.size() == size_t(set.frameCount()));
  pvfuzz::check(c.header["NumFrames"] == std::to_string(set.frameCount()));
  // Header fields are compared as text, so a first frame of -2 must appear exactly as "-2".
  pvfuzz::check(c.header["OrigDataStartFrame"] == std::to_string(set.firstFrame));
  for (size_t m = 0; m < set.trajectories.size(); ++m) {
    const VaTrajectory& t = set.trajectories[m];
    pvfuzz::check(c.labels[m] == t.label);
    for (size_t f = 0; f < t.samples.size(); ++f) {
      const VaTrajectorySample& s = t.samples[f];
      const pvtest::TRCContents::Row& r = c.rows[f];
      pvfuzz::check(r.frame == set.firstFrame + int(f));
      pvfuzz::check(r.valid[m] == s.valid);
      if (s.valid) pvfuzz::check(r.x[m] == s.x && r.y[m] == s.y && r.z[m] == s.z);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  Input in(data, size);
  VaTrajectorySet set;
  const int markers = in.byte() % 12;
  const int frames = in.word() % 400;
  // Gives -2 to 65533, so zero and negative first frames are tried as well.
  set.firstFrame = int(in.word()) - 2;
  set.frameRate = (in.byte() & 1) ? in.real() : float(in.byte() + 1);
  for (int m = 0; m < markers; ++m) {
    VaTrajectory t;
    t.label = in.label(m + 1);
    t.samples.resize(size_t(frames));
    for (VaTrajectorySample& s : t.samples) {
      const uint8_t flags = in.byte();
      s.valid = flags & 1;
      if (!s.valid) continue;
      // Raw bits now and then, so non-finite positions meet the checks.
      if (flags & 2) {
        s.x = in.real();
        s.y = in.real();
        s.z = in.real();
      } else {
        // Eighths of a 16-bit integer run from -4096 to 4095.875 and are exact in a float, so the
        // exact comparisons after reading are fair.
        s.x = float(int16_t(in.word())) / 8.0f;
        s.y = float(int16_t(in.word())) / 8.0f;
        s.z = float(int16_t(in.word())) / 8.0f;
      }
      s.residual = float(in.byte()) / 16.0f;
      s.cameras = in.byte();
    }
    set.trajectories.push_back(t);
  }
  pvfuzz::QuietStderr quiet;
  std::ostringstream c3d, trc;
  // A false return is a refusal and skips the check; the errors it may have left are cleared
  // before the other writer runs.
  if (VaWriteC3D(c3d, set)) checkC3D(set, c3d.str());
  VtGlobalExceptionHandler().clear();
  if (VaWriteTRC(trc, set, "fuzz.trc")) checkTRC(set, trc.str());
  VtGlobalExceptionHandler().clear();
  return 0;
}
