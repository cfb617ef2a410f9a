/*
 * Reads and writes files made of two text lines, big-endian channel records and interleaved
 * frames. open() parses the header into channelInfos and slices, which run parallel with one entry
 * per channel, and rebuildChannels() derives the handles; frameCount() and readFrame() then
 * compute positions from offset and stride. layOut() builds the header both for create(), which
 * writes it in place and keeps the descriptor open, and for writeFile(), which streams a whole
 * file without using an object. A descriptor of -1 means closed.
 */
#include "setup/ChannelFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

const char* const ChannelFile::kMagic = "Zentu Channel File Binary";

namespace {

const char* const kVersion = "v1.00";
// Line 1 and line 2 hold at most this many bytes with their line feed.
const int kMaxLine = 256;

uint64_t bigEndian(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

void putBigEndian(std::string& out, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xff);
}

// Reads exactly n bytes unless the file ends or fails first.
bool readFully(int fd, void* to, size_t n) {
  char* p = static_cast<char*>(to);
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

// One line, a byte per read call, without its line feed; false when the
// file ends or kMaxLine bytes hold no line feed.
bool readLine(int fd, std::string& line) {
  line.clear();
  for (int i = 0; i < kMaxLine; ++i) {
    char c;
    // Reading single bytes leaves the descriptor right behind the line feed, where readHeader goes
    // on with the binary part.
    if (!readFully(fd, &c, 1)) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

// Takes n big-endian bytes from the body at *at, false when fewer remain.
bool take(const unsigned char* body, size_t length, size_t* at, int n, uint64_t* v) {
  // Needs *at <= length, since the unsigned difference would wrap round otherwise.
  if (length - *at < size_t(n)) return false;
  *v = bigEndian(body + *at, n);
  *at += size_t(n);
  return true;
}

}  // namespace

ChannelFile::ChannelInfo ChannelFile::ChannelInfo::cameraImage(int camera, char pixelType, int width,
                                                               int height) {
  ChannelInfo info;
  info.name = ("cam" + std::to_string(camera)).c_str();
  // The product is formed in 64 bits. A 'c' image of 640 x 480 gives size 921600 and the
  // description bytes 'i', 'c', 2, 128, 1, 224.
  int64_t pixels = int64_t(width) * int64_t(height);
  info.size = pixelType == 'c' ? int(pixels * 3) : pixelType == 'b' ? int(pixels) : 0;
  char* d = static_cast<char*>(malloc(6));
  if (!d) abort();
  d[0] = 'i';
  d[1] = pixelType;
  d[2] = char((width >> 8) & 0xff);
  d[3] = char(width & 0xff);
  d[4] = char((height >> 8) & 0xff);
  d[5] = char(height & 0xff);
  info.description.adopt(d, 6);
  return info;
}

ChannelFile::~ChannelFile() {
  if (descriptor != -1) close();
}

bool ChannelFile::close() {
  if (descriptor == -1) return false;
  int r = ::close(descriptor);
  // Reset even when the system call fails, so that a number which may be in use again is not
  // closed a second time. The channel arrays stay filled.
  descriptor = -1;
  return r == 0;
}

void ChannelFile::forget() {
  channels.clear();
  channelInfos.clear();
  slices.clear();
}

void ChannelFile::rebuildChannels() {
  channels.setCount(channelInfos.count());
  for (int j = 0; j < channels.count(); ++j) channels[j] = Channel{this, j};
}

bool ChannelFile::open() {
  if (descriptor != -1) close();
  forget();
  // Only a regular file: a pipe or a device at the path is refused, with
  // the reason on the chain, instead of being waited on.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  int fd = VtOpenReadableFile(path, VtGlobalExceptionHandler(), VT_KIND_REASONS);
  if (fd < 0) {
    if (!VtErrorAddedSince(mark)) perror("open");
    return false;
  }
  descriptor = fd;
  if (!readHeader()) {
    close();
    // readHeader may have filled some of the records before it failed, so the arrays are emptied
    // again.
    forget();
    return false;
  }
  rebuildChannels();
  return true;
}

bool ChannelFile::readHeader() {
  std::string line;
  if (!readLine(descriptor, line)) {
    fprintf(stderr, "Missing header id\n");
    return false;
  }
  if (line != kMagic) {
    fprintf(stderr, "File type is not '%s'\n", kMagic);
    return false;
  }
  readLine(descriptor, line);  // the version; not used

  unsigned char two[2];
  if (!readFully(descriptor, two, 2)) return false;
  int n = int(bigEndian(two, 2));
  if (n == 0) return false;
  channelInfos.setCount(n);
  slices.setCount(n);
  for (SliceInfo& s : slices) s = SliceInfo();

  // A record body is at most 65535 bytes: one buffer serves every record.
  unsigned char body[65535];
  for (int i = 0; i < n; ++i) {
    if (!readFully(descriptor, two, 2)) return false;
    size_t length = size_t(bigEndian(two, 2));
    if (length == 0 || !readFully(descriptor, body, length)) return false;
    // The name ends at the first 0 byte. The search is bounded by the record's length, so a record
    // without one fails here instead of running on.
    const void* zero = memchr(body, 0, length);
    if (!zero) return false;
    size_t at = size_t(static_cast<const unsigned char*>(zero) - body);
    ChannelInfo& info = channelInfos[i];
    info.name = VtStr(reinterpret_cast<const char*>(body), int(at));
    ++at;
    uint64_t offset, stride, size, k;
    // The short circuit reads the fields in file order and stops at the first that does not fit.
    // Bytes left over behind the description are ignored.
    if (!take(body, length, &at, 8, &offset) || !take(body, length, &at, 4, &stride) ||
        !take(body, length, &at, 4, &size) || !take(body, length, &at, 1, &k) || length - at < k)
      return false;
    // Goes through 32 bits to bring back the sign: 0xffffffff becomes -1, which frameCount and
    // readFrame turn away later.
    info.size = int(int32_t(uint32_t(size)));
    info.description.clear();
    if (k > 0) {
      char* d = static_cast<char*>(malloc(k));
      if (!d) abort();
      memcpy(d, body + at, k);
      info.description.adopt(d, k);
    }
    slices[i].offset = int64_t(offset);
    slices[i].stride = int(int32_t(uint32_t(stride)));
  }
  return true;
}

int ChannelFile::frameCount(int channel) const {
  if (descriptor == -1 || channel < 0 || channel >= channelInfos.count() || channel >= slices.count())
    return 0;
  const int64_t size = channelInfos[channel].size;
  const SliceInfo& slice = slices[channel];
  struct stat st;
  if (size < 0 || slice.offset < 0 || fstat(descriptor, &st) != 0) return 0;
  const int64_t room = int64_t(st.st_size) - slice.offset - size;
  if (room < 0) return 0;
  // A stride of 0 puts every frame on the first one's bytes.
  if (slice.stride <= 0) return INT_MAX;
  // With offset 512, size 100, stride 200 and a file of 1000 bytes, room is 388 and 388 / 200 + 1
  // = 2; frame 2 would need bytes up to 1012.
  return int(std::min<int64_t>(INT_MAX, room / slice.stride + 1));
}

bool ChannelFile::readFrame(int channel, int frame, VtByteBuffer& data) {
  if (descriptor == -1) {
    fprintf(stderr, "Channel file '%s' is not open\n", path.chars());
    return false;
  }
  if (channel < 0 || channel >= channelInfos.count() || channel >= slices.count()) {
    fprintf(stderr, "Invalid channel index %d\n", channel);
    return false;
  }
  if (frame < 0) {
    fprintf(stderr, "Invalid frame index %d\n", frame);
    return false;
  }
  const int64_t size = channelInfos[channel].size;
  const SliceInfo& slice = slices[channel];
  if (size < 0 || size > kMaxFrameSize) {
    fprintf(stderr, "Invalid frame size %lld for channel %d\n", (long long)size, channel);
    return false;
  }
  int64_t position;
  int64_t end;
  // frame * stride cannot overflow in 64 bits, as both factors are ints; the two sums can, so they
  // are checked. A negative stride can lead to a position before the file's start, hence the test
  // in between.
  if (slice.offset < 0 || __builtin_add_overflow(slice.offset, int64_t(frame) * slice.stride, &position) ||
      position < 0 || __builtin_add_overflow(position, size, &end)) {
    fprintf(stderr, "Invalid position of frame %d of channel %d\n", frame, channel);
    return false;
  }
  struct stat st;
  if (fstat(descriptor, &st) != 0 || end > int64_t(st.st_size)) {
    fprintf(stderr, "Frame %d of channel %d lies beyond the end of the file\n", frame, channel);
    return false;
  }
  // The seek moves the descriptor's one file position, so calls on the same object must not
  // overlap.
  if (lseek(descriptor, off_t(position), SEEK_SET) != off_t(position)) return false;
  // malloc(0) may return null, which the next line would take for a lack of memory, so at least
  // one byte is requested.
  char* buffer = static_cast<char*>(malloc(size_t(size > 0 ? size : 1)));
  if (!buffer) abort();
  // data owns the buffer from here on, so a read that fails below leaks nothing but leaves data
  // with incomplete contents.
  data.adopt(buffer, size_t(size));
  return readFully(descriptor, buffer, size_t(size));
}

// Works in two passes: the first checks each channel and adds up the sizes, because the stride and
// the start of the data must be known before the second can write a record.
bool ChannelFile::layOut(const VtArray<ChannelInfo>& infos, std::string& header, Array<SliceInfo>& layout) {
  const int n = infos.count();
  const size_t magicLength = strlen(kMagic);
  if (n > 65535) {
    fprintf(stderr, "Too many channels for a channel file: %d\n", n);
    return false;
  }
  int64_t stride = 0;
  // The 9 is two line feeds, the five characters of kVersion and the two-byte count. The 18 below
  // is the name's 0 byte, offset (8), stride (4), size (4) and description length (1). Both must
  // follow a change of the format.
  size_t headerLength = magicLength + 9;
  for (int i = 0; i < n; ++i) {
    const ChannelInfo& info = infos[i];
    size_t k = info.description.size();
    size_t body = size_t(info.name.length()) + 18 + k;
    if (memchr(info.name.chars(), 0, size_t(info.name.length()))) {
      fprintf(stderr, "Name of channel %d holds a 0 byte\n", i);
      return false;
    }
    if (k > 255) {
      fprintf(stderr, "Description of channel '%s' is longer than 255 bytes\n", info.name.chars());
      return false;
    }
    if (body > 65535) {
      fprintf(stderr, "Record of channel '%s' is longer than 65535 bytes\n", info.name.chars());
      return false;
    }
    if (info.size < 0) {
      fprintf(stderr, "Invalid frame size %d of channel '%s'\n", info.size, info.name.chars());
      return false;
    }
    stride += info.size;
    // Tested inside the loop, so the sum stays small and int(stride) further down loses nothing.
    if (stride > INT_MAX) {
      fprintf(stderr, "Frame sizes of the channels exceed a channel file's stride\n");
      return false;
    }
    headerLength += 2 + body;
  }

  header.clear();
  header.reserve(headerLength);
  header += kMagic;
  header += '\n';
  header += kVersion;
  header += '\n';
  putBigEndian(header, uint64_t(n), 2);
  // Rounds up to a multiple of 512. One channel "cam1" with a 6-byte description gives a header of
  // 25 + 9 + 2 + 28 = 64 bytes, so the data starts at 512.
  const int64_t dataStart = int64_t((headerLength + 511) / 512 * 512);
  layout.setCount(n);
  int64_t offset = dataStart;
  for (int i = 0; i < n; ++i) {
    const ChannelInfo& info = infos[i];
    size_t k = info.description.size();
    putBigEndian(header, uint64_t(info.name.length()) + 18 + k, 2);
    header.append(info.name.chars(), size_t(info.name.length()));
    header += '\0';
    putBigEndian(header, uint64_t(offset), 8);
    putBigEndian(header, uint64_t(uint32_t(stride)), 4);
    putBigEndian(header, uint64_t(uint32_t(info.size)), 4);
    putBigEndian(header, k, 1);
    if (k > 0) header.append(info.description.start, k);
    // Channels share the stride and differ in offset: sizes 300 and 100 with data from 512 give
    // stride 400 and offsets 512 and 812, so frame 1 of the second channel lies at 1212.
    layout[i] = SliceInfo{offset, int(stride)};
    offset += info.size;
  }
  return true;
}

bool ChannelFile::create(const VtArray<ChannelInfo>& infos) {
  std::string header;
  Array<SliceInfo> layout;
  // Done before the old descriptor is closed, so channels that do not fit leave an open file as it
  // was.
  if (!layOut(infos, header, layout)) return false;

  if (descriptor != -1) close();
  forget();
  int fd = ::open(path.chars(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    fprintf(stderr, "Couldn't create %s\n", path.chars());
    return false;
  }
  descriptor = fd;

  ssize_t written = pwrite(descriptor, header.data(), header.size(), 0);
  if (written != ssize_t(header.size())) {
    fprintf(stderr, "Error writing to file\n");
    fprintf(stderr, "Error writing header for %s\n", path.chars());
    close();
    forget();
    return false;
  }
  slices = layout;
  channelInfos = infos;
  rebuildChannels();
  return true;
}

bool ChannelFile::writeFile(const VtStr& path, const VtArray<ChannelInfo>& infos, int frameCount,
                            const FrameSource& frameOf) {
  std::string header;
  Array<SliceInfo> layout;
  if (frameCount < 0 || !layOut(infos, header, layout)) {
    VtReportError("Cannot lay out the channel file '%s'.", path.chars());
    return false;
  }
  // Without channels the layout is empty and has no first offset; the padding then comes out
  // empty.
  const int64_t dataStart = infos.count() > 0 ? layout[0].offset : int64_t(header.size());
  return VtSaveDocument(path, std::ios::out | std::ios::binary, "Could not open '%s'.",
                        "Error writing file '%s'.", [&](std::ostream& out) {
                          out.write(header.data(), std::streamsize(header.size()));
                          const std::string padding(size_t(dataStart) - header.size(), '\0');
                          out.write(padding.data(), std::streamsize(padding.size()));
                          std::string frame;
                          for (int f = 0; f < frameCount && out; ++f)
                            for (int c = 0; c < infos.count(); ++c) {
                              frame.clear();
                              if (!frameOf(f, c, frame)) return false;
                              // The offsets in the header rest on exact sizes; one byte too few
                              // would shift all later frames.
                              if (frame.size() != size_t(infos[c].size)) {
                                VtReportError("Frame %d of channel '%s' holds %zu bytes instead of %d.", f,
                                              infos[c].name.chars(), frame.size(), infos[c].size);
                                return false;
                              }
                              out.write(frame.data(), std::streamsize(frame.size()));
                            }
                          return bool(out);
                        });
}
