#pragma once
// The client of one or more acquisition hosts: the host table filled from a
// host-list text, connecting within a deadline, the byte commands and the
// store-protocol exchanges over the connected records.
#include <cstdint>

#include "hosts/VhAvailableCameraFinder.h"
#include "hosts/VhCameraSettings.h"
#include "hosts/VhMasks.h"
#include "hosts/VtClock.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

class RealtimeClientEventHandler;
namespace VhStoreProtocol {
class CameraArrayBuilder;
}

class VhIPHost {
 public:
  // The coroutines, tasks and function objects of the host client
  // (hosts/VhIPHostImpl.h).
  class Impl;
  class InitCoroutine;

  // Bounds on a host-list token: a disabled host's camera count sizes its
  // thresholds (no set-up has more cameras), and a port must be one.
  static constexpr int kMaxHostCameras = 4096;
  static constexpr int kMaxPort = 65535;

  struct HostSpec {
    VtStr name;
    bool disabled = false;
    int cameraCount = 0;  // meaningful only when disabled
    VtNullable<int> port;
  };

  class Host {
   public:
    Host() = default;
    Host(const VtStr& name, int port);

    int cameraCount() const { return cameraCount_; }
    void setCameraCount(int n) { cameraCount_ = n; }
    // Host-local number from 1; a number outside the array is ignored.
    void setThresholdValue(int local, int value);
    void setThresholds(const VtArray<int>& values);
    // Kind 1 livefeat, any other kind realtime.
    void setMessagesEnabled(int kind);
    // Empties the thresholds; the camera count becomes the number of names.
    void setCameraNames(const VtArray<VtStr>& names);

    // Byte I/O. A host with a port reads and writes within the host
    // deadline (VhHostDeadlineSeconds); a descriptor host (port 0) uses one
    // read() or write(). With a handler, a short transfer pushes "Socket
    // read error" ("File ...", "... write error").
    int write(const void* data, int n, VtExceptionHandler* h);
    int read(void* buf, int n, VtExceptionHandler* h);
    bool writeByte(int b, VtExceptionHandler* h);
    bool writeU16(int v, VtExceptionHandler* h);
    bool writeU32(uint32_t v, VtExceptionHandler* h);
    int readByte(VtExceptionHandler* h);  // 0 to 255, or -1
    // Through the store protocol's read-exactly routine, which complains on
    // standard error when short; -1 on failure.
    int readU16();
    int64_t readU32();
    bool readExactly(char* buf, int n);
    // The characters and the terminating zero byte; errors go to the
    // process-wide chain.
    bool sendString(const VtStr& text);

    // Thresholds: a disabled host gets 170 per camera; otherwise initHost.
    bool retrieveThresholds(VtExceptionHandler& h);
    // Without camera names 'c' 'g' 't'; with names the want-cameras request,
    // then the thresholds request.
    bool initHost(VtExceptionHandler& h);
    bool readCountAndThresholds(VtExceptionHandler& h);
    bool requestThresholds(class ClientConfigProtocolInterface& protocol);
    bool requestThresholds();

    // Config messages. A disabled record or one without livefeat enabled
    // sends nothing and succeeds.
    bool sendLivefeatMessage(const VtStr& message);
    // One item of the host's realtime stream within 1.0 s, dispatched to
    // the handler; false when it could not be read.
    bool readRealtimeInput(RealtimeClientEventHandler& handler);
    // The camera settings through the byte channel, or by name through
    // config requests (which need capability bit 2).
    bool readSettings(VhStoreProtocol::CameraArrayBuilder& builder, VtExceptionHandler& h);

    // Aspect and masks. readAspect waits at most 1 s for the reply.
    bool readAspect(float* first, float* second, VtExceptionHandler* h);
    // The host's cameras go to masks[firstCamera + i].
    bool readMasks(VtDArray<VtDArray<VhCircularMask>>& masks, int firstCamera);

    // Zero-time poll for a host with a port; always true for a descriptor host.
    bool hasInput() const;
    void closeDescriptor();

    // The token as it came from the host-list text.
    VtStr name;
    // 0 marks an already open descriptor of any kind.
    int port = 0;
    int descriptor = -1;
    bool disabled = false;
    // Bit 0 camera settings, bit 1 masks commands, bit 2 config messages.
    int capabilities = 0;
    bool realtimeEnabled = false;
    bool livefeatEnabled = false;
    VtDArray<int> thresholds;
    VtNullable<bool> wantCamerasAnswer;
    VtNullable<VtDArray<VtStr>> cameraNames;

    // Limits on the byte I/O of a host with a port, beside the deadline of
    // each transfer: the end of a whole exchange (zero for none), and a
    // descriptor whose becoming readable ends every wait at once (-1 for
    // none). A transfer they cut short fails like one the host left short.
    VtClockTime exchangeEnd;
    int cancelDescriptor = -1;

   private:
    int cameraCount_ = 0;
  };

  VhIPHost();
  // Copies every field of every record but the descriptors, which stay with
  // the other object: two objects never close one descriptor.
  VhIPHost(const VhIPHost& other);
  VhIPHost& operator=(const VhIPHost&) = delete;
  virtual ~VhIPHost();

  // Table.
  void setHosts(const char* text, int defaultPort);
  void setHostsFrom(const VhIPHost& other);
  void setHostsWithCountsFrom(const VhIPHost& other);
  void copyCameraCounts(const VhIPHost& other);
  // Every field but the descriptors (-1 in the copies).
  void assignHosts(const VhIPHost& other);
  void setDescriptorHost(const char* name, int descriptor);
  bool hasHost(const char* name) const;
  static HostSpec parseHostSpec(const VtStr& token, VtExceptionHandler& handler);

  VtDArray<Host>& hosts() { return hosts_; }
  const VtDArray<Host>& hosts() const { return hosts_; }

  // Camera numbers and thresholds.
  void hostForCamera(int camera, Host** host, int* local);
  int totalCameraCount() const;
  // 0 (nothing stored) for a camera whose host holds no threshold for it.
  int threshold(int camera);
  void setThresholdValue(int camera, int value);

  // Queries.
  bool isConnected() const;
  bool allHostsDisabled() const;
  bool allHostsHaveMasks() const;
  bool allHostsHaveConfig() const;
  bool isCameraHostDisabled(int camera);
  bool cameraHostHasSettings(int camera);
  int enabledDescriptors(VtArray<int>& out) const;
  int selectedDescriptors(VtArray<int>& fds, VtArray<int>& index, const VtArray<int>& selected) const;
  VtDArray<int> enabledDescriptorArray() const;
  void allThresholds(VtArray<int>& out) const;

  // Input waits without time-out; 0 at once when nothing is enabled or
  // selected.
  bool anyHostHasInput() const;
  bool allHostsHaveInput() const;
  int waitForInput();
  void waitForInputOn(const VtArray<int>& selected, VtArray<int>& ready);

  // Closing.
  void closeHost(Host& host);
  void closeAll();

  // Connecting within the 10-second deadline.
  bool connectHost(Host& host, VtExceptionHandler& handler);
  bool connectAll();

  // Camera counts, thresholds and the initialisation walk.
  bool retrieveCameraCount(Host& host, VtExceptionHandler& h);
  int retrieveCameraCounts(VtExceptionHandler& h);
  bool retrieveHostThresholds(Host& host, VtExceptionHandler& h);
  bool retrieveThresholds(VtExceptionHandler& h);
  // A pending walk is deleted (closing what it opened) before the new one
  // starts connecting.
  void startInit(VtExceptionHandler& h);
  void waitForInit(class VtSystemSelector& selector);
  bool takeInitResult();
  bool initFinished() const;
  bool hasPendingInit() const { return pendingInit_ != nullptr; }
  bool runInit(VtExceptionHandler& h);
  bool runInitHostsTask(bool withThresholds, VtExceptionHandler& h);

  // The camera finder's view of the host table.
  class AvailableCameraFindingTaskHostSet : public VhAvailableCameraFinder::HostSetInterface {
   public:
    explicit AvailableCameraFindingTaskHostSet(VhIPHost* ip) : ip_(ip) {}
    int hostCount() override;
    bool isDisabled(int i) override;
    bool connect(int i) override;
    void close(int i) override;
    bool canFindCameras(int i) override;
    VtStr hostName(int i) override;
    bool send(int i, const VtStr& message) override;
    VtStr readMessage(int i, float seconds) override;
    bool noInput(int i) override;
    VtNullable<VtDArray<VtStr>> retrieveCameraNames(int i) override;
    void closeAll();

   private:
    VhIPHost* ip_;
  };
  VhAvailableCameraFinder& cameraFinder() { return finder_; }

  // Config messages.
  bool enableMessages(int kind);
  bool enableLivefeatMessages() { return enableMessages(1); }
  bool enableRealtimeMessages() { return enableMessages(0); }
  void enableRectangularMasksMonitor();
  void sendToRealtimeHosts(const VtStr& message);
  void sendToLivefeatHosts(const VtStr& message);
  // False for a camera beyond the last host.
  bool sendCameraMessage(bool onlyLivefeat, int camera, const VtStr& message);
  bool sendCameraMessageChecked(int camera, const VtStr& message) {
    return sendCameraMessage(true, camera, message);
  }
  bool sendCameraMessageAlways(int camera, const VtStr& message) {
    return sendCameraMessage(false, camera, message);
  }
  bool requestNamedCameras(VtExceptionHandler& h);
  bool readHostSettings(Host& host, VhStoreProtocol::CameraArrayBuilder& builder, VtExceptionHandler& h);
  VtNullable<VtDArray<VtVec<VhCameraSettings>>> cameraSettings(VtExceptionHandler& h);
  bool collectCameraSettings(VtVec<VhCameraSettings>& out, VtExceptionHandler& h);
  bool changeDefaultCameras(const VtArray<VtStr>& names, VtExceptionHandler& h);

  // Aspect and circular masks (one list per global camera, index = number - 1).
  void aspect(float* first, float* second, VtExceptionHandler& h);
  bool writeMasks(const VtDArray<VtDArray<VhCircularMask>>& masks);
  bool getMasks(VtDArray<VtDArray<VhCircularMask>>& masks);
  bool setMasks(const VtDArray<VtDArray<VhCircularMask>>& masks);

  // All enabled hosts, in table order; the first failure ends each.
  bool writeAll(const void* data, int n, VtExceptionHandler* h);
  bool writeByteAll(int b, VtExceptionHandler* h);
  bool writeU16All(int v, VtExceptionHandler* h);
  int readByteAll(VtExceptionHandler* h);
  int readU16Sum();
  // One u16 from each; all must agree ("Host data mismatch.").
  int readCommonU16();

  // Commands.
  bool selectCamera(int camera);
  void setThreshold(int camera, int value, VtExceptionHandler* h);

  // The 'G' 'c' exchange with every record named hostText, a later answer
  // replacing an earlier one: the header and frame blocks of one frame of a
  // channel. Failures go to the process-wide chain with the channel, host
  // and path appended.
  // The whole reply of each record has one deadline (VhHostDeadlineSeconds,
  // counted from the request), however the host spreads its bytes; a
  // cancel descriptor (setCancelDescriptor) ends the wait at once.
  bool fetchChannelFrame(const char* hostText, const char* path, const char* channel, uint32_t frameIndex,
                         VtByteBuffer& header, VtByteBuffer& frame);
  // Every record's cancel descriptor (see Host), for a fetch that another
  // thread may stop; -1 for none.
  void setCancelDescriptor(int fd);

 private:
  void resizeScratch();

  VtDArray<Host> hosts_;
  VtDArray<int> scratchDescriptors_;
  VtDArray<int> scratchIndexes_;
  VtDArray<int> scratchReady_;
  AvailableCameraFindingTaskHostSet hostSet_{this};
  VhAvailableCameraFinder finder_{&hostSet_};
  InitCoroutine* pendingInit_ = nullptr;
};
