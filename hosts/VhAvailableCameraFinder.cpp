/*
 * Drives a search in which step() takes a Finder through its stages: requests go out to the
 * enabled hosts, replies are polled, and hosts without a usable reply are asked directly in
 * collect(). The Finder's own state tracks the search, and a state per host tracks each
 * connection. A failed connection or send, a silent host or a lost one ends the whole search
 * through abortAll(), while a failure in collect() costs only that host's names. start() must come
 * before step(), and the camera list is complete once isRunning() turns false.
 */
#include "hosts/VhAvailableCameraFinder.h"

#include "hosts/VhStoreMessages.h"

VhAvailableCameraFinder::Finder::Finder(HostSetInterface* set) : hostSet(set), errorMessage("") {
  // The host count is taken once, and the indexes here must keep matching those of the set for the
  // whole search.
  hosts.resize(set->hostCount());
}

// States 1 to 3 are those in which the connection is still open, so these are the hosts abortAll()
// has to close.
bool VhAvailableCameraFinder::Finder::active(int i) const {
  const int s = hosts[i].state;
  return !hostSet->isDisabled(i) && (s == 1 || s == 2 || s == 3);
}

void VhAvailableCameraFinder::Finder::abortAll() {
  for (int i = 0; i < hosts.count(); ++i) {
    if (!active(i)) continue;
    hostSet->close(i);
    hosts[i].state = 4;
  }
}

bool VhAvailableCameraFinder::Finder::sendRequests(VtClockInterface& clock) {
  for (int i = 0; i < hosts.count(); ++i) {
    if (hostSet->isDisabled(i) || hosts[i].state != 0) continue;
    if (!hostSet->connect(i)) {
      // This host is still in state 0, so abortAll() closes only those connected before it.
      errorMessage = VtStr("Failed to connect to host ") + hostSet->hostName(i) + ".";
      abortAll();
      return false;
    }
    hosts[i].state = 1;
    if (hostSet->canFindCameras(i)) {
      if (!hostSet->send(i, VhStoreProtocol::findAvailableCamerasRequest())) {
        abortAll();
        errorMessage = VtStr("Failed to send to host ") + hostSet->hostName(i) + ".";
        return false;
      }
      // One time serves all hosts: each send overwrites it, so the wait is measured from the last
      // request.
      requestTime = clock.now();
      hosts[i].state = 2;
    } else {
      hostSet->close(i);
      hosts[i].state = 5;
    }
  }
  return true;
}

void VhAvailableCameraFinder::Finder::pollHost(int i, VtClockInterface& clock) {
  Host& h = hosts[i];
  if (h.state != 2 && h.state != 3) return;
  if (hostSet->noInput(i)) {
    // Only a host that has not answered at all can time out; one that replied "not finished" may
    // stay silent longer. The limit is exclusive: 1 s and 0 microseconds still waits, 1 s and 1
    // microsecond gives up.
    if (h.state == 2 && !requestTime.isNull()) {
      VtClockTime since = VtClockRemaining(requestTime.value(), clock.now());
      if (since.seconds > 1 || (since.seconds == 1 && since.microseconds > 0)) {
        abortAll();
        errorMessage = "No response.";
        state = 3;
      }
    }
    return;
  }
  VtStr message = hostSet->readMessage(i, 1.0f);
  if (message.isEmpty()) {
    abortAll();
    errorMessage = "Host disconnected.";
    state = 3;
    return;
  }
  VtNullable<VhStoreProtocol::AvailableCameras> reply =
      VhStoreProtocol::parseFindAvailableCamerasReply(message);
  // A reply that cannot be parsed is no error: the host moves to state 5 and is asked directly in
  // collect().
  if (reply.isNull()) {
    hostSet->close(i);
    h.state = 5;
  } else if (!reply.value().finished) {
    h.state = 3;
  } else {
    // A finished reply without names leaves an empty list, not a null one.
    if (h.names.isNull()) h.names = VtDArray<VtStr>();
    for (const VtStr& n : reply.value().names) h.names.value().append(n);
    hostSet->close(i);
    h.state = 6;
  }
}

void VhAvailableCameraFinder::Finder::collect() {
  for (int i = 0; i < hosts.count(); ++i) {
    if (hostSet->isDisabled(i) || hosts[i].state != 5) continue;
    VtNullable<VtDArray<VtStr>> names = hostSet->retrieveCameraNames(i);
    // The search goes on with the other hosts, so errorMessage ends up naming the last one that
    // failed.
    if (names.isNull()) {
      errorMessage = VtStr("Can't get available cameras from host ") + hostSet->hostName(i) + ".";
      continue;
    }
    hosts[i].names = names;
    hosts[i].state = 6;
  }
  state = 3;
}

void VhAvailableCameraFinder::Finder::step(VtClockInterface& clock) {
  switch (state) {
    case 0: {
      if (!sendRequests(clock)) {
        state = 3;
        return;
      }
      bool anyWaiting = false;
      for (int i = 0; i < hosts.count(); ++i) anyWaiting = anyWaiting || waiting(i);
      // With nobody to wait for, as when every host is disabled, the next step goes straight to
      // collecting.
      state = anyWaiting ? 1 : 2;
      return;
    }
    case 1: {
      for (int i = 0; i < hosts.count(); ++i) {
        if (hostSet->isDisabled(i)) continue;
        pollHost(i, clock);
        // pollHost() may have ended the search; going on would let state 2 below overwrite the
        // finished state.
        if (state != 1) return;
      }
      for (int i = 0; i < hosts.count(); ++i)
        if (waiting(i)) return;
      state = 2;
      collect();
      return;
    }
    case 2:
      collect();
      return;
    default:
      return;
  }
}

void VhAvailableCameraFinder::start() {
  delete finder_;
  finder_ = new Finder(hostSet_);
}

void VhAvailableCameraFinder::step(VtClockInterface& clock) {
  if (finder_) finder_->step(clock);
}

bool VhAvailableCameraFinder::isRunning() const { return finder_ && finder_->state != 3; }

VtStr VhAvailableCameraFinder::errorMessage() const { return finder_ ? finder_->errorMessage : VtStr(""); }

// Names are joined in host order and duplicates are kept.
VtDArray<VtStr> VhAvailableCameraFinder::availableCameras() const {
  VtDArray<VtStr> out;
  if (!finder_) return out;
  for (int i = 0; i < finder_->hosts.count(); ++i) {
    const Finder::Host& h = finder_->hosts[i];
    if (hostSet_->isDisabled(i) || h.names.isNull()) continue;
    for (const VtStr& n : h.names.value()) out.append(n);
  }
  return out;
}

void VhAvailableCameraFinder::cancel() {
  if (!finder_) return;
  // A finished search has already closed its connections, so only a running one needs aborting.
  if (finder_->state != 3) finder_->abortAll();
  delete finder_;
  finder_ = nullptr;
}
