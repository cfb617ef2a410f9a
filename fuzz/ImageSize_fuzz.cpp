// Image files from anywhere, asked only for their size as the flip book asks
// for every frame: the header readers must fail cleanly, and a picture that
// the full reader reads must get the same size from its header alone.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"

using pvfuzz::check;

namespace {

const std::string& folder() {
  static std::string path = [] {
    std::string name = pvfuzz::scratchFolder() + "/pv_imagesizefuzz_XXXXXX";
    if (!mkdtemp(&name[0])) abort();
    return name;
  }();
  return path;
}

// The first byte picks the name, since the name decides which reader the
// size takes: the SGI names, a bare name (read by content) and IFF.
const char* const kNames[] = {"input.sgi", "input.rgb", "input", "input.iff"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = folder() + "/" + kNames[data[0] % 4];
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size > 1 && fwrite(data + 1, 1, size - 1, f) != size - 1) abort();
  fclose(f);

  pvfuzz::QuietStderr quiet;
  VtGlobalExceptionHandler().clear();
  int w = -7, h = -7;
  VgReadImageSize(VtStr(path.c_str()), w, h);
  const bool sized = w != -7;
  if (sized)
    check(w > 0 && h > 0);
  else
    check(h == -7);

  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  int fw = 0, fh = 0;
  uint32_t* pixels = VgReadImage(VtStr(path.c_str()), fw, fh);
  if (pixels && !VtErrorAddedSince(mark)) check(sized && fw == w && fh == h);
  delete[] pixels;
  VtGlobalExceptionHandler().clear();
  remove(path.c_str());
  return 0;
}
