// Calibration data and the calibration file.
#include "capture/VhCalibrationData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

// Keeps a camera set's calibration as plain data and converts it to and from a text format of
// keywords, values and nested brace blocks. Reading goes top down: read opens each CAMERA block as
// a stream of its own for readCamera, which hands inner blocks to readFrame, readLens or
// readRegion. Errors go to the error handler, and VhErrorMark is used to notice them where no
// return value tells. Writing uses the same key tables, after write has checked that the arrays
// are complete and the numbers finite. A failed read can leave the arrays shorter than
// cameraCount_, which isComplete detects.
const char* const VhCalibrationData::kMagic = "Vyr Camera Calibration File";

namespace {

const float kVersion = 1.0f;
const int kN = VhCalibrationData::kCoefficientCount;

// The lens keys in file order with their defaults.
struct LensKey {
  const char* key;
  // The member pointer lets one table drive hasDistortion, readLens, writeCamera and
  // writableValues.
  float VhCalibrationData::ExtraParameters::*member;
  // A value equal to its default is left out of the file, and a read then leaves the member as a
  // new ExtraParameters has it, so the two must agree.
  float defaultValue;
};
const LensKey kLensKeys[] = {
    {"RADIAL1", &VhCalibrationData::ExtraParameters::radial1, 0.0f},
    {"RADIAL2", &VhCalibrationData::ExtraParameters::radial2, 0.0f},
    {"RADIAL3", &VhCalibrationData::ExtraParameters::radial3, 0.0f},
    {"TANGENTIAL1", &VhCalibrationData::ExtraParameters::tangential1, 0.0f},
    {"TANGENTIAL2", &VhCalibrationData::ExtraParameters::tangential2, 0.0f},
    {"CENTER_X", &VhCalibrationData::ExtraParameters::centerX, 256.0f},
    {"CENTER_Y", &VhCalibrationData::ExtraParameters::centerY, 256.0f},
    {"SCALE_X", &VhCalibrationData::ExtraParameters::scaleX, 1.0f},
    {"SCALE_Y", &VhCalibrationData::ExtraParameters::scaleY, 1.0f},
};

struct RegionKey {
  const char* key;
  float VtGlobImageRegion::*member;
};
const RegionKey kRegionKeys[] = {
    {"LEFT_EDGE_X", &VtGlobImageRegion::left_edge_x},
    {"RIGHT_EDGE_X", &VtGlobImageRegion::right_edge_x},
    {"TOP_EDGE_Y", &VtGlobImageRegion::top_edge_y},
    {"BOTTOM_EDGE_Y", &VtGlobImageRegion::bottom_edge_y},
};

// Numbers in the stream's default form: six significant digits.
// Lens, K and region values: the fewest digits from six up that read back
// as the very same float, so that a saved lens bends as the one in use.
void writeNumber(std::ostream& out, float v) {
  char text[32];
  // 0.1f passes at six digits; 1/3 as a float fails with 0.333333 and 0.3333333 and passes with
  // 0.33333334. Nine digits are enough for any finite float, so the loop can end there.
  for (int digits = 6; digits <= 9; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, double(v));
    if (strtof(text, nullptr) == v) break;
  }
  out << text;
}

// DLT coefficients get nine significant digits, enough to read back the
// very same float: a saved calibration projects exactly as the one in use.
void writeCoefficient(std::ostream& out, float v) {
  char text[32];
  snprintf(text, sizeof text, "%.9g", double(v));
  out << text;
}

// Missing values are written as 0 so that the block holds the eleven numbers readDlt insists on.
void writeDltBlock(std::ostream& out, const char* indent, const VtArray<float>& values) {
  out << indent << "DLT {\n";
  for (int k = 0; k < kN; ++k) {
    out << indent << "  ";
    writeCoefficient(out, k < values.count() ? values[k] : 0.0f);
    out << '\n';
  }
  out << indent << "}\n";
}

// Eleven white-space separated numbers off the text; text after them is
// ignored. A number beyond the float range is refused with its text: it
// would become infinite, and a save would write a word no read takes.
bool readDlt(const VtStr& text, float out[kN]) {
  VtISStream in(text.chars());
  for (int k = 0; k < kN; ++k) {
    double v = 0;
    if (!(in >> v)) return false;
    out[k] = float(v);
    if (!std::isfinite(out[k])) {
      VtReportError("The DLT value %g is beyond the range of a calibration value.", v);
      return false;
    }
  }
  return true;
}

// Reads the next entry; false after an error, true with a null tag at the end.
bool nextEntry(std::istream& in, VtStr& tag, VtStr& value) {
  // Both are emptied first, because callers recognise the end by a null tag and a leftover one
  // would look like another entry. isValue is not passed on: callers know from the keyword whether
  // the value is a block.
  tag = VtStr();
  value = VtStr();
  bool isValue = false;
  return VtReadTag(in, tag, value, &isValue);
}

bool anyNonZero(const VtArray<float>* arrays, int c) {
  for (int k = 0; k < kN; ++k)
    if (arrays[k][c] != 0.0f) return true;  // a NaN is not 0 either
  return false;
}

// A name is one line of the file.
VtStr oneLine(const VtStr& name) {
  if (!strpbrk(name.chars(), "\r\n")) return name;
  VtStr out = name;
  for (int i = 0; i < out.length(); ++i)
    if (out[i] == '\n' || out[i] == '\r') out.setAt(i, ' ');
  return out;
}

bool streamFailed(const std::ios& s) { return s.fail() || s.bad(); }

}  // namespace

// ---- Extra parameters ---------------------------------------------------------

bool VhCalibrationData::ExtraParameters::hasDistortion() const {
  // A NaN counts as distortion since it equals no default. A moved centre or changed scale counts
  // even when the radial and tangential terms are all 0.
  for (const LensKey& key : kLensKeys)
    if (!(this->*key.member == key.defaultValue)) return true;
  return false;
}

// k takes no part: after reading a camera with K this gives the default lens until setLens has put
// in the values for that K.
VtLensDistortion VhCalibrationData::ExtraParameters::lens() const {
  VtLensDistortion l;
  l.k1 = radial1;
  l.k2 = radial2;
  l.k3 = radial3;
  l.p1 = tangential1;
  l.p2 = tangential2;
  l.cx = centerX;
  l.cy = centerY;
  l.fx = scaleX;
  l.fy = scaleY;
  return l;
}

void VhCalibrationData::ExtraParameters::setLens(const VtLensDistortion& l) {
  radial1 = l.k1;
  radial2 = l.k2;
  radial3 = l.k3;
  tangential1 = l.p1;
  tangential2 = l.p2;
  centerX = l.cx;
  centerY = l.cy;
  scaleX = l.fx;
  scaleY = l.fy;
}

// ---- Cameras ------------------------------------------------------------------

void VhCalibrationData::setCameraCount(int n) {
  if (n < 0) n = 0;
  cameraCount_ = n;
  for (VtDArray<float>& a : coefficients_) {
    // The old size comes from the array, not from cameraCount_, since the two can differ after a
    // failed read: with a new count of 4 and two cameras held, cameras 2 and 3 are zeroed.
    int old = a.count();
    a.setCount(n);
    for (int c = old; c < n; ++c) a[c] = 0.0f;
  }
  extraParameters_.resize(n);
  frames_.resize(n);
}

VhCalibrationData::Camera VhCalibrationData::camera(int c) const {
  Camera out;
  if (!hasCamera(c)) return out;
  cameraCoefficients(c, out.coefficients);
  out.extraParameters = extraParameters_[c];
  out.frames = frames_[c];
  return out;
}

// Coefficients are brought to eleven, but frames are copied as they come; a short one is caught
// later by checkComplete, which write and VhCalibration::assign call.
void VhCalibrationData::setCamera(int c, const Camera& camera) {
  if (!hasCamera(c)) return;
  setCameraCoefficients(c, camera.coefficients);
  extraParameters_[c] = camera.extraParameters;
  frames_[c] = camera.frames;
}

void VhCalibrationData::cameraCoefficients(int c, VtArray<float>& out) const {
  out.setCount(kN);
  for (int k = 0; k < kN; ++k) out[k] = hasCamera(c) ? coefficients_[k][c] : 0.0f;
}

void VhCalibrationData::setCameraCoefficients(int c, const VtArray<float>& in) {
  if (!hasCamera(c)) return;
  for (int k = 0; k < kN; ++k) coefficients_[k][c] = k < in.count() ? in[k] : 0.0f;
}

// The input is ordered by coefficient, then by camera. Cameras past the end of a short array keep
// their value, whereas setCameraCoefficients fills up with 0.
void VhCalibrationData::setCoefficients(const VtArray<float> in[kCoefficientCount]) {
  for (int k = 0; k < kN; ++k)
    for (int c = 0; c < cameraCount_ && c < in[k].count(); ++c) coefficients_[k][c] = in[k][c];
}

void VhCalibrationData::frameCoefficients(VtArray<float>& out, int c, int frame) const {
  if (!hasCamera(c) || frames_[c].count() == 0) {
    cameraCoefficients(c, out);
    return;
  }
  const VtDArray<VtDArray<float> >& list = frames_[c];
  int i = frame - 1;
  if (i < 0) i = 0;
  if (i > list.count() - 1) i = list.count() - 1;
  out = list[i];
}

bool VhCalibrationData::hasFrames() const {
  for (const VtDArray<VtDArray<float> >& list : frames_)
    if (list.count() > 0) return true;
  return false;
}

bool VhCalibrationData::isCameraValid(int c) const {
  if (!hasCamera(c)) return false;
  // Frames alone make a camera valid, whatever their values. The size tests here and below matter
  // after a failed read, when a c within cameraCount_ may lie past the arrays.
  if (c < frames_.count() && frames_[c].count() > 0) return true;
  for (int k = 0; k < kN; ++k)
    if (c >= coefficients_[k].count()) return false;
  return anyNonZero(coefficients_, c);
}

// A frame may be longer than eleven values but not shorter, since VhCalibration::setFrame copies
// eleven from it.
bool VhCalibrationData::isComplete() const {
  if (extraParameters_.count() < cameraCount_ || frames_.count() < cameraCount_) return false;
  for (const VtDArray<float>& a : coefficients_)
    if (a.count() < cameraCount_) return false;
  for (int c = 0; c < cameraCount_; ++c)
    for (const VtDArray<float>& frame : frames_[c])
      if (frame.count() < kN) return false;
  return true;
}

bool VhCalibrationData::checkComplete() const {
  if (isComplete()) return true;
  VtReportError("The calibration data does not hold all of its %d cameras.", cameraCount_);
  return false;
}

// cameraCount_ is left alone: read compares it with the number of cameras found once the end is
// reached.
void VhCalibrationData::appendCamera() {
  for (VtDArray<float>& a : coefficients_) a.append(0.0f);
  extraParameters_.append(ExtraParameters());
  frames_.append(VtDArray<VtDArray<float> >());
}

// ---- Reading ------------------------------------------------------------------

void VhCalibrationData::read(std::istream& in) {
  // Looking at the first character before anything is cleared leaves the data as it was when the
  // stream is empty or starts differently. Once the arrays are cleared, an error leaves only what
  // was read up to then.
  if (in.peek() != kMagic[0]) {
    VtReportError("Invalid calibration file header.");
    return;
  }
  frames_.clear();
  extraParameters_.clear();
  for (VtDArray<float>& a : coefficients_) a.clear();

  VhErrorMark mark;
  VtReadDataFileHeader(in, kMagic, VtGlobalExceptionHandler(), kVersion);
  if (mark.errorSince()) return;

  int read = 0;
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value)) return;
    if (tag.isNull()) break;
    if (tag != "CAMERA") {
      VtReportError("Invalid keyword \"%s\".", tag.chars());
      return;
    }
    const int c = read++;
    appendCamera();
    // The mark decides, not readCamera's return value. As the block is a separate stream, whatever
    // readCamera leaves unread in it cannot spill into the next entry.
    VhErrorMark cameraMark;
    VtISStream block(value.chars());
    readCamera(block, c);
    if (cameraMark.errorSince()) return;
    const ExtraParameters& p = extraParameters_[c];
    // Checked after the whole block because K and DISTORTION may come in either order. A
    // DISTORTION block holding only default values passes beside K.
    if (p.k != 0.0f && p.hasDistortion()) {
      VtReportError("A camera cannot have both K and DISTORTION values\n");
      return;
    }
  }
  // A count of 0 means no expectation, and the number found is taken over. Otherwise the numbers
  // must match: expecting 4 and finding 3 reports an error and leaves cameraCount_ at 4.
  if (cameraCount_ == 0) {
    cameraCount_ = read;
  } else if (cameraCount_ != read) {
    VtOSStream message;
    message << "The calibration file contains " << read << " cameras, "
            << "but " << cameraCount_ << " cameras were expected.";
    VtReportError("%s", message.str());
  }
}

namespace {

void readLens(std::istream& in, VhCalibrationData::ExtraParameters& p) {
  VhErrorMark mark;
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value) || tag.isNull()) return;
    const LensKey* found = nullptr;
    for (const LensKey& key : kLensKeys)
      if (tag == key.key) found = &key;
    // An unknown lens key is passed over and the rest of the block still counts, while a bad
    // number ends the block through the mark below.
    if (!found) {
      std::cerr << "Unknown keyword " << tag.chars() << "\n";
    } else {
      float v = 0;
      if (value.toFloat(&v))
        p.*found->member = v;
      else
        VtReportError("Invalid %s value.", tag.chars());
    }
    if (mark.errorSince()) return;
  }
}

void readRegion(std::istream& in, VtGlobImageRegion& region) {
  VhErrorMark mark;
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value) || tag.isNull()) return;
    const RegionKey* found = nullptr;
    for (const RegionKey& key : kRegionKeys)
      if (tag == key.key) found = &key;
    if (!found) {
      VtReportWarning("Unknown keyword %s.", tag.chars());
      continue;
    }
    float v = 0;
    if (value.toFloat(&v))
      region.*found->member = v;
    else
      VtReportError("Invalid %s value.", tag.chars());
    if (mark.errorSince()) return;
  }
}

}  // namespace

bool VhCalibrationData::readCamera(std::istream& in, int c) {
  ExtraParameters& p = extraParameters_[c];
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value)) return false;
    if (tag.isNull()) return true;
    if (tag == "DLT") {
      // The numbers go to a local array first, so a block that fails halfway leaves the camera's
      // coefficients alone. A second DLT here replaces the first, whereas readFrame refuses one.
      float l[kN];
      if (!readDlt(value, l)) {
        VtReportError("Error reading DLT parameters in camera %d.", c + 1);
        return false;
      }
      for (int k = 0; k < kN; ++k) coefficients_[k][c] = l[k];
    } else if (tag == "NAME") {
      p.name = value;
    } else if (tag == "K") {
      float k = 0;
      if (!value.toFloat(&k)) {
        VtReportError("Invalid K value in camera %d.", c + 1);
        return false;
      }
      p.k = k;
    } else if (tag == "DISTORTION" || tag == "IMAGE_REGION") {
      // readLens and readRegion return nothing, so the mark tells whether they failed; the message
      // added here names the camera, which they do not know.
      VhErrorMark mark;
      VtISStream block(value.chars());
      if (tag == "DISTORTION")
        readLens(block, p);
      else
        readRegion(block, p.imageRegion);
      if (mark.errorSince()) {
        VtReportError("Error reading %s parameters in camera %d.", tag.chars(), c + 1);
        return false;
      }
    } else if (tag == "FRAME") {
      VtISStream block(value.chars());
      if (!readFrame(block, c)) {
        VtReportError("Error reading FRAME parameters in camera %d.", c + 1);
        return false;
      }
    } else {
      // What was read so far stays; the file goes on with the next camera.
      VtReportWarning("Unknown keyword \"%s\" in camera %d.", tag.chars(), c + 1);
      return true;
    }
  }
}

bool VhCalibrationData::readFrame(std::istream& in, int c) {
  // 0 stands for "not seen yet", which works because ids below 1 are refused. l needs no start
  // value, as haveDlt must be true before it is used.
  int frameId = 0;
  bool haveDlt = false;
  float l[kN];
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value)) return false;
    if (tag.isNull()) break;
    if (tag == "FRAME_ID") {
      if (frameId != 0) {
        VtReportError("FRAME_ID specified multiple times.");
        return false;
      }
      int id = 0;
      if (!value.parseInt(&id)) {
        VtReportError("Error reading FRAME_ID.");
        return false;
      }
      if (id < 1) {
        VtReportError("Invalid value for FRAME_ID.");
        return false;
      }
      frameId = id;
    } else if (tag == "DLT") {
      if (haveDlt) {
        VtReportError("DLT specified multiple times.");
        return false;
      }
      if (!readDlt(value, l)) {
        VtReportError("Error reading DLT parameters in camera %d.", c + 1);
        return false;
      }
      haveDlt = true;
    } else {
      VtReportError("Unknown keyword %s.", tag.chars());
      return false;
    }
  }
  if (frameId == 0) {
    VtReportError("No FRAME_ID specified.");
    return false;
  }
  if (!haveDlt) {
    VtReportError("No DLT specified.");
    return false;
  }
  // Frame id lies at index id - 1, so after two frames only id 3 is accepted; a repeated 2 or a 4
  // would break the numbering. Nothing has been stored up to here, so a refused frame leaves the
  // list alone.
  if (frameId != frames_[c].count() + 1) {
    VtReportError("Camera frames must be consecutive starting at 1.");
    return false;
  }
  VtDArray<float> frame;
  frame.setCount(kN);
  for (int k = 0; k < kN; ++k) frame[k] = l[k];
  frames_[c].append(frame);
  return true;
}

void VhCalibrationData::readFile(const char* path) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler(), std::ios::in, VT_KIND_REASONS)) {
    VtReportError("Cannot open calibration data file '%s'.", path);
    return;
  }
  VhErrorMark mark;
  read(in);
  if (mark.errorSince()) VtReportError("Unable to read calibration file '%s'.", path);
}

// ---- Writing ------------------------------------------------------------------

void VhCalibrationData::writeCamera(std::ostream& out, int c) const {
  const ExtraParameters& p = extraParameters_[c];
  out << "CAMERA {\n";
  if (!p.name.isNull()) out << "  NAME: " << oneLine(p.name).chars() << '\n';
  const VtDArray<VtDArray<float> >& list = frames_[c];
  // The base coefficients of a camera with frames are not written; after loading, frame 1 takes
  // their place.
  if (list.count() == 0) {
    VtArray<float> base;
    cameraCoefficients(c, base);
    writeDltBlock(out, "  ", base);
  }
  for (int j = 0; j < list.count(); ++j) {
    out << "  FRAME {\n";
    out << "    FRAME_ID: " << j + 1 << '\n';
    writeDltBlock(out, "    ", list[j]);
    out << "  }\n";
  }
  // Only one of K and DISTORTION is written because read refuses both together. With K, the lens
  // values held are dropped, and VhCalibration::assign computes them again from K.
  if (p.k != 0.0f) {
    out << "  K: ";
    writeNumber(out, p.k);
    out << '\n';
  } else if (p.hasDistortion()) {
    out << "  DISTORTION {\n";
    for (const LensKey& key : kLensKeys) {
      const float v = p.*key.member;
      if (v == key.defaultValue) continue;
      out << "    " << key.key << ": ";
      writeNumber(out, v);
      out << '\n';
    }
    out << "  }\n";
  }
  if (!p.imageRegion.isNull()) {
    out << "  IMAGE_REGION {\n";
    for (const RegionKey& key : kRegionKeys) {
      out << "    " << key.key << ": ";
      writeNumber(out, p.imageRegion.*key.member);
      out << '\n';
    }
    out << "  }\n";
  }
  out << "}\n";
}

// Whether every value a read takes back is finite; else reported, as an
// infinite value or a NaN would be written as a word no read takes.
bool VhCalibrationData::writableValues() const {
  bool ok = true;
  // After the first bad value ok stays false and later values are skipped. Testing ok at the end
  // of each camera lets the message name the right one.
  const auto check = [&ok](float v) {
    if (ok) ok = VtWritableFloats({double(v)});
  };
  for (int c = 0; c < cameraCount_; ++c) {
    for (int k = 0; k < kN; ++k) check(coefficients_[k][c]);
    for (const VtDArray<float>& frame : frames_[c])
      for (float v : frame) check(v);
    const ExtraParameters& p = extraParameters_[c];
    check(p.k);
    for (const LensKey& key : kLensKeys) check(p.*key.member);
    if (!p.imageRegion.isNull())
      for (const RegionKey& key : kRegionKeys) check(p.imageRegion.*key.member);
    if (!ok) {
      VtReportError("Camera %d of the calibration holds a value that is not a finite number.", c + 1);
      return false;
    }
  }
  return true;
}

bool VhCalibrationData::write(std::ostream& out) const {
  // Both checks run before the header goes out, so refused data leaves the stream untouched.
  if (!checkComplete() || !writableValues()) return false;
  VtWriteDataFileHeader(out, kMagic, kVersion);
  for (int c = 0; c < cameraCount_ && !streamFailed(out); ++c) writeCamera(out, c);
  // Flushing first makes a failure of buffered output show in the state tested next.
  out.flush();
  return !streamFailed(out);
}

// cannotOpen is a format with one %s for the path. The order of steps keeps the old file whole:
// write the temporary, close it, and rename only if both went well.
bool VhCalibrationData::saveFile(const VhCalibrationData& data, const char* path, const char* cannotOpen) {
  if (!VtCheckWritable(path)) return false;
  // A new file beside the old one, renamed over it only when it is complete.
  // Never in place: the temporary lies beside the file a link names.
  VtStr replaced;
  VtStr temp = VtMakeTempBeside(path, &replaced);
  std::ofstream out;
  if (!temp.isNull()) out.open(temp.chars(), std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    if (!temp.isNull()) VtRemoveFile(temp.chars());
    VtReportError(cannotOpen, path);
    return false;
  }
  bool ok = data.write(out);
  out.close();
  // Closing writes out what is still buffered, so a full disk may show only here; the stream is
  // tested again before the rename.
  if (streamFailed(out)) ok = false;
  if (ok && rename(temp.chars(), replaced.chars()) != 0) ok = false;
  if (!ok) {
    VtRemoveFile(temp.chars());
    VtReportError("Unable to write calibration file '%s'.", path);
  }
  return ok;
}

bool VhCalibrationData::writeFile(const char* path) const {
  return saveFile(*this, path, "Cannot write calibration data file '%s'.");
}
