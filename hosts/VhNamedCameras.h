#pragma once
// Decides, from the wanted camera names and what each host reports, the
// list of camera names to request from each host.
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

class NamedCameraHostSet {
 public:
  virtual int hostCount() = 0;
  virtual int hostCameraCount(int host) = 0;
  virtual VtDArray<VtStr> cameraNames(int host, VtExceptionHandler& handler) = 0;
  virtual bool acceptsCameraRequests(int host) = 0;
  virtual bool acceptsCameraNames(int host) = 0;
  virtual VtStr hostName(int host) = 0;

 protected:
  ~NamedCameraHostSet() = default;
};

typedef VtDArray<VtNullable<VtDArray<VtStr>>> VhNamedCameraRequests;

// One entry per host, null where nothing has to be requested; null as a
// whole when an error was pushed on the handler.
VtNullable<VhNamedCameraRequests> requestNamedCameras(NamedCameraHostSet& hosts, const VtArray<VtStr>& names,
                                                      VtExceptionHandler& handler);
// False when it pushed an error.
bool requestNamedCamerasFromHost(NamedCameraHostSet& hosts, const VtArray<VtStr>& names,
                                 VhNamedCameraRequests& result, int host, VtExceptionHandler& handler);
