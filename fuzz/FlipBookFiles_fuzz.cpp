// A folder of numbered images from anywhere, loaded as a flip book: the
// bytes become one to three files 0001.rgb... in a private folder. The load
// must fail cleanly or list the files it could not take, and every page it
// loads must save as an image file and load again to the same pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/motif/VaguFlipBookFrameStore.h"

namespace {

std::string folder(const char* pattern) {
  std::string name = pvfuzz::scratchFolder() + "/" + pattern;
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) + "/" : std::string();
}

const std::string& input() {
  static const std::string path = folder("pv-flipbook-in-XXXXXX");
  return path;
}
const std::string& output() {
  static const std::string path = folder("pv-flipbook-out-XXXXXX");
  return path;
}

void clearFolder(const std::string& dir) {
  for (int n = 1; n <= 3; ++n) {
    char name[16];
    snprintf(name, sizeof name, "%04d.rgb", n);
    unlink((dir + name).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The folders' names are made first, so that they outlive the clean-up
  // (exit handlers run in the reverse order of registration).
  input();
  output();
  std::atexit([] {
    clearFolder(input());
    clearFolder(output());
    rmdir(input().c_str());
    rmdir(output().c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || input().empty() || output().empty()) return 0;
  pvfuzz::QuietStderr quiet;
  VtGlobalExceptionHandler().clear();
  clearFolder(input());
  clearFolder(output());
  // The first byte says how many files share the rest equally.
  const int files = data[0] % 3 + 1;
  const size_t part = (size - 1) / size_t(files);
  for (int n = 1; n <= files; ++n) {
    char name[16];
    snprintf(name, sizeof name, "%04d.rgb", n);
    FILE* f = std::fopen((input() + name).c_str(), "wb");
    if (!f) return 0;
    const size_t from = 1 + size_t(n - 1) * part, length = n == files ? size - from : part;
    std::fwrite(data + from, 1, length, f);
    std::fclose(f);
  }
  VaguFlipBookFrameStore store;
  VtDArray<int> failed;
  const int loaded = store.loadFlipBookFiles(VtStr(input().c_str()), 1, files, failed);
  VtGlobalExceptionHandler().clear();
  pvfuzz::check(loaded >= 0 && loaded + failed.count() <= files);
  if (loaded == 0) return 0;
  std::vector<std::vector<uint32_t>> pixels;
  for (int i = 0; i < store.pages.count(); ++i) {
    const VagFramePage* page = store.pages[i];
    if (!page) continue;
    pvfuzz::check(page->width() > 0 && page->height() > 0);
    pvfuzz::check(
        VaguFlipBookFrameStore::savePage(*page, VtStr(output().c_str()), VtStr(), 0, VAG_OUTPUT_RGB, 100));
    pixels.emplace_back(page->pixels, page->pixels + size_t(page->width()) * size_t(page->height()));
  }
  VaguFlipBookFrameStore again;
  VtDArray<int> failedAgain;
  pvfuzz::check(again.loadFlipBookFiles(VtStr(output().c_str()), 1, files, failedAgain) == loaded);
  pvfuzz::check(failedAgain.count() == 0);
  size_t k = 0;
  for (int i = 0; i < again.pages.count(); ++i) {
    const VagFramePage* page = again.pages[i];
    if (!page) continue;
    const std::vector<uint32_t>& before = pixels[k++];
    pvfuzz::check(size_t(page->width()) * size_t(page->height()) == before.size());
    pvfuzz::check(std::memcmp(page->pixels, before.data(), before.size() * 4) == 0);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
