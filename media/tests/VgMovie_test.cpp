#include <fcntl.h>
#include <gtest/gtest.h>
#include <lqt/lqt.h>
#include <lqt/quicktime.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/VgImageFile.h"
#include "media/VgMovieWriter.h"
#include "media/VgQuickTimeCheck.h"
#include "media/VgVideoFile.h"
#include "media/VtAudioSamples.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

using namespace pvtest;

extern char** environ;

namespace {

// Bottom-up pixels: the top half `top`, the bottom half `bottom`.
std::vector<uint32_t> halves(int w, int h, uint32_t top, uint32_t bottom) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = y < h / 2 ? bottom : top;
  return px;
}

std::string jpeg(const std::vector<uint32_t>& px, int w, int h) {
  unsigned char* data = nullptr;
  size_t n = 0;
  VgEncodeJPEG(px.data(), w, h, 95, &data, &n);
  std::string s(reinterpret_cast<char*>(data), n);
  VgFreeEncoded(&data);
  return s;
}

// A movie written with libquicktime itself, frames given as compressed bytes.
void rawMovie(const std::string& path, const char* compressor, int w, int h,
              const std::vector<std::string>& frames, const char* audio = nullptr, int channels = 0,
              int bits = 16, const std::string& sound = "") {
  quicktime_t* q = quicktime_open(path.c_str(), 0, 1);
  ASSERT_NE(q, nullptr);
  // libquicktime declares only compressors it has a codec for; others are
  // written as "jpeg" and renamed in the sample description afterwards.
  char jpegName[] = "jpeg";
  quicktime_set_video(q, 1, w, h, 25.0, jpegName);
  if (audio) {
    std::string a = audio;
    ASSERT_EQ(quicktime_set_audio(q, channels, 48000, bits, &a[0]), 1);
  }
  for (const std::string& f : frames)
    quicktime_write_frame(q, reinterpret_cast<uint8_t*>(const_cast<char*>(f.data())), int64_t(f.size()), 0);
  if (audio && !sound.empty())
    quicktime_write_audio(q, reinterpret_cast<uint8_t*>(const_cast<char*>(sound.data())),
                          long(sound.size() / (channels * bits / 8)), 0);
  quicktime_close(q);
  if (std::string(compressor) != "jpeg") {
    std::string bytes = TempDir::read(path);
    const size_t stsd = bytes.find("stsd");
    ASSERT_NE(stsd, std::string::npos);
    ASSERT_EQ(bytes.substr(stsd + 16, 4), "jpeg");
    bytes.replace(stsd + 16, 4, compressor);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

bool near(uint32_t a, uint32_t b, int levels = 12) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > levels) return false;
  return true;
}

class VgMovie : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  TempDir dir;
};

TEST_F(VgMovie, FramesReadBackBottomUp) {
  const std::string path = dir.file("ten.mov");
  {
    VgMovieWriter w(path.c_str(), 64, 48, 95, 0, 30, 0, 2);
    EXPECT_FALSE(w.hasAudio());
    for (int i = 0; i < 10; ++i) {
      const uint32_t top = i == 4 ? 0xFF0000FF : 0x00FF00FF;
      EXPECT_TRUE(w.writeFrame(halves(64, 48, top, 0x0000FFFF).data()));
    }
    EXPECT_TRUE(w.close()) << newestMessage();
  }
  EXPECT_TRUE(messages().empty()) << newestMessage();
  VgVideoFile movie(path.c_str());
  ASSERT_TRUE(messages().empty()) << newestMessage();
  EXPECT_EQ(movie.frameCount(), 10);
  int first = 0, last = 0;
  movie.frameRange(first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 10);
  VtDArray<VtStr> names;
  movie.fileNames(names);
  ASSERT_EQ(names.count(), 1);
  EXPECT_STREQ(names[0].chars(), path.c_str());
  EXPECT_EQ(movie.width(), 64);
  EXPECT_NEAR(movie.frameRate(), 30.0f, 0.01f);

  EXPECT_TRUE(movie.setFrame(5));
  EXPECT_FALSE(movie.setFrame(5));
  uint32_t* px = movie.image();
  ASSERT_NE(px, nullptr);
  EXPECT_TRUE(near(px[0], 0x0000FFFF)) << std::hex << px[0];
  EXPECT_TRUE(near(px[64 * 47 + 10], 0xFF0000FF)) << std::hex << px[64 * 47 + 10];
  // The same frame again is not decoded again.
  px[0] = 0x12345678;
  EXPECT_EQ(movie.image(), px);
  EXPECT_EQ(px[0], 0x12345678u);
  // Sequential and backward moves.
  EXPECT_TRUE(movie.setFrame(6));
  EXPECT_TRUE(near(movie.image()[64 * 47], 0x00FF00FF));
  EXPECT_TRUE(movie.setFrame(5));
  EXPECT_TRUE(near(movie.image()[64 * 47], 0xFF0000FF));
  EXPECT_EQ(movie.audioSamples(), nullptr);
  quicktime_t* q = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(quicktime_has_audio(q), 0);  // written without channels: video only
  quicktime_close(q);
}

TEST_F(VgMovie, Compressors) {
  const std::string frame = jpeg(halves(16, 16, 0xFFFFFFFF, 0x000000FF), 16, 16);
  for (const char* c : {"JPEG", "MJPA", "jpeg", "mjpa"}) {
    VtGlobalExceptionHandler().clear();
    const std::string path = dir.file(std::string(c) + ".mov");
    rawMovie(path, c, 16, 16, {frame, frame});
    VgVideoFile movie(path.c_str());
    EXPECT_TRUE(messages().empty()) << c << ": " << newestMessage();
    EXPECT_EQ(movie.frameCount(), 2) << c;
    movie.setFrame(1);
    ASSERT_NE(movie.image(), nullptr) << c;
  }
  VtGlobalExceptionHandler().clear();
  const std::string path = dir.file("b.mov");
  rawMovie(path, "mjpb", 16, 16, {frame});
  VgVideoFile bad(path.c_str());
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unsupported video codec \"mjpb\"."}));
  EXPECT_EQ(bad.frameCount(), 0);
  int first = -1, last = -1;
  bad.frameRange(first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 0);
  VtDArray<VtStr> names;
  bad.fileNames(names);
  EXPECT_EQ(names.count(), 0);
  bad.setFrame(1);
  EXPECT_EQ(bad.image(), nullptr);

  VtGlobalExceptionHandler().clear();
  VgVideoFile missing(dir.file("none.mov").c_str());
  EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot open " + dir.file("none.mov")}));
  EXPECT_EQ(missing.frameCount(), 0);

  // An older pending error does not fail a good movie.
  VtGlobalExceptionHandler().clear();
  VtReportError("older");
  VgVideoFile good(dir.file("jpeg.mov").c_str());
  EXPECT_EQ(good.frameCount(), 2);
}

TEST_F(VgMovie, DecoderSizeAndDamagedFrames) {
  const std::string big = jpeg(halves(32, 24, 0xFF0000FF, 0xFF0000FF), 32, 24);
  const std::string path = dir.file("d.mov");
  rawMovie(path, "jpeg", 16, 16, {big, big, "this is no JPEG at all, nothing like one", big});
  VgVideoFile movie(path.c_str());
  EXPECT_EQ(movie.width(), 16);
  movie.setFrame(2);
  uint32_t* px = movie.image();
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(movie.width(), 32);
  EXPECT_EQ(movie.height(), 24);
  EXPECT_TRUE(near(px[0], 0xFF0000FF));
  const std::vector<uint32_t> second(px, px + 32 * 24);
  movie.setFrame(3);
  testing::internal::CaptureStderr();
  uint32_t* again = movie.image();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Docoder failed on frame 3.\n"), std::string::npos) << err;
  ASSERT_EQ(again, px);
  EXPECT_EQ(std::vector<uint32_t>(again, again + 32 * 24), second);
  // The decoder was reset and goes on with the next frame.
  movie.setFrame(4);
  EXPECT_TRUE(near(movie.image()[0], 0xFF0000FF));
}

TEST_F(VgMovie, DamagedMoviesAreRefusedBeforeTheContainerLibrarySeesThem) {
  // First frames that are no JPEG, or larger than the track: libquicktime
  // used to decode them itself at the open and corrupt its memory.
  const std::string big = jpeg(halves(32, 24, 0xFF0000FF, 0xFF0000FF), 32, 24);
  for (const std::string& first : {std::string("garbage garbage garbage garbage"), big}) {
    VtGlobalExceptionHandler().clear();
    const std::string path = dir.file("first.mov");
    rawMovie(path, "jpeg", 16, 16, {first});
    VgVideoFile movie(path.c_str());
    EXPECT_EQ(movie.frameCount(), 1) << newestMessage();
    movie.setFrame(1);
    testing::internal::CaptureStderr();
    const uint32_t* px = movie.image();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(px != nullptr, first == big);
  }
  // Sample tables: a count that runs past its atom (libquicktime hung), a
  // missing sample description (it crashed), tables that disagree.
  struct Patch {
    const char* atom;
    size_t offset;
    std::string bytes, reason;
  } patches[] = {
      {"stsz", 12, std::string("\x7f\xff\xff\xff", 4), "sample table count beyond its atom"},
      {"stsd", 0, "stsX", "sample table incomplete"},
      // More frames than sizes: libquicktime read past its size table.
      {"stts", 12, std::string("\x00\xe5\x60\x06", 4), "sample sizes and times disagree"},
      // A colour table announced in the video description but not there (libquicktime hung).
      {"stsd", 96, std::string("\x00\x00", 2), "colour table beyond its description"},
      // An atom cut short inside the data information, where the data
      // reference was: libquicktime took the bytes left over for the next
      // atom's header and crashed.
      {"dinf", 7, "\x17stss", "atom beyond its parent"},
      // A media container under another name: the track's tables are not
      // where the library looks (it crashed), nor a video track's media
      // header of the sound kind.
      {"mdia", 0, "minf", "sample table incomplete"},
      {"vmhd", 0, "smhd", "media header of another kind than its track"},
      // A chunk outside the media data, or larger than the bytes left in
      // it: libquicktime took its size for negative or huge.
      {"stco", 12, std::string("\x7f\xff\xff\xff", 4), "chunk outside the media data"},
      {"stsz", 16, std::string("\x00\x10\x00\x00", 4), "chunk beyond the next one or the media data"},
  };
  for (const Patch& p : patches) {
    VtGlobalExceptionHandler().clear();
    const std::string path = dir.file("table.mov");
    rawMovie(path, "jpeg", 16, 16, {jpeg(halves(16, 16, 0, 0), 16, 16)});
    std::string bytes = TempDir::read(path);
    const size_t at = bytes.find(p.atom);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + p.offset, p.bytes.size(), p.bytes);
    dir.write("table.mov", bytes);
    VgVideoFile movie(path.c_str());
    EXPECT_EQ(movie.frameCount(), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot open " + path,
                                                    "The movie " + path + " is damaged: " + p.reason + "."}))
        << p.atom;
  }
}

// A track that names no video handler but has a video media header is
// still video to libquicktime, which then read a colour table that is not
// there for ever: the structure check treats it as video too.
// A movie header of the largest size is read and looked into (its zero
// bytes hold no atom); one byte more is refused unread. The files are sparse.
TEST_F(VgMovie, MovieHeadersAtTheLimitAreReadAndOnePastRefused) {
  struct Case {
    uint64_t size;
    const char* why;
  } cases[] = {{kVgMaxMovieHeader, "atom beyond its parent"},
               {kVgMaxMovieHeader + 1, "movie header too large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = dir.write(
        "big.mov",
        std::string{char(c.size >> 24), char(c.size >> 16), char(c.size >> 8), char(c.size)} + "moov");
    ASSERT_EQ(truncate(path.c_str(), off_t(c.size)), 0);
    std::string why;
    EXPECT_FALSE(VgCheckQuickTimeFile(path.c_str(), &why));
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(VgMovie, AVideoMediaHeaderMakesATrackVideoForTheCheck) {
  const std::string path = dir.file("handler.mov");
  rawMovie(path, "jpeg", 16, 16, {jpeg(halves(16, 16, 0, 0), 16, 16)});
  std::string bytes = TempDir::read(path);
  const size_t stsd = bytes.find("stsd");
  ASSERT_NE(stsd, std::string::npos);
  bytes.replace(stsd + 96, 2, std::string("\x00\x00", 2));  // colour table id 0, no table
  const size_t handler = bytes.find("vide", bytes.find("hdlr"));
  ASSERT_NE(handler, std::string::npos);
  bytes.replace(handler, 4, "vdei");
  dir.write("handler.mov", bytes);
  VgVideoFile movie(path.c_str());
  EXPECT_EQ(movie.frameCount(), 0);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"Cannot open " + path, "The movie " + path +
                                                                 " is damaged: colour table beyond "
                                                                 "its description."}));
}

// A video media header renamed for a sound one, in a track whose handler
// names neither: libquicktime took the track for sound, read the sound
// header's fields and went on from there, the video header's last four
// bytes taken for the next atom (it crashed).
TEST_F(VgMovie, AMediaHeaderOfAnotherSizeIsRefused) {
  const std::string path = dir.file("header.mov");
  rawMovie(path, "jpeg", 16, 16, {jpeg(halves(16, 16, 0, 0), 16, 16)});
  std::string bytes = TempDir::read(path);
  const size_t header = bytes.find("vmhd");
  const size_t handler = bytes.find("vide", bytes.find("hdlr"));
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(handler, std::string::npos);
  bytes.replace(header, 4, "smhd");
  bytes.replace(handler, 4, "vidl");
  dir.write("header.mov", bytes);
  VgVideoFile movie(path.c_str());
  EXPECT_EQ(movie.frameCount(), 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot open " + path, "The movie " + path +
                                                                             " is damaged: media header of "
                                                                             "the wrong size."}));
}

TEST_F(VgMovie, SoundTracks) {
  // The WAVE header of a 2-channel 16-bit 48000 Hz track of 8 bytes.
  const std::string h = VgVideoFile::waveHeader(2, 48000, 16, 8);
  const unsigned char expected[44] = {
      'R', 'I', 'F',  'F',  44, 0, 0,    0,    'W',  'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
      2,   0,   0x80, 0xBB, 0,  0, 0x00, 0xEE, 0x02, 0,   4,   0,   16,  0,   'd', 'a', 't', 'a', 8, 0, 0, 0};
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(std::memcmp(h.data(), expected, 44), 0);

  const std::string frame = jpeg(halves(16, 16, 0xFFFFFFFF, 0x000000FF), 16, 16);
  struct Case {
    const char* compressor;
    std::string bytes;  // one mono sample as stored in the file
  } cases[] = {{"twos", std::string("\x01\x02", 2)}, {"sowt", std::string("\x02\x01", 2)}};
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    const std::string path = dir.file(std::string(c.compressor) + ".mov");
    rawMovie(path, "jpeg", 16, 16, {frame}, c.compressor, 1, 16, c.bytes + c.bytes + c.bytes);
    VgVideoFile movie(path.c_str(), true);
    EXPECT_TRUE(messages().empty()) << newestMessage();
    VtAudioSamples* s = movie.audioSamples();
    ASSERT_NE(s, nullptr) << c.compressor;
    EXPECT_EQ(s->frameCount(), 3);
    EXPECT_EQ(s->sampleRate(), 48000);
    EXPECT_EQ(s->frameRate(), 25.0f);
    ASSERT_EQ(s->bytesPerSample(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->data()), 2), std::string("\x02\x01", 2))
        << c.compressor;
    VgVideoFile silent(path.c_str(), false);
    EXPECT_EQ(silent.audioSamples(), nullptr);
  }
  VtGlobalExceptionHandler().clear();
  const std::string path = dir.file("ima4.mov");
  // Some sound, so that the track's tables stay consistent.
  rawMovie(path, "jpeg", 16, 16, {frame}, "ima4", 1, 16, std::string(68, '\0'));
  VgVideoFile movie(path.c_str(), true);
  EXPECT_EQ(movie.frameCount(), 1);
  EXPECT_EQ(movie.audioSamples(), nullptr);
  EXPECT_EQ(
      chain(),
      (std::vector<std::string>{"W The quicktime is using an unsupported audio compression type: \"ima4\""}));
}

// A sound chunk's bytes come from its sample count and the sound
// description: more of them than lie up to the next chunk or the end of the
// media data, or a chunk elsewhere, and the movie is refused.
TEST_F(VgMovie, SoundChunksMustFitTheMediaData) {
  const std::string frame = jpeg(halves(16, 16, 0, 0), 16, 16);
  struct Patch {
    size_t offset;  // from the sound track's table
    const char* atom;
    std::string bytes, reason;
  } patches[] = {
      {0, "stsd", "", ""},  // as written: read
      {36, "stsd", std::string("\x00\x02", 2), "chunk beyond the next one or the media data"},  // channels
      {16, "stsc", std::string("\x00\x00\x00\x09", 4), "chunk beyond the next one or the media data"},
      {12, "stco", std::string("\x00\x2d\x2d\x3e", 4), "chunk outside the media data"},
  };
  for (const Patch& p : patches) {
    VtGlobalExceptionHandler().clear();
    const std::string path = dir.file("sound.mov");
    rawMovie(path, "jpeg", 16, 16, {frame}, "sowt", 1, 16, std::string(6, '\1'));
    std::string bytes = TempDir::read(path);
    const size_t at = bytes.find(p.atom, bytes.find(p.atom) + 4);  // the sound track's
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + p.offset, p.bytes.size(), p.bytes);
    dir.write("sound.mov", bytes);
    VgVideoFile movie(path.c_str(), true);
    if (p.reason.empty()) {
      EXPECT_TRUE(messages().empty()) << newestMessage();
      ASSERT_NE(movie.audioSamples(), nullptr);
      EXPECT_EQ(movie.audioSamples()->frameCount(), 3);
      continue;
    }
    EXPECT_EQ(movie.frameCount(), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot open " + path,
                                                    "The movie " + path + " is damaged: " + p.reason + "."}))
        << p.atom;
  }
}

TEST_F(VgMovie, WriterSoundTracks) {
  for (int bytes : {1, 2}) {
    VtGlobalExceptionHandler().clear();
    const std::string path = dir.file("s" + std::to_string(bytes) + ".mov");
    VtAudioSamples sound;
    sound.setChannels(2);
    sound.setBytesPerSample(bytes);
    sound.setSampleRate(22050);
    std::vector<unsigned char> data(size_t(1000 * 2 * bytes));
    for (size_t i = 0; i < data.size(); ++i) data[i] = (unsigned char)(i * 7);
    sound.setData(data.data(), 1000);
    {
      VgMovieWriter w(path.c_str(), 32, 32, 80, 2, 25, 22050, bytes);
      EXPECT_TRUE(w.hasAudio());
      EXPECT_TRUE(w.writeFrame(halves(32, 32, 0xFF, 0xFF).data()));
      EXPECT_TRUE(w.writeAudio(sound));
    }
    EXPECT_TRUE(messages().empty()) << newestMessage();
    quicktime_t* q = quicktime_open(path.c_str(), 1, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(quicktime_audio_compressor(q, 0), bytes == 1 ? "raw " : "sowt");
    EXPECT_EQ(quicktime_audio_bits(q, 0), 8 * bytes);
    EXPECT_EQ(quicktime_audio_length(q, 0), 1000);
    quicktime_close(q);
    std::string why;
    EXPECT_TRUE(VgCheckQuickTimeFile(path.c_str(), &why)) << why;  // its chunks fit, 8-bit or 16
    if (bytes == 2) {
      VgVideoFile movie(path.c_str(), true);
      ASSERT_NE(movie.audioSamples(), nullptr) << newestMessage();
      ASSERT_EQ(movie.audioSamples()->frameCount(), 1000);
      EXPECT_EQ(std::memcmp(movie.audioSamples()->data(), data.data(), data.size()), 0);
    }
  }
}

// Runs a program found on the PATH with an argument vector; its standard
// output, or "" when it could not run or failed.
std::string runProgram(const std::vector<std::string>& args, const TempDir& dir) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const std::string out = dir.file("program.out");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? TempDir::read(out) : std::string();
}

bool onPath(const char* program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The flip book's page movies: a sound track asked for, no samples given.
// The movie must still be one that other programs read, and the tables
// that other programs refuse must be refused by the structure check too.
TEST_F(VgMovie, WriterWithoutSoundSamplesWritesAMovieOthersRead) {
  const std::string path = dir.file("pages.mov");
  {
    VgMovieWriter w(path.c_str(), 160, 120, 80, 1, 25, 22050, 2);
    EXPECT_TRUE(w.hasAudio());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.writeFrame(halves(160, 120, 0xFF0000FF, 0x00FF00FF).data()));
    ASSERT_TRUE(w.close());
  }
  EXPECT_TRUE(messages().empty()) << newestMessage();
  VgVideoFile movie(path.c_str(), true);
  EXPECT_EQ(movie.frameCount(), 10) << newestMessage();
  EXPECT_EQ(movie.width(), 160);
  EXPECT_EQ(movie.audioSamples(), nullptr);

  // What the writer used to leave: a declared track without a chunk.
  const std::string contradictory = dir.file("contradictory.mov");
  rawMovie(contradictory, "jpeg", 16, 16, {jpeg(halves(16, 16, 0, 0), 16, 16)}, "sowt", 1, 16);
  VtGlobalExceptionHandler().clear();
  VgVideoFile refused(contradictory.c_str());
  EXPECT_EQ(refused.frameCount(), 0);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"Cannot open " + contradictory,
                                      "The movie " + contradictory +
                                          " is damaged: sample-to-chunk table beyond the chunk offsets."}));

  if (!onPath("ffprobe")) GTEST_SKIP() << "ffprobe is not installed; the movie was not checked with it";
  const std::vector<std::string> probe = {"ffprobe",
                                          "-v",
                                          "error",
                                          "-count_frames",
                                          "-select_streams",
                                          "v:0",
                                          "-show_entries",
                                          "stream=codec_type,nb_read_frames",
                                          "-of",
                                          "csv=p=0"};
  std::vector<std::string> args = probe;
  args.push_back(path);
  EXPECT_EQ(runProgram(args, dir), "video,10\n");
  args = probe;
  args.push_back(contradictory);
  EXPECT_EQ(runProgram(args, dir), "") << "ffprobe should refuse the contradictory tables";

  // With sound, its track is declared when the first samples come, after
  // the first frame; other programs read both streams.
  const std::string sounding = dir.file("sounding.mov");
  {
    VtAudioSamples sound;
    sound.setChannels(1);
    sound.setBytesPerSample(2);
    sound.setSampleRate(22050);
    std::vector<unsigned char> data(882 * 2, 7);
    sound.setData(data.data(), 882);
    VgMovieWriter w(sounding.c_str(), 160, 120, 80, 1, 25, 22050, 2);
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(w.writeFrame(halves(160, 120, 0xFF0000FF, 0x00FF00FF).data()));
      ASSERT_TRUE(w.writeAudio(sound));
    }
  }
  EXPECT_EQ(
      runProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", sounding},
                 dir),
      "video\naudio\n");
}

TEST_F(VgMovie, WriterFailuresKeepTheOldMovie) {
  const std::string missing = dir.file("no/such/m.mov");
  {
    VgMovieWriter w(missing.c_str(), 16, 16, 80, 0, 25, 0, 2);
    EXPECT_FALSE(w.writeFrame(halves(16, 16, 0, 0).data()));
  }
  EXPECT_NE(std::find(messages().begin(), messages().end(),
                      "Parent directory \"" + dir.file("no/such") + "\" does not exist."),
            messages().end())
      << newestMessage();
  EXPECT_FALSE(VtFileExists(missing.c_str()));

  const std::string path = dir.write("old.mov", "the old movie");
  VtGlobalExceptionHandler().clear();
  {
    VgMovieWriter w(path.c_str(), 16, 16, 80, 0, 25, 0, 2);
    EXPECT_TRUE(w.writeFrame(halves(16, 16, 0, 0).data()));
    EXPECT_FALSE(w.writeFrame(nullptr));
    EXPECT_EQ(newestMessage(), "Unable to write image.");
    EXPECT_FALSE(w.close());
  }
  EXPECT_EQ(TempDir::read(path), "the old movie");

  // An older pending error does not skip a frame.
  VtGlobalExceptionHandler().clear();
  VtReportError("older");
  {
    VgMovieWriter w(path.c_str(), 16, 16, 80, 0, 25, 0, 2);
    EXPECT_TRUE(w.writeFrame(halves(16, 16, 0, 0).data()));
    EXPECT_TRUE(w.close());
  }
  VgVideoFile movie(path.c_str());
  EXPECT_EQ(movie.frameCount(), 1);
}

}  // namespace
