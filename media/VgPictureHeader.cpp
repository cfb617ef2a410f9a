#include "media/VgPictureHeader.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace {

// Bytes of an open file from a position on, a block at a time.
class FileBytes {
 public:
  FileBytes(int fd, uint64_t from) : fd_(fd), next_(from) {}

  // The next byte, or -1 at the end of the file (or on a read error).
  int get() {
    if (pos_ == end_ && !fill()) return -1;
    return buf_[pos_++];
  }
  int peek() {
    if (pos_ == end_ && !fill()) return -1;
    return buf_[pos_];
  }
  // Where the next byte lies in the file.
  uint64_t offset() const { return next_ - (end_ - pos_); }

 private:
  bool fill() {
    ssize_t got;
    do got = pread(fd_, buf_, sizeof buf_, off_t(next_));
    while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    pos_ = 0;
    end_ = size_t(got);
    next_ += uint64_t(got);
    return true;
  }

  int fd_;
  uint64_t next_;
  unsigned char buf_[4096];
  size_t pos_ = 0, end_ = 0;
};

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

void skipComment(FileBytes& in) {
  int c;
  do c = in.get();
  while (c >= 0 && c != '\n' && c != '\r');
}

// Blanks and comments before a header value.
void skipBlanks(FileBytes& in) {
  for (int c = in.peek(); c >= 0; c = in.peek()) {
    if (c == '#') {
      skipComment(in);
    } else if (isSpace(c)) {
      in.get();
    } else {
      return;
    }
  }
}

// A decimal header value and the one character that ends it, whatever it
// is ("2x 1" is 2 by 1 to the full reader), or a comment to the end of its
// line; after the last value the pixels follow. False when the value does
// not begin with a digit or, unless it saturates (the full reader keeps a
// huge maximum sample value), is absurdly long.
bool readNumber(FileBytes& in, uint64_t& value, bool saturate = false) {
  skipBlanks(in);
  if (!isDigit(in.peek())) return false;
  value = 0;
  const uint64_t cap = uint64_t(1) << 40;
  while (isDigit(in.peek())) {
    if (value > cap) {
      if (!saturate) return false;
      in.get();
      continue;
    }
    value = value * 10 + uint64_t(in.get() - '0');
  }
  if (in.get() == '#') skipComment(in);
  return true;
}

// The blanks between the samples of a plain picture, as the full reader
// takes them: space, tab, line feed and carriage return, with '#' starting
// a comment to the end of its line.
bool isSampleBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Samples of a plain (text) picture as the full reader counts them, up to
// `wanted`: any character that is no blank starts a sample. A bitmap's (P1)
// sample is that one character, whatever it is; a number's (P2, P3) is a
// run of digits with the one character that ends it ("12x" is one sample),
// or that lone character when it is no digit ("x" is a sample of 0). A '#'
// that ends a run starts a comment.
uint64_t countTextSamples(FileBytes& in, bool bitmap, uint64_t wanted) {
  uint64_t n = 0;
  while (n < wanted) {
    int c = in.get();
    while (isSampleBlank(c) || c == '#') {
      if (c == '#') skipComment(in);
      c = in.get();
    }
    if (c < 0) break;
    ++n;
    if (bitmap || !isDigit(c)) continue;
    do c = in.get();
    while (isDigit(c));
    if (c == '#') skipComment(in);
  }
  return n;
}

VgHeaderSize refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return VgHeaderSize::Refused;
}

}  // namespace

VgHeaderSize VgReadPnmSize(int fd, uint64_t fileSize, uint64_t& width, uint64_t& height, std::string* why) {
  FileBytes in(fd, 0);
  if (in.get() != 'P') return VgHeaderSize::NotThisFormat;
  const int kind = in.get() - '0';
  if (kind < 1 || kind > 6) return VgHeaderSize::NotThisFormat;
  uint64_t w = 0, h = 0, maxValue = 1;
  if (!readNumber(in, w) || !readNumber(in, h)) return refuse(why, "its header is damaged");
  if (w == 0 || h == 0) return refuse(why, "its header gives a side of 0 pixels");
  const bool bitmap = kind == 1 || kind == 4;
  if (!bitmap && !readNumber(in, maxValue, true)) return refuse(why, "its header is damaged");
  if (maxValue == 0) return refuse(why, "its header gives an impossible sample range");

  const uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
  if (kind >= 4) {
    // The full reader takes samples of one, two or four bytes.
    const uint64_t sampleBytes = maxValue < 256 ? 1 : maxValue < 65536 ? 2 : 4;
    const uint64_t rowBytes = bitmap ? (w + 7) / 8 : w * channels * sampleBytes;
    const uint64_t left = fileSize > in.offset() ? fileSize - in.offset() : 0;
    if (rowBytes > left || h > left / rowBytes)
      return refuse(why, "it holds fewer pixels than its header says");
  } else {
    // A sample takes one character at least; w and h are below 2^41 each,
    // so the count is only formed once it is known to be small.
    if (w > fileSize || h > fileSize / w) return refuse(why, "it holds fewer pixels than its header says");
    const uint64_t wanted = w * h * channels;
    if (countTextSamples(in, kind == 1, wanted) < wanted)
      return refuse(why, "it holds fewer pixels than its header says");
  }
  width = w;
  height = h;
  return VgHeaderSize::Read;
}

namespace {

// n bytes at offset; false when the file ends before them.
bool readAt(int fd, uint64_t offset, unsigned char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, out + done, n - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

}  // namespace

VgHeaderSize VgReadGifSize(int fd, uint64_t fileSize, uint64_t& width, uint64_t& height) {
  unsigned char h[13];
  if (!readAt(fd, 0, h, sizeof h) || (std::memcmp(h, "GIF87a", 6) != 0 && std::memcmp(h, "GIF89a", 6) != 0))
    return VgHeaderSize::NotThisFormat;
  auto le16 = [](const unsigned char* p) { return uint64_t(p[0]) | uint64_t(p[1]) << 8; };
  uint64_t at = 13;
  if (h[10] & 0x80) at += 3u << ((h[10] & 7) + 1);
  // Extensions are skipped sub-block by sub-block; each step moves on by at
  // least one byte, so a file of n bytes takes at most n steps.
  while (at < fileSize) {
    unsigned char tag[2];
    if (!readAt(fd, at, tag, 1)) break;
    if (tag[0] == 0x2C) {
      unsigned char d[8];
      if (!readAt(fd, at + 1, d, sizeof d)) break;
      const uint64_t w = le16(d + 4), rows = le16(d + 6);
      if (w == 0 || rows == 0) return VgHeaderSize::Refused;
      width = w;
      height = rows;
      return VgHeaderSize::Read;
    }
    if (tag[0] != 0x21 || !readAt(fd, at + 1, tag, 1)) break;
    at += 2;
    for (;;) {
      unsigned char length;
      if (!readAt(fd, at, &length, 1)) return VgHeaderSize::NotThisFormat;
      at += 1 + uint64_t(length);
      if (length == 0) break;
    }
  }
  return VgHeaderSize::NotThisFormat;
}

VgHeaderSize VgReadPngSize(int fd, uint64_t& width, uint64_t& height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char h[24];
  ssize_t got;
  do got = pread(fd, h, sizeof h, 0);
  while (got < 0 && errno == EINTR);
  if (got < 8 || std::memcmp(h, kSignature, 8) != 0) return VgHeaderSize::NotThisFormat;
  if (got < 24 || std::memcmp(h + 12, "IHDR", 4) != 0) return VgHeaderSize::Refused;
  auto be32 = [](const unsigned char* p) {
    return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | uint64_t(p[3]);
  };
  const uint64_t w = be32(h + 16), rows = be32(h + 20);
  if (w == 0 || rows == 0) return VgHeaderSize::Refused;
  width = w;
  height = rows;
  return VgHeaderSize::Read;
}
