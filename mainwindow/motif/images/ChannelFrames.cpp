// The main window's frame hooks: a take's camera channel from a local
// channel file or from acquisition hosts, a movie frame, an image file, each
// read as the controller's frame jobs read it (app/FrameLoad.h); the take
// and movie camera sets; and the live grab.
#include <cstdio>
#include <memory>

#include "app/FrameLoad.h"
#include "hosts/VhAcquireHosts.h"
#include "hosts/VhChannelFrame.h"
#include "hosts/VhIPHost.h"
#include "mainwindow/images/GlobTimers.h"
#include "mainwindow/motif/MotifMainWindow.h"
#include "media/VgVideoFile.h"
#include "setup/ChannelFile.h"
#include "setup/TakeData.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwExceptionDialog.h"

// Fetches the raw header and frame bytes that loadChannelImage passes on to _decodeChannelFrame.
// The take comes from the current camera set, so without one the error is recorded and both
// buffers stay as they were.
bool MotifMainWindow::Impl::_readChannelFrame(const VtStr& channel, int frameIndex, VtByteBuffer& header,
                                              VtByteBuffer& frame) {
  if (!cameraSets.current) {
    VtReportError("Cannot find channel %s", channel.chars());
    return false;
  }
  return readTakeChannelFrame(cameraSets.current->take, channel, frameIndex, header, frame);
}

bool MotifMainWindow::Impl::loadChannelImage(const VtStr& channel, int frameIndex,
                                             const FrameImageTransform& transform) {
  VtByteBuffer header, frame;
  // Decoding runs only after a successful read, and a failure of either step ends in the same
  // reporting below.
  if (_readChannelFrame(channel, frameIndex, header, frame) &&
      _decodeChannelFrame(header, frame, transform, channel.chars()))
    return true;
  // A running command collects its failures and shows them when it ends.
  if (!frameFailures) reportPendingError();
  return false;
}

bool MotifMainWindow::Impl::_decodeChannelFrame(const VtByteBuffer& header, const VtByteBuffer& frame,
                                                const FrameImageTransform& transform, const char* channel) {
  VhChannelImage image;
  // A failed decode returns before the window is touched, so the previous background image stays.
  if (!VhDecodeChannelFrame(header, frame, image, nullptr, channel)) return false;
  // The first true hands the pixels over to the window; the loaders that go through
  // FrameSourceImage pass that image's own owned flag in the same place.
  _setBackgroundImage(image.pixels, image.width, image.height, image.kind, true, transform, true);
  return true;
}

bool MotifMainWindow::Impl::loadMovieImage(CameraSet* set, int frame, const FrameImageTransform& transform) {
  if (!set || !set->movie) return false;
  GlobTimers& timers = GlobTimers::get();
  // Each charge comes after the work it names, so this one closes off whatever ran before the read
  // and keeps it out of the "get video frame" figure.
  timers.charge("pre get video frame");
  FrameSourceImage image;
  if (!readFrameSource(FrameLoadJob::movieFrame(set->movie, frame), image)) return false;
  timers.charge("get video frame");
  _setBackgroundImage(image.pixels, image.width, image.height, image.kind, image.owned, transform, true);
  timers.charge("set background image");
  return true;
}

int MotifMainWindow::Impl::loadImageFile(const char* path, const FrameImageTransform& transform) {
  // Judged by what this read adds; the caller prints those entries.
  FrameSourceImage image;
  if (!readFrameSource(FrameLoadJob::imageFile(path), image)) return 0;
  _setBackgroundImage(image.pixels, image.width, image.height, image.kind, image.owned, transform, true);
  return 1;
}

bool MotifMainWindow::Impl::openMovie(CameraSet* set, const VtStr& path) {
  // Remembers the newest entry before opening, so that only errors added by this movie count and
  // older pending ones do not make it look damaged.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VgVideoFile* movie = new VgVideoFile(path.chars());
  if (VtErrorAddedSince(mark)) {
    // A damaged movie leaves two errors; the set goes on without pictures.
    VtDowngradeErrorsSince(mark);
    // Gives the set a usable size although the movie reported none. The movie object is still
    // installed below, and the result is true in this case too.
    set->imageWidth = 640;
    set->imageHeight = 480;
  } else {
    set->imageWidth = movie->width();
    set->imageHeight = movie->height();
  }
  // The old movie is released only once the new one exists, and through the set's own freeMovie,
  // because the set knows how its movie has to be freed. Without that function the pointer is
  // simply replaced.
  if (set->movie && set->freeMovie) set->freeMovie(set->movie);
  set->movie = movie;
  return true;
}

bool MotifMainWindow::Impl::importTake(const VtStr& path, bool deinterlace) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  TakeData take;
  take.readFile(path);
  // Checked before any camera set is created, so an unreadable take leaves the list of sets as it
  // was.
  if (VtErrorAddedSince(mark)) {
    reportPendingError();
    return false;
  }
  VtStr dir, base, ext;
  VtSplitPath(path, &dir, &base, &ext);
  // A path ending in walk.tak gives the name "walk"; with another extension, or none, the name is
  // whatever VtBaseName returns. It has to be set before the take is copied into the set below.
  take.name = !ext.isNull() && ext == "tak" ? base : VtBaseName(path);
  CameraSet* set = _createCameraSet(kCameraSetTake, VtBaseName(path));
  set->imageDir = VtStr();
  set->take = take;
  set->imageStart = take.firstFrame;
  set->imageEnd = take.lastFrame;
  set->takePath = path;
  set->deinterlace = deinterlace;
  set->collectTakeCameras();
  // Comes last because the range is asked of the set, which by now holds its take, frame limits
  // and cameras.
  set->currentFrame = set->frameRange().first;
  return true;
}

void MotifMainWindow::Impl::grabImage() {
  // Starts from an empty error list, so that the checks after each step below stop the grab only
  // for its own errors.
  VtGlobalExceptionHandler().clear();
  VhAcquireHosts list;
  list.load();
  if (VwReportPendingError(mainForm)) return;
  VhIPHost client;
  client.setHosts(list.currentHost().chars(), 4000);
  if (VwReportPendingError(mainForm)) return;
  client.connectAll();
  if (VwReportPendingError(mainForm)) return;
  // The request goes out first; the reply then starts with width, height and depth, which must be
  // read in exactly this order before the pixel bytes.
  client.writeByteAll('g', &VtGlobalExceptionHandler());
  const int width = client.readCommonU16();
  const int height = client.readCommonU16();
  const int depth = client.readCommonU16();
  fprintf(stderr, "Image is %dx%dx%d\n", width, height, depth);
  // The grab keeps 640 columns of three bytes: a narrower or shallower
  // image, a failed read or an absurd size is refused before any read.
  const uint64_t bytes =
      uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0) * uint64_t(depth > 0 ? depth : 0);
  // Negative sizes count as 0 in the product, which is 64 bits wide because three 16-bit factors
  // can reach about 2.8e14. A height of 0 passes, giving 0 bytes and no rows. The host count is
  // tested here because hosts()[0] is read below.
  if (width < 640 || height < 0 || depth < 3 || bytes > kVhMaxChannelReply || client.hosts().count() == 0) {
    VtReportError("The acquisition host reported an unusable image size %d x %d x %d.", width, height, depth);
    VwReportPendingError(mainForm);
    client.closeAll();
    return;
  }
  std::unique_ptr<unsigned char[]> received(new unsigned char[bytes ? bytes : 1]);
  const int got = client.hosts()[0].read(received.get(), int(bytes), &VtGlobalExceptionHandler());
  // After a short read the partial picture is dropped and the background image stays.
  if (got != int(bytes)) {
    client.closeAll();
    return;
  }
  // Not deleted here: _setBackgroundImage takes the array over through its true argument.
  uint32_t* pixels = new uint32_t[size_t(640) * size_t(height ? height : 1)];
  const size_t rowBytes = size_t(width) * size_t(depth);
  for (int r = 0; r < height; ++r) {
    // Flips the rows, since images are kept bottom row first: with height 480, output row 0 comes
    // from received row 479.
    const unsigned char* row = received.get() + size_t(height - 1 - r) * rowBytes;
    uint32_t* out = pixels + size_t(r) * 640;
    for (int x = 0; x < 640; ++x) {
      // Steps by the full depth but uses three bytes: at depth 4, column 2 starts at byte 8 and
      // takes bytes 8 to 10. Columns from 640 on are skipped, as rowBytes still spans the whole
      // received row.
      const unsigned char* p = row + size_t(x) * size_t(depth);
      // Bytes 0x10, 0x20, 0x30 become 0x102030FF.
      out[x] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFF;
    }
  }
  _setBackgroundImage(pixels, 640, height, 2, true, FrameImageTransform(), true);
  client.closeAll();
}
