// The flip book's frame store without a display: the frame memory mapped
// from /dev/zero, the page array with its frame index and queries, and the
// sampling of scene frames into images.
#include "windows/motif/VaguFlipBookFrameStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"

namespace {

// The /dev/zero mappings of this process as (start, length).
std::vector<std::pair<uintptr_t, uint64_t>> zeroMappings() {
  // Each line of the maps file starts with "start-end" in hexadecimal, and reading one char in
  // between swallows the dash. For example 7f0000000000-7f0001d4c000 gives a length of 0x1d4c000,
  // or 30720000 bytes.
  std::vector<std::pair<uintptr_t, uint64_t>> out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/dev/zero") == std::string::npos) continue;
    std::istringstream in(line);
    uintptr_t start = 0, end = 0;
    char dash = 0;
    in >> std::hex >> start >> dash >> end;
    out.push_back({start, uint64_t(end - start)});
  }
  return out;
}

// Compares the address and the exact length. The kernel lists whole memory pages, so this suits
// only stores whose length is a multiple of the page size: 30720000 is 7500 pages of 4096 bytes,
// 3072000 is 750.
bool mapped(const VaguFlipBookFrameStore& store) {
  for (const auto& m : zeroMappings())
    if (m.first == reinterpret_cast<uintptr_t>(store.base) && m.second == store.length) return true;
  return false;
}

class FrameStore : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // A page numbered n with pixels of the store.
  VagFramePage* page(int n) {
    // The page belongs to the caller until addPage accepts it; a test that gets it refused has to
    // delete it.
    VagFramePage* p = store.newPage();
    p->frame = n;
    return p;
  }
  VaguFlipBookFrameStore store;
};

TEST_F(FrameStore, OneMappingForAllImages) {
  store.renderWidth = 320;
  store.renderHeight = 240;
  // 320 x 240 pixels of 4 bytes each. With an empty file name the size comes from the render
  // dimensions.
  EXPECT_EQ(store.bytesPerImage(VtStr()), 307200u);
  ASSERT_TRUE(store.reserveFrameMemory(100, VtStr()));
  EXPECT_EQ(store.length, 30720000u);
  EXPECT_EQ(store.frameBytes, 307200u);
  EXPECT_EQ(store.frameCapacity, 100);
  EXPECT_TRUE(mapped(store));

  // Pages carve their pixels from it, one after the other, until it is full.
  VagFramePage* first = page(1);
  ASSERT_TRUE(first->allocate(0, 0, 319, 239));
  EXPECT_EQ(reinterpret_cast<char*>(first->pixels), store.base);
  EXPECT_EQ(store.used, 307200u);
  // The last pixel of the image, 76800 in all. Memory from /dev/zero starts out as zeros, so
  // nothing has to clear it.
  EXPECT_EQ(first->pixels[76799], 0u);
  ASSERT_TRUE(store.addPage(first, 0));
  // The request is counted in pixels, not bytes. One image is taken and 99 are left, so this asks
  // for one pixel too many. It must fail without using anything up, since the next request takes
  // exactly the rest.
  EXPECT_EQ(store.allocatePixels(size_t(99) * 76800 + 1), nullptr);
  EXPECT_NE(store.allocatePixels(size_t(99) * 76800), nullptr);
  EXPECT_EQ(store.allocatePixels(1), nullptr);
  EXPECT_EQ(store.used, store.length);

  // A second reservation drops the pages and the first mapping.
  const uintptr_t old = reinterpret_cast<uintptr_t>(store.base);
  ASSERT_TRUE(store.reserveFrameMemory(10, VtStr()));
  EXPECT_EQ(store.pages.count(), 0);
  EXPECT_EQ(store.length, 3072000u);
  EXPECT_EQ(store.used, 0u);
  EXPECT_TRUE(mapped(store));
  // Address and length are tested together, because the kernel may well place the new, shorter
  // mapping at the old address.
  for (const auto& m : zeroMappings()) EXPECT_FALSE(m.first == old && m.second == 30720000u);

  // Clearing the pages also gives the mapping back, so pixel pointers taken from the store are
  // dead after this.
  store.clearPages();
  EXPECT_EQ(store.base, nullptr);
  EXPECT_EQ(store.length, 0u);
  EXPECT_EQ(store.currentPage, -1);
  EXPECT_TRUE(zeroMappings().empty());
}

TEST_F(FrameStore, NothingMappedWithoutAnImageSize) {
  // A zero render dimension.
  store.renderWidth = 320;
  store.renderHeight = 0;
  EXPECT_FALSE(store.reserveFrameMemory(10, VtStr()));
  EXPECT_EQ(store.base, nullptr);
  // A file whose size cannot be read.
  pvtest::TempDir dir;
  const std::string missing = dir.path() + "/missing.rgb";
  store.renderHeight = 240;
  // Given a file name, the size is read from that file and not from the render dimensions, which
  // are valid at this point. An unreadable file yields 0, and 0 bytes per image stops the
  // reservation.
  EXPECT_EQ(store.bytesPerImage(VtStr(missing.c_str())), 0u);
  EXPECT_FALSE(store.reserveFrameMemory(10, VtStr(missing.c_str())));
  EXPECT_EQ(store.base, nullptr);
  EXPECT_TRUE(zeroMappings().empty());
  VtGlobalExceptionHandler().clear();

  // A stale error from earlier work does not stop a render.
  VtReportError("left over");
  // The outcome must depend on this call alone, not on whether the handler already holds an error.
  EXPECT_TRUE(store.reserveFrameMemory(2, VtStr()));
}

TEST_F(FrameStore, TooManyFramesForTheResolution) {
  store.renderWidth = INT_MAX;
  store.renderHeight = INT_MAX;
  // The product is 2^64 - 2^34 + 4, which just fits in 64 bits. Two such images would wrap around,
  // so the limit has to be found by dividing, not by multiplying; the quotient is 1.
  const uint64_t b = uint64_t(INT_MAX) * uint64_t(INT_MAX) * 4;
  EXPECT_EQ(store.bytesPerImage(VtStr()), b);
  EXPECT_FALSE(store.reserveFrameMemory(2, VtStr()));
  EXPECT_EQ(pvtest::newestMessage(),
            "The maximum number of frames that can be rendered to memory at this resolution is 1, provided "
            "that there is enough free memory available.");
  EXPECT_EQ(store.base, nullptr);

  // A quotient beyond int is printed whole.
  VtGlobalExceptionHandler().clear();
  store.renderWidth = 1;
  store.renderHeight = 1;
  // An image of 1 x 1 takes 4 bytes, and (2^64 - 1) / 4 is 4611686018427387903, far more than an
  // int can hold. A count of -1 is refused with the same message.
  EXPECT_FALSE(store.reserveFrameMemory(-1, VtStr()));
  EXPECT_NE(pvtest::newestMessage().find(" is 4611686018427387903, provided"), std::string::npos)
      << pvtest::newestMessage();
}

// The mapping call fails with a chosen errno; it also checks that the
// descriptor it gets is close-on-exec and remembers it.
int fakeErrno = 0;
// A plain function cannot capture anything, so the test and the fake mapping call share these
// variables.
int fakeFd = -1;
bool fakeCloexec = false;
void* failingMap(void*, size_t, int, int, int fd, off_t) {
  fakeFd = fd;
  fakeCloexec = (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
  // Set last, because the fcntl call above may change errno itself.
  errno = fakeErrno;
  return MAP_FAILED;
}

TEST_F(FrameStore, MappingErrors) {
  // Each listed error has its own text. EPERM stands for those without one: the reservation still
  // fails but reports nothing.
  const struct {
    int error;
    const char* message;
  } cases[] = {
      {EBADF, "Bad file descriptor when mapping memory."},
      {EAGAIN, "File lock or too much memory locked while mapping memory."},
      {ENOMEM, "Insufficient memory."},
      {EACCES, "Bad flags used while mapping memory."},
      {EINVAL, "Invalid parameters used while mapping memory."},
      {EPERM, nullptr},
  };
  store.renderWidth = 4;
  store.renderHeight = 4;
  // Replaced once for the whole loop. A failed reservation leaves the store usable, so the same
  // one serves every case.
  store.mapMemory = failingMap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    VtGlobalExceptionHandler().clear();
    fakeErrno = c.error;
    // Reset so that a descriptor left from the previous case cannot pass for one opened in this
    // case.
    fakeFd = -1;
    EXPECT_FALSE(store.reserveFrameMemory(3, VtStr()));
    EXPECT_EQ(store.base, nullptr);
    if (c.message)
      EXPECT_EQ(pvtest::messages(), std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(pvtest::messages().empty());
    // Proves that the fake was reached, so that the two descriptor checks below mean something.
    ASSERT_GE(fakeFd, 0);
    EXPECT_TRUE(fakeCloexec);
    // Asking for the flags of a closed descriptor fails with -1, so this shows that the store does
    // not leak it when mapping fails.
    EXPECT_EQ(fcntl(fakeFd, F_GETFD), -1);  // closed again
  }
}

TEST_F(FrameStore, FrameIndexAndPageQueries) {
  store.renderWidth = 2;
  store.renderHeight = 2;
  ASSERT_TRUE(store.reserveFrameMemory(3, VtStr()));
  // The second argument is the position in the page array, not the frame number.
  ASSERT_TRUE(store.addPage(page(1), 0));
  ASSERT_TRUE(store.addPage(page(2), 1));
  ASSERT_TRUE(store.addPage(page(5), 2));
  ASSERT_EQ(store.frameIndex.count(), 5);
  // Positions in the page array for frames 1 to 5. Frames 3 and 4 have no page and stay on
  // position 1, which holds frame 2.
  const int expected[5] = {0, 1, 1, 1, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(store.frameIndex[i], expected[i]) << i;

  int number = 0;
  EXPECT_EQ(store.firstPageIndex(&number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(store.lastPageIndex(&number), 2);
  EXPECT_EQ(number, 5);
  // These queries take a frame number and return an array position. The comparison is strict, so
  // nothing lies above 5 or below 1, and -1 says so.
  EXPECT_EQ(store.pageAbove(2), 2);
  EXPECT_EQ(store.pageAbove(5), -1);
  EXPECT_EQ(store.pageBelow(5), 1);
  EXPECT_EQ(store.pageBelow(1), -1);
  EXPECT_EQ(store.pageNumbered(2), 1);
  EXPECT_EQ(store.pageNumbered(3), -1);

  store.currentPage = 1;
  // The distance in frame numbers from the current page to its neighbour: from frame 2 it is 3
  // forward to frame 5 and 1 back to frame 1.
  EXPECT_EQ(store.frameStepInterval(true), 3);
  EXPECT_EQ(store.frameStepInterval(false), 1);
  store.currentPage = 2;
  EXPECT_EQ(store.frameStepInterval(false), 3);
  // With no neighbour on that side the step is 1 rather than 0.
  EXPECT_EQ(store.frameStepInterval(true), 1);  // on the last page
  store.currentPage = 0;
  EXPECT_EQ(store.frameStepInterval(false), 1);  // on the first page

  store.clearPages();
  EXPECT_EQ(store.pages.count(), 0);
  EXPECT_EQ(store.frameIndex.count(), 0);
  EXPECT_EQ(store.currentPage, -1);
  EXPECT_EQ(store.base, nullptr);
}

TEST_F(FrameStore, HolesAreSkipped) {
  // Files 1, 2 (failed to load) and 3: the hole keeps its place.
  ASSERT_TRUE(store.addPage(page(1), 0));
  ASSERT_TRUE(store.addPage(page(3), 2));
  ASSERT_EQ(store.pages.count(), 3);
  EXPECT_EQ(store.pages[1], nullptr);
  ASSERT_EQ(store.frameIndex.count(), 3);
  // The hole's frame number leads to the page before it, so looking up a frame between the ends
  // does not hit the null entry.
  EXPECT_EQ(store.frameIndex[1], 0);
  EXPECT_EQ(store.frameIndex[2], 2);
  EXPECT_EQ(store.pageAbove(1), 2);
  EXPECT_EQ(store.pageBelow(3), 0);
  store.currentPage = 0;
  // The step reaches across the hole, from frame 1 to frame 3.
  EXPECT_EQ(store.frameStepInterval(true), 2);
  store.currentPage = 2;
  EXPECT_EQ(store.frameStepInterval(false), 2);
  // A hole at the ends is not a first or last page.
  store.pages.append(nullptr);
  EXPECT_EQ(store.lastPageIndex(), 2);
}

TEST_F(FrameStore, AFrameSpanTooLongIsRefused) {
  VagFramePage* one = page(1);
  ASSERT_TRUE(store.addPage(one, 0));
  VagFramePage* far = page(2000000000);
  // The span is checked before anything is stored, so a refusal leaves the index and the page
  // array as they were.
  EXPECT_FALSE(store.addPage(far, 1));
  EXPECT_EQ(pvtest::newestMessage(),
            "Frames 1 to 2000000000 are too many for one flip book (at most 10000000 frame numbers).");
  EXPECT_EQ(store.frameIndex.count(), 1);
  EXPECT_EQ(store.pages.count(), 1);
  delete far;
  // Right at the bound is fine.
  VagFramePage* last = page(VaguFlipBookFrameStore::kMaxFrameSpan);
  // Both ends count: frames 1 to 10000000 are exactly the allowed number, and 10000001 is one too
  // many.
  EXPECT_TRUE(store.addPage(last, 1));
  EXPECT_EQ(store.frameIndex.count(), VaguFlipBookFrameStore::kMaxFrameSpan);

  EXPECT_TRUE(VaguFlipBookFrameStore::frameSpanAllowed(1, 10000000));
  EXPECT_FALSE(VaguFlipBookFrameStore::frameSpanAllowed(1, 10000001));
  VagFramePage* refused = page(3);
  // A negative position is refused as well.
  EXPECT_FALSE(store.addPage(refused, -1));
  delete refused;  // a refused page stays the caller's
}

TEST(FlipBookSampling, TableAndRates) {
  ASSERT_EQ(std::string(kVagFlipBookSamplings[0].label), "Every Frame");
  ASSERT_EQ(std::string(kVagFlipBookSamplings[11].resourceValue), "Sample48to24");
  VaguFlipBookFrameStore store;
  EXPECT_EQ(store.sourceRate, 60);
  EXPECT_EQ(store.targetRate, 60);
  for (const VagFlipBookSampling& s : kVagFlipBookSamplings) {
    // The method alone changes nothing; setSampleRates turns it into the two rates, so it must
    // follow every change of method.
    store.samplingMethod = s.method;
    store.setSampleRates();
    EXPECT_EQ(store.sourceRate, s.sourceRate) << s.label;
    EXPECT_EQ(store.targetRate, s.targetRate) << s.label;
  }
  EXPECT_EQ(kVagFlipBookSamplings[10].method, VAG_SAMPLE_60_TO_24);
}

TEST(FlipBookSamplingDeathTest, UnsetMethodAborts) {
  VaguFlipBookFrameStore store;
  // A new store has no method set, although its rates already read 60 and 60. Asking for the rates
  // of that state aborts.
  EXPECT_DEATH(store.setSampleRates(), "Invalid flip book sampling method\\.");
}

// The frames of 1..last that are rendered, with their images.
std::vector<std::pair<int, int>> sampled(int method, int last) {
  VaguFlipBookFrameStore store;
  store.samplingMethod = method;
  store.setSampleRates();
  std::vector<std::pair<int, int>> out;
  for (int f = 1; f <= last; ++f) {
    int image = -1;
    // The image number is used only when the frame is rendered; other frames are left out of the
    // list.
    if (store.imageForFrame(f, &image)) out.push_back({f, image});
  }
  return out;
}

TEST(FlipBookSampling, FramesToImages) {
  // No method is set here: the equal starting rates alone make each frame its own image, frame 0
  // included.
  VaguFlipBookFrameStore every;
  for (int f = 0; f <= 30; ++f) {
    int image = -1;
    EXPECT_TRUE(every.imageForFrame(f, &image)) << f;
    EXPECT_EQ(image, f);
  }
  using Frames = std::vector<std::pair<int, int>>;
  EXPECT_EQ(sampled(VAG_SAMPLE_60_TO_30, 6), (Frames{{1, 1}, {3, 2}, {5, 3}}));
  // 60 to 24 is a step of 2.5 frames, so the images fall at 1, 3.5, 6, 8.5, 11 and 13.5. Each goes
  // to the first whole frame not before it: 1, 4, 6, 9, 11, 14.
  EXPECT_EQ(sampled(VAG_SAMPLE_60_TO_24, 14), (Frames{{1, 1}, {4, 2}, {6, 3}, {9, 4}, {11, 5}, {14, 6}}));
  EXPECT_EQ(sampled(VAG_SAMPLE_EVERY, 3), (Frames{{1, 1}, {2, 2}, {3, 3}}));
}

// Answers hasTime from a list of times it refuses, and records the asks.
class RecordingResampler : public VaguFlipBookDialog_ResampleHandler {
 public:
  VagAnim* scene() override { return nullptr; }
  void setTime(float) override {}
  void render() override {}
  void finishTime() override {}
  // Exact comparison of floats is fine here: the refused times are whole numbers, which a float
  // holds exactly at this size.
  bool hasTime(float t) override {
    asked.push_back(t);
    for (float r : refused)
      if (r == t) return false;
    return true;
  }
  std::vector<float> refused;
  std::vector<float> asked;
};

TEST(FlipBookSampling, ResampleTimes) {
  VaguFlipBookFrameStore store;
  store.samplingMethod = VAG_SAMPLE_120_TO_48;
  store.setSampleRates();
  RecordingResampler handler;
  VtDArray<float> times;
  VtDArray<int> images;
  VtDArray<bool> valid;
  struct Case {
    int anchor;
    std::vector<float> times;
    std::vector<int> images;
  };
  // The step is 120 / 48 = 2.5. Image 1 sits on the anchor and times run from it both ways within
  // 1 to 10. Anchor 4 therefore gives 1.5 as image 0 and ends at 9, since 11.5 would be outside.
  const Case cases[] = {{1, {1, 3.5f, 6, 8.5f}, {1, 2, 3, 4}}, {4, {1.5f, 4, 6.5f, 9}, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    store.anchorFrame = c.anchor;
    // The output arrays are reused between calls and must be refilled, not appended to, for the
    // count to stay at 4.
    EXPECT_EQ(store.resampleTimes(1, 10, &handler, times, images, valid), 4);
    ASSERT_EQ(times.count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(times[i], c.times[size_t(i)]);
      EXPECT_EQ(images[i], c.images[size_t(i)]);
      EXPECT_TRUE(valid[i]);
    }
  }
  // Times the handler cannot draw are listed but not counted.
  handler.refused = {4, 9};
  EXPECT_EQ(store.resampleTimes(1, 10, &handler, times, images, valid), 2);
  ASSERT_EQ(valid.count(), 4);
  EXPECT_FALSE(valid[1]);
  EXPECT_FALSE(valid[3]);
}

class SilentHandler : public VaguFlipBookDialog_SceneHandler {
 public:
  void setScene(VagAnim*, void*, VgDrawingArea*) override {}
  VagAnim* scene() override { return nullptr; }
  void setFrame(int) override {}
  void render(float) override {}
  int currentFrame() override { return 0; }
  int frameCount(int first, int last) override { return last - first + 1; }
  int nextFrame(int frame) override { return frame + 1; }
  int previousFrame(int frame) override { return frame - 1; }
  bool hasFrame(int) override { return true; }
  void audioFormat(int*, int*, int*) override {}
};

TEST(FlipBookSceneHandler, NoAudioByDefault) {
  SilentHandler handler;
  int channels = 0, rate = 0, bytes = 0;
  handler.audioFormat(&channels, &rate, &bytes);
  EXPECT_EQ(channels + rate + bytes, 0);
}

TEST(FlipBookSceneHandler, DefaultHandlerOverAnAnimation) {
  VaMotion motion;
  for (int id = 3; id <= 7; ++id) motion.appendFrame(VaFrame(id, 1));
  VagAnim scene, child;
  // Only the child has a motion. The handler is given the root, so its answers about frames have
  // to come from further down the tree.
  child.setMotion(&motion);
  scene.addChild(&child);
  VaguFlipBookDialog_DefaultSceneHandler handler;
  EXPECT_EQ(handler.scene(), nullptr);
  // Without a scene there is no next frame, and the call has to cope with that.
  EXPECT_EQ(handler.nextFrame(3), -1);
  handler.setScene(&scene, nullptr, nullptr);
  EXPECT_EQ(handler.scene(), &scene);
  // The range is cut to the frames that exist: of 1 to 10 only 3 to 7 count.
  EXPECT_EQ(handler.frameCount(1, 10), 5);
  EXPECT_EQ(handler.frameCount(4, 5), 2);
  EXPECT_EQ(handler.nextFrame(7), -1);
  EXPECT_EQ(handler.nextFrame(4), 5);
  EXPECT_EQ(handler.previousFrame(3), -1);
  EXPECT_EQ(handler.previousFrame(6), 5);
  EXPECT_FALSE(handler.hasFrame(2));
  EXPECT_TRUE(handler.hasFrame(3));
  handler.setFrame(6);
  EXPECT_EQ(handler.currentFrame(), 6);
  handler.render(6.0f);  // not a scene, no area, no view: nothing to draw
  EXPECT_EQ(handler.currentFrame(), 6);
  // Setting the frame on the handler reaches the child as well.
  EXPECT_EQ(child.frame(), 6);
  // The values start at 9, so the handler has to write the zeros itself.
  int channels = 9, rate = 9, bytes = 9;
  handler.audioFormat(&channels, &rate, &bytes);
  EXPECT_EQ(channels + rate + bytes, 0);
  // The child is destroyed before the scene, being declared after it, so the link is undone while
  // both still exist.
  scene.removeChild(&child);
}

}  // namespace
