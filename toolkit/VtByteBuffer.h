#pragma once
// A block of bytes that grows on demand (its user holds the write
// position), and whole files read into memory and written out of it.
#include <cstddef>

class VtByteBuffer {
 public:
  VtByteBuffer() = default;
  ~VtByteBuffer() { clear(); }
  VtByteBuffer(const VtByteBuffer& other);
  VtByteBuffer& operator=(const VtByteBuffer& other);
  VtByteBuffer(VtByteBuffer&& other) noexcept : start(other.start), end(other.end) {
    other.start = other.end = nullptr;
  }

  size_t size() const { return size_t(end - start); }
  // Frees the storage.
  void clear();
  // New storage of (writePos - start) + extra bytes holding the bytes before
  // writePos; writePos moves to the same offset in it. Fatal when memory
  // runs out.
  void grow(char*& writePos, unsigned extra);
  // Takes over storage from malloc of the given size.
  void adopt(char* storage, size_t bytes);

  char* start = nullptr;  // null when empty
  char* end = nullptr;    // one past the storage
};

// Reads a whole file into the buffer (replacing what it held). Failures
// are reported on the process-wide chain; the buffer is then unchanged.
bool VtReadFileBytes(VtByteBuffer& buffer, const char* path);
// Writes the buffer's bytes to a file, replacing it only when every byte
// was written. Failures are reported on the process-wide chain.
bool VtWriteFileBytes(const VtByteBuffer& buffer, const char* path);

// For a FreeType glyph (FT_Glyph): true for a bitmap glyph; an outline
// glyph is stored in *outline and gives false, as does any other format.
template <class Glyph>
bool VtCheckGlyphFormat(Glyph glyph, Glyph* outline) {
  auto tag = [](char a, char b, char c, char d) {
    return (unsigned long)(a) << 24 | (unsigned long)(b) << 16 | (unsigned long)(c) << 8 | (unsigned long)(d);
  };
  unsigned long format = (unsigned long)(glyph->format);
  if (format == tag('b', 'i', 't', 's')) return true;
  if (format == tag('o', 'u', 't', 'l') && outline) *outline = glyph;
  return false;
}
