// The run-time calibration: cameras, calibration frames, lens, conversion
// and files.
#include "capture/VhCalibration.h"

#include <fstream>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Each camera has one slot in a set of parallel arrays that setCameraCount sizes together. Data
// enters through read into a local VhCalibrationData and then through assign, which copies lens,
// frames and base coefficients and loads frame 1; toCalibrationData goes the other way for saving.
// When setCurrent has changed the coefficients, its callers here mark the camera valid and call
// updateGeometry so that position and axes follow. setFrame overwrites the current coefficients of
// a camera with frames, so edits survive it only after storeFrame.
const int kN = VhCalibration::kCoefficientCount;

// Equality is tested as !(a == b), so a NaN makes two arrays differ, even an array and its own
// copy.
bool sameFloats(const VtArray<float>& a, const VtArray<float>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

bool sameLens(const VhCalibrationData::ExtraParameters& a, const VhCalibrationData::ExtraParameters& b) {
  return a.k == b.k && a.radial1 == b.radial1 && a.radial2 == b.radial2 && a.radial3 == b.radial3 &&
         a.tangential1 == b.tangential1 && a.tangential2 == b.tangential2 && a.centerX == b.centerX &&
         a.centerY == b.centerY && a.scaleX == b.scaleX && a.scaleY == b.scaleY;
}

template <class T>
void resizeTo(VtDArray<T>& a, int n) {
  a.resize(n);
}

}  // namespace

// ---- Construction, copying, comparison ----------------------------------------

VhCalibration::VhCalibration() : marker_(kMarkerWord) {}

// The camera count is set before assign, which may refuse incomplete data; the object then keeps
// that many cleared, invalid cameras.
VhCalibration::VhCalibration(const VhCalibrationData& data) : marker_(kMarkerWord) {
  setCameraCount(data.cameraCount());
  assign(data);
}

VhCalibration::VhCalibration(const VhCalibration& other) : marker_(kMarkerWord) { *this = other; }

// Geometry is copied along with the coefficients, so no updateGeometry is needed. marker_ is not
// copied, as each object sets its own in its constructor.
VhCalibration& VhCalibration::operator=(const VhCalibration& other) {
  if (this == &other) return *this;
  cameraCount_ = other.cameraCount_;
  valid_ = other.valid_;
  frames_ = other.frames_;
  extraParameters_ = other.extraParameters_;
  for (int k = 0; k < kN; ++k) coefficients_[k] = other.coefficients_[k];
  positions_ = other.positions_;
  axesU_ = other.axesU_;
  axesV_ = other.axesV_;
  axesW_ = other.axesW_;
  axisPoints_ = other.axisPoints_;
  return *this;
}

VhCalibration::~VhCalibration() { marker_ = 0; }

bool VhCalibration::operator==(const VhCalibration& other) const {
  if (cameraCount_ != other.cameraCount_) return false;
  if (valid_.count() != other.valid_.count()) return false;
  for (int c = 0; c < valid_.count(); ++c)
    if (valid_[c] != other.valid_[c]) return false;
  if (frames_.count() != other.frames_.count()) return false;
  for (int c = 0; c < frames_.count(); ++c) {
    const VtDArray<VtDArray<float> >& a = frames_[c];
    const VtDArray<VtDArray<float> >& b = other.frames_[c];
    if (a.count() != b.count()) return false;
    for (int f = 0; f < a.count(); ++f)
      if (!sameFloats(a[f], b[f])) return false;
  }
  for (int c = 0; c < cameraCount_; ++c) {
    if (!sameLens(extraParameters_[c], other.extraParameters_[c])) return false;
    for (int k = 0; k < kN; ++k)
      if (!(coefficients_[k][c] == other.coefficients_[k][c])) return false;
  }
  return true;
}

// ---- Cameras ------------------------------------------------------------------

void VhCalibration::setCameraCount(int n) {
  if (n < 0) n = 0;
  const int old = cameraCount_;
  cameraCount_ = n;
  resizeTo(frames_, n);
  resizeTo(positions_, n);
  resizeTo(axesU_, n);
  resizeTo(axesV_, n);
  resizeTo(axesW_, n);
  resizeTo(axisPoints_, n);
  for (VtDArray<float>& a : coefficients_) resizeTo(a, n);
  resizeTo(extraParameters_, n);
  resizeTo(valid_, n);
  // Growing from 2 to 4 cameras clears 2 and 3; shrinking clears none. This comes last because
  // clearCamera indexes every array resized above.
  for (int c = old; c < n; ++c) clearCamera(c);
}

void VhCalibration::clearCamera(int c) {
  valid_[c] = 0;
  for (VtDArray<float>& a : coefficients_) a[c] = 0.0f;
  positions_[c] = axesU_[c] = axesV_[c] = axesW_[c] = axisPoints_[c] = VtPoint();
  setK(c, 0.0f);
  frames_[c].clear();
}

void VhCalibration::clear() {
  for (int c = 0; c < cameraCount_; ++c) {
    valid_[c] = 0;
    frames_[c].clear();
  }
}

bool VhCalibration::isEmpty() const {
  for (int c = 0; c < cameraCount_; ++c)
    if (valid_[c] || frames_[c].count() > 0) return false;
  return true;
}

// The extra parameters are copied whole, so name and image region come along, unlike in copyLens.
void VhCalibration::copyCamera(int c, const VhCalibration& other, int oc) {
  for (int k = 0; k < kN; ++k) coefficients_[k][c] = other.coefficients_[k][oc];
  extraParameters_[c] = other.extraParameters_[oc];
  valid_[c] = other.valid_[oc];
}

void VhCalibration::setCameraCoefficients(int c, const float coefficients[kCoefficientCount]) {
  setCurrent(c, coefficients);
  valid_[c] = 1;
  updateGeometry(c);
}

// Copied field by field, since assigning the whole record would bring the other's name and image
// region too. A K left nonzero would win over these values later: a save writes K alone, and
// assign then rebuilds the lens from it.
void VhCalibration::copyLens(int c, const VhCalibration& other, int oc) {
  VhCalibrationData::ExtraParameters& p = extraParameters_[c];
  const VhCalibrationData::ExtraParameters& o = other.extraParameters_[oc];
  p.radial1 = o.radial1;
  p.radial2 = o.radial2;
  p.radial3 = o.radial3;
  p.tangential1 = o.tangential1;
  p.tangential2 = o.tangential2;
  p.centerX = o.centerX;
  p.centerY = o.centerY;
  p.scaleX = o.scaleX;
  p.scaleY = o.scaleY;
  p.k = 0.0f;
}

void VhCalibration::currentCoefficients(int c, VtArray<float>& out) const {
  out.setCount(kN);
  for (int k = 0; k < kN; ++k) out[k] = coefficients_[k][c];
}

void VhCalibration::setCurrent(int c, const float* l) {
  for (int k = 0; k < kN; ++k) coefficients_[k][c] = l[k];
}

// ---- Calibration frames -------------------------------------------------------

VtDArray<int> VhCalibration::frameIds(int c) const {
  VtDArray<int> ids;
  ids.setCount(frames_[c].count());
  for (int i = 0; i < ids.count(); ++i) ids[i] = i + 1;
  return ids;
}

// With five frames, frame 0 gives index 0, frame 3 index 2 and frame 9 index 4. The pointer leads
// into frames_, so use it before frames are stored or replaced.
const VtDArray<float>* VhCalibration::frameCoefficients(int c, int frame) const {
  const VtDArray<VtDArray<float> >& list = frames_[c];
  const int n = list.count();
  if (n == 0) return nullptr;
  int i = frame - 1;
  if (i < 0) i = 0;
  if (i > n - 1) i = n - 1;
  return &list[i];
}

void VhCalibration::setFrame(int frame) {
  for (int c = 0; c < cameraCount_; ++c) {
    const VtDArray<float>* l = frameCoefficients(c, frame);
    // A camera without frames keeps its base coefficients and its validity.
    if (!l) continue;
    setCurrent(c, l->items());
    valid_[c] = 1;
    updateGeometry(c);
  }
}

void VhCalibration::storeFrame(int c, int n) {
  VtDArray<VtDArray<float> >& list = frames_[c];
  // The limit keeps frame numbers free of gaps, as the file format demands: with three frames, 1
  // to 3 overwrite, 4 appends and 5 is ignored.
  if (n < 1 || n > list.count() + 1) return;
  if (n == list.count() + 1) list.append(VtDArray<float>(VtArray<float>(kN, 0.0f)));
  VtDArray<float>& frame = list[n - 1];
  if (frame.count() < kN) frame.setCount(kN, 0.0f);
  for (int k = 0; k < kN; ++k) frame[k] = coefficients_[k][c];
}

// ---- Lens ---------------------------------------------------------------------

void VhCalibration::setK(int c, float k) {
  VhCalibrationData::ExtraParameters& p = extraParameters_[c];
  p.k = k;
  p.setLens(VtLensDistortion(k));
}

void VhCalibration::setLens(int c, const VtLensDistortion& lens) {
  VhCalibrationData::ExtraParameters& p = extraParameters_[c];
  p.k = 0.0f;
  p.setLens(lens);
}

// ---- Conversion and files -----------------------------------------------------

bool VhCalibration::assign(const VhCalibrationData& data) {
  // Data left by a failed read may hold fewer cameras than it claims.
  if (!data.checkComplete()) return false;
  // Data without cameras skips this, so the present cameras stay and n below becomes 0.
  if (data.cameraCount() > 0) setCameraCount(data.cameraCount());
  const int n = data.cameraCount() < cameraCount_ ? data.cameraCount() : cameraCount_;
  for (int c = 0; c < n; ++c) {
    VhCalibrationData::ExtraParameters& p = extraParameters_[c];
    p = data.extraParameters(c);
    // A file with K brings no lens values of its own, so they are computed here; otherwise lens()
    // would return the defaults.
    if (p.k != 0.0f) p.setLens(VtLensDistortion(p.k));
    frames_[c] = data.frames(c);
    // For such a camera setFrame(1) below supplies coefficients and validity.
    if (frames_[c].count() > 0) continue;
    // Eleven zeros mean no calibration: clearCamera leaves them, a save writes them, and they read
    // back as an invalid camera.
    bool any = false;
    for (int k = 0; k < kN; ++k) {
      const float v = data.coefficient(c, k);
      coefficients_[k][c] = v;
      if (v != 0.0f) any = true;  // a NaN is not 0 either
    }
    valid_[c] = any ? 1 : 0;
  }
  for (int c = 0; c < cameraCount_; ++c)
    if (valid_[c]) updateGeometry(c);
  setFrame(1);
  return true;
}

// The validity flag is not handed over; assign derives it again from frames or nonzero
// coefficients.
void VhCalibration::toCalibrationData(VhCalibrationData& data) const {
  data.setCameraCount(cameraCount_);
  VhCalibrationData::Camera camera;
  for (int c = 0; c < cameraCount_; ++c) {
    currentCoefficients(c, camera.coefficients);
    camera.extraParameters = extraParameters_[c];
    camera.frames = frames_[c];
    data.setCamera(c, camera);
  }
}

bool VhCalibration::read(std::istream& in) {
  VhCalibrationData data;
  // The expected count goes in first: 0 takes a file with any number of cameras, while 4 makes a
  // file of three an error.
  data.setCameraCount(cameraCount_);
  // data.read returns nothing, so the mark tells whether it reported an error. This object is
  // touched only after that, by assign.
  VhErrorMark mark;
  data.read(in);
  if (mark.errorSince()) return false;
  return assign(data);
}

bool VhCalibration::readFile(const char* path) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler(), std::ios::in, VT_KIND_REASONS)) {
    VtReportError("Cannot open calibration file '%s'.", path);
    return false;
  }
  return read(in);
}

bool VhCalibration::write(std::ostream& out) const {
  VhCalibrationData data;
  toCalibrationData(data);
  return data.write(out);
}

bool VhCalibration::writeFile(const char* path) const {
  VhCalibrationData data;
  toCalibrationData(data);
  return VhCalibrationData::saveFile(data, path, "Cannot create calibration file '%s'.");
}
