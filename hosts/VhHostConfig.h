#pragma once
// The acquisition host's side of the configuration channel and of the
// per-camera store messages, answered from the host's configuration.
#include <iosfwd>

#include "hosts/VhCameraCodec.h"
#include "hosts/VhRealtimeMessages.h"
#include "hosts/VhSocket.h"
#include "hosts/VhStoreMessages.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

namespace VhStoreProtocol {

struct ChangeDefaultCamerasResult {
  int code = 0;  // 0 done, 1 unsupported, 2 failed with the message
  VtStr message;
};

// The host's configuration, as the host side of the protocol uses it.
class AbstractConfig {
 public:
  virtual ~AbstractConfig() = default;
  virtual void setThreshold(int cameraIndex, int threshold) = 0;
  virtual int threshold(int cameraIndex) = 0;
  virtual int cameraCount() = 0;
  virtual VtStr cameraName(int i) = 0;
  // Indexes for names findCameraByName did not find, one per name; null
  // with a message in errorText when they cannot be resolved.
  virtual VtNullable<VtDArray<int>> resolveCameraNames(const VtArray<VtStr>& names, VtStr& errorText) = 0;
  virtual void visitCamera(int cameraIndex, CameraVisitor& visitor) = 0;
  virtual void addRectangularMask(int cameraIndex, const VhRectangularMask& mask) = 0;
  virtual void deleteRectangularMask(int cameraIndex, const VhRectangularMask& mask) = 0;
  virtual void changeSetting(int cameraIndex, const VtStr& name, double value) = 0;
  virtual RectangularMaskLists rectangularMasks() = 0;
  virtual OnlineStates onlineStates() = 0;
  virtual bool canFindCameras() = 0;
  virtual AvailableCameras findCameras() = 0;
  virtual ChangeDefaultCamerasResult changeDefaultCameras(const VtArray<int>& cameraIndexes,
                                                          const VtStr& peerName, int localPort) = 0;

  VtNullable<float> frameRate;
  VtNullable<float> timecodeRate;
};

// One client connection's state.
struct ConfigConnectionState {
  bool realtimeEnabled = false;
  bool liveFeatEnabled = false;
  VtNullable<VtDArray<int>> wantedCameras;
};

// Serves 'C' commands until another byte comes and returns it; 0 when
// reading or answering failed (a body that cannot be read included).
int serveConfigCommands(VhSocketInterface& socket, AbstractConfig& config, ConfigConnectionState& state,
                        bool liveFeatSupported, std::ostream& log);
Reply handleConfigCommand(const VtStr& text, AbstractConfig& config, ConfigConnectionState& state,
                          bool liveFeatSupported, const VtStr& peerName, int localPort);
VtNullable<VtDArray<int>> resolveCameraNames(const VtArray<VtStr>& names, AbstractConfig& config,
                                             VtStr& errorText);
VtNullable<int> findCameraByName(const VtStr& name, AbstractConfig& config);
// -1 for a name no camera bears.
VtDArray<int> findCamerasByName(const VtArray<VtStr>& names, AbstractConfig& config);
VtNullable<VtDArray<VtStr>> parseNameList(const VtJSonValue& value);
bool applyChangeSetting(const VtJSonValue& command, AbstractConfig& config,
                        const VtArray<int>& cameraIndexes);
bool handleCameraMessage(const VtStr& text, AbstractConfig& config, const VtArray<int>& cameraIndexes);

}  // namespace VhStoreProtocol
