/*
 * Checks reading and writing of take files: the header, the frame range and the CHANNEL blocks,
 * which are gathered into groups by host. Text is built from kHeader and channel and parsed
 * through readText, after which the tests look at the fields, the messages in the global exception
 * handler or the text written back. Tests that go through real files use a temporary folder and
 * also cover how channel paths are stored relative to the take.
 */
#include "setup/TakeData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "setup/tests/SetupFixtures.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

class TakeDataTest : public setuptest::Test {};

const std::string kHeader = "Zentu Take File\nv1.00\n";

// The caller passes the take in, so it can also inspect what a failed read leaves behind.
bool readText(TakeData& take, const std::string& text) {
  std::istringstream in(text);
  return take.read(in);
}

// Ends in a line break, so that blocks can be put one after the other.
std::string channel(const std::string& name, const std::string& host, const std::string& path) {
  return "CHANNEL {\n  NAME: " + name + "\n  HOST: " + host + "\n  PATH: " + path + "\n}\n";
}

TEST_F(TakeDataTest, HeaderAndFrameRange) {
  // A failed read is expected to leave both frames at 0. For "0 10" the valid 10 is not kept
  // either, so the range is taken over as a whole or not at all. A carriage return after the first
  // line is tolerated, while a trailing space there is not.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> newestFirst;  // empty: the read succeeds
    int first, last;
  } cases[] = {
      {"trailing CR on the magic", "Zentu Take File\r\nv1.00\nFRAME_RANGE: 1 20\n", {}, 1, 20},
      {"any version", "Zentu Take File\nv2.00\nFRAME_RANGE: 5 5\n", {}, 5, 5},
      {"comments and blank lines", kHeader + "\n# a take\nFRAME_RANGE: 3 9 and more\n\n", {}, 3, 9},
      {"later range wins", kHeader + "FRAME_RANGE: 1 2\nFRAME_RANGE: 4 8\n", {}, 4, 8},
      {"empty file", "", {"Cannot read header."}, 0, 0},
      {"one line", "Zentu Take File\n", {"Cannot read version."}, 0, 0},
      {"wrong magic", "Zentu Take File \nv1.00\n", {"File is not a Zentu Take File"}, 0, 0},
      {"first frame 0", kHeader + "FRAME_RANGE: 0 10\n", {"Invalid frame range."}, 0, 0},
      {"last before first", kHeader + "FRAME_RANGE: 20 10\n", {"Invalid frame range."}, 0, 0},
      {"one number",
       kHeader + "FRAME_RANGE: 7\n",
       {"Cannot read FRAME_RANGE.", "Invalid integer value."},
       0,
       0},
      {"a last frame beyond the integers",
       kHeader + "FRAME_RANGE: 1 1e38\n",
       {"Cannot read FRAME_RANGE.", "The frame range must be two whole numbers up to 2147483647."},
       0,
       0},
      {"a fraction",
       kHeader + "FRAME_RANGE: 1 2.5\n",
       {"Cannot read FRAME_RANGE.", "The frame range must be two whole numbers up to 2147483647."},
       0,
       0},
      {"2^31",
       kHeader + "FRAME_RANGE: 1 2147483648\n",
       {"Cannot read FRAME_RANGE.", "The frame range must be two whole numbers up to 2147483647."},
       0,
       0},
      {"the last integer", kHeader + "FRAME_RANGE: 1 2147483647\n", {}, 1, 2147483647},
      {"no range", kHeader + channel("cam1", "h", "p"), {"No frame range specified."}, 0, 0},
      {"unknown keyword", kHeader + "TAKE: x\n", {"Unknown keyword 'TAKE'"}, 0, 0},
  };
  for (const Case& c : cases) {
    TakeData take;
    EXPECT_EQ(readText(take, c.text), c.newestFirst.empty()) << c.what;
    std::vector<std::string> got = pvtest::messages();
    // Limits the comparison to the newest messages; for a case that reads, nothing is left to
    // compare and the return value decides.
    got.resize(std::min(got.size(), c.newestFirst.size()));
    EXPECT_EQ(got, c.newestFirst) << c.what;
    EXPECT_EQ(take.firstFrame, c.first) << c.what;
    EXPECT_EQ(take.lastFrame, c.last) << c.what;
  }
}

TEST_F(TakeDataTest, ChannelsGroupByHost) {
  TakeData take;
  // Hosts keep the order in which they first appear: a gets cam1 and cam3, b gets cam2. The third
  // block has its entries in another order and with uneven indentation, neither of which matters.
  ASSERT_TRUE(readText(take, kHeader + "FRAME_RANGE: 1 250\n" + channel("cam1", "a", "/takes/one/cam1") +
                                 channel("cam2", "b", "/takes/one/cam2") +
                                 "CHANNEL {\nPATH: /takes/one/cam3\n  HOST: a\nNAME: cam3\n}\n"));
  ASSERT_EQ(take.hosts.count(), 2);
  EXPECT_EQ(take.hosts[0].host, "a");
  ASSERT_EQ(take.hosts[0].channels.count(), 2);
  EXPECT_EQ(take.hosts[0].channels[1].name, "cam3");
  EXPECT_EQ(take.hosts[0].channels[1].path, "/takes/one/cam3");
  EXPECT_EQ(take.hosts[1].channels[0].name, "cam2");

  pvtest::TempDir dir;
  const std::string path = dir.file("out.tak");
  ASSERT_TRUE(take.writeFile(path.c_str()));
  EXPECT_EQ(pvtest::TempDir::read(path), pvtest::TempDir::read(PV_TEST_DATA_DIR "/hosts.tak"));

  // A channel without HOST forms the group of the null host; missing
  // values stay null and write no line.
  TakeData local;
  // The first channel has no HOST line and the second an empty one. These are two different
  // groups, null and "", and the difference has to survive writing and reading back.
  ASSERT_TRUE(readText(local, kHeader + "FRAME_RANGE: 1 2\nCHANNEL {\n  NAME: cam1\n  PATH: /t/c.zcb\n}\n" +
                                  "CHANNEL {\n  HOST: \n}\n"));
  ASSERT_EQ(local.hosts.count(), 2);
  EXPECT_TRUE(local.hosts[0].host.isNull());
  EXPECT_EQ(local.hosts[1].host, "");
  EXPECT_TRUE(local.hosts[1].channels[0].name.isNull());
  std::ostringstream out;
  ASSERT_TRUE(local.write(out));
  TakeData back;
  ASSERT_TRUE(readText(back, out.str()));
  ASSERT_EQ(back.hosts.count(), 2);
  EXPECT_TRUE(back.hosts[0].host.isNull());
  EXPECT_TRUE(back.hosts[1].channels[0].path.isNull());
}

TEST_F(TakeDataTest, ChannelErrors) {
  struct Case {
    const char* what;
    std::string block;
    std::string message;
  } cases[] = {
      {"two names", "CHANNEL {\n  NAME: a\n  NAME: b\n}\n", "NAME specified multiple times."},
      {"two hosts", "CHANNEL {\n  HOST: a\n  HOST: a\n}\n", "HOST specified multiple times."},
      {"two paths", "CHANNEL {\n  PATH: a\n  PATH: b\n}\n", "PATH specified multiple times."},
      {"unknown keyword", "CHANNEL {\n  TAKE: a\n}\n", "Unknown keyword 'TAKE'."},
  };
  for (const Case& c : cases) {
    // Needed because the whole list of messages is compared below, not just its newest part.
    VtGlobalExceptionHandler().clear();
    TakeData take;
    // The faulty block stands between two good ones. One channel is left afterwards, so reading
    // stops at the error and cam2 is not reached. Repeating HOST is an error even with the same
    // value.
    EXPECT_FALSE(readText(take, kHeader + "FRAME_RANGE: 1 9\n" + channel("cam1", "h", "p") + c.block +
                                    channel("cam2", "h", "p")))
        << c.what;
    EXPECT_EQ(pvtest::messages(), (std::vector<std::string>{"Error in CHANNEL section.", c.message}))
        << c.what;
    ASSERT_EQ(take.hosts.count(), 1) << c.what << ": the channels before the error stay";
    EXPECT_EQ(take.hosts[0].channels.count(), 1) << c.what;
  }
}

TEST_F(TakeDataTest, Files) {
  pvtest::TempDir dir;
  TakeData take;
  EXPECT_FALSE(take.readFile(dir.file("none.tak").c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "Cannot open '" + dir.file("none.tak") + "'.");

  const std::string bad = dir.write("bad.tak", kHeader + "FRAME_RANGE: 9 1\n");
  EXPECT_FALSE(take.readFile(bad.c_str()));
  // The same take has just failed to open another file, yet the list must hold these two messages
  // and no others.
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Error reading '" + bad + "'.", "Invalid frame range."}));

  // A save over a folder fails and leaves the folder as it was.
  const std::string folder = dir.file("folder.tak");
  // A folder already bearing the name of the target makes the save fail without relying on file
  // permissions, which would not stop a privileged user.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(take.writeFile(folder.c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "Cannot create '" + folder + "'.");
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(take.writeFile(dir.file("missing/x.tak").c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "Cannot create '" + dir.file("missing/x.tak") + "'.");
}

TEST_F(TakeDataTest, ValuesThatALineCannotCarryAreRefused) {
  TakeData take;
  take.firstFrame = take.lastFrame = 1;
  // groupOf adds the group if there is none yet, so it becomes hosts[0]. The name contains a line
  // break in its middle, which can be written and comes back unchanged.
  take.groupOf("host").channels.append(HostChannels::ChannelInfo{"two\nlines", "/p"});
  std::ostringstream out;
  ASSERT_TRUE(take.write(out));
  TakeData back;
  ASSERT_TRUE(readText(back, out.str()));
  EXPECT_EQ(back.hosts[0].channels[0].name, "two\nlines");

  // What is refused here is a backslash at the end of a line, a carriage return, a blank at either
  // end and a final line break. The name keeps its inner break throughout, so the message has to
  // blame PATH.
  for (const char* bad : {"ends in \\", "line\\\nbreak", "cr\r", " lead", "trail\t", "last line\n"}) {
    VtGlobalExceptionHandler().clear();
    take.hosts[0].channels[0].path = bad;
    std::ostringstream refused;
    EXPECT_FALSE(take.write(refused)) << bad;
    EXPECT_EQ(pvtest::newestMessage(), "The PATH of a channel cannot be written to a take file.") << bad;
  }
}

TEST_F(TakeDataTest, AValueGivenAsABlockIsRefusedOnWriting) {
  // A block body keeps its final line break, which a value line loses.
  TakeData take;
  // The block form gives "a\nb\n", with the indentation removed. Reading accepts this value, so a
  // take can be read successfully and still be refused by write.
  ASSERT_TRUE(readText(take, kHeader + "FRAME_RANGE: 1 2\nCHANNEL {\n  NAME {\n    a\n    b\n  }\n}\n"));
  ASSERT_EQ(take.hosts[0].channels[0].name, "a\nb\n");
  std::ostringstream out;
  EXPECT_FALSE(take.write(out));
  EXPECT_EQ(pvtest::newestMessage(), "The NAME of a channel cannot be written to a take file.");
}

TEST_F(TakeDataTest, AFailingStreamIsReported) {
  TakeData take;
  take.firstFrame = 1;
  take.lastFrame = 2;
  std::ostringstream out;
  // The stream is broken before the first character, while the frame range is valid. The failure
  // can thus come from nothing but write checking the state of its stream.
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(take.write(out));
}

// A take's folder moves with its channel files: those inside it are named
// relative to it and found beside the take wherever it is read; a host's
// paths and files elsewhere stay as they are, and absolute takes still read.
TEST_F(TakeDataTest, ChannelFilesInsideTheTakesFolderMoveWithIt) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("day");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  TakeData take;
  take.firstFrame = 1;
  take.lastFrame = 4;
  // The null host stands for channels without a HOST. Both calls return the same group, so cam1
  // and cam2 end up side by side in hosts[0].
  take.groupOf(VtStr()).channels.append({"cam1", (folder + "/cam1.chn").c_str()});
  take.groupOf(VtStr()).channels.append({"cam2", "/elsewhere/cam2.chn"});
  // The path lies inside the folder too, but it belongs to a host, so it must be written
  // unchanged.
  take.groupOf("host:1").channels.append({"cam3", (folder + "/cam3.chn").c_str()});
  ASSERT_TRUE(take.writeFile((folder + "/t.tak").c_str()));
  const std::string text = pvtest::TempDir::read(folder + "/t.tak");
  EXPECT_NE(text.find("PATH: cam1.chn\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PATH: /elsewhere/cam2.chn\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PATH: " + folder + "/cam3.chn\n"), std::string::npos) << text;
  // The written take keeps its own paths.
  EXPECT_EQ(take.hosts[0].channels[0].path, (folder + "/cam1.chn").c_str());

  const std::string moved = dir.file("moved");
  // The old folder is gone after this. A path that still names it can then be told from one worked
  // out from the new place of the take.
  ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
  TakeData read;
  ASSERT_TRUE(read.readFile((moved + "/t.tak").c_str())) << pvtest::newestMessage();
  // The stored "cam1.chn" is completed with the folder the take is read from, now "moved". The
  // path of host:1 below still names the old folder, as it was stored in full.
  EXPECT_EQ(read.groupOf(VtStr()).channels[0].path, (moved + "/cam1.chn").c_str());
  EXPECT_EQ(read.groupOf(VtStr()).channels[1].path, "/elsewhere/cam2.chn");
  EXPECT_EQ(read.groupOf("host:1").channels[0].path, (folder + "/cam3.chn").c_str());
}

}  // namespace
