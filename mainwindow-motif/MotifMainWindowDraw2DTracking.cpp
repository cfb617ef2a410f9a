// What tracking shows in the 2-D view: the outlines of the selected globs'
// templates and the search regions the six Show toggles ask for.
#include <GL/gl.h>

#include "mainwindow/View2DOverlays.h"
#include "mainwindow-motif/MotifMainWindow.h"

namespace {

// Image pixels of the working image to the view's overlay vertices, which
// stand one lower (see view2DReferenceVertex).
void imageVertex(float x, float y) { glVertex2f(x, y - 1); }

}  // namespace

void MotifMainWindow::Impl::_drawTemplateOutlines() {
  const CameraSet* set = cameraSets.current;
  if (!set || set->currentCamera < 0) return;
  const ImageView image = _currentImageView();
  bool colored = false;
  for (int glob : selectedGlobs) {
    const int id = _globIdOf(glob);
    const ImageTracker* tracker = id >= 1 ? _imageTracker(id) : nullptr;
    float x = 0, y = 0;
    if (!tracker || !tracker->hasTemplate || !_globPosition(glob, x, y)) continue;
    const VtPoint2D at = _referenceToView(VtPoint2D(x, y), image, set, set->currentCamera);
    ImagePoint corners[4];
    tracker->outline(ImagePoint{at.x, at.y}, corners);
    if (!colored) {
      glColor3ub(255, 255, 0);
      colored = true;
    }
    glBegin(GL_LINE_LOOP);
    for (const ImagePoint& c : corners) imageVertex(c.x, c.y);
    glEnd();
  }
}

void MotifMainWindow::Impl::_drawSearchRegions() {
  CameraSet* set = cameraSets.current;
  if (!set || set->currentCamera < 0) return;
  const bool* shown = showSearchRadius;
  if (!(shown[0] || shown[1] || shown[2] || shown[3] || shown[4] || shown[5])) return;
  const int cam = set->currentCamera, frame = _currentFrameId();
  const ImageView image = _currentImageView();
  const VtDArray<int> markers = _selectedMarkers();
  glColor3ub(0, 255, 0);
  auto draw = [](const VtNullable<SearchRegion>& r) {
    if (!r.isNull()) drawView2DCircle(r.value().x, r.value().y - 1, r.value().radius);
  };
  const int steps[2] = {1, -1};
  for (int k = 0; k < 2; ++k)
    if (shown[k])
      for (int m : markers) draw(_predictFromGlobDisplacement(m, steps[k], frame, set, cam, image));
  // The analysis variants put motion frames into the analysis manager: the
  // scene frame's analysis is put back after each.
  for (int k = 0; k < 4; ++k) {
    if (!shown[2 + k]) continue;
    const int step = steps[k % 2];
    const MarkerMotion motion = _markerMotion(sceneFrame(), step, markers);
    if (!motion.isNull)
      for (int i = 0; i < markers.count(); ++i)
        draw(k < 2 ? _predictFromMotion(motion, i, set, cam, frame + step, image)
                   : _predictSearchRegion(motion, i, step, set, cam, frame, image));
    _reloadAnalysisFrame();
  }
}
