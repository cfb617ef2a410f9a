/*
 * Reads sampled sound from a path or from memory through the Audio File Library, and writes it to
 * a file or a growing buffer. A reader given a path first scans it for a bext chunk, then loads
 * the whole file and follows the same route as bytes in memory: copy them, fit the chunk sizes,
 * open a virtual file over the copy, take the format. The library's callbacks find their buffer
 * and position through the closure, which points at d_, so the object must stay where it is while
 * a handle is open. A writer is created, fed frames and closed.
 */
#include "media/VtAudioSampleFile.h"

#include <af_vfs.h>
#include <audiofile.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// Where the library's own messages go while one of our calls runs.
VtExceptionHandler* libraryTarget = nullptr;

void pushLibraryMessage(long, const char* text) {
  if (libraryTarget) libraryTarget->addError(VtStr(text ? text : ""));
}

// Sends the library's messages to one handler for the length of a scope. The old target and the
// old error handler are both put back, so scopes may nest; both are process-wide, so two threads
// must not hold one at once.
class LibraryMessagesTo {
 public:
  explicit LibraryMessagesTo(VtExceptionHandler& handler) : saved_(libraryTarget) {
    libraryTarget = &handler;
    previous_ = afSetErrorHandler(pushLibraryMessage);
  }
  ~LibraryMessagesTo() {
    afSetErrorHandler(previous_);
    libraryTarget = saved_;
  }

 private:
  VtExceptionHandler* saved_;
  AFerrfunc previous_;
};

// Walks from the newest entry back to the mark, so errors that were on the handler before a call
// do not fail that call. Warnings do not count, and a null mark searches the whole chain.
bool errorSince(const VtExceptionHandler& handler, const VtExceptionHandler::Entry* mark) {
  for (const VtExceptionHandler::Entry* e = handler.newestEntry(); e && e != mark; e = e->next())
    if (e->isError()) return true;
  return false;
}

// The seek rules of both memory files over a buffer and a position.
int64_t seekIn(const VtByteBuffer& buffer, char*& position, int64_t offset, int relative) {
  if (!buffer.start) {
    if (offset != 0) return -1;
    return 0;
  }
  const int64_t length = int64_t(buffer.size());
  const int64_t base = relative && position ? int64_t(position - buffer.start) : 0;
  const int64_t target = base + offset;
  // The end itself is a valid target: in 100 bytes, a relative seek of 60 from position 40 lands
  // on 100, while 61 gives -1.
  if (target < 0 || target > length) return -1;
  position = buffer.start + target;
  return target;
}

int64_t tellIn(const VtByteBuffer& buffer, const char* position) {
  return buffer.start && position ? int64_t(position - buffer.start) : 0;
}

// The size passes through a signed 32-bit value, so it is right below 2^31 bytes, the bound that
// openMemory and memoryWrite check.
int64_t lengthOf(const VtByteBuffer& buffer) { return buffer.start ? int64_t(int32_t(buffer.size())) : 0; }

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

AFfilesetup newSetup(int fileFormat, int rate, int bytesPerSample, int channels) {
  AFfilesetup setup = afNewFileSetup();
  afInitRate(setup, AF_DEFAULT_TRACK, double(rate));
  afInitFileFormat(setup, fileFormat);
  // 8-bit WAVE samples are unsigned; AIFF stores every width signed.
  const bool unsignedBytes = bytesPerSample == 1 && fileFormat == AF_FILE_WAVE;
  afInitSampleFormat(setup, AF_DEFAULT_TRACK, unsignedBytes ? AF_SAMPFMT_UNSIGNED : AF_SAMPFMT_TWOSCOMP,
                     8 * bytesPerSample);
  afInitChannels(setup, AF_DEFAULT_TRACK, channels);
  return setup;
}

int hostByteOrder() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first ? AF_BYTEORDER_LITTLEENDIAN : AF_BYTEORDER_BIGENDIAN;
}

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put32(unsigned char* p, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (bigEndian ? 8 * (3 - i) : 8 * i));
}

// The chunk sizes of a RIFF or FORM file as the library is shown them:
// the container and every chunk within the bytes there are (a chunk that
// runs past them is cut at their end). The library trusts these sizes; a
// lying one makes it walk gigabytes of nothing or run round in circles.
void fitChunks(unsigned char* bytes, size_t length) {
  if (length < 12) return;
  const bool riff = std::memcmp(bytes, "RIFF", 4) == 0, form = std::memcmp(bytes, "FORM", 4) == 0;
  if (!riff && !form) return;
  auto sizeAt = [&](size_t at) { return form ? be32(bytes + at) : le32(bytes + at); };
  const uint64_t declared = sizeAt(4);
  // The stored size leaves out the eight bytes of id and size. The sum is made in 64 bits, so a
  // size of 0xffffffff does not wrap. A file of 1000 bytes that declares 5000 ends at 1000 and
  // gets 992 written back.
  const uint64_t end = std::min<uint64_t>(declared + 8, length);
  put32(bytes + 4, uint32_t(end - 8), form);
  uint64_t pos = 12;
  while (pos + 8 <= end) {
    const uint64_t size = sizeAt(size_t(pos + 4));
    // A chunk at 900 with a size of 500, in a container ending at 1000, is cut to 92 bytes, and
    // the walk stops because nothing can follow it.
    if (pos + 8 + size > end) {
      put32(bytes + pos + 4, uint32_t(end - pos - 8), form);
      return;
    }
    // An odd size is followed by a pad byte, so a size of 5 moves on by 14. If the last chunk
    // lacks its pad byte, pos passes end by one and the test below leaves the container alone.
    pos += 8 + size + (size & 1);
  }
  // A chunk header cut by the container's end would still be read, from the
  // bytes after it, and a size there can wrap the library's position round
  // to an earlier chunk for ever: the container ends before that header.
  if (pos < end) put32(bytes + 4, uint32_t(pos - 8), form);
}

}  // namespace

// ---- VtBextInfo -------------------------------------------------------------------

void VtBextInfo::advanceTimeReference(int sampleFrames) {
  // Both words are added as one 64-bit number so that a carry reaches the high word: a low word of
  // 0xffffffff plus 1 becomes 0, and the high word grows by 1.
  const uint64_t sum = timeReference() + uint64_t(int64_t(sampleFrames));
  timeReferenceLow = uint32_t(sum);
  timeReferenceHigh = uint32_t(sum >> 32);
}

bool VtBextInfo::timecode(VtTimecode* out, double sampleRate, bool dropFrame, double offsetSeconds,
                          float timecodeRate) const {
  if (offsetSeconds < 0 || !(sampleRate > 0)) return false;
  const double seconds = double(timeReference()) / sampleRate + offsetSeconds;
  // A time reference of 172800000 at 48000 Hz is 3600 seconds; with an offset of 0.5 and 24 frames
  // a second the count is 86412.
  const int frames = int(std::floor(seconds * double(timecodeRate)));
  int unpacked[5];
  // The count above uses the exact rate, the split into fields the nearest whole one: 29.97 is
  // unpacked as 30.
  VtTimecodeFromFrames(unpacked, frames, int(std::lround(timecodeRate)), dropFrame);
  VtPackTimecode(unpacked, out);
  return true;
}

// ---- Memory files -------------------------------------------------------------------

int64_t VtAudioSampleReader_LocalData::memoryLength(AFvirtualfile* file) {
  return lengthOf(static_cast<VtAudioSampleReader_LocalData*>(file->closure)->buffer);
}

int64_t VtAudioSampleReader_LocalData::memorySeek(AFvirtualfile* file, int64_t offset, int relative) {
  auto* d = static_cast<VtAudioSampleReader_LocalData*>(file->closure);
  return seekIn(d->buffer, d->position, offset, relative);
}

int64_t VtAudioSampleReader_LocalData::memoryTell(AFvirtualfile* file) {
  auto* d = static_cast<VtAudioSampleReader_LocalData*>(file->closure);
  return tellIn(d->buffer, d->position);
}

void VtAudioSampleReader_LocalData::memoryDestroy(AFvirtualfile*) {}

// Gives fewer bytes than asked for near the end and 0 at the end. Here and in seekIn the position
// stays between the buffer's start and end, so left cannot wrap below zero.
ptrdiff_t VtAudioSampleReader_LocalData::memoryRead(AFvirtualfile* file, void* data, size_t bytes) {
  auto* d = static_cast<VtAudioSampleReader_LocalData*>(file->closure);
  if (!d->buffer.start) return 0;
  if (!d->position) d->position = d->buffer.start;
  const size_t left = size_t(d->buffer.end - d->position);
  const size_t n = bytes < left ? bytes : left;
  std::memcpy(data, d->position, n);
  d->position += n;
  return ptrdiff_t(n);
}

int64_t VtAudioSampleWriter_LocalData::memoryLength(AFvirtualfile* file) {
  return lengthOf(*static_cast<VtAudioSampleWriter_LocalData*>(file->closure)->target);
}

int64_t VtAudioSampleWriter_LocalData::memorySeek(AFvirtualfile* file, int64_t offset, int relative) {
  auto* d = static_cast<VtAudioSampleWriter_LocalData*>(file->closure);
  return seekIn(*d->target, d->position, offset, relative);
}

int64_t VtAudioSampleWriter_LocalData::memoryTell(AFvirtualfile* file) {
  auto* d = static_cast<VtAudioSampleWriter_LocalData*>(file->closure);
  return tellIn(*d->target, d->position);
}

void VtAudioSampleWriter_LocalData::memoryDestroy(AFvirtualfile*) {}

// Overwrites what lies under the position and grows the target when the write runs past its end.
// Overwriting in place lets the library seek back and fill in header sizes once the sound data are
// written.
ptrdiff_t VtAudioSampleWriter_LocalData::memoryWrite(AFvirtualfile* file, const void* data, size_t bytes) {
  auto* d = static_cast<VtAudioSampleWriter_LocalData*>(file->closure);
  VtByteBuffer& b = *d->target;
  if (!d->position) d->position = b.start;
  if (!b.start || d->position + bytes > b.end) {
    // Refused before anything changes, so that lengthOf can still report the size.
    if (int64_t(d->position - b.start) + int64_t(bytes) >= (int64_t(1) << 31)) return -1;
    // The copy below uses the position without setting it again, so grow has to leave it pointing
    // into the buffer's storage, even where it was null before.
    b.grow(d->position, unsigned(bytes));
  }
  std::memcpy(d->position, data, bytes);
  d->position += bytes;
  return ptrdiff_t(bytes);
}

// ---- Reader ---------------------------------------------------------------------------

VtAudioSampleReader::~VtAudioSampleReader() { close(); }

// The virtual file goes with the handle and is just forgotten here. The format fields, bext data
// and buffer stay: VtAudioSamples::load asks for rate() after closing the reader.
void VtAudioSampleReader::close() {
  if (d_.handle) afCloseFile(d_.handle);
  d_.handle = nullptr;
  d_.virtualFile = nullptr;
}

// Continues where the last read ended. The buffer must hold frames * channels * bytesPerSample
// bytes; a result below frames means that the data ran out or could not be read.
int VtAudioSampleReader::readFrames(void* buffer, int frames) {
  if (!d_.handle || frames <= 0) return 0;
  return afReadFrames(d_.handle, AF_DEFAULT_TRACK, buffer, frames);
}

// Needs an open handle. The fields are filled before they are checked, so the callers close the
// reader when this returns false.
bool VtAudioSampleReader::readFormat(VtExceptionHandler& handler) {
  d_.rate = afGetRate(d_.handle, AF_DEFAULT_TRACK);
  d_.channels = afGetChannels(d_.handle, AF_DEFAULT_TRACK);
  int format = 0, width = 0;
  afGetSampleFormat(d_.handle, AF_DEFAULT_TRACK, &format, &width);
  const AFframecount frames = afGetFrameCount(d_.handle, AF_DEFAULT_TRACK);
  d_.frameCount = frames < 0 ? 0 : frames > 0x7fffffff ? 0x7fffffff : int(frames);
  // Samples arrive signed, in the host's order.
  afSetVirtualByteOrder(d_.handle, AF_DEFAULT_TRACK, hostByteOrder());
  if (width == 24) {
    afSetVirtualSampleFormat(d_.handle, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 32);
    width = 32;
  } else if (format != AF_SAMPFMT_TWOSCOMP) {
    // Unsigned and floating-point data are converted at the same width: an unsigned 8-bit 128
    // arrives as 0, and 32-bit floats arrive as 32-bit integers.
    afSetVirtualSampleFormat(d_.handle, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, width);
  }
  if (width == 8) {
    d_.bytesPerSample = 1;
  } else if (width == 16) {
    d_.bytesPerSample = 2;
  } else if (width == 32) {
    d_.bytesPerSample = 4;
  } else {
    handler.addError("Unsupported sample width (%d bits).", width);
    handler.addError("Unable to read audio sample file.");
    return false;
  }
  if (!(d_.rate > 0) || d_.rate > 2147483647.0) {
    handler.addError("Unsupported sample rate (%g Hz).", d_.rate);
    handler.addError("Unable to read audio sample file.");
    return false;
  }
  if (d_.channels <= 0) {
    handler.addError("Unable to read audio sample file.");
    return false;
  }
  return true;
}

// Walks the RIFF chunk list on disk up to the first bext chunk. Errors reported here make readFile
// fail, while warnings let the sound load without bext data. A file that is not RIFF, such as
// AIFF, is left without a message.
void VtAudioSampleReader::scanBext(const VtStr& path, VtExceptionHandler& handler) {
  FILE* f = std::fopen(path.chars(), "rb");
  if (!f) {
    handler.addError("Unable to open \"%s\".", path.chars());
    return;
  }
  std::fseek(f, 0, SEEK_END);
  const int64_t fileSize = int64_t(std::ftell(f));
  std::fseek(f, 0, SEEK_SET);
  unsigned char word[4];
  auto finish = [&] { std::fclose(f); };
  if (std::fread(word, 1, 4, f) != 4 || std::memcmp(word, "RIFF", 4) != 0) return finish();
  if (std::fread(word, 1, 4, f) != 4) {
    handler.addError("Error reading file.");
    return finish();
  }
  // The RIFF size includes the four bytes of "WAVE"; without them, limit and position both count
  // from the first chunk.
  const int64_t limit = int64_t(le32(word)) - 4;
  if (std::fread(word, 1, 4, f) != 4 || std::memcmp(word, "WAVE", 4) != 0) {
    handler.addError("File is not a valid BWF file.");
    return finish();
  }
  // Chunks are skipped by seeking; only the bext chunk's own fields are
  // read, so no size from the file sizes an allocation.
  const size_t kBextMax = 602 + 2048 + 1;
  std::vector<unsigned char> bext(kBextMax);
  int64_t position = 0;
  while (!d_.hasBext && position + 3 < limit) {
    char id[4];
    const size_t got = std::fread(id, 1, 4, f);
    // Reading nothing at all is a quiet end, even if the RIFF size promised more; a header cut in
    // the middle is an error.
    if (got == 0) break;
    if (got < 4 || std::fread(word, 1, 4, f) != 4) {
      handler.addError("Error reading file.");
      break;
    }
    // Odd-sized chunks are followed by a pad byte (some tools leave it
    // out of the size of their "DGDA" chunk, which is then odd too).
    int64_t size = int32_t(le32(word));
    if (size > 0 && (size & 1)) size += 1;
    if (size > 0) {
      const int64_t here = int64_t(std::ftell(f));
      const bool isBext = std::memcmp(id, "bext", 4) == 0;
      // Measured against the real file size, because a seek past the end would succeed and hide
      // the missing bytes.
      bool complete = here >= 0 && here + size <= fileSize;
      size_t kept = 0;
      if (isBext && complete) {
        kept = size_t(std::min<int64_t>(size, int64_t(kBextMax)));
        complete = std::fread(bext.data(), 1, kept, f) == kept;
      }
      // Seeks from the chunk's start and not from where the read stopped, so a bext chunk longer
      // than kBextMax is still skipped to its end.
      if (complete) complete = std::fseek(f, long(here + size), SEEK_SET) == 0;
      if (!complete) {
        if (isBext) {
          handler.addWarning(
              "File %s contains an incomplete 'bext' section.  Timecode will not be available.",
              path.chars());
        } else if (std::isprint((unsigned char)id[0])) {
          handler.addWarning("File %s contains an incomplete '%c%c%c%c' chunk, ignoring.", path.chars(),
                             id[0], id[1], id[2], id[3]);
        } else {
          handler.addWarning("File %s contains an incomplete chunk, ignoring.", path.chars());
        }
        break;
      }
      if (isBext) {
        // A chunk shorter than the fixed fields fills only those it holds.
        VtBextInfo& b = d_.bext;
        b = VtBextInfo{};
        // With 300 bytes kept, the field at 288 gets 12 of its 32 bytes, the rest stay zero, and
        // later fields copy nothing.
        auto field = [&](void* out, size_t offset, size_t n) {
          if (offset < kept) std::memcpy(out, bext.data() + offset, std::min(n, kept - offset));
        };
        field(b.description, 0, 256);
        field(b.originator, 256, 32);
        field(b.originatorReference, 288, 32);
        field(b.originationDate, 320, 10);
        field(b.originationTime, 330, 8);
        unsigned char t[4] = {0, 0, 0, 0};
        field(t, 338, 4);
        b.timeReferenceLow = le32(t);
        // Cleared again, or a chunk ending at offset 342 would repeat the low word in the high
        // one.
        std::memset(t, 0, 4);
        field(t, 342, 4);
        b.timeReferenceHigh = le32(t);
        unsigned char v[2] = {0, 0};
        field(v, 346, 2);
        b.version = uint16_t(v[0] | v[1] << 8);
        field(b.umid, 348, 64);
        field(b.reserved, 412, 190);
        // The history stops at the first CR LF, whose LF is stored but not counted: "A=PCM" with
        // CR LF stores 7 characters and counts 6.
        int stored = 0, counted = 0;
        for (size_t i = 602; i < kept && stored < 2048; ++i) {
          const char c = char(bext[i]);
          b.codingHistory[stored++] = c;
          if (c == '\n' && stored > 1 && b.codingHistory[stored - 2] == '\r') break;
          ++counted;
        }
        b.codingHistoryLength = counted;
        d_.hasBext = true;
      }
    }
    position += size + 8;
  }
  finish();
}

bool VtAudioSampleReader::readFile(const VtStr& path, VtExceptionHandler& handler) {
  close();
  d_.hasBext = false;
  d_.bext = VtBextInfo{};
  const VtExceptionHandler::Entry* mark = handler.newestEntry();
  if (!VtCheckReadable(path, handler)) return false;
  scanBext(path, handler);
  if (errorSince(handler, mark)) return false;
  // The library reads the file from memory, where its chunk sizes can be
  // made to fit the bytes there are.
  VtByteBuffer bytes;
  const int64_t size = VtFileSize(path.chars());
  const bool loaded = size < (int64_t(1) << 31) && VtReadFileBytes(bytes, path.chars());
  // The library can report an error and still return a handle; that counts as a failure too.
  if (!loaded || !openMemory(bytes.start, bytes.size(), handler) || errorSince(handler, mark)) {
    close();
    handler.addError("Unable to open audio sample file.");
    return false;
  }
  if (!readFormat(handler)) {
    close();
    return false;
  }
  return true;
}

bool VtAudioSampleReader::openMemory(const void* bytes, size_t length, VtExceptionHandler& handler) {
  // An open handle reads from the buffer, so it has to be closed before the buffer is cleared.
  close();
  d_.buffer.clear();
  d_.position = nullptr;
  if (length >= (size_t(1) << 31) || !bytes) return false;
  char* pos = nullptr;
  d_.buffer.grow(pos, unsigned(length));
  if (length) std::memcpy(d_.buffer.start, bytes, length);
  fitChunks(reinterpret_cast<unsigned char*>(d_.buffer.start), length);
  // VtAudioSamples::load uses this count to limit the memory that the decoded sound may take.
  sourceBytes_ = int64_t(length);
  AFvirtualfile* vf = af_virtual_file_new();
  vf->closure = &d_;
  vf->read = VtAudioSampleReader_LocalData::memoryRead;
  vf->length = VtAudioSampleReader_LocalData::memoryLength;
  vf->seek = VtAudioSampleReader_LocalData::memorySeek;
  vf->tell = VtAudioSampleReader_LocalData::memoryTell;
  vf->destroy = VtAudioSampleReader_LocalData::memoryDestroy;
  vf->write = nullptr;
  d_.virtualFile = vf;
  {
    LibraryMessagesTo messages(handler);
    d_.handle = afOpenVirtualFile(vf, "r", nullptr);
  }
  // The library releases the virtual file when the open fails.
  if (!d_.handle) d_.virtualFile = nullptr;
  return d_.handle != nullptr;
}

bool VtAudioSampleReader::readMemory(const void* bytes, size_t length) {
  VtExceptionHandler& handler = VtGlobalExceptionHandler();
  close();
  d_.hasBext = false;
  d_.bext = VtBextInfo{};
  const VtExceptionHandler::Entry* mark = handler.newestEntry();
  if (!openMemory(bytes, length, handler) || errorSince(handler, mark)) {
    close();
    handler.addError("Unable to setup audio data for decoding.");
    return false;
  }
  if (!readFormat(handler)) {
    close();
    return false;
  }
  return true;
}

// ---- Writer ---------------------------------------------------------------------------

VtAudioSampleWriter::~VtAudioSampleWriter() {
  // The result is dropped here, so a caller who must know whether the output was finished calls
  // close() first. The target of a memory writer must still exist, as closing may write to it.
  if (d_.handle) afCloseFile(d_.handle);
  d_ = VtAudioSampleWriter_LocalData();
}

bool VtAudioSampleWriter::createFile(const VtStr& path, int rate, int bytesPerSample, int channels) {
  VtStr ext;
  VtSplitPath(path, nullptr, nullptr, &ext);
  const char* e = ext.isNull() ? "" : ext.chars();
  int format;
  if (strcasecmp(e, "wav") == 0) {
    format = AF_FILE_WAVE;
  } else if (strcasecmp(e, "aiff") == 0) {
    format = AF_FILE_AIFF;
  } else {
    VtReportError("Unknown file format: .%s", e);
    return false;
  }
  AFfilesetup setup = newSetup(format, rate, bytesPerSample, channels);
  // The library's own messages end in this local handler, so the caller sees the one report below.
  VtExceptionHandler ignored;
  {
    LibraryMessagesTo messages(ignored);
    d_.handle = afOpenFile(path.chars(), "w", setup);
  }
  afFreeFileSetup(setup);
  if (!d_.handle) {
    VtReportError("Couldn't create file.");
    return false;
  }
  afSetVirtualByteOrder(d_.handle, AF_DEFAULT_TRACK, hostByteOrder());
  // Callers hand over signed 8-bit samples; in a WAVE file the library then stores -128 as 0 and 0
  // as 128.
  if (bytesPerSample == 1) afSetVirtualSampleFormat(d_.handle, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 8);
  d_.bytesPerSample = bytesPerSample;
  d_.channels = channels;
  return true;
}

// Writing starts at the target's first byte. The writer keeps a pointer to the target, and the
// image is complete once close() has succeeded.
bool VtAudioSampleWriter::createMemory(VtByteBuffer& target, int rate, int bytesPerSample, int channels) {
  AFvirtualfile* vf = af_virtual_file_new();
  d_.target = &target;
  d_.position = nullptr;
  vf->closure = &d_;
  vf->read = nullptr;
  vf->write = VtAudioSampleWriter_LocalData::memoryWrite;
  vf->length = VtAudioSampleWriter_LocalData::memoryLength;
  vf->seek = VtAudioSampleWriter_LocalData::memorySeek;
  vf->tell = VtAudioSampleWriter_LocalData::memoryTell;
  vf->destroy = VtAudioSampleWriter_LocalData::memoryDestroy;
  d_.virtualFile = vf;
  AFfilesetup setup = newSetup(AF_FILE_WAVE, rate, bytesPerSample, channels);
  VtExceptionHandler ignored;
  {
    LibraryMessagesTo messages(ignored);
    d_.handle = afOpenVirtualFile(vf, "w", setup);
  }
  afFreeFileSetup(setup);
  if (!d_.handle) {
    d_.virtualFile = nullptr;
    VtReportError("Couldn't create file.");
    return false;
  }
  afSetVirtualByteOrder(d_.handle, AF_DEFAULT_TRACK, hostByteOrder());
  if (bytesPerSample == 1) afSetVirtualSampleFormat(d_.handle, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 8);
  d_.bytesPerSample = bytesPerSample;
  d_.channels = channels;
  return true;
}

// Appends to the frames already written. A result below frames means failure, so callers compare
// the two.
int VtAudioSampleWriter::writeFrames(const void* buffer, int frames) {
  if (!d_.handle || frames <= 0) return 0;
  return afWriteFrames(d_.handle, AF_DEFAULT_TRACK, buffer, frames);
}

void VtAudioSampleWriter::sync() {
  if (d_.handle) afSyncFile(d_.handle);
}

bool VtAudioSampleWriter::close() {
  if (!d_.handle) return true;
  const int r = afCloseFile(d_.handle);
  // Cleared even when closing failed, so the destructor does not close the same handle twice.
  d_.handle = nullptr;
  d_.virtualFile = nullptr;
  if (r != 0) {
    VtReportError("Error closing file.");
    return false;
  }
  return true;
}
