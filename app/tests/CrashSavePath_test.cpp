// The crash path: the user's state folder, made private when missing; a
// folder others can write to is refused.
#include "app/CrashSavePath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

mode_t modeOf(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 ? (s.st_mode & 0777) : 0;
}

TEST(CrashSavePath, StateFolderThenHomeMadePrivate) {
  pvtest::TempDir dir;
  {
    pvtest::ScopedEnv state("XDG_STATE_HOME", dir.file("state").c_str());
    pvtest::ScopedEnv home("HOME", dir.file("home").c_str());
    EXPECT_STREQ(crashSavePath().chars(), dir.file("state/pendravine/pendravine_crash.pvp").c_str());
    EXPECT_EQ(modeOf(dir.file("state/pendravine")), 0700u);
  }
  {
    // A relative XDG_STATE_HOME is not used.
    pvtest::ScopedEnv state("XDG_STATE_HOME", "relative");
    pvtest::ScopedEnv home("HOME", dir.file("home").c_str());
    EXPECT_STREQ(crashSavePath().chars(),
                 dir.file("home/.local/state/pendravine/pendravine_crash.pvp").c_str());
    EXPECT_EQ(modeOf(dir.file("home/.local/state/pendravine")), 0700u);
  }
}

TEST(CrashSavePath, FolderOthersCanWriteFallsBackToAPrivateTemporaryFolder) {
  pvtest::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("state").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("state/pendravine").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.file("state/pendravine").c_str(), 0777), 0);
  pvtest::ScopedEnv state("XDG_STATE_HOME", dir.file("state").c_str());
  pvtest::ScopedEnv tmp("TMPDIR", dir.path().c_str());
  const std::string expected = dir.file("pendravine-" + std::to_string(getuid()) + "/pendravine_crash.pvp");
  EXPECT_STREQ(crashSavePath().chars(), expected.c_str());
  EXPECT_EQ(modeOf(dir.file("pendravine-" + std::to_string(getuid()))), 0700u);
}

}  // namespace
