/*
 * Reads FOR4/CIMG image files, in which big-endian chunks hold a header, optional texts and a
 * group of raw or run-length coded tiles, and turns them into rows of pixels or packed 32-bit
 * words. IffInput::open parses the header and fills the layout without decoding a pixel; readImage
 * later seeks back to the tile group and decodes the whole image into one buffer. readNativeTile
 * and the VgReadIffImage functions start that decoding themselves when the buffer is still empty,
 * so an empty buffer has to mean "not decoded". Rows are stored bottom first in the file, and
 * topFirst_ records which way up the buffer currently is.
 */
#include "media/IffInput.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstring>
#include <utility>

namespace {

const uint32_t kMaxSide = kIffMaxSide;
const uint64_t kMaxDecodedBytes = kIffMaxDecodedBytes;
const uint32_t kMaxTextChunk = kIffMaxTextChunk;

// Rounds a chunk size up to the next multiple of four, so 5 becomes 8 and 8 stays 8. Working in 64
// bits keeps a size near the 32-bit limit from wrapping to a small number.
uint64_t aligned(uint64_t size) { return (size + 3) & ~uint64_t(3); }

bool sameId(const char* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

bool readBytes(FILE* f, void* out, size_t n) { return n == 0 || std::fread(out, 1, n, f) == n; }

// Builds the value from single bytes, most significant first, so the result does not depend on the
// host's byte order: 00 00 01 02 gives 258. On a short read v keeps its old value.
bool readU32(FILE* f, uint32_t& v) {
  unsigned char b[4];
  if (!readBytes(f, b, 4)) return false;
  v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return true;
}

bool readU16(FILE* f, uint16_t& v) {
  unsigned char b[2];
  if (!readBytes(f, b, 2)) return false;
  v = uint16_t(b[0] << 8 | b[1]);
  return true;
}

bool writeU32(FILE* f, uint32_t v) {
  const unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8),
                              (unsigned char)v};
  return std::fwrite(b, 1, 4, f) == 4;
}

bool writeU16(FILE* f, uint16_t v) {
  const unsigned char b[2] = {(unsigned char)(v >> 8), (unsigned char)v};
  return std::fwrite(b, 1, 2, f) == 2;
}

bool writeId(FILE* f, const char* id) { return std::fwrite(id, 1, 4, f) == 4; }

int64_t tell(FILE* f) { return int64_t(ftello(f)); }

int64_t streamSize(FILE* f) {
  // A plain file's length without seeking (a seek to the end reads there);
  // a stream without a descriptor of its own is asked by a seek.
  struct stat st;
  const int fd = fileno(f);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return int64_t(st.st_size);
  // The position is saved and restored around the seek, because callers go on reading from where
  // they were. A stream that cannot seek yields -1, which the callers treat as failure.
  const int64_t pos = tell(f);
  if (pos < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  const int64_t end = tell(f);
  if (fseeko(f, off_t(pos), SEEK_SET) != 0) return -1;
  return end;
}

// One chunk head; its data must lie within the stream (the padding of the
// last chunk may be missing).
bool readChunk(FILE* f, int64_t end, char* id, uint32_t& size) {
  // On success the stream stands at the first data byte, and size is the unpadded length. Callers
  // must therefore skip aligned(size) bytes to reach the next head.
  if (!readBytes(f, id, 4) || !readU32(f, size)) return false;
  const int64_t pos = tell(f);
  return pos >= 0 && pos + int64_t(size) <= end;
}

bool skip(FILE* f, uint64_t bytes) { return bytes == 0 || fseeko(f, off_t(bytes), SEEK_CUR) == 0; }

// The padded data of a text chunk, as far as the stream holds it.
bool readText(FILE* f, int64_t end, uint32_t size, std::string& text) {
  // readChunk has already checked that the chunk ends within the stream, so end - pos is not
  // negative here. Only the padding can be cut short by the minimum.
  const int64_t pos = tell(f);
  const uint64_t n = std::min<uint64_t>(aligned(size), uint64_t(end - pos));
  text.assign(size_t(n), '\0');
  return readBytes(f, &text[0], size_t(n));
}

// Text chunks are read together with their padding, so the string is cut at the first NUL to drop
// it.
std::string untilNul(const std::string& s) { return std::string(s.c_str()); }

// One RLE-coded plane of n bytes from src; consumed tells where the next
// plane starts. Fails when the data end before the plane is full; a run
// that overshoots the plane is cut at its end.
bool expandPlane(const unsigned char* src, size_t len, unsigned char* plane, size_t n, size_t& consumed) {
  size_t in = 0, out = 0;
  while (out < n) {
    if (in >= len) return false;
    const unsigned h = src[in++];
    // The low seven bits hold the run length less one, so a run covers 1 to 128 bytes. The top bit
    // selects a repeat: 83 41 (hex) writes 41 four times, while 02 copies the three bytes that
    // follow.
    const size_t count = (h & 0x7f) + 1;
    const size_t take = std::min(count, n - out);
    if (h & 0x80) {
      if (in >= len) return false;
      std::memset(plane + out, src[in++], take);
    } else {
      // All of the literal's bytes must be present even when only part of them still fits the
      // plane. The source position moves on by count, not take, so that the next plane starts at
      // the right byte.
      if (count > len - in) return false;
      std::memcpy(plane + out, src + in, take);
      in += count;
    }
    out += take;
  }
  consumed = in;
  return true;
}

bool littleEndian() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

}  // namespace

// ---- PixelType ----------------------------------------------------------------

int PixelType::baseSize(uint8_t base) {
  static const int sizes[] = {0, 0, 1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 8, 8};
  // A base type beyond the table has size 0, like the first two entries, instead of reading
  // outside the array.
  return base < sizeof(sizes) / sizeof(sizes[0]) ? sizes[base] : 0;
}

// An arraylen of zero or less counts as one element, so a plain type and an array of one have the
// same size.
int PixelType::size() const { return baseSize(basetype) * aggregate * (arraylen > 0 ? arraylen : 1); }

// Compares field by field, each deciding only when the ones before it are equal, which gives a
// consistent order for sorting or for use as a key.
bool PixelType::operator<(const PixelType& o) const {
  if (basetype != o.basetype) return basetype < o.basetype;
  if (aggregate != o.aggregate) return aggregate < o.aggregate;
  if (arraylen != o.arraylen) return arraylen < o.arraylen;
  return vecsemantics < o.vecsemantics;
}

// ---- ImageLayout --------------------------------------------------------------

ImageLayout::ImageLayout(int w, int h, int channels, const PixelType& f)
    : width(w), height(h), fullWidth(w), fullHeight(h), fullDepth(1), channelCount(channels), format(f) {
  static const char* const names[] = {"R", "G", "B", "A"};
  if (channels == 1) {
    channelNames = {"A"};
  } else if (channels == 2) {
    channelNames = {"I", "A"};
    alphaChannel = 1;
  } else if (channels == 3) {
    channelNames = {"R", "G", "B"};
  } else if (channels >= 4) {
    // Channels past the fourth are named by their index, so five channels become R, G, B, A,
    // channel4.
    for (int c = 0; c < channels; ++c)
      channelNames.push_back(c < 4 ? std::string(names[c]) : "channel" + std::to_string(c));
    alphaChannel = 3;
  }
}

uint32_t ImageLayout::pixelBytes() const {
  if (channelCount < 0) return 0;
  const uint64_t n = uint64_t(channelCount) * uint64_t(format.size());
  // The product is clamped instead of truncated; a wrapped value would make a huge pixel look
  // small to the size checks built on it.
  return n > 0xffffffffu ? 0xffffffffu : uint32_t(n);
}

uint64_t ImageLayout::pixelCount() const {
  if (width < 0 || height < 0 || depth < 0) return 0;
  // Two non-negative ints multiplied in 64 bits cannot overflow, so only the factor for depth
  // needs a test. An overflow there returns the largest value, which then fails a limit check such
  // as the one in readImage.
  uint64_t n = uint64_t(width) * uint64_t(height);
  if (depth > 1) {
    if (n != 0 && uint64_t(depth) > ~uint64_t(0) / n) return ~uint64_t(0);
    n *= uint64_t(depth);
  }
  return n;
}

uint64_t ImageLayout::imageBytes() const {
  const uint64_t p = pixelCount(), b = pixelBytes();
  if (p != 0 && b > ~uint64_t(0) / p) return ~uint64_t(0);
  return p * b;
}

// Names are matched without regard to case, so setting "artist" after "Artist" reuses the same
// entry. A new entry comes back blank, and the caller has to fill in its name.
ImageAttribute& ImageLayout::attributeSlot(const std::string& name) {
  for (ImageAttribute& e : attributes)
    if (strcasecmp(e.name.c_str(), name.c_str()) == 0) return e;
  attributes.emplace_back();
  return attributes.back();
}

void ImageLayout::setAttribute(const std::string& name, const PixelType& type, const void* value) {
  ImageAttribute& a = attributeSlot(name);
  a.name = name;
  a.type = type;
  a.nvalues = 1;
  a.interp = 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(value);
  // A null value leaves the data empty; otherwise value must point to at least type.size() bytes.
  a.data.assign(bytes, bytes + (value ? size_t(type.size()) : 0));
}

void ImageLayout::setAttribute(const std::string& name, const std::string& text) {
  // The first call finds or creates the entry and sets its name and type with empty data; the text
  // is then put in, without a terminating NUL.
  setAttribute(name, PixelType(PixelType::STRING), nullptr);
  attributeSlot(name).data.assign(text.begin(), text.end());
}

const ImageAttribute* ImageLayout::findAttribute(const std::string& name, const PixelType& type,
                                                 bool caseSensitive) const {
  for (const ImageAttribute& e : attributes) {
    const bool nameMatches = caseSensitive ? e.name == name : strcasecmp(e.name.c_str(), name.c_str()) == 0;
    // A default-constructed type acts as a wildcard and matches an attribute of whatever type. The
    // first match wins.
    if (nameMatches && (type == PixelType() || e.type == type)) return &e;
  }
  return nullptr;
}

// ---- IffHeader ----------------------------------------------------------------

bool IffHeader::read(FILE* f) {
  // Walks the chunks in file order: the CIMG group, its TBHD, then texts until the first tile is
  // found. Each loop ends only by finding its chunk or by a failed read or skip, so a file lacking
  // one of them is refused.
  const int64_t end = streamSize(f);
  if (end < 0) return false;
  char id[4], type[4];
  uint32_t size;
  // Top level: up to the "CIMG" group.
  for (;;) {
    if (!readChunk(f, end, id, size)) return false;
    if (sameId(id, "FOR4")) {
      if (size < 4 || !readBytes(f, type, 4)) return false;
      if (sameId(type, "CIMG")) break;
      // The four type bytes have already been read and belong to the chunk's size, so they are
      // taken off the distance to skip.
      if (!skip(f, aligned(size) - 4)) return false;
    } else if (!skip(f, aligned(size))) {
      return false;
    }
  }
  // Inside it: up to the table header.
  for (;;) {
    if (!readChunk(f, end, id, size)) return false;
    if (sameId(id, "TBHD")) break;
    if (!skip(f, aligned(size))) return false;
  }
  // The fields up to compression take 24 bytes; the 32-byte form adds x and y, which otherwise
  // stay 0.
  if (size != 32 && size != 24) return false;
  uint16_t prnum, prden, bytes;
  uint32_t flags;
  if (!readU32(f, width) || !readU32(f, height) || !readU16(f, prnum) || !readU16(f, prden) ||
      !readU32(f, flags) || !readU16(f, bytes) || !readU16(f, tiles) || !readU32(f, compression))
    return false;
  x = y = 0;
  if (size == 32 && (!readU32(f, x) || !readU32(f, y))) return false;
  if (tiles == 0 || compression > 1) return false;
  if (flags & 3) {
    // Bit 0 adds three colour channels and bit 1 adds one more, so flags of 3 give four channels.
    // Bit 2 is looked at only when both are clear. Bit 1 alone gives one channel of 8 or 16 bits,
    // which the check below refuses.
    pixelChannels = uint8_t(((flags & 1) ? 3 : 0) + ((flags & 2) ? 1 : 0));
    pixelBits = bytes ? 16 : 8;
  } else if (flags & 4) {
    pixelChannels = 1;
    pixelBits = 32;
  } else {
    pixelChannels = 0;
    pixelBits = 0;
  }
  // Only colour images with or without alpha become pixels; depth images
  // are refused later, when their tiles are decoded.
  const bool colour = (pixelChannels == 3 || pixelChannels == 4) && (pixelBits == 8 || pixelBits == 16);
  const bool depthOnly = pixelChannels == 1 && pixelBits == 32;
  if (!colour && !depthOnly) return false;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  if (uint64_t(width) * height * pixelChannels * (pixelBits / 8) > kMaxDecodedBytes) return false;
  // Run-length coding makes at most 128 bytes of a plane from 2 of the file:
  // an image larger than its file can hold would be sized from the header
  // alone (a few bytes made a buffer of a gigabyte).
  if (uint64_t(width) * height * pixelChannels * (pixelBits / 8) > 64 * uint64_t(end)) return false;

  // Text chunks and the tile group.
  for (;;) {
    if (!readChunk(f, end, id, size)) return false;
    if (sameId(id, "AUTH") || sameId(id, "DATE")) {
      // An oversized text is passed over without failing the image, and the field keeps what it
      // had. When a text chunk is repeated, the later one replaces the earlier.
      if (size > kMaxTextChunk) {
        if (!skip(f, aligned(size))) return false;
      } else if (!readText(f, end, size, sameId(id, "AUTH") ? author : date)) {
        return false;
      }
    } else if (sameId(id, "FOR4")) {
      if (size < 4 || !readBytes(f, type, 4)) return false;
      if (!sameId(type, "TBMP")) {
        if (!skip(f, aligned(size) - 4)) return false;
        continue;
      }
      const int64_t start = tell(f);
      if (start < 0 || start > int64_t(0xffffffffu)) return false;
      // This is the position just after the TBMP type, where the group's first chunk head stands.
      // readImage returns here, so the tile read below for its size is read again when decoding.
      tbmpStart = uint32_t(start);
      // The first tile gives the tile size; other chunks of the group may
      // come before it and are not tiles.
      const int64_t groupEnd = start + int64_t(size) - 4;
      // Another head is read only if its 8 bytes fit in the group. If the group holds no tile,
      // control returns to the outer loop and the search goes on.
      while (tell(f) + 8 <= groupEnd) {
        if (!readChunk(f, end, id, size)) return false;
        if (!sameId(id, "RGBA")) {
          if (!skip(f, aligned(size))) return false;
          continue;
        }
        uint16_t xmin, ymin, xmax, ymax;
        if (size < 8 || !readU16(f, xmin) || !readU16(f, ymin) || !readU16(f, xmax) || !readU16(f, ymax))
          return false;
        if (xmin > xmax || ymin > ymax || xmax >= width || ymax >= height) return false;
        // The corners are inclusive, so 0 to 63 is a width of 64.
        tileWidth = uint16_t(xmax - xmin + 1);
        tileHeight = uint16_t(ymax - ymin + 1);
        return true;
      }
    } else if (!skip(f, aligned(size))) {
      return false;
    }
  }
}

// Writes the 32-byte form of the header, with the same flag and depth encoding that read decodes.
// The contents of the groups are not known yet, so both FOR4 sizes are written as 0, and
// tbmpGroupOffset keeps the position of the second group's head.
bool IffHeader::write(FILE* f) {
  if (!writeId(f, "FOR4") || !writeU32(f, 0) || !writeId(f, "CIMG") || !writeId(f, "TBHD") ||
      !writeU32(f, 32) || !writeU32(f, width) || !writeU32(f, height) || !writeU16(f, 1) || !writeU16(f, 1) ||
      !writeU32(f, pixelChannels == 3 ? 1 : 3) || !writeU16(f, pixelBits == 8 ? 0 : 1) ||
      !writeU16(f, tiles) || !writeU32(f, compression) || !writeU32(f, x) || !writeU32(f, y))
    return false;
  const int64_t pos = tell(f);
  if (pos < 0) return false;
  tbmpGroupOffset = uint32_t(pos);
  return writeId(f, "FOR4") && writeU32(f, 0) && writeId(f, "TBMP");
}

// ---- ImageInput / IffInput ------------------------------------------------------

void ImageInput::reportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

// Can be called repeatedly, and open relies on that to drop a previous file. Swapping with an
// empty vector releases the pixel memory, which clear() would keep. header_ and layout_ are left
// as they were.
bool IffInput::close() {
  if (fd_) std::fclose(fd_);
  fd_ = nullptr;
  filename_.clear();
  std::vector<unsigned char>().swap(buf_);
  return true;
}

bool IffInput::open(const std::string& name, ImageLayout& layout) {
  close();
  filename_ = name;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    reportError("Could not open file \"%s\"", name.c_str());
    return false;
  }
  fd_ = f;
  return parse(layout);
}

// Takes over the stream: close() will fclose it, and so does a header that cannot be read. The
// caller must not close it as well.
bool IffInput::open(FILE* file, const std::string& name, ImageLayout& layout) {
  close();
  filename_ = name;
  fd_ = file;
  if (!fd_) {
    reportError("Could not open file \"%s\"", name.c_str());
    return false;
  }
  return parse(layout);
}

bool IffInput::parse(ImageLayout& layout) {
  // Starts from a fresh header so that texts and offsets of an earlier file cannot carry over when
  // the new one lacks them.
  header_ = IffHeader();
  if (!header_.read(fd_)) {
    reportError("\"%s\": could not read iff header", filename_.c_str());
    close();
    return false;
  }
  // Anything other than 8 bits is labelled UINT16, including a 32-bit depth image. Such a file
  // opens, but canDecodeTiles stops it before this layout is used for pixels.
  const PixelType format(header_.pixelBits == 8 ? PixelType::UINT8 : PixelType::UINT16);
  layout_ = ImageLayout(int(header_.width), int(header_.height), header_.pixelChannels, format);
  layout_.x = int(header_.x);
  layout_.y = int(header_.y);
  layout_.fullWidth = int(header_.width);
  layout_.fullHeight = int(header_.height);
  if (header_.tileWidth == 0 && header_.tileHeight == 0) {
    reportError("\"%s\": wrong tile size", filename_.c_str());
    close();
    return false;
  }
  layout_.tileWidth = header_.tileWidth;
  layout_.tileHeight = header_.tileHeight;
  layout_.tileDepth = 1;
  if (header_.compression == 1) layout_.setAttribute("compression", std::string("rle"));
  const std::string author = untilNul(header_.author), date = untilNul(header_.date);
  if (!author.empty()) layout_.setAttribute("Artist", author);
  if (!date.empty()) layout_.setAttribute("DateTime", date);
  tbmpStart_ = header_.tbmpStart;
  // The caller gets a copy; the decoder goes on using layout_, so changes to the copy do not
  // affect decoding.
  layout = layout_;
  return true;
}

// Decodes the next tile from the current position into buf_, passing over chunks that are not
// tiles. buf_ must already have the full image size, and the stream is left at the following chunk
// head, ready for the next call.
bool IffInput::readTile(uint64_t fileEnd) {
  char id[4];
  uint32_t size;
  for (;;) {
    if (!readChunk(fd_, int64_t(fileEnd), id, size)) return false;
    if (sameId(id, "RGBA")) break;
    if (!skip(fd_, aligned(size))) return false;
  }
  uint16_t xmin, ymin, xmax, ymax;
  if (size < 8 || !readU16(fd_, xmin) || !readU16(fd_, ymin) || !readU16(fd_, xmax) || !readU16(fd_, ymax))
    return false;
  const uint32_t width = header_.width, height = header_.height;
  // These bounds keep the writes below inside buf_, since the corners come from the file.
  if (xmax < xmin || ymax < ymin || xmax >= width || ymax >= height) return false;
  const size_t tw = size_t(xmax) - xmin + 1, th = size_t(ymax) - ymin + 1;
  const size_t c = header_.pixelChannels, b = header_.pixelBits / 8, pb = c * b;
  // The corner values took 8 of the chunk's bytes. readChunk has checked size against the stream
  // length, so this allocation cannot exceed the file.
  std::vector<unsigned char> data(size - 8);
  if (!readBytes(fd_, data.data(), data.size()) || !skip(fd_, aligned(size) - size)) return false;
  unsigned char* image = buf_.data();
  const size_t rowBytes = size_t(width) * pb;
  // The coding is chosen by the amount of data, not by the header's compression field. A 64 by 64
  // tile of four 8-bit channels is raw from 64 * 64 * 4 + 8 = 16392 bytes up, and run-length coded
  // below that.
  if (uint64_t(size) >= uint64_t(tw) * th * pb + 8) {
    // Raw: components in the order A, B, G, R (or B, G, R), big-endian.
    const unsigned char* src = data.data();
    for (size_t py = 0; py < th; ++py) {
      unsigned char* dst = image + (ymin + py) * rowBytes + size_t(xmin) * pb;
      for (size_t px = 0; px < tw; ++px, src += pb, dst += pb) {
        for (size_t k = 0; k < c; ++k) {
          if (b == 1) {
            // Reverses the component order: with four channels, dst[0] takes src[3], which is R.
            dst[k] = src[c - 1 - k];
          } else {
            // 16-bit samples are assembled from big-endian bytes and stored in host order, as
            // readers of the buffer expect.
            const unsigned char* s = src + 2 * (c - 1 - k);
            const uint16_t v = uint16_t(s[0] << 8 | s[1]);
            std::memcpy(dst + 2 * k, &v, 2);
          }
        }
      }
    }
    return true;
  }
  // RLE: one plane per byte of a pixel, the last component's bytes first,
  // for 16 bits all the high bytes before the low ones.
  std::vector<unsigned char> plane(tw * th);
  size_t pos = 0;
  const bool le = littleEndian();
  for (size_t k = 0; k < pb; ++k) {
    size_t used = 0;
    // The planes follow each other without a length of their own, so the bytes consumed by one are
    // the only way to find the next.
    if (!expandPlane(data.data() + pos, data.size() - pos, plane.data(), plane.size(), used)) return false;
    pos += used;
    size_t byte;
    if (b == 1) {
      byte = c - 1 - k;
    } else {
      const size_t component = c - 1 - (k % c);
      const bool high = k < c;
      // Puts each byte where the host expects it in a 16-bit value. With four channels, k = 0 is
      // the high byte of component 3 and k = 4 its low byte; on a little-endian host they land at
      // offsets 7 and 6 of the pixel.
      byte = component * 2 + (high == le ? 1 : 0);
    }
    const unsigned char* p = plane.data();
    for (size_t py = 0; py < th; ++py) {
      unsigned char* dst = image + (ymin + py) * rowBytes + size_t(xmin) * pb + byte;
      // A plane holds one byte per pixel of the tile, so the target advances by a whole pixel for
      // each source byte.
      for (size_t px = 0; px < tw; ++px, dst += pb) *dst = *p++;
    }
  }
  return true;
}

bool IffInput::canDecodeTiles() const {
  if (header_.pixelBits == 8 || header_.pixelBits == 16) return true;
  reportError("\"%s\": unsupported number of bits per pixel for tile", filename_.c_str());
  return false;
}

bool IffInput::readImage(bool topRowFirst) {
  if (!fd_ || !canDecodeTiles()) return false;
  const int64_t end = streamSize(fd_);
  // The seek makes the call independent of where the header parse or an earlier decode left the
  // stream.
  if (end < 0 || fseeko(fd_, off_t(tbmpStart_), SEEK_SET) != 0) return false;
  const uint64_t bytes = layout_.imageBytes();
  if (bytes == 0 || bytes > kMaxDecodedBytes) return false;
  // Pixels that no tile covers stay zero. Where tiles overlap, the later one wins.
  buf_.assign(size_t(bytes), 0);
  for (unsigned t = 0; t < header_.tiles; ++t) {
    if (!readTile(uint64_t(end))) {
      // A half-filled buffer must not survive, as its non-empty state would be taken for a
      // finished image.
      std::vector<unsigned char>().swap(buf_);
      return false;
    }
  }
  // Tile rows count from the bottom; the decoded image starts at the top.
  topFirst_ = topRowFirst;
  if (!topRowFirst) return true;
  const size_t rowBytes = size_t(layout_.width) * layout_.pixelBytes();
  std::vector<unsigned char> tmp(rowBytes);
  // Swaps rows from both ends towards the middle. With a height of 5, rows 0 and 4 then 1 and 3
  // change places, and row 2 stays.
  for (int y = 0; y < layout_.height / 2; ++y) {
    unsigned char* a = buf_.data() + size_t(y) * rowBytes;
    unsigned char* b = buf_.data() + size_t(layout_.height - 1 - y) * rowBytes;
    std::memcpy(tmp.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, tmp.data(), rowBytes);
  }
  return true;
}

// Copies a tile whose first pixel is x, y, with y counted from the top. data must have room for a
// full tile, even at the edge of the image.
bool IffInput::readNativeTile(int x, int y, int, void* data) {
  if (buf_.empty() && !readImage()) return false;
  if (x < 0 || y < 0 || x >= layout_.width || y >= layout_.height || !data) return false;
  const size_t pb = layout_.pixelBytes();
  const int y1 = std::min(layout_.height, y + layout_.tileHeight);
  const int x1 = std::min(layout_.width, x + layout_.tileWidth);
  unsigned char* out = static_cast<unsigned char*>(data);
  for (int r = y; r < y1; ++r) {
    // r counts from the top, so for a bottom-first buffer the row is mirrored: with a height of
    // 100, row 0 is stored as row 99.
    const size_t stored = topFirst_ ? size_t(r) : size_t(layout_.height - 1 - r);
    // The target's rows are always a full tile apart. In an image 100 wide with tiles of 64, the
    // tile at x = 64 copies 36 pixels per row and leaves the other 28 in data untouched.
    std::memcpy(out + size_t(r - y) * layout_.tileWidth * pb, buf_.data() + (stored * layout_.width + x) * pb,
                size_t(x1 - x) * pb);
  }
  return true;
}

// ---- VgReadIffImage -----------------------------------------------------------

static uint32_t* iffPixels(IffInput& in, const ImageLayout& layout, int& width, int& height,
                           VgPixelAllocator allocator, void* user) {
  // Decoded in the file's row order, which is the buffer's.
  if (in.decoded().empty() && !in.readImage(false)) return nullptr;
  const int w = layout.width, h = layout.height;
  // The result is a separate block from the allocator, sized in pixels, so it does not depend on
  // the reader's own buffer.
  uint32_t* out = (allocator ? allocator : VgDefaultPixelAllocator)(size_t(w) * size_t(h), user);
  if (!out) return nullptr;
  const size_t pb = layout.pixelBytes();
  const bool wide = layout.format.basetype == PixelType::UINT16;
  const bool alpha = layout.channelCount >= 4;
  const unsigned char* src = in.decoded().data();
  for (int r = 0; r < h; ++r) {
    // Output row 0 is the bottom of the image. A buffer already turned top first, for instance by
    // an earlier readImage(true), is turned back here.
    uint32_t* row = out + (in.decodedTopFirst() ? size_t(h - 1 - r) : size_t(r)) * w;
    if (!wide && alpha) {
      // R, G, B, A bytes: the word is their big-endian reading.
      for (int x = 0; x < w; ++x, src += pb)
        row[x] = uint32_t(src[0]) << 24 | uint32_t(src[1]) << 16 | uint32_t(src[2]) << 8 | src[3];
      continue;
    }
    if (!wide) {
      // Without an alpha channel the low byte is 255, so the pixel is opaque.
      for (int x = 0; x < w; ++x, src += pb)
        row[x] = uint32_t(src[0]) << 24 | uint32_t(src[1]) << 16 | uint32_t(src[2]) << 8 | 255u;
      continue;
    }
    for (int x = 0; x < w; ++x, src += pb) {
      uint32_t c[4] = {0, 0, 0, 255};
      for (int k = 0; k < (alpha ? 4 : 3); ++k) {
        if (wide) {
          uint16_t v;
          std::memcpy(&v, src + 2 * k, 2);
          // Keeps the high byte of a 16-bit sample, so ABCD (hex) becomes AB. With three channels
          // c[3] keeps its preset 255.
          c[k] = v >> 8;
        } else {
          c[k] = src[k];
        }
      }
      row[x] = c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3];
    }
  }
  // The size is stored only on success; every earlier return leaves the caller's width and height
  // unchanged.
  width = w;
  height = h;
  return out;
}

uint32_t* VgReadIffImage(const char* path, int& width, int& height, VgPixelAllocator allocator, void* user) {
  IffInput in;
  ImageLayout layout;
  if (!in.open(path ? path : "", layout)) return nullptr;
  return iffPixels(in, layout, width, height, allocator, user);
}

static bool iffSize(IffInput& in, const ImageLayout& layout, int& width, int& height) {
  // A depth image has a readable header but cannot be decoded, so its size is refused as well.
  // This keeps the answer in line with what VgReadIffImage would accept.
  if (!in.canDecodeTiles()) return false;
  width = layout.width;
  height = layout.height;
  return true;
}

// Needs only the header and the first tile's corners, so no pixel memory is allocated.
bool VgReadIffImageSize(const char* path, int& width, int& height) {
  IffInput in;
  ImageLayout layout;
  return in.open(path ? path : "", layout) && iffSize(in, layout, width, height);
}

// The stream is handed to the reader, and a failed header read closes it, so the caller should not
// use it afterwards.
bool VgReadIffImageSize(FILE* file, const char* name, int& width, int& height) {
  IffInput in;
  ImageLayout layout;
  return in.open(file, name ? name : "", layout) && iffSize(in, layout, width, height);
}

uint32_t* VgReadIffImage(FILE* file, const char* name, int& width, int& height, VgPixelAllocator allocator,
                         void* user) {
  IffInput in;
  ImageLayout layout;
  if (!in.open(file, name ? name : "", layout)) return nullptr;
  return iffPixels(in, layout, width, height, allocator, user);
}
