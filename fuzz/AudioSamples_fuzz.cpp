// Sample files from anywhere: the memory reader with the loader, and the
// file reader with its Broadcast Wave scan, must fail cleanly; samples that
// load must survive being written as WAVE in memory and read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "media/VtAudioSamples.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// One private file, rewritten for every input, for the path reader.
const std::string& scratchPath() {
  static std::string path = [] {
    std::string name = pvfuzz::scratchFolder() + "/pv-audio-fuzz-XXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd >= 0) close(fd);
    std::atexit([] { unlink(scratchPath().c_str()); });
    return name;
  }();
  return path;
}

void roundTrip(const VtAudioSamples& s) {
  if (s.frameCount() == 0) return;
  VtByteBuffer wave;
  VtAudioSampleWriter w;
  check(w.createMemory(wave, s.sampleRate() > 0 ? s.sampleRate() : 1, s.bytesPerSample(), s.channels()));
  check(w.writeFrames(s.data(), s.frameCount()) == s.frameCount());
  check(w.close());
  VtAudioSamples back;
  check(back.readMemory(wave.start, wave.size()));
  check(back.frameCount() == s.frameCount() && back.channels() == s.channels() &&
        back.bytesPerSample() == s.bytesPerSample());
  check(std::memcmp(back.data(), s.data(), size_t(s.totalBytes())) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No sound device is ever opened; the null PCM keeps ALSA quiet.
  setenv("Z_AUDIO", "alsa", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  {
    VtAudioSamples s;
    if (s.readMemory(data, size)) roundTrip(s);
  }
  if (FILE* f = std::fopen(scratchPath().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    VtAudioSamples s;
    if (s.readFile(VtStr(scratchPath().c_str()))) roundTrip(s);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
