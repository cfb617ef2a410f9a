// The main window's frame readers on a test display: a take channel from a
// host on 127.0.0.1 and from local channel files, take import (also of the
// sample project), image files and movies.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/Text.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameLoad.h"
#include "app/sample/SampleProject.h"
#include "hosts/VhChannelFrame.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "media/VgImageFile.h"
#include "media/VgMovieWriter.h"
#include "setup/ChannelFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Answers every connection's request of `requestBytes` with the reply and
// records what it received; all waits end within five seconds.
class OneShotHost {
 public:
  // The socket listens before the thread starts, so port_ is set when token() is first called, and
  // a client may connect at once: the system queues it until accept. The thread is started in the
  // body, after all members are set up.
  OneShotHost(size_t requestBytes, std::string reply, int connections)
      : requestBytes_(requestBytes), reply_(std::move(reply)) {
    listener_ = pvtest::listenOnLoopback(&port_);
    thread_ = std::thread([this, connections] {
      for (int i = 0; i < connections; ++i) serveOne();
    });
  }
  // Joins before closing, since the thread still uses the listener. A connection that never comes
  // holds the join for up to five seconds.
  ~OneShotHost() {
    thread_.join();
    close(listener_);
  }
  std::string token() const { return "127.0.0.1:" + std::to_string(port_); }
  // Filled by the host's thread, one entry per accepted connection, before the reply goes out. A
  // test should look at it only once its client has the reply.
  std::vector<std::string> requests;

 private:
  // False on a timeout or an error. A closed peer counts as readable, and the read that follows
  // then returns 0.
  bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) > 0;
  }
  void serveOne() {
    if (!waitReadable(listener_)) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::string got;
    char buf[256];
    // TCP may deliver the request in pieces, so they are gathered until enough bytes are there;
    // with requestBytes_ 0 nothing is read first. Bytes beyond the count that arrive in the same
    // read are kept, so an overlong request shows up in the comparison.
    while (got.size() < requestBytes_ && waitReadable(fd)) {
      const ssize_t r = read(fd, buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, size_t(r));
    }
    requests.push_back(got);
    size_t sent = 0;
    // A write may take only part of a large reply, such as a frame of 921600 bytes, so it goes on
    // from where the last one stopped.
    while (sent < reply_.size()) {
      const ssize_t w = write(fd, reply_.data() + sent, reply_.size() - sent);
      if (w <= 0) break;
      sent += size_t(w);
    }
    // Until the client closes.
    while (waitReadable(fd) && read(fd, buf, sizeof buf) > 0) {
    }
    // Comes after the wait above because closing a socket with unread input can reset the
    // connection and cost the client the end of the reply.
    close(fd);
  }
  int listener_ = -1;
  int port_ = 0;
  size_t requestBytes_;
  std::string reply_;
  std::thread thread_;
};

// High byte first: 640 is 0x0280 and gives the bytes 02 80. The brace list keeps zero bytes, which
// a C string would end at.
std::string u16(unsigned v) { return std::string{char(v >> 8), char(v & 0xFF)}; }
// High byte first as well: 921600 is 0x000E1000 and gives 00 0E 10 00.
std::string u32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

class ChannelFrames : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without a main
    // window.
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    buildMainWindow();
  }
  void TearDown() override {
    destroyShell();
    // Cleared after the shell is gone, so that messages from its destruction don't reach the next
    // test.
    VtGlobalExceptionHandler().clear();
  }
  // Makes the new set current because the channel readers are called with a channel name only and
  // no set. An empty host stands for channel files on this machine.
  CameraSet* takeSet(const VtStr& host, const char* channel, const char* path) {
    CameraSet* s = mw->_createCameraSet(kCameraSetTake, "take");
    HostChannels& group = s->take.groupOf(host);
    group.channels.append(HostChannels::ChannelInfo{channel, path});
    mw->cameraSets.current = s;
    return s;
  }
  // The newest message of a read that failed.
  std::string readFailure(const char* channel, int frame = 0) {
    VtGlobalExceptionHandler().clear();
    VtByteBuffer h, f;
    EXPECT_FALSE(mw->_readChannelFrame(channel, frame, h, f));
    return pvtest::newestMessage();
  }

  pvtest::TempDir dir;
};

TEST_F(ChannelFrames, AHostFrameIsRequestedByteForByteAndInstalledBottomRowFirst) {
  // 640 x 480 pixels of three bytes, 921600 in all, the same number as the size field in front of
  // the frame below.
  std::string frame(640 * 480 * 3, '\0');
  for (int x = 0; x < 640; ++x) {
    frame[size_t(x) * 3] = char(7);                    // top row: red 7
    frame[size_t(479 * 640 + x) * 3 + 2] = char(200);  // last row: blue 200
  }
  // Two tagged parts: 't' with a two-byte length and a header of 6 bytes, then 'f' with a
  // four-byte length and the pixels. The header's last four bytes are the width 0x0280 = 640 and
  // the height 0x01E0 = 480.
  const std::string body = "t" + u16(6) + std::string("ic\x02\x80\x01\xe0", 6) + "f" + u32(921600) + frame;
  const std::string path = "/takes/cam1.chn";
  // Tag and length 4, the path and its zero byte 15 + 1, "cam1" and its zero byte 5, the frame
  // number 4: 29 bytes. Too high a count would make the host wait out its timeout before it
  // replies.
  const size_t requestBytes = 4 + path.size() + 1 + 5 + 4;
  OneShotHost host(requestBytes, "c" + u32(uint32_t(body.size())) + body, 1);
  CameraSet* s = takeSet(host.token().c_str(), "cam1", path.c_str());
  EXPECT_TRUE(mw->loadChannelImage("cam1", 0, FrameImageTransform())) << pvtest::newestMessage();
  ASSERT_EQ(host.requests.size(), 1u);
  // The length field counts what follows it: 15 + 4 + 6 = 25, where the 6 are two zero bytes and
  // the four-byte frame number.
  EXPECT_EQ(host.requests[0],
            std::string("Gc") + u16(unsigned(path.size() + 4 + 6)) + path + '\0' + "cam1" + '\0' + u32(0));
  ASSERT_NE(s->image, nullptr);
  EXPECT_EQ(s->imageBufferWidth, 640);
  EXPECT_EQ(s->imageBufferHeight, 480);
  EXPECT_EQ(mw->imageKind, 1);
  // Pixels are red, green, blue, alpha from the high byte down: blue 200 is 0xC8, and alpha is
  // filled in as 0xFF.
  EXPECT_EQ(s->image[0], 0x0000C8FFu);                 // bottom buffer row: the last row received
  EXPECT_EQ(s->image[479 * 640], 0x07000000u | 0xFF);  // top buffer row: the first
}

TEST_F(ChannelFrames, AHostListNamesNoSingleHost) {
  // Both hosts are connected, but the fetch asks only records named by the
  // whole entry, and each record is named by its own token.
  {
    // The list names the same host twice, so two connections are served. Nothing is awaited or
    // sent; each one just stays open until the client closes it.
    OneShotHost host(0, "", 2);
    const std::string spec = host.token() + "," + host.token();
    takeSet(spec.c_str(), "cam1", "p");
    VtByteBuffer h, f;
    EXPECT_FALSE(mw->_readChannelFrame("cam1", 0, h, f));
    EXPECT_EQ(pvtest::newestMessage(), "Host " + spec + " not found in current acquire hosts.");
  }
}

// The live grab from the current acquisition host: 'g', then the width,
// height and depth, then the rows top first. 640 columns of three bytes
// are kept; anything narrower or shallower is refused before any read.
TEST_F(ChannelFrames, GrabKeepsSixHundredFortyColumnsOfThreeBytes) {
  struct Case {
    unsigned width, height, depth;
    bool installed;
  } cases[] = {{640, 480, 3, true}, {800, 480, 3, true}, {320, 480, 3, false}, {640, 480, 1, false}};
  const std::string config = dir.path() + "/config/";
  pvtest::ScopedEnv env("Z_CONFIG_DIR", config.c_str());
  for (const Case& c : cases) {
    std::string pixels(size_t(c.width) * c.height * c.depth, '\0');
    for (unsigned x = 0; x < c.width; ++x) {
      // Columns past 640 get 99 instead of 9, so a picture cut or stepped at the wrong width shows
      // in the pixels checked below.
      pixels[size_t(x) * c.depth] = char(x < 640 ? 9 : 99);  // top row: red
      if (c.depth >= 3)
        pixels[(size_t(c.height - 1) * c.width + x) * c.depth + 2] = char(200);  // last row: blue
    }
    // For a refused size only the six header bytes are sent, so the client has to decide from
    // these alone.
    const std::string reply = u16(c.width) + u16(c.height) + u16(c.depth) + (c.installed ? pixels : "");
    OneShotHost host(1, reply, 1);
    // From the second pass on the directory is already there and the call fails without harm, so
    // its result isn't looked at.
    mkdir(config.c_str(), 0700);
    // Written anew in each pass because each host listens on its own port.
    dir.write("config/acquirehosts.dat",
              "HOSTS {\n  " + host.token() + "\n}\nCURRENT: " + host.token() + "\n");
    CameraSet* s = mw->_createCameraSet(kCameraSetBlank, "grab");
    mw->cameraSets.current = s;
    // Reset so that the value after the grab is the grab's own: 2 when installed, still 0 when
    // refused.
    mw->imageKind = 0;
    std::string message;
    // Registered before the grab, so that the error dialog is answered when it comes up.
    if (!c.installed)
      pvtest::whenShown(mw->mainForm, "exceptionDialog", [&](Widget d) {
        // XmTextGetString returns an allocated copy, which the caller must free with XtFree.
        char* text = XmTextGetString(XtNameToWidget(d, "*text"));
        message = text;
        XtFree(text);
        // Runs the Close button's callbacks, as a click would, to dismiss the dialog.
        XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
      });
    testing::internal::CaptureStderr();
    mw->grabImage();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Image is " + std::to_string(c.width) + "x480x" + std::to_string(c.depth)),
              std::string::npos)
        << err;
    ASSERT_EQ(host.requests.size(), 1u) << c.width;
    EXPECT_EQ(host.requests[0], "g");
    if (c.installed) {
      ASSERT_NE(s->image, nullptr) << c.width;
      EXPECT_EQ(mw->imageKind, 2);
      EXPECT_EQ(s->imageBufferWidth, 640);
      EXPECT_EQ(s->imageBufferHeight, 480);
      // For the 800-column frame this pixel is right only if source rows are stepped by 800 and
      // not by the 640 kept.
      EXPECT_EQ(s->image[0], 0x0000C8FFu) << c.width;  // bottom buffer row: the last received
      // The last column kept: it must hold 9, where the next one in an 800-column frame has 99.
      EXPECT_EQ(s->image[479 * 640 + 639], 0x09000000u | 0xFF) << c.width;  // top row, column 640
    } else {
      EXPECT_EQ(mw->imageKind, 0) << c.width;
      // Position 0 means the text begins with this message; more may follow it.
      EXPECT_EQ(message.find("The acquisition host reported an unusable image size " +
                             std::to_string(c.width) + " x 480 x " + std::to_string(c.depth) + "."),
                0u)
          << message;
    }
  }
}

TEST_F(ChannelFrames, LocalChannelFilesAndTheirMessages) {
  const std::string file = dir.file("cams.chn");
  // 4 x 2 pixels of one byte each make the 8 bytes per frame that the writer's callback supplies.
  VtArray<ChannelFile::ChannelInfo> infos{ChannelFile::ChannelInfo::cameraImage(1, 'b', 4, 2)};
  ASSERT_TRUE(ChannelFile::writeFile(file.c_str(), infos, 2, [](int frame, int, std::string& bytes) {
    bytes = std::string(8, char(frame == 0 ? 0x11 : 0x22));
    return true;
  }));
  CameraSet* s = takeSet(VtStr(), "cam1", file.c_str());
  // cam9 is listed in the take but missing from the file, and cam5 names a file that doesn't
  // exist. With cam8, which isn't listed at all, each step of the lookup fails once with its own
  // message.
  s->take.hosts[0].channels.append({"cam9", file.c_str()});
  s->take.hosts[0].channels.append({"cam5", dir.file("none.chn").c_str()});
  EXPECT_TRUE(mw->loadChannelImage("cam1", 1, FrameImageTransform()));
  ASSERT_NE(s->image, nullptr);
  // Frame index 1 is the second frame, filled with 0x22; its one byte per pixel goes to red, green
  // and blue alike.
  EXPECT_EQ(s->image[0], 0x222222FFu);
  EXPECT_EQ(mw->imageKind, 2);
  EXPECT_EQ(readFailure("cam8"), "Cannot find channel cam8");
  EXPECT_EQ(readFailure("cam9"), "Channel cam9 is not in file '" + file + "'.");
  EXPECT_EQ(readFailure("cam5"), "Could not open channel file '" + dir.file("none.chn") + "'.");
  // Index 5 is reported as frame 6; the file has only two.
  EXPECT_EQ(readFailure("cam1", 5), "No frame 6 in channel file '" + file + "'.");
}

TEST_F(ChannelFrames, AnEmptyHeaderIsNoImage) {
  VtByteBuffer empty;
  EXPECT_FALSE(mw->_decodeChannelFrame(empty, empty, FrameImageTransform()));
  EXPECT_EQ(pvtest::newestMessage(), "Camera channel contained no image data.");
}

TEST_F(ChannelFrames, TakeImportKeepsTheCameraChannels) {
  const std::string take = dir.file("shot.tak");
  TakeData data;
  data.firstFrame = 3;
  data.lastFrame = 9;
  HostChannels& g = data.groupOf(VtStr());
  // Of these only cam1 is kept: "ca" is too short, "mic1" begins differently and "Cam2" differs in
  // case. The trace still names all four.
  for (const char* n : {"cam1", "ca", "mic1", "Cam2"}) g.channels.append({n, "x.chn"});
  ASSERT_TRUE(data.writeFile(take.c_str()));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(mw->importTake(take.c_str(), false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "channel_name=cam1\nchannel_name=ca\nchannel_name=mic1\nchannel_name=Cam2\n");
  CameraSet* s = mw->cameraSets.sets.last();
  ASSERT_EQ(s->channelNames.count(), 1);
  EXPECT_STREQ(s->channelNames[0].chars(), "cam1");
  // The take gets its name from the file, without the directory and the .tak ending.
  EXPECT_STREQ(s->take.name.chars(), "shot");
  EXPECT_EQ(s->cameraCount(), 1);
  EXPECT_EQ(s->currentFrame, 3);
  EXPECT_EQ(s->frameRange(), std::make_pair(3, 9));
}

TEST_F(ChannelFrames, TheSampleTakeLoadsItsPicturesExactly) {
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), SampleSettings())) << pvtest::newestMessage();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(mw->importTake(dir.file(kSampleTakeFile).c_str(), false));
  testing::internal::GetCapturedStderr();
  CameraSet* s = mw->cameraSets.sets.last();
  mw->cameraSets.current = s;
  EXPECT_EQ(s->cameraCount(), 4);
  EXPECT_EQ(s->frameRange(), std::make_pair(1, 60));
  ASSERT_TRUE(mw->loadChannelImage(s->channelNames[2], 0, FrameImageTransform())) << pvtest::newestMessage();
  VtByteBuffer header, frame;
  // Reads the same frame a second time and decodes it apart from the window, to have pixels to
  // compare with the installed ones.
  ASSERT_TRUE(mw->_readChannelFrame(s->channelNames[2], 0, header, frame));
  VhChannelImage expected;
  ASSERT_TRUE(VhDecodeChannelFrame(header, frame, expected));
  // Asserted first because the comparison's byte count is taken from the expected size, at four
  // bytes per pixel.
  ASSERT_EQ(s->imageBufferWidth, expected.width);
  EXPECT_EQ(memcmp(s->image, expected.pixels, size_t(expected.width) * size_t(expected.height) * 4), 0);
  // The decoder leaves the pixel array to its caller.
  delete[] expected.pixels;
}

TEST_F(ChannelFrames, ImageFilesAndMovies) {
  std::vector<uint32_t> pixels(6 * 4, 0x102030FFu);
  VgWriteImage(dir.file("a.rgb").c_str(), 6, 4, 90, pixels.data(), VG_IMAGE_SGI);
  CameraSet* s = mw->_createCameraSet(kCameraSetMovie, "m.mov");
  mw->cameraSets.current = s;
  EXPECT_EQ(mw->loadImageFile(dir.file("a.rgb").c_str(), FrameImageTransform()), 1);
  EXPECT_EQ(s->imageBufferWidth, 6);
  EXPECT_EQ(s->image[0], 0x102030FFu);
  EXPECT_EQ(mw->loadImageFile(dir.file("missing.rgb").c_str(), FrameImageTransform()), 0);
  // Drops what the missing file left behind.
  VtGlobalExceptionHandler().clear();

  const std::string movie = dir.file("three.mov");
  {
    VgMovieWriter writer(movie.c_str(), 16, 8, 90, 0, 30.0f, 0, 0);
    for (int f = 0; f < 3; ++f) {
      // Only the middle frame is bright, so loading frame 2 can't be mistaken for either
      // neighbour.
      std::vector<uint32_t> frame(16 * 8, f == 1 ? 0xF0F0F0FFu : 0x101010FFu);
      ASSERT_TRUE(writer.writeFrame(frame.data()));
    }
    ASSERT_TRUE(writer.close()) << pvtest::newestMessage();
  }
  mw->openMovie(s, movie.c_str());
  EXPECT_EQ(s->imageWidth, 16);
  EXPECT_EQ(s->frameRange(), std::make_pair(1, 3));
  ASSERT_TRUE(mw->loadMovieImage(s, 2, FrameImageTransform()));
  // The shift leaves the red byte: 0xF0 was written for this frame and 0x10 for the others, so
  // 0xC0 leaves room for compression.
  EXPECT_GT(s->image[0] >> 24, 0xC0u);  // the bright frame, within the codec's loss
  // The set must not free these pixels, as they aren't its own.
  EXPECT_FALSE(s->ownsImage);
  EXPECT_FALSE(mw->loadMovieImage(s, 4, FrameImageTransform()));

  const std::string damaged = dir.write("damaged.mov", "not a movie");
  VtGlobalExceptionHandler().clear();
  mw->openMovie(s, damaged.c_str());
  // A movie that can't be opened leaves the set at 640 x 480 instead of the 16 x 8 of the movie
  // before.
  EXPECT_EQ(s->imageWidth, 640);
  EXPECT_EQ(s->imageHeight, 480);
  // The damage and the failed open: both warnings, so that the set's
  // install, which judges by the errors it added, goes on.
  const std::vector<std::string> chain = pvtest::chain();
  ASSERT_EQ(chain.size(), 2u);
  for (const std::string& e : chain) EXPECT_EQ(e[0], 'W') << e;
}

// A movie reader already at a frame says so, and its pixels are that
// frame's: the frame shown again (another camera, a redraw) is no failure.
TEST_F(ChannelFrames, AMovieFrameShownAgainIsStillItsImage) {
  const std::string movie = dir.file("two.mov");
  {
    VgMovieWriter writer(movie.c_str(), 16, 8, 90, 0, 30.0f, 0, 0);
    for (uint32_t value : {0x101010FFu, 0xF0F0F0FFu}) {
      std::vector<uint32_t> frame(16 * 8, value);
      ASSERT_TRUE(writer.writeFrame(frame.data()));
    }
    ASSERT_TRUE(writer.close()) << pvtest::newestMessage();
  }
  CameraSet* s = mw->_createCameraSet(kCameraSetMovie, "two.mov");
  mw->cameraSets.current = s;
  mw->openMovie(s, movie.c_str());
  // The second pass asks for the frame the reader is already at; the call after the loop does so
  // once more through the general loader.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(mw->loadMovieImage(s, 2, FrameImageTransform())) << pass;
    ASSERT_NE(s->image, nullptr);
    EXPECT_GT(s->image[0] >> 24, 0xC0u) << pass;
  }
  EXPECT_EQ(mw->_loadFrameImage(2, false, s, 0), 1);
  EXPECT_GT(s->image[0] >> 24, 0xC0u);
}

// The 2-D view and tracking read a frame by one job: the same pixels, after
// the same transform, from an image sequence and from a movie.
TEST_F(ChannelFrames, TheViewShowsWhatTrackingReads) {
  std::vector<uint32_t> pixels(8 * 4);
  // Red is 7 times the index and blue the index itself. With 32 pixels red ends at 217 and doesn't
  // wrap, so no two pixels are alike and a wrong turn or flip can't go unnoticed.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 7) << 24 | uint32_t(i) << 8 | 0xFF;
  // The 3 takes the place of the # in the pattern below, which makes this frame 3 of the sequence.
  VgWriteImage(dir.file("shot.3.rgb").c_str(), 8, 4, 90, pixels.data(), VG_IMAGE_SGI);
  const std::string movie = dir.file("m.mov");
  {
    VgMovieWriter writer(movie.c_str(), 16, 8, 90, 0, 30.0f, 0, 0);
    for (uint32_t value : {0x303030FFu, 0xC0C0C0FFu}) {
      std::vector<uint32_t> frame(16 * 8, value);
      ASSERT_TRUE(writer.writeFrame(frame.data()));
    }
    ASSERT_TRUE(writer.close()) << pvtest::newestMessage();
  }
  CameraSet* images = mw->_createCameraSet(kCameraSetImageSequence, "shots");
  images->imageDir = dir.path().c_str();
  images->imagePattern = "shot.#.rgb";
  // Needs the directory and the pattern, so it comes after both are set.
  mw->_buildImageList(images);
  CameraSet* film = mw->_createCameraSet(kCameraSetMovie, "m.mov");
  mw->openMovie(film, movie.c_str());
  // Turns, both signs of deres and deinterlacing are covered. The last case asks for frame 3 of a
  // movie of two frames, which is expected to load with deinterlacing on.
  struct Case {
    CameraSet* set;
    int frame, rotation, deres;
    bool deinterlace;
  } cases[] = {{images, 3, 0, 0, false},
               {images, 3, 1, 1, false},
               {images, 3, 3, -1, false},
               {film, 2, 0, 0, false},
               {film, 3, 2, 1, true}};
  for (const Case& c : cases) {
    // Both paths take the transform from the set, so it is changed there before either one runs.
    c.set->imageRotation = c.rotation;
    c.set->deres = c.deres;
    c.set->deinterlace = c.deinterlace;
    mw->cameraSets.current = c.set;
    ASSERT_EQ(mw->_loadFrameImage(c.frame, false, c.set, 0), 1) << c.set->name.chars() << c.rotation;
    WorkingImage read;
    // Runs the load job directly into its own image, without installing it in the set.
    ASSERT_TRUE(runFrameLoad(mw->_frameLoadJob(c.frame, c.set, 0), read));
    // Width and height must agree before the comparison, whose length is computed from the image
    // just read.
    ASSERT_EQ(c.set->imageBufferWidth, read.width) << c.set->name.chars() << c.rotation;
    ASSERT_EQ(c.set->imageBufferHeight, read.height);
    EXPECT_EQ(memcmp(c.set->image, read.pixels, size_t(read.width) * size_t(read.height) * 4), 0)
        << c.set->name.chars() << c.rotation;
  }
}

}  // namespace
