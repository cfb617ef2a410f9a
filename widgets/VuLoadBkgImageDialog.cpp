/*
 * Runs the choice between one background image and a numbered sequence, with the fields read and
 * written through virtual methods. An edited template or range goes to countFrames, which looks up
 * the frame files on disk, and then to showCount, which writes the adjusted start, end and step
 * back beside the total. The two toggles are kept exclusive by hand, each handler setting the
 * other one. validate checks the fields alone and does not look for frames.
 */
#include "widgets/VuLoadBkgImageDialog.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtFrameFiles.h"
#include "toolkit/VtPath.h"

// The frames must be in ascending order, since the first and last serve as limits and the search
// is binary. Frames 1, 3, 5, 8 with start 0, end 0 and step 2 give start 1, end 8 and a count of
// 3: frame 8 lies 7 after the start and is off the grid.
int VuCountFramesOnGrid(const int* frames, int n, int* start, int* end, int* step) {
  if (n <= 0) {
    *start = *end = *step = 0;
    return 0;
  }
  if (*start < 1) *start = frames[0];
  if (*end < 1) *end = frames[n - 1];
  if (*step < 1) *step = 1;
  // No frame at or after start: the last; none at or before end: the first.
  if (frames[n - 1] < *start) *start = frames[n - 1];
  if (frames[0] > *end) *end = frames[0];
  // The swap comes after both ends are fitted to the files: with frames 1 to 10, start 20 and end
  // 5 first become 10 and 5, then 5 and 10.
  if (*start > *end) std::swap(*start, *end);
  // Over the frames found, in 64 bits: a frame near INT_MAX neither
  // overflows start + k x step nor makes this wait.
  int count = 0;
  const int64_t s = *start, e = *end, d = *step;
  for (const int* f = std::lower_bound(frames, frames + n, *start); f != frames + n && *f <= e; ++f)
    if ((int64_t(*f) - s) % d == 0) ++count;
  return count;
}

bool VuLoadBkgImageDialog::templateHasOneHash(int field) {
  const int hashes = fileTemplate().count('#');
  if (hashes == 0) {
    showError(field, "The file template does not contain a #.");
    return false;
  }
  if (hashes > 1) {
    showError(field, "The file template contains more than one #.");
    return false;
  }
  return true;
}

// Values below 1 passed in start, end or step are filled in from the files found. After a template
// error the three are left as they were.
int VuLoadBkgImageDialog::countFrames(int field, int* start, int* end, int* step) {
  if (!templateHasOneHash(field)) return -1;
  VtDArray<VtStr> names;
  VtDArray<int> frames;
  VtFindFrameFiles(directory().chars(), fileTemplate().chars(), -1, -1, 1, &names, &frames);
  return VuCountFramesOnGrid(frames.begin(), frames.count(), start, end, step);
}

void VuLoadBkgImageDialog::showCount(int start, int end, int step, int count) {
  if (count < 0) {
    setStart(0);
    setEnd(0);
    setStep(1);
    setTotal(0);
    return;
  }
  setStart(start);
  setEnd(end);
  setStep(step);
  setTotal(count);
}

void VuLoadBkgImageDialog::templateEntered() {
  // All three are below 1, so a new template takes its range from the first and last frame found,
  // with step 1.
  int start = -1, end = -1, step = -1;
  const int n = countFrames(TemplateField, &start, &end, &step);
  showCount(start, end, step, n);
}

void VuLoadBkgImageDialog::rangeEntered() {
  int start = 0, end = 0, step = 0;
  // The first field that fails ends the chain, and nothing is written back to the dialog.
  if (!getStart(&start, 1, true) || !getEnd(&end, 1, true) || !getStep(&step, 1, true)) return;
  const int n = countFrames(StartField, &start, &end, &step);
  showCount(start, end, step, n);
}

bool VuLoadBkgImageDialog::validate() {
  const VtStr path = filePath();
  if (path.isNull() || path.isEmpty()) {
    showError(DialogField, "Select a background image file.");
    return false;
  }
  if (isSingleImage()) return true;
  int v = 0;
  // The getters are called for their checks; the value read is dropped.
  if (!getStart(&v, 1, true) || !getEnd(&v, 1, true) || !getStep(&v, 1, true)) return false;
  return templateHasOneHash(DialogField);
}

void VuLoadBkgImageDialog::reset() {
  setFilePath(VtStr());
  setBrowseDirectory(VtFlipbookDir());
  // The one setSingle call here that asks for notification; the others change the toggle silently.
  if (!numberedOnly && isNumberedSet()) setSingle(true, true);
  showLowerForm(false);
}

void VuLoadBkgImageDialog::setSingleImage(const VtStr& path) {
  setFilePath(path);
  showLowerForm(true);
}

void VuLoadBkgImageDialog::setNumberedImages(const VtStr& dir, const VtStr& tmpl, int first, int last,
                                             int step) {
  if (dir.isNull()) {
    reset();
    return;
  }
  setFilePath(dir + "/" + tmpl);
  setDirectory(dir);
  setFileTemplate(tmpl);
  setStart(std::min(first, last));
  setEnd(std::max(first, last));
  setStep(step);
  showLowerForm(true);
  // Must come last: it reads back the fields just set, fits them to the frames on disk and fills
  // in the total.
  rangeEntered();
}

void VuLoadBkgImageDialog::selectSingle() {
  setSingle(true, false);
  setNumbered(false);
  showNumberedForm(false);
}

void VuLoadBkgImageDialog::selectNumbered() {
  setNumbered(true);
  setSingle(false, false);
  showNumberedForm(true);
  rangeEntered();
}

void VuLoadBkgImageDialog::singleToggled() {
  if (isSingleSet()) {
    showNumberedForm(false);
    setNumbered(false);
  } else {
    setSingle(true, false);  // one choice stays on
  }
}

void VuLoadBkgImageDialog::numberedToggled() {
  if (isNumberedSet()) {
    useFileAsTemplate();
    showNumberedForm(true);
    setSingle(false, false);
  } else {
    setNumbered(true);
  }
}

void VuLoadBkgImageDialog::fileChosen() {
  showLowerForm(true);
  if (numberedOnly || isNumberedSet()) useFileAsTemplate();
}

void VuLoadBkgImageDialog::useFileAsTemplate() {
  const VtStr path = filePath();
  setDirectory(VtDirName(path));
  setFileTemplate(VtBaseName(path));
  // Zero start and end stand for a range not known yet. No files are counted at this point, so the
  // total is cleared instead of set.
  setStart(0);
  setEnd(0);
  setStep(1);
  clearTotal();
}
