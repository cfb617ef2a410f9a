// The cameras dialog's file commands and the camera-motion optimisation.
#include "windows/CamerasDialogLocalData.h"

void CamerasDialog_LocalData::openModel() {}
void CamerasDialog_LocalData::openCalibration() {}
void CamerasDialog_LocalData::saveGlobIds() {}
void CamerasDialog_LocalData::importCameraParams() {}
void CamerasDialog_LocalData::exportCameraParams() {}
void CamerasDialog_LocalData::exportBakedCameraParams() {}
void CamerasDialog_LocalData::exportImageFeatures() {}
