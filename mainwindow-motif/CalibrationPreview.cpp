#include "mainwindow-motif/CalibrationPreview.h"

#include <GL/gl.h>

#include <cmath>

#include "capture/VhCalibrationData.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "widgets/VwArgList.h"

namespace {

// The L-frame's markers, pixels across: larger than a marker of a take,
// the one thing on the floor the operator looks for.
const float kLFrameMarkerSize = 9;
const float kLFrameArmWidth = 3;
// The cameras' numbers: white shows on the floor and on the background.
const uint32_t kCameraNumberColour = 0xFFFFFF;

}  // namespace

void CalibrationPreview::Drawable::draw(bool) {
  cameras.draw(false);
  VagMaterial::endCurrent();
  if (lFrame.size() < 4) return;
  // Over the floor it lies on, whatever the depth buffer says.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  VgPlainColor(int(kLFrameColour), 255);
  // Three markers in a line from the corner, one off it.
  glLineWidth(kLFrameArmWidth);
  VgBeginLineStrip();
  for (int m : {2, 1, 0, 3}) VgVertex3f(lFrame[size_t(m)].x, lFrame[size_t(m)].y, lFrame[size_t(m)].z);
  VgEndLineStrip();
  glPointSize(kLFrameMarkerSize);
  VgBeginPoints();
  for (const VtPoint& p : lFrame) VgVertex3f(p.x, p.y, p.z);
  VgEndPoints();
  glPopAttrib();
}

CalibrationPreview::CalibrationPreview() {
  drawable_.name = "calibrationPreview";
  drawable_.cameras.labelColor = kCameraNumberColour;
}

CalibrationPreview::~CalibrationPreview() { viewer.removeDrawable(&drawable_); }

void CalibrationPreview::create(Widget parent, const VwArgList& args, int size, GLXContext* sharedContextSlot) {
  VwArgList a(args);
  a.add(XmNwidth, size).add(XmNheight, size);
  viewer.create(parent, "calibrationView", a, sharedContextSlot, true);
  viewer.addDrawable(&drawable_);
  viewer.manage();
  frame();
}

void CalibrationPreview::show(const VhCalibrationData& data, int frameNumber, const std::vector<VtPoint>& lFrame) {
  drawable_.cameras.setCalibration(data, frameNumber);
  drawable_.lFrame = lFrame;
  frame();
  viewer.requestRedraw();
}

std::vector<VtPoint> CalibrationPreview::cameraPositions() const {
  VtDArray<VtPoint> all;
  VhagCameraPositions(drawable_.cameras, all);
  std::vector<VtPoint> out;
  for (int c = 0; c < all.count(); ++c)
    if (drawable_.cameras.isCalibrated(c)) out.push_back(all[c]);
  return out;
}

void CalibrationPreview::frame() {
  // The view is square: its horizontal angle is its narrower one too.
  view_ = calibrationPreviewView(cameraPositions(), drawable_.lFrame, viewer.viewingAngle / 2);
  VagFloor& floor = viewer.floor;
  floor.minRight = view_.floorMinX;
  floor.maxRight = view_.floorMaxX;
  floor.minForward = view_.floorMinZ;
  floor.maxForward = view_.floorMaxZ;
  floor.rightOffset = floor.forwardOffset = floor.upOffset = 0;
  viewer.setFocusPoint(view_.centre);
  viewer.setCameraTransform(view_.pose());
}

bool CalibrationPreview::pixelOf(const VtPoint& p, int& x, int& y) {
  VgwGLWidget::Window& w = viewer.glWidget.normal;
  if (!w.glInitialised || w.width <= 0 || w.height <= 0) return false;
  viewer.beginDrawing();
  viewer.loadProjection(w.width, w.height);
  VtCoordSystem m;
  viewer.sceneToClipMatrix(m);
  viewer.endDrawing();
  VtPoint ndc;
  if (!(VagScene::projectPoint(ndc, p, m) > 0)) return false;
  x = int(std::lround((ndc.x + 1) / 2 * float(w.width - 1)));
  y = int(std::lround(float(w.height - 1) - (ndc.y + 1) / 2 * float(w.height - 1)));
  return true;
}
