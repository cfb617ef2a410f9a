/*
 * Exchanges live frames, client commands and field requests over a connected pair of sockets: the
 * function under test works on p.host, while the test plays the other side with send and drain. In
 * the live stream an item is either a segment count with its segments or a header that starts with
 * FF FF and a length byte. A client's read returns null after a header and has to be called again
 * for the segments. Small structs implement the interfaces and keep what they are told in plain
 * fields for the tests to compare.
 */
#include "hosts/VhLiveFeat.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/VtSocket.h"
#include "hosts/tests/FakeHost.h"
#include "hosts/tests/HostSide_support.h"
#include "hosts/tests/SocketPair.h"
#include "testsupport/ErrorChain.h"

namespace {

using namespace VhStoreProtocol;
using pvtest::u16;
using pvtest::u32;

using Pair = pvtest::SocketPair;

// Lets the functions under test change plain fields. No camera is selected when camera is -1, and
// unacknowledgedImages hands out a reference, so the count is changed in place.
struct ClientState : LiveFeatClientStateInterface {
  void setRectangularMasksMonitor(bool on) override { masksMonitor = on; }
  void clearCamera() override { camera = -1; }
  void selectCamera(int i) override { camera = i; }
  bool hasCamera() override { return camera >= 0; }
  int& unacknowledgedImages() override { return unacked; }
  void setSendImages(bool on) override { images = on; }
  bool sendImages() override { return images; }
  bool masksMonitor = false;
  int camera = 0;
  int unacked = 0;
  bool images = false;
};

class VhLiveFeatHost : public testing::Test {
 protected:
  pvtest::FakeConfig config{{"a", "b", "c"}};
  VtDArray<int> indexes{0, 1, 2};
  ClientState state;
  Pair p;
};

TEST_F(VhLiveFeatHost, FrameWithTimecodeAndImage) {
  state.images = true;
  const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
  LiveFeatImage image{3, 2, pixels};
  // The first four numbers go out as the timecode; the fifth, 30, does not appear in the bytes.
  int tc[5] = {1, 2, 3, 4, 30};
  VtArray<LiveFeatSegment> segments{{1, -2, 3}};
  ASSERT_TRUE(sendLiveFeatFrame(*p.host, segments, &image, tc, config, state, indexes));
  // The header length 0A is ten: five bytes for "t" with the timecode and five for "i" with width
  // and height. The six pixels follow outside that length, then the segment count 1 and the
  // segment, in which FF FE is -2. That makes 27 bytes.
  EXPECT_EQ(p.drain(), std::string("\xFF\xFF\x0At\1\2\3\4i\0\3\0\2\1\2\3\4\5\6\0\1\0\1\xFF\xFE\0\3", 27));
  // A sent timecode is marked as used, so the same one does not go out twice.
  EXPECT_EQ(tc[0], -1);
  EXPECT_EQ(state.unacked, 1);
  // With two unacknowledged images frames are skipped until 'i' 02 comes.
  state.unacked = 2;
  ASSERT_TRUE(sendLiveFeatFrame(*p.host, segments, &image, tc, config, state, indexes));
  EXPECT_EQ(p.drain(), "");
  // One acknowledgement brings the count from 2 down to 1, and frames flow again.
  p.send(std::string("i\2", 2));
  ASSERT_TRUE(checkLiveFeatInputFromClient(*p.host, indexes, config, state, std::cerr));
  ASSERT_TRUE(sendLiveFeatFrame(*p.host, segments, &image, tc, config, state, indexes));
  // The header is now five bytes, for the image alone, because the timecode was used up by the
  // first frame.
  EXPECT_EQ(p.drain().substr(0, 3), std::string("\xFF\xFF\5", 3));
}

TEST_F(VhLiveFeatHost, ClientInput) {
  std::ostringstream log;
  const std::string monitor = "\"enable_rectangular_masks_monitor\"", other = "[\"zoom\"]";
  // One call works through all of these commands. Camera index 5 is outside 0 to 2 and is logged
  // counting from one, as '6'. The acknowledgement comes with no image outstanding. The "t" sets
  // the threshold of camera 1 to hex 50, which is 80, and FF FF as a camera clears the selection.
  // None of the logged mistakes makes the call fail.
  p.send(std::string("c\0\5", 3) + std::string("i\2", 2) + "m" + u32(uint32_t(monitor.size())) + monitor +
         "m" + u32(uint32_t(other.size())) + other + std::string("t\0\1\0\x50", 5) +
         std::string("c\xFF\xFF", 3));
  EXPECT_TRUE(checkLiveFeatInputFromClient(*p.host, indexes, config, state, log));
  EXPECT_EQ(log.str(),
            "Invalid camera '6'\nAcknowledgement for unsent image.\nunknown message: [\"zoom\"]\n");
  EXPECT_TRUE(state.masksMonitor);
  EXPECT_EQ(state.camera, -1);
  EXPECT_EQ(config.thresholds[1], 80);
  const std::string masks = "[\"rectangular_masks\",[null,null,null]]";
  // Switching the monitor on is answered at once with the present masks, here null for each of the
  // three cameras.
  EXPECT_EQ(p.drain(), std::string("\xFF\xFF\x01m", 4) + u32(uint32_t(masks.size())) + masks);
  state.images = true;
  state.unacked = 3;
  // "i" with 0 stops the images and forgets outstanding acknowledgements, so a later start is not
  // held back by them.
  p.send(std::string("i\0", 2));
  EXPECT_TRUE(checkLiveFeatInputFromClient(*p.host, indexes, config, state, log));
  EXPECT_FALSE(state.images);
  EXPECT_EQ(state.unacked, 0);
  // What does end the call with false is an unknown command byte, or a message cut short: here ten
  // bytes are announced and one comes.
  for (const std::string& bad : {std::string("q"), "m" + u32(10) + "["}) {
    Pair q;
    q.send(bad);
    // Without the hang-up the read would go on waiting for the missing nine bytes. The number is
    // set to -1 so that the pair does not use it again.
    if (bad.size() > 1) {
      close(q.fd[1]);
      q.fd[1] = -1;
    }
    EXPECT_FALSE(checkLiveFeatInputFromClient(*q.host, indexes, config, state, log));
  }
}

struct Sink : LiveFeatImageSink {
  void resize(int w, int h) override {
    width = w;
    height = h;
    data.assign(size_t(w) * size_t(h), 0);
  }
  unsigned char* pixels() override { return data.data(); }
  // Starting at -1 tells a sink that was never sized from one that was set to 0.
  int width = -1, height = -1;
  std::vector<unsigned char> data;
};

// Notes only the kind of each call, in order; the arguments are not kept.
struct Events : LiveFeatClientEventHandler {
  void rectangularMasksChanged(const RectangularMaskLists&) override { calls.push_back("masks"); }
  void settingChanged(int, const VtStr&, double) override { calls.push_back("setting"); }
  void thresholdChanged(int, int) override { calls.push_back("threshold"); }
  void messageNotUnderstood(const VtStr&) override { calls.push_back("not understood"); }
  std::vector<std::string> calls;
};

class VhLiveFeatClient : public testing::Test {
 protected:
  VtNullable<int> read(int capacity = 100) {
    return readSegmentsOrHeader(*p.host, raw, segments.data(), capacity, sink, tc, events, h);
  }
  Pair p;
  std::vector<char> raw;
  // Room for twice the default capacity of read.
  std::vector<LiveFeatSegment> segments = std::vector<LiveFeatSegment>(200);
  Sink sink;
  int tc[5] = {0, 0, 0, 0, 0};
  Events events;
  VtExceptionHandler h;
};

TEST_F(VhLiveFeatClient, HeaderThenPixelsThenSegments) {
  p.send(std::string("\xFF\xFF\x0At\1\2\3\4i\0\2\0\1", 13) + "\7\x08" + u16(1) +
         std::string("\0\1\xFF\xFE\0\3", 6));
  // The header fills the sink and the timecode but yields no segments, so this read gives null
  // without an error. The next read starts at the segment count.
  EXPECT_TRUE(read().isNull());
  EXPECT_EQ(sink.width, 2);
  EXPECT_EQ(sink.data, (std::vector<unsigned char>{7, 8}));
  EXPECT_EQ(tc[0], 1);
  EXPECT_EQ(tc[3], 4);
  VtNullable<int> n = read();
  ASSERT_FALSE(n.isNull());
  EXPECT_EQ(n.value(), 1);
  EXPECT_EQ(segments[0], (LiveFeatSegment{1, -2, 3}));
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VhLiveFeatClient, HeaderErrors) {
  // In order: a header of length zero, a timecode with three of its four bytes, an image size with
  // two of its four bytes, and a size of 65535 by 65535, which is over the limit.
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {std::string("\xFF\xFF\0", 3), "Invalid frame header."},
      {std::string("\xFF\xFF\4t\1\2\3", 7), "Corrupt frame header."},
      {std::string("\xFF\xFF\3i\0\1", 6), "Corrupt frame header."},
      {std::string("\xFF\xFF\5i\xFF\xFF\xFF\xFF", 8), "Corrupt frame header."},
  };
  for (const Case& c : cases) {
    VtExceptionHandler eh;
    Pair q;
    q.send(c.bytes);
    Sink s;
    // Old values are put in first, to show that a failed read clears them: the timecode to -1 and
    // the sink to width 0.
    s.width = 5;
    int t[5] = {9, 9, 9, 9, 9};
    EXPECT_TRUE(readSegmentsOrHeader(*q.host, raw, segments.data(), 100, s, t, events, eh).isNull());
    EXPECT_EQ(pvtest::messages(eh), std::vector<std::string>{c.message});
    EXPECT_EQ(t[0], -1);
    EXPECT_EQ(s.width, 0);
  }
}

// The largest image a header may announce sizes the sink and is then read
// (here the host hangs up first, so the pixels fail to come); one pixel more
// is refused as a corrupt header before the sink is sized.
TEST_F(VhLiveFeatClient, ImageSizesAtTheLimitAreTakenAndOnePastRefused) {
  const int side = 8192;  // side * side == kMaxLiveFeatImage
  ASSERT_EQ(uint64_t(side) * side, kMaxLiveFeatImage);
  struct Case {
    int width, height;
    const char* message;
  } cases[] = {
      {side, side, "Socket read error."},
      {side, side + 1, "Corrupt frame header."},
      {side + 1, side, "Corrupt frame header."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    VtExceptionHandler eh;
    Pair q;
    q.send(std::string("\xFF\xFF\5i", 4) + u16(c.width) + u16(c.height));
    close(q.fd[1]);
    q.fd[1] = -1;
    // Remembers the last size with a nonzero width. The call that sets the sink back to 0 after a
    // failure would otherwise hide it.
    struct Watch : Sink {
      void resize(int w, int h) override {
        if (w) sized = uint64_t(w) * uint64_t(h);
        Sink::resize(w, h);
      }
      uint64_t sized = 0;
    } s;
    int t[5] = {9, 9, 9, 9, 9};
    EXPECT_TRUE(readSegmentsOrHeader(*q.host, raw, segments.data(), 100, s, t, events, eh).isNull());
    EXPECT_EQ(pvtest::messages(eh), std::vector<std::string>{c.message});
    EXPECT_EQ(s.width, 0);
    // Only the size at the limit was ever given to the sink.
    EXPECT_EQ(s.sized, c.height == side && c.width == side ? kMaxLiveFeatImage : 0u);
  }
}

TEST_F(VhLiveFeatClient, MessageInAHeaderAndOverCapacity) {
  const std::string m = "[\"rectangular_masks\",[null]]";
  std::string many = u16(150);
  // 150 segments of six bytes each are sent to a reader with room for 100. The remaining 50, or
  // 300 bytes, must still be taken off the socket, or the next read would take segment bytes for a
  // count.
  for (int i = 0; i < 150; ++i) many += std::string("\0\1\0\2\0\3", 6);
  p.send(std::string("\xFF\xFF\1m", 4) + u32(uint32_t(m.size())) + m + many + u16(0));
  EXPECT_TRUE(read().isNull());
  EXPECT_EQ(events.calls, std::vector<std::string>{"masks"});
  VtNullable<int> n = read(100);
  ASSERT_FALSE(n.isNull());
  EXPECT_EQ(n.value(), 100);
  n = read(100);  // the next item reads cleanly
  ASSERT_FALSE(n.isNull());
  EXPECT_EQ(n.value(), 0);
}

TEST_F(VhLiveFeatClient, SilentHostEndsWithinTheReadTimeout) {
  // Announces three segments and sends none, so only the read timeout can end the read.
  pvtest::FakeHost host(pvtest::HostScript().send(u16(3)).silent(pvtest::silenceMs()));
  int fd = VtSocketCreate();
  ASSERT_EQ(VtSocketConnect(fd, "127.0.0.1", host.port()), 1);
  VhSystemSocket s(fd);
  s.setReadTimeout(1.0f);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(readSegmentsOrHeader(s, raw, segments.data(), 100, sink, tc, events, h).isNull());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), pvtest::waitSeconds());
  EXPECT_EQ(pvtest::messages(h), std::vector<std::string>{"Socket read error."});
  s.close();
}

struct Request : AcquisitionRequestInterface {
  void setStartFieldId(int id) override { start = id; }
  void setFieldCount(int c) override { count = c; }
  void setSendImages(bool on) override { images = on; }
  void setSendGlobs(bool on) override { globs = on; }
  void setAcquisitionRate(int r) override { rate = r; }
  // Packs camera and value into one number for easy comparing: camera 1 with value 22 is kept as
  // 1022.
  void setCameraParameter(int c, int v) override { params.push_back(c * 1000 + v); }
  // Grows the list on demand. Fields that were skipped over read as false.
  void setSendGlobsForField(int f, bool on) override {
    if (size_t(f) >= globFields.size()) globFields.resize(size_t(f) + 1);
    globFields[size_t(f)] = on;
  }
  void setSendImagesForField(int f, bool on) override {
    if (size_t(f) >= imageFields.size()) imageFields.resize(size_t(f) + 1);
    imageFields[size_t(f)] = on;
  }
  int start = -1, count = -1, rate = -1;
  bool images = false, globs = false;
  std::vector<int> params;
  std::vector<bool> globFields, imageFields;
};

TEST(VhLiveFeatFields, AcquisitionRequest) {
  Pair p;
  // The "0" asks for globs without images and 7 is the first field id. Next come runs that skip
  // and take fields in turn: skip 2, take 3, then FFFF as the end mark. After the rate 60 there is
  // one parameter for each of the two cameras.
  p.send("0" + u16(7) + u16(2) + u16(3) + u16(0xFFFF) + u16(60) + u16(11) + u16(22) + "x");
  Request r;
  std::ostringstream err, info;
  usleep(1000);
  ASSERT_TRUE(readAcquisitionRequest(*p.host, r, 2, err, info));
  EXPECT_EQ(r.globFields, (std::vector<bool>{false, false, true, true, true}));
  // Skipped fields count too: 2 + 3 = 5.
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(r.start, 7);
  EXPECT_EQ(r.rate, 60);
  EXPECT_TRUE(r.globs);
  EXPECT_FALSE(r.images);
  EXPECT_EQ(r.params, (std::vector<int>{11, 1022}));
  EXPECT_EQ(
      info.str(),
      "Acquiring globs\nstart_field_id=7\n5 fields requested\nacquisition_rate=60\nSending num_cams (2)\n"
      "5 real fields being acquired\n");
  // The reply to the request is the number of cameras.
  EXPECT_EQ(p.drain(), u16(2));
  // Runs without end fail as a failed read.
  Pair q;
  std::string endless = "0" + u16(1);
  // Forty runs of 65534 add up to 2,621,360 fields, with no end mark after them.
  for (int i = 0; i < 20; ++i) endless += u16(0xFFFE) + u16(0xFFFE);
  q.send(endless);
  Request r2;
  EXPECT_FALSE(readAcquisitionRequest(*q.host, r2, 1, err, info));
}

// Runs that announce exactly the largest field count are taken; one field
// more fails the read before any field past the limit is set.
TEST(VhLiveFeatFields, RequestedFieldsAtTheLimitReadAndOnePastFail) {
  // Pairs of runs that add up to n fields, then the end mark.
  auto runs = [](int64_t n) {
    std::string s;
    while (n > 0) {
      // A run can be at most FFFE, since FFFF is the end mark. 70000 fields become one run of
      // 65534 and one of 4466.
      const int a = int(std::min<int64_t>(n, 0xFFFE));
      n -= a;
      const int b = int(std::min<int64_t>(n, 0xFFFE));
      n -= b;
      s += u16(a) + u16(b);
    }
    return s + u16(0xFFFF);
  };
  for (int64_t n : {kMaxRequestedFields, kMaxRequestedFields + 1}) {
    SCOPED_TRACE(n);
    Pair p;
    // No camera parameters follow the rate, and the request is accepted all the same.
    p.send("0" + u16(7) + runs(n) + u16(60));
    Request r;
    std::ostringstream err, info;
    const bool ok = readAcquisitionRequest(*p.host, r, 1, err, info);
    EXPECT_EQ(ok, n == kMaxRequestedFields);
    if (ok) {
      EXPECT_EQ(r.count, kMaxRequestedFields);
      EXPECT_EQ(int64_t(r.globFields.size()), kMaxRequestedFields);
    } else {
      // Still the starting value: the field count is not set for a refused request.
      EXPECT_EQ(r.count, -1);
      EXPECT_LE(int64_t(r.globFields.size()), kMaxRequestedFields);
    }
  }
}

// Two fields from one camera, with ids from 10. Only field 0 has a timecode and an image, while
// both have globs, so the output shows a field with and without the optional parts.
struct Fields : FieldSourceInterface {
  int fieldCount() override { return 2; }
  int cameraCount() override { return 1; }
  int firstFieldId() override { return 10; }
  VtNullable<FieldTimecode> timecode(int f) override {
    if (f) return VtNullable<FieldTimecode>();
    FieldTimecode t;
    t.hours = 1;
    t.minutes = 2;
    t.seconds = 3;
    t.frames = 4;
    return t;
  }
  VtNullable<int> imageFrame(int f) override { return f == 0 ? VtNullable<int>(0) : VtNullable<int>(); }
  LiveFeatImage image(int, int) override { return LiveFeatImage{1, 1, pixel}; }
  VtNullable<int> globFrame(int) override { return 0; }
  // Gives one glob of three values. The pointer leads into this object, which must outlive the
  // send.
  const int16_t* globs(int, int, int* n) override {
    *n = 1;
    return glob;
  }
  unsigned char pixel[1] = {9};
  int16_t glob[3] = {1, 2, -1};
};

TEST(VhLiveFeatFields, SendFields) {
  Pair p;
  Fields f;
  std::ostringstream info;
  ASSERT_TRUE(sendFields(*p.host, f, info));
  // The 8 counts the bytes after it: two for the number of globs and six for the three values of
  // the one glob, with -1 sent as FF FF.
  const std::string globs = u16(0xFFFF) + u16(8) + u16(1) + std::string("\0\1\0\2\xFF\xFF", 6);
  // Field 10 has its timecode behind "t", then the flags "11" for image and globs, the size 1 by 1
  // and the pixel 9. Field 11 has no "t", and its flags "01" announce globs only. FFFF in the
  // place of a field id ends the list.
  EXPECT_EQ(p.drain(), u16(10) + "t" + std::string("\1\2\3\4", 4) + "11" + u16(1) + u16(1) + "\x09" + globs +
                           u16(11) + "01" + globs + u16(0xFFFF));
  EXPECT_EQ(info.str(),
            "Sending image for camera 1\nSending globs for camera 1\nSending globs for camera 1\n");
}

}  // namespace
