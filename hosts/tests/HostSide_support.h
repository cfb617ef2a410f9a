/*
 * Keeps camera settings, masks and globs in plain memory behind the store protocol's abstract
 * interfaces. Tests fill or read the public fields directly, while protocol code reaches the same
 * data through the virtual methods. Camera indexes are used unchecked, so they must lie below the
 * number of names or glob lists given.
 */
#pragma once
// A small host configuration and glob frames for the host-side tests.
#include <string>
#include <vector>

#include "hosts/VhCameraCodec.h"
#include "hosts/VhHostConfig.h"
#include "hosts/VhRealtimeProtocol.h"

namespace pvtest {

class FakeConfig : public VhStoreProtocol::AbstractConfig {
 public:
  explicit FakeConfig(std::vector<std::string> names) : names_(std::move(names)) {
    // Sized from names_, since the parameter has been moved from. Thresholds and masks run
    // parallel to the names, one entry per camera.
    thresholds.assign(names_.size(), 100);
    masks.resize(int(names_.size()));
  }
  void setThreshold(int i, int t) override { thresholds[size_t(i)] = t; }
  int threshold(int i) override { return thresholds[size_t(i)]; }
  int cameraCount() override { return int(names_.size()); }
  VtStr cameraName(int i) override { return names_[size_t(i)].c_str(); }
  // Resolves nothing, whatever the names: asking for "x" reports "Unknown camera 'x'". The list
  // must hold at least one name.
  VtNullable<VtDArray<int>> resolveCameraNames(const VtArray<VtStr>& names, VtStr& error) override {
    error = VtStr("Unknown camera '") + names[0] + "'";
    return VtNullable<VtDArray<int>>();
  }
  void visitCamera(int i, VhStoreProtocol::CameraVisitor& v) override {
    VhCameraSettings s;
    s.name = names_[size_t(i)].c_str();
    v.visit(VhStoreProtocol::SettingsCamera(s));
  }
  void addRectangularMask(int i, const VhRectangularMask& m) override {
    // An entry stays null until its first mask is added. Deleting the last mask leaves an empty
    // list, not null.
    if (masks[i].isNull()) masks[i] = VtDArray<VhRectangularMask>();
    masks[i].value().append(m);
  }
  void deleteRectangularMask(int i, const VhRectangularMask& m) override {
    // Recorded first, so the call shows up even if the camera has no masks.
    calls.push_back("delete " + std::to_string(i));
    if (masks[i].isNull()) return;
    VtDArray<VhRectangularMask> kept;
    for (const VhRectangularMask& k : masks[i].value())
      if (!(k == m)) kept.append(k);
    masks[i] = kept;
  }
  void changeSetting(int i, const VtStr& name, double value) override {
    // The value is cut to a whole number in the record: setting "x" of camera 1 to 2.9 gives "set
    // 1 x 2".
    calls.push_back("set " + std::to_string(i) + " " + name.chars() + " " + std::to_string(int(value)));
  }
  VhStoreProtocol::RectangularMaskLists rectangularMasks() override { return masks; }
  VhStoreProtocol::OnlineStates onlineStates() override {
    return VhStoreProtocol::OnlineStates(cameraCount());
  }
  bool canFindCameras() override { return canFind; }
  VhStoreProtocol::AvailableCameras findCameras() override {
    VhStoreProtocol::AvailableCameras r;
    // The first call reports an unfinished search without names; the second and later ones are
    // finished and carry both. This lets a test follow a caller that has to ask again.
    r.finished = ++searches > 1;
    if (r.finished) r.names = VtDArray<VtStr>{"a", "b"};
    return r;
  }
  VhStoreProtocol::ChangeDefaultCamerasResult changeDefaultCameras(const VtArray<int>&, const VtStr&,
                                                                   int) override {
    VhStoreProtocol::ChangeDefaultCamerasResult r;
    // The message is filled in even when changeCode is 0, so only the code tells success from
    // failure.
    r.code = changeCode;
    r.message = "camera busy";
    return r;
  }

  std::vector<int> thresholds;
  VhStoreProtocol::RectangularMaskLists masks;
  std::vector<std::string> calls;
  bool canFind = true;
  int searches = 0;
  int changeCode = 0;

 private:
  std::vector<std::string> names_;
};

// Globs at given positions, per camera.
class FakeFrame : public VhStoreProtocol::AbstractGlobFrame {
 public:
  // Each pair is the x and y of one glob; the size is 7 for all of them.
  struct List : GlobList {
    std::vector<std::pair<float, float>> globs;
    int count() const override { return int(globs.size()); }
    void glob(int i, float* x, float* y, int* size) const override {
      *x = globs[size_t(i)].first;
      *y = globs[size_t(i)].second;
      *size = 7;
    }
  };
  std::vector<List> cameras;
  int cameraCount() const override { return int(cameras.size()); }
  void visitCamera(int c, GlobListVisitor& v) const override { v.visit(cameras[size_t(c)]); }
};

class FakeMasks : public VhStoreProtocol::AbstractMaskSource {
 public:
  // The same circles serve every camera. A reference is returned, so a test's later change to
  // circles shows through it, and this object must outlive its use.
  const VtArray<VhCircularMask>& masks(int) override { return circles; }
  bool sendEmpty(int) override { return false; }
  VtDArray<VhCircularMask> circles;
};

}  // namespace pvtest
