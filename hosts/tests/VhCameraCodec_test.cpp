/*
 * Checks the JSON text of camera settings, rectangular masks in JSON and the binary block of
 * circular masks. Parsed cameras pass through CameraSettingsArrayBuilder into a vector while
 * errors and warnings go to a Recorder, and writeCameraArray() takes the same kind of vector, so a
 * round trip can be compared record by record. The later tests run readSettings() against a
 * scripted host or an in-memory reader to cover the request, the length prefix and hosts that stop
 * answering. They depend on the global exception handler and the host deadline, which their
 * fixture sets up and puts back.
 */
#include "hosts/VhCameraCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/VhIPHost.h"
#include "hosts/tests/FakeHost.h"
#include "testsupport/ErrorChain.h"

namespace {

using namespace VhStoreProtocol;

// Errors and warnings share one list, marked E and W, so a comparison covers their order as well
// as their text.
struct Recorder : VhStoreProtocol::ErrorHandler {
  void error(const std::string& m) override { messages.push_back("E " + m); }
  void warning(const std::string& m) override { messages.push_back("W " + m); }
  std::vector<std::string> messages;
};

struct Read {
  bool ok;
  VtVec<VhCameraSettings> cameras;
  std::vector<std::string> messages;
};

// Cameras and settings finished before an error stay in the result, so a test can look at how far
// a failed parse got.
Read readArray(const std::string& text) {
  Read r;
  CameraSettingsArrayBuilder b(&r.cameras);
  Recorder rec;
  const char* cursor = text.c_str();
  r.ok = parseCameraArray(cursor, b, rec);
  r.messages = rec.messages;
  return r;
}

std::string written(const VtVec<VhCameraSettings>& v) {
  std::ostringstream out;
  writeCameraArray(out, SettingsCameraSource(v));
  // The writer reports a value it can't write through the state of the stream, so the text counts
  // only when the stream hasn't failed.
  return out.fail() ? "<failed>" : out.str();
}

TEST(VhCameraSettingsBuilder, AddCameraPointsAtTheNewRecord) {
  VtVec<VhCameraSettings> v;
  CameraSettingsArrayBuilder b(&v);
  for (int i = 0; i < 3; ++i) b.addCamera();
  ASSERT_EQ(v.size(), 3u);
  // The vector may move its records as it grows, so a pointer taken for an earlier camera could
  // dangle; after three additions it must be the address of the third record as it lies now.
  EXPECT_EQ(b.wrapper.current, &v[2]);
  for (const VhCameraSettings& c : v) EXPECT_EQ(c, VhCameraSettings());
  EXPECT_TRUE(v[0].name.isNull());
  b.endCamera();
  // Nothing current: nothing is written anywhere.
  b.camera().setDisabled(true);
  b.camera().setName("x");
  for (const VhCameraSettings& c : v) EXPECT_FALSE(c.disabled);
  NumberSetting a, c;
  a.name = "gain";
  a.value = 1;
  c.name = "gain";
  c.value = 2;
  // The values 1 and 2 differ and the settings still match: just the names are compared, and with
  // case.
  EXPECT_TRUE(a.sameName(c));
  c.name = "Gain";
  EXPECT_FALSE(a.sameName(c));
}

TEST(VhCameraCodec, CameraObjects) {
  struct Case {
    std::string text;
    bool ok;
    std::vector<std::string> messages;
  } cases[] = {
      {"[{\"name\":\"cam1\"}]", true, {}},
      {"[{\"name\":\"a\",\"disabled\":\"yes\"}]",
       true,
       {"W Unhandled value for member disabled. at position 24"}},
      {"[{\"name\":\"a\",\"colour\":3}]", true, {"W Unknown camera member 'colour'. at position 23"}},
      {"[{\"name\":3}]", false, {"E Expecting string, but found '3'. at position 9"}},
      {"[{\"name\":\"a\",\"disabled\":1.5}]", false, {"E Expecting integer, but found 1.5. at position 27"}},
  };
  // Positions are byte offsets counted from 0. In [{"name":3}] the wrong value starts at 9 and is
  // reported there, while 1.5 fills offsets 24 to 26 and is reported at 27, once it has been read.
  // Warnings leave the result true.
  for (const Case& c : cases) {
    Read r = readArray(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.messages, c.messages) << c.text;
  }
  // A missing "disabled" and the unusable "yes" both leave the flag false; the number 2 sets it,
  // so it needn't be exactly 1.
  Read r = readArray(
      "[{\"name\":\"cam1\"},{\"name\":\"a\",\"disabled\":\"yes\"},{\"name\":\"b\",\"disabled\":2}]");
  ASSERT_EQ(r.cameras.size(), 3u);
  EXPECT_EQ(r.cameras[0].name, "cam1");
  EXPECT_TRUE(r.cameras[0].numberSettings.empty());
  EXPECT_TRUE(r.cameras[0].imageRegion.isNull());
  EXPECT_FALSE(r.cameras[0].disabled);
  EXPECT_FALSE(r.cameras[1].disabled);
  EXPECT_TRUE(r.cameras[2].disabled);
}

TEST(VhCameraCodec, PrecisionRoundsHalfUp) {
  Read r = readArray(
      "[{\"name\":\"a\",\"number_settings\":[{\"name\":\"g\",\"precision\":2.5},{\"name\":\"h\","
      "\"precision\":-0.5},"
      "{\"name\":\"k\",\"precision\":1e300}]}]");
  EXPECT_FALSE(r.ok);
  // 1e300 fits no int and fails the parse before its setting is added, so two of the three are
  // left.
  ASSERT_EQ(r.cameras[0].numberSettings.size(), 2u);
  EXPECT_EQ(r.cameras[0].numberSettings[0].precision, 3);
  // Half up means towards the larger number: -0.5 becomes 0, where rounding away from zero would
  // give -1.
  EXPECT_EQ(r.cameras[0].numberSettings[1].precision, 0);
}

TEST(VhCameraCodec, WritesMembersInOrderAndReadsBackEqual) {
  VtVec<VhCameraSettings> v(2);
  v[0].name = "cam1";
  v[1].name = "cam2";
  // The edges are multiples of a quarter, which float holds exactly, so both the text and the
  // records read back can be compared for equality.
  v[1].imageRegion = VtGlobImageRegion(-1, 1, -0.75f, 0.75f);
  v[1].acquireImageRegion = VtGlobImageRegion(0, 0.5f, 0, 0.25f);
  v[1].disabled = true;
  NumberSetting gain;
  gain.name = "gain";
  gain.value = 2;
  NumberSetting exposure;
  exposure.name = "exposure";
  exposure.value = 0.5;
  exposure.minimum = 0;
  exposure.maximum = 10;
  exposure.precision = 2;
  v[1].numberSettings = {gain, exposure};
  const std::string text = written(v);
  // Members that were not set are left out, as with the regions of cam1 or the limits of gain, but
  // number_settings is written even when empty. The flag appears as 1 and is absent for a camera
  // that isn't disabled.
  EXPECT_EQ(
      text,
      "[{\"name\":\"cam1\",\"number_settings\":[]},"
      "{\"name\":\"cam2\",\"image_region\":{\"left_edge_x\":-1,\"right_edge_x\":1,\"top_edge_y\":-0.75,"
      "\"bottom_edge_y\":0.75},\"acquire_image_region\":{\"left_edge_x\":0,\"right_edge_x\":0.5,"
      "\"top_edge_y\":0,\"bottom_edge_y\":0.25},\"disabled\":1,\"number_settings\":[{\"name\":\"gain\","
      "\"value\":2},{\"name\":\"exposure\",\"value\":0.5,\"minimum\":0,\"maximum\":10,\"precision\":2}]}]");
  Read r = readArray(text);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.cameras, v);
  // A name the dialect cannot hold fails the whole text.
  v[0].name = "a\"b";
  EXPECT_EQ(written(v), "<failed>");
}

// A precision of any int reads back as itself, every digit written.
TEST(VhCameraCodec, PrecisionIsWrittenWhole) {
  // 2000001 has seven digits, one more than a stream shows for a double by default, so it would
  // come out as 2e+06. The lowest int is written as a subtraction because 2147483648 itself
  // doesn't fit an int literal.
  for (int precision : {2000001, -2000001, 2147483647, -2147483647 - 1}) {
    VtVec<VhCameraSettings> v(1);
    v[0].name = "cam";
    NumberSetting s;
    s.name = "gain";
    s.precision = precision;
    v[0].numberSettings = {s};
    const std::string text = written(v);
    // The brace after the number makes sure that nothing, such as an exponent or a fraction,
    // follows the digits.
    EXPECT_NE(text.find("\"precision\":" + std::to_string(precision) + "}"), std::string::npos) << text;
    Read r = readArray(text);
    ASSERT_TRUE(r.ok) << text;
    EXPECT_EQ(r.cameras, v);
  }
}

TEST(VhCameraCodec, RectangularMasks) {
  struct Case {
    const char* text;
    bool ok;
  } masks[] = {{"{\"x1\":5,\"y1\":0,\"x2\":4,\"y2\":1}", false},
               {"{\"x1\":1,\"y1\":0,\"x2\":4,\"y2\":1,\"z\":9}", true},
               {"{\"x1\":1,\"y1\":0,\"x2\":4}", false},
               {"{\"x1\":1,\"y1\":0,\"x2\":4,\"y2\":\"1\"}", false}};
  VtJSonParser::IgnoreErrorHandler ignore;
  // A mask is refused when x1 lies past x2 (5 and 4), when an edge is missing and when an edge is
  // a string; an unknown member such as z is passed over.
  for (const Case& c : masks) {
    VtJSonParser p(c.text, &ignore);
    VtJSonValue v;
    ASSERT_TRUE(parseJSonValue(p, v));
    VhRectangularMask m;
    EXPECT_EQ(parseRectangularMask(v, m), c.ok) << c.text;
  }
  auto lists = [&](const char* text, VtDArray<VtNullable<VtDArray<VhRectangularMask>>>& out) {
    VtJSonParser p(text, &ignore);
    VtJSonValue v;
    EXPECT_TRUE(parseJSonValue(p, v));
    return parseRectangularMaskLists(v, out);
  };
  VtDArray<VtNullable<VtDArray<VhRectangularMask>>> out;
  // The 3 is neither null nor a list, and one such entry fails the whole text even though the
  // entries before it are good.
  EXPECT_FALSE(lists("[null,[{\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":1}],3]", out));
  ASSERT_TRUE(lists("[null,[]]", out));
  ASSERT_EQ(out.count(), 2);
  // A null entry and an empty list mean different things to the reader of the result, so they must
  // not collapse into one.
  EXPECT_TRUE(out[0].isNull());
  EXPECT_FALSE(out[1].isNull());
  EXPECT_EQ(out[1].value().count(), 0);
  EXPECT_EQ(rectangularMaskListJSon(VtArray<VhRectangularMask>{{0, 1, 2.5f, 3}}),
            "[{\"x1\":0,\"y1\":1,\"x2\":2.5,\"y2\":3}]");
  EXPECT_EQ(optionalRectangularMaskListJSon(VtNullable<VtDArray<VhRectangularMask>>()), "null");
}

TEST(VhCameraCodec, CircularMaskBlock) {
  VtDArray<VtDArray<VhCircularMask>> masks(2);
  masks[0].append({1.0f, 2.0f, 3.0f});
  const std::string block = encodeCircularMasks(masks);
  // Two bytes give the camera count, 2. The record is its kind c, a length of 16 in four bytes,
  // then four bytes for the count of 1 and twelve for three big-endian floats. A $ ends each
  // camera, so the second is a lone $. The size 25 is passed because the zero bytes would
  // otherwise end the string.
  const std::string expected(
      "\0\2"
      "c\0\0\0\x10\0\0\0\1\x3F\x80\0\0\x40\0\0\0\x40\x40\0\0$$",
      25);
  EXPECT_EQ(block, expected);
  VtDArray<VtDArray<VhCircularMask>> back;
  ASSERT_TRUE(decodeCircularMasks(block.data(), block.size(), back));
  ASSERT_EQ(back.count(), 2);
  ASSERT_EQ(back[0].count(), 1);
  EXPECT_EQ(back[0][0], (VhCircularMask{1, 2, 3}));
  EXPECT_EQ(back[1].count(), 0);
  // Other record kinds are skipped by their length.
  const std::string skipped(
      "\0\1"
      "z\0\0\0\2ab$",
      10);
  ASSERT_TRUE(decodeCircularMasks(skipped.data(), skipped.size(), back));
  EXPECT_EQ(back.count(), 1);
}

TEST(VhCameraCodec, CircularMaskBlocksThatLie) {
  // The cases below patch this block by offset: the record length is at 3 to 6, the mask count at
  // 7 to 10, the floats at 11 to 22 and the two end marks at 23 and 24.
  const std::string good(
      "\0\2"
      "c\0\0\0\x10\0\0\0\1\x3F\x80\0\0\x40\0\0\0\x40\x40\0\0$$",
      25);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one byte", std::string("\0", 1)},
      {"length shorter than its masks", std::string(good).replace(6, 1, "\x08")},
      {"length past the end", std::string(good).replace(3, 4, std::string("\0\0\1\0", 4))},
      {"length reaching the end exactly", std::string("\0\1z\0\0\0\2ab", 9)},
      {"count beyond the bytes", std::string(good).replace(7, 4, std::string("\x10\0\0\0", 4))},
      {"count one past the masks there", std::string(good).replace(7, 4, std::string("\0\0\0\2", 4))},
      {"camera count one past the bytes", std::string("\0\4$$$", 5)},
      {"no kind byte", std::string("\0\1", 2)},
      {"cut inside a mask", good.substr(0, 20)},
  };
  // Each case breaks one bound. A count of 2 needs 4 + 2 * 12 = 28 bytes where the record has 16,
  // and the record that ends exactly with the block leaves no room for its $.
  for (const Case& c : cases) {
    VtDArray<VtDArray<VhCircularMask>> back;
    EXPECT_FALSE(decodeCircularMasks(c.bytes.data(), c.bytes.size(), back)) << c.what;
  }
  // A camera count beyond the bytes left is refused before it sizes the lists.
  VtDArray<VtDArray<VhCircularMask>> back;
  EXPECT_FALSE(decodeCircularMasks("\xff\xff$$$", 5, back));
  EXPECT_EQ(back.count(), 0);
  // A camera takes at least its $, so three bytes are just enough for a count of 3, while 65535
  // can't fit.
  EXPECT_TRUE(decodeCircularMasks("\0\3$$$", 5, back));
  EXPECT_EQ(back.count(), 3);
}

class VhCameraCodecSettings : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    // One second keeps the test with the silent host short. TearDown() sets 10 again, because the
    // deadline would otherwise stay at 1 for tests that run later in the process.
    VhSetHostDeadlineSeconds(1.0);
  }
  void TearDown() override {
    VhSetHostDeadlineSeconds(10.0);
    VtGlobalExceptionHandler().clear();
  }
};

// readSettings over a connected host record.
bool readFrom(pvtest::FakeHost& host, VtVec<VhCameraSettings>& out, std::string* err,
              bool olderError = false) {
  VhIPHost ip;
  ip.setHosts(host.token().c_str(), 4000);
  EXPECT_TRUE(ip.connectAll());
  // The older error is reported after connecting and right before the read, which must succeed all
  // the same and not take it for its own.
  if (olderError) VtReportError("older");
  // Lets readSettings() use the connected host's own read and write. It keeps a reference into ip,
  // which is declared earlier and so outlives it.
  class RW : public ReadWriteInterface {
   public:
    explicit RW(VhIPHost::Host& h) : h_(h) {}
    int read(void* b, int n) override { return h_.read(b, n, nullptr); }
    int write(const void* b, int n) override { return h_.write(b, n, nullptr); }

   private:
    VhIPHost::Host& h_;
  } rw(ip.hosts()[0]);
  CameraSettingsArrayBuilder b(&out);
  // Warnings of a successful read are printed to stderr, so it is captured around this one call;
  // errors go to the global handler instead.
  testing::internal::CaptureStderr();
  bool ok = readSettings(b, rw);
  *err = testing::internal::GetCapturedStderr();
  ip.closeAll();
  return ok;
}

TEST_F(VhCameraCodecSettings, ReadsTheTextIntoTheBuilder) {
  const std::string text = "[{\"name\":\"a\",\"q\":1},{\"name\":\"b\"}]";
  pvtest::FakeHost host(pvtest::HostScript().expect(3).sendBody(text));
  VtVec<VhCameraSettings> out;
  std::string err;
  EXPECT_TRUE(readFrom(host, out, &err, true));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].name, "b");
  // The value 1 of member q is at offset 17, and the warning gives 18, the place just after it.
  EXPECT_EQ(err, "Warning reading settings: Unknown camera member 'q'. at position 18\n");
  EXPECT_EQ(host.received(0), "cgs");
}

TEST_F(VhCameraCodecSettings, FailuresPushTheirPosition) {
  pvtest::FakeHost host(pvtest::HostScript().expect(3).sendBody("[{\"name\":1}]"));
  VtVec<VhCameraSettings> out;
  std::string err;
  EXPECT_FALSE(readFrom(host, out, &err));
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Expecting string, but found '1'. at position 9"});
}

TEST_F(VhCameraCodecSettings, LyingOrSilentHostsFail) {
  // 0x80000000 turns negative in a signed 32-bit int, and 17u << 20 announces 17825792 bytes that
  // never come. The third host promises 100 bytes, sends one and closes; the last says nothing, so
  // the read ends at the deadline.
  for (const pvtest::HostScript& s :
       {pvtest::HostScript().expect(3).sendU32(0x80000000u),
        pvtest::HostScript().expect(3).sendU32(17u << 20),
        pvtest::HostScript().expect(3).sendU32(100).send("[").close(), pvtest::HostScript().silent(pvtest::silenceMs())}) {
    pvtest::FakeHost host(s);
    VtVec<VhCameraSettings> out;
    std::string err;
    EXPECT_FALSE(readFrom(host, out, &err));
  }
}

// The longest settings text a length prefix may announce is asked for in
// one read; one byte more fails before any read or buffer.
TEST_F(VhCameraCodecSettings, LengthsAtTheLimitAreReadAndOnePastRefused) {
  // Serves the bytes given and notes the size of every read asked for.
  class Recording : public ReadWriteInterface {
   public:
    explicit Recording(std::string bytes) : bytes_(std::move(bytes)) {}
    int read(void* b, int n) override {
      asked.push_back(n);
      // Hands out at most what is left, so once the four length bytes are used up every read
      // returns 0, as on a closed connection.
      const int taken = std::min(n, int(bytes_.size() - at_));
      std::memcpy(b, bytes_.data() + at_, size_t(taken));
      at_ += size_t(taken);
      return taken;
    }
    int write(const void*, int n) override { return n; }
    std::vector<int> asked;

   private:
    std::string bytes_;
    size_t at_ = 0;
  };
  for (int64_t length : {kMaxJSonLength, kMaxJSonLength + 1}) {
    SCOPED_TRACE(length);
    Recording rw(pvtest::u32(uint32_t(length)));
    VtVec<VhCameraSettings> out;
    CameraSettingsArrayBuilder b(&out);
    EXPECT_FALSE(readSettings(b, rw));  // no text follows the length
    // back() on an empty vector is undefined, so the test stops here if nothing was read.
    ASSERT_FALSE(rw.asked.empty());
    // At the limit the last read asks for the whole text at once. One byte past it, the last read
    // must still belong to the four-byte length, whether that was fetched whole or in pieces.
    if (length == kMaxJSonLength)
      EXPECT_EQ(rw.asked.back(), int(kMaxJSonLength));
    else
      EXPECT_LE(rw.asked.back(), 4);
  }
}

}  // namespace
