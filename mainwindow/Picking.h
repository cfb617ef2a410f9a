#pragma once
// Picking in the 2-D view, free of the display: which globs a box holds,
// the glob nearest a point, the candidate nearest the pointer, how a new
// pick combines with a selection, and the ray error of Stats.
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhRawData.h"
#include "setup/CameraSet.h"
#include "setup/GlobIdData.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/VhCameraRay.h"

// How a pick combines with the selection: 1 replace, 2 add (Shift),
// 3 subtract (Control).
enum SelectionMode { kSelectReplace = 1, kSelectAdd = 2, kSelectSubtract = 3 };
int selectionModeOf(unsigned state);
void combineSelection(VtDArray<int>& selection, const VtDArray<int>& picked, int mode);

// Whether (x, y) lies in the box (x0, y0, x1, y1), corners in any order,
// bounds included.
bool inSelectionBox(float x, float y, const float box[4]);
// The indices of the camera's globs in the box; empty without a camera.
VtDArray<int> globsInBox(const VhRDCamera* camera, const float box[4]);
// The glob with the least squared distance to (x, y), the first of equal
// ones; -1 without globs.
int nearestGlob(const VhRDCamera* camera, float x, float y);
// The id of the projected candidate nearest to (x, y), the first of equal
// ones; 0 without candidates.
int nearestCandidate(const VtDArray<VtPoint2D>& projected, const VtDArray<int>& ids, float x, float y);

// The largest ray ratio met so far and where.
struct RayStats {
  float ratio = -1;
  int camera = 0;
  int marker = 0;
  int frame = 0;
};
// One marker's error: with P the rays' closest point, the sum over its rays
// of d^2 / |O - P|^2 (d the distance of P from the ray's line, O its
// origin). A marker needs two rays for a point; a ray whose origin is P
// has no ratio. Its largest ratio goes into stats when above stats' own.
double markerRayError(const VtDArray<Ray>& rays, int marker, RayStats& stats);
double markerRayError(const Ray* rays, int n, int marker, RayStats& stats);

// One frame's identified globs and their rays, grouped by marker id: the
// cameras' globs are added one camera after another, each camera's rays
// cast together. Made once for a range of frames: clearing keeps the
// storage, so a frame adds no allocation once the first frames have sized
// it.
class MarkerRays {
 public:
  void clear();
  // Camera `number`'s globs with their ids (ids <= 0 are not identified).
  // Without a caster the camera gives no rays: its globs only count toward
  // their markers. The shift, when given, moves each glob first. The globs
  // and ids are read again by error(): they must stay until then.
  void addCamera(int number, const VhImageRayCaster* caster, const VhRDGlob* globs, const short* ids, int n,
                 const GlobShift* shift = nullptr);
  // One identified glob without a ray, and one with its ray.
  void addGlob(int id);
  void addRay(int id, const Ray& ray);
  // The frame's error: markerRayError of each marker with more than one
  // glob, in ascending id order, each marker's rays in the order added.
  double error(RayStats& stats);

 private:
  struct Row {  // one camera's globs
    VhImageRayCaster caster;
    int number = 0;
    const VhRDGlob* globs = nullptr;
    const short* ids = nullptr;
    int n = 0;
    bool shifted = false;
    GlobShift shift;
  };
  void makeRoomForIds(int largest);
  void countGlob(int id);
  void reserveRays(int n);
  void castRow(const Row& row);
  void castPendingRows();
  double cameraRowsError(RayStats& stats);
  double rayByRayError(RayStats& stats);

  std::vector<int> globs_;  // by id
  std::vector<int> rayCounts_;
  std::vector<int> starts_;
  std::vector<int> lastRow_;  // the row of the id's last ray, -1 for none
  std::vector<int> columns_;  // -1 but while a frame is worked out
  std::vector<int> ids_;  // the first distinct_ are the ids counted since the last clear
  int distinct_ = 0;
  // The cameras' rows, and the rays in the order added: the rows' rays
  // when they are worked out ray by ray, and rays added whole.
  int count_ = 0;
  std::vector<Row> rows_;
  int castRows_ = 0;  // the rows whose rays are made
  bool oneRayPerRow_ = true;  // and no ray added whole
  std::vector<int> rayIds_;
  std::vector<int> cameras_;
  std::vector<float> xs_, ys_;  // the globs' image points
  std::vector<float> ox_, oy_, oz_;
  std::vector<float> dx_, dy_, dz_;
  std::vector<float> squares_;  // of the directions' lengths
  std::vector<float> ux_, uy_, uz_;
  std::vector<int> order_;  // ray indices by marker
  std::vector<int> marked_;  // the markers that have an error
  // The rays of markers side by side (see Picking.cpp).
  std::vector<float> block_;
  std::vector<int> blockCameras_;
  std::vector<float> gridXs_, gridYs_;
  std::vector<int> rowNumbers_;
};

// The error of a combined frame: each camera's identified globs counted,
// and for a camera the calibration holds and valid[c] marks, their rays.
double combinedFrameError(const VhRDFrame& combined, const VtDArray<GIDCamera*>& ids,
                          const VhCalibration& calibration, const char* valid, MarkerRays& rays,
                          RayStats& stats);
