/*
 * Carries the config and realtime messages of the hosts, reads their camera settings and gives the
 * camera finder its view of the table. enableMessages sets the flags in the records, and the
 * realtime and livefeat senders later pass over hosts whose flag is unset, so enabling must come
 * first. Settings are read over a connection opened and closed for each host, whereas the message
 * methods work on descriptors that are already open. The finder's methods take a table index and
 * forward to the same connect, close and settings routines.
 */
#include <iostream>

#include "capture/VhErrorScope.h"
#include "hosts/VhCameraCodec.h"
#include "hosts/VhConfigProtocol.h"
#include "hosts/VhIPHostImpl.h"
#include "hosts/VhRealtimeMessages.h"
#include "hosts/VhSocket.h"
#include "hosts/VhStoreMessages.h"
#include "hosts/VtSocket.h"

namespace {
constexpr float kRealtimeItemSeconds = 1.0f;
}

// Only a null reply, a failed exchange, ends the walk with false; hosts enabled before it keep
// their flags. A host that refuses is named on standard error and left without the flag, and the
// result can still be true.
bool VhIPHost::enableMessages(int kind) {
  NormalClientConfigProtocol normal;
  for (Host& host : hosts_) {
    if (host.disabled || host.descriptor == -1 || !(host.capabilities & 4)) continue;
    HostClientConfigProtocolWrapper w(normal, host.descriptor);
    VtStr request = kind == 1 ? VhStoreProtocol::enableLiveFeatMessagesRequest()
                              : VhStoreProtocol::enableRealtimeMessagesRequest();
    VtStr reply = VhStoreProtocol::requestReply(w, request);
    if (reply.isNull()) {
      std::cerr << "Socket error reading response\n";
      return false;
    }
    if (VhStoreProtocol::isOkReply(reply)) {
      host.setMessagesEnabled(kind);
      continue;
    }
    if (!VhStoreProtocol::isUnsupportedReply(reply))
      std::cerr << "Unknown response: " << reply.chars() << "\n";
    std::cerr << "Host: " << host.name.chars() << " does not support "
              << (kind == 1 ? "livefeat" : "realtime") << " messages.\n";
  }
  return true;
}

void VhIPHost::enableRectangularMasksMonitor() { sendToRealtimeHosts(VhStoreProtocol::monitorRequest(2)); }

// Send results are ignored, so one failing host does not keep the message from the others.
void VhIPHost::sendToRealtimeHosts(const VtStr& message) {
  for (Host& host : hosts_) {
    if (host.disabled || !host.realtimeEnabled) continue;
    VhBorrowedSocket b(host.descriptor, 0.0f);
    VhStoreProtocol::sendMessage(b.socket, message);
  }
}

bool VhIPHost::Host::sendLivefeatMessage(const VtStr& message) {
  if (disabled || !livefeatEnabled) return true;
  VhBorrowedSocket b(descriptor, 0.0f);
  return VhStoreProtocol::sendMessage(b.socket, message);
}

void VhIPHost::sendToLivefeatHosts(const VtStr& message) {
  for (Host& host : hosts_) host.sendLivefeatMessage(message);
}

bool VhIPHost::sendCameraMessage(bool onlyLivefeat, int camera, const VtStr& message) {
  Host* host = nullptr;
  int local = 0;
  hostForCamera(camera, &host, &local);
  // Local numbers start at 1 but the message carries them from 0, so local 1 is sent as 0.
  if (!host || local < 1) return false;
  VtStr text = VhStoreProtocol::cameraMessage(local - 1, message);
  // True here does not prove that anything was sent: a host without livefeat enabled also gives
  // true. The other path sends without looking at the record's flags.
  if (onlyLivefeat) return host->sendLivefeatMessage(text);
  VhBorrowedSocket b(host->descriptor, 0.0f);
  return VhStoreProtocol::sendMessage(b.socket, text);
}

namespace {

// Adapter that passes the text of an item on to the realtime parser. It keeps a reference, so the
// event handler must outlive it.
class RealtimeDispatch : public VhStoreProtocol::MessageHandler {
 public:
  explicit RealtimeDispatch(RealtimeClientEventHandler& h) : h_(h) {}
  void handle(const VtStr& text) override { VhStoreProtocol::parseRealtimeMessageFromServer(text, h_); }

 private:
  RealtimeClientEventHandler& h_;
};

}  // namespace

bool VhIPHost::Host::readRealtimeInput(RealtimeClientEventHandler& handler) {
  VhBorrowedSocket b(descriptor, kRealtimeItemSeconds);
  // Fixes an absolute end for the item, counted from now, beside the time-out given to the socket
  // above.
  b.socket.setReadDeadline(VtClockAfter(VtSystemClock().now(), kRealtimeItemSeconds));
  RealtimeDispatch dispatch(handler);
  VhStoreProtocol::SocketFramePrefixReader reader(b.socket, dispatch);
  // Only a result of 2 counts as failure.
  return reader.readItem() != 2;
}

// Hosts without camera names are passed over. The walk stops at the first refusal, when earlier
// hosts have already been sent their requests.
bool VhIPHost::requestNamedCameras(VtExceptionHandler& h) {
  NormalClientConfigProtocol normal;
  for (Host& host : hosts_) {
    if (host.disabled || host.cameraNames.isNull()) continue;
    HostClientConfigProtocolWrapper w(normal, host.descriptor);
    if (!VhStoreProtocol::requestWantedCameras(w, host.cameraNames.value(), h)) {
      h.addError(VtStr("Error requesting cameras from ") + host.name);
      return false;
    }
  }
  return true;
}

bool VhIPHost::Host::readSettings(VhStoreProtocol::CameraArrayBuilder& builder, VtExceptionHandler& h) {
  auto fail = [&] {
    h.addError(VtStr("Could not get settings from host ") + name);
    return false;
  };
  const bool config = (capabilities & 4) != 0;
  // Named cameras are asked for through config requests only.
  if (!cameraNames.isNull() && !config) return fail();
  NormalClientConfigProtocol normal;
  HostClientConfigProtocolWrapper w(normal, descriptor);
  // Held locally until the settings have been read, so a failure on the way leaves the record's
  // wantCamerasAnswer as it was.
  VtNullable<bool> answer;
  if (config && !VhStoreProtocol::checkRealtimeWantCameras(answer, w)) return fail();
  if (cameraNames.isNull()) {
    HostReadWrite rw(*this);
    if (!VhStoreProtocol::readSettings(builder, rw)) return fail();
  } else {
    if (!VhStoreProtocol::requestWantedCameras(w, cameraNames.value(), h)) return fail();
    if (!VhStoreProtocol::requestCameraSettings(w, builder)) return fail();
  }
  if (!answer.isNull()) wantCamerasAnswer = answer;
  return true;
}

// A host without capability bit 0 gives false with no message added. After a successful connect
// the host is closed whether or not the read worked, so a caller must not count on its descriptor
// afterwards.
bool VhIPHost::readHostSettings(Host& host, VhStoreProtocol::CameraArrayBuilder& builder,
                                VtExceptionHandler& h) {
  if (!(host.capabilities & 1)) return false;
  if (!connectHost(host, h)) return false;
  bool ok = host.readSettings(builder, h);
  closeHost(host);
  return ok;
}

// Gives one list per record, in table order. Hosts that can't be asked get placeholders to match
// their camera count: with 3 cameras, a disabled host yields "disabled" three times, an enabled
// one camera_1 to camera_3, numbered within the host. One failed host makes the whole result null.
VtNullable<VtDArray<VtVec<VhCameraSettings>>> VhIPHost::cameraSettings(VtExceptionHandler& h) {
  VtDArray<VtVec<VhCameraSettings>> all(hosts_.count());
  for (int i = 0; i < hosts_.count(); ++i) {
    Host& host = hosts_[i];
    VtVec<VhCameraSettings>& cameras = all[i];
    if (host.disabled || !(host.capabilities & 1)) {
      for (int c = 0; c < host.cameraCount(); ++c) {
        cameras.emplace_back();
        if (host.disabled)
          cameras.back().name = "disabled";
        else
          cameras.back().name.format("camera_%d", c + 1);
      }
      continue;
    }
    VhStoreProtocol::CameraSettingsArrayBuilder builder(&cameras);
    if (!readHostSettings(host, builder, h)) return VtNullable<VtDArray<VtVec<VhCameraSettings>>>();
  }
  return all;
}

bool VhIPHost::collectCameraSettings(VtVec<VhCameraSettings>& out, VtExceptionHandler& h) {
  VtNullable<VtDArray<VtVec<VhCameraSettings>>> all = cameraSettings(h);
  if (all.isNull()) return false;
  // Cleared only once all hosts have answered, so a failure leaves the caller's old contents.
  // Lists of 2 and 3 cameras put the second host's first camera at out[2].
  out.clear();
  for (const VtVec<VhCameraSettings>& v : all.value()) out.insert(out.end(), v.begin(), v.end());
  return true;
}

bool VhIPHost::changeDefaultCameras(const VtArray<VtStr>& names, VtExceptionHandler& h) {
  if (hosts_.count() != 1) {
    h.addError(VtStr("Can't change defaults for mulltiple hosts."));
    return false;
  }
  // Set before runInit, so that errors already pending do not count as failures of the
  // initialisation.
  VhErrorMark mark;
  if (!runInit(h) || mark.errorSince()) return false;
  if (!connectAll()) return false;
  bool ok = true;
  {
    // The inner block ends this socket object's life before closeAll closes the descriptor it was
    // built on.
    VhBorrowedSocket b(hosts_[0].descriptor, float(VhHostDeadlineSeconds()));
    if (!VhStoreProtocol::sendConfigRequest(b.socket, VhStoreProtocol::changeDefaultCamerasRequest(names))) {
      h.addError(VtStr("Failed to send request"));
      ok = false;
    } else if (!VhStoreProtocol::checkChangeDefaultCamerasReply(VhStoreProtocol::receiveJSon(b.socket), h)) {
      h.addError(VtStr("Unable to change default cameras."));
      ok = false;
    }
  }
  // Reached after a failed request as well, so the connections from connectAll do not stay open.
  closeAll();
  return ok;
}

// ------------------------------------------------------------- finder's set

int VhIPHost::AvailableCameraFindingTaskHostSet::hostCount() { return ip_->hosts_.count(); }

bool VhIPHost::AvailableCameraFindingTaskHostSet::isDisabled(int i) { return ip_->hosts_[i].disabled; }

bool VhIPHost::AvailableCameraFindingTaskHostSet::connect(int i) {
  return ip_->connectHost(ip_->hosts_[i], VtGlobalExceptionHandler());
}

void VhIPHost::AvailableCameraFindingTaskHostSet::close(int i) { ip_->closeHost(ip_->hosts_[i]); }

bool VhIPHost::AvailableCameraFindingTaskHostSet::canFindCameras(int i) {
  return (ip_->hosts_[i].capabilities & 4) != 0;
}

VtStr VhIPHost::AvailableCameraFindingTaskHostSet::hostName(int i) { return ip_->hosts_[i].name; }

bool VhIPHost::AvailableCameraFindingTaskHostSet::send(int i, const VtStr& message) {
  VhBorrowedSocket b(ip_->hosts_[i].descriptor, 0.0f);
  return VhStoreProtocol::sendConfigRequest(b.socket, message);
}

VtStr VhIPHost::AvailableCameraFindingTaskHostSet::readMessage(int i, float seconds) {
  // Written as a negated comparison so that NaN, like zero and negative values, selects the host
  // deadline.
  if (!(seconds > 0.0f)) seconds = float(VhHostDeadlineSeconds());
  VhBorrowedSocket b(ip_->hosts_[i].descriptor, seconds);
  return VhStoreProtocol::receiveJSon(b.socket);
}

bool VhIPHost::AvailableCameraFindingTaskHostSet::noInput(int i) {
  // A negative result, a failed poll, counts as no input just like zero.
  return VtSocketHasInput(ip_->hosts_[i].descriptor) <= 0;
}

// Connects and closes the host by itself through readHostSettings. Null means the settings could
// not be read, which differs from an empty list, a host that answered with no cameras.
VtNullable<VtDArray<VtStr>> VhIPHost::AvailableCameraFindingTaskHostSet::retrieveCameraNames(int i) {
  VtVec<VhCameraSettings> cameras;
  VhStoreProtocol::CameraSettingsArrayBuilder builder(&cameras);
  // Every message of the look-up is dropped, the caller's pending ones kept.
  VhChainAside aside;
  aside.drop();
  VtExceptionHandler dropped;
  if (!ip_->readHostSettings(ip_->hosts_[i], builder, dropped)) return VtNullable<VtDArray<VtStr>>();
  VtDArray<VtStr> names;
  for (const VhCameraSettings& c : cameras) names.append(c.name);
  return names;
}

void VhIPHost::AvailableCameraFindingTaskHostSet::closeAll() { ip_->closeAll(); }
