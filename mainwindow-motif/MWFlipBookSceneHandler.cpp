// The flip book of the main window: its scene handler and Tools > Flip Book.
#include <GL/gl.h>

#include "graphics/VgDrawingArea.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "setup/CameraSet.h"

// The flip book readies the scene's lists and texture state in its own
// context from it.
VagAnim* MWFlipBookSceneHandler::scene() { return &window->scene; }

int MWFlipBookSceneHandler::currentFrame() {
  const CameraSet* set = window->cameraSets.current;
  return set ? set->currentFrame : 0;
}

void MWFlipBookSceneHandler::setFrame(int frame) {
  CameraSet* set = window->cameraSets.current;
  if (!set) return;
  set->currentFrame = frame;
  window->_updateSceneFrame();
}

void MWFlipBookSceneHandler::render(float) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CameraSet* set = window->cameraSets.current;
  VgDrawingArea* area = VgDrawingArea::current;
  if (!set || !area || set->currentCamera < 0) return;
  // A temporary load: the 2-D view loads its own image again when it draws.
  window->_loadCurrentCameraImage(set->currentFrame, true);
  const int vw = area->width, vh = area->height;
  const float z = window->_imageZoom(set), s = window->_imageYScale(set);
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  // Whole pixels, as in the 2-D view, so that the camera pass meets the image.
  const int left = int((float(vw) - float(w) * z) / 2.0f),
            bottom = int((float(vh) - float(h) * z * s) / 2.0f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, vw, 0, vh, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDepthMask(GL_FALSE);
  if (set->image && w > 0 && h > 0) {
    // A raster position outside the view would be invalid and draw nothing.
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, float(left), float(bottom), nullptr);
    glPixelZoom(z, z * s);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, set->image);
    glPixelZoom(1, 1);
  } else if (w > 0 && h > 0) {
    glColor3ub(0, 0, 0);
    glRectf(float(left), float(bottom), float(left) + float(w) * z, float(bottom) + float(h) * z * s);
  }
  glDepthMask(GL_TRUE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (!window->currentCameraCalibrated()) return;
  // The camera pass works in image coordinates of the image as placed here,
  // not in the flip book's own projection.
  const int placement[2] = {left, bottom};
  const int viewport[4] = {0, vw - 1, 0, vh - 1};
  float l = 0, r = 0, b = 0, t = 0;
  window->_imageViewBounds(set, placement, viewport, l, r, b, t);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(l, r, b, t, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  window->_prepareSceneForCameraPass();
  window->drawSceneInCameraView(MotifMainWindow::Impl::_renderSceneInCamera, window);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Tools > Flip Book...: the flip book renders the marked range; without
// marks nothing opens.
void MotifMainWindow::Impl::flipBook() {
  if (!flipBookDialog.isCreated()) {
    flipBookDialog.setSceneHandlers(&flipBookSceneHandler, nullptr);
    flipBookDialog.shareCell = &glView.normal.contextCell()->context;
    flipBookDialog.create(mainForm, "flipBookDlg");
  }
  if (!hasMarks()) return;
  const VtNullable<FrameRange> marks = _markedFrameRange();
  if (marks.isNull()) return;
  flipBookDialog.setFirstFrame(marks.value().first);
  flipBookDialog.setLastFrame(marks.value().second);
  flipBookDialog.show();
}
