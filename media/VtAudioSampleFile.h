#pragma once
// Audio sample files through the Audio File Library: WAVE, AIFF and the
// other formats it reads, from a path or from bytes in memory, with the
// Broadcast Wave "bext" chunk of files on disk; WAVE or AIFF files and WAVE
// images in memory written. Samples are interleaved, host byte order,
// signed, of 1, 2 or 4 bytes (24-bit files widen to 4).
#include <cstddef>
#include <cstdint>

#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"

class VtExceptionHandler;
struct _AFvirtualfile;
struct _AFfilehandle;

// The contents of a "bext" chunk; all zero when none was read.
struct VtBextInfo {
  char description[256];
  char originator[32];
  char originatorReference[32];
  char originationDate[10];
  char originationTime[8];
  uint32_t timeReferenceLow;  // samples since midnight, low word first
  uint32_t timeReferenceHigh;
  uint16_t version;
  uint8_t umid[64];
  uint8_t reserved[190];
  int codingHistoryLength;  // characters up to and including a final CR
  char codingHistory[2048];

  uint64_t timeReference() const { return uint64_t(timeReferenceHigh) << 32 | timeReferenceLow; }
  // Adds the count, sign-extended, to the time reference (wrapping).
  void advanceTimeReference(int sampleFrames);
  // The timecode at timeReference / sampleRate + offsetSeconds; false for a
  // negative offset.
  bool timecode(VtTimecode* out, double sampleRate, bool dropFrame, double offsetSeconds,
                float timecodeRate) const;
};

// The state of a reader; the four memory operations are the virtual file's
// length, seek, tell and destroy over the reader's own copy of the bytes.
struct VtAudioSampleReader_LocalData {
  int bytesPerSample = 0;
  int frameCount = 0;
  int channels = 0;
  double rate = 0;
  bool hasBext = false;
  VtBextInfo bext{};
  _AFvirtualfile* virtualFile = nullptr;
  VtByteBuffer buffer;
  char* position = nullptr;  // null: the start, nothing read yet
  _AFfilehandle* handle = nullptr;

  bool isOpen() const { return handle != nullptr; }
  static int64_t memoryLength(_AFvirtualfile* file);
  // The new offset, or -1 (the position unchanged) for a target outside the
  // bytes; relative counts from the position.
  static int64_t memorySeek(_AFvirtualfile* file, int64_t offset, int relative);
  static int64_t memoryTell(_AFvirtualfile* file);
  static void memoryDestroy(_AFvirtualfile* file);
  static ptrdiff_t memoryRead(_AFvirtualfile* file, void* data, size_t bytes);
};

// The state of a writer; the memory operations work on the caller's buffer.
struct VtAudioSampleWriter_LocalData {
  _AFfilehandle* handle = nullptr;
  _AFvirtualfile* virtualFile = nullptr;
  VtByteBuffer* target = nullptr;  // not owned
  char* position = nullptr;        // null: the start, nothing written yet
  int bytesPerSample = 0;
  int channels = 0;

  bool isOpen() const { return handle != nullptr; }
  static int64_t memoryLength(_AFvirtualfile* file);
  static int64_t memorySeek(_AFvirtualfile* file, int64_t offset, int relative);
  static int64_t memoryTell(_AFvirtualfile* file);
  static void memoryDestroy(_AFvirtualfile* file);
  static ptrdiff_t memoryWrite(_AFvirtualfile* file, const void* data, size_t bytes);
};

class VtAudioSampleReader {
 public:
  VtAudioSampleReader() = default;
  ~VtAudioSampleReader();
  VtAudioSampleReader(const VtAudioSampleReader&) = delete;
  VtAudioSampleReader& operator=(const VtAudioSampleReader&) = delete;

  // A file on disk, its "bext" chunk looked for first; messages on handler.
  bool readFile(const VtStr& path, VtExceptionHandler& handler);
  // Bytes in memory (copied; below 2^31 bytes); messages on the global chain.
  bool readMemory(const void* bytes, size_t length);

  int bytesPerSample() const { return d_.bytesPerSample; }
  int frameCount() const { return d_.frameCount; }
  int channels() const { return d_.channels; }
  int rate() const { return d_.rate > 0 && d_.rate < 2147483647.0 ? int(d_.rate) : 0; }
  bool hasBext() const { return d_.hasBext; }
  void copyBext(VtBextInfo& out) const { out = d_.bext; }
  // The bytes the source holds (the file's size or the copy's).
  int64_t sourceBytes() const { return sourceBytes_; }
  bool isOpen() const { return d_.isOpen(); }

  int readFrames(void* buffer, int frames);
  void close();

 private:
  bool readFormat(VtExceptionHandler& handler);
  // Opens the library on a private copy of the bytes.
  bool openMemory(const void* bytes, size_t length, VtExceptionHandler& handler);
  void scanBext(const VtStr& path, VtExceptionHandler& handler);
  VtAudioSampleReader_LocalData d_;
  int64_t sourceBytes_ = 0;
};

class VtAudioSampleWriter {
 public:
  VtAudioSampleWriter() = default;
  ~VtAudioSampleWriter();
  VtAudioSampleWriter(const VtAudioSampleWriter&) = delete;
  VtAudioSampleWriter& operator=(const VtAudioSampleWriter&) = delete;

  // WAVE for ".wav", AIFF for ".aiff" (any case).
  bool createFile(const VtStr& path, int rate, int bytesPerSample, int channels);
  // A WAVE image in the caller's buffer.
  bool createMemory(VtByteBuffer& target, int rate, int bytesPerSample, int channels);
  int writeFrames(const void* buffer, int frames);
  void sync();
  // False with "Error closing file." when the library could not finish.
  bool close();
  bool isOpen() const { return d_.isOpen(); }

 private:
  VtAudioSampleWriter_LocalData d_;
};
