/*
 * Builds a camera as a graphic model, a mapping and a motion, recognises such models and mappings
 * again, and reads and writes camera values in a frame. A pose body carries the others as
 * children, and each camera parameter is a translation of one of these, driven by a system
 * variable. The full camera has five bodies and 13 variables; the reduced one stops after the
 * focal length, with three bodies and 9 variables. The accessors find a variable through the
 * mapping given to them, while the two functions that fill a motion write to fixed positions, so
 * these must follow the numbering in buildMapping.
 */
#include "interchange/VaCameraModel.h"

#include <initializer_list>
#include <map>

#include "model/VaGraphicModelData.h"
#include "model/VaMaterial.h"
#include "model/description/VaModelDescription.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtIntArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtEuler.h"

namespace {

// The ids double as an order: the bodies of the reduced camera come first, and buildModel stops at
// the first id above kFocalLengthBody.
enum { kPoseBody = 1, kFilmBackBody = 2, kFocalLengthBody = 3, kImageOffsetBody = 4, kImageScaleBody = 5 };

// Pose 6, film back 2, focal length 1, image offset 2, image scale 2: 13 in all, matching the
// variables handed out in buildMapping.
const int kFullSysVarCount = 13;
const int kCameraMaterialId = 2;

struct CameraBody {
  int id;
  const char* name;
  int parentId;
};

// Kept in rising id order with the pose first: the other bodies name it as their parent, and the
// reduced build leaves the loop at the first id it doesn't want.
const CameraBody kCameraBodies[] = {
    {kPoseBody, "CameraPose", 0},
    {kFilmBackBody, "CameraFilmBack", 1},
    {kFocalLengthBody, "CameraFocalLength", 1},
    {kImageOffsetBody, "CameraImageOffset", 1},
    {kImageScaleBody, "CameraImageScale", 1},
};

// The polygons below count these points from 1, so point 1 is entry 0 and point 20 is entry 19.
// Inserting a point in the middle shifts every later number.
const VtPoint kCameraVertices[20] = {
    {-2.99378f, -2.00471f, -3.99089f},    {2.99378f, -2.00471f, -3.99089f},
    {-2.99378f, 2.00471f, -3.99089f},     {2.99378f, 2.00471f, -3.99089f},
    {-1.65275f, -1.27f, -2.25904f},       {1.65275f, -1.27f, -2.25904f},
    {-1.65275f, 1.27f, -2.25904f},        {1.65275f, 1.27f, -2.25904f},
    {-2.38021f, -2.21916f, -0.00481838f}, {2.38021f, -2.21916f, -0.00481838f},
    {-1.65275f, -1.27f, -0.00481838f},    {1.65275f, -1.27f, -0.00481838f},
    {-1.65275f, 1.27f, -0.00481838f},     {1.65275f, 1.27f, -0.00481838f},
    {-2.38021f, 3.92378f, -0.00481838f},  {2.38021f, 3.92378f, -0.00481838f},
    {-2.38021f, -2.21916f, 8.35096f},     {2.38021f, -2.21916f, 8.35096f},
    {-2.38021f, 3.92378f, 8.35096f},      {2.38021f, 3.92378f, 8.35096f},
};

// The front face of the hood (points 1-4) stays open: it is the lens.
const int kCameraPolygons[17][4] = {
    {13, 14, 8, 7},   {5, 6, 12, 11},  {12, 6, 8, 14},   {5, 11, 13, 7},   {7, 8, 4, 3},    {8, 6, 2, 4},
    {6, 5, 1, 2},     {5, 7, 3, 1},    {19, 15, 9, 17},  {10, 16, 20, 18}, {18, 17, 9, 10}, {18, 20, 19, 17},
    {20, 16, 15, 19}, {9, 15, 13, 11}, {15, 16, 14, 13}, {16, 10, 12, 14}, {10, 9, 11, 12},
};

const char* const kCameraAttributes[] = {"focus",        "f_stop",    "shutter_angle",
                                         "shutter_time", "near_clip", "far_clip"};

VtIntArray ints(std::initializer_list<int> values) {
  VtIntArray out;
  for (int v : values) out.append(v);
  return out;
}

// Makes the bodies and the material directly, then takes the whole model through a description to
// add the solid. The order matters, because the geometry refers to its body, vertices and material
// by name, and the first and last of these come from the model.
void buildModel(VaGraphicModelData& model, bool reduced) {
  model.addReferenceSystemZero();
  for (const CameraBody& b : kCameraBodies) {
    if (reduced && b.id > kFocalLengthBody) break;
    model.createBody(b.id, b.parentId, b.name, VtCoordSystem());
  }
  VaMaterial material;
  material.id = kCameraMaterialId;
  material.name = "camera";
  const float grey = 0.082353f;
  material.setAttribute(VaMatEmissionAttr(0, 0, 0));
  material.setAttribute(VaMatAmbientAttr(grey, grey, grey));
  material.setAttribute(VaMatDiffuseAttr(grey, grey, grey));
  material.setAttribute(VaMatSpecularAttr(grey, grey, grey));
  material.setAttribute(VaMatShininessAttr(8.43f));
  model.addMaterial(material);

  // The solid goes in through the description, which turns vertex sets and
  // material groups into the model's polygons.
  VaModelDescription description;
  // Has to follow the creation of bodies and material, as the model is cleared further down and
  // rebuilt from what the description holds.
  description.fromGraphicModel(model, false);
  VaMDVertices vertices;
  vertices.name = "camera_vertices";
  for (const VtPoint& p : kCameraVertices) vertices.coordinates.append(p);
  description.addVertices(vertices);
  VaMDMaterialGroup group;
  group.materialName = "camera";
  group.lineWidth = 1;
  for (const auto& polygon : kCameraPolygons) group.polygons.addElement(polygon, 4);
  VaMDGeometry geometry;
  geometry.bodyName = "CameraPose";
  geometry.verticesName = "camera_vertices";
  geometry.addMaterialGroup(group);
  description.addGeometry(geometry);
  // The bodies and the material are in the description by now, so the model is emptied before they
  // are written back along with the solid.
  model.clear();
  description.toGraphicModel(model);
  // The description numbers its materials afresh; the camera's keeps its id.
  VaMaterial* camera = model.materialByName("camera");
  if (camera && camera->id != kCameraMaterialId && model.bodies.count() > 0 && model.bodies[0]) {
    // The references are moved to the new id while the old one can still be read from the
    // material; changing camera->id first would lose the key of this map.
    VaRemapMaterialIds(model.bodies[0], std::map<int, int>{{camera->id, kCameraMaterialId}});
    camera->id = kCameraMaterialId;
  }
}

// Reports the error itself, so a caller only has to return.
bool validOrder(int rotationOrder) {
  if (rotationOrder >= 0 && rotationOrder <= 5) return true;
  VtReportError("Rotation order %d is not one of 0 to 5.", rotationOrder);
  return false;
}

// Order already checked.
void buildMapping(VaGraphicMapping& mapping, int rotationOrder, bool reduced) {
  // Adding 3 turns an axis into a rotation code: axes 3, 2, 1 give codes 6, 5, 4. Variables 4 to 6
  // follow the rotation order, so in that case variable 4 drives the Z rotation and variable 6 the
  // X rotation.
  const VtIntArray axes = VtRotationOrderAxes(rotationOrder);
  VaUnlockedBodyMap pose(kPoseBody, ints({1, 2, 3, axes[0] + 3, axes[1] + 3, axes[2] + 3}),
                         ints({1, 2, 3, 4, 5, 6}));
  // Both cameras get the attributes, and they are added before the map is handed to the mapping.
  VaAddCameraAttributes(pose);
  mapping.addBodyMap(pose);
  const VtIntArray codes = ints({1, 2, 3, 6, 5, 4});
  // The two arrays run in parallel, code by code, and a 0 means that no variable drives it. Here X
  // translation takes variable 7 and Y translation variable 8.
  mapping.addBodyMap(VaUnlockedBodyMap(kFilmBackBody, codes, ints({7, 8, 0, 0, 0, 0})));
  mapping.addBodyMap(VaUnlockedBodyMap(kFocalLengthBody, codes, ints({9, 0, 0, 0, 0, 0})));
  // The reduced camera ends at variable 9. Its numbers agree with those of the full camera, so the
  // shared parameters sit at the same places in a frame.
  if (reduced) return;
  mapping.addBodyMap(VaUnlockedBodyMap(kImageOffsetBody, codes, ints({10, 11, 0, 0, 0, 0})));
  mapping.addBodyMap(VaUnlockedBodyMap(kImageScaleBody, codes, ints({12, 13, 0, 0, 0, 0})));
}

// The locked variables are compared on top of operator==, so two mappings that differ only in what
// is locked don't count as the same.
bool sameLoadedMapping(const VaLoadedMapping& a, const VaLoadedMapping& b) {
  return a == b && a.lockedVariables.active == b.lockedVariables.active &&
         a.lockedVariables.ids == b.lockedVariables.ids;
}

// The parent must match in both modes, but the id only in strict mode. The caller passes the
// pose's actual id, so a camera whose bodies were renumbered can still pass the loose check.
bool checkChild(const VaGraphicModelData& model, const char* name, int id, int parentId, bool strict) {
  const VaBody* body = model.bodyByName(name);
  if (!body || (strict && body->id() != id)) return false;
  return body->parentId() == parentId;
}

// The variable of a plain transform, or 0 (with an error when asked) when
// the body map, the transform or the frame's value is missing.
typedef int (VaUnlockedTransformList::*SysVarIdOf)() const;

// Returns a number counted from 1, which leaves 0 free to mean "missing"; callers subtract 1 to
// index the frame. For example, a frame of 9 values read through the full mapping has no image
// scale, as variable 12 is beyond 9.
int cameraSysVar(const VaFrame& frame, const VaGraphicMapping& mapping, int bodyId, SysVarIdOf of,
                 const char* what, bool report) {
  const VaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
  if (!map) {
    if (report) VtReportError("The camera mapping has no body map for body %d.", bodyId);
    return 0;
  }
  // The member pointer picks the transform, which lets one function serve all six translations and
  // rotations.
  const int id = (map->*of)();
  if (id <= 0) {
    if (report)
      VtReportError("The camera mapping has no system variable for the %s of body %d.", what, bodyId);
    return 0;
  }
  if (id > frame.numSysVars()) {
    if (report)
      VtReportError("Camera system variable %d is beyond the %d values of frame %d.", id, frame.numSysVars(),
                    frame.id);
    return 0;
  }
  return id;
}

float valueOf(const VaFrame& frame, int id) { return frame.values[id - 1].value; }

// Both variables or neither: a setter changes nothing when one is missing.
bool setPair(VaFrame& frame, const VaGraphicMapping& mapping, int bodyId, const char* whatX,
             const char* whatY, float x, float y) {
  // Both lookups come before the first write, and each reports its own error.
  const int ix =
      cameraSysVar(frame, mapping, bodyId, &VaUnlockedTransformList::translationXSysVarId, whatX, true);
  if (!ix) return false;
  const int iy =
      cameraSysVar(frame, mapping, bodyId, &VaUnlockedTransformList::translationYSysVarId, whatY, true);
  if (!iy) return false;
  frame.values[ix - 1] = x;
  frame.values[iy - 1] = y;
  return true;
}

// Gives both stored values or the fallback for both, never one of each.
void getPair(const VaFrame& frame, const VaGraphicMapping& mapping, int bodyId, const char* whatX,
             const char* whatY, float fallback, bool report, float& x, float& y) {
  const int ix =
      cameraSysVar(frame, mapping, bodyId, &VaUnlockedTransformList::translationXSysVarId, whatX, report);
  // Skipped when the first lookup failed, so at most one error is reported per call.
  const int iy =
      ix ? cameraSysVar(frame, mapping, bodyId, &VaUnlockedTransformList::translationYSysVarId, whatY, report)
         : 0;
  if (!ix || !iy) {
    x = y = fallback;
    return;
  }
  x = valueOf(frame, ix);
  y = valueOf(frame, iy);
}

}  // namespace

void VaBuildCameraModel(VaGraphicModelData& model) { buildModel(model, false); }

void VaBuildReducedCameraModel(VaGraphicModelData& model) { buildModel(model, true); }

bool VaBuildCameraMapping(VaGraphicMapping& mapping, int rotationOrder) {
  // Checked before anything is added, so a bad order leaves the mapping as it was.
  if (!validOrder(rotationOrder)) return false;
  buildMapping(mapping, rotationOrder, false);
  return true;
}

// The reduced camera has one fixed rotation order, 5, which is why VaReducedCameraMapping can keep
// a single instance for comparison.
void VaBuildReducedCameraMapping(VaGraphicMapping& mapping) { buildMapping(mapping, 5, true); }

// An attribute that the map already has is left alone, so calling this twice adds nothing the
// second time.
void VaAddCameraAttributes(VaUnlockedBodyMap& map) {
  for (const char* name : kCameraAttributes)
    if (!map.findAttribute(VtStr(name)))
      map.addAttribute(VaBodyMapAttribute(VtStr(name), -1, VaBodyMapAttribute::DOUBLE));
}

bool VaMakeCameraMapping(VaLoadedMapping& mapping, int rotationOrder) {
  return VaAssignCameraMapping(mapping, rotationOrder);
}

// Builds into a local mapping and assigns only on success; with a bad order the caller's mapping
// keeps its content.
bool VaAssignCameraMapping(VaLoadedMapping& mapping, int rotationOrder) {
  VaGraphicMapping built;
  if (!VaBuildCameraMapping(built, rotationOrder)) return false;
  mapping = VaLoadedMapping(built);
  return true;
}

// Built on the first call. Initialisation of a local static runs once even if several threads
// arrive together, and the later calls return the same object.
const VaLoadedMapping& VaReducedCameraMapping() {
  // Never released: callers keep references for the life of the process.
  static const VaLoadedMapping* reduced = [] {
    VaGraphicMapping m;
    VaBuildReducedCameraMapping(m);
    return new VaLoadedMapping(m);
  }();
  return *reduced;
}

// Compares with the one shared instance, so a reduced camera with another rotation order is not
// recognised. Null gives false.
bool VaIsReducedCameraMapping(const VaLoadedMapping* mapping) {
  return mapping && sameLoadedMapping(*mapping, VaReducedCameraMapping());
}

bool VaIsReducedCameraMapping(const VaGraphicMapping* mapping) {
  if (!mapping) return false;
  const VaLoadedMapping loaded(*mapping);
  return VaIsReducedCameraMapping(&loaded);
}

// Reads the rotation order from the pose map, builds the full mapping for that order and compares
// the two, so the caller needn't know which order was used. At least two entries are needed
// because the pose sits at id 1.
bool VaIsCameraMapping(const VaGraphicMapping* mapping) {
  if (!mapping || mapping->bodyMapsById.count() < 2) return false;
  const VaUnlockedBodyMap* pose = mapping->bodyMap(kPoseBody);
  if (!pose) return false;
  VtIntArray axes;
  pose->rotationOrder(axes);
  VaGraphicMapping built;
  buildMapping(built, VtRotationOrderCode(axes), false);
  return sameLoadedMapping(VaLoadedMapping(*mapping), VaLoadedMapping(built));
}

int VaReducedCameraSysVarCount() { return VaReducedCameraMapping().numSysVars; }

// Builds a full mapping on each call just to count; callers in a loop should keep the result. The
// rotation order passed has no influence on the count, since it only changes which axis a variable
// drives.
int VaCameraSysVarCount() {
  VaGraphicMapping m;
  buildMapping(m, 5, false);
  return m.numSysVars;
}

// Looks at the number of variables only, so another kind of motion with the same count passes as
// well.
bool VaHasReducedCameraSysVarCount(const VaMotion* motion) {
  return motion && motion->numSysVars() == VaReducedCameraSysVarCount();
}

bool VaHasCameraSysVarCount(const VaMotion* motion) {
  return motion && motion->numSysVars() == VaCameraSysVarCount();
}

// Strict mode wants exactly the camera's bodies under their usual ids; loose mode checks names and
// parents and tolerates extra bodies. A full camera therefore passes the loose reduced check but
// fails the strict one.
bool VaIsCameraModelOf(const VaGraphicModelData* model, bool strict, bool reduced) {
  if (!model) return false;
  // The counts are those of the camera's own bodies, without reference body 0.
  if (strict && model->bodyCount() != (reduced ? 3 : 5)) return false;
  const VaBody* pose = model->bodyByName("CameraPose");
  // The pose must hang directly from body 0 in both modes.
  if (!pose || (strict && pose->id() != kPoseBody) || pose->parentId() != 0) return false;
  const int poseId = pose->id();
  if (!checkChild(*model, "CameraFilmBack", kFilmBackBody, poseId, strict) ||
      !checkChild(*model, "CameraFocalLength", kFocalLengthBody, poseId, strict))
    return false;
  if (reduced) return true;
  return checkChild(*model, "CameraImageOffset", kImageOffsetBody, poseId, strict) &&
         checkChild(*model, "CameraImageScale", kImageScaleBody, poseId, strict);
}

bool VaIsCameraModelStrict(const VaGraphicModelData* model) { return VaIsCameraModelOf(model, true, false); }
bool VaIsReducedCameraModelStrict(const VaGraphicModelData* model) {
  return VaIsCameraModelOf(model, true, true);
}
bool VaIsCameraModel(const VaGraphicModelData* model) { return VaIsCameraModelOf(model, false, false); }
bool VaIsReducedCameraModel(const VaGraphicModelData* model) { return VaIsCameraModelOf(model, false, true); }
bool VaCameraAlwaysTrue() { return true; }
bool VaReducedCameraAlwaysTrue() { return true; }

// Replaces the motion by one frame for each id from first to last, both included; a last below
// first gives no frames.
void VaInitCameraMotion(VaMotion& motion, int first, int last) {
  const int n = last >= first ? last - first + 1 : 0;
  motion = VaMotion(kFullSysVarCount, n);
  // These go to variables 7 to 13, which are entries 6 to 12: film back 23.495 by 15.0899, focal
  // length 35, image offset 0, 0 and image scale 1, 1. The six pose values are not set here.
  static const float initial[] = {23.495f, 15.0899f, 35, 0, 0, 1, 1};
  for (int i = 0; i < motion.frameCount(); ++i)
    for (int k = 0; k < 7; ++k) motion.frameAt(i)->values[6 + k] = initial[k];
  // Frames are numbered from 1 at first. For 101 to 110 there are 10 frames, and a shift by 100
  // brings them to the ids asked for.
  if (first > 1 && n > 0) motion.shiftFrameIds(1, n, first - 1);
}

// Brings an existing motion to the full variable count. Entries 11 and 12 are the image scale, set
// to 1 in every frame, so a scale already stored there is overwritten.
void VaSetCameraMotionSysVars(VaMotion& motion) {
  motion.setNumSysVars(kFullSysVarCount);
  for (int i = 0; i < motion.frameCount(); ++i) {
    motion.frameAt(i)->values[11] = 1.0f;
    motion.frameAt(i)->values[12] = 1.0f;
  }
}

// These five return what the mapping's lookup gives, which is null when there is no map for that
// body, as with the image maps of a reduced camera.
VaUnlockedBodyMap* VaCameraPoseMap(const VaGraphicMapping& m) { return m.bodyMap(kPoseBody); }
VaUnlockedBodyMap* VaCameraFilmBackMap(const VaGraphicMapping& m) { return m.bodyMap(kFilmBackBody); }
VaUnlockedBodyMap* VaCameraFocalLengthMap(const VaGraphicMapping& m) { return m.bodyMap(kFocalLengthBody); }
VaUnlockedBodyMap* VaCameraImageOffsetMap(const VaGraphicMapping& m) { return m.bodyMap(kImageOffsetBody); }
VaUnlockedBodyMap* VaCameraImageScaleMap(const VaGraphicMapping& m) { return m.bodyMap(kImageScaleBody); }

// The focal length is stored as the X translation of its body. On failure the error is reported
// and the frame stays unchanged.
bool VaSetCameraFocalLength(VaFrame& frame, const VaGraphicMapping& mapping, float focalLength) {
  const int id = cameraSysVar(frame, mapping, kFocalLengthBody,
                              &VaUnlockedTransformList::translationXSysVarId, "focal length", true);
  if (!id) return false;
  frame.values[id - 1] = focalLength;
  return true;
}

float VaGetCameraFocalLength(const VaFrame& frame, const VaGraphicMapping& mapping) {
  const int id = cameraSysVar(frame, mapping, kFocalLengthBody,
                              &VaUnlockedTransformList::translationXSysVarId, "focal length", true);
  // A result of 0 stands for a failed lookup, with the error on the chain, but may also be a
  // stored value.
  return id ? valueOf(frame, id) : 0.0f;
}

bool VaSetCameraImageScale(VaFrame& frame, const VaGraphicMapping& mapping, float x, float y) {
  return setPair(frame, mapping, kImageScaleBody, "image scale x", "image scale y", x, y);
}

void VaGetCameraImageScale(const VaFrame& frame, const VaGraphicMapping& mapping, float& x, float& y) {
  // A reduced camera has no image scale, so its absence is not an error and yields the neutral 1,
  // 1.
  getPair(frame, mapping, kImageScaleBody, "image scale x", "image scale y", 1.0f, false, x, y);
}

bool VaSetCameraImageOffset(VaFrame& frame, const VaGraphicMapping& mapping, float x, float y) {
  return setPair(frame, mapping, kImageOffsetBody, "image offset x", "image offset y", x, y);
}

void VaGetCameraImageOffset(const VaFrame& frame, const VaGraphicMapping& mapping, float& x, float& y) {
  // Silent like the image scale, with 0, 0 as the neutral value.
  getPair(frame, mapping, kImageOffsetBody, "image offset x", "image offset y", 0.0f, false, x, y);
}

bool VaSetCameraFilmBack(VaFrame& frame, const VaGraphicMapping& mapping, float width, float height) {
  return setPair(frame, mapping, kFilmBackBody, "film back width", "film back height", width, height);
}

void VaGetCameraFilmBack(const VaFrame& frame, const VaGraphicMapping& mapping, float& width, float& height) {
  // Both kinds of camera have a film back, so here a missing variable is reported, and both
  // results are 0.
  getPair(frame, mapping, kFilmBackBody, "film back width", "film back height", 0.0f, true, width, height);
}

// Each angle is looked up by its axis, not by its place in the rotation order, so the caller
// passes X, Y, Z whatever the order. With axes 3, 2, 1 the X angle goes to variable 6, entry 5 of
// the frame. The angles are stored as given, without conversion.
bool VaSetCameraPose(VaFrame& frame, const VaGraphicMapping& mapping, const VtPoint& position,
                     const VtPoint& angles) {
  struct Slot {
    SysVarIdOf of;
    const char* what;
    float value;
  };
  const Slot slots[6] = {
      {&VaUnlockedTransformList::translationXSysVarId, "X translation", position.x},
      {&VaUnlockedTransformList::translationYSysVarId, "Y translation", position.y},
      {&VaUnlockedTransformList::translationZSysVarId, "Z translation", position.z},
      {&VaUnlockedTransformList::rotationXSysVarId, "X rotation", angles.x},
      {&VaUnlockedTransformList::rotationYSysVarId, "Y rotation", angles.y},
      {&VaUnlockedTransformList::rotationZSysVarId, "Z rotation", angles.z},
  };
  int ids[6];
  // All six variables are found before any value is written, so a missing one leaves the old pose
  // whole.
  for (int i = 0; i < 6; ++i) {
    ids[i] = cameraSysVar(frame, mapping, kPoseBody, slots[i].of, slots[i].what, true);
    if (!ids[i]) return false;
  }
  for (int i = 0; i < 6; ++i) frame.values[ids[i] - 1] = slots[i].value;
  return true;
}
