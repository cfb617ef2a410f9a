// The controller's frame images: which file, channel or movie frame a frame
// of a camera set shows, the image lists of image-sequence and raw-data
// sets, and the transforms (field, rotation, power-of-two scale) with which
// a loaded image becomes the current set's background image.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/FrameLoad.h"
#include "app/MainWindow.h"
#include "media/VgImageFile.h"
#include "media/VgPixelImage.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtFrameFiles.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"
#include "tracking/PackedImage.h"

namespace {

// Negative sizes are ruled out first, since the conversion to unsigned would turn them into huge
// numbers. The product is formed in 64 bits because in 32 bits 65536 by 65536 would wrap to 0 and
// pass.
bool fits(int width, int height) {
  return width >= 0 && height >= 0 && uint64_t(width) * uint64_t(height) <= MainWindow::Impl::kMaxImageWords;
}

}  // namespace

void MainWindow::Impl::_sourceFrame(int frameId, int& source, int& fieldMode) const {
  _sourceFrameOf(cameraSets.current, frameId, source, fieldMode);
}

// The set must not be null. A deinterlaced set shows two frames, one per field, for each source
// frame.
void MainWindow::Impl::_sourceFrameOf(const CameraSet* set, int frameId, int& source, int& fieldMode) const {
  if (!set->deinterlace) {
    source = frameId;
    fieldMode = 1;
    return;
  }
  // Frames 5 and 6 both come from source frame 3. With a field dominance of 1 the odd frame gets
  // mode 2 and the even one mode 3; with any other dominance it is the reverse.
  source = (frameId - 1) / 2 + 1;
  const bool odd = frameId % 2 != 0;
  fieldMode = (odd && set->fieldDominance == 1) || (!odd && set->fieldDominance != 1) ? 2 : 3;
}

int MainWindow::Impl::_loadFrameImage(int frameId, bool temporary, CameraSet* set, int camera) {
  // A redraw of the 2-D view would load the current frame's image back over
  // a temporary one before its caller drew it, and draw into the view from
  // inside the caller's own drawing.
  const bool wasTemporary = loadingTemporaryImage;
  loadingTemporaryImage = temporary;
  int result = 0;
  // Frame 0 or held pictures clear the background without consulting the source, so this also
  // works when the set is not to be read.
  if (frameId == 0 || picturesHeld) {
    _setBackgroundImage(nullptr, 0, 0, 0, false, FrameImageTransform(), true);
  } else {
    // Remembers the newest error entry, so that only what this load adds is printed or collected,
    // not older errors.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    const FrameLoadJob job = _frameLoadJob(frameId, set, camera);
    bool loaded = false;
    // A frame the source has but that could not be read, as opposed to a
    // frame without image.
    bool failed = false;
    switch (job.source) {
      case FrameLoadJob::kLocalChannel:
      case FrameLoadJob::kHostChannel:
      case FrameLoadJob::kUnlistedChannel:
        loaded = loadChannelImage(_channelName(set, camera), job.frame, job.transform);
        result = loaded;
        failed = !loaded;
        break;
      case FrameLoadJob::kMovie:
        loaded = loadMovieImage(set, job.frame, job.transform);
        result = loaded;
        // A frame number outside the movie is simply a frame without image. Only one within its
        // length counts as a failed read.
        failed = !loaded && set->movie && set->movieFrameCount && job.frame >= 1 &&
                 job.frame <= set->movieFrameCount(set->movie);
        break;
      case FrameLoadJob::kImageFile:
        result = loadImageFile(job.path.c_str(), job.transform);
        // With a collector present the entries are left for the call to it below, which takes
        // them; otherwise they are printed here.
        if (!frameFailures) VtPrintExceptionsSince(mark);
        loaded = result != 0;
        failed = !loaded;
        break;
      case FrameLoadJob::kNone:
        break;
    }
    if (failed && frameFailures)
      frameFailures->add(_cameraLabel(set, camera), frameId, VtGlobalExceptionHandler().takeSince(mark));
    if (!loaded) {
      result = 0;
      // Leaves no pixels but keeps the set's nominal size, so the view retains its proportions
      // when a frame has no image.
      _setBackgroundImage(nullptr, set->imageWidth, set->imageHeight, 0, false, job.transform, true);
    }
  }
  frameImageShown = !temporary;
  // Restores the earlier value rather than false, so that a load nested within a temporary one
  // does not end the outer one's state.
  loadingTemporaryImage = wasTemporary;
  return result;
}

FrameLoadJob MainWindow::Impl::_frameLoadJob(int frameId, const CameraSet* set, int camera) const {
  FrameLoadJob job;
  if (frameId == 0) return job;
  // The offset applies to frame ids, before a deinterlaced set halves
  // them, as the set's frame range counts it: every frame of the range
  // then names a source frame of the source's range.
  int source = 0, fieldMode = 1;
  // With an offset of 10, frame 15 of a deinterlaced set becomes 5 and then source frame 3.
  // Halving first would count the offset in source frames.
  _sourceFrameOf(set, frameId - set->imageFrameOffset, source, fieldMode);
  switch (set->kind) {
    case kCameraSetTake:
      // Channel frames count from 0, so source frame 1 is asked for as 0; the movie case passes
      // the number unchanged.
      job = FrameLoadJob::takeChannel(set->take, _channelName(set, camera), source - 1);
      break;
    case kCameraSetMovie:
      job = FrameLoadJob::movieFrame(set->movie, source);
      break;
    case kCameraSetBlank:
      break;
    default: {
      const VtStr path = _frameImagePath(source, set, camera);
      if (path.isNull()) {
        fprintf(stderr, "No image for frame %d\n", source);
        break;
      }
      job = FrameLoadJob::imageFile(path.chars());
      break;
    }
  }
  // Filled in after the switch, because the cases replace the whole job and would discard anything
  // set earlier.
  job.transform.fieldMode = fieldMode;
  job.transform.rotation = set->imageRotation;
  job.transform.scaleLevel = set->deres;
  return job;
}

int MainWindow::Impl::_loadCurrentCameraImage(int frameId, bool temporary) {
  return _loadFrameImage(frameId, temporary, cameraSets.current, cameraSets.current->currentCamera);
}

void MainWindow::Impl::_updateBackgroundImage() {
  // The match buffer was made from the image about to be replaced, so it is dropped even if there
  // is no current set to load from.
  free(matchBuffer);
  matchBuffer = nullptr;
  if (!cameraSets.current) return;
  _loadCurrentCameraImage(cameraSets.current->currentFrame, false);
}

VtStr MainWindow::Impl::_frameImagePath(int source, const CameraSet* set, int camera) const {
  if (set->kind == kCameraSetRawData) {
    if (set->imageDir.isNull()) {
      fputs("No image directory set in project.\n", stderr);
      return VtStr();
    }
    char name[64];
    // The file name counts cameras from 1: source frame 12 of camera index 0 is 12.1.jpeg.
    snprintf(name, sizeof name, "%d.%d.jpeg", source, camera + 1);
    const VtStr path = VtJoinPath(set->imageDir, name);
    // A file the user may not reach is still the frame's: its load says why.
    return VtFileIsMissing(path.chars()) ? VtStr() : path;
  }
  if (set->kind == kCameraSetImageSequence) {
    const VtDArray<int>& frames = set->imageFrames;
    // A binary search, so imageFrames must be in ascending order and imageFiles must run parallel
    // to it. A frame missing from the sequence gives a null path.
    int low = 0, high = frames.count() - 1;
    while (low <= high) {
      const int middle = (low + high) / 2;
      if (frames[middle] == source) return VtJoinPath(set->imageDir, set->imageFiles[middle]);
      if (frames[middle] < source)
        low = middle + 1;
      else
        high = middle - 1;
    }
  }
  return VtStr();
}

VtStr MainWindow::Impl::_currentFrameImagePath(int source) const {
  return _frameImagePath(source, cameraSets.current, cameraSets.current->currentCamera);
}

void MainWindow::Impl::_buildImageList(CameraSet* set) {
  VtStr sample;
  switch (set->kind) {
    case kCameraSetImageSequence:
      // A number sign in the pattern stands for the frame number and selects a sequence; a pattern
      // without one names a single file, which becomes frame 1.
      if (!set->imagePattern.isNull() && strchr(set->imagePattern.chars(), '#')) {
        VtDArray<VtStr> names;
        VtDArray<int> frames;
        if (VtFindFrameFiles(set->imageDir.chars(), set->imagePattern.chars(), set->imageStart, set->imageEnd,
                             1, &names, &frames) > 0) {
          set->imageFiles = names;
          set->imageFrames = frames;
          // The range shrinks to what was found: if 1 to 100 was asked for and the files run from
          // 5 to 60, it becomes 5 to 60.
          set->imageStart = frames[0];
          set->imageEnd = frames.last();
          sample = VtJoinPath(set->imageDir, names[0]);
        }
      } else if (!set->imagePattern.isNull()) {
        set->imageFiles.clear();
        set->imageFrames.clear();
        set->imageFiles.append(set->imagePattern);
        set->imageFrames.append(1);
        sample = VtJoinPath(set->imageDir, set->imagePattern);
      }
      break;
    case kCameraSetRawData:
      if (!set->imageDir.isNull()) {
        VtDArray<VtStr> files = VtListDirectory(set->imageDir, VT_LIST_FILES, VT_SORT_NAME, "*.jpeg");
        if (files.count() > 0) sample = VtJoinPath(set->imageDir, files[0]);
      }
      break;
    case kCameraSetBlank:
      break;
    default:
      // The remaining kinds have no image list, and return here so that the size they already have
      // is not overwritten.
      return;
  }
  _setImageSizeFromFile(set, sample);
}

void MainWindow::Impl::_setImageSizeFromFile(CameraSet* set, const VtStr& path) {
  // This size stays whenever there is no file, as for a blank set, or its size cannot be read.
  set->imageWidth = 640;
  set->imageHeight = 480;
  if (path.isNull()) return;
  // Judged and reported by what this read adds, not by older entries.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  int width = 0, height = 0;
  VgReadImageSize(path, width, height);
  const bool failed = VtErrorAddedSince(mark);
  VtPrintExceptionsSince(mark);
  if (failed) return;
  set->imageWidth = width;
  set->imageHeight = height;
}

CameraSet* MainWindow::Impl::_addBlankCameraSet() {
  CameraSet* set = _createCameraSet(kCameraSetBlank, "blank");
  set->currentFrame = 1;
  _buildImageList(set);
  return set;
}

VtStr MainWindow::Impl::_channelName(const CameraSet* set, int camera) const {
  if (camera < 0 || camera >= set->channelNames.count()) return VtStr();
  return VtStr(set->channelNames[camera].chars());
}

// A take's camera is labelled with its channel name if it has one; any other is labelled with its
// number from 1, so index 0 reads "1".
VtStr MainWindow::Impl::_cameraLabel(const CameraSet* set, int camera) const {
  const VtStr channel = set->kind == kCameraSetTake ? _channelName(set, camera) : VtStr();
  if (!channel.isNull() && !channel.isEmpty()) return channel;
  char number[16];
  snprintf(number, sizeof number, "%d", camera + 1);
  return VtStr(number);
}

// Works on the current set, which must exist. Passing owned as true hands over pixels allocated
// with new[], which are freed here if the size is refused. Null pixels with a size give an empty
// background of that size.
void MainWindow::Impl::_setBackgroundImage(uint32_t* pixels, int width, int height, int kind, bool owned,
                                           const FrameImageTransform& transform, bool notify) {
  CameraSet* set = cameraSets.current;
  // The old image goes first, together with the match buffer and glob runs computed from it, so
  // that nothing derived from it outlives it.
  set->setImage(nullptr, 0, 0, false);
  free(matchBuffer);
  matchBuffer = nullptr;
  free(globRuns);
  globRuns = nullptr;
  globRunCount = 0;
  setMatchModeToggle(false);

  if (!fits(width, height)) {
    // No buffer of that size is believed: the blank placeholder instead.
    if (owned) delete[] pixels;
    pixels = nullptr;
    width = height = 0;
    kind = 0;
  }
  transformFrameImage(pixels, width, height, owned, transform);
  // The size is recorded after the transform, so imageBufferWidth and imageBufferHeight describe
  // the buffer as shown, while imageWidth and imageHeight keep the size of the source.
  set->setImage(pixels, width, height, owned);
  set->imageBufferWidth = width;
  set->imageBufferHeight = height;
  if (pixels && notify) applyImageAdjustments();
  imageKind = kind;
  if (!loadingTemporaryImage) redraw2DViewIfRealized();
}

bool MainWindow::Impl::_hasBackgroundImage() const { return cameraSets.current && cameraSets.current->image; }

uint32_t* MainWindow::Impl::_editableBackgroundImage(int& width, int& height) {
  CameraSet* set = cameraSets.current;
  width = set->imageBufferWidth;
  height = set->imageBufferHeight;
  // Pixels the set does not own may belong to a cache or another holder, so they are copied before
  // the first write. Once the copy is installed the set owns it, and later calls return it
  // directly.
  if (set->image && !set->ownsImage) {
    const size_t words = size_t(width) * size_t(height);
    uint32_t* copy = new uint32_t[words ? words : 1];
    memcpy(copy, set->image, words * sizeof(uint32_t));
    set->image = nullptr;
    set->setImage(copy, width, height, true);
    set->imageBufferWidth = width;
    set->imageBufferHeight = height;
  }
  return set->image;
}

bool MainWindow::Impl::_importImageSet(const VtStr& path, int first, int last, bool deinterlace) {
  CameraSet* set = _createCameraSet(kCameraSetImageSequence, VtBaseName(path));
  set->deinterlace = deinterlace;
  if (VtIsDirectory(path.chars())) {
    set->imageDir = path;
    // A directory given without a pattern is searched for numbered .rgb files.
    set->imagePattern = "#.rgb";
  } else {
    const VtStr dir = VtDirName(path);
    set->imageDir = dir.isNull() ? VtStr(".") : dir;
    set->imagePattern = VtBaseName(path);
  }
  VtTracef("image dir = %s, pattern=%s\n", set->imageDir.chars(), set->imagePattern.chars());
  set->imageStart = first;
  set->imageEnd = last;
  _buildImageList(set);
  // Read only after _buildImageList, which can move the start of the range to the first file
  // found.
  set->currentFrame = set->frameRange().first;
  if (set->imageFiles.count() > 0) return true;
  // The set has already been created and remains, so a false result means an empty set, not the
  // absence of one.
  VtReportWarning("No frames found matching %s", path.chars());
  return false;
}

void MainWindow::Impl::setBackgroundPixel(int x, int y, int red, int green, int blue) {
  int width = 0, height = 0;
  uint32_t* pixels = _editableBackgroundImage(width, height);
  if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return;
  // Rows are stored in the opposite order to y: in an image 480 high, y = 0 goes to row 479. Red
  // takes the highest byte and the lowest is set to 255, so pure red is 0xFF0000FF. Each channel
  // must lie within 0 to 255, or it would spill into its neighbour.
  pixels[size_t(x) + size_t(height - 1 - y) * size_t(width)] =
      uint32_t(red) << 24 | uint32_t(green) << 16 | uint32_t(blue) << 8 | 0xFF;
}

void MainWindow::Impl::sampleBackgroundImage(int width, int height, uint32_t* destination, float x,
                                             float y) const {
  const CameraSet* set = cameraSets.current;
  const PackedImage source = PackedImage::borrow(set->imageBufferWidth, set->imageBufferHeight, set->image);
  // Rounding down, not towards zero, keeps the fraction positive left of the origin: x = -0.25
  // gives column -1 and 192/256, and x = 10.25 gives column 10 and 64/256. The fraction is the
  // same for all samples, as they lie one pixel apart.
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const int x0 = int(fx0), y0 = int(fy0);
  const int fx = int(256 * (x - fx0)), fy = int(256 * (y - fy0));
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < width; ++j)
      destination[size_t(i) * size_t(width) + size_t(j)] = source.sampleBilinear8(x0 + j, y0 + i, fx, fy);
}

// The counterpart of sampleBackgroundImage for whole-pixel offsets, where no blending is needed.
// The destination must have room for width times height words, filled row by row.
void MainWindow::Impl::copyBackgroundBlock(int width, int height, uint32_t* destination, int x, int y) const {
  const CameraSet* set = cameraSets.current;
  const PackedImage source = PackedImage::borrow(set->imageBufferWidth, set->imageBufferHeight, set->image);
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < width; ++j)
      destination[size_t(i) * size_t(width) + size_t(j)] = source.pixelOrZero(x + j, y + i);
}
