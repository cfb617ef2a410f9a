/*
 * Checks a log file whose lines carry a time stamp and an optional prefix, and which is moved
 * aside to a second file once it has grown beyond a limit. Paths, limit and prefix are
 * process-wide settings, so the fixture points them into a temporary folder and puts them back
 * afterwards. Because the time differs on each run, unstamped() checks the shape of the stamp and
 * swaps it for a fixed mark before lines are compared. The remaining tests cover failures, which
 * are told on standard error, and links in place of the log.
 */
#include "toolkit/VtLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtProcess.h"

namespace {

class VtLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    // The old paths must be read before new ones are set: TearDown() restores them and the test of
    // the defaults compares them.
    oldLog = VtLogPath();
    oldLast = VtLastLogPath();
    log = tmp.file("default.log");
    last = tmp.file("default.last_log");
    VtSetLogPath(log.c_str());
    VtSetLastLogPath(last.c_str());
    VtSetLogMaxSize(100000);
    VtSetLogPrefix(VtStr());
  }
  void TearDown() override {
    VtSetLogPath(oldLog);
    VtSetLastLogPath(oldLast);
    VtSetLogMaxSize(100000);
    VtSetLogPrefix(VtStr());
  }
  static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  pvtest::TempDir tmp;
  std::string log, last;
  VtStr oldLog, oldLast;
};

// The log's lines with every time stamp "(mm/dd/yyyy hh:mm:ss) " replaced
// by "<t> "; "<bad>" marks a line whose stamp is missing or malformed.
std::vector<std::string> unstamped(const std::string& content, const std::string& prefix = "") {
  // A 0 in the shape stands for any digit; other characters must match exactly. sizeof counts the
  // closing zero as well, so the stamp is sizeof - 1 = 22 characters long.
  static const char kShape[] = "(00/00/0000 00:00:00) ";
  std::vector<std::string> out;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) {
    // The length is checked here so that the loop below cannot index past the end of a short line.
    bool ok = line.compare(0, prefix.size(), prefix) == 0 && line.size() >= prefix.size() + sizeof kShape - 1;
    for (size_t i = 0; ok && kShape[i]; ++i) {
      char c = line[prefix.size() + i];
      // isdigit() is undefined for negative values, which a plain char may hold, hence the cast.
      ok = kShape[i] == '0' ? isdigit((unsigned char)c) != 0 : c == kShape[i];
    }
    out.push_back(ok ? prefix + "<t> " + line.substr(prefix.size() + sizeof kShape - 1) : "<bad>");
  }
  return out;
}

TEST_F(VtLogTest, DefaultsLieInTheTemporaryFolder) {
  EXPECT_EQ(oldLog, VtTempDir() + "/default.log");
  EXPECT_EQ(oldLast, VtTempDir() + "/default.last_log");
}

TEST_F(VtLogTest, LinesAreTimeStampedAndPrefixed) {
  VtLog("count %d", 3);
  // A percent sign in the text has to come in through an argument, as the first parameter is a
  // format.
  VtLog("%s", "100% done");
  VtSetLogPrefix("accel");
  VtLog("text");
  std::string content = pvtest::TempDir::read(log);
  ASSERT_EQ(content.back(), '\n');
  std::vector<std::string> l = unstamped(content);
  ASSERT_EQ(l.size(), 3u) << content;
  EXPECT_EQ(l[0], "<t> count 3");
  EXPECT_EQ(l[1], "<t> 100% done");
  // The prefix stands before the stamp, so this line reads as "<bad>" in l and is checked
  // separately, starting from its prefix.
  EXPECT_EQ(unstamped(content.substr(content.find("accel")), "accel: ")[0], "accel: <t> text");

  struct stat st;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  // The log is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(VtLogTest, LongTextsAreCut) {
  VtLog("%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(unstamped(pvtest::TempDir::read(log)), std::vector<std::string>{"<t> " + std::string(1023, 'x')});
}

TEST_F(VtLogTest, RotatesOnlyBeyondTheLimit) {
  tmp.write("default.last_log", "older log\n");
  tmp.write("default.log", std::string(100000, 'a'));
  // The size is looked at before the line is written. At exactly 100000 bytes the line is still
  // added, which takes the file over the limit for the next call.
  VtLog("first");  // exactly at the limit: kept
  EXPECT_EQ(pvtest::TempDir::read(last), "older log\n");
  std::string full = pvtest::TempDir::read(log);
  ASSERT_GT(full.size(), 100000u);

  VtLog("second");  // now beyond it: moved aside first
  // The full log has replaced the older one, so only one earlier log is kept.
  EXPECT_EQ(pvtest::TempDir::read(last), full);
  std::string fresh = pvtest::TempDir::read(log);
  EXPECT_EQ(unstamped(fresh), std::vector<std::string>{"<t> second"}) << fresh;

  // A new limit applies from the next call: the fresh log has 22 + 6 + 1 = 29 bytes, more than 10,
  // and is moved aside.
  VtSetLogMaxSize(10);
  VtLog("third");
  EXPECT_EQ(pvtest::TempDir::read(last), fresh);

  VtRemoveLogs();
  EXPECT_FALSE(exists(log));
  EXPECT_FALSE(exists(last));
}

TEST_F(VtLogTest, CreateEmptiesTheLog) {
  tmp.write("default.log", "old lines\n");
  EXPECT_TRUE(VtCreateLogFile());
  EXPECT_EQ(pvtest::TempDir::read(log), "");
}

TEST_F(VtLogTest, UnwritableFolderIsToldOnStandardError) {
  // The log's folder is not created when it is missing, so the file cannot be created either.
  std::string missing = tmp.file("missing/default.log");
  VtSetLogPath(missing.c_str());
  VtSetLogPrefix("accel");
  testing::internal::CaptureStderr();
  VtLog("lost");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "accel: Unable to create \"" + missing + "\".\naccel: Unable to create log file.\n");

  VtSetLogPrefix(VtStr());
  testing::internal::CaptureStderr();
  // This call does not try to create the file, so it reports only the failed opening; with an
  // empty prefix the colon is left out too.
  VtAppendLogEntry("lost");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open log file.\n");
}

// A link planted where the log lives must not send the lines elsewhere.
TEST_F(VtLogTest, PlantedLinksAreNotFollowed) {
  std::string victim = tmp.write("victim", "precious\n");
  // The link leads to an existing file, so the failure comes on opening; with the dangling link
  // below it comes on creating.
  ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
  testing::internal::CaptureStderr();
  VtLog("redirected?");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open log file.\n");
  EXPECT_EQ(pvtest::TempDir::read(victim), "precious\n");

  // A dangling link cannot make the log create its target either.
  ASSERT_EQ(unlink(log.c_str()), 0);
  std::string target = tmp.file("created-through-link");
  ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
  testing::internal::CaptureStderr();
  VtLog("redirected?");
  std::string err = testing::internal::GetCapturedStderr();
  // Only part of the output is compared, since other messages may stand around this one.
  EXPECT_NE(err.find("Unable to create log file.\n"), std::string::npos) << err;
  EXPECT_FALSE(exists(target));
}

}  // namespace
