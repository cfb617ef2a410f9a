// Binary channel files from the acquisition side: an open must fail cleanly
// or give channels whose frames read or fail cleanly, and the channels of a
// file that opens must survive a header written for them and read back.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "setup/ChannelFile.h"

using pvfuzz::check;

namespace {

// One private folder for the process, with an input and a rewritten file.
const std::string& folder() {
  static std::string path = [] {
    std::string name = pvfuzz::scratchFolder() + "/pv_channelfuzz_XXXXXX";
    if (!mkdtemp(&name[0])) abort();
    return name;
  }();
  return path;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

bool sameBytes(const VtByteBuffer& a, const VtByteBuffer& b) {
  return a.size() == b.size() && (a.size() == 0 || memcmp(a.start, b.start, a.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = folder() + "/input.zcb";
  const std::string rewritten = folder() + "/rewritten.zcb";
  writeFile(input, data, size);
  pvfuzz::QuietStderr quiet;  // the format's messages go to standard error
  ChannelFile file;
  file.path = input.c_str();
  if (!file.open()) {
    check(!file.isOpen() && file.channels.isEmpty() && file.channelInfos.isEmpty() && file.slices.isEmpty());
    return 0;
  }
  check(file.channelInfos.count() > 0 && file.channels.count() == file.channelInfos.count() &&
        file.slices.count() == file.channelInfos.count());
  for (int c = 0; c < file.channelInfos.count() && c < 8; ++c)
    for (int f = 0; f < 3; ++f) {
      VtByteBuffer frame;
      if (file.readFrame(c, f, frame)) check(frame.size() == size_t(file.channelInfos[c].size));
    }

  unlink(rewritten.c_str());
  ChannelFile out;
  out.path = rewritten.c_str();
  // Sizes from the file may be more than a new header can declare.
  if (out.create(file.channelInfos)) {
    check(out.close());
    ChannelFile back;
    back.path = rewritten.c_str();
    check(back.open());
    check(back.channelInfos.count() == file.channelInfos.count());
    for (int c = 0; c < back.channelInfos.count(); ++c) {
      check(back.channelInfos[c].name == file.channelInfos[c].name);
      check(back.channelInfos[c].size == file.channelInfos[c].size);
      check(sameBytes(back.channelInfos[c].description, file.channelInfos[c].description));
      check(back.slices[c].offset == out.slices[c].offset && back.slices[c].stride == out.slices[c].stride);
    }
  }
  return 0;
}
