#pragma once
// Builds IFF image bytes piece by piece, for tests and fuzz drivers.
#include <cstdint>
#include <string>

namespace pvtest {

inline std::string be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string be16(uint32_t v) { return std::string{char(v >> 8), char(v)}; }

// id, size, data and the padding to a multiple of 4; size overrides the
// stored size when given.
inline std::string iffChunk(const std::string& id, const std::string& data, int64_t size = -1) {
  std::string out = id + be32(size < 0 ? uint32_t(data.size()) : uint32_t(size)) + data;
  out.append((4 - data.size() % 4) % 4, '\0');
  return out;
}

inline std::string iffGroup(const std::string& type, const std::string& content) {
  return "FOR4" + be32(uint32_t(4 + content.size())) + type + content;
}

// flags: 1 RGB, 2 alpha, 4 depth; bytes 0 for 8-bit channels.
inline std::string iffTableHeader(uint32_t width, uint32_t height, uint32_t flags, uint16_t bytes,
                                  uint16_t tiles, uint32_t compression, uint32_t size = 32, uint32_t x = 0,
                                  uint32_t y = 0) {
  std::string d = be32(width) + be32(height) + be16(1) + be16(1) + be32(flags) + be16(bytes) + be16(tiles) +
                  be32(compression);
  if (size == 32) d += be32(x) + be32(y);
  d.resize(size, '\0');
  return iffChunk("TBHD", d);
}

inline std::string iffTile(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax,
                           const std::string& pixels) {
  return iffChunk("RGBA", be16(xmin) + be16(ymin) + be16(xmax) + be16(ymax) + pixels);
}

// A whole file: the table header, further chunks and the tile group.
inline std::string iffFile(const std::string& tableHeader, const std::string& tiles,
                           const std::string& extra = std::string()) {
  return iffGroup("CIMG", tableHeader + extra + iffGroup("TBMP", tiles));
}

// An uncompressed 8-bit RGBA file of one tile from pixel words 0xRRGGBBAA,
// rows bottom-up.
inline std::string iffRawRGBA(int width, int height, const uint32_t* pixels) {
  std::string data;
  for (int i = 0; i < width * height; ++i) {
    const uint32_t p = pixels[i];
    data += std::string{char(p), char(p >> 8), char(p >> 16), char(p >> 24)};
  }
  return iffFile(iffTableHeader(uint32_t(width), uint32_t(height), 3, 0, 1, 0),
                 iffTile(0, 0, uint16_t(width - 1), uint16_t(height - 1), data));
}

}  // namespace pvtest
