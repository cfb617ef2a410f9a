/*
 * Builds a movie frame by frame through libquicktime, with the state shared in one Impl. The
 * constructor checks the target, opens the temporary file and sets up the video track. Pictures
 * then go through VgEncodeJPEG to writeCompressedFrame, while sound goes through an in-memory WAVE
 * file whose sample bytes are handed to the library. Failed writes set a flag that is not cleared
 * again, and close goes by it to rename or delete the temporary file. The destructor drops the
 * result of close, so a caller who needs it must call close first.
 */
#include "media/VgMovieWriter.h"

#include <lqt/lqt.h>
#include <lqt/lqt_codecinfo.h>
#include <lqt/quicktime.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/VgImageFile.h"
#include "media/VgTempFile.h"
#include "media/VtAudioSamples.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// Puts the value together low byte first, so neither the host's byte order nor the alignment of p
// matters: 10 00 00 00 gives 16. Four bytes must be readable at p.
uint32_t le32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

// The sample bytes of a RIFF WAVE image: the "data" chunk, wherever the
// header's other chunks put it.
bool waveData(const VtByteBuffer& wave, const char*& data, size_t& bytes) {
  const size_t n = wave.size();
  if (n < 12 || std::memcmp(wave.start, "RIFF", 4) != 0 || std::memcmp(wave.start + 8, "WAVE", 4) != 0)
    return false;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint32_t size = le32(wave.start + pos + 4);
    if (std::memcmp(wave.start + pos, "data", 4) == 0) {
      data = wave.start + pos + 8;
      // A chunk size beyond the end of the buffer is cut to the bytes present, so the caller does
      // not read past them.
      bytes = std::min<size_t>(size, n - pos - 8);
      return true;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: from 12, a 16-byte
    // chunk leads to 36 and a 5-byte one to 26.
    pos += 8 + size_t(size) + (size & 1);
  }
  return false;
}

}  // namespace

struct VgMovieWriter::Impl {
  quicktime_t* movie = nullptr;
  // Both stay 0 until the video track is set, which keeps writeFrame from encoding for a movie
  // without one.
  int width = 0, height = 0;
  int videoTrack = 0;
  int quality = 0;
  // Becomes 0 when sound is refused; hasAudio and writeAudio go by it.
  int channels = 0;
  long sampleRate = 0;
  int bytesPerSample = 0;
  // The sound track is declared with the first samples: a declared track
  // that never gets a chunk is written with a sample-to-chunk entry but no
  // chunk offset, which other programs refuse along with the whole movie.
  bool soundDeclared = false;
  std::string target;  // the movie's path, absolute
  std::string temp;    // where it is written until it is complete
  bool failed = false;
  bool closed = false;

  // The warning of a sound track that cannot be made; the movie has none.
  void refuseSound();
  bool declareSound();
};

VgMovieWriter::VgMovieWriter(const char* path, int width, int height, int quality, int channels,
                             float frameRate, long sampleRate, int bytesPerSample)
    : d_(new Impl) {
  d_->quality = quality;
  d_->channels = channels;
  d_->sampleRate = sampleRate;
  d_->bytesPerSample = bytesPerSample;
  const char* p = path ? path : "";
  if (!VtCheckWritable(VtStr(p))) {
    d_->failed = true;
    return;
  }
  d_->target = VtAbsolutePath(VtStr(p)).chars();
  d_->temp = VgMakeTempBeside(d_->target);
  d_->movie = d_->temp.empty() ? nullptr : quicktime_open(d_->temp.c_str(), 0, 1);
  if (!d_->movie) {
    VtReportError("Couldn't create %s.", p);
    if (!d_->temp.empty()) unlink(d_->temp.c_str());
    d_->temp.clear();
    d_->failed = true;
    return;
  }
  char jpeg[] = "jpeg";
  // A failure from here on leaves the movie open and temp set; close then ends the one and deletes
  // the other.
  if (quicktime_set_video(d_->movie, 1, width, height, double(frameRate), jpeg) != 0) {
    VtReportError("Couldn't set video params.");
    d_->failed = true;
    return;
  }
  d_->width = width;
  d_->height = height;
  if (channels <= 0) return;
  // Whether the track can be made is known now; it is made when sound comes.
  char compressor[] = "sowt";
  // Copies four characters, so the array keeps its terminating null.
  if (bytesPerSample == 1) std::memcpy(compressor, "raw ", 4);
  lqt_codec_info_t** encoders = lqt_find_audio_codec(compressor, 1);
  const bool canEncode = encoders && encoders[0];
  if (encoders) lqt_destroy_codec_info(encoders);
  if (!canEncode) d_->refuseSound();
}

void VgMovieWriter::Impl::refuseSound() {
  // Reported before channels is cleared, since the text prints it. failed stays unset, so the
  // movie can still be completed with pictures alone.
  VtReportWarning("Cannot set audio compressor WAVE (%d channels, %d bits, %d Hz).", channels,
                  bytesPerSample * 8, int(sampleRate));
  channels = 0;
}

bool VgMovieWriter::Impl::declareSound() {
  if (soundDeclared) return true;
  char raw[] = "raw ", sowt[] = "sowt";
  // Success is 1 here, but 0 for the other library calls that set up or write a track.
  if (quicktime_set_audio(movie, channels, sampleRate, bytesPerSample * 8,
                          bytesPerSample == 1 ? raw : sowt) != 1) {
    refuseSound();
    return false;
  }
  soundDeclared = true;
  return true;
}

VgMovieWriter::~VgMovieWriter() {
  close();
  delete d_;
}

bool VgMovieWriter::hasAudio() const { return d_->channels > 0; }

// Unusable arguments return false without setting failed; a failed append sets it and so spoils
// the whole movie.
bool VgMovieWriter::writeCompressedFrame(const unsigned char* data, int length) {
  if (!d_->movie || d_->closed || !data || length <= 0) return false;
  if (quicktime_write_frame(d_->movie, const_cast<uint8_t*>(data), length, d_->videoTrack) != 0) {
    d_->failed = true;
    return false;
  }
  return true;
}

bool VgMovieWriter::writeFrame(const uint32_t* pixels) {
  unsigned char* data = nullptr;
  size_t length = 0;
  // Judged by the encoder's own result: an older pending error does not
  // skip the frame.
  if (d_->movie && !d_->closed && d_->width > 0)
    VgEncodeJPEG(pixels, d_->width, d_->height, d_->quality, &data, &length);
  // data is still null when encoding failed or was skipped. The length is bounded before it is
  // narrowed to int.
  const bool ok = data && length > 0 && length < 0x7fffffff && writeCompressedFrame(data, int(length));
  VgFreeEncoded(&data);
  if (!ok) {
    d_->failed = true;
    VtReportError("Unable to write image.");
  }
  return ok;
}

bool VgMovieWriter::writeAudio(const VtAudioSamples& samples) {
  if (!d_->movie || d_->closed || d_->channels <= 0) return false;
  // An empty batch succeeds before declareSound, so it cannot leave a track without a chunk.
  if (samples.frameCount() <= 0) return true;
  if (!d_->declareSound()) return false;
  VtByteBuffer wave;
  bool ok;
  {
    VtAudioSampleWriter writer;
    ok = writer.createMemory(wave, int(d_->sampleRate), d_->bytesPerSample, d_->channels);
    if (ok) {
      std::vector<unsigned char> frames(size_t(samples.totalBytes()));
      samples.copyFrames(frames.data(), samples.frameCount(), 0);
      ok = writer.writeFrames(frames.data(), samples.frameCount()) == samples.frameCount();
      // close comes first in the expression so that it runs even after a short write.
      ok = writer.close() && ok;
    }
  }
  const char* data = nullptr;
  size_t bytes = 0;
  ok = ok && waveData(wave, data, bytes);
  const size_t frameBytes = size_t(d_->bytesPerSample) * size_t(d_->channels);
  // Counts whole frames only: 16-bit stereo takes 4 bytes a frame, so 4098 bytes give 1024.
  const long frames = frameBytes ? long(bytes / frameBytes) : 0;
  ok = ok &&
       quicktime_write_audio(d_->movie, reinterpret_cast<uint8_t*>(const_cast<char*>(data)), frames, 0) == 0;
  if (!ok) {
    d_->failed = true;
    VtReportError("Unable to write sound.");
  }
  return ok;
}

bool VgMovieWriter::close() {
  if (d_->closed) return !d_->failed;
  d_->closed = true;
  // The library finishes the file here, so this must come before the rename, and its failure
  // prevents it.
  if (d_->movie && quicktime_close(d_->movie) != 0) d_->failed = true;
  d_->movie = nullptr;
  // Empty here only when the constructor created no file, so there is nothing to rename or delete.
  if (d_->temp.empty()) return false;
  if (!d_->failed && rename(d_->temp.c_str(), d_->target.c_str()) != 0) d_->failed = true;
  if (d_->failed) {
    unlink(d_->temp.c_str());
    VtReportError("Couldn't write %s.", d_->target.c_str());
  }
  d_->temp.clear();
  return !d_->failed;
}
