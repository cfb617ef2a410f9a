// The 2-D view: the current camera's image with its overlays (globs, glob
// path, search regions, selection box, match runs), and what the pointer
// does over it: zoom and pan with Alt, the selection drag, the digitize
// point and the pixel read-out.
#include <GL/gl.h>
#include <Xm/Label.h>

#include <cmath>
#include <cstdio>

#include "capture/VhCalibration.h"
#include "mainwindow/View2DMapping.h"
#include "mainwindow/View2DOverlays.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow-motif/MotifMainWindow.h"

// Draws the 2-D view with OpenGL and turns pointer events over it into zooming, panning,
// selecting, digitizing and the pixel read-out. draw2DView paints the picture in view pixels, then
// switches the projection to image coordinates for the calibrated scene and _drawOverlays. The
// pointer handlers go the other way, from view pixel to image and reference coordinates, and store
// positions that the next draw shows. The set's zoom and pan and the centre fractions viewCentreX
// and viewCentreY describe the same placement, so a change of one side has to update the other.
void drawView2DCircle(float x, float y, float radius) {
  glBegin(GL_LINE_LOOP);
  // Steps of a tenth of a turn make a ten-sided outline; the eleventh vertex falls on the first.
  for (int k = 0; k <= 10; ++k) {
    const double a = k * 2 * M_PI / 10;
    glVertex2f(x + radius * float(std::cos(a)), y + radius * float(std::sin(a)));
  }
  glEnd();
}

namespace {

// These are the bits of an X event's state: Shift, Control and Mod1, here taken as Alt, then the
// first three buttons.
constexpr unsigned kShift = 1, kControl = 4, kAlt = 8;
constexpr unsigned kButton1 = 0x100, kButton2 = 0x200, kButton3 = 0x400;

// Takes 0xRRGGBB, so 0xffff00 becomes 255, 255, 0.
void setColor(unsigned rgb) { glColor3ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8 & 0xff), GLubyte(rgb & 0xff)); }

// The colour chooser packs red in the low byte, blue in the third.
unsigned chooserToRgb(unsigned packed) {
  // Swaps the outer bytes and keeps green: the chooser's 0x0000ff, pure red, becomes 0xff0000, as
  // setColor expects.
  return (packed & 0xff) << 16 | (packed & 0xff00) | (packed >> 16 & 0xff);
}

constexpr unsigned kYellow = 0xffff00, kBlue = 0x0000ff, kGreen = 0x00ff00;
// A ghost Label Range left: unlabelled, and not to be taken for a glob that
// was never looked at.
constexpr unsigned kGhostColour = 0xff00ff;

}  // namespace

void MotifMainWindow::Impl::_drawView(VgwGLWidget*, void* data) { static_cast<Impl*>(data)->draw2DView(); }

void MotifMainWindow::Impl::_viewInput(VgwGLWidget*, void* data, XEvent* event) {
  static_cast<Impl*>(data)->glInputHandler.handleEvent(event);
}

void MotifMainWindow::Impl::GLWidgetInputHandler::onButtonPress(XEvent* event) {
  // In a press event the state holds the modifiers and buttons from just before the press, so the
  // button itself is passed separately.
  impl->buttonPressed(event->xbutton.state, int(event->xbutton.button), event->xbutton.x, event->xbutton.y);
}

void MotifMainWindow::Impl::GLWidgetInputHandler::onMotion(XEvent* event) {
  impl->pointerMoved(event->xmotion.state, event->xmotion.x, event->xmotion.y);
}

void MotifMainWindow::Impl::_viewSize(int& width, int& height) {
  // Xt writes these resources as Dimension, a type narrower than int, so they are read into
  // matching variables and widened afterwards. Without a widget the size is 0 by 0.
  Dimension w = 0, h = 0;
  if (glView.widget()) XtVaGetValues(glView.widget(), XmNwidth, &w, XmNheight, &h, nullptr);
  width = int(w);
  height = int(h);
}

void MotifMainWindow::Impl::imagePlacement(int& left, int& right, int& bottom, int& top) {
  // Without a camera set all four edges are 0.
  left = right = bottom = top = 0;
  const CameraSet* set = cameraSets.current;
  if (!set) return;
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  const View2DPlacement p =
      view2DPlacement(_imageZoom(set), _imageYScale(set), float(set->panX), float(set->panY),
                      set->imageBufferWidth, set->imageBufferHeight, vw, vh);
  left = p.left;
  right = p.right;
  bottom = p.bottom;
  top = p.top;
}

// Needs a current camera set, which it uses without a test; pointerMoved checks for one before
// each call.
VtPoint2D MotifMainWindow::Impl::_viewPixelToReference(int a, int b) {
  const CameraSet* set = cameraSets.current;
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  View2DPlacement p;
  imagePlacement(p.left, p.right, p.bottom, p.top);
  float x = 0, y = 0;
  view2DPixelToImage(a, b, p, _imageZoom(set), _imageYScale(set), vh, x, y);
  return _imageToReference(VtPoint2D(x, y), set, set->currentCamera);
}

void MotifMainWindow::Impl::draw2DView() {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  ++views2DDrawn;
  frameOfLast2DDraw = set->currentFrame;
  if (!frameImageShown) {
    // The image was last replaced by a temporary one (tracking, flip book).
    frameImageShown = true;
    _loadCurrentCameraImage(_currentFrameId(), false);
  }
  // A set's first picture that is larger than the view is shown whole.
  _placeFirstPicture(set);
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  View2DPlacement p;
  // Read only after _placeFirstPicture, which may change the zoom and pan this placement is
  // computed from.
  imagePlacement(p.left, p.right, p.bottom, p.top);
  const float z = _imageZoom(set), s = _imageYScale(set);
  glViewport(0, 0, vw, vh);

  // The picture must not write depth values, or it could hide the scene drawn over it; writing is
  // turned on again before the scene pass.
  glDepthMask(GL_FALSE);
  if (set->image && set->imageBufferWidth > 0 && set->imageBufferHeight > 0) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one view pixel here, so the picture's left and bottom edges can be used as they
    // are.
    glOrtho(0, vw, 0, vh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A raster position outside the view would be invalid and draw nothing,
    // so start at a valid one and move it by a null bitmap.
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, float(p.left), float(p.bottom), nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    int sw = 0, sh = 0;
    // If a shrunk copy was made it is drawn pixel for pixel, which relies on the pixel zoom being
    // 1; otherwise OpenGL scales the full picture.
    if (view2DShrunkPicture(set->image, set->imageBufferWidth, set->imageBufferHeight, z, s, shrunkPicture,
                            sw, sh)) {
      glDrawPixels(sw, sh, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, shrunkPicture.data());
    } else {
      glPixelZoom(z, z * s);
      glDrawPixels(set->imageBufferWidth, set->imageBufferHeight, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8,
                   set->image);
      // The pixel zoom is lasting OpenGL state, so it is put back to 1 for the next glDrawPixels.
      glPixelZoom(1, 1);
    }
  } else {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, vw, 0, vh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3ub(0, 0, 0);
    // The right and top edges name the last pixel inside, hence the + 1: edges 10 and 19 cover ten
    // pixels, from 10 to 20. A black rectangle stands in for a missing picture.
    glRectf(float(p.left), float(p.bottom), float(p.right + 1), float(p.top + 1));
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  glDepthMask(GL_TRUE);

  // The overlays in image coordinates.
  const int placement[2] = {p.left, p.bottom};
  // These bounds are inclusive too: a view 640 pixels wide runs from 0 to 639.
  const int viewport[4] = {0, vw - 1, 0, vh - 1};
  float l = 0, r = 0, b = 0, t = 0;
  _imageViewBounds(set, placement, viewport, l, r, b, t);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(l, r, b, t, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  if (currentCameraCalibrated()) {
    _prepareSceneForCameraPass();
    drawSceneInCameraView(_renderSceneInCamera, this);
  }
  // The overlays are flat colours that must lie on top of the scene, so depth test, lighting and
  // textures are off while they are drawn.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  _drawOverlays();
  glEnable(GL_DEPTH_TEST);
}

void MotifMainWindow::Impl::_drawOverlays() {
  CameraSet* set = cameraSets.current;
  const int cam = set->currentCamera;
  const float k = currentCameraCalibrated() && cam >= 0 ? currentCameraK(cam) : 0.0f;
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  // The digitize point, globs and selection box are held in reference coordinates, and each goes
  // through this conversion before it is drawn.
  auto vertex = [&](float x, float y, float& gx, float& gy) { view2DReferenceVertex(x, y, w, h, k, gx, gy); };
  // globSize is a diameter: 10 gives circles of radius 5.
  const float radius = float(globSize) / 2;

  if (digitizePointShown) {
    float gx, gy;
    vertex(digitizePoint[0], digitizePoint[1], gx, gy);
    setColor(kYellow);
    drawView2DCircle(gx, gy, radius);
  }

  VhRawData* raw = set->rawData.data;
  if (raw && raw->frameCount != 0 && _currentFrameId() >= 1 && cam >= 0) {
    VtDArray<int> selected;
    if (cam + 1 >= 1) selected = selectedGlobs;
    auto isSelected = [&](int glob) {
      for (int g : selected)
        if (g == glob) return true;
      return false;
    };

    // An id of 0 means no marker to follow, and no path is drawn.
    const int id = _hasGlobIds(set) ? _currentId() : 0;
    if (showGlobPath && id >= 1) {
      setColor(kBlue);
      VtDArray<VtPoint2D> strip;
      // Ends one unbroken stretch of the path. A glob found in frames 1 to 3 and 5 gives a line
      // through three points and, for frame 5, a small diamond, as a strip of a single vertex
      // would draw nothing.
      auto endStrip = [&]() {
        if (strip.count() == 1) {
          const VtPoint2D& v = strip[0];
          glBegin(GL_LINE_LOOP);
          glVertex2f(v.x - 1, v.y);
          glVertex2f(v.x, v.y - 1);
          glVertex2f(v.x + 1, v.y);
          glVertex2f(v.x, v.y + 1);
          glEnd();
        } else if (strip.count() > 1) {
          glBegin(GL_LINE_STRIP);
          for (const VtPoint2D& v : strip) glVertex2f(v.x, v.y);
          glEnd();
        }
        strip.clear();
      };
      for (int f = raw->firstFrameId(); f <= raw->lastFrameId(); ++f) {
        const VtNullable<VtPoint2D> at = _globPositionWithId(id, f, cam, set);
        if (at.isNull()) {
          endStrip();
          continue;
        }
        VtPoint2D v;
        vertex(at.value().x, at.value().y, v.x, v.y);
        strip.append(v);
      }
      // The last stretch has no gap after it to end it, so it is drawn here.
      endStrip();
    }

    const VhRDCamera* globs = _rawDataCameraAt(_currentFrameId(), cam + 1, set);
    if (showGlobs && globs) {
      // The model's marker positions, for the lines to where the camera
      // sees each identified glob's marker.
      VtDArray<VtPoint> points;
      VtDArray<int> ids;
      const VhCalibration* calibration = currentCameraCalibrated() ? set->calibration.data : nullptr;
      // A calibration that lacks this camera is treated as none: the connecting lines are left
      // out, but the circles are still drawn.
      if (calibration && (cam >= calibration->cameraCount() || !calibration->isCameraValid(cam)))
        calibration = nullptr;
      if (calibration && !cameraSets.sets.isEmpty() && (!_motion() || frameHasMotion(sceneFrame())))
        markerPositions(sceneFrame(), points, ids);
      // No 24-bit colour has this value, so the first glob is sure to set its colour; after that
      // the colour is set only when it changes.
      unsigned color = 0xffffffffu;
      for (int i = 0; i < globs->globs.count(); ++i) {
        const int globId = _globIdOf(i);
        // The order decides between several states: a selected glob is yellow even if it has an
        // id, and the chosen glob colour is left for those that are neither selected, identified
        // nor ghosts.
        const unsigned want = isSelected(i)      ? kYellow
                              : globId >= 1      ? kBlue
                              : _isLabelGhost(i) ? kGhostColour
                                                 : chooserToRgb(globColor);
        if (want != color) {
          color = want;
          setColor(color);
        }
        float gx, gy;
        vertex(globs->globs[i].x, globs->globs[i].y, gx, gy);
        // Without a calibration the loop does not start. It stops at the first marker with the
        // glob's id, so a glob gets at most one line.
        for (int j = 0; calibration && globId >= 1 && j < ids.count() && j < points.count(); ++j) {
          if (ids[j] != globId) continue;
          float mx = 0, my = 0, vx = 0, vy = 0;
          set->referencePoint(*calibration, cam, cam, points[j], mx, my);
          vertex(mx, my, vx, vy);
          glBegin(GL_LINES);
          glVertex2f(gx, gy);
          glVertex2f(vx, vy);
          glEnd();
          break;
        }
        drawView2DCircle(gx, gy, radius);
      }
      _drawTemplateOutlines();
    }
  }
  _drawSearchRegions();

  if (selectionBoxShown) {
    float x0, y0, x1, y1;
    // Only two opposite corners are stored and converted; the other two are made from their
    // coordinates, so the box keeps its edges upright and level.
    vertex(selectionBox[0], selectionBox[1], x0, y0);
    vertex(selectionBox[2], selectionBox[3], x1, y1);
    setColor(kYellow);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
  }

  if (globRuns) {
    setColor(kYellow);
    for (int i = 0; i < globRunCount; ++i) {
      const GlobRun& run = globRuns[i];
      // Runs are already in image pixels, whose centres lie on whole numbers. A run in row 7 from
      // 3 with length 4 fills x from 2.5 to 6.5 and y from 6.5 to 7.5, which is pixels 3 to 6.
      const float r = float(run.row), c = float(run.start), n = float(run.length);
      glBegin(GL_POLYGON);
      glVertex2f(c - 0.5f, r - 0.5f);
      glVertex2f(c - 0.5f, r + 0.5f);
      glVertex2f(c + n - 0.5f, r + 0.5f);
      glVertex2f(c + n - 0.5f, r - 0.5f);
      glEnd();
    }
  }
}

void MotifMainWindow::Impl::buttonPressed(unsigned state, int button, int x, int y) {
  ViewPixel at;
  at.x = x;
  at.y = y;
  if (button == 1) pressPosition = at;
  if (!(state & kAlt)) {
    if (button == 1) pickColor(x, y);
    if (button == 2) pickBodyInView(x, y);
  }
  // Stored for presses with Alt as well, so that the first motion of an Alt drag is measured from
  // the press.
  lastPointerPosition = at;
}

void MotifMainWindow::Impl::pickColor(int x, int y) {
  const CameraSet* set = cameraSets.current;
  if (!set || !set->image) return;
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  View2DPlacement p;
  imagePlacement(p.left, p.right, p.bottom, p.top);
  float ix = 0, iy = 0;
  view2DPixelToImage(x, y, p, _imageZoom(set), _imageYScale(set), vh, ix, iy);
  // Far outside the image is outside it: no int overflow on the way.
  const double fx = std::floor(double(ix)), fy = std::floor(double(iy));
  // Flooring comes before the cast because int(-0.3) would be 0, a pixel inside the image, while
  // the floor gives -1.
  _pickColorAtPixel(fx > -1e6 && fx < 1e6 ? int(fx) : -1, fy > -1e6 && fy < 1e6 ? int(fy) : -1);
}

void MotifMainWindow::Impl::pointerMoved(unsigned state, int x, int y) {
  Transaction t;
  CameraSet* set = cameraSets.current;
  // The first event after start has no earlier position and counts as a move.
  const bool moved = lastPointerPosition.isNull() || lastPointerPosition.value().x != x ||
                     lastPointerPosition.value().y != y;
  if (moved) {
    applyDeferredFrameChange();
    // Read again, as posting the pending frame change may have run code that changes the current
    // set.
    set = cameraSets.current;
    if (state & kAlt) {
      if (!lastPointerPosition.isNull()) {
        const ViewPixel last = lastPointerPosition.value();
        // With Alt, button 1 or 3 zooms by the horizontal distance only, and button 2 pans both
        // ways; a zoom button wins if both are held.
        if (state & (kButton1 | kButton3))
          zoom2DView(x - last.x);
        else if (state & kButton2)
          pan2DView(x - last.x, y - last.y);
      }
    } else if ((state & kButton1) && !pressPosition.isNull() && set) {
      const ViewPixel press = pressPosition.value();
      // The box starts once the pointer is more than 5 pixels from the press in either direction:
      // a move of 5 does nothing, one of 6 starts it. Its first corner is the press position, not
      // where the pointer is now.
      if (!selectionBoxShown && (std::abs(x - press.x) > 5 || std::abs(y - press.y) > 5)) {
        selectionBoxShown = true;
        const VtPoint2D corner = _viewPixelToReference(press.x, press.y);
        selectionBox[0] = corner.x;
        selectionBox[1] = corner.y;
        digitizePointShown = false;
      }
      if (selectionBoxShown) {
        const VtPoint2D corner = _viewPixelToReference(x, y);
        selectionBox[2] = corner.x;
        selectionBox[3] = corner.y;
        postRedraw2DView(t);
      }
    }
    if (set) {
      int vw = 0, vh = 0;
      _viewSize(vw, vh);
      View2DPlacement p;
      imagePlacement(p.left, p.right, p.bottom, p.top);
      float ix = 0, iy = 0;
      view2DPixelToImage(x, y, p, _imageZoom(set), _imageYScale(set), vh, ix, iy);
      showPixelValue(ix, iy);
      _previewTemplateAtPointer(VtPoint2D(ix, iy));
    } else {
      showPixelValue(-1, -1);
    }
    ViewPixel at;
    at.x = x;
    at.y = y;
    // Stored after the drag is handled, since the distances above are measured from the previous
    // event.
    lastPointerPosition = at;
  }
  bool shown = false;
  const unsigned mods = state & (kShift | kControl | kAlt);
  // 4 is Control alone and 5 is Control with Shift; adding Alt makes neither. In a digitize mode
  // the point follows the pointer whatever the modifiers, but a selection box rules it out.
  if (!selectionBoxShown && set && (mods == 4 || mods == 5 || isDigitizeMode(mouseMode))) {
    const VtPoint2D at = _viewPixelToReference(x, y);
    digitizePoint[0] = at.x;
    digitizePoint[1] = at.y;
    postRedraw2DView(t);
    shown = true;
  }
  // Catches the change to hidden as well, so the circle is removed once the keys are released and
  // the pointer moves.
  if (shown != digitizePointShown) {
    digitizePointShown = shown;
    postRedraw2DView(t);
  }
}

void MotifMainWindow::Impl::_setView2DScale(CameraSet* set, float scale) {
  set->zoom = scale;
  // Keep the view centre fractions at the middle of the window.
  const float s = _imageYScale(set);
  // The offset is the centre's distance from 0.5 in view pixels, rounded to the nearest. A centre
  // of 0.25 at scale 2 on a width of 640 gives 0.25 * 1280 = 320, and a centre of 0.5 gives 0.
  set->panX = int(std::floor((0.5f - viewCentreX) * scale * float(set->imageBufferWidth) + 0.5f));
  set->panY = int(std::floor((0.5f - viewCentreY) * scale * s * float(set->imageBufferHeight) + 0.5f));
}

void MotifMainWindow::Impl::zoom2DView(int steps) {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  const float scale = view2DZoomedScale(set->zoom, steps);
  // An unchanged scale leaves nothing to redraw.
  if (scale == set->zoom) return;
  _setView2DScale(set, scale);
  redraw2DViewIfRealized();
  Transaction t;
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::zoomIn() { zoom2DView(kMenuZoomSteps); }

void MotifMainWindow::Impl::zoomOut() { zoom2DView(-kMenuZoomSteps); }

bool MotifMainWindow::Impl::_fitView2D(CameraSet* set) {
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  const float fit = view2DFitScale(_imageYScale(set), set->imageBufferWidth, set->imageBufferHeight, vw, vh);
  // Written as a negated test so that a NaN is refused along with zero and negative scales; the
  // view then stays as it was.
  if (!(fit > 0)) return false;
  // Centred before _setView2DScale, which computes the pan from these fractions and so gets 0 both
  // ways.
  viewCentreX = viewCentreY = 0.5f;
  _setView2DScale(set, fit);
  return true;
}

void MotifMainWindow::Impl::fitPicture() {
  CameraSet* set = cameraSets.current;
  if (!set || !_fitView2D(set)) return;
  redraw2DViewIfRealized();
  Transaction t;
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::_placeFirstPicture(CameraSet* set) {
  if (!set->viewUnplaced || !set->image) return;
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  // A view not laid out yet has no size to fit to.
  if (vw <= 1 || vh <= 1) return;
  // Cleared only once there is a picture and a laid-out view, so earlier draws leave the placing
  // to a later one, and afterwards the user's own zoom is left alone.
  set->viewUnplaced = false;
  const float s = _imageYScale(set);
  // A picture that fits keeps its zoom. At zoom 1 a width of 1024 in a view of 800 is too large
  // and gets fitted.
  if (set->zoom * float(set->imageBufferWidth) > float(vw) ||
      set->zoom * s * float(set->imageBufferHeight) > float(vh))
    _fitView2D(set);
}

void MotifMainWindow::Impl::pan2DView(int dx, int dy) {
  CameraSet* set = cameraSets.current;
  if (!set) return;
  // The offset is kept in view pixels; the centre fractions follow it so
  // that a later zoom keeps the panned view where it is.
  set->panX += dx;
  // Pointer y grows downwards and the offset upwards, so a drag 10 pixels down lowers panY by 10.
  set->panY -= dy;
  const float w = set->zoom * float(set->imageBufferWidth);
  const float h = set->zoom * _imageYScale(set) * float(set->imageBufferHeight);
  // The inverse of _setView2DScale: a pan of 320 on a scaled width of 1280 gives 0.5 - 0.25 =
  // 0.25. A picture without width or height leaves its fraction unchanged.
  if (w > 0) viewCentreX = 0.5f - float(set->panX) / w;
  if (h > 0) viewCentreY = 0.5f - float(set->panY) / h;
  redraw2DViewIfRealized();
  Transaction t;
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::showPixelValue(float x, float y) {
  if (!pixelValueLabel) return;
  // Stays empty without a set or picture, which blanks the label.
  char text[64] = "";
  const CameraSet* set = cameraSets.current;
  if (set && set->image) {
    // Floored and checked against the image before any pixel is read.
    const double fx = std::floor(double(x)), fy = std::floor(double(y));
    // Positions beyond a million either way become -1 before the cast, because converting a double
    // that does not fit an int is undefined.
    const int ix = fx > -1e6 && fx < 1e6 ? int(fx) : -1, iy = fy > -1e6 && fy < 1e6 ? int(fy) : -1;
    int red = 0, green = 0, blue = 0;
    if (pixelColor(ix, iy, red, green, blue))
      snprintf(text, sizeof text, "(%03d,%03d) %02x:%02x:%02x", ix, iy, red, green, blue);
    else
      snprintf(text, sizeof text, "(%03d,%03d) --:--:--", ix, iy);
  }
  XmString label = XmStringCreateLocalized(text);
  XtVaSetValues(pixelValueLabel, XmNlabelString, label, nullptr);
  // The label widget keeps its own copy of the string, so this one is freed here; otherwise each
  // pointer move would leak one.
  XmStringFree(label);
}
