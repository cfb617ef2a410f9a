/*
 * Connects host records with a time limit on the wait, as a step machine around a non-blocking
 * socket. ConnectCoroutine::step works up to the point where it must wait and notes in the shared
 * VtDescriptorWait what it waits for. waitForDescriptor then blocks in the selector and sets the
 * ready or timedOut flag in that record, and connectHost alternates the two until a result is set.
 * A socket number enters the host record only once the connect has succeeded; before that the
 * coroutine has to close it itself.
 */
#include <cerrno>
#include <cstdio>

#include "hosts/VhIPHostImpl.h"
#include "hosts/VtSocket.h"

namespace {
// Counted afresh for each host, so a walk over several slow hosts can take a multiple of this.
constexpr int kConnectSeconds = 10;
}

void VtDescriptorWait::waitFor(int fd, int waitMode, VtClockInterface& clock, int seconds) {
  descriptor = fd;
  mode = waitMode;
  ready = false;
  timedOut = false;
  // The deadline is a fixed point in time: a 10 second wait begun at second 100 ends at second
  // 110, however often the selector wakes in between.
  VtClockTime d = VtClockAddSeconds(clock.now(), seconds);
  deadlineSeconds = d.seconds;
  deadlineMicroseconds = int(d.microseconds);
}

// Drivers loop on the coroutine's result, not on one return from here, as a call may set neither
// flag. It may also set both; the coroutines test ready first, so an answer at the last moment
// still counts.
void waitForDescriptor(VtSystemSelector& selector, VtDescriptorWait& wait, VtClockInterface& clock) {
  selector.reset();
  VtClockTime now = clock.now();
  VtPreSelectInterface& pre = selector.preSelect();
  if (wait.descriptor >= 0 && !wait.ready) {
    if (wait.mode == 1)
      pre.watchWrite(wait.descriptor);
    else
      pre.watchRead(wait.descriptor);
  }
  const VtClockTime deadline{wait.deadlineSeconds, uint32_t(wait.deadlineMicroseconds)};
  if (wait.hasDeadline() && !wait.timedOut) {
    VtClockTime left = VtClockRemaining(now, deadline);
    pre.limitTimeout(left.seconds, left.microseconds);
  }
  selector.select();
  // The clock is read again because the select has used up time. A now equal to the deadline
  // counts as passed.
  now = clock.now();
  VtPostSelectInterface& post = selector.postSelect();
  if (wait.descriptor >= 0 && !wait.ready &&
      (wait.mode == 1 ? post.canWrite(wait.descriptor) : post.canRead(wait.descriptor)))
    wait.ready = true;
  if (wait.hasDeadline() && !wait.timedOut && !VtClockBefore(now, deadline)) wait.timedOut = true;
}

void VhIPHost::Impl::reportConnectError(int code, VtExceptionHandler& handler) {
  switch (code) {
    // Reached when the name did not resolve; for a pending connect, step takes a socket error of 0
    // as success and does not report it.
    case 0:
      handler.addError(VtStr("Host not found."));
      break;
    case ENETDOWN:
      handler.addError(VtStr("Network down."));
      break;
    case ENETUNREACH:
      handler.addError(VtStr("Network unreachable."));
      break;
    case ETIMEDOUT:
      handler.addError(VtStr("Timeout occurred."));
      break;
    case ECONNREFUSED:
      handler.addError(VtStr("Connection refused."));
      break;
    case EHOSTUNREACH:
      handler.addError(VtStr("Host unreachable."));
      break;
    default:
      handler.addError("Unknown error (%d).", code);
  }
}

void VhIPHost::Impl::ConnectCoroutine::start(Host* h, VtExceptionHandler* eh,
                                             CloseSocketsFunctionInterface* ca, VtNullable<ConnectWait>* cw,
                                             VtDescriptorWait* w, SocketsInterface* s, VtClockInterface* c) {
  host = h;
  handler = eh;
  closeAll = ca;
  connectWait = cw;
  wait = w;
  sockets = s;
  clock = c;
  state = 0;
  result.setNull();
  spec.setNull();
  port.setNull();
  descriptor.setNull();
  step();
}

void VhIPHost::Impl::ConnectCoroutine::fail() {
  (*closeAll)();
  result = false;
  state = 2;
}

void VhIPHost::Impl::ConnectCoroutine::step() {
  // A step after the end changes nothing, so closeAll and the error messages are not repeated.
  if (state == 2) return;
  if (state == 0) {
    spec = VhIPHost::parseHostSpec(host->name, *handler);
    if (handler->hasError()) return fail();
    // A disabled host takes its camera count from the spec and succeeds without a socket, so
    // callers must not expect a descriptor after a true result.
    if (spec.value().disabled) {
      host->setCameraCount(spec.value().cameraCount);
      host->disabled = true;
      result = true;
      state = 2;
      return;
    }
    int fd = sockets->create();
    descriptor = fd;
    if (fd == -1) {
      handler->addError(VtStr("Unable to create socket."));
      return fail();
    }
    // A port in the host spec wins over the one in the record.
    port = spec.value().port.isNull() ? host->port : spec.value().port.value();
    connectWait->setNull();
    *connectWait = ConnectWait();
    ConnectWait& cw = connectWait->value();
    cw.descriptor = fd;
    cw.handler = handler;
    cw.wait = wait;
    cw.sockets = sockets;
    cw.clock = clock;
    sockets->setNonBlocking(fd);
    int error = 0;
    // True also covers a connect still in progress, so success is decided later, by the socket
    // error once the descriptor is writable.
    if (sockets->connect(fd, spec.value().name.chars(), port.value(), &error)) {
      wait->waitFor(fd, 1, *clock, kConnectSeconds);
      cw.ready = &wait->ready;
      cw.timedOut = &wait->timedOut;
    } else {
      sockets->setBlocking(fd);
      reportConnectError(error, *handler);
      cw.result = 0;
    }
    if (cw.result.isNull()) {
      state = 1;
      return;
    }
    return finishConnectWait();
  }
  // State 1.
  ConnectWait& cw = connectWait->value();
  if (wait->ready) {
    wait->reset();
    // Back to blocking before the socket is handed on or closed; only the connect itself runs
    // non-blocking.
    sockets->setBlocking(cw.descriptor);
    int error = sockets->socketError(cw.descriptor);
    if (error != 0) {
      reportConnectError(error, *handler);
      cw.result = 0;
    } else {
      cw.result = 1;
    }
  } else if (wait->timedOut) {
    wait->reset();
    sockets->setBlocking(cw.descriptor);
    handler->addError(VtStr("Timed out."));
    cw.result = 0;
  } else {
    return;
  }
  finishConnectWait();
}

void VhIPHost::Impl::ConnectCoroutine::finishConnectWait() {
  // Copied out before setNull gives up the record; the cw reference in step must not be used after
  // this call. The null record also tells an enclosing walk that no connect is pending.
  int r = connectWait->value().result.value();
  connectWait->setNull();
  const int fd = descriptor.value();
  if (r == 1) {
    sockets->setNoDelay(fd, 1);
    host->descriptor = fd;
    // Disabled specs have returned earlier, so this clears a flag left by a previous connect.
    host->disabled = spec.value().disabled;
    result = true;
    state = 2;
    return;
  }
  VtStr text;
  text.format("Could not connect to host %s on port %d.", spec.value().name.chars(), port.value());
  handler->addError(text);
  // The record never received this descriptor, so it is closed here, before fail runs closeAll for
  // the records.
  sockets->close(fd);
  fail();
}

bool VhIPHost::connectHost(Host& host, VtExceptionHandler& handler) {
  VtSystemSelector selector;
  VtSystemClock clock;
  SystemSockets sockets;
  Impl::IPHostCloseSocketsFunction closeAllFn(*this);
  VtDescriptorWait wait;
  VtNullable<Impl::ConnectWait> connectWait;
  Impl::ConnectCoroutine co;
  co.start(&host, &handler, &closeAllFn, &connectWait, &wait, &sockets, &clock);
  while (co.result.isNull()) {
    waitForDescriptor(selector, wait, clock);
    co.step();
  }
  return co.result.value();
}

bool VhIPHost::connectAll() {
  if (hosts_.isEmpty()) {
    VtGlobalExceptionHandler().addError(VtStr("No hosts specified"));
    return false;
  }
  // Stops at the first failure, and that failed connect has already run closeAll.
  for (Host& h : hosts_)
    if (!connectHost(h, VtGlobalExceptionHandler())) return false;
  return true;
}

int SystemSockets::create() { return VtSocketCreate(); }

void SystemSockets::close(int fd) { VtSocketClose(fd); }

void SystemSockets::setNoDelay(int fd, int value) { VtSocketSetNoDelay(fd, value); }

void SystemSockets::setNonBlocking(int fd) { VtSocketMakeNonBlocking(fd); }

void SystemSockets::setBlocking(int fd) { VtSocketMakeBlocking(fd); }

// errno is saved straight after the failed connect, before another call can change it.
bool SystemSockets::connect(int fd, const char* name, int port, int* error) {
  *error = 0;
  sockaddr_in address;
  if (!VtSocketResolve(&address, name, port)) return false;
  if (VtSocketConnect(fd, name, port)) return true;
  *error = errno;
  return false;
}

int SystemSockets::socketError(int fd) { return VtSocketGetError(fd); }
