/*
 * Asks hosts for camera counts and thresholds, and holds the drivers that run those requests to
 * their end. The count walk connects a host, asks, closes it and moves to the next; thresholds are
 * fetched in a second pass that connects each host again. Step methods record their wait and
 * return, and the drivers at the end alternate waitForDescriptor with step until a result is set.
 * Startup can also be split into startInit, waitForInit and takeInitResult, which share
 * pendingInit_.
 */
#include "hosts/VhConfigProtocol.h"
#include "hosts/VhIPHostImpl.h"
#include "hosts/VhSocket.h"
#include "hosts/VhStoreMessages.h"
#include "hosts/VhStoreProtocol.h"

namespace {
constexpr int kCountSeconds = 10;
// Given to each camera of a disabled host, which has no connection to ask.
constexpr int kDisabledThreshold = 170;
}  // namespace

// ------------------------------------------------------------- per host

bool VhIPHost::Impl::ReadCameraCountFromHostFunction::operator()(Host& host, int* count, int* capabilities) {
  VhBorrowedSocket b(host.descriptor, float(VhHostDeadlineSeconds()));
  return VhStoreProtocol::readUInt16Pair(b.socket, count, capabilities);
}

// Sends c, g, t, then reads the camera count followed by one value per camera. A reply of 2, 150,
// 160 sets the count to 2 and the thresholds to 150 and 160; a count of 0 gives an empty array.
// The count is stored before the values arrive, the thresholds only once all of them are in.
bool VhIPHost::Host::readCountAndThresholds(VtExceptionHandler& h) {
  for (char c : {'c', 'g', 't'})
    if (!writeByte(c, &h)) return false;
  // A negative return marks a failed read, here and in the loop.
  int k = readU16();
  if (k < 0) return false;
  setCameraCount(k);
  VtDArray<int> values(k);
  for (int i = 0; i < k; ++i) {
    int v = readU16();
    if (v < 0) return false;
    values[i] = v;
  }
  thresholds = values;
  return true;
}

// Returns false without a message, and leaves the thresholds as they were, when there is no reply
// or it does not parse.
bool VhIPHost::Host::requestThresholds(ClientConfigProtocolInterface& protocol) {
  HostClientConfigProtocolWrapper w(protocol, descriptor);
  VtStr reply = VhStoreProtocol::requestReply(w, VhStoreProtocol::getThresholdsRequest());
  if (reply.isNull()) return false;
  VtNullable<VtDArray<int>> t = VhStoreProtocol::parseThresholdsReply(reply);
  if (t.isNull()) return false;
  thresholds = t.value();
  return true;
}

bool VhIPHost::Host::requestThresholds() {
  NormalClientConfigProtocol p;
  return requestThresholds(p);
}

// Null cameraNames selects the plain request for count and thresholds. Otherwise the named cameras
// are requested first and the thresholds follow in a request of their own. The host must be
// connected, and it stays open for the caller to close.
bool VhIPHost::Host::initHost(VtExceptionHandler& h) {
  if (cameraNames.isNull()) {
    if (readCountAndThresholds(h)) return true;
    h.addError(VtStr("Unable to init host."));
    return false;
  }
  NormalClientConfigProtocol p;
  HostClientConfigProtocolWrapper w(p, descriptor);
  if (!VhStoreProtocol::requestWantedCameras(w, cameraNames.value(), h)) {
    h.addError(VtStr("Unable to use named cameras."));
    return false;
  }
  return requestThresholds(p);
}

bool VhIPHost::Host::retrieveThresholds(VtExceptionHandler& h) {
  // Connecting a disabled host opened no socket, so the values are filled in locally: a count of 3
  // gives 170, 170, 170.
  if (disabled) {
    thresholds = VtDArray<int>(cameraCount(), kDisabledThreshold);
    return true;
  }
  return initHost(h);
}

bool VhIPHost::retrieveHostThresholds(Host& host, VtExceptionHandler& h) {
  if (!connectHost(host, h)) return false;
  bool ok = host.retrieveThresholds(h);
  // Runs whether or not the thresholds arrived. A failed connect returns earlier, having cleaned
  // up through its own fail.
  closeHost(host);
  return ok;
}

bool VhIPHost::retrieveThresholds(VtExceptionHandler& h) {
  if (hosts_.isEmpty()) {
    h.addError(VtStr("No hosts specified"));
    return false;
  }
  // The first failure ends the pass; hosts handled before it keep their new thresholds.
  for (Host& host : hosts_)
    if (!retrieveHostThresholds(host, h)) return false;
  return true;
}

// ------------------------------------------------------------- coroutines

void VhIPHost::Impl::GetCameraCountCoroutine::start(Host* h, VtExceptionHandler* eh,
                                                    ReadCameraCountFromHostFunctionInterface* r,
                                                    WriteCharToHostFunctionInterface* w, VtClockInterface* c,
                                                    VtDescriptorWait* wt) {
  host = h;
  handler = eh;
  read = r;
  write = w;
  clock = c;
  wait = wt;
  // Clearing state and result lets the same object serve one request after another.
  state = 0;
  result.setNull();
  step();
}

void VhIPHost::Impl::GetCameraCountCoroutine::step() {
  if (!result.isNull()) return;
  if (state == 0) {
    // The connect step has already set this host's count from its spec.
    if (host->disabled) {
      result = true;
      return;
    }
    // The last byte differs from the c, g, t of readCountAndThresholds: this request is answered
    // by a pair of numbers, not by a list.
    for (char c : {'c', 'g', 'c'}) {
      if (!(*write)(c, *host, *handler)) {
        result = false;
        return;
      }
    }
    // Mode 0 waits for input. waitFor also clears both flags, so nothing left from the connect can
    // be taken for an answer.
    wait->waitFor(host->descriptor, 0, *clock, kCountSeconds);
    ready = &wait->ready;
    timedOut = &wait->timedOut;
    state = 1;
    return;
  }
  if (*ready) {
    // This also clears *ready, which points into the record, so the branch has to be chosen before
    // the reset.
    wait->reset();
    int count = 0, capabilities = 0;
    if ((*read)(*host, &count, &capabilities)) {
      host->setCameraCount(count);
      host->capabilities = capabilities;
      result = true;
    } else {
      handler->addError(VtStr("Invalid response"));
      result = false;
    }
  } else if (*timedOut) {
    wait->reset();
    handler->addError(VtStr("No response"));
    result = false;
  }
}

void VhIPHost::Impl::IPHostGetCameraCountFromHostTask::start(Host& host, VtExceptionHandler& handler) {
  running_.reset(new Running);
  running_->coroutine.start(&host, &handler, &running_->read, &running_->write, &clock_, &wait_);
}

bool VhIPHost::Impl::IPHostGetCameraCountFromHostTask::result() {
  // Read before the reset, as the value lives inside the run being released.
  bool r = running_ && !running_->coroutine.result.isNull() && running_->coroutine.result.value();
  running_.reset();
  return r;
}

VhIPHost::Impl::RetrieveCameraCountsCoroutine::~RetrieveCameraCountsCoroutine() {
  // A finished walk has nothing left to close. Otherwise the stage decides who holds the socket:
  // the connect coroutine while connectWait is set, or the host record in state 2. Resetting the
  // wait keeps a later select from watching the closed descriptor.
  if (!result.isNull()) return;
  if (connect && !connectWait.isNull() && !connect->descriptor.isNull()) {
    // Connecting: the socket is not in a record yet.
    sockets->close(connect->descriptor.value());
    wait->reset();
  } else if (state == 2 && !index.isNull() && index.value() < ip->hosts().count()) {
    (*closeHost)(ip->hosts()[index.value()]);
    wait->reset();
  }
}

void VhIPHost::Impl::RetrieveCameraCountsCoroutine::start(VtExceptionHandler& h) {
  handler = &h;
  state = 0;
  result.setNull();
  index.setNull();
  step();
}

// One step can carry the walk across several hosts, because nextHost, connectCheck and askCheck
// call each other as long as nothing has to wait. With a disabled host first and a live one
// second, the first step finishes the disabled host and returns in state 1, waiting for the other
// to connect.
void VhIPHost::Impl::RetrieveCameraCountsCoroutine::step() {
  if (!result.isNull()) return;
  switch (state) {
    case 0:
      if (ip->hosts().isEmpty()) {
        handler->addError(VtStr("No hosts specified"));
        result = 0;
        return;
      }
      index = 0;
      return nextHost();
    case 1:
      connect->step();
      return connectCheck();
    default:
      getCountTask->step();
      return askCheck();
  }
}

void VhIPHost::Impl::RetrieveCameraCountsCoroutine::nextHost() {
  // With 2 hosts the index goes 0, 1, 2, and reaching 2 ends the walk with success.
  if (index.value() >= ip->hosts().count()) {
    result = 1;
    return;
  }
  connect.reset(new ConnectCoroutine);
  connect->start(&ip->hosts()[index.value()], handler, closeAll, &connectWait, wait, sockets, clock);
  connectCheck();
}

void VhIPHost::Impl::RetrieveCameraCountsCoroutine::connectCheck() {
  if (connect->result.isNull()) {
    state = 1;
    return;
  }
  bool ok = connect->result.value();
  connect.reset();
  // The connect has already reported its errors and run closeAll, so nothing is left to close
  // here.
  if (!ok) {
    result = 0;
    return;
  }
  // From here on the socket belongs to the record, and the destructor closes it there.
  state = 2;
  getCountTask->start(ip->hosts()[index.value()], *handler);
  askCheck();
}

void VhIPHost::Impl::RetrieveCameraCountsCoroutine::askCheck() {
  if (!getCountTask->finished()) {
    state = 2;
    return;
  }
  // Fetched once, since the call also frees the request. The host is closed on success and failure
  // alike, so at most one live connection of the walk is open at a time.
  bool ok = getCountTask->result();
  Host& host = ip->hosts()[index.value()];
  (*closeHost)(host);
  if (!ok) {
    handler->addError(VtStr("Failed to get camera count from ") + host.name + ".");
    result = 0;
    return;
  }
  index = index.value() + 1;
  nextHost();
}

void VhIPHost::Impl::RetrieveCameraCountsTask::start(VtExceptionHandler& handler) {
  // Ends an unfinished earlier walk first; its destructor closes its socket and resets the wait
  // record that the new walk will use.
  running_.reset();
  running_.reset(new RetrieveCameraCountsCoroutine(resources_));
  running_->start(handler);
}

int VhIPHost::Impl::RetrieveCameraCountsTask::result() {
  // A walk that has not ended counts as 0, and the release below then closes what it had open.
  int r = running_ && !running_->result.isNull() ? running_->result.value() : 0;
  running_.reset();
  return r;
}

VhIPHost::Impl::IPHostRetrieveCameraCountsTask::IPHostRetrieveCameraCountsTask(VhIPHost& ip,
                                                                               SocketsInterface& sockets,
                                                                               VtClockInterface& clock,
                                                                               VtDescriptorWait& wait)
    : closeAll_(ip), closeHost_(ip), getCount_(clock, wait), task_([&] {
        RetrieveCameraCountsResources r;
        r.ip = &ip;
        r.closeAll = &closeAll_;
        r.wait = &wait;
        r.sockets = &sockets;
        r.clock = &clock;
        r.getCountTask = &getCount_;
        r.closeHost = &closeHost_;
        return r;
      }()) {}

void VhIPHost::Impl::InitHostsCoroutine::start(bool with, VtExceptionHandler& h,
                                               RetrieveCameraCountsTaskInterface& c,
                                               RetrieveThresholdsFunctionInterface& t) {
  withThresholds = with;
  handler = &h;
  countsTask = &c;
  thresholdsFunction = &t;
  state = 0;
  result.setNull();
  step();
}

// Starting and stepping share the check below, because start may already finish the count, for
// instance when every host is disabled.
void VhIPHost::Impl::InitHostsCoroutine::step() {
  if (!result.isNull()) return;
  if (state == 0)
    countsTask->start(*handler);
  else
    countsTask->step();
  if (!countsTask->finished()) {
    state = 1;
    return;
  }
  // Thresholds are fetched only after every host was counted and closed. That call connects the
  // hosts again and blocks until done.
  if (!countsTask->result())
    result = false;
  else if (withThresholds && !(*thresholdsFunction)(*handler))
    result = false;
  else
    result = true;
}

void VhIPHost::Impl::InitHostsTask::start(bool withThresholds, VtExceptionHandler& handler) {
  running_.reset();
  running_.reset(new InitHostsCoroutine);
  running_->start(withThresholds, handler, counts_, thresholds_);
}

bool VhIPHost::Impl::InitHostsTask::result() {
  bool r = running_ && !running_->result.isNull() && running_->result.value();
  running_.reset();
  return r;
}

void VhIPHost::Impl::AbstractInitCoroutine::step() {
  if (!result.isNull()) return;
  // Thresholds are always requested here; runInitHostsTask lets its caller choose.
  if (state == 0)
    task().start(true, *handler);
  else
    task().step();
  if (!task().finished()) {
    state = 1;
    return;
  }
  result = task().result();
}

VhIPHost::InitCoroutine::InitCoroutine(VhIPHost& ip, VtExceptionHandler& h)
    : countsTask(ip, sockets, clock, wait), thresholdsFunction(ip), initTask(countsTask, thresholdsFunction) {
  handler = &h;
}

// ------------------------------------------------------------- drivers

bool VhIPHost::retrieveCameraCount(Host& host, VtExceptionHandler& h) {
  VtSystemSelector selector;
  VtSystemClock clock;
  VtDescriptorWait wait;
  Impl::ReadCameraCountFromHostFunction read;
  Impl::WriteCharToHostFunction write;
  Impl::GetCameraCountCoroutine co;
  co.start(&host, &h, &read, &write, &clock, &wait);
  while (co.result.isNull()) {
    waitForDescriptor(selector, wait, clock);
    co.step();
  }
  return co.result.value();
}

// Returns 1 for success and 0 for failure, not a number of cameras; the counts go into the host
// records.
int VhIPHost::retrieveCameraCounts(VtExceptionHandler& h) {
  VtSystemSelector selector;
  VtSystemClock clock;
  VtDescriptorWait wait;
  SystemSockets sockets;
  // Declared after the objects it borrows, so it is destroyed before them.
  Impl::IPHostRetrieveCameraCountsTask task(*this, sockets, clock, wait);
  task.start(h);
  while (!task.finished()) {
    waitForDescriptor(selector, wait, clock);
    task.step();
  }
  return task.result();
}

void VhIPHost::startInit(VtExceptionHandler& h) {
  // The older walk closes what it opened before the new one connects.
  delete pendingInit_;
  pendingInit_ = nullptr;
  InitCoroutine* co = new InitCoroutine(*this, h);
  // The first step may already finish the job, so initFinished can be true right after startInit.
  // The handler is kept by pointer and must live as long as the pending run.
  co->step();
  pendingInit_ = co;
}

// Blocks until the pending run has ended but leaves its result in place for takeInitResult.
void VhIPHost::waitForInit(VtSystemSelector& selector) {
  if (!pendingInit_) return;
  while (pendingInit_->result.isNull()) {
    waitForDescriptor(selector, pendingInit_->wait, pendingInit_->clock);
    pendingInit_->step();
  }
}

// False both when nothing is pending and when a run is still going.
bool VhIPHost::initFinished() const { return pendingInit_ && !pendingInit_->result.isNull(); }

// Consumes the pending run. Taken too early it returns false and abandons the run, whose
// destructors close an open socket.
bool VhIPHost::takeInitResult() {
  if (!pendingInit_) return false;
  bool r = !pendingInit_->result.isNull() && pendingInit_->result.value();
  delete pendingInit_;
  pendingInit_ = nullptr;
  return r;
}

bool VhIPHost::runInit(VtExceptionHandler& h) {
  VtSystemSelector selector;
  startInit(h);
  waitForInit(selector);
  return takeInitResult();
}

// Does the work of runInit with local objects, so pendingInit_ is not touched, and thresholds are
// optional.
bool VhIPHost::runInitHostsTask(bool withThresholds, VtExceptionHandler& h) {
  VtSystemSelector selector;
  VtSystemClock clock;
  VtDescriptorWait wait;
  SystemSockets sockets;
  Impl::IPHostRetrieveCameraCountsTask counts(*this, sockets, clock, wait);
  Impl::IPHostRetrieveThresholdsFunction thresholds(*this);
  Impl::InitHostsTask task(counts, thresholds);
  task.start(withThresholds, h);
  while (!task.finished()) {
    waitForDescriptor(selector, wait, clock);
    task.step();
  }
  return task.result();
}
