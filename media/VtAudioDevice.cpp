/*
 * Plays and records interleaved PCM frames through two interchangeable back ends, the OSS device
 * file and an ALSA PCM, and picks one of them from the environment. Each back end keeps one stored
 * format for both directions, which setFormat fills and open applies to the driver, so a format
 * has to be set before a direction is opened. Capture and playback have separate handles, and read
 * and write do nothing on a closed one. Closing playback first pushes silence through the same
 * write path and releases the handle last.
 */
#include "media/VtAudioDevice.h"

#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"

namespace {

const char* const kDsp = "/dev/dsp";

void setError(VtStr* error, const VtStr& text) {
  if (error) *error = text;
}

VtStr numberText(long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld", v);
  return VtStr(buf);
}

}  // namespace

void VtAudioDevice::writeSilence(int count) {
  if (count <= 0) return;
  const int frameBytes = bytesPerSample() * channels();
  if (frameBytes <= 0) return;
  // Unsigned 8-bit samples rest at 128, so zero bytes would be a full negative swing there. For
  // the wider signed samples zero is the middle.
  std::vector<unsigned char> silence(size_t(count) * size_t(frameBytes), bytesPerSample() == 1 ? 128 : 0);
  write(silence.data(), count);
}

// ---- OSS ------------------------------------------------------------------------

VtOSSFragmentLayout VtOSSFragmentRequest(int channels, int bytesPerSample, float rate) {
  VtOSSFragmentLayout f;
  f.bytesPerSecond = int(float(channels * bytesPerSample) * rate);
  f.fragBytes = f.bytesPerSecond / 60;
  // Formats of fewer than 60 bytes a second still get fragments of a byte.
  if (f.fragBytes < 1) f.fragBytes = 1;
  // OSS takes the fragment size as a power of two, so the exponent is rounded up. 16-bit stereo at
  // 44100 has 176400 bytes a second and 2940 in a sixtieth, which needs 2^12 = 4096.
  f.exponent = 0;
  if (f.fragBytes > 1) {
    f.exponent = 1;
    while (f.exponent < 30 && (1 << f.exponent) < f.fragBytes) ++f.exponent;
  }
  // A fifth of a second is divided by the size before rounding: 35280 / 2940 = 12 fragments. The
  // real buffer of 12 * 4096 bytes is therefore somewhat longer than that fifth.
  f.count = int(double(f.bytesPerSecond) * 0.2) / f.fragBytes;
  if (f.count < 2) f.count = 2;
  // The driver reads the count from the upper 16 bits and the exponent from the lower ones; 12 and
  // 12 pack to 786444.
  f.request = f.count * 65536 + f.exponent;
  return f;
}

struct VtOSSAudioDevice_LocalData {
  VtOSSAudioDevice* owner;
  int outputFd = -1;
  int inputFd = -1;
  float rate = 0;
  int bytesPerSample = 0;
  int channels = 0;
};

VtOSSAudioDevice::VtOSSAudioDevice() : d_(new VtOSSAudioDevice_LocalData) { d_->owner = this; }

// Closing has to happen here and not in the base class, because the silence written on close calls
// methods that are pure virtual there.
VtOSSAudioDevice::~VtOSSAudioDevice() {
  close(VtAudioOutput);
  close(VtAudioInput);
  delete d_;
}

bool VtOSSAudioDevice::isOpen(VtAudioDirection direction) {
  return (direction == VtAudioOutput ? d_->outputFd : d_->inputFd) >= 0;
}

static void printReadError(int err) {
  const char* text;
  switch (err) {
    case EINTR:
      text = "interrupted\n";
      break;
    case EIO:
      text = "I/O Error\n";
      break;
    case EBADF:
      text = "invalid file descriptor\n";
      break;
    case EAGAIN:
      text = "not a socket, or would block\n";
      break;
    case EFAULT:
      text = "buf outside address space\n";
      break;
    case EISDIR:
      text = "file descriptor is a directory\n";
      break;
    case EINVAL:
      text = "object unsuitible for reading, or data alignment error\n";
      break;
    default:
      text = "Unknown error\n";
      break;
  }
  std::fprintf(stderr, "read error: %s", text);
}

// Negotiates the stored format with the driver and keeps the descriptor in d_ once every step has
// succeeded. The direction must be closed beforehand, as setFormat sees to, because a new
// descriptor replaces the stored one.
bool VtOSSAudioDevice::open(VtStr* error, VtAudioDirection direction) {
  const bool output = direction == VtAudioOutput;
  const int fd = ::open(kDsp, output ? O_WRONLY : O_RDONLY);
  if (fd < 0) {
    setError(error, VtStr("Couldn't open ") + kDsp + ".  " + std::strerror(errno));
    return false;
  }
  // A failed set-up closes the device file again, so isOpen never answers
  // for a direction that did not open.
  auto fail = [&](const VtStr& text) {
    setError(error, text);
    ::close(fd);
    return false;
  };
  // The layout has to be requested before the other settings, while the driver can still arrange
  // its buffers. It may choose another one, so close and outputLatency query the real fragment
  // size.
  if (output) {
    int request = VtOSSFragmentRequest(d_->channels, d_->bytesPerSample, d_->rate).request;
    ioctl(fd, SNDCTL_DSP_SETFRAGMENT, &request);
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  // The ioctls overwrite their argument with what the driver granted. Storing the granted channel
  // count keeps the frame size right: 1 that comes back as 2 makes 16-bit frames 4 bytes long.
  int channels = d_->channels;
  if (ioctl(fd, SNDCTL_DSP_CHANNELS, &channels) < 0)
    return fail(VtStr("Couldn't set audio device to ") + numberText(d_->channels) + " channels");
  d_->channels = channels;
  int speed = int(d_->rate);
  if (ioctl(fd, SNDCTL_DSP_SPEED, &speed) < 0)
    return fail(VtStr("Couldn't set audio output rate to ") + numberText(int(d_->rate)) +
                " samples per second.");
  int format;
  if (d_->bytesPerSample == 1) {
    format = AFMT_U8;
  } else if (d_->bytesPerSample == 2) {
    format = AFMT_S16_LE;
  } else {
    return fail(VtStr("Unsupported audio sample size: ") + numberText(d_->bytesPerSample * 8) + " bits");
  }
  if (ioctl(fd, SNDCTL_DSP_SETFMT, &format) < 0) return fail(VtStr("Couldn't set audio sample size.\n"));
  d_->bytesPerSample = format == AFMT_U8 ? 1 : 2;
  // OSS recording starts with the first read, so one frame is read and dropped to start it and to
  // find out now whether reading works.
  if (!output) {
    std::vector<char> frame(size_t(d_->channels * d_->bytesPerSample));
    if (::read(fd, frame.data(), frame.size()) < 0) {
      // Saved first because the calls that follow may change errno.
      const int err = errno;
      printReadError(err);
      return fail(VtStr("Read error."));
    }
    d_->inputFd = fd;
  } else {
    d_->outputFd = fd;
  }
  return true;
}

void VtOSSAudioDevice::close(VtAudioDirection direction) {
  // A partly filled fragment may wait for more data, so one fragment's worth of silence pushes the
  // last sound out: 4096 bytes of 16-bit stereo are 4096 / 2 / 2 = 1024 frames. The descriptor
  // must still be open here, as write ignores a closed output.
  if (direction == VtAudioOutput) {
    if (d_->outputFd < 0) return;
    audio_buf_info info;
    if (ioctl(d_->outputFd, SNDCTL_DSP_GETOSPACE, &info) == 0 && d_->channels > 0 && d_->bytesPerSample > 0) {
      const int frames = info.fragsize / d_->channels / d_->bytesPerSample;
      if (frames > 0) writeSilence(frames);
    }
    ::close(d_->outputFd);
    d_->outputFd = -1;
  } else if (d_->inputFd >= 0) {
    ::close(d_->inputFd);
    d_->inputFd = -1;
  }
}

void VtOSSAudioDevice::write(const void* frames, int count) {
  if (d_->outputFd < 0 || count <= 0) return;
  const size_t n = size_t(d_->bytesPerSample) * size_t(d_->channels) * size_t(count);
  if (::write(d_->outputFd, frames, n) < 0) perror("Unable to \"write\" data to audio device");
}

int VtOSSAudioDevice::read(void* buffer, int count, bool availableOnly) {
  if (d_->inputFd < 0 || count <= 0) return 0;
  const int frameBytes = d_->bytesPerSample * d_->channels;
  if (frameBytes <= 0) return 0;
  // Shrinks the request to the complete fragments waiting in the driver: 2 fragments of 4096 bytes
  // hold 2048 frames of 4 bytes. If the query fails, the full count stays.
  if (availableOnly) {
    audio_buf_info info;
    if (ioctl(d_->inputFd, SNDCTL_DSP_GETISPACE, &info) == 0) {
      const int ready = info.fragments * info.fragsize / frameBytes;
      if (ready < count) count = ready;
    }
    if (count <= 0) return 0;
  }
  const ssize_t got = ::read(d_->inputFd, buffer, size_t(count) * size_t(frameBytes));
  if (got < 0) {
    perror("Unable to \"read\" data from audio device");
    return 0;
  }
  return int(got / frameBytes);
}

// The new values are stored first because open reads them from d_. With both directions closed
// this just records the format for a later open. After a failure the former values are put back,
// and error holds the message of the last direction that failed.
bool VtOSSAudioDevice::setFormat(VtStr* error, int bytesPerSample, int channels, float rate) {
  const float oldRate = d_->rate;
  const int oldSize = d_->bytesPerSample, oldChannels = d_->channels;
  d_->rate = rate;
  d_->bytesPerSample = bytesPerSample;
  d_->channels = channels;
  bool ok = true;
  for (VtAudioDirection dir : {VtAudioInput, VtAudioOutput}) {
    if (!isOpen(dir)) continue;
    close(dir);
    if (!open(error, dir)) ok = false;
  }
  if (!ok) {
    d_->rate = oldRate;
    d_->bytesPerSample = oldSize;
    d_->channels = oldChannels;
  }
  return ok;
}

int VtOSSAudioDevice::bytesPerSample() { return d_->bytesPerSample; }
int VtOSSAudioDevice::channels() { return d_->channels; }
float VtOSSAudioDevice::rate() { return d_->rate; }

// Uses the fragment size the driver reports: 4096 bytes of 16-bit stereo at 44100 are 1024 frames,
// about 0.023 seconds. A closed output gives 0.
float VtOSSAudioDevice::outputLatency() {
  audio_buf_info info;
  if (d_->outputFd < 0 || ioctl(d_->outputFd, SNDCTL_DSP_GETOSPACE, &info) != 0 || d_->bytesPerSample <= 0 ||
      d_->channels <= 0 || d_->rate <= 0)
    return 0;
  return float(info.fragsize) / float(d_->bytesPerSample) / float(d_->channels) / d_->rate;
}

// ---- ALSA -----------------------------------------------------------------------

struct VtAlsaAudioDevice_LocalData {
  float rate = 0;
  int bytesPerSample = 0;
  int channels = 0;
  // True while the next write begins a fresh run of playback: at first, after a close and after a
  // recovered error.
  bool needsPrefill = true;
  bool inputNotStarted = true;
  snd_pcm_t* capture = nullptr;
  snd_pcm_t* playback = nullptr;
  std::vector<unsigned char> prefill;
  int prefillFrames = 0;
  int prefillBytes = 0;
};

VtAlsaAudioDevice::VtAlsaAudioDevice() : d_(new VtAlsaAudioDevice_LocalData) {}

VtAlsaAudioDevice::~VtAlsaAudioDevice() {
  close(VtAudioOutput);
  close(VtAudioInput);
  // Frees ALSA's cached global configuration, which has to wait until both PCMs are closed.
  snd_config_update_free_global();
  delete d_;
}

bool VtAlsaAudioDevice::isOpen(VtAudioDirection direction) {
  return (direction == VtAudioOutput ? d_->playback : d_->capture) != nullptr;
}

bool VtAlsaAudioDevice::open(VtStr* error, VtAudioDirection direction) {
  const bool output = direction == VtAudioOutput;
  snd_pcm_t* pcm = nullptr;
  int r = snd_pcm_open(&pcm, "default", output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, 0);
  if (r < 0) {
    setError(error, VtStr("Can't open device: ") + snd_strerror(r));
    return false;
  }
  // A failed set-up closes the handle again.
  auto fail = [&](const char* what, int result) {
    setError(error, VtStr(what) + ": " + snd_strerror(result));
    snd_pcm_close(pcm);
    return false;
  };
  snd_pcm_hw_params_t* hw;
  // Stack memory, released when open returns, so the error paths free nothing. The set calls below
  // narrow the possible configurations step by step.
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_hw_params_any(pcm, hw);
  snd_pcm_format_t format;
  switch (d_->bytesPerSample) {
    case 1:
      format = SND_PCM_FORMAT_U8;
      break;
    case 2:
      format = SND_PCM_FORMAT_S16_LE;
      break;
    case 4:
      format = SND_PCM_FORMAT_S32_LE;
      break;
    default:
      return fail("Unsupported audio sample size", -EINVAL);
  }
  if ((r = snd_pcm_hw_params_set_format(pcm, hw, format)) < 0)
    return fail("Unsupported audio sample size", r);
  if ((r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return fail("Can't set interleaved mode", r);
  // Rounded to the nearest whole rate, so 44099.6 becomes 44100. The last argument of 0 asks for
  // exactly that rate, and a device without it fails the open.
  const unsigned rate = unsigned(std::floor(d_->rate + 0.5f));
  if ((r = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0) return fail("Unsupported rate", r);
  if ((r = snd_pcm_hw_params_set_channels(pcm, hw, unsigned(d_->channels))) < 0)
    return fail("Unsupported number of channels", r);
  snd_pcm_uframes_t bufferSize = 16384;
  if ((r = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferSize)) < 0)
    return fail("Unsupported buffer size", r);
  if ((r = snd_pcm_hw_params(pcm, hw)) < 0) return fail("Unable to configure device", r);
  snd_pcm_uframes_t buffer = 0, period = 0;
  snd_pcm_get_params(pcm, &buffer, &period);
  if (output) {
    d_->playback = pcm;
    d_->prefillFrames = int(rate / 10);
    d_->prefillBytes = d_->prefillFrames * d_->bytesPerSample * d_->channels;
    d_->prefill.assign(size_t(d_->prefillBytes), 0);
  } else {
    d_->capture = pcm;
    d_->inputNotStarted = true;
  }
  return true;
}

void VtAlsaAudioDevice::write(const void* frames, int count) {
  if (!d_->playback || count <= 0) return;
  const int frameBytes = bytesPerFrame();
  const unsigned char* data = static_cast<const unsigned char*>(frames);
  int total = count;
  // A short first block could run dry before the next one arrives, so silence fills it up to
  // prefillFrames: at 44100, 1000 frames go out as 3410 silent ones and then the 1000. A block of
  // 4410 or more is not padded.
  if (d_->needsPrefill && count < d_->prefillFrames) {
    // An output that (re)starts gets a tenth of a second of silence first.
    const size_t silent = size_t(d_->prefillFrames - count) * size_t(frameBytes);
    std::memset(d_->prefill.data(), d_->bytesPerSample == 1 ? 128 : 0, silent);
    std::memcpy(d_->prefill.data() + silent, data, size_t(count) * size_t(frameBytes));
    data = d_->prefill.data();
    total = d_->prefillFrames;
  }
  int done = 0;
  while (done < total) {
    const snd_pcm_sframes_t n =
        snd_pcm_writei(d_->playback, data + size_t(done) * frameBytes, snd_pcm_uframes_t(total - done));
    if (n < 0) {
      // A PCM that cannot be recovered takes no more data.
      if (snd_pcm_recover(d_->playback, int(n), 1) < 0) return;
      d_->needsPrefill = true;
      // The nested write may fill the prefill block anew, so frames still lying in it are copied
      // out first. The caller's own buffer needs no copy.
      if (data == d_->prefill.data()) {
        // The remaining frames of the padded block are written as given.
        const std::vector<unsigned char> rest(data + size_t(done) * frameBytes,
                                              data + size_t(total) * frameBytes);
        write(rest.data(), total - done);
      } else {
        write(data + size_t(done) * frameBytes, total - done);
      }
      return;
    }
    done += int(n);
  }
  d_->needsPrefill = false;
}

void VtAlsaAudioDevice::close(VtAudioDirection direction) {
  if (direction == VtAudioOutput) {
    if (!d_->playback) return;
    snd_pcm_uframes_t buffer = 0, period = 0;
    // Closing does not wait for frames still queued. Writing a whole buffer of silence blocks
    // until the earlier frames have left the buffer, so their sound is played to its end.
    if (snd_pcm_get_params(d_->playback, &buffer, &period) == 0 && buffer > 0) {
      d_->needsPrefill = false;  // the silence itself needs no padding
      writeSilence(int(buffer));
    }
    d_->needsPrefill = true;
    snd_pcm_close(d_->playback);
    d_->playback = nullptr;
  } else {
    d_->inputNotStarted = true;
    if (d_->capture) snd_pcm_close(d_->capture);
    d_->capture = nullptr;
  }
}

int VtAlsaAudioDevice::read(void* buffer, int count, bool availableOnly) {
  snd_pcm_t* pcm = d_->capture;
  const int frameBytes = bytesPerFrame();
  if (!pcm || count <= 0 || frameBytes <= 0) return 0;
  // Capture starts with the first read, not at open. Frames already waiting at that moment are
  // thrown away in small chunks, so the caller gets fresh sound.
  if (d_->inputNotStarted) {
    snd_pcm_start(pcm);
    snd_pcm_sframes_t stale = snd_pcm_avail_update(pcm);
    std::vector<unsigned char> chunk(1024);
    const int perChunk = std::max(1, 1024 / frameBytes);
    while (stale > 0) {
      const snd_pcm_sframes_t got =
          snd_pcm_readi(pcm, chunk.data(), snd_pcm_uframes_t(std::min<snd_pcm_sframes_t>(stale, perChunk)));
      if (got <= 0) break;
      stale -= got;
    }
    d_->inputNotStarted = false;
  }
  // Takes what is ready, but at least one frame. With a count of 512, 2000 ready frames give 512
  // and 100 give 100; with none ready it waits without a time limit and then reads 1.
  if (availableOnly) {
    snd_pcm_sframes_t ready = snd_pcm_avail_update(pcm);
    for (int tries = 0; ready < 0 && tries < 4; ++tries) {
      if (snd_pcm_recover(pcm, int(ready), 1) < 0) return 0;
      ready = snd_pcm_avail_update(pcm);
    }
    if (ready <= 0) {
      if (snd_pcm_wait(pcm, -1) < 0 && snd_pcm_recover(pcm, -EPIPE, 1) < 0) return 0;
      ready = 1;
    }
    if (ready < count) count = int(ready);
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    const snd_pcm_sframes_t n =
        snd_pcm_readi(pcm, out + size_t(done) * frameBytes, snd_pcm_uframes_t(count - done));
    if (n < 0) {
      if (snd_pcm_recover(pcm, int(n), 1) < 0) return done;
      continue;
    }
    done += int(n);
  }
  return count;
}

// Both directions are closed before the new values are stored, since the closing silence has to be
// measured in the old format. Which ones were open is noted before that.
bool VtAlsaAudioDevice::setFormat(VtStr* error, int bytesPerSample, int channels, float rate) {
  const bool output = isOpen(VtAudioOutput), input = isOpen(VtAudioInput);
  close(VtAudioOutput);
  close(VtAudioInput);
  d_->rate = rate;
  d_->bytesPerSample = bytesPerSample;
  d_->channels = channels;
  if (input && !open(error, VtAudioInput)) return false;
  if (output) return open(error, VtAudioOutput);
  return true;
}

int VtAlsaAudioDevice::bytesPerSample() { return d_->bytesPerSample; }
int VtAlsaAudioDevice::channels() { return d_->channels; }
float VtAlsaAudioDevice::rate() { return d_->rate; }
int VtAlsaAudioDevice::bytesPerFrame() { return d_->bytesPerSample * d_->channels; }

// ---- Selection ------------------------------------------------------------------

VtAudioDevice* VtSelectAudioDevice() {
  static VtOSSAudioDevice oss;
  static VtAlsaAudioDevice alsa;
  static bool noticePrinted = false;
  VtStr name = VtGetEnv("Z_AUDIO");
  if (!name.isNull() && name != "oss" && name != "alsa") {
    // A wrong setting must not end the program (and lose unsaved work).
    std::fputs("Invalid value for environment variable Z_AUDIO\n", stderr);
    std::fputs("  valid values are: oss alsa\n", stderr);
    name = VtStr();
  }
  if (name.isNull()) name = "oss";
  // Tested after the default is filled in, so a missing device file leads to ALSA whether oss was
  // asked for or assumed.
  if (name == "oss" && !VtFileExists(kDsp)) {
    if (!noticePrinted) std::fputs("No /dev/dsp -- falling back to ALSA\n", stderr);
    noticePrinted = true;
    name = "alsa";
  }
  if (name == "oss") return &oss;
  return &alsa;
}
