/*
 * Converts between a camera given by position, orientation and lens and the projection
 * coefficients of a calibration camera, in both directions. Going in, setCameraFromParams has
 * cameraParamsToMatrix build a 3 x 4 projection for each listed frame and setCameraFromMatrix
 * store it in the calibration. Coming out, cameraParamsFromCalibration selects each frame on a
 * private copy, because the pose is measured from the coefficients current at that moment, and
 * resolveCalibratedCamera adds angles and aspect ratio to that pose. Failed parameter checks leave
 * a message on the process-wide error chain and return false.
 */
#include "setup/CameraParams.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "capture/VhCalibrationData.h"
#include "capture/VhErrorScope.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

const int kMaxFrameId = kCameraParamsMaxFrameId;
// Both frame-transform conversions below must share this order: angles taken out in one order and
// put back in another give a different rotation.
const int kOrder321[3] = {3, 2, 1};

// ---- The diagnostic trace ----

void traceMatrix(std::ostream& out, const char* name, const float* m, int rows, int columns) {
  // m is read as rows * columns floats laid out row by row, which is why callers pass the address
  // of a two-dimensional array's first element.
  out << name << "\n";
  for (int r = 0; r < rows; ++r) {
    out << "  ";
    for (int c = 0; c < columns; ++c) out << m[r * columns + c] << "\t";
    out << "\n";
  }
}

void traceVector(std::ostream& out, const char* name, const VtPoint& p) {
  const float v[3] = {p.x, p.y, p.z};
  traceMatrix(out, name, v, 3, 1);
}

// The values in force for one frame: the camera's own, overwritten by those the frame gives. A
// null means that neither gave the value, and the checks in cameraParamsToMatrix rest on that.
struct Working {
  VtNullable<VtMatrix3> matrix;
  VtNullable<VtPoint> rotation, translation;
  VtNullable<float> focalLength, fovX, fovY;
};

}  // namespace

// ---- CameraParams -----------------------------------------------------------

CameraParams::CameraParams(const CameraParams& other) { *this = other; }

CameraParams& CameraParams::operator=(const CameraParams& other) {
  // Without this test a self-assignment would delete the frames it is about to copy.
  if (this == &other) return *this;
  for (Frame* f : frames) delete f;
  frames.clear();
  cameraAperture = other.cameraAperture;
  rotationMatrix = other.rotationMatrix;
  translation = other.translation;
  rotation = other.rotation;
  focalLength = other.focalLength;
  fovX = other.fovX;
  fovY = other.fovY;
  rotationOrder = other.rotationOrder;
  imageSize = other.imageSize;
  // The frames are owned, so each one is cloned; sharing the pointers would delete them twice.
  // Pointers obtained earlier from this object's findFrame or addFrame are dangling after an
  // assignment.
  for (const Frame* f : other.frames) frames.append(new Frame(*f));
  return *this;
}

CameraParams::~CameraParams() {
  for (Frame* f : frames) delete f;
}

// A linear search, so with duplicate ids the earlier frame hides the later one. position is
// written only on a match and may be null.
CameraParams::Frame* CameraParams::findFrame(int frameId, int* position) const {
  for (int i = 0; i < frames.count(); ++i)
    if (frames[i]->frameId == frameId) {
      if (position) *position = i;
      return frames[i];
    }
  return nullptr;
}

CameraParams::Frame* CameraParams::findFrame(int frameId) const { return findFrame(frameId, nullptr); }

int CameraParams::lastFrameId() const {
  // Starting at 0 gives the result for an empty list, and also for a list holding nothing but
  // negative ids.
  int last = 0;
  for (const Frame* f : frames) last = std::max(last, f->frameId);
  return last;
}

// Does not look for an existing frame of that id. Each frame is its own heap object, so the
// returned pointer stays valid while further frames are appended.
CameraParams::Frame* CameraParams::addFrame(int frameId) {
  Frame* f = new Frame;
  f->frameId = frameId;
  frames.append(f);
  return f;
}

// ---- CameraIntrinsics -------------------------------------------------------

VtPoint CameraIntrinsics::project(const VtPoint& p) const {
  // Multiplies a point in camera axes by the intrinsic matrix. The result is homogeneous: the
  // first two parts must be divided by the third, which is -z and so positive for points ahead of
  // a camera looking along -z.
  return VtPoint(scaleX * p.x + skew * p.y + offsetX * p.z, scaleY * p.y + offsetY * p.z, -p.z);
}

// Projects the aperture point lying at z = -focalLength, then moves the origin from the centred
// form to the glob corner, flipping v. focalLength must not be 0.
void CameraIntrinsics::apertureToGlob(float x, float y, float& u, float& v) const {
  u = 256.0f +
      (scaleX * x * apertureWidth / 2 + skew * y * apertureHeight / 2 - offsetX * focalLength) / focalLength;
  v = 256.0f - (scaleY * y * apertureHeight / 2 - offsetY * focalLength) / focalLength;
}

// ---- Parameters to a projection ---------------------------------------------

bool cameraParamsToMatrix(const CameraParams& params, int frameId, float P[3][4]) {
  // Without an image size the projection is built for 640 x 480. A given size must be at least 1
  // each way, since the glob edges below divide by it.
  int w = 640, h = 480;
  if (!params.imageSize.isNull()) {
    w = params.imageSize.value().width;
    h = params.imageSize.value().height;
    if (w < 1 || h < 1) {
      VtReportError("Invalid image size.");
      return false;
    }
  }
  Working v;
  v.matrix = params.rotationMatrix;
  v.rotation = params.rotation;
  v.translation = params.translation;
  v.focalLength = params.focalLength;
  v.fovX = params.fovX;
  v.fovY = params.fovY;
  // Id 0 means the camera as a whole. For an id that is not listed the camera's own values stay in
  // force, without an error.
  if (frameId != 0) {
    if (const CameraParams::Frame* f = params.findFrame(frameId)) {
      if (!f->rotation.isNull()) v.rotation = f->rotation;
      if (!f->translation.isNull()) v.translation = f->translation;
      if (!f->focalLength.isNull()) v.focalLength = f->focalLength;
      if (!f->fovX.isNull()) v.fovX = f->fovX;
      if (!f->fovY.isNull()) v.fovY = f->fovY;
    }
  }
  const bool haveFov = !v.fovX.isNull() && !v.fovY.isNull();
  float aw, ah;
  if (!params.cameraAperture.isNull()) {
    aw = params.cameraAperture.value().width;
    ah = params.cameraAperture.value().height;
  } else if (haveFov) {
    // The aperture that spans the field of view at distance 1, which matches the default focal
    // length of 1 below. A field of view of 90 degrees gives 2 tan 45 = 2.
    aw = 2.0f * std::tan(v.fovX.value() / 2.0f);
    ah = 2.0f * std::tan(v.fovY.value() / 2.0f);
  } else {
    VtReportError("If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified.");
    return false;
  }
  if (v.matrix.isNull() && v.rotation.isNull()) {
    VtReportError("No ROTATION or ROTATION_MATRIX specified.");
    return false;
  }
  if (v.matrix.isNull() && params.rotationOrder.count() < 3) {
    // The angles cannot be turned into a matrix without their order.
    VtReportError("No ROTATION_ORDER specified.");
    return false;
  }
  if (v.translation.isNull()) {
    if (frameId > 0)
      VtReportError("No translation for frame %d.\n", frameId);
    else
      VtReportError("No translation.\n");
    return false;
  }
  float f = 1.0f;
  if (!v.focalLength.isNull()) {
    f = v.focalLength.value();
  } else if (!haveFov) {
    VtReportError("If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified.");
    return false;
  }

  // The image edges in centred glob coordinates, half a pixel outside the centres of the outermost
  // pixels. For 640 x 480 a column is 0.8 wide and a row 0.917 high, so left = -256.4, right =
  // 255.6, top = 256.458 and bottom = -183.542.
  const float W = float(w), H = float(h);
  const float left = -256.0f / W - 256.0f;
  const float right = (W - 0.5f) * 512.0f / W - 256.0f;
  const float top = 256.0f + 220.0f / H;
  const float bottom = 256.0f - (H - 0.5f) * 440.0f / H;
  CameraIntrinsics k;
  k.apertureWidth = aw;
  k.apertureHeight = ah;
  k.focalLength = f;
  // The offsets are the negated centre of those edges, 0.4 and -36.458 for 640 x 480, because the
  // third row of K is -1 and the division by -z turns their sign round again.
  k.offsetX = -(left + right) / 2.0f;
  k.offsetY = -(top + bottom) / 2.0f;
  // Each scale is worked out from both opposite edges and averaged. As the offsets centre the
  // edges, the two agree up to rounding: 512 f / aw across and 440 f / ah down. With aw = 2 and f
  // = 1 the horizontal scale is 256.
  const float fx1 = f * (left + k.offsetX) / (-aw / 2.0f);
  const float fx2 = f * (k.offsetX + right) / (aw / 2.0f);
  const float fy1 = f * (bottom + k.offsetY) / (-ah / 2.0f);
  const float fy2 = f * (k.offsetY + top) / (ah / 2.0f);
  k.scaleX = (fx1 + fx2) / 2.0f;
  k.scaleY = (fy1 + fy2) / 2.0f;
  const float K[3][3] = {{k.scaleX, 0, k.offsetX}, {0, k.scaleY, k.offsetY}, {0, 0, -1}};

  VtMatrix3 r;
  // A rotation matrix takes precedence over angles. The checks above made sure that at least one
  // is present, and that angles come with a full order.
  if (!v.matrix.isNull())
    r = v.matrix.value();
  else
    VtEulerToMatrix(r, v.rotation.value(), params.rotationOrder);
  const VtPoint t = v.translation.value();
  const float R[3][3] = {{r.row[0].x, r.row[0].y, r.row[0].z},
                         {r.row[1].x, r.row[1].y, r.row[1].z},
                         {r.row[2].x, r.row[2].y, r.row[2].z}};
  float rt[3];
  // The rows of R are the camera's axes in world coordinates, so a world point X becomes R (X -
  // t). This is the constant part, -R t.
  for (int i = 0; i < 3; ++i) rt[i] = -(R[i][0] * t.x + R[i][1] * t.y + R[i][2] * t.z);
  for (int i = 0; i < 3; ++i) {
    // P = K [R | -R t]. P is first written here, after the last check that can fail, so a false
    // return leaves the caller's array as it was.
    for (int j = 0; j < 3; ++j) P[i][j] = K[i][0] * R[0][j] + K[i][1] * R[1][j] + K[i][2] * R[2][j];
    P[i][3] = K[i][0] * rt[0] + K[i][1] * rt[1] + K[i][2] * rt[2];
  }

  // The trace: what the matrix was made of, and where its axes lie.
  std::ostringstream out;
  out.precision(6);
  out << "lx_prime/lz_prime = " << -aw / 2 / f << "\nleft_adj_glob_x = " << left
      << "\nrx_prime = " << aw / 2 / f << "\nright_adj_glob_x = " << right << "\npx=" << k.offsetX
      << "\npy=" << k.offsetY << "\nfx_1=" << fx1 << "\nfx_2=" << fx2 << "\nfy_1=" << fy1 << "\nfy_2=" << fy2
      << "\nleft glob: " << left + 256.0f << "\nsupposed to be: " << -256.0f / W << "\n";
  // Sends two opposite aperture corners through the finished intrinsics and prints them beside the
  // edges they were derived from; each pair should agree up to rounding. For 640 x 480 the first
  // corner is about -0.4, -0.458.
  float u, gv;
  k.apertureToGlob(-1, 1, u, gv);
  out << "Image point " << -1 << "," << 1 << " maps to glob coordinates " << u << "," << gv << "\n"
      << "True value: " << left + 256.0f << "," << 256.0f - top << "\n";
  k.apertureToGlob(1, -1, u, gv);
  out << "Image point " << 1 << "," << -1 << " maps to glob coordinates " << u << "," << gv << "\n"
      << "True value: " << right + 256.0f << "," << 256.0f - bottom << "\n";
  out << "rot_mat:\n";
  traceMatrix(out, "", &R[0][0], 3, 3);
  out << "Vector through center = " << R[2][0] << " " << R[2][1] << " " << R[2][2] << "\n";
  out << "Camera translation is " << t.x << " " << t.y << " " << t.z << "\n";
  traceMatrix(out, "K", &K[0][0], 3, 3);
  traceMatrix(out, "RInv", &R[0][0], 3, 3);
  // Scales P so that its last coefficient is 1, the usual DLT form. That coefficient is 0 when the
  // camera position is at right angles to the optical axis as seen from the origin, and the trace
  // then shows zeros instead of dividing.
  const float s = P[2][3] != 0.0f ? 1.0f / P[2][3] : 0.0f;
  traceVector(out, "x_axis", VtPoint(P[0][0] * s, P[0][1] * s, P[0][2] * s));
  traceVector(out, "y_axis", VtPoint(P[1][0] * s, P[1][1] * s, P[1][2] * s));
  traceVector(out, "z_axis", VtPoint(P[2][0] * s, P[2][1] * s, P[2][2] * s));
  traceVector(out, "cam_pos", t);
  traceVector(out, "img_center", VtPoint(P[0][3] * s, P[1][3] * s, 1.0f));
  out << "center adj glob coords = " << k.offsetX << " " << k.offsetY << "\n";
  traceVector(out, "center_vect", VtPoint(R[2][0], R[2][1], R[2][2]));
  std::cerr << out.str();
  return true;
}

// ---- Parameters into a calibration ------------------------------------------

void setCameraFromMatrix(VhCalibration& calibration, int camera, const float P[3][4], int frame) {
  VtCoordSystem m(0.0f);
  // The calibration takes the transposed layout: column c holds row c of P, and row 3 holds the
  // constant terms. The fourth column is not part of P.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = P[c][r];
  m.m[3][3] = 1.0f;
  calibration.setCameraMatrix(m, camera);
  // Storing a frame takes no matrix of its own, so the coefficients must have been set just
  // before.
  if (frame > 0) calibration.storeFrame(camera, frame);
  calibration.setK(camera, 0.0f);
}

bool setCameraFromParams(VhCalibration& calibration, int camera, const CameraParams& params) {
  if (camera < 0 || camera >= calibration.cameraCount()) return false;
  // From here on the camera's earlier contents are gone. A false return below leaves it cleared,
  // or with the frames stored up to that point.
  calibration.clearCamera(camera);
  float P[3][4] = {};
  if (params.frames.isEmpty()) {
    if (!cameraParamsToMatrix(params, 0, P)) return false;
    setCameraFromMatrix(calibration, camera, P, 0);
    return true;
  }
  // The highest calibration frame filled so far. Listed ids 3 and 5 store the first projection at
  // frames 1 to 3 and the second at 4 and 5. An id not above the previous highest, such as a 2
  // after the 5, stores nothing.
  int previous = 0;
  for (const CameraParams::Frame* f : params.frames) {
    // Checked before the loop below, which stores one calibration frame for every id up to this
    // one.
    if (f->frameId > kMaxFrameId) {
      VtReportError("Invalid frame id.");
      return false;
    }
    float Pf[3][4] = {};
    if (!cameraParamsToMatrix(params, f->frameId, Pf)) return false;
    for (int k = previous + 1; k <= f->frameId; ++k) setCameraFromMatrix(calibration, camera, Pf, k);
    previous = std::max(previous, f->frameId);
  }
  return true;
}

// ---- Calibration to parameters ------------------------------------------------

VtPoint dltImagePlanePoint(const VhDlt_t& dlt, int camera, float u, float v) {
  // Walks from the axis point along the two image-plane vectors, so u = v = 256 gives the axis
  // point itself. The sums stay in double until the end to lose less in rounding.
  const VhDlt_t::Double3& a = dlt.axisPoint(camera);
  const VhDlt_t::Double3& x = dlt.axisU(camera);
  const VhDlt_t::Double3& y = dlt.axisV(camera);
  const double du = double(u) - 256.0, dv = 256.0 - double(v);
  return VtPoint(float(a.x + x.x * du + y.x * dv), float(a.y + x.y * du + y.y * dv),
                 float(a.z + x.z * du + y.z * dv));
}

VtPoint dltImageRay(const VhDlt_t& dlt, int camera, float u, float v) {
  const VhDlt_t::Double3& p = dlt.position(camera);
  // Runs from the camera position to the image plane and is not normalised: its length is the
  // distance to that point of the plane.
  return dltImagePlanePoint(dlt, camera, u, v) - VtPoint(float(p.x), float(p.y), float(p.z));
}

void dltCameraPose(const VhCalibration& calibration, int camera, int width, int height, float coordSystem[16],
                   float* fovX, float* fovY) {
  // The pose comes from the coefficients the calibration holds now, so a caller wanting a certain
  // frame must select it first. The camera matrices are computed after the data is loaded and
  // before the pose is measured.
  VhCalibrationData data;
  calibration.toCalibrationData(data);
  VhDlt_t dlt;
  dlt.setFromCalibrationData(data);
  dlt.computeCameraMatrices();
  VtCoordSystem pose;
  dlt.measurePoseAndFieldOfView(camera, width, height, pose, *fovX, *fovY);
  for (int i = 0; i < 16; ++i) coordSystem[i] = pose.data()[i];
}

void resolveCalibratedCamera(const VhCalibration& calibration, int camera, int width, int height,
                             CalibratedCamera& out) {
  out.width = width;
  out.height = height;
  dltCameraPose(calibration, camera, width, height, out.coordSystem.data(), &out.fovX, &out.fovY);
  // The ratio of the image plane's width to its height, not of the angles: 90 by 60 degrees gives
  // 1 / 0.577 = 1.73.
  out.aspectRatio = float(std::tan(double(out.fovX) / 2.0) / std::tan(double(out.fovY) / 2.0));
  out.rotationOrder = VtDArray<int>{1, 2, 3};
  const int order[3] = {1, 2, 3};
  float angles[3];
  VtMatrixToEuler(angles, order, out.coordSystem.getRotation());
  const float zero[3] = {0, 0, 0};
  // Different angle triples can describe one rotation; zero is passed as the reference for
  // choosing among them, and the result replaces angles in place.
  VtEulerNearest(angles, zero, angles, order);
  out.rotation = VtPoint(angles[0], angles[1], angles[2]);
}

void cameraParamsFromCalibration(CameraParams& out, const VhCalibration& calibration,
                                 const VtNullable<float>& apertureHeight, const int imageSize[2], int camera,
                                 int firstFrame, int lastFrame) {
  // Selecting a frame changes a calibration's current coefficients, so the loop works on a copy
  // and leaves the caller's alone.
  VhCalibration copy(calibration);
  const int w = imageSize[0], h = imageSize[1];
  const int n = camera >= 0 && camera < copy.cameraCount() ? copy.frameCount(camera) : 0;
  VtNullable<CameraParams::FloatPair> aperture;
  VtDArray<int> order;
  // Called once per resolved frame, so the aperture kept for the whole camera is the last one that
  // was not null.
  auto takeLens = [&](const CameraLens& lens) {
    if (!lens.apertureWidth.isNull())
      aperture = CameraParams::FloatPair{lens.apertureWidth.value(), lens.apertureHeight.value()};
  };
  // Without calibration frames the values go to the camera itself, and the frame range plays no
  // part.
  if (n == 0) {
    CalibratedCamera c;
    resolveCalibratedCamera(copy, camera, w, h, c);
    const CameraLens lens(apertureHeight, c.fovX, c.fovY);
    out.fovX = c.fovX;
    out.fovY = c.fovY;
    out.rotation = c.rotation;
    out.translation = c.coordSystem.getTranslation();
    out.focalLength = lens.focalLength;
    takeLens(lens);
    order = c.rotationOrder;
  } else {
    for (int k = 1; k <= n; ++k) {
      // Frames keep their calibration number: with 10 frames and the range 3 to 5, out receives
      // the ids 3, 4 and 5. A range that selects none leaves order empty and aperture null.
      if (k < firstFrame || k > lastFrame) continue;
      copy.setFrame(k);
      CalibratedCamera c;
      resolveCalibratedCamera(copy, camera, w, h, c);
      const CameraLens lens(apertureHeight, c.fovX, c.fovY);
      CameraParams::Frame* f = out.addFrame(k);
      f->translation = c.coordSystem.getTranslation();
      f->rotation = c.rotation;
      f->fovX = c.fovX;
      f->fovY = c.fovY;
      f->focalLength = lens.focalLength;
      takeLens(lens);
      order = c.rotationOrder;
    }
  }
  out.imageSize = CameraParams::IntPair{w, h};
  out.rotationOrder = order;
  out.cameraAperture = aperture;
}

void writeCalibratedCamera(VtDataFileWriter& writer, const CalibratedCamera& camera) {
  std::ostream& out = writer.out;
  const char* indent = writer.indent.chars();
  const double toDegrees = 180.0 / 3.1415926536;
  const VtCoordSystem& m = camera.coordSystem;
  // Row 3 of the coordinate system is the position. It is written without a unit word, as the
  // parameter reader requires for POSITION.
  out << indent << "POSITION: " << m.m[3][0] << " " << m.m[3][1] << " " << m.m[3][2] << "\n";
  out << indent << "ROTATION_MATRIX {\n";
  for (int r = 0; r < 3; ++r)
    out << indent << "  " << m.m[r][0] << " " << m.m[r][1] << " " << m.m[r][2] << "\n";
  out << indent << "}\n";
  out << indent << "ROTATION: " << camera.rotation.x * toDegrees << " " << camera.rotation.y * toDegrees
      << " " << camera.rotation.z * toDegrees << " DEG\n";
  out << indent << "ROTATION_ORDER: ";
  for (int code : camera.rotationOrder) out << (code == 1 ? 'X' : code == 2 ? 'Y' : code == 3 ? 'Z' : '-');
  out << "\n";
  out << indent << "ASPECT_RATIO: " << camera.aspectRatio << "\n";
  // No unit word is needed here, since the parameter reader takes a bare field of view as degrees.
  out << indent << "FOV_X: " << camera.fovX * toDegrees << "\n";
  out << indent << "FOV_Y: " << camera.fovY * toDegrees << "\n";
}

// ---- Frame transforms ---------------------------------------------------------

VtCoordSystem frameTransformToCoordSystem(const FrameTransform& transform) {
  VtCoordSystem out;
  out.setTranslation(transform.translation);
  const float angles[3] = {transform.rotation.x, transform.rotation.y, transform.rotation.z};
  VtMatrix3 r;
  VtEulerToMatrix(r, angles, kOrder321);
  out.setRotation(r);
  return out;
}

// The inverse of frameTransformToCoordSystem. The coordinate system survives a round trip up to
// rounding, but the angles may come back as another triple for the same rotation.
FrameTransform coordSystemToFrameTransform(int frameId, const VtCoordSystem& system) {
  FrameTransform t;
  t.frameId = frameId;
  float angles[3];
  VtMatrixToEuler(angles, kOrder321, system.getRotation());
  t.rotation = VtPoint(angles[0], angles[1], angles[2]);
  t.translation = system.getTranslation();
  return t;
}

int compareFrameTransforms(const FrameTransform* a, const FrameTransform* b) {
  // Comparing instead of subtracting keeps the sign right for ids so far apart that their
  // difference would overflow.
  return a->frameId < b->frameId ? -1 : a->frameId > b->frameId ? 1 : 0;
}
