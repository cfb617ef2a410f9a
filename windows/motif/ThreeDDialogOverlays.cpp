// The 3-D view dialog's overlays (the client's markers, raw points, rays,
// cameras and paths) and its picking of a marker, a point or a ray.
#include <iostream>

#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "windows/motif/MotifThreeDDialog.h"
#include "windows/motif/VagMarkerDrawing.h"
#include "windows/motif/VagSceneHelpers.h"

namespace {

const int kWhite = 0xFFFFFF;
// This is yellow with red in the lowest byte; with red in the highest byte the same value would be
// cyan.
const int kYellow = 0x00FFFF;

}  // namespace

void ThreeDDialog_LocalData::Drawable::draw(bool) {
  ThreeDDialog_LocalData& d = *owner;
  AbstractThreeDDialogClient* client = d.client;
  if (!client) return;
  const bool markers = d.isShown(kMarkers);
  const bool rawPoints = d.isShown(kRawPoints);
  if (markers || rawPoints) {
    // Built anew on every draw: the client's data changes with every frame.
    VtDArray<VtPoint> markerPoints, rawPointPositions;
    VtDArray<int> markerIds, rawIds;
    // A layer that is off leaves its arrays empty, so one drawing call below serves either layer
    // alone or both together.
    if (markers) client->predictedMarkerPositions(markerPoints, markerIds);
    if (rawPoints) client->rawPointPositions(rawPointPositions, rawIds);
    const VtDArray<int> selected = client->selectedMarkers();
    VagDrawMarkerCorrespondences(markerPoints, markerIds, rawPointPositions, rawIds, selected, false,
                                 client->markerSize());
    if (rawPoints) client->renderFilledMarkers();
    client->renderLabelPoints();
  }
  if (d.isShown(kRays)) {
    VtDArray<Ray> rays;
    VtDArray<int> cameraIndexes;
    client->cameraRays(rays, cameraIndexes);
    if (rays.count() > 0) {
      const int current = client->currentCamera();
      // White is the standing colour for the loop. A ray of the current camera switches to yellow
      // and back, so the next ray starts white again.
      VgPlainColor(kWhite, 255);
      for (int i = 0; i < rays.count(); ++i) {
        // Rays beyond the end of cameraIndexes are still drawn, but as belonging to no camera.
        const bool ofCurrent = i < cameraIndexes.count() && cameraIndexes[i] == current;
        if (ofCurrent) VgPlainColor(kYellow, 255);
        const VtPoint& from = rays[i].pos;
        // The direction is added unscaled, so its length is the length of the line drawn.
        const VtPoint to = rays[i].pos + rays[i].dir;
        VgBeginLineStrip();
        VgVertex3f(from.x, from.y, from.z);
        VgVertex3f(to.x, to.y, to.z);
        VgEndLineStrip();
        if (ofCurrent) VgPlainColor(kWhite, 255);
      }
    }
  }
  if (d.isShown(kCameras)) client->renderCameras();
  if (d.isShown(kCameraPaths)) client->renderCameraPaths();
  if (d.isShown(kRawPath)) client->renderRawPath();
  VagMaterial::endCurrent();
}

// Mode 2 picks a predicted marker, 3 a raw point and 4 a ray, whose camera becomes current.
void ThreeDDialog_LocalData::pick(XEvent* event) {
  // Button1 is left out because X reports the state before the event. Lock keys are left out too,
  // so Caps Lock does not stop picking.
  const unsigned blocking = ShiftMask | ControlMask | Mod1Mask | Button2Mask | Button3Mask;
  // The event type is tested before the button fields are read, since XEvent is a union.
  if (mode < 2 || mode > 4 || !client || event->type != ButtonPress || event->xbutton.button != Button1 ||
      (event->xbutton.state & blocking))
    return;
  const Ray ray = VagPixelToRay(viewer, event->xbutton.x, event->xbutton.y);
  if (mode == 2 || mode == 3) {
    VtDArray<VtPoint> points;
    VtDArray<int> ids;
    if (mode == 2)
      client->predictedMarkerPositions(points, ids);
    else
      client->rawPointPositions(points, ids);
    // The first of equal distances wins; a click on nothing deselects.
    const int index = nearestPointToRay(points, ray);
    // A miss or an index without an id becomes 0: index 5 with three ids selects 0.
    const int id = index < 0 || index >= ids.count() ? 0 : ids[index];
    std::cerr << "Hit marker " << id << "\n";
    client->selectMarker(id);
    return;
  }
  VtDArray<Ray> rays;
  VtDArray<int> cameraIndexes;
  client->cameraRays(rays, cameraIndexes);
  const int index = nearestRay(rays, ray);
  std::cerr << "ray_num=" << index << "\n";
  // Unlike a marker miss, a ray miss changes nothing and the current camera stays.
  if (index < 0 || index >= cameraIndexes.count()) return;
  const int camera = cameraIndexes[index];
  std::cerr << "cam_num=" << camera << "\n";
  // Picking a ray of the current camera again does not call the client.
  if (camera != client->currentCamera()) client->setCurrentCamera(camera);
}
