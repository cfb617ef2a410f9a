#include "media/VgQuickTimeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const uint64_t kMaxMovieHeader = kVgMaxMovieHeader;

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t be64(const unsigned char* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

struct Track {
  std::string fourcc;
  std::string handler;                              // the media handler's type ("vide", "soun", ...)
  std::vector<std::string> mediaHeaders;            // the media headers (vmhd, smhd, gmhd) seen
  std::vector<size_t> mediaHeaderBytes;             // the bytes after each one's header
  bool video = false;                               // the media handler is "vide"
  unsigned tables = 0;                              // the sample tables seen, one bit each
  uint64_t samples = 0;                             // the sum of the time-to-sample counts
  uint64_t sizes = 0;                               // entries of the sample-size table
  bool fixedSize = false;                           // one size for every sample
  uint64_t chunks = 0;                              // entries of the chunk-offset table
  std::vector<uint64_t> offsets;                    // the chunk offsets
  std::vector<uint32_t> sampleSizes;                // the sample sizes, unless one for all
  uint32_t size = 0;                                // that one size
  uint64_t frameBytes = 0;                          // bytes of a sound frame, for uncompressed sound
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // sample-to-chunk: first chunk, samples per chunk
};

// Every track's sample table needs these (libquicktime reads them blindly).
enum { kStsd = 1, kStts = 2, kStsc = 4, kStsz = 8, kStco = 16, kAllTables = 31 };

class Checker {
 public:
  Checker(FILE* f, uint64_t fileSize) : f_(f), fileSize_(fileSize) {}

  bool run(std::string* why) {
    uint64_t pos = 0;
    bool sawMovie = false;
    while (pos + 8 <= fileSize_) {
      unsigned char h[16];
      if (!readAt(pos, h, 8)) return fail(why, "unreadable atom header");
      uint64_t size = be32(h), header = 8;
      if (size == 1) {
        if (!readAt(pos + 8, h + 8, 8)) return fail(why, "unreadable atom header");
        size = be64(h + 8);
        header = 16;
      } else if (size == 0) {
        // "To the end of the file": libquicktime only takes that of the media data.
        if (std::memcmp(h + 4, "mdat", 4) != 0) return fail(why, "atom without a size");
        size = fileSize_ - pos;
      }
      if (size < header) return fail(why, "atom smaller than its header");
      // Even the media data must be all there: libquicktime walked a cut
      // one as if the missing bytes followed.
      if (pos + size > fileSize_) return fail(why, "atom beyond the end of the file");
      if (std::memcmp(h + 4, "mdat", 4) == 0) media_.emplace_back(pos + header, pos + size);
      if (std::memcmp(h + 4, "moov", 4) == 0) {
        if (size > kMaxMovieHeader) return fail(why, "movie header too large");
        std::vector<unsigned char> moov(size_t(size - header));
        if (!readAt(pos + header, moov.data(), moov.size())) return fail(why, "unreadable movie header");
        path_ = "moov";
        if (!container(moov.data(), moov.size(), 0)) return fail(why, problem_);
        sawMovie = true;
      }
      pos += size;
    }
    if (!sawMovie) return fail(why, "no movie header");
    for (const Track& t : tracks_) {
      if ((t.tables & kAllTables) != kAllTables || t.fourcc.empty())
        return fail(why, "sample table incomplete");
      if (!consistent(t) || !mediaHeaderFits(t)) return fail(why, problem_);
    }
    if (!chunksInTheMediaData()) return fail(why, problem_);
    return true;
  }

 private:
  bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }
  bool bad(const char* text) {
    problem_ = text;
    return false;
  }

  bool readAt(uint64_t pos, unsigned char* out, size_t n) {
    return fseeko(f_, off_t(pos), SEEK_SET) == 0 && std::fread(out, 1, n, f_) == n;
  }

  // The children of a container atom, each within it and together filling
  // it: libquicktime reads at least one child, and reads on while bytes are
  // left, so an empty container or a few bytes after the last child make it
  // take what follows for an atom header.
  bool container(const unsigned char* p, size_t n, int depth) {
    if (depth > 16) return bad("atoms nested too deep");
    if (n == 0) return bad("empty container atom");
    size_t pos = 0;
    while (pos + 8 <= n) {
      uint64_t size = be32(p + pos), header = 8;
      if (size == 1) {
        if (pos + 16 > n) return bad("atom beyond its parent");
        size = be64(p + pos + 8);
        header = 16;
      }
      if (size < header || size > n - pos) return bad("atom beyond its parent");
      const unsigned char* type = p + pos + 4;
      const unsigned char* body = p + pos + header;
      const size_t len = size_t(size - header);
      if (!atom(type, body, len, depth)) return false;
      pos += size_t(size);
    }
    if (pos != n) return bad("atom beyond its parent");
    return true;
  }

  // A container's children, with the container on the path meanwhile.
  bool enter(const unsigned char* type, const unsigned char* body, size_t len, int depth) {
    const size_t length = path_.size();
    path_ += '/';
    path_.append(reinterpret_cast<const char*>(type), 4);
    const bool ok = container(body, len, depth + 1);
    path_.resize(length);
    return ok;
  }

  // libquicktime finds a track's parts only where they belong: what counts
  // for a track must sit at its place in the track (a media atom renamed or
  // cut short leaves its tables elsewhere, and the library without them).
  bool at(const char* place) const { return path_ == place; }

  // A table of `count` entries of `entry` bytes after `skip` bytes.
  bool table(const unsigned char* body, size_t len, size_t skip, size_t entry, uint32_t* countOut = nullptr) {
    if (len < skip + 4) return bad("sample table too short");
    const uint64_t count = be32(body + skip);
    if (countOut) *countOut = uint32_t(count);
    if (entry && count > (len - skip - 4) / entry) return bad("sample table count beyond its atom");
    return true;
  }

  bool atom(const unsigned char* type, const unsigned char* body, size_t len, int depth) {
    auto is = [&](const char* t) { return std::memcmp(type, t, 4) == 0; };
    if (is("trak")) {
      const bool track = at("moov");
      if (track) tracks_.emplace_back();
      inTrack_ = inTrack_ || track;
      const bool ok = enter(type, body, len, depth);
      if (track) inTrack_ = false;
      return ok;
    }
    if (is("moov") || is("mdia") || is("minf") || is("stbl") || is("edts") || is("dinf"))
      return enter(type, body, len, depth);
    Track* track = inTrack_ && !tracks_.empty() ? &tracks_.back() : nullptr;
    // Only the tables of a track's own sample table count for it.
    Track* t = track && at("moov/trak/mdia/minf/stbl") ? track : nullptr;
    if (t) {
      if (is("stsd")) t->tables |= kStsd;
      if (is("stts")) t->tables |= kStts;
      if (is("stsc")) t->tables |= kStsc;
      if (is("stsz")) t->tables |= kStsz;
      if (is("stco") || is("co64")) t->tables |= kStco;
    }
    if (is("stts")) {
      uint32_t count = 0;
      if (!table(body, len, 4, 8, &count)) return false;
      for (uint32_t i = 0; t && i < count; ++i) t->samples += be32(body + 8 + 8 * size_t(i));
      return true;
    }
    if (is("ctts")) return table(body, len, 4, 8);
    if (is("stss") || is("stps")) return table(body, len, 4, 4);
    if (is("stsc")) {
      uint32_t count = 0;
      if (!table(body, len, 4, 12, &count)) return false;
      for (uint32_t i = 0; t && i < count; ++i)
        t->runs.emplace_back(be32(body + 8 + 12 * size_t(i)), be32(body + 12 + 12 * size_t(i)));
      return true;
    }
    if (is("elst")) return table(body, len, 4, 12);
    if (is("stco") || is("co64")) {
      const size_t entry = is("stco") ? 4 : 8;
      uint32_t count = 0;
      if (!table(body, len, 4, entry, &count)) return false;
      if (t) {
        t->chunks = count;
        t->offsets.resize(count);
        for (uint32_t i = 0; i < count; ++i)
          t->offsets[i] = entry == 4 ? be32(body + 8 + 4 * size_t(i)) : be64(body + 8 + 8 * size_t(i));
      }
      return true;
    }
    if (is("stsz")) {
      if (len < 12) return bad("sample table too short");
      const uint32_t fixed = be32(body + 4);
      uint32_t count = 0;
      if (!table(body, len, 8, fixed ? 0 : 4, &count)) return false;
      if (t) {
        t->sizes = count;
        t->fixedSize = fixed != 0;
        t->size = fixed;
        t->sampleSizes.clear();
        if (!fixed)
          for (uint32_t i = 0; i < count; ++i) t->sampleSizes.push_back(be32(body + 12 + 4 * size_t(i)));
      }
      return true;
    }
    if (is("hdlr") && track && at("moov/trak/mdia")) {
      if (len >= 12) track->handler.assign(reinterpret_cast<const char*>(body + 8), 4);
      if (len >= 12 && std::memcmp(body + 8, "vide", 4) == 0) track->video = true;
      return true;
    }
    if ((is("vmhd") || is("smhd") || is("gmhd")) && track && at("moov/trak/mdia/minf")) {
      track->mediaHeaders.emplace_back(reinterpret_cast<const char*>(type), 4);
      track->mediaHeaderBytes.push_back(len);
      // libquicktime also takes a track with a video media header for
      // video, whatever its handler says, and reads its colour table then.
      if (is("vmhd")) track->video = true;
      return true;
    }
    if (is("dref")) {
      // Data references: counted atoms, each within the table.
      uint32_t count = 0;
      if (!table(body, len, 4, 8, &count)) return false;
      if (count == 0) return bad("no data reference");
      size_t pos = 8;
      for (uint32_t i = 0; i < count; ++i) {
        if (pos + 8 > len) return bad("data reference beyond its atom");
        const uint32_t size = be32(body + pos);
        if (size < 8 || size > len - pos) return bad("data reference beyond its atom");
        pos += size;
      }
      return true;
    }
    if (is("stsd")) {
      uint32_t count = 0;
      if (!table(body, len, 4, 0, &count)) return false;
      size_t pos = 8;
      for (uint32_t i = 0; i < count; ++i) {
        if (pos + 8 > len) return bad("sample description beyond its atom");
        const uint32_t size = be32(body + pos);
        if (size < 8 || size > len - pos) return bad("sample description beyond its atom");
        if (i == 0 && t) t->fourcc.assign(reinterpret_cast<const char*>(body + pos + 4), 4);
        if (t && t->video && !videoDescription(body + pos, size)) return false;
        if (i == 0 && t && t->handler == "soun") t->frameBytes = soundFrameBytes(body + pos, size);
        pos += size;
      }
      return true;
    }
    return true;
  }

  // A video sample description: 86 bytes, then, for a colour-table id of
  // 0, the colour table, which must lie within the description.
  bool videoDescription(const unsigned char* d, size_t size) {
    if (size < 86) return bad("video description too short");
    const unsigned table = unsigned(d[84]) << 8 | d[85];
    if (table != 0) return true;
    if (size < 86 + 8) return bad("colour table beyond its description");
    const uint64_t entries = (uint64_t(d[86 + 6]) << 8 | d[86 + 7]) + 1;
    if (86 + 8 + entries * 8 > size) return bad("colour table beyond its description");
    return true;
  }

  // The bytes of one frame of uncompressed sound in a plain sound
  // description (channels times bytes per sample), 0 for other sound.
  static uint64_t soundFrameBytes(const unsigned char* d, size_t size) {
    if (size < 36) return 0;
    const std::string fourcc(reinterpret_cast<const char*>(d + 4), 4);
    if (fourcc != "sowt" && fourcc != "twos" && fourcc != "raw " && fourcc != "NONE") return 0;
    if ((unsigned(d[16]) << 8 | d[17]) > 1) return 0;  // later versions keep these fields elsewhere
    const uint64_t channels = unsigned(d[24]) << 8 | d[25], bits = unsigned(d[26]) << 8 | d[27];
    return channels * ((bits + 7) / 8);
  }

  // Every chunk must lie within the media data, and hold no more than the
  // bytes up to the next chunk of any track: libquicktime takes a chunk's
  // size for the distance to the next chunk, or to the end of the media
  // data, and a chunk elsewhere made it negative or huge.
  bool chunksInTheMediaData() {
    std::vector<uint64_t> all;
    for (const Track& t : tracks_) all.insert(all.end(), t.offsets.begin(), t.offsets.end());
    std::sort(all.begin(), all.end());
    for (const Track& t : tracks_) {
      uint64_t sample = 0, limit = t.sampleSizes.size();
      size_t run = 0;
      for (size_t c = 0; c < t.offsets.size(); ++c) {
        const uint64_t offset = t.offsets[c];
        auto media = std::find_if(media_.begin(), media_.end(), [&](const std::pair<uint64_t, uint64_t>& m) {
          return offset >= m.first && offset <= m.second;
        });
        if (media == media_.end()) return bad("chunk outside the media data");
        while (run + 1 < t.runs.size() && t.runs[run + 1].first <= c + 1) ++run;
        const bool described = run < t.runs.size() && t.runs[run].first <= c + 1;
        // libquicktime takes a chunk of fixed-size samples for as many as
        // the sample-to-chunk table says, whatever the other tables say.
        const uint64_t stated = described ? t.runs[run].second : 0;
        const uint64_t count = t.fixedSize ? stated : std::min(stated, limit - sample);
        uint64_t bytes = 0;
        if (!t.fixedSize)
          for (uint64_t i = sample; i < sample + count; ++i) bytes += t.sampleSizes[size_t(i)];
        else
          bytes = count * std::max<uint64_t>(t.size, t.frameBytes);
        sample += count;
        const auto next = std::upper_bound(all.begin(), all.end(), offset);
        const uint64_t end = next != all.end() && *next < media->second ? *next : media->second;
        if (bytes > end - offset) return bad("chunk beyond the next one or the media data");
      }
    }
    return true;
  }

  // libquicktime takes a track's kind from its media header and reads the
  // header of each kind it meets: two headers, or a video or sound track
  // with the header of another kind, made it crash or hang.
  bool mediaHeaderFits(const Track& t) {
    if (t.mediaHeaders.size() > 1) return bad("more than one media header");
    if (t.mediaHeaders.empty()) return true;
    const std::string& h = t.mediaHeaders[0];
    if ((t.handler == "vide" && h != "vmhd") || (t.handler == "soun" && h != "smhd"))
      return bad("media header of another kind than its track");
    // libquicktime reads the fields of a sound or video media header and
    // goes on from there, not from the atom's end: bytes more or fewer made
    // it read the next atoms from the wrong place (it crashed).
    const size_t bytes = t.mediaHeaderBytes[0];
    if ((h == "smhd" && bytes != 8) || (h == "vmhd" && bytes != 12))
      return bad("media header of the wrong size");
    return true;
  }

  // The tables describe the same samples: libquicktime looks a frame's
  // size and chunk up without bounds.
  bool consistent(const Track& t) {
    if (!t.fixedSize && t.sizes != t.samples) return bad("sample sizes and times disagree");
    // Even an empty track must not name a chunk it has no offset for: other
    // programs refuse the whole movie for it.
    for (const auto& run : t.runs)
      if (run.first > t.chunks) return bad("sample-to-chunk table beyond the chunk offsets");
    if (t.samples == 0) return true;  // nothing is looked up in an empty track
    uint64_t covered = 0, previous = 0;
    for (size_t i = 0; i < t.runs.size(); ++i) {
      const uint64_t first = t.runs[i].first;
      if (first < 1 || first <= previous) return bad("sample-to-chunk table out of order");
      const uint64_t next = i + 1 < t.runs.size() ? t.runs[i + 1].first : t.chunks + 1;
      if (next > first) covered += (next - first) * t.runs[i].second;
      previous = first;
    }
    if (covered < t.samples) return bad("fewer chunks than samples");
    return true;
  }

  FILE* f_;
  uint64_t fileSize_;
  std::vector<Track> tracks_;
  std::vector<std::pair<uint64_t, uint64_t>> media_;  // the media data atoms: first byte, end
  bool inTrack_ = false;
  std::string path_;  // the containers around the atom being looked at, "moov/trak/..."
  std::string problem_;
};

}  // namespace

bool VgCheckQuickTimeFile(const char* path, std::string* why) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (why) *why = "cannot be opened";
    return false;
  }
  fseeko(f, 0, SEEK_END);
  const int64_t size = int64_t(ftello(f));
  Checker checker(f, size < 0 ? 0 : uint64_t(size));
  const bool ok = checker.run(why);
  std::fclose(f);
  return ok;
}
