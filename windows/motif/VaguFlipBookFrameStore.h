#pragma once
// What the flip book keeps in memory, without a display: one private
// mapping of /dev/zero from which the pixels of every page are carved, the
// page array with its frame index, the sampling of scene frames into image
// numbers, and the page queries of the player. The flip-book dialog holds
// one and forwards to it under the same names.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "graphics/VgRect.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VaguFlipBookDialog_ResampleHandler;

// Sampling methods; 0 is "not set".
enum VagFlipBookSamplingMethod {
  VAG_SAMPLE_UNSET = 0,
  VAG_SAMPLE_EVERY = 1,
  VAG_SAMPLE_120_TO_48,
  VAG_SAMPLE_120_TO_30,
  VAG_SAMPLE_120_TO_24,
  VAG_SAMPLE_96_TO_48,
  VAG_SAMPLE_96_TO_24,
  VAG_SAMPLE_72_TO_48,
  VAG_SAMPLE_72_TO_24,
  VAG_SAMPLE_60_TO_48,
  VAG_SAMPLE_60_TO_30,
  VAG_SAMPLE_60_TO_24,
  VAG_SAMPLE_48_TO_24,
};

// Output types of the flip book.
enum { VAG_OUTPUT_RGB = 1, VAG_OUTPUT_JPEG = 2, VAG_OUTPUT_PPM = 3, VAG_OUTPUT_QUICKTIME = 4 };

// One entry of the dialog's sampling option menu, in menu order.
struct VagFlipBookSampling {
  int method;
  const char* label;
  const char* resourceValue;
  int sourceRate;
  int targetRate;
};
extern const VagFlipBookSampling kVagFlipBookSamplings[12];

class VaguFlipBookFrameStore {
 public:
  // Frame numbers one flip book may span (the frame index holds one int per
  // number): 10,000,000, 40 MB of index.
  static constexpr int64_t kMaxFrameSpan = 10000000;

  VaguFlipBookFrameStore();
  VaguFlipBookFrameStore(const VaguFlipBookFrameStore&) = delete;
  VaguFlipBookFrameStore& operator=(const VaguFlipBookFrameStore&) = delete;
  virtual ~VaguFlipBookFrameStore();

  // ---- Frame memory ----
  // Bytes of one image: of the image file at path, or of the render size
  // for a null path; 0 when the size read leaves an error.
  uint64_t bytesPerImage(const VtStr& path) const;
  // Maps memory for count images of bytesPerImage(path) bytes; the pages
  // and any earlier mapping are dropped first.
  bool reserveFrameMemory(int count, const VtStr& path);
  // The same for images of b bytes whose size the caller has read.
  bool reserveFrameMemory(int count, uint64_t b);
  // Pixels for a page: count pixels of the mapping, or null when they do
  // not fit into what is left.
  uint32_t* allocatePixels(size_t count);
  // The allocation function in the shape the pages take.
  static uint32_t* pageAllocator(size_t count, void* store);
  // A new page set up to take its pixels from this store; frame -1.
  VagFramePage* newPage();

  // ---- Pages ----
  void clearPages();
  // Stores the page at position and extends the frame index over the gap
  // from the page before it. False, with an error and nothing stored, for a
  // negative position or a gap that would take the index past
  // kMaxFrameSpan numbers.
  bool addPage(VagFramePage* page, int position);
  // Whether an index from first to last number stays within kMaxFrameSpan;
  // reports an error when not. For the loops that size the index beforehand.
  static bool frameSpanAllowed(int64_t first, int64_t last);

  // Page queries over the non-null pages: an index, -1 when none.
  int firstPageIndex(int* number = nullptr) const;
  int lastPageIndex(int* number = nullptr) const;
  int pageAbove(int number) const;
  int pageBelow(int number) const;
  int pageNumbered(int number) const;
  // Frame periods one step of the player takes from the current page.
  int frameStepInterval(bool forward) const;

  // ---- Sampling ----
  // Whether scene frame f is rendered, and as which image.
  bool imageForFrame(int frame, int* image) const;
  // The rates of samplingMethod; 0 is a programming error and aborts.
  void setSampleRates();
  // Times from the anchor frame at the source-to-target step within
  // [first, last], their image numbers and the handler's validity; returns
  // how many are valid.
  int resampleTimes(int first, int last, VaguFlipBookDialog_ResampleHandler* handler, VtDArray<float>& times,
                    VtDArray<int>& images, VtDArray<bool>& valid) const;

  // ---- Flip books on disk (VaguFlipBookFiles.cpp) ----
  // Pages larger than this on a side are refused before any mapping.
  static const int kMaxImageSide = 16384;
  // dir/0012.rgb; a negative number is written 0012-. The pattern form puts
  // the number in place of the pattern's '#' (never a format string).
  static VtStr imageFileName(const VtStr& dir, int number, int outputType);
  static VtStr imageFileName(const VtStr& dir, const VtStr& pattern, int number);
  // The VgWriteImage kind of RGB, JPEG and PPM; QuickTime aborts.
  static int imageFormat(int outputType);
  // One '#', no '/', and "." + extension at the end (any case) unless the
  // extension is empty; the reason in message when not.
  static bool checkFilePattern(VtStr& message, const VtStr& pattern, const VtStr& extension);
  // Loads the "#.rgb" files of dir numbered first to last into pages of
  // one reservation sized by the first file. Files that cannot be read,
  // that are not regular files, or that differ in size from the first are
  // left out and listed in failed (and in the warning "Unable to
  // load/allocate the following frame(s):\n"). Returns the pages loaded;
  // 0 with an error when the files cannot be reserved for.
  // beforeFile, when given, runs before each file with its number; false
  // stops the load there, keeping the pages read so far.
  int loadFlipBookFiles(const VtStr& dir, int first, int last, VtDArray<int>& failed,
                        const std::function<bool(int number)>& beforeFile = nullptr);
  // Whether images may be written under path: a missing folder is made (one
  // level), existing images of renderFirst..renderLast need ask's yes. The
  // reason for a refusal is in message.
  static bool checkOutputPath(const VtStr& path, int outputType, int renderFirst, int renderLast,
                              const std::function<bool(const VtStr& question)>& ask, VtStr& message);
  // Writes the page as an image file; a number of 0 or less is the page's
  // own. False with "Could not save the flip book." after the writer's
  // message.
  static bool savePage(const VagFramePage& page, const VtStr& dir, const VtStr& pattern, int number,
                       int outputType, int quality);

  // ---- Frame memory state ----
  char* base = nullptr;
  uint64_t length = 0;
  uint64_t used = 0;
  uint64_t frameBytes = 0;
  int frameCapacity = 0;
  // The size rendered images have (the dialog's render size).
  int renderWidth = 0;
  int renderHeight = 0;

  // ---- Pages ----
  VtDArray<VagFramePage*> pages;
  int currentPage = -1;
  VagFramePage* renderingPage = nullptr;
  VtDArray<int> frameIndex;

  // ---- Sampling ----
  int samplingMethod = VAG_SAMPLE_UNSET;
  int sourceRate = 60;
  int targetRate = 60;
  int anchorFrame = 1;

  // The mapping calls, replaceable by tests.
  void* (*mapMemory)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  int (*unmapMemory)(void* address, size_t length);

 private:
  void unmap();
};
