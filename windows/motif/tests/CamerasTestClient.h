/*
 * Turns each client call into a line of text appended to one list, which a test empties with
 * take() and compares as a whole. Operations that return an error text go through answer(), which
 * records first and then looks the operation up in errors; setDeinterlace is the exception and
 * decides by setHasGlobs. Setters for the lens, ray weight and transform also keep their values,
 * and the matching getters return them. The line formats are part of the contract, because tests
 * compare them literally.
 */
#pragma once
// A recording main window for the cameras dialog: every call as one line,
// scripted error texts, and a camera whose lens, weight and transform the
// setters store so that the dialog shows them back.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "windows/motif/MotifCamerasDialog.h"

namespace pvtest {

class CamerasTestClient : public CamerasWindow::Client, public MotifCamerasDialog::MotifClient {
 public:
  // ---- CamerasWindow::Client ----
  void camerasChanged() override { record("camerasChanged"); }
  void cameraSetChanged(CameraSet* set, int camera) override {
    record("cameraSetChanged " + nameOf(set) + " " + std::to_string(camera));
    // The choice is written back to the set, as later steps read currentCamera from there. A null
    // set is only recorded, as "(null)".
    if (set) set->currentCamera = camera;
  }

  // ---- MotifCamerasDialog::MotifClient ----
  void goToCameraSetFrame(CameraSet* set) override {
    record("goToCameraSetFrame " + nameOf(set) + " " + std::to_string(set ? set->currentFrame : 0));
  }
  void makeMaster() override { record("makeMaster"); }
  void moveCameraSet(int step) override { record("moveCameraSet " + std::to_string(step)); }
  VtStr optimizeSync(bool withFrameRate) override {
    // The line carries an argument, so the bare name is passed as the key; one
    // errors["optimizeSync"] entry then serves both "optimizeSync true" and "optimizeSync false".
    return answer("optimizeSync " + std::string(withFrameRate ? "true" : "false"), "optimizeSync");
  }
  VtStr optimizeTransformForRange() override { return answer("optimizeTransformForRange"); }
  VtStr optimizeTransformForFrame() override { return answer("optimizeTransformForFrame"); }
  void applyToScene() override { record("applyToScene"); }
  VtStr optimizeCameraMotion(int first, int last, float smoothness, float currentWeight,
                             float sceneMarkerWeight) override {
    std::ostringstream s;
    // A stream prints 20.0f as "20", where std::to_string would give "20.000000" and break the
    // expected lines.
    s << "optimizeCameraMotion " << first << " " << last << " " << smoothness << " " << currentWeight << " "
      << sceneMarkerWeight;
    return answer(s.str(), "optimizeCameraMotion");
  }
  VtNullable<TransRot> cameraTransform() override { return transform; }
  VtStr setCameraTransform(const TransRot& t) override {
    std::ostringstream s;
    s << "setCameraTransform " << t.translation.x << " " << t.translation.y << " " << t.translation.z << " "
      << t.rotation.x << " " << t.rotation.y << " " << t.rotation.z;
    VtStr error = answer(s.str(), "setCameraTransform");
    // A refused transform is recorded but not stored, so cameraTransform() keeps returning the
    // previous one.
    if (error.isNull()) transform = t;
    return error;
  }
  void resetCameraMotion() override { record("resetCameraMotion"); }
  VtStr setDeinterlace(bool on) override {
    record(std::string("setDeinterlace ") + (on ? "true" : "false"));
    // The refusal comes after the recording, so the attempt shows in the list. Turning
    // deinterlacing on is accepted whatever setHasGlobs says.
    if (!on && setHasGlobs) return "Deinterlacing cannot be disabled if this camera set has globs.";
    return VtStr();
  }
  void setFieldDominance(int v) override { record("setFieldDominance " + std::to_string(v)); }
  void setImageRotation(int v) override { record("setImageRotation " + std::to_string(v)); }
  void setDeres(int v) override { record("setDeres " + std::to_string(v)); }
  void removeCameraSet(CameraSet* set) override { record("removeCameraSet " + nameOf(set)); }
  void cameraGeometryChanged() override { record("cameraGeometryChanged"); }
  void openModel(CameraSet* set, const VtStr& path) override {
    record("openModel " + nameOf(set) + " " + str(path));
  }
  void removeModel(CameraSet* set) override { record("removeModel " + nameOf(set)); }
  void openCalibration(CameraSet* set, const VtStr& path) override {
    record("openCalibration " + nameOf(set) + " " + str(path));
  }
  void importCameraParams(CameraSet* set, const VtStr& path) override {
    record("importCameraParams " + nameOf(set) + " " + str(path));
  }
  void exportCameraParams(CameraSet* set, const VtStr& path, bool baked) override {
    record("exportCameraParams " + nameOf(set) + " " + str(path) + (baked ? " baked" : " plain"));
  }
  void exportImageFeatures(CameraSet* set, const VtStr& path) override {
    record("exportImageFeatures " + nameOf(set) + " " + str(path));
  }
  void setYScale(float v) override { record("setYScale " + num(v)); }
  void setFrameOffset(int v) override { record("setFrameOffset " + std::to_string(v)); }
  void setGamma(float v) override { record("setGamma " + num(v)); }
  void setLinearize(bool on) override { record(std::string("setLinearize ") + (on ? "true" : "false")); }
  void setPlacementOffset(float x, float y) override {
    record("setPlacementOffset " + num(x) + " " + num(y));
  }
  void setCameraParams(const VtNullable<float>& f, const VtNullable<float>& w,
                       const VtNullable<float>& h) override {
    // A null value means "leave as it is" and is recorded as "-". With only the width given as 24
    // the line reads "setCameraParams - 24 -", and the focal length and height keep their values.
    record("setCameraParams " + opt(f) + " " + opt(w) + " " + opt(h));
    if (!f.isNull()) params.focalLength = f;
    if (!w.isNull()) params.apertureWidth = w;
    if (!h.isNull()) params.apertureHeight = h;
  }
  MotifCamerasDialog::CameraParams cameraParams() override { return params; }
  void setRayWeight(float w) override {
    record("setRayWeight " + num(w));
    weight = w;
  }
  float rayWeight() override { return weight; }

  // ---- For the tests ----
  std::vector<std::string> calls;
  // Error texts by operation name.
  std::map<std::string, VtStr> errors;
  bool setHasGlobs = false;
  MotifCamerasDialog::CameraParams params;
  // Null until a setCameraTransform succeeds or a test assigns it.
  VtNullable<TransRot> transform;
  float weight = 1.0f;

  // Swapping empties the list, so each take() returns just the calls made since the one before. An
  // empty result proves that nothing was sent in between.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

 private:
  void record(const std::string& call) { calls.push_back(call); }
  // Without an op the whole line is the key, which suits calls that have no arguments. No entry
  // means success, returned as a null VtStr. find() is used so that a lookup adds no entry to the
  // map.
  VtStr answer(const std::string& call, const std::string& op = "") {
    record(call);
    auto it = errors.find(op.empty() ? call : op);
    return it == errors.end() ? VtStr() : it->second;
  }
  static std::string nameOf(const CameraSet* set) { return set ? set->name.chars() : "(null)"; }
  static std::string str(const VtStr& s) { return s.isNull() ? "(null)" : s.chars(); }
  // Default stream formatting gives up to six significant digits, so 0.2f reads "0.2".
  static std::string num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  static std::string opt(const VtNullable<float>& v) { return v.isNull() ? "-" : num(v.value()); }
};

}  // namespace pvtest
