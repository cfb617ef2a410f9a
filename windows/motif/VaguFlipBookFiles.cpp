// Flip books on disk: the names of their image files, the check of an
// output folder, writing a page, and loading a folder of numbered SGI
// images into the frame store.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtFrameFiles.h"
#include "toolkit/VtPath.h"
#include "windows/motif/VaguFlipBookFrameStore.h"

namespace {

// Makes a folder name ready for a file name to be appended: "out" becomes "out/", "out/" stays,
// and a null or empty name becomes the root "/".
VtStr withSlash(const VtStr& dir) {
  if (dir.isNull() || dir.isEmpty()) return VtStr("/");
  const char* s = dir.chars();
  return s[strlen(s) - 1] == '/' ? dir : dir + "/";
}

// At least four digits, with the minus sign behind: 7 gives "0007", 12345 gives "12345" and -5
// gives "0005-". The number is widened before it is negated, because the smallest int has no
// positive counterpart in an int.
VtStr numberText(int number) {
  char text[32];
  if (number >= 0)
    snprintf(text, sizeof text, "%04d", number);
  else
    snprintf(text, sizeof text, "%04lld-", -static_cast<long long>(number));
  return VtStr(text);
}

const char* extensionOf(int outputType) {
  switch (outputType) {
    case VAG_OUTPUT_RGB:
      return "rgb";
    case VAG_OUTPUT_JPEG:
      return "jpg";
    case VAG_OUTPUT_PPM:
      return "ppm";
    // Other types get an empty extension, so their file name ends in a dot; imageFormat aborts on
    // them instead.
    default:
      return "";
  }
}

bool isRegularFile(const VtStr& path) {
  struct stat st;
  // Links are followed, so a link to an ordinary file passes; folders, pipes and devices do not.
  return stat(path.chars(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

VtStr VaguFlipBookFrameStore::imageFileName(const VtStr& dir, int number, int outputType) {
  return withSlash(dir) + numberText(number) + "." + extensionOf(outputType);
}

// The number takes the place of the first '#': "shot#.rgb" with 12 gives "shot0012.rgb". Without a
// '#' it goes at the end, and a null pattern leaves the number alone as the name.
VtStr VaguFlipBookFrameStore::imageFileName(const VtStr& dir, const VtStr& pattern, int number) {
  const std::string p = pattern.isNull() ? std::string() : std::string(pattern.chars());
  const size_t hash = p.find('#');
  const std::string before = hash == std::string::npos ? p : p.substr(0, hash);
  const std::string after = hash == std::string::npos ? std::string() : p.substr(hash + 1);
  return withSlash(dir) + VtStr(before.c_str()) + numberText(number) + VtStr(after.c_str());
}

int VaguFlipBookFrameStore::imageFormat(int outputType) {
  switch (outputType) {
    case VAG_OUTPUT_RGB:
      return VG_IMAGE_SGI;
    case VAG_OUTPUT_JPEG:
      return VG_IMAGE_JPEG;
    case VAG_OUTPUT_PPM:
      return VG_IMAGE_PPM;
    default:
      break;
  }
  fprintf(stderr, "Invalid image format.\n");
  // Ends the program, so callers must pass one of the three image types above.
  abort();
}

bool VaguFlipBookFrameStore::checkFilePattern(VtStr& message, const VtStr& pattern, const VtStr& extension) {
  const std::string p = pattern.isNull() ? std::string() : std::string(pattern.chars());
  const size_t hash = p.find('#');
  // The second search starts behind the first hit, so both no '#' and more than one are refused.
  if (hash == std::string::npos || p.find('#', hash + 1) != std::string::npos) {
    message = "There must be one '#' character in the file pattern.";
    return false;
  }
  if (p.find('/') != std::string::npos) {
    message.format("The file pattern cannot contain the '%c' character.", '/');
    return false;
  }
  // Without an expected extension, any ending will do.
  if (extension.isNull() || extension.isEmpty()) return true;
  const std::string tail = std::string(".") + extension.chars();
  // The length is compared first; otherwise the pointer to the tail could start before the text.
  // Case is ignored: "a#.RGB" passes for "rgb".
  if (p.size() < tail.size() || strcasecmp(p.c_str() + p.size() - tail.size(), tail.c_str()) != 0) {
    message.format("Expecting \"%s\" at the end of the file pattern.", tail.c_str());
    return false;
  }
  return true;
}

// Returns true when rendering may go ahead. A refusal found here fills in the message; when the
// user declines to overwrite, the message is left alone, as there is nothing more to report.
bool VaguFlipBookFrameStore::checkOutputPath(const VtStr& path, int outputType, int renderFirst,
                                             int renderLast,
                                             const std::function<bool(const VtStr& question)>& ask,
                                             VtStr& message) {
  // This type is accepted without looking at the path, since the checks below are about a folder
  // of images.
  if (outputType == VAG_OUTPUT_QUICKTIME) return true;
  if (path.isNull() || path.isEmpty()) {
    message = "Select/Enter a directory name.";
    return false;
  }
  if (!VtFileExists(path.chars())) {
    const VtStr dir = withSlash(path);
    // One level, by the system call itself: no shell sees the name.
    mkdir(dir.chars(), 0777);
    // The folder's presence decides, not the result of mkdir, so one that another program has just
    // made is accepted too.
    if (VtIsDirectory(dir.chars())) return true;
    message = "Cannot create selected directory.  Check permissions.";
    return false;
  }
  if (!VtIsDirectory(path.chars())) {
    message = "Cannot create selected directory, because there is an existing file with that name.";
    return false;
  }
  const VtStr dir = withSlash(path);
  if (access(dir.chars(), W_OK) != 0) {
    message = "You do not sufficient privilages to create files in the selected directory.";
    return false;
  }
  for (int n = renderFirst; n <= renderLast; ++n) {
    if (!VtFileExists(imageFileName(dir, n, outputType).chars())) continue;
    VtStr question;
    question.format("Overwrite frames %d - %d of the selected flip book?", renderFirst, renderLast);
    // The first existing file settles it: the user is asked once for the whole range, and the
    // answer is the result.
    return ask(question);
  }
  return true;
}

bool VaguFlipBookFrameStore::savePage(const VagFramePage& page, const VtStr& dir, const VtStr& pattern,
                                      int number, int outputType, int quality) {
  // Zero or a negative number means the page's own frame number.
  const int n = number <= 0 ? page.frame : number;
  const VtStr name = pattern.isNull() || pattern.isEmpty() ? imageFileName(dir, n, outputType)
                                                           : imageFileName(dir, pattern, n);
  const int format = imageFormat(outputType);
  // Success is judged by the errors added after this mark, so it must be taken before the write;
  // older errors do not count against this page.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const_cast<VagFramePage&>(page).writeImage(name, format, quality);
  if (!VtErrorAddedSince(mark)) return true;
  VtReportError("Could not save the flip book.");
  return false;
}

// Replaces the stored pages with the files found in the range and returns how many loaded. The
// numbers of unreadable frames go to failed. The old pages are dropped first, so a return of 0
// leaves no earlier flip book behind.
int VaguFlipBookFrameStore::loadFlipBookFiles(const VtStr& dir, int first, int last, VtDArray<int>& failed,
                                              const std::function<bool(int number)>& beforeFile) {
  clearPages();
  failed.clear();
  if (!frameSpanAllowed(first, last)) return 0;
  const VtStr folder = withSlash(dir);
  VtDArray<VtStr> names;
  VtDArray<int> numbers;
  const int count = VtFindFrameFiles(folder.chars(), "#.rgb", first, last, 1, &names, &numbers);
  if (count <= 0) return 0;

  // The reservation takes the first file's size: refuse a header that
  // claims more than a page can be before anything is mapped.
  const VtStr firstPath = folder + names[0];
  // The first file's size binds the whole book: later files of another size count as failed. At
  // four bytes a pixel, 640 x 480 reserves 1,228,800 bytes per page, multiplied in 64 bits to
  // avoid overflow.
  int width = 0, height = 0;
  VgReadImageSize(firstPath, width, height);
  if (VtGlobalExceptionHandler().hasError()) return 0;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    VtReportError("The image \"%s\" is %d x %d pixels; a flip book page is at most %d x %d.",
                  firstPath.chars(), width, height, kMaxImageSide, kMaxImageSide);
    return 0;
  }
  // The size just read sizes the reservation: the file is not read twice.
  if (!reserveFrameMemory(count, uint64_t(width) * uint64_t(height) * 4)) {
    clearPages();
    return 0;
  }
  // One empty slot per file, so that slot j, names[j] and numbers[j] belong together.
  pages.setCount(count, nullptr);
  for (int j = 0; j < count; ++j) {
    // A false from the callback stops the loading. Pages already loaded stay, the slots not
    // reached are cut off, and their frames are not listed as failed.
    if (beforeFile && !beforeFile(numbers[j])) {
      pages.setCount(j);
      break;
    }
    const VtStr path = folder + names[j];
    bool ok = isRegularFile(path);
    // Stays null when the path is not a regular file; the cleanup below may then delete it without
    // harm.
    VagFramePage* page = nullptr;
    if (ok) {
      page = newPage();
      page->frame = numbers[j];
      const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
      ok = page->readImage(path) && !VtErrorAddedSince(mark) && page->width() == width &&
           page->height() == height;
    }
    // The test of ok comes first, so addPage sees only a page that was read completely and has the
    // common size.
    if (!ok || !addPage(page, j)) {
      failed.append(numbers[j]);
      // One bad file does not end the loading. Its errors are cleared here and reported together
      // in a single warning after the loop.
      VtGlobalExceptionHandler().clear();
      delete page;
      // The slot must not keep a pointer to the page just deleted.
      pages[j] = nullptr;
    }
  }
  // Only empty slots at the end are trimmed; gaps inside stay, to keep the order. If the second
  // and fourth of four files fail, three slots remain and the result is 2.
  int live = pages.count();
  while (live > 0 && !pages[live - 1]) --live;
  pages.setCount(live);
  if (failed.count() > 0) {
    VtStr text("Unable to load/allocate the following frame(s):\n");
    for (int n : failed) {
      // Room for the longest int, 11 characters with its sign, plus the blank and the terminator.
      char number[16];
      snprintf(number, sizeof number, "%d ", n);
      text += number;
    }
    VtReportWarningStr(text);
  }
  int loaded = 0;
  for (int i = 0; i < pages.count(); ++i) loaded += pages[i] ? 1 : 0;
  return loaded;
}
