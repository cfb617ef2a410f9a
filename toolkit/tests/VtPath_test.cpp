/*
 * Exercises the path and file helpers on real files in a temporary folder: path text, queries,
 * permission checks, copying, removal, listing and the temporaries that saving uses. Failures are
 * compared as whole message lists, newest first, from a local VtExceptionHandler or, once, the
 * process-wide one. Root is not bound by file modes, so the permission tests then repeat their
 * check in a child process that has become an ordinary user, and the verdict returns as its exit
 * code. The tests of listing order and stale temporaries set modification times by hand, since
 * their results depend on them.
 */
#include "toolkit/VtPath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/Nobody.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class VtPathTest : public ::testing::Test {
 protected:
  // The chain is shared by the whole process, so an error left by one test would be seen by the
  // next.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // The chain's messages, newest first.
  static std::vector<std::string> messages(const VtExceptionHandler& h) { return pvtest::messages(h); }
  // Keeps the order of the listing, so a test can compare order and content in one step.
  static std::vector<std::string> names(const VtArray<VtStr>& a) {
    std::vector<std::string> out;
    for (const VtStr& s : a) out.push_back(s.chars());
    return out;
  }
  // Sets access and modification time alike, in whole seconds. ASSERT_EQ needs a function that
  // returns void, and when it fails it leaves only this helper, not the calling test.
  static void setModTime(const std::string& path, time_t t) {
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
  }

  // Made anew for each test, because gtest constructs one fixture object per test; names such as
  // "plain" and "locked" can therefore be used again.
  pvtest::TempDir tmp;
};

// The free checks below are no members of the fixture and can't reach its protected messages(),
// hence this second form.
std::vector<std::string> messagesOf(const VtExceptionHandler& h) { return pvtest::messages(h); }

// A null result shows as "(null)" so that it differs from "".
std::string shown(const VtStr& s) { return s.isNull() ? "(null)" : s.chars(); }

TEST_F(VtPathTest, PathTextOperations) {
  // One separator ends up between the parts whether or not the folder already has one.
  EXPECT_EQ(VtJoinPath("a/", "b"), "a/b");
  EXPECT_EQ(VtJoinPath("a", "b"), "a/b");
  EXPECT_EQ(VtJoinPathExt("d", "f", "gz"), "d/f.gz");

  struct NameCase {
    const char* path;
    const char* base;
    const char* dir;
  } cases[] = {
      {"/usr/lib/", "lib", "/usr"}, {"a/b\\c", "b\\c", "a"},  {"name/", "name/", "(null)"},
      {"/", "/", "(null)"},         {"/usr", "usr", "/"},     {"a", "a", "(null)"},
      {"c:\\x\\y", "y", "c:\\x"},   {"", "(null)", "(null)"},
  };
  // A slash goes before a backslash: a/b\c splits at the slash and keeps b\c whole, while c:\x\y
  // has no slash and splits at its last backslash. A trailing slash is dropped if another comes
  // earlier, so /usr/lib/ gives lib in /usr, but name/ comes back whole, with no folder.
  for (const NameCase& c : cases) {
    EXPECT_EQ(shown(VtBaseName(c.path)), c.base) << c.path;
    EXPECT_EQ(shown(VtDirName(c.path)), c.dir) << c.path;
  }
  EXPECT_TRUE(VtBaseName(VtStr()).isNull());
  EXPECT_TRUE(VtDirName(VtStr()).isNull());
}

TEST_F(VtPathTest, SplitPath) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
    const char* ext;
  } cases[] = {
      {"dir/file.tar.gz", "dir", "file.tar", "gz"},
      {".rc", "(null)", "", "rc"},
      {"/a/b", "/a", "b", "(null)"},
      {"/x.y", "/", "x", "y"},
      {"x/README", "x", "README", "(null)"},
  };
  for (const Case& c : cases) {
    // The old values show that every output is written: a part the path lacks must turn null. Only
    // the last dot counts, so file.tar.gz gives file.tar and gz. For .rc the base is empty but not
    // null, as the dot is still there to split at.
    VtStr dir("old"), base("old"), ext("old");
    VtSplitPath(c.path, &dir, &base, &ext);
    EXPECT_EQ(shown(dir), c.dir) << c.path;
    EXPECT_EQ(shown(base), c.base) << c.path;
    EXPECT_EQ(shown(ext), c.ext) << c.path;
  }
  VtStr base;
  VtSplitPath("/a/b", nullptr, &base, nullptr);  // outputs may be left out
  EXPECT_EQ(base, "b");
}

TEST_F(VtPathTest, AbsolutePath) {
  struct Case {
    const char* path;
    const char* dir;
    const char* expected;
  } cases[] = {
      {"../x", "/a/b", "/a/x"}, {"/a/./b/", "/q", "/a/b"}, {"/..", "/q", "/"},      {"x//y/", "/a", "/a/x/y"},
      {"/", "/q", "/"},         {".", "/a/b", "/a/b"},     {"../../..", "/a", "/"}, {"c", "/", "/c"},
  };
  // Single dots and empty parts vanish, and each double dot drops one part but never climbs above
  // the root: ../../.. from /a gives /. The folder matters to relative paths alone, so /a/./b/
  // ignores /q.
  for (const Case& c : cases) EXPECT_EQ(VtAbsolutePath(c.path, c.dir), c.expected) << c.path;
  EXPECT_EQ(VtAbsolutePath("x"), VtCurrentDirectory() + "/x");
  EXPECT_TRUE(VtIsAbsolutePath("/a"));
  EXPECT_FALSE(VtIsAbsolutePath("a/"));
}

TEST_F(VtPathTest, PathsInsideAFolderAreNamedRelativeToIt) {
  struct Case {
    const char* path;
    const char* folder;
    const char* stored;
  } cases[] = {
      {"/d/take/cam1.chn", "/d/take", "cam1.chn"},
      {"/d/take/sub/./cam1.chn", "/d/take/", "sub/cam1.chn"},
      {"/d/take2/cam1.chn", "/d/take", "/d/take2/cam1.chn"},  // a sibling with the folder's name as prefix
      {"/d/cam1.chn", "/d/take", "/d/cam1.chn"},
      {"/d/take", "/d/take", "/d/take"},  // the folder itself
      {"/x/a", "/", "/x/a"},
      {"rel/a", "/d", "rel/a"},
      {"/d/take/a", nullptr, "/d/take/a"},
  };
  // A name becomes relative only if the path lies below the folder, compared after tidying:
  // sub/./cam1.chn is stored as sub/cam1.chn. The root folder and a null folder shorten nothing,
  // so /x/a stays absolute.
  for (const Case& c : cases) {
    const VtStr folder = c.folder ? VtStr(c.folder) : VtStr();
    const VtStr stored = VtPathInFolder(c.path, folder);
    EXPECT_EQ(stored, c.stored) << c.path;
    // What is stored comes back as the path, from the folder or a copy of it.
    if (!VtIsAbsolutePath(stored) && VtIsAbsolutePath(c.path) && c.folder) {
      // Rows stored as absolute paths are skipped, because an absolute name ignores the folder it
      // is joined to and could not turn up under /e/copy.
      EXPECT_EQ(VtPathFromFolder(stored, folder), VtAbsolutePath(c.path)) << c.path;
      EXPECT_EQ(VtPathFromFolder(stored, "/e/copy"), VtStr("/e/copy/") + stored) << c.path;
    }
  }
  EXPECT_EQ(VtPathFromFolder("/abs/a", "/d"), "/abs/a");
  EXPECT_EQ(VtPathFromFolder("a", VtStr()), "a");
  EXPECT_TRUE(VtPathFromFolder(VtStr(), "/d").isNull());
}

TEST_F(VtPathTest, CompressionSuffixes) {
  VtStr suffix("kept");
  // The suffix output has three outcomes: "ab" leaves the caller's value alone, a known suffix is
  // returned with its dot, and f.txt sets it to null. A caller that uses the variable again can't
  // rely on it being reset.
  EXPECT_EQ(VtStripCompressionSuffix("ab", &suffix), "ab");
  EXPECT_EQ(suffix, "kept");
  EXPECT_EQ(VtStripCompressionSuffix("f.gz", &suffix), "f");
  EXPECT_EQ(suffix, ".gz");
  EXPECT_EQ(VtStripCompressionSuffix("f.Z", &suffix), "f");
  EXPECT_EQ(suffix, ".Z");
  EXPECT_EQ(VtStripCompressionSuffix("f.txt", &suffix), "f.txt");
  EXPECT_TRUE(suffix.isNull());

  struct Case {
    const char* name;
    bool compressed;
    const char* ext;
  } cases[] = {
      {".Z", false, ""},        {"a.Z", true, "Z"},   {".gz", false, ""},   {"a.gz", true, "gz"},
      {"a.jpeg", true, "jpeg"}, {".jpeg", false, ""}, {"a.jpg", false, ""}, {"a.GZ", false, ""},
  };
  for (const Case& c : cases) {
    // Here the extension comes without its dot, unlike the suffix above. Something must stand
    // before the dot, so .gz alone is a plain name, and case counts: a.Z is compressed, a.GZ is
    // not.
    VtStr ext("");
    EXPECT_EQ(VtCompressionExtension(c.name, &ext), c.compressed) << c.name;
    EXPECT_EQ(ext, c.ext) << c.name;
  }
}

TEST_F(VtPathTest, FindCompressedFile) {
  std::string x = tmp.file("x");
  EXPECT_EQ(VtFindCompressedFile(x.c_str()), x.c_str());  // nothing exists: unchanged
  // The files appear in reverse order of preference, so each new one has to displace the answer
  // before it: x.Z is found alone, x.gz beats it, and the plain x beats both.
  tmp.write("x.Z", "z");
  EXPECT_EQ(VtFindCompressedFile(x.c_str()), (x + ".Z").c_str());
  tmp.write("x.gz", "g");
  EXPECT_EQ(VtFindCompressedFile(x.c_str()), (x + ".gz").c_str());
  // At this point x itself is not there, only x.Z and x.gz, so the flag alone decides: true lets a
  // compressed form stand for the file.
  EXPECT_TRUE(VtPathExists(x.c_str(), true));
  EXPECT_FALSE(VtPathExists(x.c_str(), false));
  tmp.write("x", "plain");
  EXPECT_EQ(VtFindCompressedFile(x.c_str()), x.c_str());
}

TEST_F(VtPathTest, FileQueries) {
  std::string f = tmp.write("f", "12345");
  std::string fifo = tmp.file("fifo");
  // A pipe exists but is neither file nor folder, which tells VtIsFileOrDirectory() apart from a
  // mere test for existence.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  EXPECT_TRUE(VtFileExists(f.c_str()));
  EXPECT_FALSE(VtFileExists(tmp.file("missing").c_str()));
  EXPECT_TRUE(VtIsDirectory(tmp.path().c_str()));
  EXPECT_FALSE(VtIsDirectory(f.c_str()));
  EXPECT_TRUE(VtIsNamedPipe(fifo.c_str()));
  EXPECT_TRUE(VtIsFileOrDirectory(f.c_str()));
  EXPECT_TRUE(VtIsFileOrDirectory(tmp.path().c_str()));
  EXPECT_FALSE(VtIsFileOrDirectory(fifo.c_str()));
  EXPECT_EQ(VtFileSize(f.c_str()), 5);
  // A missing file also has size 0, so the size can't be used to find out whether a file exists.
  EXPECT_EQ(VtFileSize(tmp.file("missing").c_str()), 0);

  setModTime(f, 1000000000);
  EXPECT_EQ(VtFileModTime(f.c_str()), 1000000000);
  EXPECT_EQ(VtFileModTime(tmp.file("missing").c_str()), 0);
  // A named pipe without a writer must not make the query wait.
  EXPECT_NE(VtFileModTime(fifo.c_str()), 0);

  VtPath p(f.c_str());
  // update() records the time that hasChanged() compares with later. The file's time was set far
  // back beforehand; had it just been written, the touch could fall within the same second and
  // show no difference.
  EXPECT_EQ(p.update(false), 1000000000);
  EXPECT_FALSE(p.hasChanged(false));
  ASSERT_EQ(0, VtTouchFile(f.c_str()));
  EXPECT_TRUE(p.hasChanged(false));
  EXPECT_FALSE(VtPath().hasChanged(false));
}

TEST_F(VtPathTest, TouchKeepsAccessTime) {
  std::string f = tmp.write("f", "x");
  setModTime(f, 1000);
  ASSERT_EQ(0, VtTouchFile(f.c_str()));
  struct stat st;
  ASSERT_EQ(0, stat(f.c_str(), &st));
  // The old access time must be carried over by hand, since setting times to "now" in the usual
  // way changes both.
  EXPECT_EQ(st.st_atime, 1000);
  EXPECT_GT(st.st_mtime, 1000);
  // Success is 0 here, the reverse of the helpers that return bool, so the result must not be read
  // as a truth value.
  EXPECT_NE(0, VtTouchFile(tmp.file("missing").c_str()));
}

TEST_F(VtPathTest, CheckReadableExplainsFailure) {
  std::string missing = tmp.file("missing");
  VtExceptionHandler h;
  EXPECT_FALSE(VtCheckReadable(missing.c_str(), h));
  // The reason is added first and the summary after it, so newest first reads from the general
  // message down to the cause.
  EXPECT_EQ(messages(h),
            (std::vector<std::string>{"Unable to open \"" + missing + "\".", "File does not exist."}));

  h.clear();
  // A folder gets a single message, with no "Unable to open" line on top.
  EXPECT_FALSE(VtCheckReadable(tmp.path().c_str(), h));
  EXPECT_EQ(messages(h), (std::vector<std::string>{tmp.path() + " is a directory."}));

  h.clear();
  EXPECT_TRUE(VtCheckReadable(tmp.write("f", "x").c_str(), h));
  EXPECT_FALSE(h.hasMessages());

  // The form without a handler reports to the process-wide chain.
  EXPECT_FALSE(VtCheckReadable(missing.c_str()));
  // This proves something only because SetUp() emptied the chain; an older error would satisfy it
  // too.
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

// The access messages, checked by a user the file's rights shut out.
bool accessMessagesHold(const std::string& f, const std::string& lockedDir) {
  VtExceptionHandler h;
  bool ok =
      !VtCheckReadable(f.c_str(), h) &&
      messagesOf(h) == std::vector<std::string>{"Unable to read \"" + f + "\".",
                                                "Insufficient access to read file (Permission denied).  Check permissions."};
  // The whole chain is compared each time, so the messages of the check before have to go first.
  h.clear();
  ok = ok && !VtCheckWritable(f.c_str(), h) &&
       messagesOf(h) ==
           std::vector<std::string>{"File \"" + f + "\" is unwritable.",
                                    "Insufficient access to write to existing file (Permission denied).  Check permissions."};
  h.clear();
  std::string inLocked = lockedDir + "/new";
  ok = ok && !VtCheckWritable(inLocked.c_str(), h) &&
       messagesOf(h) == std::vector<std::string>{"File \"" + inLocked + "\" is unwritable.",
                                                 "Insufficient access to create file in \"" + lockedDir +
                                                     "\" (Permission denied).  Check permissions."};
  VtStr message;
  // This helper gives one text instead of a chain, and it names the folder that refuses,
  // lockedDir, not the sub that was asked for.
  ok = ok && !VtMakeDirectories((lockedDir + "/sub").c_str(), &message) &&
       message == (lockedDir + " is not writable (Permission denied).").c_str();
  return ok;
}

TEST_F(VtPathTest, ChecksWithoutPermission) {
  std::string f = tmp.write("secret", "x");
  std::string locked = tmp.file("locked");
  // Mode 0555 allows listing and entering but no new files, and mode 0 shuts the file even to its
  // owner. The same setup thus serves an owner as well as a stranger.
  ASSERT_EQ(0, mkdir(locked.c_str(), 0555));
  ASSERT_EQ(0, chmod(f.c_str(), 0));
  if (geteuid() != 0) {
    EXPECT_TRUE(accessMessagesHold(f, locked));
    return;
  }
  // Root passes every access test: check as an ordinary user instead.
  ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
  // The temporary folder was opened to 0755 first, or the ordinary user would be stopped there and
  // not at the files under test. EXPECT_EXIT runs the block in a child process, so the change of
  // user ends with it. Exit code 2 means that the change failed, 1 that a check did not hold; only
  // 0 passes.
  EXPECT_EXIT(
      {
        if (!pvtest::becomeNobody()) _exit(2);
        _exit(accessMessagesHold(f, locked) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What a user who may not enter a folder learns of the files inside it:
// their access is refused, they are not missing. Paths through a plain
// file or into nothing are missing.
bool lockedFolderMessagesHold(const std::string& inLocked, const std::string& missing,
                              const std::string& throughFile) {
  VtExceptionHandler h;
  // For a file in a locked folder both answers are false: it can't be seen, yet it is not known to
  // be absent. The two functions are therefore not opposites, and "does not exist" must not be
  // taken for "missing". An empty or null path counts as missing.
  bool ok = !VtFileExists(inLocked.c_str()) && !VtFileIsMissing(inLocked.c_str()) &&
            VtFileIsMissing(missing.c_str()) && VtFileIsMissing(throughFile.c_str()) && VtFileIsMissing("") &&
            VtFileIsMissing(nullptr);
  ok = ok && !VtCheckReadable(inLocked.c_str(), h) &&
       messagesOf(h) == std::vector<std::string>{"Unable to read \"" + inLocked + "\".",
                                                 "Insufficient access to read file (Permission denied).  Check permissions."};
  h.clear();
  // Creating beside it, or in a folder below it, is refused for access too.
  const std::string folder = std::string(VtDirName(inLocked.c_str()).chars()) + "/sub";
  // The folder sub does exist, but its parent can't be entered, so even looking at sub is refused.
  // The message has to report that refusal and not the "does not exist" that a truly absent parent
  // gets.
  const std::string below = folder + "/new";
  ok = ok && !VtCheckWritable(below.c_str(), h) &&
       messagesOf(h) == std::vector<std::string>{
                            "File \"" + below + "\" is unwritable.",
                            "Insufficient access to create file in \"" + folder + "\" (Permission denied).  Check permissions."};
  return ok;
}

TEST_F(VtPathTest, FilesInsideAFolderThatMayNotBeEntered) {
  const std::string locked = tmp.file("locked");
  // The contents have to be made while the folder is still open; once its mode is 0 an ordinary
  // owner could not add them.
  ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
  ASSERT_EQ(0, mkdir((locked + "/sub").c_str(), 0755));
  const std::string inside = tmp.write("locked/take.chn", "x");
  const std::string missing = tmp.file("gone/take.chn");
  // A plain file stands where a folder should be, so the lookup fails with ENOTDIR, while the path
  // under gone fails with ENOENT. Both must count as missing.
  const std::string throughFile = tmp.write("plain", "x") + "/take.chn";
  // A link to itself names nothing either.
  ASSERT_EQ(0, symlink("loop", tmp.file("loop").c_str()));
  // Following such a link ends in ELOOP, a third error that must not be mistaken for refused
  // access.
  EXPECT_TRUE(VtFileIsMissing(tmp.file("loop").c_str()));
  ASSERT_EQ(0, chmod(locked.c_str(), 0));
  if (geteuid() != 0) {
    EXPECT_TRUE(lockedFolderMessagesHold(inside, missing, throughFile));
  } else {
    // Root enters every folder: an ordinary user looks instead.
    ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
    EXPECT_EXIT(
        {
          if (!pvtest::becomeNobody()) _exit(2);
          _exit(lockedFolderMessagesHold(inside, missing, throughFile) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // With mode 0 an owner who is not root could not delete what is inside, so the rights come back
  // before the test ends.
  ASSERT_EQ(0, chmod(locked.c_str(), 0755));
}

TEST_F(VtPathTest, CheckWritableExplainsFailure) {
  std::string inMissing = tmp.file("nodir/new.txt");
  VtExceptionHandler h;
  EXPECT_FALSE(VtCheckWritable(inMissing.c_str(), h));
  EXPECT_EQ(messages(h),
            (std::vector<std::string>{"File \"" + inMissing + "\" is unwritable.",
                                      "Parent directory \"" + tmp.file("nodir") + "\" does not exist."}));
  h.clear();
  EXPECT_FALSE(VtCheckWritable(tmp.path().c_str(), h));
  EXPECT_EQ(messages(h),
            (std::vector<std::string>{"File \"" + tmp.path() + "\" is unwritable.", "File is a directory."}));
  h.clear();
  // Both calls share h, so the check after them shows that success adds no message. A new file is
  // judged by its folder, an existing one by its own rights.
  EXPECT_TRUE(VtCheckWritable(tmp.file("new.txt").c_str(), h));
  EXPECT_TRUE(VtCheckWritable(tmp.write("old", "x").c_str(), h));
  EXPECT_FALSE(h.hasMessages());

  // A bare name is taken in the working directory.
  std::string cwd = VtCurrentDirectory().chars();
  // A bare name has no folder part (VtDirName gives null for it), so the working directory is the
  // one to check. That directory belongs to the whole process and is put back afterwards, or later
  // tests would start from this folder.
  ASSERT_TRUE(VtChangeDirectory(tmp.path().c_str()));
  EXPECT_TRUE(VtCheckWritable("bare.txt", h));
  ASSERT_TRUE(VtChangeDirectory(cwd.c_str()));
}

TEST_F(VtPathTest, MakeDirectories) {
  std::string abc = tmp.file("a/b/c");
  VtStr message;
  EXPECT_TRUE(VtMakeDirectories(abc.c_str(), &message));
  EXPECT_TRUE(VtIsDirectory(abc.c_str()));
  EXPECT_TRUE(VtMakeDirectories(abc.c_str(), &message));  // existing: fine

  std::string plain = tmp.write("plain", "x");
  EXPECT_FALSE(VtMakeDirectories(plain.c_str(), &message));
  EXPECT_EQ(message, (plain + " already exists, but is not a directory.").c_str());
  // The message names the part that blocks the way, plain, and not the full path asked for, so
  // this call and the one before give the same text.
  EXPECT_FALSE(VtMakeDirectories((plain + "/sub").c_str(), &message));
  EXPECT_EQ(message, (plain + " already exists, but is not a directory.").c_str());
  EXPECT_FALSE(VtMakeDirectories((plain + "/sub").c_str()));
  // A trailing separator names the same folder.
  EXPECT_TRUE(VtMakeDirectories((tmp.file("d/e") + "//").c_str(), &message));
  EXPECT_TRUE(VtIsDirectory(tmp.file("d/e").c_str()));
  EXPECT_FALSE(VtMakeDirectories((plain + "/").c_str(), &message));
  EXPECT_EQ(message, (plain + " already exists, but is not a directory.").c_str());
}

TEST_F(VtPathTest, CopyFile) {
  VtExceptionHandler h;
  std::string empty = tmp.write("empty", "");
  EXPECT_TRUE(VtCopyFile(empty.c_str(), tmp.file("empty.copy").c_str(), h));
  EXPECT_EQ(pvtest::TempDir::read(tmp.file("empty.copy")), "");

  // More than one block, with every byte value.
  std::string big;
  // Stepping by 7 reaches all 256 values before it repeats, because 7 and 256 have no common
  // factor: i = 37 gives 259, which wraps to 3. The zero bytes among them would cut short a copy
  // that treated the data as a C string.
  for (int i = 0; i < 200000; ++i) big += char(i * 7 % 256);
  std::string src = tmp.write("big", big);
  tmp.write("big.copy", "old longer content that must be truncated away");
  EXPECT_TRUE(VtCopyFile(src.c_str(), tmp.file("big.copy").c_str(), h));
  EXPECT_EQ(pvtest::TempDir::read(tmp.file("big.copy")), big);
  struct stat st;
  ASSERT_EQ(0, stat(tmp.file("empty.copy").c_str(), &st));
  // The mask can be read only by setting it, so it is set to 0 and put back at once. A new copy
  // gets 0644 less the mask: 022 leaves 0644, 077 leaves 0600.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
  EXPECT_FALSE(h.hasMessages());

  EXPECT_FALSE(VtCopyFile(tmp.file("missing").c_str(), tmp.file("out").c_str(), h));
  // The wording tells which side failed: "open" is said of the source, "create" of the target.
  EXPECT_EQ(messages(h), (std::vector<std::string>{"Couldn't open " + tmp.file("missing")}));
  h.clear();
  EXPECT_FALSE(VtCopyFile(src.c_str(), tmp.file("nodir/out").c_str(), h));
  EXPECT_EQ(messages(h), (std::vector<std::string>{"Couldn't create " + tmp.file("nodir/out")}));
}

TEST_F(VtPathTest, CopyToFullDeviceFailsOnce) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The device /dev/full can be opened but refuses writes for lack of space, so the failure comes
  // only after the copy has begun. The data is longer than one block, and the single message shows
  // that the copy gives up instead of complaining once per block.
  std::string src = tmp.write("src", std::string(300000, 'x'));
  VtExceptionHandler h;
  EXPECT_FALSE(VtCopyFile(src.c_str(), "/dev/full", h));
  EXPECT_EQ(messages(h), (std::vector<std::string>{"Error writing to /dev/full."}));
}

TEST_F(VtPathTest, RemoveFilesAndFolders) {
  std::string f = tmp.write("f", "x");
  EXPECT_TRUE(VtRemoveFile(f.c_str()));
  EXPECT_FALSE(VtRemoveFile(f.c_str()));
  std::string d = tmp.file("d");
  ASSERT_TRUE(VtMakeDirectories(d.c_str()));
  tmp.write("d/inside", "x");
  EXPECT_FALSE(VtRemoveDirectory(d.c_str()));  // not empty
  EXPECT_TRUE(VtRemoveFile((d + "/inside").c_str()));
  EXPECT_TRUE(VtRemoveDirectory(d.c_str()));
}

TEST_F(VtPathTest, RemoveTreeLeavesLinkTargetsAlone) {
  std::string outside = tmp.file("outside");
  ASSERT_TRUE(VtMakeDirectories(outside.c_str()));
  tmp.write("outside/keep.txt", "precious");
  tmp.write("outsideFile", "also precious");

  std::string tree = tmp.file("tree");
  ASSERT_TRUE(VtMakeDirectories((tree + "/sub/deeper").c_str()));
  tmp.write("tree/a.txt", "a");
  tmp.write("tree/sub/b.txt", "b");
  tmp.write("tree/sub/deeper/c.txt", "c");
  // Links to a folder, to a file and to nothing are planted at different depths. Each must be
  // removed as a link: following linkToDir would empty the outside folder, and an entry skipped
  // because its target can't be found would keep its folder from being removed.
  ASSERT_EQ(0, symlink(outside.c_str(), (tree + "/linkToDir").c_str()));
  ASSERT_EQ(0, symlink(tmp.file("outsideFile").c_str(), (tree + "/sub/linkToFile").c_str()));
  ASSERT_EQ(0, symlink("/nowhere", (tree + "/dangling").c_str()));

  EXPECT_TRUE(VtRemoveTree(tree.c_str()));
  EXPECT_FALSE(VtFileExists(tree.c_str()));
  EXPECT_EQ(pvtest::TempDir::read(outside + "/keep.txt"), "precious");
  EXPECT_EQ(pvtest::TempDir::read(tmp.file("outsideFile")), "also precious");

  // A link to a folder is not a folder to empty.
  std::string link = tmp.file("link");
  ASSERT_EQ(0, symlink(outside.c_str(), link.c_str()));
  EXPECT_FALSE(VtRemoveTree(link.c_str()));
  EXPECT_EQ(pvtest::TempDir::read(outside + "/keep.txt"), "precious");

  std::string plain = tmp.write("plain", "x");
  // A plain file and a missing path both fail: the call takes nothing but a real folder, and
  // "already gone" does not count as success.
  EXPECT_FALSE(VtRemoveTree(plain.c_str()));
  EXPECT_TRUE(VtFileExists(plain.c_str()));
  EXPECT_FALSE(VtRemoveTree(tmp.file("missing").c_str()));
}

TEST_F(VtPathTest, ListDirectoryFiltersByTypeAndPattern) {
  // The two spellings of x must be separate files. On a file system that ignores case they would
  // be one, and the lists and the count of seven below would not hold.
  for (const char* n : {"x.jpeg", "x.JPEG", "b.jpeg", "notes.txt"}) tmp.write(n, "x");
  ASSERT_TRUE(VtMakeDirectories(tmp.file("sub.jpeg").c_str()));
  ASSERT_EQ(0, symlink("/nowhere", tmp.file("dangling.jpeg").c_str()));
  ASSERT_EQ(0, symlink(tmp.file("sub.jpeg").c_str(), tmp.file("dirlink").c_str()));
  VtStr dir(tmp.path().c_str());

  // Sorting by name gives a fixed order to compare, which the directory itself doesn't promise.
  // Capitals come before small letters, so x.JPEG precedes x.jpeg.
  auto sorted = [&](int type, const char* pattern) {
    return names(VtListDirectory(dir, type, VT_SORT_NAME, pattern));
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(sorted(VT_LIST_ALL, nullptr),
            (V{"b.jpeg", "dangling.jpeg", "dirlink", "notes.txt", "sub.jpeg", "x.JPEG", "x.jpeg"}));
  // Links count as what they point to; a dangling link is not a folder.
  EXPECT_EQ(sorted(VT_LIST_FILES, nullptr), (V{"b.jpeg", "dangling.jpeg", "notes.txt", "x.JPEG", "x.jpeg"}));
  EXPECT_EQ(sorted(VT_LIST_DIRECTORIES, nullptr), (V{"dirlink", "sub.jpeg"}));
  // The pattern is case-sensitive and drops entries that do not exist.
  EXPECT_EQ(sorted(VT_LIST_ALL, "*.jpeg"), (V{"b.jpeg", "sub.jpeg", "x.jpeg"}));
  EXPECT_EQ(sorted(VT_LIST_FILES, "*.jpeg"), (V{"b.jpeg", "x.jpeg"}));
  // A bar separates alternatives, and matching one of them is enough.
  EXPECT_EQ(sorted(VT_LIST_ALL, "*.txt|x.*"), (V{"notes.txt", "x.JPEG", "x.jpeg"}));
  // A trailing '/' on the folder changes nothing.
  EXPECT_EQ(names(VtListDirectory(dir + "/", VT_LIST_ALL, VT_SORT_NAME, "b.*")), (V{"b.jpeg"}));

  EXPECT_EQ(VtListDirectory(VtStr(tmp.file("missing").c_str()), VT_LIST_ALL, VT_SORT_NONE, nullptr).count(),
            0);
  VtDArray<VtStr> unsorted = VtListDirectory(dir, VT_LIST_ALL, VT_SORT_NONE, nullptr);
  // Seven entries are four files, one folder and two links; the folder's own "." and ".." are left
  // out even when no sort or pattern is asked for.
  EXPECT_EQ(unsorted.count(), 7);
  for (const VtStr& n : unsorted) EXPECT_TRUE(n != "." && n != "..");
}

// What the listing says of a folder it cannot read, beside an empty one.
bool unlistedMessagesHold(const std::string& empty, const std::string& locked, const std::string& missing,
                          const std::string& plain) {
  using V = std::vector<std::string>;
  VtExceptionHandler h;
  // An empty folder and an unreadable one both give a count of 0, so only the handler tells them
  // apart: it stays without messages for the empty one.
  bool ok =
      VtListDirectory(empty.c_str(), VT_LIST_ALL, VT_SORT_NAME, nullptr, &h).count() == 0 && !h.hasMessages();
  // Two rows expect fixed wording. The third puts the path before the system's own text, taken
  // from strerror() so that the test follows the C library's wording.
  struct Case {
    const std::string& dir;
    V messages;
  } cases[] = {
      {locked, V{"Insufficient access to read file.  Check permissions."}},
      {missing, V{"File does not exist."}},
      {plain, V{plain + " " + strerror(ENOTDIR)}},
  };
  for (const Case& c : cases) {
    h.clear();
    ok = ok && VtListDirectory(c.dir.c_str(), VT_LIST_FILES, VT_SORT_NEWEST, "*", &h).count() == 0 &&
         messagesOf(h) == c.messages;
  }
  return ok;
}

TEST_F(VtPathTest, ListDirectoryTellsAnUnreadableFolderFromAnEmptyOne) {
  const std::string empty = tmp.file("empty"), locked = tmp.file("locked");
  ASSERT_EQ(0, mkdir(empty.c_str(), 0755));
  // Mode 0700 lets the file be put in and already shuts out another user, which is enough when
  // root runs the test. An owner is shut out only by the later change to 0.
  ASSERT_EQ(0, mkdir(locked.c_str(), 0700));
  tmp.write("locked/take.chn", "x");
  const std::string missing = tmp.file("gone"), plain = tmp.write("plain", "x");
  // Without a handler nothing is said, as before.
  EXPECT_EQ(VtListDirectory(missing.c_str(), VT_LIST_ALL, VT_SORT_NONE, nullptr).count(), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    EXPECT_TRUE(unlistedMessagesHold(empty, locked, missing, plain));
    ASSERT_EQ(0, chmod(locked.c_str(), 0700));
    return;
  }
  // Root lists every folder: the folder is root's, and nobody lists it.
  ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
  EXPECT_EXIT(
      {
        if (!pvtest::becomeNobody()) _exit(2);
        _exit(unlistedMessagesHold(empty, locked, missing, plain) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(VtPathTest, ListDirectoryNewestFirst) {
  const char* order[] = {"mid", "old", "newest", "new"};
  time_t times[] = {2000, 1000, 4000, 3000};
  // Neither the order of creation nor the order of names matches the expected list, so a listing
  // that ignored the times would not pass by sorting on names.
  for (int i = 0; i < 4; ++i) setModTime(tmp.write(order[i], "x"), times[i]);
  ASSERT_TRUE(VtMakeDirectories(tmp.file("dir").c_str()));
  setModTime(tmp.file("dir"), 5000);
  EXPECT_EQ(names(VtListDirectory(tmp.path().c_str(), VT_LIST_FILES, VT_SORT_NEWEST, nullptr)),
            (std::vector<std::string>{"newest", "new", "mid", "old"}));
  // The folder has the latest time of all, 5000, so it leads once folders are included.
  EXPECT_EQ(names(VtListDirectory(tmp.path().c_str(), VT_LIST_ALL, VT_SORT_NEWEST, nullptr))[0], "dir");
}

TEST_F(VtPathTest, ListDirectoryManyEqualTimes) {
  // Frames written within one second share their time; the sort must not
  // degrade on them.
  for (int i = 0; i < 3000; ++i) setModTime(tmp.write("f" + std::to_string(i), ""), 7);
  // A sort that turns quadratic on equal keys would need about 4.5 million comparisons for 3000
  // names. The count also shows that no entry is dropped for sharing its time with another.
  EXPECT_EQ(VtListDirectory(tmp.path().c_str(), VT_LIST_FILES, VT_SORT_NEWEST, nullptr).count(), 3000);
}

TEST_F(VtPathTest, ListDirectoryUnknownSortAborts) {
  // The value 3 stands for no known order. The call has to end the process with this text, and
  // EXPECT_DEATH runs it in a child so that the tests go on.
  EXPECT_DEATH(VtListDirectory(tmp.path().c_str(), VT_LIST_ALL, 3, nullptr), "Unknown sort by type.");
}

TEST_F(VtPathTest, FindFilesWalksTheTree) {
  ASSERT_TRUE(VtMakeDirectories(tmp.file("top/a/b").c_str()));
  tmp.write("top/one.c", "");
  tmp.write("top/a/two.c", "");
  tmp.write("top/a/b/three.c", "");
  tmp.write("top/a/b/skip.h", "");
  ASSERT_TRUE(VtMakeDirectories(tmp.file("top/dir.c").c_str()));
  // A link back up must not send the search round for ever.
  ASSERT_EQ(0, symlink(tmp.file("top").c_str(), tmp.file("top/a/b/up").c_str()));
  std::string top = tmp.file("top");

  // The walk follows the order of the directories, which is not fixed, so results are sorted
  // before comparing. The one order that is promised is checked at the end.
  auto found = [&](const char* pattern, int type) {
    std::vector<std::string> all = names(VtFindFiles(top.c_str(), pattern, type));
    std::sort(all.begin(), all.end());
    return all;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(found("*.c", VT_LIST_FILES), (V{top + "/a/b/three.c", top + "/a/two.c", top + "/one.c"}));
  EXPECT_EQ(found("*.c", VT_LIST_DIRECTORIES), (V{top + "/dir.c"}));
  EXPECT_EQ(found("*.c", VT_LIST_ALL).size(), 4u);
  EXPECT_EQ(found(nullptr, VT_LIST_DIRECTORIES),
            (V{top + "/a", top + "/a/b", top + "/a/b/up", top + "/dir.c"}));
  EXPECT_EQ(VtFindFiles(tmp.file("missing").c_str(), "*", VT_LIST_ALL).count(), 0);

  // A folder's contents come before the folder itself.
  std::vector<std::string> dirs = names(VtFindFiles(top.c_str(), "*", VT_LIST_DIRECTORIES));
  // Gives an index, and one past the end for a path that is not found, so a lost top/a/b fails the
  // check.
  auto pos = [&](const std::string& p) { return std::find(dirs.begin(), dirs.end(), p) - dirs.begin(); };
  EXPECT_LT(pos(top + "/a/b"), pos(top + "/a"));
}

// A name at the folder's limit still gets a temporary within it, so that
// the file can be saved; its temporary begins with the name's beginning
// (or, for writers that read the format off the ending, ends with it).
TEST_F(VtPathTest, TemporariesOfLongNamesStayWithinTheFolderLimit) {
  pvtest::TempDir dir;
  // The limit depends on the file system, so it is asked for; 255 is common and serves as the
  // example below.
  const long most = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  // A temporary's name is eight characters longer than the file's: two for punctuation and six
  // that vary. With a limit of 255, a name of 247 just fits whole, while 248 would give 256 and
  // has to be cut. The lengths lie on both sides of that step and at the limit itself.
  for (long length : {most - 8, most - 7, most - 1, most}) {
    // The ending takes four of the characters, so length is that of the whole name: 255 means 251
    // times n and then .pvp.
    const std::string name = std::string(size_t(length) - 4, 'n') + ".pvp";
    const std::string path = dir.write(name, "old");
    for (bool keepName : {false, true}) {
      VtExceptionHandler h;
      VtStr replaced;
      const VtStr temp = VtMakeTempBeside(path.c_str(), &replaced, h, keepName);
      ASSERT_FALSE(temp.isNull()) << length << testing::PrintToString(messages(h));
      const std::string base = VtBaseName(temp).chars();
      EXPECT_LE(long(base.size()), most) << length;
      if (keepName)
        EXPECT_EQ(base.substr(base.size() - 4), ".pvp") << base;
      else
        EXPECT_EQ(base.substr(0, 4), ".nnn") << base;
      // The path handed back is the full original, even where the temporary's own name had to be
      // shortened.
      EXPECT_EQ(std::string(replaced.chars()), path);
      // This succeeds only because the call has already created the file, and it clears the folder
      // for the next round.
      EXPECT_EQ(unlink(temp.chars()), 0);
    }
  }
}

// What a save killed part-way leaves goes at the next open or save: only
// the names the temporaries get, only those no process holds and not just
// made (one may not be locked yet), only files.
TEST_F(VtPathTest, StaleTemporariesOfAFileAreRemoved) {
  pvtest::TempDir dir;
  const long most = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  const std::string longName = std::string(size_t(most) - 4, 'l') + ".pvp";
  // A name at the limit keeps its first most - 8 characters in its temporary, 247 of 255, and the
  // eight added ones bring it back to the limit. Cleaning up has to look for this cut form, as the
  // full name never occurs there.
  const std::string cut = longName.substr(0, size_t(most) - 8);
  struct Case {
    std::string target, name;
    bool old, removed;
  } cases[] = {
      {"sample.pvp", ".sample.pvp.a1B2c3", true, true},   {"sample.pvp", ".Zz9Yy8-sample.pvp", true, true},
      {"sample.pvp", ".sample.pvp.a1B2c3", false, false},  // a save under way
      {"sample.pvp", ".sample.pvp.a1B2c", true, false},   {"sample.pvp", ".sample.pvp.a1B2c3d", true, false},
      {"sample.pvp", ".sample.pvp.a1-2c3", true, false},  {"sample.pvp", "sample.pvp.a1B2c3", true, false},
      {"sample.pvp", ".other.pvp.a1B2c3", true, false},   {longName, "." + cut + ".q1w2e3", true, true},
  };
  // Rows that must stay each miss one condition: too recent, five or seven varying characters
  // where six belong, a dash among them, no leading dot, or another file's name.
  for (const Case& c : cases) {
    const std::string target = dir.write(c.target, "project");
    const std::string temp = dir.write(c.name, "part of a save");
    if (c.old) {
      // This goes back 400 days (3600 * 24 * 400 seconds), far beyond the grace given to files
      // just made.
      const struct timeval hourAgo[2] = {{time(nullptr) - 3600 * 24 * 400, 0},
                                         {time(nullptr) - 3600 * 24 * 400, 0}};
      ASSERT_EQ(utimes(temp.c_str(), hourAgo), 0);
    }
    EXPECT_EQ(VtRemoveStaleTemps(target.c_str()), c.removed ? 1 : 0) << c.name;
    // Looking at the disk as well as the count catches a removal that is reported but not done.
    EXPECT_EQ(access(temp.c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_EQ(pvtest::TempDir::read(target), "project");
    // A temporary that was kept would otherwise lie there for the next row, where it could be
    // counted.
    unlink(temp.c_str());
  }
  // A folder of the name is never removed.
  const std::string target = dir.write("sample.pvp", "project");
  const std::string folder = dir.file(".sample.pvp.a1B2c3");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The name fits and the date is old, so being a folder is all that can save it.
  const struct timeval longAgo[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimes(folder.c_str(), longAgo), 0);
  EXPECT_EQ(VtRemoveStaleTemps(target.c_str()), 0);
  EXPECT_EQ(access(folder.c_str(), F_OK), 0);
}

// A temporary is kept while the process that made it runs, however old it
// is and whatever else runs; once that process ended, it goes.
TEST_F(VtPathTest, ATemporaryIsKeptOnlyWhileItsMakerRuns) {
  pvtest::TempDir dir;
  const std::string target = dir.write("sample.pvp", "project");
  const struct timeval longAgo[2] = {{1000, 0}, {1000, 0}};
  // Made here: this process runs.
  const VtStr own = VtMakeTempBeside(target.c_str(), nullptr);
  ASSERT_FALSE(own.isNull());
  // With a date in 1970, only its running maker can keep this one from being removed.
  ASSERT_EQ(utimes(own.chars(), longAgo), 0);
  // Made by a process that ended without renaming it, as a killed save.
  int pipeFds[2];
  // The name contains a part chosen by the call, so the child has to send it back for the parent
  // to find the file.
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const VtStr made = VtMakeTempBeside(target.c_str(), nullptr);
    const std::string text = made.isNull() ? "" : made.chars();
    if (write(pipeFds[1], text.data(), text.size()) != ssize_t(text.size())) _exit(1);
    // Ends the child at once. If it returned from the test instead, a second copy of the test
    // program would carry on and would destroy dir under the parent.
    _exit(0);
  }
  // The parent's own writing end must be closed: read() sees the end of the data only when the
  // last writer is gone, so it would wait for ever if the child wrote nothing.
  close(pipeFds[1]);
  char name[4096];
  const ssize_t n = read(pipeFds[0], name, sizeof name);
  close(pipeFds[0]);
  int status = 0;
  // The maker must have ended before the clean-up runs, or its temporary could still be held and
  // would be kept.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_GT(n, 0);
  // Nothing ends the text with a zero byte, so its length comes from read().
  const std::string left(name, size_t(n));
  ASSERT_EQ(utimes(left.c_str(), longAgo), 0);

  EXPECT_EQ(VtRemoveStaleTemps(target.c_str()), 1);
  EXPECT_NE(access(left.c_str(), F_OK), 0);
  // This one must outlast the child's end, although fork() gave the child copies of the parent's
  // open files.
  EXPECT_EQ(access(own.chars(), F_OK), 0);
  // Renamed over the file, it is no temporary any more; the next one made
  // lets the old one go and is held in its turn.
  ASSERT_EQ(rename(own.chars(), target.c_str()), 0);
  const VtStr next = VtMakeTempBeside(target.c_str(), nullptr);
  ASSERT_FALSE(next.isNull());
  ASSERT_EQ(utimes(next.chars(), longAgo), 0);
  // Only next is left to judge here, as old as the one removed above; the 0 shows that a later
  // temporary is held just as the first was.
  EXPECT_EQ(VtRemoveStaleTemps(target.c_str()), 0);
  EXPECT_EQ(unlink(next.chars()), 0);
}

// The grace a temporary no process holds gets is two seconds (it may not
// be locked yet): one made this second stays, one ten seconds old goes.
TEST_F(VtPathTest, AnUnheldTemporaryGoesOnceItIsTwoSecondsOld) {
  pvtest::TempDir dir;
  const std::string target = dir.write("sample.pvp", "project");
  const struct {
    int age;  // seconds
    bool removed;
  } cases[] = {{0, false}, {10, true}, {3600, true}};
  // The ages keep well away from two seconds, since the clock may move on between setting the time
  // and the call: an age of 0 that becomes 1 is still within the grace.
  for (const auto& c : cases) {
    // Written directly and not by VtMakeTempBeside(), so no process holds it and its age alone
    // decides.
    const std::string temp = dir.write(".sample.pvp.a1B2c3", "part of a save");
    const struct timeval then[2] = {{time(nullptr) - c.age, 0}, {time(nullptr) - c.age, 0}};
    ASSERT_EQ(utimes(temp.c_str(), then), 0);
    EXPECT_EQ(VtRemoveStaleTemps(target.c_str()), c.removed ? 1 : 0) << c.age << " s";
    EXPECT_EQ(access(temp.c_str(), F_OK) != 0, c.removed) << c.age << " s";
    unlink(temp.c_str());
  }
}

}  // namespace
