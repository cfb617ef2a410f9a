// Reading full-HD frames through VgReadImage against reading the files'
// bytes and against a bare ReadImage + ExportImagePixels loop, and a film
// scan sized RLE IFF through VgReadIffImage against reading its bytes.
// Their sizes through VgReadImageSize against a full read and against
// reading the first 4 kB of the file (the size should cost at most twice
// that, and at most 0.05 of a full read of an SGI or IFF frame).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <magick/MagickCore.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/VgIffImage.h"
#include "media/VgImageFile.h"
#include "media/tests/IffBuilder.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Pixels are packed with red in the high byte and alpha in the low one. Red and green are ramps
// across and down, blue is a checkerboard of 64-pixel squares, and small noise in red breaks up
// its runs.
std::vector<uint32_t> testPicture(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * h);
  // The fixed start value gives the same picture on every run; the unsigned arithmetic wraps by
  // definition.
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      const uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h),
                     b = (x / 64 + y / 64) % 2 ? 200 : 40;
      const uint32_t n = (noise >> 28) & 3;
      px[size_t(y) * w + x] = (r + n) << 24 | g << 16 | b << 8 | 255;
    }
  return px;
}

// RLE planes of one IFF tile: repeats of two or more bytes, literals else.
void encodePlane(const std::vector<unsigned char>& plane, std::string& out) {
  // Each packet starts with a byte holding its length less one in seven bits, hence the limit of
  // 128. The top bit marks a repeat. The bytes 7 7 7 9 become 0x82 7, then 0x00 9.
  size_t i = 0;
  while (i < plane.size()) {
    size_t run = 1;
    while (i + run < plane.size() && run < 128 && plane[i + run] == plane[i]) ++run;
    if (run >= 2) {
      out += char(0x80 | (run - 1));
      out += char(plane[i]);
      i += run;
      continue;
    }
    size_t lit = 1;
    // A literal ends just before two equal bytes, so that they can start a repeat: 1 2 3 3 gives
    // the literal 0x01 1 2 and then 0x81 3.
    while (i + lit < plane.size() && lit < 128 &&
           !(i + lit + 1 < plane.size() && plane[i + lit] == plane[i + lit + 1]))
      ++lit;
    out += char(lit - 1);
    out.append(reinterpret_cast<const char*>(&plane[i]), lit);
    i += lit;
  }
}

// Cuts the picture into 64-pixel tiles and codes each tile's four planes one after another. Blue
// squares line up with the tiles, so a full tile's blue plane is 4,096 equal bytes and shrinks to
// 32 packets of two bytes.
std::string rleIff(int w, int h, const std::vector<uint32_t>& px) {
  const int t = 64;
  std::string tiles;
  int count = 0;
  for (int y0 = 0; y0 < h; y0 += t)
    for (int x0 = 0; x0 < w; x0 += t, ++count) {
      // Tile corners are inclusive and cut at the picture's edge: at height 1080 the last row of
      // tiles runs from 1024 to 1079.
      const int x1 = std::min(w, x0 + t) - 1, y1 = std::min(h, y0 + t) - 1;
      std::string data;
      for (int shift : {0, 8, 16, 24}) {  // alpha, blue, green, red
        std::vector<unsigned char> plane;
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) plane.push_back((unsigned char)(px[size_t(y) * w + x] >> shift));
        encodePlane(plane, data);
      }
      tiles += pvtest::iffTile(uint16_t(x0), uint16_t(y0), uint16_t(x1), uint16_t(y1), data);
    }
  // The header needs the tile count, so it is built after the loop: 30 x 17 = 510 tiles for full
  // HD, 800 for the scan.
  return pvtest::iffFile(pvtest::iffTableHeader(uint32_t(w), uint32_t(h), 3, 0, uint16_t(count), 1), tiles);
}

// Full-HD frames of each kind (the flip book writes "rgb", "jpg" and
// "ppm"), and a film scan sized IFF.
struct Frames {
  // Declared before the paths and kept as long as they are, since they point into this directory.
  pvtest::TempDir dir;
  std::string png, jpeg, sgi, iff, ppm, scan;
  Frames() {
    const std::vector<uint32_t> hd = testPicture(1920, 1080);
    png = dir.file("frame.png");
    jpeg = dir.file("frame.jpg");
    sgi = dir.file("frame.rgb");
    ppm = dir.file("frame.ppm");
    VgWriteImage(VtStr(png.c_str()), 1920, 1080, 100, hd.data(), VG_IMAGE_PNG32);
    VgWriteImage(VtStr(jpeg.c_str()), 1920, 1080, 90, hd.data(), VG_IMAGE_JPEG);
    VgWriteImage(VtStr(sgi.c_str()), 1920, 1080, 100, hd.data(), VG_IMAGE_SGI);
    VgWriteImage(VtStr(ppm.c_str()), 1920, 1080, 100, hd.data(), VG_IMAGE_PPM);
    iff = dir.write("frame.iff", rleIff(1920, 1080, hd));
    scan = dir.write("scan.iff", rleIff(2048, 1556, testPicture(2048, 1556)));
  }
  const std::string& path(int kind) const {
    // This order has to match kKinds, or results would carry the wrong label. The index is not
    // checked and must be 0 to 4; the scan is reached by its own member.
    const std::string* paths[] = {&png, &jpeg, &sgi, &iff, &ppm};
    return *paths[kind];
  }
};

// The files are written on the first call, which each benchmark makes before its timed loop.
const Frames& frames() {
  static Frames f;
  return f;
}

const char* kKinds[] = {"png", "jpeg", "sgi", "iff", "ppm"};

void BM_VgReadImage(benchmark::State& state) {
  const std::string& path = frames().path(int(state.range(0)));
  state.SetLabel(kKinds[state.range(0)]);
  for (auto _ : state) {
    int w, h;
    uint32_t* px = VgReadImage(VtStr(path.c_str()), w, h);
    // Reporting the error does not leave the loop body; the lines below still run, and delete[] on
    // null does nothing.
    if (!px) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(px);
    delete[] px;
  }
}
BENCHMARK(BM_VgReadImage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_MagickExportLoop(benchmark::State& state) {
  const std::string& path = frames().path(int(state.range(0)));
  state.SetLabel(kKinds[state.range(0)]);
  VgStartImageLibrary();
  // Room for one full-HD frame of four-byte pixels, allocated once so that only reading and
  // exporting are timed.
  std::vector<uint32_t> out(1920 * 1080);
  for (auto _ : state) {
    ImageInfo* info = AcquireImageInfo();
    CopyMagickString(info->filename, path.c_str(), MaxTextExtent);
    ExceptionInfo* ex = AcquireExceptionInfo();
    Image* image = ReadImage(info, ex);
    if (!image)
      state.SkipWithError("read failed");
    else
      ExportImagePixels(image, 0, 0, image->columns, image->rows, "ABGR", CharPixel, out.data(), ex);
    benchmark::DoNotOptimize(out.data());
    // The image exists only after a successful read, while the other two objects are released
    // either way.
    if (image) DestroyImage(image);
    DestroyExceptionInfo(ex);
    DestroyImageInfo(info);
  }
}
// Covers png, jpeg and sgi only, kinds 0 to 2.
BENCHMARK(BM_MagickExportLoop)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_ReadFileBytes(benchmark::State& state) {
  const std::string& path = frames().path(int(state.range(0)));
  state.SetLabel(kKinds[state.range(0)]);
  for (auto _ : state) {
    // Being local to the loop, the buffer starts empty each time, so its allocation is timed with
    // the read.
    VtByteBuffer buffer;
    if (!VtReadFileBytes(buffer, path.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.start);
  }
}
BENCHMARK(BM_ReadFileBytes)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(100);

// The floor of a size: opening the file and reading its first 4 kB.
void BM_ReadFirst4k(benchmark::State& state) {
  const std::string& path = frames().path(int(state.range(0)));
  state.SetLabel(kKinds[state.range(0)]);
  char head[4096];
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A short read counts as failure too, so each file must hold at least 4,096 bytes. The
    // descriptor is tested first, so read never gets a negative one.
    if (fd < 0 || read(fd, head, sizeof head) != ssize_t(sizeof head)) state.SkipWithError("read failed");
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(head[4095]);
  }
}
BENCHMARK(BM_ReadFirst4k)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_VgReadImageSize(benchmark::State& state) {
  const std::string& path = frames().path(int(state.range(0)));
  state.SetLabel(kKinds[state.range(0)]);
  for (auto _ : state) {
    // Starting from zero makes a call that sets nothing fail the size check below.
    int w = 0, h = 0;
    VgReadImageSize(VtStr(path.c_str()), w, h);
    if (w != 1920 || h != 1080) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_VgReadImageSize)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_VgReadIffImage(benchmark::State& state) {
  const std::string& path = frames().scan;
  for (auto _ : state) {
    int w, h;
    // The scan decodes to 2048 x 1556 x 4 = 12,746,752 bytes, which the caller releases with
    // delete[].
    uint32_t* px = VgReadIffImage(path.c_str(), w, h, nullptr, nullptr);
    if (!px) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(px);
    delete[] px;
  }
}
BENCHMARK(BM_VgReadIffImage)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
