// Camera-parameter files from other tools: a read either fails with its
// reasons reported or gives parameters that write and read back with the
// same members (up to the written precision) and the same frame ids, or
// that the writer refuses, as they overflow the float range in the file's
// units.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "setup/CameraParams.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Values beyond this cannot be written in every unit of the file as a
// float, so their round trip is not checked.
bool writable(float v) { return std::isfinite(v) && std::fabs(v) < 1e30f; }

bool near(float a, float b) {
  if (!writable(a)) return true;
  return std::fabs(a - b) <= 1e-4f * std::fmax(1.0f, std::fabs(a));
}

bool allWritable(const VtNullable<float>& a) { return a.isNull() || writable(a.value()); }
bool allWritable(const VtNullable<VtPoint>& a) {
  return a.isNull() || (writable(a.value().x) && writable(a.value().y) && writable(a.value().z));
}

void same(const VtNullable<float>& a, const VtNullable<float>& b) {
  check(a.isNull() == b.isNull());
  if (!a.isNull()) check(near(a.value(), b.value()));
}
void same(const VtNullable<VtPoint>& a, const VtNullable<VtPoint>& b) {
  check(a.isNull() == b.isNull());
  if (!a.isNull())
    check(near(a.value().x, b.value().x) && near(a.value().y, b.value().y) && near(a.value().z, b.value().z));
}

bool readAll(const std::string& text, CameraParams& p) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  VtReadDataFileHeader(in, CameraParams::kFileMagic, VtGlobalExceptionHandler(), 1.0f);
  if (VtGlobalExceptionHandler().hasMessages()) return false;
  return p.read(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CameraParams p;
  const bool ok = readAll(std::string(reinterpret_cast<const char*>(data), size), p);
  if (!ok) check(VtGlobalExceptionHandler().hasError());
  if (ok) {
    bool checkable = allWritable(p.translation) && allWritable(p.rotation) && allWritable(p.focalLength) &&
                     allWritable(p.fovX) && allWritable(p.fovY);
    for (const CameraParams::Frame* f : p.frames) {
      check(f->frameId >= 1 && f->frameId <= 1000000);
      checkable = checkable && allWritable(f->translation) && allWritable(f->rotation) &&
                  allWritable(f->focalLength) && allWritable(f->fovX) && allWritable(f->fovY);
    }
    if (!p.cameraAperture.isNull())
      checkable =
          checkable && writable(p.cameraAperture.value().width) && writable(p.cameraAperture.value().height);
    if (!p.rotationMatrix.isNull())
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) checkable = checkable && writable(p.rotationMatrix.value()[i][j]);
    std::ostringstream out;
    // A value that overflows the float range in the file's units is refused
    // by the writer, with its reason.
    VtGlobalExceptionHandler().clear();
    if (!p.write(out)) {
      check(!checkable && VtGlobalExceptionHandler().hasError());
      VtGlobalExceptionHandler().clear();
      return 0;
    }
    CameraParams q;
    const bool back = readAll(out.str(), q);
    // Values near the float limit may overflow when written in another unit.
    check(back || !checkable);
    if (!back) {
      VtGlobalExceptionHandler().clear();
      return 0;
    }
    check(q.frames.count() == p.frames.count());
    check(q.rotationOrder.count() == 3 && p.rotationOrder.count() == 3);
    for (int i = 0; i < 3; ++i) check(q.rotationOrder[i] == p.rotationOrder[i]);
    check(q.imageSize.isNull() == p.imageSize.isNull() &&
          q.cameraAperture.isNull() == p.cameraAperture.isNull() &&
          q.rotationMatrix.isNull() == p.rotationMatrix.isNull());
    if (!p.imageSize.isNull())
      check(q.imageSize.value().width == p.imageSize.value().width &&
            q.imageSize.value().height == p.imageSize.value().height);
    for (int i = 0; i < p.frames.count(); ++i) check(q.frames[i]->frameId == p.frames[i]->frameId);
    // The aperture (inches as they are, six significant digits) and the
    // rotation matrix (eight) pass through no unit: they come back exactly
    // as their digits give them.
    if (!p.cameraAperture.isNull())
      check(pvfuzz::readsAsPrinted("%g", p.cameraAperture.value().width, q.cameraAperture.value().width) &&
            pvfuzz::readsAsPrinted("%g", p.cameraAperture.value().height, q.cameraAperture.value().height));
    if (!p.rotationMatrix.isNull())
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          check(pvfuzz::readsAsPrinted("%.8g", p.rotationMatrix.value()[i][j], q.rotationMatrix.value()[i][j]));
    if (checkable) {
      same(p.translation, q.translation);
      same(p.rotation, q.rotation);
      same(p.focalLength, q.focalLength);
      same(p.fovX, q.fovX);
      same(p.fovY, q.fovY);
      for (int i = 0; i < p.frames.count(); ++i) {
        same(p.frames[i]->translation, q.frames[i]->translation);
        same(p.frames[i]->rotation, q.frames[i]->rotation);
        same(p.frames[i]->focalLength, q.frames[i]->focalLength);
        same(p.frames[i]->fovX, q.frames[i]->fovX);
        same(p.frames[i]->fovY, q.frames[i]->fovY);
      }
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
