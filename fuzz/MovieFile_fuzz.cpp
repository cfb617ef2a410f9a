// QuickTime movies from anywhere: the reader must fail cleanly or hand out
// frames, and the frames of a movie that reads must survive being written
// as a movie again and read back (at the same size and count).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "media/VgMovieWriter.h"
#include "media/VgVideoFile.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Passes a movie through the reader, the writer and the reader again. The readers and the writer
// work on named files, so the bytes go through two scratch files that are created once and reused
// for each input. Up to four frames are copied out, written as a new movie, and its frame count
// and first frame's size are checked.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string scratch(const char* pattern) {
  std::string name = pvfuzz::scratchFolder() + "/" + pattern;
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  // The 4 is the length of ".mov", which must follow the X's; mkstemps fills them in place, hence
  // the writable, zero-terminated copy.
  const int fd = mkstemps(buf.data(), 4);
  if (fd >= 0) close(fd);
  return buf.data();
}

const std::string& input() {
  static const std::string path = scratch("pv-movie-in-XXXXXX.mov");
  return path;
}
const std::string& output() {
  static const std::string path = scratch("pv-movie-out-XXXXXX.mov");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("Z_AUDIO", "alsa", 1);
  std::atexit([] {
    unlink(input().c_str());
    unlink(output().c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  FILE* f = std::fopen(input().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  VgVideoFile movie(input().c_str(), true);
  const int frames = movie.frameCount() < 4 ? movie.frameCount() : 4;
  std::vector<std::vector<uint32_t>> pictures;
  int w = 0, h = 0;
  // Frames are numbered from 1.
  for (int i = 1; i <= frames; ++i) {
    movie.setFrame(i);
    const uint32_t* px = movie.image();
    if (!px) return 0;
    if (pictures.empty()) {
      w = movie.width();
      h = movie.height();
    }
    // The writer takes one size for the whole movie, so a size change ends the run, as does a side
    // above 512.
    if (movie.width() != w || movie.height() != h || w > 512 || h > 512) return 0;
    pictures.emplace_back(px, px + size_t(w) * h);
  }
  if (pictures.empty()) return 0;
  {
    VgMovieWriter writer(output().c_str(), w, h, 90, 0, 25, 0, 2);
    for (const auto& p : pictures) check(writer.writeFrame(p.data()));
    check(writer.close());
  }
  VgVideoFile back(output().c_str());
  check(back.frameCount() == int(pictures.size()));
  back.setFrame(1);
  check(back.image() != nullptr && back.width() == w && back.height() == h);
  VtGlobalExceptionHandler().clear();
  return 0;
}
