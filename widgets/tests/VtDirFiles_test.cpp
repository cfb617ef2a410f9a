// The directory history, the per-directory hidden names and the file-dialog
// base, all without a display.
#include "widgets/VtDirFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "widgets/VuFSDialogBase.h"

namespace {

// Reads through the library's own lookup, so the result is in the order and expanded form that
// callers get, not the raw contexts. A context nobody has added gives an empty vector.
std::vector<std::string> entriesOf(const char* context) {
  VtList<VtStr> out;
  VtDirHistLib::instance()->entries(context, out);
  std::vector<std::string> v;
  for (int i = 0; i < out.count(); ++i) v.push_back(out.at(i)->chars());
  return v;
}

const char* historyHeader = "Zentu Studios Directory History File\nv1.00\n";
const char* configHeader = "Zentu Studios Directory Configuration File\nv1.00\n";

}  // namespace

// The library is a single instance shared by the whole process. The contexts found at the start
// are set aside and put back afterwards, so tests here neither see nor change what others stored.
// The path is reset as well, since addEntry saves when one is set and a later test would write to
// this test's file.
class VtDirHistLibTest : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    lib = VtDirHistLib::instance();
    saved = lib->contexts;
    lib->clear();
  }
  void TearDown() override {
    lib->contexts = saved;
    lib->filePath = VtStr();
    lib->envVarName = VtStr();
    VtGlobalExceptionHandler().clear();
  }
  // Messages are cleared first, so whatever the caller then finds in the chain comes from this
  // read alone.
  bool readText(const std::string& text) {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(text);
    return lib->read(in);
  }
  VtDirHistLib* lib = nullptr;
  std::vector<VtDirHistLib::Context> saved;
};

TEST_F(VtDirHistLibTest, EntriesAreUniqueNewestFirstInTheFormAddedLast) {
  lib->addEntry("histTest", "/data/a/");
  lib->addEntry("histTest", "/data/b/");
  lib->addEntry("histTest", "/data/a/");
  EXPECT_EQ(entriesOf("histTest"), (std::vector<std::string>{"/data/a/", "/data/b/"}));
  // A trailing slash does not make a different directory: "/data/a" takes the place of "/data/a/"
  // instead of joining it, and the spelling added last is the one kept.
  lib->addEntry("histTest", "/data/a");
  EXPECT_EQ(entriesOf("histTest"), (std::vector<std::string>{"/data/a", "/data/b/"}));
  EXPECT_TRUE(lib->hasEntry("histTest", "/data/b/"));
  EXPECT_FALSE(lib->hasEntry("nobody", "/data/b/"));
  EXPECT_TRUE(entriesOf("nobody").empty());
}

TEST_F(VtDirHistLibTest, EnvironmentReferencesExpandAndAreReplaced) {
  pvtest::ScopedEnv home("HOME", "/home/tester");
  ASSERT_TRUE(readText(std::string(historyHeader) +
                       "CONTEXT {\n  NAME: \"Default\"\n  ENTRIES {\n    $HOME/x\n  }\n}\n"));
  EXPECT_EQ(entriesOf("Default"), (std::vector<std::string>{"/home/tester/x"}));
  // The file holds the entry as $HOME/x, which reads as /home/tester/x. The added path is matched
  // against that expanded form, again without regard to the trailing slash, so one entry remains
  // rather than two for the same directory.
  lib->addEntry("Default", "/home/tester/x/");
  EXPECT_EQ(entriesOf("Default"), (std::vector<std::string>{"/home/tester/x/"}));
}

TEST_F(VtDirHistLibTest, WritesTheTwentyNewestAndReadsBack) {
  // Entries /d0/ to /d24/ go in, so /d24/ is the newest. Writing takes twenty from the front,
  // /d24/ down to /d5/, and /d4/ is the first left out. The list in memory keeps its 25; the cut
  // shows only once the text is read back.
  for (int i = 0; i < 25; ++i) lib->addEntry("many", VtStr(("/d" + std::to_string(i) + "/").c_str()));
  // The name holds quotes and a backslash, the characters that would end or distort a quoted NAME
  // unless they are escaped on writing and restored on reading.
  lib->addEntry("odd \"name\" \\", "/x/");
  std::ostringstream out;
  ASSERT_TRUE(lib->write(out));
  const std::string text = out.str();
  EXPECT_EQ(text.find(std::string(historyHeader) + "CONTEXT {\n  NAME: \"many\"\n  ENTRIES {\n    /d24/\n"),
            0u);
  EXPECT_NE(text.find("    /d24/\n"), std::string::npos);
  EXPECT_NE(text.find("    /d5/\n"), std::string::npos);
  EXPECT_EQ(text.find("    /d4/\n"), std::string::npos);
  EXPECT_EQ(entriesOf("many").size(), 25u);
  ASSERT_TRUE(readText(text));
  EXPECT_EQ(entriesOf("many").size(), 20u);
  EXPECT_EQ(entriesOf("odd \"name\" \\"), (std::vector<std::string>{"/x/"}));
}

TEST_F(VtDirHistLibTest, HeaderChecks) {
  // A higher minor version is accepted: 1.75 reads although the application writes 1.00. The 2.00
  // row below shows that another major version is refused.
  EXPECT_TRUE(readText("Zentu Studios Directory History File\nv1.75\n"));
  // Each row breaks the header in another way and must give its own message. A first line of 81
  // characters counts as a failed read, like empty input, and not as a wrong id.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"Zentu Studios Directory History File\nv2.00\n",
       "Unsupported datafile version 2.00.  Application uses version 1.00."},
      {"Something else\nv1.00\n", "Invalid datafile header id."},
      {std::string(81, 'Z') + "\nv1.00\n", "Error reading file."},
      {"", "Error reading file."},
      {"Zentu Studios Directory History File\nvx\n", "Unable to read datafile version number."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(readText(c.text)) << c.message;
    EXPECT_EQ(pvtest::newestMessage(), c.message);
  }
}

TEST_F(VtDirHistLibTest, TwoContextsOfOneNameAreBothRead) {
  ASSERT_TRUE(readText(std::string(historyHeader) +
                       "CONTEXT {\n  NAME: \"Default\"\n  ENTRIES {\n    /first/\n  }\n}\n"
                       "CONTEXT {\n  NAME: \"Default\"\n  ENTRIES {\n    /second/\n  }\n}\n"));
  EXPECT_EQ(lib->contexts.size(), 2u);
  // Lookup by name stops at the first match, so /second/ is held in contexts but not returned.
  // addEntry picks its context the same way, which is why /third/ lands in front of /first/.
  EXPECT_EQ(entriesOf("Default"), (std::vector<std::string>{"/first/"}));
  lib->addEntry("Default", "/third/");
  EXPECT_EQ(entriesOf("Default"), (std::vector<std::string>{"/third/", "/first/"}));
  // The name has to be quoted. A bare word fails the whole read, and the chain names both the
  // section and the value that could not be read.
  EXPECT_FALSE(readText(std::string(historyHeader) + "CONTEXT {\n  NAME: Default\n}\n"));
  EXPECT_EQ(pvtest::messages(), (std::vector<std::string>{"Unable to read entry from CONTEXT section.",
                                                          "Unable to read value for NAME."}));
}

// What a history file brings in is cut at the bounds, with a warning once
// past them; the contexts and entries within the bounds are all kept.
TEST_F(VtDirHistLibTest, CountsAtTheirBoundsAreKeptAndOnePastAreCut) {
  auto history = [](int contexts, int entries) {
    std::string text = historyHeader;
    for (int c = 0; c < contexts; ++c) {
      text += "CONTEXT {\n  NAME: \"c" + std::to_string(c) + "\"\n  ENTRIES {\n";
      // Context 0 alone gets the requested number of entries and the others get one, so each bound
      // can be tested without the text growing to contexts times entries.
      for (int e = 0; e < (c == 0 ? entries : 1); ++e) text += "    /d" + std::to_string(e) + "/\n";
      text += "  }\n}\n";
    }
    return text;
  };
  const std::string contextsCut = "Only the first 1000 contexts of the directory history are kept.";
  const std::string entriesCut = "Only the first 1000 directories of each history context are kept.";
  struct Case {
    const char* what;
    int contexts, entries;
    std::vector<std::string> messages;
  } cases[] = {
      {"contexts at the bound", VtDirHistLib::kMaxContexts, 1, {}},
      {"contexts one past", VtDirHistLib::kMaxContexts + 1, 1, {contextsCut}},
      {"entries at the bound", 1, VtDirHistLib::kMaxEntries, {}},
      {"entries one past", 1, VtDirHistLib::kMaxEntries + 1, {entriesCut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Going past a bound is not a failure: the read returns true, keeps what fits and leaves one
    // warning. With 1001 contexts, 1000 remain.
    EXPECT_TRUE(readText(history(c.contexts, c.entries)));
    EXPECT_EQ(pvtest::messages(), c.messages);
    EXPECT_EQ(int(lib->contexts.size()), std::min(c.contexts, VtDirHistLib::kMaxContexts));
    ASSERT_FALSE(lib->contexts.empty());
    EXPECT_EQ(int(lib->contexts[0].entries.size()), std::min(c.entries, VtDirHistLib::kMaxEntries));
  }
}

TEST_F(VtDirHistLibTest, LoadAndSaveWithAPath) {
  pvtest::TempDir dir;
  lib->filePath = dir.file("history").c_str();
  lib->addEntry("ctx", dir.path().c_str());  // saves
  // Emptying the memory before load means the entry found next can only have come from the file
  // addEntry wrote.
  lib->clear();
  lib->load();
  EXPECT_EQ(entriesOf("ctx"), (std::vector<std::string>{dir.path()}));
  // Opening a FIFO for reading normally waits for a writer, and there is none here. load must come
  // back anyway, and it also drops the contexts held from the previous file.
  mkfifo(dir.file("fifo").c_str(), 0600);
  lib->filePath = dir.file("fifo").c_str();
  lib->load();  // never blocks
  EXPECT_TRUE(lib->contexts.empty());
}

class VtDirConfigTest : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  pvtest::TempDir dir;
  VtDirConfig config;
};

TEST_F(VtDirConfigTest, HidingWritesTheFileAndLoadingReadsIt) {
  testing::internal::CaptureStderr();
  config.load(dir.path().c_str());
  EXPECT_TRUE(config.hidden.empty());
  // Only the last part of a path counts as the name, so this call and the next hide the same file
  // and one entry results.
  config.setHidden("/some/where/a.txt", true);
  config.setHidden("a.txt", true);
  ASSERT_EQ(config.hidden.size(), 1u);
  config.save(dir.path().c_str());
  // Nothing may be printed so far, which covers loading from a directory that has no configuration
  // file yet.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(pvtest::TempDir::read(dir.file(".zentu_dir_config")),
            std::string(configHeader) + "HIDDEN_FILES {\n  \"a.txt\"\n}\n");
  config.setHidden("a.txt", false);
  config.save(dir.path().c_str());
  EXPECT_EQ(pvtest::TempDir::read(dir.file(".zentu_dir_config")),
            std::string(configHeader) + "HIDDEN_FILES {\n}\n");
  // Written escaped: a quote must not end the block and lose the names after it.
  config.hidden.push_back("quote\"and\\slash");
  config.hidden.push_back("after");
  config.save(dir.path().c_str());
  // A fresh object starts with no names, so what it holds after load was read from the file and
  // not left over from config.
  VtDirConfig back;
  back.load(dir.path().c_str());
  ASSERT_EQ(back.hidden.size(), 2u);
  EXPECT_STREQ(back.hidden[0].chars(), "quote\"and\\slash");
  EXPECT_STREQ(back.hidden[1].chars(), "after");
}

TEST_F(VtDirConfigTest, AForeignFileHidesNothing) {
  dir.write(".zentu_dir_config", "Something else\nv1.00\nHIDDEN_FILES {\n  \"a\"\n}\n");
  testing::internal::CaptureStderr();
  config.load(dir.path().c_str());
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(config.hidden.empty());
  EXPECT_NE(printed.find("Not a valid Zentu Studios Directory Configuration File."), std::string::npos);
  EXPECT_NE(printed.find("Unable to validate datafile header."), std::string::npos);
  EXPECT_NE(printed.find("Invalid datafile header id."), std::string::npos);
  // The failure is reported on stderr and then taken off the chain, so a foreign file in a browsed
  // directory leaves no pending error for the next caller.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VtDirConfigTest, NeverReadsAFifoNorWritesThroughALink) {
  mkfifo(dir.file(".zentu_dir_config").c_str(), 0600);
  config.load(dir.path().c_str());  // must not block
  EXPECT_TRUE(config.hidden.empty());
  // The FIFO has to go first, as symlink fails when the name already exists.
  unlink(dir.file(".zentu_dir_config").c_str());
  const std::string victim = dir.write("victim.txt", "keep me\n");
  ASSERT_EQ(symlink(victim.c_str(), dir.file(".zentu_dir_config").c_str()), 0);
  config.setHidden("x", true);
  testing::internal::CaptureStderr();
  config.save(dir.path().c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to save file"), std::string::npos);
  // Saving through the link would have replaced this text with the header and the hidden name. The
  // save is refused with a message and the target stays as it was.
  EXPECT_EQ(pvtest::TempDir::read(victim), "keep me\n");
}

TEST_F(VtDirConfigTest, TheLastBlockWinsAndABrokenNameEndsTheReading) {
  std::istringstream in(std::string(configHeader) +
                        "HIDDEN_FILES {\n  \"a\"\n}\nHIDDEN_FILES {\n  \"b\" \"c\n}\n");
  // The second block replaces the first, so "a" is gone. The missing closing quote after c ends
  // the reading, but "b", read before it, is kept.
  config.read(in);
  EXPECT_EQ(config.hidden.size(), 1u);
  EXPECT_STREQ(config.hidden[0].chars(), "b");
  std::istringstream longName(std::string(configHeader) + "HIDDEN_FILES {\n  \"" + std::string(300, 'n') +
                              "\" \"ok\"\n}\n");
  // A name that is too long is treated more mildly than a broken one: the 300 characters are
  // skipped and reading goes on to "ok".
  config.read(longName);
  ASSERT_EQ(config.hidden.size(), 1u);
  EXPECT_STREQ(config.hidden[0].chars(), "ok");
}

TEST_F(VtDirConfigTest, CountsAtTheirBoundsAreKeptAndOnePastAreCut) {
  auto names = [](int count, size_t bytes) {
    std::string text = std::string(configHeader) + "HIDDEN_FILES {\n";
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      // Each name starts with its own number, which keeps the names distinct, and is filled with x
      // up to the wanted length. The comparison guards the unsigned subtraction: "10" with bytes 1
      // would otherwise ask for a huge string.
      text += "  \"" + n + std::string(bytes > n.size() ? bytes - n.size() : 0, 'x') + "\"\n";
    }
    return text + "}\n";
  };
  struct Case {
    const char* what;
    int count;
    size_t bytes;
    size_t kept;
    std::vector<std::string> messages;
  } cases[] = {
      {"names at the bound", VtDirConfig::kMaxNames, 1, size_t(VtDirConfig::kMaxNames), {}},
      {"names one past",
       VtDirConfig::kMaxNames + 1,
       1,
       size_t(VtDirConfig::kMaxNames),
       {"Only the first 100000 hidden names of a folder are kept."}},
      {"name bytes at the bound", 1, size_t(VtDirConfig::kMaxNameBytes), 1, {}},
      {"name bytes one past",
       1,
       size_t(VtDirConfig::kMaxNameBytes) + 1,
       0,
       {"The hidden name \"0" + std::string(size_t(VtDirConfig::kMaxNameBytes), 'x') +
        "\" cannot be stored and is left out."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(names(c.count, c.bytes));
    VtGlobalExceptionHandler().clear();
    EXPECT_TRUE(config.read(in));
    EXPECT_EQ(pvtest::messages(), c.messages);
    EXPECT_EQ(config.hidden.size(), c.kept);
    // Just the row with a name at the byte bound keeps a single name, and its full length shows
    // that it was stored whole, not shortened.
    if (c.kept == 1) {
      EXPECT_EQ(config.hidden[0].length(), int(c.bytes));
    }
  }
}

// A name the file cannot give back ('{' then '#' reads as a block opened
// before a comment; a line break as the end of the name's line) is left out
// on reading and on writing, so the other names survive a save.
TEST_F(VtDirConfigTest, NamesTheFileCannotHoldAreLeftOut) {
  // Blanks between '{' and '#' do not help, as "x{ \t#y" shows, but another character does: "a{b#"
  // can be stored. Either character on its own is harmless.
  struct Case {
    const char* name;
    bool stored;
  } cases[] = {
      {"plain", true}, {"a{", true},       {"a#b", true},          {"a{b#", true},
      {"a{#", false},  {"x{ \t#y", false}, {"line\nbreak", false}, {"cr\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(VtDirConfig::canStore(c.name), c.stored) << c.name;

  // The list is filled directly, without setHidden, so write itself has to leave out the two bad
  // names. "x\ny" is the second of them, hence its message is the newest.
  config.hidden = {"first", "a{#", "x\ny", "last"};
  std::ostringstream out;
  VtGlobalExceptionHandler().clear();
  ASSERT_TRUE(config.write(out));
  EXPECT_EQ(out.str(), std::string(configHeader) + "HIDDEN_FILES {\n  \"first\"\n  \"last\"\n}\n");
  EXPECT_EQ(pvtest::newestMessage(), "The hidden name \"x\ny\" cannot be stored and is left out.");

  // Braces that balance by chance let such a name read; it is left out.
  std::istringstream in(std::string(configHeader) + "HIDDEN_FILES {\n  \"a{#\" \"b\"\n}\n}\n");
  VtGlobalExceptionHandler().clear();
  ASSERT_TRUE(config.read(in));
  ASSERT_EQ(config.hidden.size(), 1u);
  EXPECT_STREQ(config.hidden[0].chars(), "b");
  EXPECT_EQ(pvtest::newestMessage(), "The hidden name \"a{#\" cannot be stored and is left out.");
}

namespace {
// A dialog base with no window behind it. Its lists claim to hold one directory, "sub", and one
// file, "b.txt", and each selection or history call is appended to calls as text, so a test can
// compare what the base asked for and in which order.
class Recorder : public VuFSDialogBase {
 public:
  explicit Recorder(const char* ctx) : VuFSDialogBase(ctx) {}
  const VtStr& directory() const override { return dir; }
  bool isCreated() const override { return true; }
  bool hasDirItem(const VtStr& n) override { return n == "sub"; }
  bool hasFileItem(const VtStr& n) override { return n == "b.txt"; }
  void selectDirItem(const VtStr& n) override { calls.push_back(std::string("dir ") + n.chars()); }
  void selectFileItem(const VtStr& n) override { calls.push_back(std::string("file ") + n.chars()); }
  void selectPath(const VtStr& p, bool) override { calls.push_back(std::string("path ") + p.chars()); }
  void clearHistoryItems() override { calls.push_back("clear"); }
  void addHistoryItem(const VtStr& t, int) override { calls.push_back(std::string("add ") + t.chars()); }
  void selectHistoryItem(const VtStr& t) override { calls.push_back(std::string("select ") + t.chars()); }
  VtStr dir;
  std::vector<std::string> calls;
};
}  // namespace

TEST(VuFSDialogBase, TrailingSlashesAndDirectories) {
  struct Slash {
    const char* path;
    const char* result;
  } slashes[] = {{"", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}};
  for (const Slash& s : slashes)
    EXPECT_STREQ(VuFSDialogBase::withTrailingSlash(s.path).chars(), s.result) << s.path;
  pvtest::TempDir dir;
  mkdir(dir.file("sub").c_str(), 0755);
  Recorder r("baseTest");
  const std::string def = VuFSDialogBase::defaultDirectory().chars();
  // A path with no directory part, such as "b.txt" or "", falls back to the default directory. A
  // directory path stands for itself when open is true; when it is false, it is treated like a
  // file and gives its parent.
  struct Case {
    std::string path;
    bool isDir;
    bool open;
    std::string result;
  } cases[] = {
      {"b.txt", false, true, def},
      {"/a/b.txt", false, true, "/a/"},
      {dir.file("sub"), true, true, dir.file("sub") + "/"},
      {dir.file("sub"), true, false, dir.path() + "/"},
      {"", false, true, def},
      {"/top.txt", false, true, "/"},
  };
  for (const Case& c : cases) {
    // The setting stays on r between rows, so it is set anew for each one.
    r.setOpenDirectoryPaths(c.open);
    EXPECT_STREQ(r.directoryOf(c.path.c_str(), c.isDir).chars(), c.result.c_str()) << c.path;
  }
}

TEST(VuFSDialogBase, SelectInListsAndRefreshHistory) {
  pvtest::TempDir dir;
  mkdir(dir.file("sub").c_str(), 0755);
  Recorder r("selectTest");
  r.selectInLists(dir.file("sub").c_str());
  r.selectInLists(dir.file("b.txt").c_str());
  r.selectInLists(dir.file("missing.txt").c_str());
  r.setOpenDirectoryPaths(false);
  r.selectInLists(dir.file("sub").c_str());
  r.selectInLists("");
  // Five calls leave two records. missing.txt is in neither list, the directory is not selected
  // once opening directory paths is off, and the empty path selects nothing.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"dir sub", "file b.txt"}));

  r.calls.clear();
  const std::string sub = dir.file("sub") + "/";
  // Added oldest first, so the history should list the temporary directory, then sub, then gone.
  // The last was never created on disk and is left out. The entries stay in the shared library,
  // which is why this test uses a context name of its own.
  VtDirHistLib::instance()->addEntry("selectTest", (dir.path() + "/gone/").c_str());
  VtDirHistLib::instance()->addEntry("selectTest", sub.c_str());
  VtDirHistLib::instance()->addEntry("selectTest", (dir.path() + "/").c_str());
  // The current directory is spelled with its trailing slash, like the history entry, and is the
  // one selected after the list is refilled.
  r.dir = sub.c_str();
  r.refreshHistory();
  EXPECT_EQ(r.calls,
            (std::vector<std::string>{"clear", "add " + dir.path() + "/", "add " + sub, "select " + sub}));
}

TEST(VuFSDialogBaseDeathTest, DefaultDirectoryWithoutHomeOrDataFolderIsRoot) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The statement runs in a child process, so removing the variables does not affect the other
  // tests. Exit code 2 means a data folder was still set and the check would prove nothing, 1
  // means a wrong default directory, and 0 means "/".
  EXPECT_EXIT(
      {
        unsetenv("HOME");
        for (const char* v : {"ZENTU_DATA_DIR", "VYR_DATA_DIR", "TO_DATA_DIR"}) unsetenv(v);
        exit(VtDataDirIsSet() ? 2 : VuFSDialogBase::defaultDirectory() == "/" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
