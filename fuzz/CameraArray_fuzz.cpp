// Camera arrays come from hosts: the reader must fail cleanly, and an array
// it reads must be written and read back as the same records (numbers as
// the dialect prints them).
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "hosts/VhCameraCodec.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool finite(const VtVec<VhCameraSettings>& v) {
  for (const VhCameraSettings& c : v) {
    for (const auto& s : c.numberSettings)
      if (!std::isfinite(s.value) || !std::isfinite(s.minimum) || !std::isfinite(s.maximum)) return false;
    for (const VtGlobImageRegion& r : {c.imageRegion, c.acquireImageRegion})
      if (!std::isfinite(r.left_edge_x) || !std::isfinite(r.right_edge_x) || !std::isfinite(r.top_edge_y) ||
          !std::isfinite(r.bottom_edge_y))
        return false;
  }
  return true;
}

std::string write(const VtVec<VhCameraSettings>& v) {
  std::ostringstream out;
  VhStoreProtocol::writeCameraArray(out, VhStoreProtocol::SettingsCameraSource(v));
  check(!out.fail());
  return out.str();
}

bool read(const std::string& text, VtVec<VhCameraSettings>& v) {
  VhStoreProtocol::CameraSettingsArrayBuilder b(&v);
  VhStoreProtocol::IgnoreJSONParsingErrorHandler ignore;
  const char* cursor = text.c_str();
  return VhStoreProtocol::parseCameraArray(cursor, b, ignore);
}

double printed(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return std::strtod(text, nullptr);
}

// The cameras as their text must read back: every number as "%g" gives it
// (the limits that stand for none are not written and stay as they are).
VtVec<VhCameraSettings> asPrinted(VtVec<VhCameraSettings> v) {
  for (VhCameraSettings& c : v) {
    for (auto& s : c.numberSettings) {
      s.value = printed(s.value);
      if (s.minimum != -DBL_MAX) s.minimum = printed(s.minimum);
      if (s.maximum != DBL_MAX) s.maximum = printed(s.maximum);
    }
    for (VtGlobImageRegion* r : {&c.imageRegion, &c.acquireImageRegion})
      for (float* f : {&r->left_edge_x, &r->right_edge_x, &r->top_edge_y, &r->bottom_edge_y})
        *f = pvfuzz::printedFloat("%g", *f);
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  VtVec<VhCameraSettings> cameras;
  if (!read(text, cameras) || !finite(cameras)) return 0;
  // Names always come back: the reader stores them (null only when absent).
  for (VhCameraSettings& c : cameras)
    if (c.name.isNull()) c.name = "";
  std::string once = write(cameras);
  VtVec<VhCameraSettings> back;
  check(read(once, back));
  check(back == asPrinted(cameras));
  check(write(back) == once);
  return 0;
}
