// Colour picking in the 2-D view, the current camera's colour file, and
// writing the background image: how the operator teaches glob finding what
// a marker looks like, and keeps a frame as a picture.
#include <cstdio>
#include <fstream>
#include <string>

#include "mainwindow/images/BatchImages.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "media/VgImageFile.h"
#include "setup/ColorFile.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "windows/motif/SelectFile.h"

// Looks up pixels in the current camera set's image, adds picked colours to the current camera's
// colour list, and moves images and colour lists to and from files. The lookup zeroes its outputs
// first and returns false without an image or outside its bounds, so callers may pass any
// coordinates. Picking and the colour files work on the same per-camera entry, which is created on
// demand. The file methods leave their errors in the global exception handler, and the commands
// that run the dialogs clear it beforehand and report it afterwards.
bool MotifMainWindow::Impl::pixelColor(int x, int y, int& red, int& green, int& blue) const {
  red = green = blue = 0;
  const CameraSet* set = cameraSets.current;
  if (!set || !set->image || x < 0 || y < 0 || x >= set->imageBufferWidth || y >= set->imageBufferHeight)
    return false;
  const uint32_t p = set->image[size_t(y) * size_t(set->imageBufferWidth) + size_t(x)];
  // Red sits in the top byte: 0x0A141EFF gives 10, 20, 30, and the lowest byte is ignored.
  red = int(p >> 24);
  green = int(p >> 16 & 0xFF);
  blue = int(p >> 8 & 0xFF);
  return true;
}

// Fills the nine words row by row from the upper left, so the centre pixel is out[4]. Positions
// outside the image become 0: at (0, 0) these are entries 0 to 3 and 6. A black pixel also gives
// 0, because the low byte is left clear here.
void MotifMainWindow::Impl::pixelNeighbourhood(int x, int y, uint32_t out[9]) const {
  int k = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int r, g, b;
      out[k++] =
          pixelColor(x + dx, y + dy, r, g, b) ? uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 : 0;
    }
}

void MotifMainWindow::Impl::_pickColorAtPixel(int x, int y) {
  CameraSet* set = cameraSets.current;
  if ((mouseMode == kPickMarkerColors || mouseMode == kPickBackgroundColors) && set && set->image) {
    const VtStr trace = neighbourhoodText(set->image, set->imageBufferWidth, set->imageBufferHeight, x, y);
    fputs(trace.chars(), stderr);
    int r, g, b;
    // A click outside the picture adds no colour, though both views are still redrawn below.
    if (pixelColor(x, y, r, g, b) && set->currentCamera >= 0) {
      // The list is indexed by camera and may be shorter than the camera number: camera 2 with one
      // entry grows it to three.
      if (set->colorData.count() <= set->currentCamera) set->colorData.setCount(set->currentCamera + 1);
      // The low byte is set to 0xFF here, unlike the words from pixelNeighbourhood, so the two
      // forms do not compare equal.
      const unsigned long c = uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFFu;
      pickColorInto(set->colorData[set->currentCamera], mouseMode, c);
    }
  }
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// Format 1 writes JPEG and any other value SGI. Without an image it returns silently, so callers
// that owe the operator a message must check first, as exportImage does.
void MotifMainWindow::Impl::writeBackgroundImage(const VtStr& path, int format) {
  const CameraSet* set = cameraSets.current;
  if (!set || !set->image) return;
  VgWriteImage(path, set->imageBufferWidth, set->imageBufferHeight, 100, set->image,
               format == 1 ? VG_IMAGE_JPEG : VG_IMAGE_SGI);
}

// Returns a pointer into the set's own list, so changes through it take effect at once. On nullptr
// the error has already been reported to the handler, and callers just return false.
ColorData* MotifMainWindow::Impl::_currentCameraColors() {
  CameraSet* set = cameraSets.current;
  if (!set || set->currentCamera < 0) {
    VtReportError("There is no current camera set.");
    return nullptr;
  }
  // The entry is made when the set has none yet for the camera.
  if (set->colorData.count() <= set->currentCamera) set->colorData.setCount(set->currentCamera + 1);
  return &set->colorData[set->currentCamera];
}

bool MotifMainWindow::Impl::writeColors(const VtStr& path) {
  const ColorData* colors = _currentCameraColors();
  if (!colors) return false;
  // The save step keeps the old file when the write fails part-way.
  return VtSaveDocument(path, std::ios::out | std::ios::trunc, "Couldn't create file %s",
                        "Error writing file.",
                        [&](std::ostream& out) { return writeColorData(out, *colors, 0); });
}

bool MotifMainWindow::Impl::readColors(const VtStr& path) {
  ColorData* colors = _currentCameraColors();
  if (!colors) return false;
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler(), std::ios::in, VT_KIND_REASONS)) {
    VtReportError("Couldn't open file %s", path.chars() ? path.chars() : "");
    return false;
  }
  // Read into a copy: a rejected file leaves both lists as they were.
  ColorData read;
  if (!readColorData(in, read)) return false;
  *colors = read;
  return true;
}

// Proposes a folder and name from the take, frame and camera, lets the operator change them, then
// writes the picture.
void MotifMainWindow::Impl::exportImage(int format) {
  CameraSet* set = cameraSets.current;
  if (!set || !set->image) {
    showError("No images.");
    return;
  }
  const char* extension = format == 1 ? "jpeg" : "rgb";
  if (imageFileDialog.isUncreated()) imageFileDialog.create(mainForm, "imageFileDialog");
  imageFileDialog.setFileName((std::string("*.") + extension).c_str());
  VtStr folder, name;
  exportImageProposal(set->rawData.path, set->imageDir, VtDataDir(), set->take.name, set->currentFrame,
                      set->currentCamera + 1, extension, folder, name);
  // The proposal was given the camera number counted from 1, so camera 0 appears as 1.
  imageFileDialog.setDirectory(folder, false);
  const VtStr path = SelectFile(imageFileDialog, VtJoinPath(folder, name), "Export Image", SelectFileSave);
  // A null path means that no file was chosen, and nothing is written.
  if (path.isNull()) return;
  // An error left over from earlier work would otherwise be reported as a failure of this export.
  VtGlobalExceptionHandler().clear();
  writeBackgroundImage(path, format);
  reportPendingError();
}

void MotifMainWindow::Impl::exportJpegCommand() { exportImage(1); }
void MotifMainWindow::Impl::exportRgbCommand() { exportImage(0); }

// Saving and opening share this one dialog. The default path is set only when the dialog is
// created, so later uses do not reset it; each caller sets its own title.
void MotifMainWindow::Impl::_prepareColorsDialog() {
  if (!colorsFileDialog.isUncreated()) return;
  colorsFileDialog.create(mainForm, "colorsFileSelectionDialog");
  const CameraSet* set = cameraSets.current;
  const VtStr folder = set && !set->imageDir.isNull() ? VtStr(set->imageDir.chars()) : VtDataDir();
  colorsFileDialog.selectPath(VtJoinPath(folder, "pendravine.pvf"));
}

void MotifMainWindow::Impl::saveColors() {
  // Without a current camera there is no entry to write.
  if (!_hasCurrentCamera()) {
    showError("There is no current camera set.");
    return;
  }
  _prepareColorsDialog();
  colorsFileDialog.setTitle("Save Colors");
  Widget box = colorsFileDialog.dialogWidget();
  while (colorsFileDialog.runModal() == 1) {
    const VtStr path = colorsFileDialog.selectedPath();
    VtGlobalExceptionHandler().clear();
    if (!VtCheckWritable(path))
      VwReportPendingError(box);
    else if (VtFileExists(path.chars()) &&
             VwAskQuestionDefaultLast(box, "Overwrite existing file?", "Yes", "No") != 1)
      break;
    VtGlobalExceptionHandler().clear();
    writeColors(path);
    // A reported write error keeps the loop going, so the operator can choose another path; a
    // clean write ends it.
    if (!VwReportPendingError(box)) break;
  }
  colorsFileDialog.hide();
}

void MotifMainWindow::Impl::openColors() {
  if (!hasImages()) {
    showError("No images have been opened.");
    return;
  }
  _prepareColorsDialog();
  colorsFileDialog.setTitle("Open Colors");
  Widget box = colorsFileDialog.dialogWidget();
  while (colorsFileDialog.runModal() == 1) {
    const VtStr path = colorsFileDialog.selectedPath();
    VtGlobalExceptionHandler().clear();
    // An unreadable file is reported and the dialog comes back, leaving the current colours
    // untouched.
    if (!VtCheckReadable(path)) {
      VwReportPendingError(box);
      continue;
    }
    readColors(path);
    if (!VwReportPendingError(box)) break;
  }
  colorsFileDialog.hide();
  // Runs after a cancelled dialog too, not just after a successful read.
  redrawColorCube();
}
