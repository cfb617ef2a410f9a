/*
 * Reads Motion JPEG QuickTime movies: libquicktime finds the tracks and hands out compressed
 * frames, FFmpeg decodes them, and the scaler turns them into bottom-up pixel words. The
 * constructor checks the file, opens it, prepares the decoder and optionally loads the whole sound
 * track as a WAVE image in memory. Later, setFrame only records a frame number; image() does the
 * fetching, decoding and converting on demand. Cached frame numbers in Impl tell which stages are
 * already done for the current frame. A failed open leaves an object without a movie, whose
 * image() returns null.
 */
#include "media/VgVideoFile.h"

#include <lqt/lqt.h>
#include <lqt/lqt_codecinfo.h>
#include <lqt/quicktime.h>
#include <strings.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/VgQuickTimeCheck.h"
#include "media/VtAudioSamples.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// A decoded picture larger than this is refused before pixels grow.
const int64_t kMaxPixels = int64_t(1) << 28;

// Shifts the bytes out lowest first, so the result does not depend on the host's byte order: 36
// becomes 24 00 00 00 in hex.
std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }

// Only libquicktime's errors are shown; it warns about every track it has
// no decoder for.
void libraryLog(lqt_log_level_t level, const char* domain, const char* message, void*) {
  if (level == LQT_LOG_ERROR) std::fprintf(stderr, "[%s] %s\n", domain ? domain : "", message ? message : "");
}

// libquicktime decodes the first frame of every video track itself when it
// opens a movie, with decoders that trust the frame (a lying field offset or
// size corrupts their memory). This program decodes frames with FFmpeg
// only, so libquicktime's video codecs are left to encoding.
void keepVideoDecodersOut() {
  static std::once_flag once;
  // The registry is shared by the whole process, so it is changed once, even with several threads
  // opening movies. This has to happen before a movie is opened, since opening is what would run
  // the decoders.
  std::call_once(once, [] {
    lqt_set_log_callback(libraryLog, nullptr);
    lqt_registry_init();
    const int n = lqt_get_num_video_codecs();
    for (int i = 0; i < n; ++i) {
      lqt_codec_info_t* info = const_cast<lqt_codec_info_t*>(lqt_get_video_codec_info(i));
      if (info && info->direction == LQT_DIRECTION_BOTH) info->direction = LQT_DIRECTION_ENCODE;
    }
  });
}

}  // namespace

// All state of one open movie. Frame numbers in here count from 0, while the public setFrame and
// frameRange count from 1.
struct VgVideoFile::Impl {
  VtStr path;
  bool loadAudio = false;
  quicktime_t* movie = nullptr;
  int videoTrack = 0, audioTrack = 0;
  int width = 0, height = 0;
  // Stays -1 until setFrame is called. It then equals convertedFrame, so image() returns null at
  // once without touching the movie.
  int currentFrame = -1;
  int frameCount = 0;
  float frameRate = 0;
  // The frame the library's next read will deliver. Playing forward keeps it equal to
  // currentFrame, which saves a seek for each frame.
  int readPosition = 0;
  // The frame that pixels holds, set only after a complete conversion, so a failed frame is tried
  // again on the next image() call.
  int convertedFrame = -1;
  std::vector<uint32_t> pixels;
  uint8_t* pictureData[4] = {nullptr, nullptr, nullptr, nullptr};
  int pictureLines[4] = {0, 0, 0, 0};
  AVCodecContext* decoder = nullptr;
  VtAudioSamples* audio = nullptr;
  int compressedFrame = -1;
  int compressedSize = 0;
  std::vector<uint8_t> compressed;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int64_t fileSize = 0;

  // Also runs after an open that stopped halfway: the FFmpeg free functions accept null pointers.
  // The packet merely borrows the bytes of compressed, so freeing it does not free them.
  ~Impl() {
    delete audio;
    closeDecoder();
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    if (movie) quicktime_close(movie);
  }

  uint32_t* pixelPointer() { return pixels.empty() ? nullptr : pixels.data(); }

  bool openDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
      VtReportError("Couldn't find video decoder.\n");
      return false;
    }
    decoder = avcodec_alloc_context3(codec);
    if (!decoder) {
      VtReportError("Error opening codec");
      return false;
    }
    decoder->width = width;
    decoder->height = height;
    decoder->debug = 16;
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
      VtReportError("Error opening codec");
      avcodec_free_context(&decoder);
      return false;
    }
    return true;
  }

  void closeDecoder() { avcodec_free_context(&decoder); }

  // Drops whatever state a bad frame left in the decoder. If reopening fails, decoder stays null
  // and image() goes on returning the existing pixels.
  void resetDecoder() {
    closeDecoder();
    openDecoder();
  }

  // The current frame's compressed bytes, followed by the decoder's zero
  // padding; false when the frame cannot be had.
  bool fetchCompressed() {
    // The bytes are kept per frame, so a repeated attempt at the same frame does not read the file
    // again.
    if (compressedFrame == currentFrame) return true;
    if (currentFrame < 0 || currentFrame >= frameCount) return false;
    if (readPosition != currentFrame) {
      quicktime_set_video_position(movie, currentFrame, videoTrack);
      readPosition = currentFrame;
    }
    const long size = quicktime_frame_size(movie, currentFrame, videoTrack);
    // A size that the file cannot hold is a damaged index, not a frame.
    if (size <= 0 || int64_t(size) > fileSize || size > 0x7fffffffL - AV_INPUT_BUFFER_PADDING_SIZE)
      return false;
    // The buffer only grows and may be longer than the current frame; compressedSize says how much
    // of it counts.
    if (size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE > compressed.size())
      compressed.resize(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memset(compressed.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    const long got = quicktime_read_frame(movie, compressed.data(), videoTrack);
    // Reading moves the library on by one frame, and this count must follow it or the next seek
    // decision would be wrong.
    ++readPosition;
    if (got <= 0) return false;
    compressedSize = int(got < size ? got : size);
    compressedFrame = currentFrame;
    return true;
  }

  void decoderFailed() {
    std::fprintf(stderr, "Docoder failed on frame %d.\n", currentFrame + 1);
    resetDecoder();
  }

  // Writes the decoded frame to pictureData, which the caller must have pointed at w x h words.
  // The size stays the same; only the pixel format changes.
  bool convert(int w, int h) {
    const AVPixelFormat source = AVPixelFormat(frame->format);
    // The first byte in memory of a 16-bit 1 is 1 on a little-endian host, which needs the order
    // A, B, G, R to form the word 0xRRGGBBAA.
    const uint16_t probe = 1;
    const AVPixelFormat target =
        *reinterpret_cast<const uint8_t*>(&probe) ? AV_PIX_FMT_ABGR : AV_PIX_FMT_RGBA;
    // Reuses the scaler while size and formats stay the same, otherwise frees it and makes a new
    // one. Assigning the result back matters, because the old pointer may no longer be valid.
    scaler = sws_getCachedContext(scaler, w, h, source, w, h, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler) {
      sws_scale(scaler, frame->data, frame->linesize, 0, h, pictureData, pictureLines);
      return true;
    }
    // Through planar YUV 4:2:0 when there is no direct conversion.
    uint8_t* yuv[4];
    int yuvLines[4];
    if (av_image_alloc(yuv, yuvLines, w, h, AV_PIX_FMT_YUV420P, 16) < 0) return false;
    SwsContext* toYuv =
        sws_getContext(w, h, source, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    SwsContext* toBgra =
        sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const bool ok = toYuv && toBgra;
    if (ok) {
      sws_scale(toYuv, frame->data, frame->linesize, 0, h, yuv, yuvLines);
      sws_scale(toBgra, yuv, yuvLines, 0, h, pictureData, pictureLines);
    } else {
      std::fprintf(stderr, "Error converting format from %d to %d.\n", int(source), int(target));
    }
    sws_freeContext(toYuv);
    sws_freeContext(toBgra);
    // The planes were allocated as one block, so freeing the first frees them all.
    av_freep(&yuv[0]);
    return ok;
  }

  // Returns the current frame's pixels, working only when convertedFrame differs. On failure it
  // returns the buffer as it stands, usually with an earlier picture, or null while it is empty;
  // the return value alone does not show that a frame failed.
  uint32_t* image() {
    if (convertedFrame == currentFrame) return pixelPointer();
    if (!movie || !fetchCompressed() || !decoder) return pixelPointer();
    packet->data = compressed.data();
    packet->size = compressedSize;
    int r = avcodec_send_packet(decoder, packet);
    // EAGAIN here means that output is waiting to be taken, which the receive below does, so it is
    // no reason to reset the decoder.
    if (r < 0 && r != AVERROR(EAGAIN)) {
      decoderFailed();
      return pixelPointer();
    }
    r = avcodec_receive_frame(decoder, frame);
    // No picture is ready yet. This is not an error, and as convertedFrame is unchanged, the next
    // call tries again.
    if (r == AVERROR(EAGAIN)) return pixelPointer();
    if (r < 0) {
      decoderFailed();
      return pixelPointer();
    }
    const int w = frame->width, h = frame->height;
    // The product is formed in 64 bits so that it cannot overflow before the comparison: 16384 x
    // 16384 is exactly the limit and passes.
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels) {
      av_frame_unref(frame);
      decoderFailed();
      return pixelPointer();
    }
    // The decoded picture's size replaces the one the track stated, so width() and height() can
    // change during a call to image().
    width = w;
    height = h;
    // Growing may move the buffer, which makes pointers returned by earlier image() calls invalid.
    if (pixels.size() < size_t(w) * size_t(h)) pixels.resize(size_t(w) * size_t(h));
    // The scaler writes the words straight into the pixels, bottom row
    // first: in memory a word 0xRRGGBBAA is the bytes A, B, G, R (R, G, B,
    // A on a big-endian machine).
    pictureData[0] = reinterpret_cast<uint8_t*>(pixels.data() + size_t(h - 1) * w);
    // The negative line length walks upwards through memory: for a 4 x 3 picture the rows start at
    // words 8, 4 and 0.
    pictureLines[0] = -4 * w;
    const bool converted = convert(w, h);
    av_frame_unref(frame);
    if (!converted) return pixelPointer();
    convertedFrame = currentFrame;
    return pixelPointer();
  }

  // Decodes the whole sound track into a WAVE image and lets VtAudioSamples read it. Problems are
  // reported as errors, by which the constructor notices them.
  void loadSound() {
    const char* compressor = quicktime_audio_compressor(movie, audioTrack);
    const std::string name = compressor ? compressor : "";
    if (name != "sowt" && name != "twos") {
      VtReportError("The quicktime is using an unsupported audio compression type: \"%s\"", name.c_str());
      return;
    }
    const int rate = int(quicktime_sample_rate(movie, audioTrack));
    const int channels = quicktime_track_channels(movie, audioTrack);
    const int bits = quicktime_audio_bits(movie, audioTrack);
    const int64_t length = quicktime_audio_length(movie, audioTrack);
    // The codec hands out samples in the host's order: 16 or 32 bits signed,
    // or 8 bits.
    const lqt_sample_format_t format = lqt_get_sample_format(movie, audioTrack);
    int size = 0;
    switch (format) {
      case LQT_SAMPLE_INT8:
      case LQT_SAMPLE_UINT8:
        size = 1;
        break;
      case LQT_SAMPLE_INT16:
        size = 2;
        break;
      case LQT_SAMPLE_INT32:
        size = 4;
        break;
      default:
        break;
    }
    if (size == 0 || channels <= 0 || rate <= 0 || length < 0) {
      VtReportError("The quicktime is using an unsupported audio compression type: \"%s\"", name.c_str());
      return;
    }
    // Uncompressed sound cannot hold more bytes than the file.
    const uint64_t fileBytes =
        uint64_t(length) * uint64_t(channels) * uint64_t(bits > 0 ? (bits + 7) / 8 : 1);
    // Staying below 2^31 keeps the size within the WAVE header's 32-bit fields. Ten seconds of
    // 16-bit stereo at 48000 Hz are 480000 * 2 * 2 = 1920000 bytes.
    const uint64_t dataBytes = uint64_t(length) * uint64_t(channels) * uint64_t(size);
    if (fileBytes > uint64_t(fileSize) || dataBytes >= (uint64_t(1) << 31)) {
      VtReportError("The sound track of %s is larger than the file.", path.isNull() ? "" : path.chars());
      return;
    }
    const int bytesPerFrame = size * channels;
    std::string wave = waveHeader(channels, rate, size * 8, 0);
    std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
    const int64_t before = quicktime_audio_position(movie, audioTrack);
    if (length > 0) lqt_decode_audio_raw(movie, data.data(), long(length), audioTrack);
    const int64_t after = quicktime_audio_position(movie, audioTrack);
    // The movement of the sound position tells how many frames were decoded. Held between 0 and
    // length, it cannot make the copy below run past data.
    int64_t frames = after - before;
    if (frames < 0) frames = 0;
    if (frames > length) frames = length;
    // Adding 128 shifts the range: -128 becomes 0 and silence, 0, becomes 128.
    if (format == LQT_SAMPLE_INT8)
      for (uint8_t& b : data) b = uint8_t(b + 128);  // WAVE stores 8-bit samples unsigned
    const uint32_t bytes = uint32_t(frames * bytesPerFrame);
    wave = waveHeader(channels, rate, size * 8, bytes);
    wave.append(reinterpret_cast<const char*>(data.data()), bytes);
    audio = new VtAudioSamples;
    if (audio->readMemory(wave.data(), wave.size())) audio->setFrameRate(frameRate);
  }
};

// Builds the 44 bytes before the samples. The RIFF size leaves out its own first 8 bytes, hence
// dataBytes + 36. For 16-bit stereo at 44100 Hz a frame has 4 bytes and the byte rate is 176400.
std::string VgVideoFile::waveHeader(int channels, int sampleRate, int bits, uint32_t dataBytes) {
  const int bytesPerFrame = bits / 8 * channels;
  return "RIFF" + le32(dataBytes + 36) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(uint32_t(channels)) +
         le32(uint32_t(sampleRate)) + le32(uint32_t(sampleRate * bytesPerFrame)) +
         le16(uint32_t(bytesPerFrame)) + le16(uint32_t(bits)) + "data" + le32(dataBytes);
}

VgVideoFile::VgVideoFile(const char* path, bool loadAudio) : d_(new Impl) {
  d_->loadAudio = loadAudio;
  const char* p = path ? path : "";
  std::string why;
  // Only a regular file is opened: the library would wait on a named pipe.
  const bool intact = VtFileExists(p) && VtCheckReadable(p) && VgCheckQuickTimeFile(p, &why);
  if (intact) keepVideoDecodersOut();
  d_->movie = intact ? lqt_open_read_with_log(p, libraryLog, nullptr) : nullptr;
  if (!d_->movie) {
    if (!why.empty()) VtReportError("The movie %s is damaged: %s.", p, why.c_str());
    VtReportError("Cannot open %s", p);
    return;
  }
  // Clearing the pointer keeps the destructor from closing the movie twice and makes image() and
  // fileNames() treat the object as having no file.
  auto fail = [&] {
    quicktime_close(d_->movie);
    d_->movie = nullptr;
  };
  if (quicktime_video_tracks(d_->movie) == 0) {
    VtReportError("No video tracks in %s.", p);
    {
      fail();
      return;
    }
  }
  const char* compressor = quicktime_video_compressor(d_->movie, 0);
  const char* c = compressor ? compressor : "";
  if (strcasecmp(c, "jpeg") != 0 && strcasecmp(c, "mjpa") != 0) {
    VtReportError("Unsupported video codec \"%s\".", c);
    {
      fail();
      return;
    }
  }
  d_->width = quicktime_video_width(d_->movie, 0);
  d_->height = quicktime_video_height(d_->movie, 0);
  d_->frameRate = float(quicktime_frame_rate(d_->movie, 0));
  // Must be set before any frame or sound is read, since both compare their sizes with it and
  // would refuse everything at 0.
  d_->fileSize = VtFileSize(p);
  d_->packet = av_packet_alloc();
  d_->frame = av_frame_alloc();
  // The open fails on the decoder's own failure, not on an older error.
  if (!d_->packet || !d_->frame || !d_->openDecoder()) {
    fail();
    return;
  }
  if (!avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV)) {
    VtReportError("Couldn't find audio decoder.\n");
    {
      fail();
      return;
    }
  }
  const long length = quicktime_video_length(d_->movie, 0);
  d_->frameCount = length < 0 ? 0 : length > 0x7fffffff ? 0x7fffffff : int(length);
  d_->path = VtStr(p);
  if (loadAudio && quicktime_has_audio(d_->movie)) {
    // Remembers where the error chain stood, so that only errors from loading the sound count
    // below. Those cost the sound but not the movie: audioSamples() then returns null.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    d_->loadSound();
    if (VtErrorAddedSince(mark)) {
      VtDowngradeErrorsSince(mark);
      delete d_->audio;
      d_->audio = nullptr;
    }
  }
}

VgVideoFile::~VgVideoFile() { delete d_; }

uint32_t* VgVideoFile::image() { return d_->image(); }
int VgVideoFile::width() { return d_->width; }
int VgVideoFile::height() { return d_->height; }
int VgVideoFile::frameCount() { return d_->frameCount; }

// Frames count from 1, so a movie without frames gives the empty range 1 to 0.
void VgVideoFile::frameRange(int& first, int& last) {
  first = 1;
  last = d_->frameCount;
}

void VgVideoFile::fileNames(VtDArray<VtStr>& names) {
  names.clear();
  if (d_->movie && !d_->path.isNull()) names.append(d_->path);
}

// Takes a number counted from 1 and returns true only if it changed the current frame. The range
// is not checked here; a frame outside it fails in fetchCompressed.
bool VgVideoFile::setFrame(int frame) {
  if (frame - 1 == d_->currentFrame) return false;
  d_->currentFrame = frame - 1;
  return true;
}

// The samples still belong to this object and are deleted with it.
VtAudioSamples* VgVideoFile::audioSamples() { return d_->audio; }
float VgVideoFile::frameRate() { return d_->frameRate; }
