#pragma once
// Text streams over memory: VtOSStream formats into a growable buffer and
// hands the text back terminated; VtISStream reads a caller's text in place
// without copying it. VtOFStream is the output file stream of every
// document writer. The VtWrite* functions write numbers with fixed rules.
#include <cstddef>
#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>

class VtStr;

class VtSStreamBuf : public std::streambuf {
 public:
  VtSStreamBuf() = default;
  ~VtSStreamBuf() override;
  VtSStreamBuf(const VtSStreamBuf&) = delete;
  VtSStreamBuf& operator=(const VtSStreamBuf&) = delete;

  // Takes bytes of owned storage as the put area; false when the allocation
  // failed (the put area is then empty).
  bool allocate(size_t bytes);
  // Reads the caller's text in place (owns no storage).
  void setInput(const char* text);
  // Frees the owned storage; the put area becomes empty.
  void freeStorage();
  bool ownsStorage() const { return buffer_ != nullptr; }

  // Replaces the written text by a copy of text (owned storage only).
  void setText(const char* text);
  // Writes "Buffer is '<text>'\n" to standard error.
  void dump();

  // Terminates the written text and returns it (the start of the storage).
  const char* terminatedText();
  // Number of characters written.
  size_t textLength() const { return size_t(pptr() - pbase()); }

  void setAbortOnFailure(bool abort) { abortOnFailure_ = abort; }

 protected:
  int sync() override;
  int_type underflow() override;
  int_type overflow(int_type c) override;

 private:
  // Raises the storage to at least minCapacity bytes; false on failure
  // (fatal with abortOnFailure).
  bool grow(size_t minCapacity);
  void advancePut(size_t n);

  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  bool abortOnFailure_ = false;
};

// Holds the buffer; the standard stream base is shared with the stream.
class VtSStreamBase : virtual public std::ios {
 protected:
  VtSStreamBase() = default;
  ~VtSStreamBase() override;
  VtSStreamBuf buf_;
};

class VtOSStream : public VtSStreamBase, public std::ostream {
 public:
  VtOSStream();
  ~VtOSStream() override;
  // The text written so far, terminated. Valid until the next write.
  const char* str();
  // Number of characters written so far.
  size_t length() const { return buf_.textLength(); }
  VtSStreamBuf* sstreamBuf() { return &buf_; }
};

class VtISStream : public VtSStreamBase, public std::istream {
 public:
  // The text must outlive the stream; a null pointer reads as "".
  explicit VtISStream(const char* text);
  ~VtISStream() override;
};

class VtOFStream : public std::ofstream {
 public:
  VtOFStream() = default;
  // Opens for writing, truncating; test the stream's state afterwards.
  explicit VtOFStream(const char* path);
  ~VtOFStream() override;
};

// "%.*g" with precision 16, independent of the stream's settings.
std::ostream& VtWriteDouble(std::ostream& out, double v);
// The stream's own output with precision 9 and no fixed notation.
std::ostream& VtWriteFloat(std::ostream& out, float v);
// Fixed notation with the given number of decimals.
std::ostream& VtWriteFixed(std::ostream& out, int decimals, float v);
std::ostream& VtWriteFixed(std::ostream& out, int decimals, double v);
