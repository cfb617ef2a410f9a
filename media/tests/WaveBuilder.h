#pragma once
// Builds RIFF WAVE bytes chunk by chunk, for tests and fuzz drivers.
#include <cstdint>
#include <string>

namespace pvtest {

inline std::string le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }

// id, size (the data's, unless given) and data, padded to an even size.
inline std::string riffChunk(const std::string& id, const std::string& data, int64_t size = -1) {
  std::string out = id + le32(size < 0 ? uint32_t(data.size()) : uint32_t(size)) + data;
  if (data.size() % 2) out += '\0';
  return out;
}

inline std::string waveFormat(int channels, int rate, int bits) {
  const int block = channels * ((bits + 7) / 8);
  return riffChunk("fmt ", le16(1) + le16(uint32_t(channels)) + le32(uint32_t(rate)) +
                               le32(uint32_t(rate * block)) + le16(uint32_t(block)) + le16(uint32_t(bits)));
}

// The 602 fixed bytes of a bext chunk with a time reference, then the
// coding history.
inline std::string bextData(uint64_t timeReference, const std::string& history = std::string(),
                            const std::string& description = "desc") {
  std::string d(602, '\0');
  d.replace(0, description.size(), description);
  d.replace(338, 4, le32(uint32_t(timeReference)));
  d.replace(342, 4, le32(uint32_t(timeReference >> 32)));
  d.replace(346, 2, le16(1));
  return d + history;
}

// RIFF WAVE around the chunks (no padding fix-ups: a cut last chunk stays cut).
inline std::string waveFile(const std::string& chunks) {
  return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

}  // namespace pvtest
