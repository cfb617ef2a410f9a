#include "hosts/VtSelector.h"

#include <sys/select.h>

#include <cstring>

static_assert(sizeof(fd_set) == sizeof(SystemSelectSet), "fd_set holds 1024 descriptors");

VtSystemSelector::VtSystemSelector() : params_(new VtSelectParams<SystemSelectSet>) {}

VtSystemSelector::~VtSystemSelector() { delete params_; }

void VtSystemSelector::reset() { params_->reset(); }

VtPreSelectInterface& VtSystemSelector::preSelect() { return *params_; }

VtPostSelectInterface& VtSystemSelector::postSelect() { return *params_; }

int VtSystemSelector::select() {
  VtSelectParams<SystemSelectSet>& p = *params_;
  fd_set r, w, e;
  std::memcpy(&r, p.readSet.words, sizeof r);
  std::memcpy(&w, p.writeSet.words, sizeof w);
  std::memcpy(&e, p.exceptionSet.words, sizeof e);
  timeval tv;
  timeval* timeout = nullptr;
  // Beyond a century the wait is as good as unlimited; the kernel would
  // refuse the largest values.
  const int64_t kLongest = int64_t(100) * 365 * 24 * 3600;
  if (p.timeoutSeconds < kLongest) {
    tv.tv_sec = p.timeoutSeconds < 0 ? 0 : time_t(p.timeoutSeconds);
    tv.tv_usec = p.timeoutSeconds < 0 ? 0 : suseconds_t(p.timeoutMicroseconds % 1000000u);
    timeout = &tv;
  }
  int n = ::select(p.count, &r, &w, &e, timeout);
  if (n < 0) {
    p.readSet.clear();
    p.writeSet.clear();
    p.exceptionSet.clear();
    p.count = 0;
    return 0;
  }
  std::memcpy(p.readSet.words, &r, sizeof r);
  std::memcpy(p.writeSet.words, &w, sizeof w);
  std::memcpy(p.exceptionSet.words, &e, sizeof e);
  p.count = n;
  return n;
}
