// The main window's live grab; the frames themselves, the takes and the
// movies are read by the road controller (road/RoadController.h).
#include <cstdio>
#include <memory>

#include "app/FrameLoad.h"
#include "hosts/VhAcquireHosts.h"
#include "hosts/VhChannelFrame.h"
#include "hosts/VhIPHost.h"
#include "mainwindow/images/GlobTimers.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "media/VgVideoFile.h"
#include "setup/ChannelFile.h"
#include "setup/TakeData.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwExceptionDialog.h"

// Fetches one live frame from the acquisition hosts and makes it the background picture. It loads
// the host list, connects, sends the grab request, and reads width, height and depth before the
// pixel bytes, so the order of these calls follows the exchange with the host. Clearing the global
// exception handler first means that the pending-error checks after each step answer for this grab
// alone.
void MotifMainWindow::Impl::grabImage() {
  VtGlobalExceptionHandler().clear();
  VhAcquireHosts list;
  list.load();
  if (VwReportPendingError(mainForm)) return;
  VhIPHost client;
  client.setHosts(list.currentHost().chars(), 4000);
  if (VwReportPendingError(mainForm)) return;
  client.connectAll();
  if (VwReportPendingError(mainForm)) return;
  client.writeByteAll('g', &VtGlobalExceptionHandler());
  const int width = client.readCommonU16();
  const int height = client.readCommonU16();
  const int depth = client.readCommonU16();
  fprintf(stderr, "Image is %dx%dx%d\n", width, height, depth);
  // The grab keeps 640 columns of three bytes: a narrower or shallower
  // image, a failed read or an absurd size is refused before any read.
  const uint64_t bytes =
      uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0) * uint64_t(depth > 0 ? depth : 0);
  if (width < 640 || height < 0 || depth < 3 || bytes > kVhMaxChannelReply || client.hosts().count() == 0) {
    VtReportError("The acquisition host reported an unusable image size %d x %d x %d.", width, height, depth);
    VwReportPendingError(mainForm);
    client.closeAll();
    return;
  }
  std::unique_ptr<unsigned char[]> received(new unsigned char[bytes ? bytes : 1]);
  // The request went to all the hosts, but the pixels are taken from the first one only.
  const int got = client.hosts()[0].read(received.get(), int(bytes), &VtGlobalExceptionHandler());
  if (got != int(bytes)) {
    client.closeAll();
    return;
  }
  uint32_t* pixels = new uint32_t[size_t(640) * size_t(height ? height : 1)];
  const size_t rowBytes = size_t(width) * size_t(depth);
  for (int r = 0; r < height; ++r) {
    // Rows are stored in reverse order: with a height of 480, output row 0 comes from received row
    // 479.
    const unsigned char* row = received.get() + size_t(height - 1 - r) * rowBytes;
    uint32_t* out = pixels + size_t(r) * 640;
    for (int x = 0; x < 640; ++x) {
      const unsigned char* p = row + size_t(x) * size_t(depth);
      // Bytes 10, 20, 30 become 0x0A141EFF. Bytes beyond the third are skipped, as are columns
      // beyond 640, which is why rowBytes uses the reported width.
      out[x] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFF;
    }
  }
  _setBackgroundImage(pixels, 640, height, 2, true, FrameImageTransform(), true);
  client.closeAll();
}
