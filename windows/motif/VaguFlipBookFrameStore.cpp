/*
 * Keeps the pixels, the pages and the frame index of a flip book, and converts between scene
 * frames and image numbers. A reservation drops the old pages, then maps one region; pages made by
 * newPage take their pixels from it by moving `used` forward. addPage stores a finished page and
 * extends frameIndex, so a frame number can be turned into an array position without a search. The
 * page queries scan the array and skip null slots. The sampling functions work from the ratio of
 * sourceRate to targetRate, so setSampleRates has to follow a change of method.
 */
#include "windows/motif/VaguFlipBookFrameStore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"

// The dialog uses an entry's position as its menu button number, so reordering entries reorders
// the menu. Only the ratio of the rates matters to the arithmetic: 60 to 24 steps 2.5 scene frames
// per image, and equal rates step by 1.
const VagFlipBookSampling kVagFlipBookSamplings[12] = {
    {VAG_SAMPLE_EVERY, "Every Frame", "SampleEvery", 60, 60},
    {VAG_SAMPLE_120_TO_48, "120->48 fps", "Sample120to48", 120, 48},
    {VAG_SAMPLE_120_TO_30, "120->30 fps", "Sample120to30", 120, 30},
    {VAG_SAMPLE_120_TO_24, "120->24 fps", "Sample120to24", 120, 24},
    {VAG_SAMPLE_96_TO_48, "96->48 fps", "Sample96to48", 96, 48},
    {VAG_SAMPLE_96_TO_24, "96->24 fps", "Sample96to24", 96, 24},
    {VAG_SAMPLE_72_TO_48, "72->48 fps", "Sample72to48", 72, 48},
    {VAG_SAMPLE_72_TO_24, "72->24 fps", "Sample72to24", 72, 24},
    {VAG_SAMPLE_60_TO_48, "60->48 fps", "Sample60to48", 60, 48},
    {VAG_SAMPLE_60_TO_30, "60->30 fps", "Sample60to30", 60, 30},
    {VAG_SAMPLE_60_TO_24, "60->24 fps", "Sample60to24", 60, 24},
    {VAG_SAMPLE_48_TO_24, "48->24 fps", "Sample48to24", 48, 24},
};

VaguFlipBookFrameStore::VaguFlipBookFrameStore() : mapMemory(mmap), unmapMemory(munmap) {}

VaguFlipBookFrameStore::~VaguFlipBookFrameStore() { clearPages(); }

// ---- Frame memory ----

uint64_t VaguFlipBookFrameStore::bytesPerImage(const VtStr& path) const {
  int width = renderWidth, height = renderHeight;
  if (!path.isNull()) {
    width = height = 0;
    // The size reader starts a fresh chain: an error on it is its own.
    VgReadImageSize(path, width, height);
    if (VtGlobalExceptionHandler().hasError()) return 0;
  }
  if (width <= 0 || height <= 0) return 0;
  // Widened before multiplying, since 32768 x 32768 x 4 is 4294967296, one more than 32 bits can
  // hold.
  return uint64_t(width) * uint64_t(height) * 4;
}

// With base null, allocatePixels refuses requests until the next reservation. A repeated call does
// nothing more.
void VaguFlipBookFrameStore::unmap() {
  if (base) unmapMemory(base, size_t(length));
  base = nullptr;
  length = 0;
  used = 0;
}

bool VaguFlipBookFrameStore::reserveFrameMemory(int count, const VtStr& path) {
  // Pages live in the mapping: a new one starts without them.
  clearPages();
  errno = 0;
  // A failed size read gives 0 bytes, so an error left on the chain by
  // earlier work cannot stop a render.
  return reserveFrameMemory(count, bytesPerImage(path));
}

bool VaguFlipBookFrameStore::reserveFrameMemory(int count, uint64_t b) {
  clearPages();
  errno = 0;
  if (b == 0) return false;
  // A negative count turns into a huge unsigned number here and is then refused by the limit test
  // for b of 2 or more.
  const uint64_t n = uint64_t(int64_t(count));
  // Dividing first keeps the later product b * n from wrapping around.
  const uint64_t most = UINT64_MAX / b;
  if (n > most) {
    VtReportError("The maximum number of frames that can be rendered to memory at this resolution is %" PRIu64
                  ", provided that there is enough free memory available.",
                  most);
    return false;
  }
  used = 0;
  length = b * n;
  const int fd = open("/dev/zero", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    VtReportError("Unable to open mapped memory file.");
    length = 0;
    return false;
  }
  void* mapped = mapMemory(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  // Saved before close, which may change errno. Closing the descriptor does not end the mapping.
  const int mapError = errno;
  close(fd);
  if (mapped != MAP_FAILED) {
    base = static_cast<char*>(mapped);
    // Set on success alone; a failed reservation leaves both values as they were.
    frameBytes = b;
    frameCapacity = count;
    return true;
  }
  switch (mapError) {
    case EBADF:
      VtReportError("Bad file descriptor when mapping memory.");
      break;
    case EAGAIN:
      VtReportError("File lock or too much memory locked while mapping memory.");
      break;
    case ENOMEM:
      VtReportError("Insufficient memory.");
      break;
    case EACCES:
      VtReportError("Bad flags used while mapping memory.");
      break;
    case EINVAL:
      VtReportError("Invalid parameters used while mapping memory.");
      break;
    default:
      break;
  }
  base = nullptr;
  length = 0;
  return false;
}

// Hands out the mapping from front to back and takes nothing back before unmap. The division
// avoids overflow for a huge count: with length 400 and used 100, 75 pixels fit and 76 give null.
uint32_t* VaguFlipBookFrameStore::allocatePixels(size_t count) {
  if (!base || used > length) return nullptr;
  if (uint64_t(count) > (length - used) / 4) return nullptr;
  uint32_t* p = reinterpret_cast<uint32_t*>(base + used);
  used += uint64_t(count) * 4;
  return p;
}

uint32_t* VaguFlipBookFrameStore::pageAllocator(size_t count, void* store) {
  return static_cast<VaguFlipBookFrameStore*>(store)->allocatePixels(count);
}

VagFramePage* VaguFlipBookFrameStore::newPage() {
  VagFramePage* page = new VagFramePage;
  page->setCallbacks(pageAllocator, VagFramePage::releasePixels, this);
  return page;
}

// ---- Pages ----

void VaguFlipBookFrameStore::clearPages() {
  // Deleting a null slot does nothing, so gaps need no test. The pages go before unmap because
  // their pixels lie in the mapping.
  for (int i = 0; i < pages.count(); ++i) delete pages[i];
  pages.clear();
  frameIndex.clear();
  currentPage = -1;
  renderingPage = nullptr;
  unmap();
}

namespace {

void reportSpan(int64_t first, int64_t last) {
  VtReportError("Frames %" PRId64 " to %" PRId64 " are too many for one flip book (at most %" PRId64
                " frame numbers).",
                first, last, VaguFlipBookFrameStore::kMaxFrameSpan);
}

}  // namespace

bool VaguFlipBookFrameStore::frameSpanAllowed(int64_t first, int64_t last) {
  // Both ends count, so 1 to 10000000 passes and 0 to 10000000 is refused. The 64-bit arguments
  // keep the difference of two extreme ints from overflowing.
  if (last - first + 1 <= kMaxFrameSpan) return true;
  reportSpan(first, last);
  return false;
}

bool VaguFlipBookFrameStore::addPage(VagFramePage* page, int position) {
  if (!page || position < 0) {
    VtReportError("Invalid flip book page position %d.", position);
    return false;
  }
  // The nearest page before the position; the numbers between its number
  // and the new page's point at it.
  int q = (position < pages.count() ? position : pages.count()) - 1;
  while (q >= 0 && !pages[q]) --q;
  // With frame 1 at position 0 and frame 4 arriving at position 1, the gap is 2: numbers 2 and 3
  // get position 0, and the index becomes 0, 0, 0, 1. A number at or below the previous page's
  // leaves no gap.
  int64_t gap = 0;
  if (q >= 0) {
    const int64_t e = int64_t(pages[q]->frame) + 1, n = page->frame;
    gap = n > e ? n - e : 0;
    if (int64_t(frameIndex.count()) + gap + 1 > kMaxFrameSpan) {
      int first = 0;
      firstPageIndex(&first);
      reportSpan(first, n);
      return false;
    }
  }
  if (gap > 0) frameIndex.setCount(frameIndex.count() + int(gap), q);
  frameIndex.append(position);
  // Skipped positions become null slots, which is why the queries test each slot.
  if (position >= pages.count()) pages.setCount(position + 1, nullptr);
  // From here on clearPages deletes the page. After a false return it still belongs to the caller.
  pages[position] = page;
  return true;
}

int VaguFlipBookFrameStore::firstPageIndex(int* number) const {
  for (int i = 0; i < pages.count(); ++i)
    if (pages[i]) {
      if (number) *number = pages[i]->frame;
      return i;
    }
  return -1;
}

int VaguFlipBookFrameStore::lastPageIndex(int* number) const {
  for (int i = pages.count() - 1; i >= 0; --i)
    if (pages[i]) {
      if (number) *number = pages[i]->frame;
      return i;
    }
  return -1;
}

// Takes the first match in array order, which is the nearest higher number as long as pages are
// stored by ascending frame.
int VaguFlipBookFrameStore::pageAbove(int number) const {
  for (int i = 0; i < pages.count(); ++i)
    if (pages[i] && pages[i]->frame > number) return i;
  return -1;
}

int VaguFlipBookFrameStore::pageBelow(int number) const {
  for (int i = pages.count() - 1; i >= 0; --i)
    if (pages[i] && pages[i]->frame < number) return i;
  return -1;
}

int VaguFlipBookFrameStore::pageNumbered(int number) const {
  for (int i = 0; i < pages.count(); ++i)
    if (pages[i] && pages[i]->frame == number) return i;
  return -1;
}

int VaguFlipBookFrameStore::frameStepInterval(bool forward) const {
  // With pages 1, 4 and 9, standing on 4 gives 5 forward and 3 backward. Past either end, or
  // without a current page, the step is 1.
  if (currentPage < 0 || currentPage >= pages.count() || !pages[currentPage]) return 1;
  const int here = pages[currentPage]->frame;
  if (forward && currentPage != lastPageIndex()) {
    for (int i = currentPage + 1; i < pages.count(); ++i)
      if (pages[i]) return pages[i]->frame - here;
  } else if (!forward && currentPage != firstPageIndex()) {
    for (int i = currentPage - 1; i >= 0; --i)
      if (pages[i]) return here - pages[i]->frame;
  }
  return 1;
}

// ---- Sampling ----

bool VaguFlipBookFrameStore::imageForFrame(int frame, int* image) const {
  // Converts the frame to its nearest image and back, and accepts it if it returns to itself. For
  // 60 to 24, frame 6 gives image 3 and comes back as 6; frame 5 also gives image 3 and is
  // refused. The image number is written in both cases.
  const float r = float(sourceRate) / float(targetRate);
  const float q = float(frame - 1) / r;
  const int n = int(double(q) + 1.5);
  if (image) *image = n;
  const float back = float(n - 1) * r;
  const int g = int(double(back) + 1.5);
  return frame == g;
}

void VaguFlipBookFrameStore::setSampleRates() {
  for (const VagFlipBookSampling& s : kVagFlipBookSamplings)
    if (s.method == samplingMethod) {
      sourceRate = s.sourceRate;
      targetRate = s.targetRate;
      return;
    }
  fprintf(stderr, "Invalid flip book sampling method.\n");
  abort();
}

int VaguFlipBookFrameStore::resampleTimes(int first, int last, VaguFlipBookDialog_ResampleHandler* handler,
                                          VtDArray<float>& times, VtDArray<int>& images,
                                          VtDArray<bool>& valid) const {
  times.clear();
  images.clear();
  valid.clear();
  const float r = float(sourceRate) / float(targetRate);
  const float a = float(anchorFrame);
  const float q = float(first - anchorFrame) / r;
  // Rounds down rather than toward zero, so a range that begins before the anchor does not start
  // one image late. Such images are numbered 0 and below.
  int k = int(std::floor(q + 1.0f));
  int count = 0;
  // Each time is computed from k, so rounding errors do not add up. For 60 to 24 with anchor 1 and
  // range 5 to 10, k starts at 2; 3.5 is skipped, 6 and 8.5 are kept as images 3 and 4, and 11
  // ends the loop.
  for (float t = float(k - 1) * r + a; t <= float(last); t = float(k - 1) * r + a) {
    if (t >= float(first)) {
      // Without a handler the times are still listed, marked invalid, and the count is 0.
      const bool ok = handler && handler->hasTime(t);
      times.append(t);
      images.append(k);
      valid.append(ok);
      if (ok) ++count;
    }
    ++k;
  }
  return count;
}
