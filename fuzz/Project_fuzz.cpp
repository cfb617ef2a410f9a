// Capture projects (".prj") from anywhere: the reader must fail cleanly,
// and a project that reads must write and read back to the same entries,
// every number as the writer's six significant digits give it and every
// entry the writer leaves out back at its default (the maximum point error
// at 0.4 or -1, the floor at 0 or -1, a camera's timing without its camera
// file, background settings without a movie or images), and then write
// the same text again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "capture/VhProject.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

typedef VhProject Project;

// The line entries take their numbers with strtod, so a NaN reads back as
// a NaN.
bool six(float read, float back) { return pvfuzz::readsAsPrinted("%g", read, back); }
bool six(const VtPoint& read, const VtPoint& back) {
  return six(read.x, back.x) && six(read.y, back.y) && six(read.z, back.z);
}

// A line number is left out at its default and at -1, and then reads back
// as the default.
bool sameLineNumber(float read, float back, float byDefault) {
  return six(read == byDefault || read == -1.0f ? byDefault : read, back);
}

bool sameTexts(const Project& a, const Project& b) {
  typedef const VtStr& (Project::*Text)() const;
  static const Text texts[] = {&Project::acquisitionHost,
                               &Project::problemSpecFile,
                               &Project::problemType,
                               &Project::problemDefFile,
                               &Project::calibrationFile,
                               &Project::measuredInstrumentFile,
                               &Project::measuredFile,
                               &Project::scaleDefFile,
                               &Project::unscaledBodyDefFile,
                               &Project::firstFrameTimecode,
                               &Project::rawDataFile,
                               &Project::globIdFile,
                               &Project::threeDDataFile,
                               &Project::imagesDir,
                               &Project::bodyDefFile,
                               &Project::limitsFile,
                               &Project::searchParamsFile,
                               &Project::estimatedPosition,
                               &Project::graphicsModelFile,
                               &Project::graphicMappingFile,
                               &Project::graphicScalingFile,
                               &Project::patternFile,
                               &Project::motionFile,
                               &Project::occlusionMapFile,
                               &Project::notes};
  for (Text text : texts)
    if (std::invoke(text, a) != std::invoke(text, b)) return false;
  return true;
}

bool sameSettings(const Project::BackgroundSettings& a, const Project::BackgroundSettings& b) {
  if (a.zoomFactor.isNull() != b.zoomFactor.isNull() ||
      (!a.zoomFactor.isNull() && !six(a.zoomFactor.value(), b.zoomFactor.value())))
    return false;
  return a.frameOffset == b.frameOffset && six(a.timeScaleNumerator, b.timeScaleNumerator) &&
         six(a.timeScaleDenominator, b.timeScaleDenominator) && VhSameNullable(a.xOffset, b.xOffset) &&
         VhSameNullable(a.yOffset, b.yOffset) && a.cycle == b.cycle && a.enabled == b.enabled &&
         a.rotation == b.rotation;
}

// Each form of the images writes only its own fields, and a single image
// without a name writes nothing; a sequence writes its folder and template
// lines also when it has none, and they read back empty.
Project::BackgroundImages writtenImages(const Project::BackgroundImages& a) {
  Project::BackgroundImages out;
  if (a.single) {
    out.image = a.image;
    return out;
  }
  out.single = false;
  out.dir = a.dir.isNull() ? VtStr("") : a.dir;
  out.fileTemplate = a.fileTemplate.isNull() ? VtStr("") : a.fileTemplate;
  out.start = a.start;
  out.end = a.end;
  out.step = a.step;
  return out;
}

bool sameCamera(const Project::AdditionalCamera& a, const Project::AdditionalCamera& b) {
  if (a.frameOffset != b.frameOffset || a.cameraFile != b.cameraFile || a.movie != b.movie ||
      !(writtenImages(a.images) == b.images))
    return false;
  // The timing, order and mode are written in the camera file's section.
  if (a.cameraFile.isNull()) {
    if (b.fps != 0.0f || b.baseFps != 0.0f || !b.poseRotOrder.isNull() || b.interpMode != 0) return false;
  } else if (!six(a.fps, b.fps) || !six(a.baseFps, b.baseFps) ||
             !VhSameNullable(a.poseRotOrder, b.poseRotOrder) || a.interpMode != b.interpMode) {
    return false;
  }
  // The settings are written with the movie or the images only.
  const bool images = !a.images.single || !a.images.image.isNull();
  return sameSettings(a.movie.isNull() && !images ? Project::BackgroundSettings() : a.background,
                      b.background);
}

// A slope is written for a fixed side only; any other side reads back 0.
bool sameSlope(int type, float read, float back) { return type == 2 ? six(read, back) : back == 0.0f; }
bool sameSlope(int type, const VtPoint& read, const VtPoint& back) {
  return type == 2 ? six(read, back) : back.x == 0.0f && back.y == 0.0f && back.z == 0.0f;
}

// A unified tangent is written as its in side and reads back with both
// sides so.
template <class Spec>
bool sameTangents(const Spec& a, const Spec& b) {
  if (a.unified != b.unified || a.inType != b.inType || !sameSlope(a.inType, a.inValue, b.inValue))
    return false;
  if (a.unified) return b.outType == a.inType && sameSlope(a.inType, a.inValue, b.outValue);
  return b.outType == a.outType && sameSlope(a.outType, a.outValue, b.outValue);
}

template <class T>
bool sameCurves(const VtArray<Project::MarkerPropertyFCurve<T>>& a,
                const VtArray<Project::MarkerPropertyFCurve<T>>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    if (a[i].markerId != b[i].markerId || a[i].keys.count() != b[i].keys.count()) return false;
    for (int k = 0; k < a[i].keys.count(); ++k) {
      const auto& x = a[i].keys[k];
      const auto& y = b[i].keys[k];
      if (x.frameId != y.frameId || !six(x.value, y.value) || x.tangents.isNull() != y.tangents.isNull() ||
          (!x.tangents.isNull() && !sameTangents(x.tangents.value(), y.tangents.value())))
        return false;
    }
  }
  return true;
}

bool sameRegions(const std::map<int, VtGlobImageRegion>& a, const std::map<int, VtGlobImageRegion>& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
    if (x->first != y->first || !six(x->second.left_edge_x, y->second.left_edge_x) ||
        !six(x->second.right_edge_x, y->second.right_edge_x) ||
        !six(x->second.top_edge_y, y->second.top_edge_y) ||
        !six(x->second.bottom_edge_y, y->second.bottom_edge_y))
      return false;
  return true;
}

bool sameAsWritten(const Project& a, const Project& b) {
  if (!sameTexts(a, b) || a.numCameras() != b.numCameras() || a.framesPerSecond() != b.framesPerSecond() ||
      !VhSameArray(a.thresholds(), b.thresholds()) || !VhSameArray(a.poseFrames(), b.poseFrames()) ||
      !VhSameArray(a.colorOverrides(), b.colorOverrides()) ||
      !VhSameArray(a.frameRanges(), b.frameRanges()) || !(a.extraEntries() == b.extraEntries()))
    return false;
  const Project::BackgroundMovie& m = a.backgroundMovie();
  if (m.movie != b.backgroundMovie().movie || !sameSettings(m, b.backgroundMovie())) return false;
  if (!sameLineNumber(a.maxPointError(), b.maxPointError(), 0.4f) ||
      !sameLineNumber(a.floorY(), b.floorY(), 0.0f) ||
      !sameRegions(a.globImageRegions(), b.globImageRegions()))
    return false;
  const VtArray<Project::AdditionalCamera>& c = a.additionalCameras();
  if (c.count() != b.additionalCameras().count()) return false;
  for (int i = 0; i < c.count(); ++i)
    if (!sameCamera(c[i], b.additionalCameras()[i])) return false;
  return sameCurves(a.markerLocalFCurves(), b.markerLocalFCurves()) &&
         sameCurves(a.markerWeightFCurves(), b.markerWeightFCurves());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  // Section notes go to standard error.
  pvfuzz::QuietStderr quiet;
  auto read = [](VhProject& p, std::istream& in) { return p.read(in); };
  VhProject p;
  if (read(p, in)) {
    pvfuzz::checkRewrite(
        p, read, [](const VhProject& doc, const VhProject& back) { return sameAsWritten(doc, back); });
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
