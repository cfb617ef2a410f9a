/*
 * Keeps a list of hosts and treats their cameras as one sequence numbered from 1, in list order.
 * hostForCamera turns such a number into a host and a local number, and the per-camera methods
 * build on it. The waiting methods gather descriptors into the shared scratch arrays, so they
 * can't run at the same time on one object. Methods that replace the list end with resizeScratch,
 * and a list copied from another object starts without open descriptors.
 */
#include "hosts/VhIPHost.h"

#include <unistd.h>

#include "hosts/VhIPHostImpl.h"
#include "hosts/VtSocket.h"

VhIPHost::Host::Host(const VtStr& n, int p) : name(n), port(p) {}

void VhIPHost::Host::setThresholdValue(int local, int value) {
  if (local >= 1 && local <= thresholds.count()) thresholds[local - 1] = value;
}

void VhIPHost::Host::setThresholds(const VtArray<int>& values) { thresholds = values; }

void VhIPHost::Host::setMessagesEnabled(int kind) {
  if (kind == 1)
    livefeatEnabled = true;
  else
    realtimeEnabled = true;
}

// The old thresholds belonged to the former cameras; until new ones are set, VhIPHost::threshold
// reads 0.
void VhIPHost::Host::setCameraNames(const VtArray<VtStr>& names) {
  thresholds.clear();
  cameraNames = VtDArray<VtStr>(names);
  cameraCount_ = names.count();
}

bool VhIPHost::Host::hasInput() const {
  // Port 0, as setDescriptorHost gives, counts as having input without asking the socket.
  if (port == 0) return true;
  return VtSocketHasInput(descriptor) > 0;
}

void VhIPHost::Host::closeDescriptor() {
  if (descriptor == -1) return;
  ::close(descriptor);
  // Marks it closed, so a second call can't close a number the system has since given to another
  // file.
  descriptor = -1;
}

VhIPHost::VhIPHost() = default;

// Takes over the host list alone; finder_ and pendingInit_ start afresh.
VhIPHost::VhIPHost(const VhIPHost& other) { assignHosts(other); }

VhIPHost::~VhIPHost() {
  // The finder is cancelled before anything is torn down, and closeAll needs the list still
  // filled.
  finder_.cancel();
  closeAll();
  delete pendingInit_;
  pendingInit_ = nullptr;
  hosts_.clear();
}

void VhIPHost::resizeScratch() {
  scratchDescriptors_.resize(hosts_.count());
  scratchIndexes_.resize(hosts_.count());
  scratchReady_.resize(hosts_.count());
}

bool VhIPHost::hasHost(const char* name) const {
  for (const Host& h : hosts_)
    if (h.name.compareNoCase(name) == 0) return true;
  return false;
}

void VhIPHost::setHosts(const char* text, int defaultPort) {
  hosts_.clear();
  VtStr rest(text);
  for (VtStr token = rest.takeToken(","); !token.isNull(); token = rest.takeToken(",")) {
    // Names are compared without regard to case, so "a,B,A" keeps a and B.
    if (hasHost(token.chars())) continue;
    hosts_.append(Host(token, defaultPort));
  }
  resizeScratch();
}

void VhIPHost::setHostsFrom(const VhIPHost& other) {
  hosts_.clear();
  for (const Host& h : other.hosts_) hosts_.append(Host(h.name, h.port));
  resizeScratch();
}

void VhIPHost::setHostsWithCountsFrom(const VhIPHost& other) {
  setHostsFrom(other);
  copyCameraCounts(other);
}

// Pairs hosts by position, not by name, so both lists must be in the same order; surplus hosts are
// left alone.
void VhIPHost::copyCameraCounts(const VhIPHost& other) {
  for (int i = 0; i < hosts_.count() && i < other.hosts_.count(); ++i) {
    hosts_[i].setCameraCount(other.hosts_[i].cameraCount());
    hosts_[i].capabilities = other.hosts_[i].capabilities;
  }
}

void VhIPHost::assignHosts(const VhIPHost& other) {
  // Going on with itself would reach the loop below and lose the open descriptors.
  if (&other == this) return;
  hosts_ = other.hosts_;
  // The other object keeps its connections; sharing the numbers would let both close them.
  for (Host& h : hosts_) h.descriptor = -1;
  resizeScratch();
}

void VhIPHost::setDescriptorHost(const char* name, int descriptor) {
  hosts_.clear();
  Host h(VtStr(name), 0);
  h.descriptor = descriptor;
  hosts_.append(h);
  resizeScratch();
}

// Reads count#name:port, where '#' marks a disabled host: "4#cam:800" gives 4 cameras, name cam,
// port 800. Errors go to the handler and parsing goes on, so the caller must look there. A bad
// port on a disabled host is passed over silently.
VhIPHost::HostSpec VhIPHost::parseHostSpec(const VtStr& token, VtExceptionHandler& handler) {
  HostSpec spec;
  spec.name = token;
  int pos = 0;
  if (spec.name.findChar('#', &pos)) {
    int count = 0;
    if (spec.name.sub(0, pos).toInt(&count) && count >= 0 && count <= kMaxHostCameras)
      spec.cameraCount = count;
    else
      handler.addError(VtStr("Invalid format for disabled host ") + token + ".");
    spec.name = spec.name.tail(pos + 1);
    spec.disabled = true;
  }
  if (spec.name.findChar(':', &pos)) {
    int port = 0;
    if (spec.name.tail(pos + 1).toInt(&port) && port >= 1 && port <= kMaxPort)
      spec.port = port;
    else if (!spec.disabled)
      handler.addError(VtStr("Invalid port number for host ") + token + ".");
    spec.name = spec.name.sub(0, pos);
  }
  return spec;
}

// With hosts of 4 and 8 cameras, camera 6 leaves 6 - 4 = 2, which is local camera 2 of the second
// host. Past the last camera the host is null. A number below 1 yields the first host that fits
// with a local number below 1, so callers must check the local number too. Disabled hosts count,
// which keeps the numbering unchanged.
void VhIPHost::hostForCamera(int camera, Host** host, int* local) {
  *host = nullptr;
  int remaining = camera;
  for (Host& h : hosts_) {
    if (h.cameraCount() >= remaining) {
      *host = &h;
      break;
    }
    remaining -= h.cameraCount();
  }
  if (local) *local = remaining;
}

int VhIPHost::totalCameraCount() const {
  int n = 0;
  for (const Host& h : hosts_) n += h.cameraCount();
  return n;
}

int VhIPHost::threshold(int camera) {
  Host* h = nullptr;
  int local = 0;
  hostForCamera(camera, &h, &local);
  if (!h || local < 1 || local > h->thresholds.count()) return 0;
  return h->thresholds[local - 1];
}

void VhIPHost::setThresholdValue(int camera, int value) {
  Host* h = nullptr;
  int local = 0;
  hostForCamera(camera, &h, &local);
  if (h) h->setThresholdValue(local, value);
}

// An empty list is not connected, while a list of disabled hosts alone is.
bool VhIPHost::isConnected() const {
  if (hosts_.isEmpty()) return false;
  for (const Host& h : hosts_)
    if (!h.disabled && h.descriptor == -1) return false;
  return true;
}

bool VhIPHost::allHostsDisabled() const {
  for (const Host& h : hosts_)
    if (!h.disabled) return false;
  return true;
}

bool VhIPHost::allHostsHaveMasks() const {
  for (const Host& h : hosts_)
    if (!(h.capabilities & 2)) return false;
  return true;
}

bool VhIPHost::allHostsHaveConfig() const {
  for (const Host& h : hosts_)
    if (!(h.capabilities & 4)) return false;
  return true;
}

bool VhIPHost::isCameraHostDisabled(int camera) {
  Host* h = nullptr;
  hostForCamera(camera, &h, nullptr);
  return h && h->disabled;
}

bool VhIPHost::cameraHostHasSettings(int camera) {
  Host* h = nullptr;
  hostForCamera(camera, &h, nullptr);
  return h && (h->capabilities & 1);
}

// The array grows but never shrinks, so only the first n entries, n being the result, are current.
// Hosts not connected contribute -1.
int VhIPHost::enabledDescriptors(VtArray<int>& out) const {
  int n = 0;
  for (const Host& h : hosts_) {
    if (h.disabled) continue;
    if (n >= out.count()) out.resize(n + 1);
    out[n++] = h.descriptor;
  }
  return n;
}

// Packs the chosen hosts together and notes where each came from: selected 0, 1, 1 gives index 1,
// 2. The selection alone decides, disabled or not.
int VhIPHost::selectedDescriptors(VtArray<int>& fds, VtArray<int>& index,
                                  const VtArray<int>& selected) const {
  int n = 0;
  for (int i = 0; i < hosts_.count() && i < selected.count(); ++i) {
    if (!selected[i]) continue;
    if (n >= fds.count()) fds.resize(n + 1);
    if (n >= index.count()) index.resize(n + 1);
    index[n] = i;
    fds[n] = hosts_[i].descriptor;
    ++n;
  }
  return n;
}

VtDArray<int> VhIPHost::enabledDescriptorArray() const {
  VtDArray<int> out;
  for (const Host& h : hosts_)
    if (!h.disabled) out.append(h.descriptor);
  return out;
}

void VhIPHost::allThresholds(VtArray<int>& out) const {
  out.resize(totalCameraCount());
  int k = 0;
  // Camera k lands at k - 1, with 0 where the host has no threshold for it.
  for (const Host& h : hosts_)
    for (int c = 0; c < h.cameraCount(); ++c) out[k++] = c < h.thresholds.count() ? h.thresholds[c] : 0;
}

bool VhIPHost::anyHostHasInput() const {
  for (const Host& h : hosts_)
    if (!h.disabled && h.hasInput()) return true;
  return false;
}

// Also true when no host is enabled.
bool VhIPHost::allHostsHaveInput() const {
  for (const Host& h : hosts_)
    if (!h.disabled && !h.hasInput()) return false;
  return true;
}

int VhIPHost::waitForInput() {
  int n = enabledDescriptors(scratchDescriptors_);
  if (n == 0) return 0;
  return VtSocketWaitReadableAny(scratchDescriptors_.items(), n, -1, 0);
}

void VhIPHost::waitForInputOn(const VtArray<int>& selected, VtArray<int>& ready) {
  int n = selectedDescriptors(scratchDescriptors_, scratchIndexes_, selected);
  if (n == 0) return;
  if (scratchReady_.count() < n) scratchReady_.resize(n);
  VtSocketWaitReadableSet(scratchDescriptors_.items(), scratchReady_.items(), n, -1, 0);
  for (int i = 0; i < n; ++i) {
    // Puts each result back at its host's position: with selected 0, 1, 1, the first goes to
    // ready[1]. Entries of hosts not selected keep their former value.
    int h = scratchIndexes_[i];
    if (h >= ready.count()) ready.resize(h + 1);
    ready[h] = scratchReady_[i];
  }
}

void VhIPHost::closeHost(Host& host) {
  if (host.disabled)
    host.disabled = false;
  else
    host.closeDescriptor();
}

// Afterwards no host is marked disabled, so isConnected asks every host for a descriptor again.
void VhIPHost::closeAll() {
  for (Host& h : hosts_) closeHost(h);
}
