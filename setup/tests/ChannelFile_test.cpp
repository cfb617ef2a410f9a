/*
 * Exercises ChannelFile against real files in temporary directories, checking both the exact bytes
 * it writes and how it reacts to headers built by hand. The helpers at the top assemble a header
 * independently of the class: be encodes numbers, body lays out one channel, record prefixes its
 * length, and header adds the two text lines and the count. Tests then either compare that string
 * with what create or writeFile produced, or hand it to openBytes and inspect the channels, slices
 * and frames that result. Failures are observed on captured stderr or through the global exception
 * handler, which is cleared before the call whose message matters.
 */
#include "setup/ChannelFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using ChannelInfo = ChannelFile::ChannelInfo;

// Big-endian encoding of the low n bytes of v, so be(258, 2) gives the bytes 01 02. Higher bytes
// are dropped silently: be(256, 1) would give a single 00, so callers must pick n wide enough.
std::string be(uint64_t v, int n) {
  std::string out;
  for (int i = n - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xff);
  return out;
}

// A record body: name, 0, offset, stride, size, K, description, extra.
std::string body(const std::string& name, uint64_t offset, uint32_t stride, uint32_t size,
                 const std::string& description, const std::string& extra = "") {
  // Apart from name and description the fields take 1 + 8 + 4 + 4 + 1 = 18 bytes, the 18 used in
  // the size limits further down. K is one byte, so a description above 255 bytes would get a
  // wrong length here.
  return name + std::string(1, '\0') + be(offset, 8) + be(stride, 4) + be(size, 4) +
         be(description.size(), 1) + description + extra;
}

// The two-byte length counts the body only, not itself. A four-letter name with a six-byte
// description makes a body of 28 and a record of 30 bytes.
std::string record(const std::string& b) { return be(b.size(), 2) + b; }

// A negative count means the true number of bodies. Passing another count lets a test announce
// more records than follow.
std::string header(const std::vector<std::string>& bodies, int count = -1) {
  std::string out =
      std::string("Zentu Channel File Binary\nv1.00\n") + be(count < 0 ? bodies.size() : size_t(count), 2);
  for (const std::string& b : bodies) out += record(b);
  return out;
}

// Builds a channel whose description may hold any bytes, zeros included, since the length travels
// separately. The buffer is handed over through adopt and is not freed here. The extra byte keeps
// the malloc request above zero for an empty description, where malloc may return null.
ChannelInfo info(const char* name, int size, const std::string& description) {
  ChannelInfo i;
  i.name = name;
  i.size = size;
  char* d = static_cast<char*>(malloc(description.size() + 1));
  memcpy(d, description.data(), description.size());
  i.description.adopt(d, description.size());
  return i;
}

// Copies by length, so zero bytes survive the comparison. The fallback for a null start relies on
// size() being 0 in that case.
std::string bytes(const VtByteBuffer& b) { return std::string(b.start ? b.start : "", b.size()); }

// Opens the given bytes; stderr is captured into *err.
bool openBytes(const pvtest::TempDir& dir, const std::string& content, ChannelFile& file,
               std::string* err = nullptr) {
  // The name is fixed, so a second call with the same directory overwrites the previous content.
  // Use another directory or name when both files are needed.
  file.path = dir.write("take.zcb", content).c_str();
  // googletest allows one stderr capture at a time, so callers must not have one running when they
  // call openBytes.
  testing::internal::CaptureStderr();
  bool ok = file.open();
  std::string e = testing::internal::GetCapturedStderr();
  if (err) *err = e;
  return ok;
}

// Pins the default state: -1 stands for no descriptor and for no channel index, and the path is
// null rather than empty.
TEST(ChannelFile, NewFileIsClosedAndEmpty) {
  ChannelFile file;
  EXPECT_TRUE(file.path.isNull());
  EXPECT_EQ(file.descriptor, -1);
  EXPECT_TRUE(file.channels.isEmpty() && file.channelInfos.isEmpty() && file.slices.isEmpty());
  ChannelFile::Channel c;
  EXPECT_EQ(c.file, nullptr);
  EXPECT_EQ(c.index, -1);
}

// Frames are interleaved: one stride holds one frame of each channel, here 60 + 20 = 80 bytes.
// Data starts at 512, so the second channel begins at 512 + 60 = 572 and both share the stride of
// 80.
TEST(ChannelFile, CreateTwoChannelsLaysOutInterleavedFrames) {
  pvtest::TempDir dir;
  ChannelFile file;
  file.path = dir.file("take.zcb").c_str();
  VtArray<ChannelInfo> infos{info("left", 60, "abcdef"), info("rght", 20, "ghijkl")};
  ASSERT_TRUE(file.create(infos));
  EXPECT_TRUE(file.isOpen());

  // The length adds up as 26 + 6 bytes for the text lines, 2 for the count and two records of 30,
  // which is 94. The file ends there: create does not pad up to 512.
  std::string expected = header({body("left", 512, 80, 60, "abcdef"), body("rght", 572, 80, 20, "ghijkl")});
  ASSERT_EQ(expected.size(), 94u);
  EXPECT_EQ(pvtest::TempDir::read(file.path.chars()), expected);
  ASSERT_EQ(file.slices.count(), 2);
  EXPECT_EQ(file.slices[0].offset, 512);
  EXPECT_EQ(file.slices[1].offset, 572);
  EXPECT_EQ(file.slices[0].stride, 80);
  EXPECT_EQ(file.slices[1].stride, 80);
  ASSERT_EQ(file.channels.count(), 2);
  EXPECT_EQ(file.channels[1].file, &file);
  EXPECT_EQ(file.channels[1].index, 1);
  EXPECT_EQ(bytes(file.channelInfos[1].description), "ghijkl");

  // Only the owner may read or write a newly created file.
  struct stat st;
  ASSERT_EQ(stat(file.path.chars(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Frame 3 (index 2) of the second channel lies at 572 + 2 x 80.
  std::string data(732 + 20, 'x');
  // The real header goes back over the filler, so the file opens with the same layout; the 'x'
  // bytes elsewhere would show up if a read started at a wrong offset.
  data.replace(0, 94, expected);
  data.replace(732, 20, "frame-three-channel2");
  EXPECT_TRUE(file.close());
  dir.write("take.zcb", data);
  ASSERT_TRUE(file.open());
  VtByteBuffer frame;
  ASSERT_TRUE(file.readFrame(1, 2, frame));
  EXPECT_EQ(bytes(frame), "frame-three-channel2");
  // One frame further lies past the end.
  testing::internal::CaptureStderr();
  // Frame index 3 would start at 572 + 3 x 80 = 812, while the file ends at 752.
  EXPECT_FALSE(file.readFrame(1, 3, frame));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// create writes its header over the start of the file without truncating it. Frame data from byte
// 512 on must survive, and the length of 1000 must stay.
TEST(ChannelFile, CreateKeepsTheDataOfAnExistingFile) {
  pvtest::TempDir dir;
  std::string old(1000, 'd');
  ChannelFile file;
  file.path = dir.write("take.zcb", old).c_str();
  ASSERT_TRUE(file.create(VtArray<ChannelInfo>{info("cam1", 10, "")}));
  std::string now = pvtest::TempDir::read(file.path.chars());
  ASSERT_EQ(now.size(), 1000u);
  EXPECT_EQ(now.substr(512), old.substr(512));
}

TEST(ChannelFile, CreateWithoutChannelsWritesCountZero) {
  pvtest::TempDir dir;
  ChannelFile file;
  file.path = dir.file("empty.zcb").c_str();
  ASSERT_TRUE(file.create(VtArray<ChannelInfo>()));
  EXPECT_EQ(pvtest::TempDir::read(file.path.chars()),
            std::string("Zentu Channel File Binary\nv1.00\n") + be(0, 2));
  EXPECT_TRUE(file.channels.isEmpty());
  // Such a header cannot be opened again.
  std::string err;
  ChannelFile again;
  EXPECT_FALSE(openBytes(dir, pvtest::TempDir::read(file.path.chars()), again, &err));
}

// Each case goes one step past a limit: 65536 channels for a two-byte count, 256 description bytes
// for a one-byte length, and a body of 65535 - 18 + 18 + 1 = 65536 bytes for a two-byte length.
// The two sizes in the stride case add up to 2147483648, one more than a signed 32-bit int holds.
TEST(ChannelFile, CreateRefusesWhatTheHeaderCannotHold) {
  pvtest::TempDir dir;
  VtArray<ChannelInfo> tooMany(65536);
  std::string longName(65535 - 18, 'n');
  struct Case {
    const char* what;
    VtArray<ChannelInfo> infos;
  } cases[] = {
      {"count", tooMany},
      {"description", VtArray<ChannelInfo>{info("a", 1, std::string(256, 'd'))}},
      {"body", VtArray<ChannelInfo>{info(longName.c_str(), 1, "x")}},
      {"stride", VtArray<ChannelInfo>{info("a", 0x7fffffff, ""), info("b", 1, "")}},
      {"negative size", VtArray<ChannelInfo>{info("a", -1, "")}},
  };
  for (Case& c : cases) {
    ChannelFile file;
    file.path = dir.file(std::string(c.what) + ".zcb").c_str();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.create(c.infos)) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.what;
    EXPECT_FALSE(file.isOpen()) << c.what;
    // The refusal has to come before the file is opened for writing, otherwise an empty file would
    // be left behind.
    EXPECT_NE(access(file.path.chars(), F_OK), 0) << c.what << ": nothing created";
  }
  // The largest description and body still fit.
  ChannelFile file;
  file.path = dir.file("fits.zcb").c_str();
  // This body is exactly 65535 bytes: the name, the 18 fixed bytes and 255 of description.
  // Reopening shows that both lengths are also read as unsigned.
  std::string fitsName(65535 - 18 - 255, 'n');
  ASSERT_TRUE(file.create(VtArray<ChannelInfo>{info(fitsName.c_str(), 1, std::string(255, 'd'))}));
  ASSERT_TRUE(file.close());
  ASSERT_TRUE(file.open());
  EXPECT_EQ(file.channelInfos[0].name, fitsName.c_str());
  EXPECT_EQ(file.channelInfos[0].description.size(), 255u);
}

TEST(ChannelFile, CreateReportsAFolderItCannotWriteIn) {
  pvtest::TempDir dir;
  ChannelFile file;
  file.path = dir.file("missing/take.zcb").c_str();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(file.create(VtArray<ChannelInfo>{info("a", 1, "")}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't create " + dir.file("missing/take.zcb") + "\n");
}

// 1000 x 3,000,000 exceeds the signed 32-bit maximum of 2,147,483,647, so an offset computed in
// int would overflow before the seek.
TEST(ChannelFile, FarFramesUseSixtyFourBitOffsets) {
  pvtest::TempDir dir;
  ChannelFile file;
  std::string h = header({body("cam1", 512, 3000000, 16, "")});
  std::string path = dir.write("sparse.zcb", h);
  // A sparse file: frame index 1000 lies at 512 + 3,000,000,000.
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Writing far past the end leaves a hole, so the test needs little disk space on file systems
  // that support sparse files.
  ASSERT_EQ(pwrite(fd, "sixteen bytes!!!", 16, off_t(512) + 3000000000LL), 16);
  ::close(fd);
  file.path = path.c_str();
  ASSERT_TRUE(file.open());
  VtByteBuffer frame;
  ASSERT_TRUE(file.readFrame(0, 1000, frame));
  EXPECT_EQ(bytes(frame), "sixteen bytes!!!");
}

// open accepts all five of these records, so readFrame itself has to reject bad values. It must do
// so before touching the output buffer, because a size from the header could otherwise trigger a
// huge allocation.
TEST(ChannelFile, ReadFrameChecksBeforeAllocating) {
  pvtest::TempDir dir;
  std::string good = body("cam1", 512, 100, 100, "");
  std::string content = header(
      {good, body("huge", 512, 100, (64u << 20) + 1, ""), body("neg", 0xffffffffffffff00ull, 100, 10, ""),
       body("minus", 512, 100, 0xffffffffu, ""), body("wrap", 0x7fffffffffffff00ull, 0x7fffffff, 10, "")});
  // 612 bytes is the end of frame 0 of the first channel, 512 + 100, with nothing to spare.
  content.resize(612, 'z');
  ChannelFile file;
  ASSERT_TRUE(openBytes(dir, content, file));
  // In order: channel below and above the range, negative frame, size over the limit, offset that
  // is -256 when signed, size that is -1 when signed, offset plus stride past the 64-bit maximum,
  // and a frame that starts right at the end of the file. The wrap case uses frame 1 because at
  // frame 0 the stride adds nothing.
  struct Case {
    int channel, frame;
  } cases[] = {{-1, 0}, {5, 0}, {0, -1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {0, 1}};
  for (const Case& c : cases) {
    VtByteBuffer data;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.readFrame(c.channel, c.frame, data)) << c.channel << "/" << c.frame;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.channel << "/" << c.frame;
    EXPECT_EQ(data.start, nullptr) << "nothing allocated for " << c.channel << "/" << c.frame;
  }
  // The control case: the frame ends on the last byte of the file and must still be read.
  VtByteBuffer data;
  EXPECT_TRUE(file.readFrame(0, 0, data));
  EXPECT_EQ(data.size(), 100u);
}

// A frame of the largest size is read (from a sparse file); with the data
// cut short it fails for lack of data; one byte larger is refused for its
// size before anything is allocated.
TEST(ChannelFile, FrameSizesAtTheLimitReadAndOnePastAreRefused) {
  const int64_t max = ChannelFile::kMaxFrameSize;
  struct Case {
    const char* what;
    int64_t size;
    int64_t fileLength;  // the file is extended to this, sparse
    std::string err;     // empty: it reads
  } cases[] = {
      {"at the limit", max, 512 + max, ""},
      {"at the limit, cut short", max, 512 + max - 1,
       "Frame 0 of channel 0 lies beyond the end of the file\n"},
      {"one past", max + 1, 512 + max + 1,
       "Invalid frame size " + std::to_string(max + 1) + " for channel 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pvtest::TempDir dir;
    ChannelFile file;
    ASSERT_TRUE(openBytes(dir, header({body("cam1", 512, uint32_t(c.size), uint32_t(c.size), "")}), file));
    // The file is only a header when opened and grows afterwards, so the read depends on the
    // length at the time of readFrame, not on one remembered by open.
    ASSERT_EQ(truncate(file.path.chars(), off_t(c.fileLength)), 0);
    VtByteBuffer data;
    testing::internal::CaptureStderr();
    EXPECT_EQ(file.readFrame(0, 0, data), c.err.empty());
    // The exact text tells the two refusals apart. The one past case has all its data, so only the
    // size check can reject it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    if (c.err.empty())
      EXPECT_EQ(data.size(), size_t(max));
    else
      EXPECT_EQ(data.start, nullptr);
  }
}

TEST(ChannelFile, OpenAcceptsWhatTheFormatAllows) {
  pvtest::TempDir dir;
  ChannelFile file;
  // An empty name, bytes after the description, and a second line of any kind.
  std::string content = header({body("", 512, 10, 10, "ab", "extra"), body("cam2", 522, 10, 5, "")});
  // The replacement has the same length, so the binary fields behind it keep their positions.
  content.replace(content.find("v1.00"), 5, "v9.99");
  ASSERT_TRUE(openBytes(dir, content, file));
  ASSERT_EQ(file.channelInfos.count(), 2);
  EXPECT_EQ(file.channelInfos[0].name, "");
  // An empty name is a valid value and must stay distinct from a null string, which a new file
  // uses for an unset path.
  EXPECT_FALSE(file.channelInfos[0].name.isNull());
  EXPECT_EQ(bytes(file.channelInfos[0].description), "ab");
  // Reading the second record correctly proves that the reader advances by the record length and
  // skips the five extra bytes, instead of continuing where the description ended.
  EXPECT_EQ(file.channelInfos[1].name, "cam2");
  EXPECT_EQ(file.channelInfos[1].size, 5);
  EXPECT_EQ(file.slices[1].offset, 522);
  EXPECT_EQ(file.channels[1].index, 1);
}

TEST(ChannelFile, OpenFailuresLeaveTheFileClosed) {
  pvtest::TempDir dir;
  const std::string magic = "Zentu Channel File Binary\n";
  // With no zero in the body, the search for the end of the name has to stop at the end of the
  // record.
  std::string noZero = "cam1" + std::string(17, 'x');
  // The zero is appended as a char because a string literal would end at it. The seven bytes that
  // follow cannot even fill the eight-byte offset.
  std::string sevenAfter = std::string("cam1") + '\0' + std::string(7, 'x');
  // K announces four description bytes, but the cut at 4 + 18 + 2 leaves only two.
  std::string shortDescription = body("cam1", 512, 1, 1, "abcd").substr(0, 4 + 18 + 2);
  struct Case {
    const char* what;
    std::string content;
    std::string err;
  } cases[] = {
      {"long first line", std::string(256, 'a') + "\n", "Missing header id\n"},
      {"empty file", "", "Missing header id\n"},
      {"first line without end", "Zentu Channel File Binary", "Missing header id\n"},
      {"wrong magic", "Zentu Channel File Binarx\nv1.00\n", "File type is not 'Zentu Channel File Binary'\n"},
      {"magic with CR", "Zentu Channel File Binary\r\nv1.00\n",
       "File type is not 'Zentu Channel File Binary'\n"},
      {"no count", magic + "v1.00\n" + "\x01", ""},
      {"count of 0", header({}), ""},
      {"name without 0", header({noZero}), ""},
      {"7 bytes after the 0", header({sevenAfter}), ""},
      {"empty body", header({""}), ""},
      {"short description", header({shortDescription}), ""},
      {"no K byte", header({body("c", 1, 1, 1, "").substr(0, 2 + 16)}), ""},
      {"missing record", header({body("c", 1, 1, 1, "")}, 2), ""},
      {"short record", header({body("c", 1, 1, 1, "")}).substr(0, 40), ""},
  };
  for (Case& c : cases) {
    ChannelFile file;
    std::string err;
    EXPECT_FALSE(openBytes(dir, c.content, file, &err)) << c.what;
    // An empty expectation is checked too: damage after the first line makes open return false
    // without printing to stderr.
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_FALSE(file.isOpen()) << c.what;
    EXPECT_TRUE(file.channels.isEmpty() && file.channelInfos.isEmpty() && file.slices.isEmpty()) << c.what;
  }

  ChannelFile missing;
  missing.path = dir.file("absent.zcb").c_str();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.open());
  // Only the prefix is compared, as the rest of the message depends on the system.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("open: ", 0), 0u);
  EXPECT_FALSE(missing.isOpen());
  // A named pipe at the path is refused at once, with the reason.
  ChannelFile pipe;
  pipe.path = dir.file("pipe.zcb").c_str();
  // Opening a pipe for reading normally blocks until a writer appears, so without an early refusal
  // this test would hang instead of fail.
  ASSERT_EQ(mkfifo(pipe.path.chars(), 0600), 0);
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(pipe.open());
  EXPECT_EQ(pvtest::newestMessage(), std::string(pipe.path.chars()) + " is a named pipe.");
}

// Each open starts afresh, even on a file that is already open. The failed one in the middle must
// drop the channels a and b, and the next must yield c alone rather than add to older entries.
TEST(ChannelFile, ReopeningReplacesTheChannels) {
  pvtest::TempDir dir;
  ChannelFile file;
  ASSERT_TRUE(openBytes(dir, header({body("a", 512, 1, 1, ""), body("b", 513, 1, 1, "")}), file));
  ASSERT_FALSE(openBytes(dir, header({}), file));
  EXPECT_TRUE(file.channels.isEmpty());
  ASSERT_TRUE(openBytes(dir, header({body("c", 512, 1, 1, "")}), file));
  ASSERT_EQ(file.channelInfos.count(), 1);
  EXPECT_EQ(file.channelInfos[0].name, "c");
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.isOpen());
  // Closing a file that is not open reports false.
  EXPECT_FALSE(file.close());
}

// A whole file written at once reads back frame by frame, with the layout
// create gives the same channels.
TEST(ChannelFile, WriteFileReadsBackEveryFrame) {
  pvtest::TempDir dir;
  VtArray<ChannelInfo> infos{info("left", 6, "abcdef"), info("rght", 3, "ghijkl")};
  // Makes each frame recognisable by channel and number, and cuts it to the channel's size: frame
  // 2 is "L2-lef" on the left and "R2r" on the right. The same lambda later supplies the expected
  // bytes.
  auto frameOf = [](int f, int c, std::string& bytes) {
    bytes = (c == 0 ? "L" : "R") + std::to_string(f) + (c == 0 ? "-left" : "r");
    bytes.resize(c == 0 ? 6 : 3, '.');
    return true;
  };
  const std::string path = dir.file("whole.zcb");
  VtGlobalExceptionHandler().clear();
  ASSERT_TRUE(ChannelFile::writeFile(path.c_str(), infos, 3, frameOf));
  EXPECT_TRUE(pvtest::messages().empty());

  const std::string written = pvtest::TempDir::read(path);
  // Three frames of 6 + 3 bytes follow the 512-byte start without padding between them.
  EXPECT_EQ(written.size(), 512u + 3 * 9);
  ChannelFile created;
  created.path = dir.file("created.zcb").c_str();
  ASSERT_TRUE(created.create(infos));
  created.close();
  const std::string header = pvtest::TempDir::read(created.path.chars());
  ASSERT_LT(header.size(), 512u);
  EXPECT_EQ(written.substr(0, header.size()), header);
  // Unlike create, writeFile has data to place at 512, and the gap between header and data must be
  // zeros.
  EXPECT_EQ(written.substr(header.size(), 512 - header.size()), std::string(512 - header.size(), '\0'));

  ChannelFile file;
  file.path = path.c_str();
  ASSERT_TRUE(file.open());
  VtByteBuffer frame;
  for (int f = 0; f < 3; ++f)
    for (int c = 0; c < 2; ++c) {
      ASSERT_TRUE(file.readFrame(c, f, frame));
      std::string expected;
      frameOf(f, c, expected);
      EXPECT_EQ(bytes(frame), expected);
    }
}

// A frame of the wrong size or a source that gives up fails the save and
// leaves the old file as it was.
TEST(ChannelFile, WriteFileFailureKeepsTheOldFile) {
  pvtest::TempDir dir;
  const std::string path = dir.write("old.zcb", "old contents");
  VtArray<ChannelInfo> infos{info("cam1", 4, "")};
  // The first source is rejected on its first frame. The second delivers frame 0 and gives up at
  // frame 1, so the old file must survive even a save that had begun. A null message means that
  // only the general error is checked.
  struct Case {
    const char* what;
    ChannelFile::FrameSource source;
    const char* message;
  } cases[] = {
      {"short frame",
       [](int, int, std::string& b) {
         b = "abc";
         return true;
       },
       "Frame 0 of channel 'cam1' holds 3 bytes instead of 4."},
      {"source fails",
       [](int f, int, std::string& b) {
         b = "abcd";
         return f < 1;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(ChannelFile::writeFile(path.c_str(), infos, 2, c.source)) << c.what;
    EXPECT_EQ(pvtest::TempDir::read(path), "old contents") << c.what;
    const std::vector<std::string> m = pvtest::messages();
    ASSERT_FALSE(m.empty()) << c.what;
    // The general error naming the file is at the front of the list, the specific cause at the
    // back.
    EXPECT_EQ(m.front(), "Error writing file '" + path + "'.") << c.what;
    if (c.message) {
      EXPECT_EQ(m.back(), c.message) << c.what;
    }
  }
  // A layout the header cannot hold writes nothing.
  VtGlobalExceptionHandler().clear();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ChannelFile::writeFile(path.c_str(), VtArray<ChannelInfo>{info("bad", -1, "")}, 1,
                                      [](int, int, std::string&) { return true; }));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(pvtest::TempDir::read(path), "old contents");
  EXPECT_EQ(pvtest::newestMessage(), "Cannot lay out the channel file '" + path + "'.");
}

TEST(ChannelInfo, CameraImage) {
  ChannelInfo c = ChannelInfo::cameraImage(4, 'c', 640, 480);
  EXPECT_EQ(c.name, "cam4");
  // Type 'c' takes three bytes per pixel, 640 x 480 x 3 = 921600, and 'b' takes one. An unknown
  // type gives size 0 instead of an error.
  EXPECT_EQ(c.size, 921600);
  // After 'i' and the type come width and height as two big-endian bytes each: 0x0280 is 640 and
  // 0x01E0 is 480.
  EXPECT_EQ(bytes(c.description), std::string("ic\x02\x80\x01\xE0", 6));
  EXPECT_EQ(ChannelInfo::cameraImage(12, 'b', 640, 480).size, 640 * 480);
  EXPECT_EQ(ChannelInfo::cameraImage(12, 'b', 640, 480).name, "cam12");
  EXPECT_EQ(ChannelInfo::cameraImage(1, 'x', 640, 480).size, 0);

  // Copies own their description bytes.
  ChannelInfo copy = c;
  // Shared bytes would leave one copy pointing at memory the other may release.
  EXPECT_NE(copy.description.start, c.description.start);
  EXPECT_EQ(bytes(copy.description), bytes(c.description));
}

}  // namespace

namespace {

// The frames a file holds are its whole frames: a cut last frame is not
// one, and a channel the file lacks holds none.
TEST(ChannelFile, FrameCountIsTheWholeFramesTheFileHolds) {
  pvtest::TempDir dir;
  // Each image is 4 x 2 x 1 = 8 bytes, so the stride is 16 and five frames end at 512 + 80 = 592.
  VtArray<ChannelInfo> infos{ChannelInfo::cameraImage(1, 'b', 4, 2), ChannelInfo::cameraImage(2, 'b', 4, 2)};
  const std::string path = dir.file("cams.chn");
  ASSERT_TRUE(ChannelFile::writeFile(path.c_str(), infos, 5, [](int, int, std::string& bytes) {
    bytes.assign(8, 'x');
    return true;
  }));
  // Opens the file anew on each call so that the count reflects its present length. The check is
  // an EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto count = [&](int channel) {
    ChannelFile file;
    file.path = path.c_str();
    EXPECT_TRUE(file.open());
    return file.frameCount(channel);
  };
  EXPECT_EQ(count(0), 5);
  EXPECT_EQ(count(1), 5);
  EXPECT_EQ(count(2), 0);
  // The last frame's second channel cut short.
  ASSERT_EQ(truncate(path.c_str(), off_t(pvtest::TempDir::read(path).size() - 3)), 0);
  // The file now ends at 589. The first channel's last frame covers 576 to 584 and is whole, while
  // the second's needs 584 to 592, so the counts differ.
  EXPECT_EQ(count(0), 5);
  EXPECT_EQ(count(1), 4);
  EXPECT_EQ(ChannelFile().frameCount(0), 0);
}

}  // namespace
