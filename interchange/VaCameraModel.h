#pragma once
// The synthesized camera: a small solid on body "CameraPose" with bodies for
// the film back, focal length, image offset and image scale below it, and
// the mapping whose 13 system variables (9 in the reduced form) animate it:
// 1-3 position, 4-6 rotation about X, Y, Z, 7-8 film back, 9 focal length,
// 10-11 image offset, 12-13 image scale. An animation whose model and
// mapping are "[camera]" is built from these.
#include "toolkit/math/VtPoint.h"

class VaFrame;
class VaGraphicMapping;
class VaGraphicModelData;
class VaLoadedMapping;
class VaMotion;
class VaUnlockedBodyMap;

// Builders; the model or mapping passed in is new and empty.
void VaBuildCameraModel(VaGraphicModelData& model);
void VaBuildReducedCameraModel(VaGraphicModelData& model);
// Rotation orders 0-5 (xyz, yzx, zxy, xzy, yxz, zyx); any other code is
// refused with an error, leaving the mapping empty (false).
bool VaBuildCameraMapping(VaGraphicMapping& mapping, int rotationOrder);
void VaBuildReducedCameraMapping(VaGraphicMapping& mapping);
// Appends the lens attributes "focus" to "far_clip" that the body map does
// not already have (names compared without regard to case).
void VaAddCameraAttributes(VaUnlockedBodyMap& map);
// The full camera mapping with an active, empty lock set; false (mapping
// left as it was) for a rotation order outside 0-5.
bool VaMakeCameraMapping(VaLoadedMapping& mapping, int rotationOrder);
bool VaAssignCameraMapping(VaLoadedMapping& mapping, int rotationOrder);

// Queries.
// The reduced mapping, built on first use and kept for the process.
const VaLoadedMapping& VaReducedCameraMapping();
bool VaIsReducedCameraMapping(const VaLoadedMapping* mapping);
bool VaIsReducedCameraMapping(const VaGraphicMapping* mapping);
// A full camera mapping of the rotation order that body map 1 shows
// (order 5 for a sequence outside the table).
bool VaIsCameraMapping(const VaGraphicMapping* mapping);
int VaReducedCameraSysVarCount();
int VaCameraSysVarCount();
bool VaHasReducedCameraSysVarCount(const VaMotion* motion);
bool VaHasCameraSysVarCount(const VaMotion* motion);
// Strict: exactly the camera bodies with their ids; loose: the camera bodies
// by name with the right parents, other bodies allowed.
bool VaIsCameraModelOf(const VaGraphicModelData* model, bool strict, bool reduced);
bool VaIsCameraModelStrict(const VaGraphicModelData* model);
bool VaIsReducedCameraModelStrict(const VaGraphicModelData* model);
bool VaIsCameraModel(const VaGraphicModelData* model);
bool VaIsReducedCameraModel(const VaGraphicModelData* model);
bool VaCameraAlwaysTrue();
bool VaReducedCameraAlwaysTrue();

// Motions: frames first..last of 13 variables at the camera's initial
// values (position and rotation 0, film back 23.495 x 15.0899, focal length
// 35, image offset 0, 0 and image scale 1, 1).
void VaInitCameraMotion(VaMotion& motion, int first, int last);
// 13 variables per frame, the image scale of every frame set to 1, 1.
void VaSetCameraMotionSysVars(VaMotion& motion);

// The body maps of bodies 1-5 of a camera mapping, null when missing.
VaUnlockedBodyMap* VaCameraPoseMap(const VaGraphicMapping& mapping);
VaUnlockedBodyMap* VaCameraFilmBackMap(const VaGraphicMapping& mapping);
VaUnlockedBodyMap* VaCameraFocalLengthMap(const VaGraphicMapping& mapping);
VaUnlockedBodyMap* VaCameraImageOffsetMap(const VaGraphicMapping& mapping);
VaUnlockedBodyMap* VaCameraImageScaleMap(const VaGraphicMapping& mapping);

// Frame accessors through the variables of the plain transforms of the
// camera body maps. A missing body map, a transform without a variable or a
// variable beyond the frame makes a setter change nothing and report an
// error (false); the image scale and offset getters then answer 1, 1 and
// 0, 0, the other getters report an error and answer 0.
bool VaSetCameraFocalLength(VaFrame& frame, const VaGraphicMapping& mapping, float focalLength);
float VaGetCameraFocalLength(const VaFrame& frame, const VaGraphicMapping& mapping);
bool VaSetCameraImageScale(VaFrame& frame, const VaGraphicMapping& mapping, float x, float y);
void VaGetCameraImageScale(const VaFrame& frame, const VaGraphicMapping& mapping, float& x, float& y);
bool VaSetCameraImageOffset(VaFrame& frame, const VaGraphicMapping& mapping, float x, float y);
void VaGetCameraImageOffset(const VaFrame& frame, const VaGraphicMapping& mapping, float& x, float& y);
bool VaSetCameraFilmBack(VaFrame& frame, const VaGraphicMapping& mapping, float width, float height);
void VaGetCameraFilmBack(const VaFrame& frame, const VaGraphicMapping& mapping, float& width, float& height);
// Position along X, Y, Z and angles (radians) about X, Y, Z.
bool VaSetCameraPose(VaFrame& frame, const VaGraphicMapping& mapping, const VtPoint& position,
                     const VtPoint& angles);
