/*
 * Collects written text in a growable heap buffer and reads text from memory, both behind the
 * standard stream interface. Characters go straight into the put area until it is full; then
 * overflow calls grow, which reallocates and restores the write position. Reading uses a single
 * get area laid over the caller's own characters and is never refilled. The number writers at the
 * end work on whatever output stream they are given.
 */
#include "toolkit/VtSStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

const size_t kStep = 1024;

[[noreturn]] void fatal(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

VtSStreamBuf::~VtSStreamBuf() {
  if (buffer_) freeStorage();
}

void VtSStreamBuf::advancePut(size_t n) {
  // pbump takes an int; texts may be longer.
  while (n > 0) {
    int step = n > 0x40000000 ? 0x40000000 : int(n);
    pbump(step);
    n -= size_t(step);
  }
}

bool VtSStreamBuf::allocate(size_t bytes) {
  freeStorage();
  buffer_ = static_cast<char*>(std::malloc(bytes));
  if (!buffer_) return false;
  capacity_ = bytes;
  setp(buffer_, buffer_ + capacity_);
  return true;
}

// The characters are borrowed, not copied, so they must outlive the reading. Input stops at the
// first zero byte, and null reads as empty.
void VtSStreamBuf::setInput(const char* text) {
  if (buffer_) freeStorage();
  char* t = const_cast<char*>(text ? text : "");
  setg(t, t, t + std::strlen(t));
}

void VtSStreamBuf::freeStorage() {
  std::free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  setp(nullptr, nullptr);
}

bool VtSStreamBuf::grow(size_t minCapacity) {
  // Doubling (at least one 1024-byte step) keeps long writes linear.
  size_t wanted = capacity_ + (capacity_ > kStep ? capacity_ : kStep);
  if (wanted < minCapacity) wanted = minCapacity;
  // Must be taken before realloc and setp: setp moves the write position back to the start, and
  // advancePut then restores it.
  size_t used = size_t(pptr() - pbase());
  char* fresh = static_cast<char*>(std::realloc(buffer_, wanted));
  // A failed realloc leaves the old block intact, so the smaller request can still be tried on it.
  if (!fresh && wanted > minCapacity) fresh = static_cast<char*>(std::realloc(buffer_, wanted = minCapacity));
  if (!fresh) {
    if (abortOnFailure_) fatal("\nUnable to increase stream buffer size, aborting.\n");
    return false;
  }
  buffer_ = fresh;
  capacity_ = wanted;
  setp(buffer_, buffer_ + capacity_);
  advancePut(used);
  return true;
}

VtSStreamBuf::int_type VtSStreamBuf::overflow(int_type c) {
  if (!buffer_) {
    if (abortOnFailure_) fatal("\nUnable to allocate stream buffer, aborting.\n");
    return traits_type::eof();
  }
  // A full 1024-byte buffer asks for 1025 here and gets 2048.
  if (pptr() == epptr() && !grow(capacity_ + 1)) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int VtSStreamBuf::sync() { return 0; }

VtSStreamBuf::int_type VtSStreamBuf::underflow() { return traits_type::eof(); }

const char* VtSStreamBuf::terminatedText() {
  if (!buffer_) return "";
  // The zero goes at the write position without advancing it, so the next write replaces it; a
  // full buffer must grow first. The returned pointer holds only until the buffer is reallocated
  // or freed.
  if (pptr() == epptr() && !grow(capacity_ + 1)) return "";
  *pptr() = 0;
  return buffer_;
}

void VtSStreamBuf::setText(const char* text) {
  if (!buffer_ || !text) return;
  size_t n = std::strlen(text);
  if (n > capacity_) {
    char* fresh = static_cast<char*>(std::realloc(buffer_, n));
    if (!fresh) {
      if (abortOnFailure_) fatal("\nUnable to increase stream buffer size, aborting.\n");
      return;
    }
    buffer_ = fresh;
    capacity_ = n;
  }
  // No terminator is stored, and memmove permits text that already lies in this buffer.
  std::memmove(buffer_, text, n);
  setp(buffer_, buffer_ + capacity_);
  advancePut(n);
}

void VtSStreamBuf::dump() {
  std::fputs("Buffer is '", stderr);
  if (pbase()) std::fwrite(pbase(), 1, size_t(pptr() - pbase()), stderr);
  std::fputs("'\n", stderr);
}

VtSStreamBase::~VtSStreamBase() {
  if (buf_.ownsStorage()) buf_.freeStorage();
}

VtOSStream::VtOSStream() : std::ostream(&buf_) {
  buf_.setAbortOnFailure(true);
  buf_.allocate(kStep);
}

VtOSStream::~VtOSStream() = default;

const char* VtOSStream::str() { return buf_.terminatedText(); }

VtISStream::VtISStream(const char* text) : std::istream(&buf_) {
  buf_.setAbortOnFailure(true);
  buf_.setInput(text);
}

VtISStream::~VtISStream() = default;

VtOFStream::VtOFStream(const char* path) : std::ofstream(path, std::ios::out | std::ios::trunc) {}

VtOFStream::~VtOFStream() {
  if (is_open()) close();
}

std::ostream& VtWriteDouble(std::ostream& out, double v) {
  char text[256];
  int n = std::snprintf(text, sizeof text, "%.*g", 16, v);
  // snprintf returns the length it needed, which may exceed what it stored.
  if (n > 0) out.write(text, n < int(sizeof text) ? n : int(sizeof text) - 1);
  return out;
}

std::ostream& VtWriteFloat(std::ostream& out, float v) {
  std::streamsize precision = out.precision();
  std::ios::fmtflags flags = out.flags();
  // With fixed set, precision would count decimals; without it, 9 means significant digits, enough
  // to restore any float: 0.1f gives 0.100000001.
  out.unsetf(std::ios::fixed);
  out.precision(9);
  out << double(v);
  out.precision(precision);
  out.flags(flags);
  return out;
}

namespace {
std::ostream& writeFixed(std::ostream& out, int decimals, double v) {
  std::streamsize precision = out.precision();
  std::ios::fmtflags flags = out.flags();
  out.precision(decimals);
  // The mask also clears scientific, so 3.14159 with 2 decimals gives 3.14; the caller's settings
  // are restored afterwards.
  out.setf(std::ios::fixed, std::ios::floatfield);
  out << v;
  out.precision(precision);
  out.flags(flags);
  return out;
}
}  // namespace

std::ostream& VtWriteFixed(std::ostream& out, int decimals, float v) {
  return writeFixed(out, decimals, double(v));
}

std::ostream& VtWriteFixed(std::ostream& out, int decimals, double v) { return writeFixed(out, decimals, v); }
