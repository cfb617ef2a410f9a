#pragma once
// The camera rig: a small model whose bodies, driven through the camera
// mapping, hold one camera's pose ("CameraPose"), film back
// ("CameraFilmBack"), focal length ("CameraFocalLength") and, in the full
// rig, image offset and scale ("CameraImageOffset", "CameraImageScale").
// Beside loading it: recognising rigs (also several in one model, told apart
// by a prefix and a suffix around the body names), binding a rig's value
// channels in a mapping, and reading and writing camera values in a motion
// frame through them. Other layers' names: VaIsBasicCameraMapping is
// VaIsReducedCameraMapping (basic = reduced: the first three bodies) and
// VaAlwaysTrue is VaCameraAlwaysTrue.
#include <cstdint>

#include "motion/VaTransform.h"
#include "toolkit/VtStr.h"

class VaFrame;
class VaGraphicMapping;
class VaLoadedMapping;
class VaUnlockedTransformList;
class VagBody;
class VagGraphicModel;

struct CameraRigBodies {
  VagBody* pose = nullptr;
  VagBody* filmBack = nullptr;
  VagBody* focalLength = nullptr;
  VagBody* imageOffset = nullptr;  // null for a basic rig
  VagBody* imageScale = nullptr;
};

// One value channel: the transform of one degree of freedom of a rig
// body's map, with the mapping's held variables. Unbound without a
// transform that a variable drives.
class CameraRigChannel {
 public:
  static constexpr uint64_t kMagic = 1039529;
  CameraRigChannel() = default;
  CameraRigChannel(const VaUnlockedTransformList* list, const VaLockedVariables* variableSet, int dof);
  CameraRigChannel(const CameraRigChannel& other)
      : transform(other.transform), variableSet(other.variableSet) {}
  // Copies the binding; the marker word stays.
  CameraRigChannel& operator=(const CameraRigChannel& other) {
    transform = other.transform;
    variableSet = other.variableSet;
    return *this;
  }
  ~CameraRigChannel() { magic = 0; }

  bool isBound() const { return transform != nullptr; }
  float value(const VaFrame& frame) const { return transform->value(frame); }
  // Writes the value into the frame, changing no held variable.
  void setValue(VaFrame& frame, float value) const;

  uint64_t magic = kMagic;
  const VaUnlockedTransform* transform = nullptr;  // not owned
  const VaLockedVariables* variableSet = nullptr;  // not owned
};

struct CameraRigChannels {
  CameraRigChannel filmBackX, filmBackY, focalLength, imageOffsetX, imageOffsetY, imageScaleX, imageScaleY;
};

struct CameraRigFilmValues {
  float aspect = 0;
  float diagonal = 0;
};
struct CameraRigLensValues {
  float focalLength = 0;
};
struct CameraRigImageValues {
  float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};

// The full rig into an empty model; errors on the program-wide chain. Its
// "camera" material draws unlit in defaultCameraRigColour.
void loadCameraRigModel(VagGraphicModel& model);
// The rig and its mapping of that axis order (5: Z, then Y, then X).
void loadCameraRig(VagGraphicModel& model, VaLoadedMapping& mapping, int axisOrder);
unsigned defaultCameraRigColour();
// The first "camera" material's colour; the default without one (the
// setter then changes nothing).
unsigned cameraRigColour(const VagGraphicModel& model);
void setCameraRigColour(VagGraphicModel& model, unsigned colour);
bool isBasicCameraRigModel(const VagGraphicModel* model);
bool isCameraRigModel(const VagGraphicModel* model);
bool checkCameraRigBodies(const VagGraphicModel* model, bool allowMoreBodies);
// out is written only on success.
bool findCameraRigBodies(VagBody& pose, bool full, CameraRigBodies& out);
bool isCameraRigPoseBody(VagBody& body);
VagBody* childBodyByName(const VagBody& body, const VtStr& name);
// The body's transform list (null when the mapping has none for it) and
// the mapping's held variables.
const VaUnlockedTransformList* rigBodyTransforms(const VaLoadedMapping& mapping, const VagBody* body,
                                                 const VaLockedVariables** variableSet);
// A pose body isCameraRigPoseBody refuses leaves the channels as they were.
void bindCameraRig(CameraRigChannels& out, VagBody& pose, const VaLoadedMapping& mapping);
bool readRigFilmBack(CameraRigFilmValues& out, const CameraRigChannels& channels, const VaFrame& frame);
bool readRigFocalLength(CameraRigLensValues& out, const CameraRigChannels& channels, const VaFrame& frame);
bool readRigImageTransform(CameraRigImageValues& out, const CameraRigChannels& channels,
                           const VaFrame& frame);
bool writeRigFilmBack(VaFrame& frame, const CameraRigChannels& channels, const CameraRigFilmValues& values);
bool writeRigFocalLength(VaFrame& frame, const CameraRigChannels& channels,
                         const CameraRigLensValues& values);
void writeRigImageTransform(VaFrame& frame, const CameraRigChannels& channels,
                            const CameraRigImageValues& values);
bool isCameraRigMapping(const VaGraphicMapping* mapping);
bool isBasicCameraRigMapping(const VaGraphicMapping* mapping);
bool cameraRigAlwaysTrue();
