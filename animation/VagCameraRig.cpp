/*
 * Builds the camera rig model and carries camera values between it and motion frames. A whole
 * model is recognised by fixed body names and ids, while a single pose body is recognised by the
 * names of its children. bindCameraRig turns such a pose body into channels that point into the
 * mapping, and the read and write functions then work on a frame through those channels alone.
 * Writes go through CameraRigChannel::setValue, which leaves held variables as they are.
 */
#include "animation/VagCameraRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "interchange/VaCameraModel.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

constexpr unsigned kRigColour = 0x00FF04;

VagMaterial* firstCameraMaterial(const VagGraphicModel& model) {
  VtList<VagMaterial*> named;
  model.materialsNamed("camera", named);
  return named.count() > 0 ? *named.at(0) : nullptr;
}

// A null set holds nothing, and neither does an id of zero or below, so isLocked is asked only
// about positive ids.
bool held(const VaLockedVariables* set, int id) { return set && id > 0 && set->isLocked(id); }

}  // namespace

void loadCameraRigModel(VagGraphicModel& model) {
  VaGraphicModelData data;
  VaBuildCameraModel(data);
  model.buildFromModelData(data);
  if (VtGlobalExceptionHandler().hasError()) return;
  if (VagMaterial* m = firstCameraMaterial(model)) {
    // The attributes are cleared before the colour is set, so that the clearing cannot undo it.
    m->clearAttributes();
    m->plainColor = int(kRigColour);
  }
}

void loadCameraRig(VagGraphicModel& model, VaLoadedMapping& mapping, int axisOrder) {
  loadCameraRigModel(model);
  if (!VtGlobalExceptionHandler().hasError()) VaBuildCameraMapping(mapping, axisOrder);
}

unsigned defaultCameraRigColour() { return kRigColour; }

unsigned cameraRigColour(const VagGraphicModel& model) {
  const VagMaterial* m = firstCameraMaterial(model);
  // A camera material without a plain colour also reports the default.
  return m && !m->plainColor.isNull() ? unsigned(m->plainColor.value()) : kRigColour;
}

void setCameraRigColour(VagGraphicModel& model, unsigned colour) {
  if (VagMaterial* m = firstCameraMaterial(model)) m->plainColor = int(colour);
}

// The ids 1, 2 and 3 are required as well as the names, so a rig whose bodies carry other ids is
// refused here. findCameraRigBodies goes by names alone and can still find it.
bool checkCameraRigBodies(const VagGraphicModel* model, bool allowMoreBodies) {
  if (!model) return false;
  if (allowMoreBodies ? model->bodyCount < 3 : model->bodyCount != 3) return false;
  const VagBody* pose = model->findBody("CameraPose");
  if (!pose || pose->id() != 1 || pose->parentId() != 0) return false;
  const VagBody* filmBack = model->findBody("CameraFilmBack");
  if (!filmBack || filmBack->id() != 2) return false;
  const VagBody* focal = model->findBody("CameraFocalLength");
  if (!focal || focal->id() != 3) return false;
  return focal->parentId() == pose->id();
}

bool isBasicCameraRigModel(const VagGraphicModel* model) { return checkCameraRigBodies(model, false); }

// Extra bodies are allowed, so a model with more than the five rig bodies still passes as long as
// those five keep their ids and parents.
bool isCameraRigModel(const VagGraphicModel* model) {
  if (!checkCameraRigBodies(model, true)) return false;
  const VagBody* offset = model->findBody("CameraImageOffset");
  const VagBody* scale = model->findBody("CameraImageScale");
  return offset && offset->id() == 4 && offset->parentId() == 1 && scale && scale->id() == 5 &&
         scale->parentId() == 1;
}

VagBody* childBodyByName(const VagBody& body, const VtStr& name) {
  for (VagBody* c : body.children)
    if (c && c->bodyName == name) return c;
  return nullptr;
}

bool findCameraRigBodies(VagBody& pose, bool full, CameraRigBodies& out) {
  const char* name = pose.bodyName.chars();
  const char* at = std::strstr(name, "CameraPose");
  if (!at) return false;
  // The text around the core name picks out one rig among several: "A_CameraPose_2" gives the
  // prefix "A_" and the suffix "_2", so the film back must be a child named "A_CameraFilmBack_2".
  const VtStr prefix(name, int(at - name));
  const VtStr suffix(at + std::strlen("CameraPose"));
  auto child = [&](const char* core) { return childBodyByName(pose, prefix + core + suffix); };
  // Collected in a local first, so that a missing child leaves out untouched.
  CameraRigBodies found;
  found.pose = &pose;
  found.filmBack = child("CameraFilmBack");
  found.focalLength = child("CameraFocalLength");
  if (!found.filmBack || !found.focalLength) return false;
  if (full) {
    found.imageOffset = child("CameraImageOffset");
    found.imageScale = child("CameraImageScale");
    if (!found.imageOffset || !found.imageScale) return false;
  }
  out = found;
  return true;
}

bool isCameraRigPoseBody(VagBody& body) {
  CameraRigBodies ignored;
  return findCameraRigBodies(body, true, ignored) || findCameraRigBodies(body, false, ignored);
}

const VaUnlockedTransformList* rigBodyTransforms(const VaLoadedMapping& mapping, const VagBody* body,
                                                 const VaLockedVariables** variableSet) {
  // This points into the mapping and is set even for a null body. Channels built with it must not
  // outlive the mapping.
  if (variableSet) *variableSet = &mapping.lockedVariables;
  return body ? mapping.bodyMap(body->id()) : nullptr;
}

CameraRigChannel::CameraRigChannel(const VaUnlockedTransformList* list, const VaLockedVariables* set,
                                   int dof) {
  if (!list) return;
  const VaUnlockedTransform* t = list->findTransformForDof(dof);
  if (!t || !t->isUnlocked()) return;  // no transform, or a plain one no variable drives
  transform = t;
  variableSet = set;
}

// For a combination, the held terms are moved into the constant and only the free ones are solved
// for. With constant 1, coefficients 2 and 3 on variables 4 and 5, and variable 4 held at 10, what
// is left to solve is 21 plus 3 times variable 5.
void CameraRigChannel::setValue(VaFrame& frame, float value) const {
  const VaUnlockedTransform* t = transform;
  if (!t) return;
  if (!t->isCombination()) {
    const int id = static_cast<const VaPlainTransform*>(t)->sysVarId;
    // A held variable is never written: the frame stays as it was.
    if (!held(variableSet, id)) t->setValue(frame, value);
    return;
  }
  // A combination that is not a translation is cast to a rotation, so a further combination type
  // would need its own case here.
  const VaSysVarComb& comb = t->type == VA_COMB_TRANSLATION
                                 ? static_cast<const VaCombTranslation*>(t)->combination()
                                 : static_cast<const VaCombRotation*>(t)->combination();
  // Held terms folded into the constant at their current values.
  VaSysVarComb free;
  free.constant = comb.constant;
  // The shorter of the two arrays sets the limit, so a coefficient without a variable, or the
  // reverse, is ignored.
  const int terms = std::min(comb.coefficients.count(), comb.sysVarIds.count());
  for (int i = 0; i < terms; ++i) {
    const int id = comb.sysVarIds[i];
    if (held(variableSet, id)) {
      // Variable ids count from 1 and the frame's values from 0. A held variable beyond the end of
      // the frame adds nothing.
      if (id <= frame.numSysVars()) free.constant += comb.coefficients[i] * frame.values[id - 1].value;
    } else {
      free.addTerm(id, comb.coefficients[i]);
    }
  }
  free.setValue(frame, value);
}

void bindCameraRig(CameraRigChannels& out, VagBody& pose, const VaLoadedMapping& mapping) {
  CameraRigBodies bodies;
  const bool full = findCameraRigBodies(pose, true, bodies);
  // A failed full search leaves bodies empty, so the basic search starts clean.
  if (!full && !findCameraRigBodies(pose, false, bodies)) return;
  const VaLockedVariables* set = nullptr;
  const VaUnlockedTransformList* film = rigBodyTransforms(mapping, bodies.filmBack, &set);
  out.filmBackX = CameraRigChannel(film, set, 1);
  out.filmBackY = CameraRigChannel(film, set, 2);
  // set already has its value from the film back call, so it does not matter which argument is
  // evaluated first.
  out.focalLength = CameraRigChannel(rigBodyTransforms(mapping, bodies.focalLength, &set), set, 1);
  // For a basic rig the four image channels are not assigned and keep the binding they had in out.
  if (!full) return;
  const VaUnlockedTransformList* offset = rigBodyTransforms(mapping, bodies.imageOffset, &set);
  out.imageOffsetX = CameraRigChannel(offset, set, 1);
  out.imageOffsetY = CameraRigChannel(offset, set, 2);
  const VaUnlockedTransformList* scale = rigBodyTransforms(mapping, bodies.imageScale, &set);
  out.imageScaleX = CameraRigChannel(scale, set, 1);
  out.imageScaleY = CameraRigChannel(scale, set, 2);
}

// The two channels are the sides of the film back: 4 and 3 give a diagonal of 5 and an aspect of
// about 1.33. Unless both are bound, out is left alone.
bool readRigFilmBack(CameraRigFilmValues& out, const CameraRigChannels& c, const VaFrame& frame) {
  if (!c.filmBackX.isBound() || !c.filmBackY.isBound()) return false;
  const float x = c.filmBackX.value(frame), y = c.filmBackY.value(frame);
  out.diagonal = std::sqrt(x * x + y * y);
  out.aspect = x / y;
  return true;
}

bool readRigFocalLength(CameraRigLensValues& out, const CameraRigChannels& c, const VaFrame& frame) {
  if (!c.focalLength.isBound()) return false;
  out.focalLength = c.focalLength.value(frame);
  return true;
}

// Unlike the other two reads, this one fills out in any case, with scale 1 and offset 0 for
// unbound channels. The result only tells whether at least one channel was bound.
bool readRigImageTransform(CameraRigImageValues& out, const CameraRigChannels& c, const VaFrame& frame) {
  out.scaleX = c.imageScaleX.isBound() ? c.imageScaleX.value(frame) : 1;
  out.scaleY = c.imageScaleY.isBound() ? c.imageScaleY.value(frame) : 1;
  out.offsetX = c.imageOffsetX.isBound() ? c.imageOffsetX.value(frame) : 0;
  out.offsetY = c.imageOffsetY.isBound() ? c.imageOffsetY.value(frame) : 0;
  return c.imageScaleX.isBound() || c.imageScaleY.isBound() || c.imageOffsetX.isBound() ||
         c.imageOffsetY.isBound();
}

bool writeRigFilmBack(VaFrame& frame, const CameraRigChannels& c, const CameraRigFilmValues& values) {
  if (!c.filmBackX.isBound() || !c.filmBackY.isBound()) return false;
  // The inverse of readRigFilmBack: since x is a times y, the diagonal is y times k. An aspect of
  // 4/3 and a diagonal of 5 give k = 5/3, hence y = 3 and x = 4.
  const float a = values.aspect, d = values.diagonal, k = std::sqrt(a * a + 1);
  c.filmBackX.setValue(frame, a * d / k);
  c.filmBackY.setValue(frame, d / k);
  // True means that both channels were bound, not that both values were stored, as a held variable
  // keeps its old value.
  return true;
}

bool writeRigFocalLength(VaFrame& frame, const CameraRigChannels& c, const CameraRigLensValues& values) {
  if (!c.focalLength.isBound()) return false;
  c.focalLength.setValue(frame, values.focalLength);
  return true;
}

void writeRigImageTransform(VaFrame& frame, const CameraRigChannels& c, const CameraRigImageValues& values) {
  if (c.imageOffsetX.isBound()) c.imageOffsetX.setValue(frame, values.offsetX);
  if (c.imageOffsetY.isBound()) c.imageOffsetY.setValue(frame, values.offsetY);
  if (c.imageScaleX.isBound()) c.imageScaleX.setValue(frame, values.scaleX);
  if (c.imageScaleY.isBound()) c.imageScaleY.setValue(frame, values.scaleY);
}

bool isCameraRigMapping(const VaGraphicMapping* mapping) { return mapping && VaIsCameraMapping(mapping); }

bool isBasicCameraRigMapping(const VaGraphicMapping* mapping) {
  return mapping && VaIsReducedCameraMapping(mapping);
}

bool cameraRigAlwaysTrue() { return VaCameraAlwaysTrue(); }
