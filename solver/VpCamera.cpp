/*
 * Turns eleven coefficients and a lens model into camera geometry, and converts between world
 * points and pixels with it. The constructor derives the geometry with two matrix inversions,
 * create() turns away unusable results, and the make functions feed it from calibration data,
 * fixed or per frame. project() and imageRay() run the same model in opposite directions, with the
 * lens step last in the one and first in the other. Per-frame tables may repeat a camera over many
 * rows, so a separate flat list is what the cameras are deleted through.
 */
#include "solver/VpCamera.h"

#include <cmath>

#include "capture/VhCalibrationData.h"
#include "solver/VpImageSet.h"
#include "solver/VpInvertMatrix.h"

namespace {

// The cells are uninitialised; the caller fills them all and releases the matrix with
// VpFreeMatrix().
double** newRows(int n) {
  double** r = static_cast<double**>(std::malloc(sizeof(double*) * n));
  for (int i = 0; i < n; ++i) r[i] = static_cast<double*>(std::malloc(sizeof(double) * n));
  return r;
}

bool finite(const VpPosVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

VpCamera::VpCamera(const double l[11], const VtLensDistortion& lens_) : lens(lens_) {
  double** m = newRows(4);
  const double rows[4][4] = {
      {l[0], l[4], l[8], 0}, {l[1], l[5], l[9], 0}, {l[2], l[6], l[10], 0}, {10 * l[3], 10 * l[7], 1, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = rows[i][j];
  // The row vector [X Y Z 1] times m gives (U, V, W, 1), so the inverse leads back to the world.
  // Its last row is the point where U, V and W are all zero, the focal point; the first three rows
  // are the world shifts per unit of U, V and W.
  double** r = VpInvertMatrix(m, 4);
  perXPixel.set(r[0][0], r[0][1], r[0][2]);
  perYPixel.set(r[1][0], r[1][1], r[1][2]);
  focalPoint.set(r[3][0], r[3][1], r[3][2]);
  VpPosVector r2(r[2][0], r[2][1], r[2][2]);
  imageCenter = r2 + focalPoint;
  centerDirection = imageCenter - focalPoint;
  VpFreeMatrix(m, 4);
  VpFreeMatrix(r, 4);

  // With the three directions as columns, the inverse splits an offset from the focal point into
  // its amounts along them, which is what project() needs.
  double** n = newRows(3);
  for (int i = 0; i < 3; ++i) {
    n[i][0] = perXPixel[i];
    n[i][1] = perYPixel[i];
    n[i][2] = centerDirection[i];
  }
  double** inv = VpInvertMatrix(n, 3);
  for (int i = 0; i < 3; ++i) projectionRows[i].set(inv[i][0], inv[i][1], inv[i][2]);
  VpFreeMatrix(n, 3);
  VpFreeMatrix(inv, 3);
}

VpCamera* VpCamera::create(const double l[11], const VtLensDistortion& lens) {
  bool any = false;
  // Written as a negated equality so that NaN counts as non-zero and is left to the finite check
  // below.
  for (int k = 0; k < 11; ++k) any |= !(l[k] == 0.0);
  if (!any) return nullptr;
  VpCamera* c = new VpCamera(l, lens);
  bool ok =
      finite(c->focalPoint) && finite(c->perXPixel) && finite(c->perYPixel) && finite(c->centerDirection);
  for (const VpPosVector& r : c->projectionRows) ok = ok && finite(r);
  if (!ok) {
    delete c;
    return nullptr;
  }
  return c;
}

void VpCamera::project(const VpPosVector& p, double& x, double& y) const {
  VpPosVector r = p - focalPoint;
  double a = VpDot(projectionRows[0], r), b = VpDot(projectionRows[1], r), c = VpDot(projectionRows[2], r);
  // Pixel (256, 256) is the centre and y grows downwards. With a = 2, b = 1, c = 0.5 the result is
  // x = 260, y = 254. c must not be zero; it is the value depth() returns.
  x = a / c + 256;
  y = 256 - b / c;
}

void VpCamera::projectToImage(const VpPosVector& p, double& x, double& y) const {
  project(p, x, y);
  VtUndistortPoint(x, y, lens);
}

// The caller owns the two doubles and frees them with delete[].
double* VpCamera::imagePosition(const VpPosVector& p) const {
  double* xy = new double[2];
  projectToImage(p, xy[0], xy[1]);
  return xy;
}

double VpCamera::depth(const VpPosVector& p) const { return VpDot(projectionRows[2], p - focalPoint); }

void VpCamera::imageRay(double x, double y, VpImage_t& ray) const {
  VtDistortPoint(x, y, lens);
  // Reverses project(): 260, 254 gives 4 times perXPixel plus 2 times perYPixel plus the centre
  // direction.
  VpPosVector d = perXPixel * (x - 256) + perYPixel * (256 - y) + centerDirection;
  d.normalize();
  ray.direction = d;
  ray.origin = focalPoint;
  ray.weight = 1.0;
}

std::ostream& operator<<(std::ostream& out, const VpCamera& c) {
  c.focalPoint.print(out);
  out << "   Focal point\n";
  c.imageCenter.print(out);
  out << "   Image Center\n";
  c.perXPixel.print(out);
  out << "   Per X Pixel Sensitivity\n";
  c.perYPixel.print(out);
  out << "   Per Y Pixel Sensitivity\n";
  double d = std::sqrt(VpDot(c.centerDirection, c.centerDirection));
  double lx = std::sqrt(VpDot(c.perXPixel, c.perXPixel)), ly = std::sqrt(VpDot(c.perYPixel, c.perYPixel));
  out << "A 1 pixel shift in the camera x direction corresponds to a movement\n"
      << "of " << lx << " units at a distance of " << d << " units from the camera.\n";
  out << "A 1 pixel shift in the camera y direction corresponds to a movement\n"
      << "of " << ly << " units at a distance of " << d << " units from the camera.\n";
  // The angle between the pixel axes, printed in degrees: perpendicular axes give 90.
  double theta = std::acos(VpDot(c.perXPixel, c.perYPixel) / lx / ly);
  out << "Orthogonality Parameter = " << 45 * theta / 0.7853981633974483 << std::endl;
  return out;
}

VtLensDistortion solverCameraLens(const VhCalibrationData& data, int i) {
  const VhCalibrationData::ExtraParameters& e = data.extraParameters(i);
  // A non-zero k takes precedence over the stored lens model.
  if (e.k != 0.0f) return VtLensDistortion(e.k);
  return e.lens();
}

VpCamera* makeSolverCamera(const VhCalibrationData& data, int i) {
  if (i < 0 || i >= data.cameraCount() || !data.isComplete()) return nullptr;
  double l[11];
  for (int k = 0; k < 11; ++k) l[k] = data.coefficient(i, k);
  return VpCamera::create(l, solverCameraLens(data, i));
}

// Pointers already in the array are overwritten, not deleted, so the caller frees them beforehand.
// A camera that cannot be made leaves null in its slot.
void makeSolverCameras(VtDArray<VpCamera*>& cameras, const VhCalibrationData& data) {
  int n = data.cameraCount();
  cameras.setCount(n);
  for (int i = 0; i < n; ++i) cameras[i] = makeSolverCamera(data, i);
}

VpCamera* makeFrameSolverCamera(const VhCalibrationData& data, int i, int k) {
  if (i < 0 || i >= data.cameraCount() || !data.isComplete()) return nullptr;
  const VtDArray<VtDArray<float>>& frames = data.frames(i);
  // k is 1-based: frame 1 reads frames[0].
  if (k < 1 || k > frames.count() || frames[k - 1].count() < 11) return nullptr;
  double l[11];
  for (int j = 0; j < 11; ++j) l[j] = frames[k - 1][j];
  return VpCamera::create(l, solverCameraLens(data, i));
}

void makeFrameSolverCameraTable(VtDArray<VtDArray<VpCamera*>>& table, VtDArray<VpCamera*>& flat,
                                const VhCalibrationData& data, int frameCount) {
  int f = frameCount > 0 ? frameCount : 0;
  int n = data.cameraCount();
  table.resize(f);
  for (VtDArray<VpCamera*>& row : table) {
    int old = row.count();
    row.setCount(n);
    for (int j = old; j < n; ++j) row[j] = nullptr;
  }
  if (f == 0 || !data.isComplete()) return;
  for (int j = 0; j < n; ++j) {
    int frames = data.frames(j).count();
    if (frames < 1) {
      VpCamera* c = makeSolverCamera(data, j);
      flat.append(c);
      for (int r = 0; r < f; ++r) table[r][j] = c;
      continue;
    }
    VpCamera* last = nullptr;
    // With 3 calibrated frames and f = 5, rows 0 to 2 get their own cameras and rows 3 and 4
    // repeat the third. Calibrated frames beyond f are not used.
    int made = frames < f ? frames : f;
    for (int k = 1; k <= made; ++k) {
      last = makeFrameSolverCamera(data, j, k);
      flat.append(last);
      table[k - 1][j] = last;
    }
    for (int r = made; r < f; ++r) table[r][j] = last;
  }
}

void deleteFrameSolverCameraTable(VtDArray<VtDArray<VpCamera*>>& table, VtDArray<VpCamera*>& flat) {
  // Deleting through the rows would free a repeated camera more than once; flat holds each one a
  // single time.
  flat.deleteAll();
  for (VtDArray<VpCamera*>& row : table) row.clear();
  table.clear();
}

void deleteSolverCamera(VpCamera** camera) {
  if (*camera) delete *camera;
  *camera = nullptr;
}
