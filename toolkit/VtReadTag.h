#pragma once
// Reading the tagged text data files in which nearly every document lives:
// two header lines (a title and a version), then entries, each either a
// one-line "TAG: value" or a block "TAG {" ... "}" whose body is itself a
// sequence of entries. A reader checks the header with
// VtReadDataFileHeader, loops on VtReadTag (testing the stream's end after
// each true result), cuts typed values off the value texts with the VtStr
// parse functions, and reads block bodies again through a VtISStream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>

#include "toolkit/VtStr.h"

class VtExceptionHandler;

// Checks the title line (it must begin with title) and the version line
// (its integer part must equal that of version). Failures go to the
// handler; the caller tests handler.hasError() afterwards.
// The "v <number>" that follows a data file's magic line. False, with
// "Unable to read version identifier.", "Version identifier not found." or
// "Unable to read datafile version number." on the chain, when it is not there.
bool VtReadVersionTag(std::istream& in, double& version);
void VtReadDataFileHeader(std::istream& in, const VtStr& title, VtExceptionHandler& handler, float version);

// Reads the next entry. A value entry gives the tag and the trimmed value
// (a value ending in '\' continues on the next line, joined by a newline);
// a block gives the tag and the block's body. True when an entry was read
// or the input ended before one (tag and value are then left alone: test
// in.eof()); false after an error on the global chain. isValue (when not
// null) tells a value entry from a block.
//
// Inside a block, a line that begins with 'X' in column 1 is a line of an
// embedded document (the writers mark every such line so) and is kept
// verbatim: it never opens or closes a nested block. A line whose first
// ':' comes before its '{' is a value entry and opens nothing either.
bool VtReadTag(std::istream& in, VtStr& tag, VtStr& value, bool* isValue);

// Accumulates a block body in 1024-byte chunks, so that a large body is
// copied once into its string and never reallocated per character.
class VtChunkList {
 public:
  static constexpr int kChunkBytes = 1024;

  VtChunkList();
  ~VtChunkList();
  VtChunkList(const VtChunkList&) = delete;
  VtChunkList& operator=(const VtChunkList&) = delete;

  void put(char c) {
    if (write_ == end_) addChunk();
    *write_++ = c;
  }
  void put(const char* text, size_t n) {
    if (size_t(end_ - write_) < n) return putAcross(text, n);
    VtStrRep::copyBytes(write_, text, n);
    write_ += n;
  }
  void addChunk();
  int64_t size() const { return fullBytes_ + (write_ - last_->text); }
  // Copies every byte written, in order, without a terminator.
  void copyTo(char* destination) const;

 private:
  void putAcross(const char* text, size_t n);

  struct Chunk {
    char text[kChunkBytes];
    Chunk* next;
  };
  char* write_;
  char* end_;
  Chunk* first_;
  Chunk* last_;
  int64_t fullBytes_ = 0;  // bytes in the chunks before the last
  Chunk firstChunk_;       // held in place: a short body allocates nothing
};

// A character source over an input stream that never takes a character
// past the ones it hands out, so that a block read stops exactly after its
// closing line. It reads straight from the stream buffer's own get area
// where there is one (the position is given back as it is used), else a
// line of at most 80 characters at a time into a buffer of its own.
class VtLineSource {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kLineChars = 80;  // a buffered refill's most, its newline included

  explicit VtLineSource(std::istream& in) : in_(in) {}
  ~VtLineSource() { commit(); }
  VtLineSource(const VtLineSource&) = delete;
  VtLineSource& operator=(const VtLineSource&) = delete;

  int get() {
    if (pos_ < end_) return static_cast<unsigned char>(*pos_++);
    return getSlow();
  }
  // Makes the next characters of the stream available.
  void refill();
  // Moves the stream's position past every character handed out so far.
  void commit();
  std::istream& stream() { return in_; }

 private:
  friend class VtBlockReader;
  int getSlow();

  std::istream& in_;
  char buffer_[kLineChars + 2];
  char* pos_ = buffer_;
  char* end_ = buffer_;
  char* start_ = nullptr;  // start of the uncommitted part of a borrowed get area
  bool borrowed_ = false;
};

// Skips spaces and tabs from c on, and a '#' comment to its line end;
// returns the first character that ends this.
int VtSkipBlanksAndComment(int c, VtLineSource& source);
// Appends c and the rest of the line to the list; returns the newline,
// carriage return or end that ended it. A backslash before a line end
// continues the line.
int VtCopyRestOfLine(int c, VtLineSource& source, VtChunkList& list);
