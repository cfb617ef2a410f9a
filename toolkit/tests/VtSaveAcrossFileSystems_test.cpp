// A save through a link whose file lies on another file system: the
// temporary must lie beside that file, since the rename that ends the save
// cannot cross file systems. Where the machine has no second file system
// the test skips saying so, and the whole runs count the skip as a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "testsupport/ErrorChain.h"
#include "testsupport/OtherFileSystem.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> out;
  for (const VtStr& n : VtListDirectory(dir.c_str(), VT_LIST_ALL, VT_SORT_NONE, nullptr)) out.insert(n.chars());
  return out;
}

TEST(VtSaveAcrossFileSystems, ALinkToAFileOnAnotherFileSystemIsSavedThrough) {
  pvtest::TempDir dir;
  const pvtest::OtherFileSystemDir other(dir.path());
  if (!other.ok()) GTEST_SKIP() << other.why();
  const struct {
    const char* name;
    const char* extension;
    std::function<bool(const VtStr&)> save;
  } writers[] = {
      {"document stream", ".txt",
       [](const VtStr& p) {
         return VtSaveDocument(p, std::ios::out, "open %s", "write %s", [](std::ostream& out) {
           out << "new\n";
           return true;
         });
       }},
      {"compressed document", ".gz",
       [](const VtStr& p) {
         return VtSaveDocument(p, std::ios::out, "open %s", "write %s", [](std::ostream& out) {
           out << "new\n";
           return true;
         });
       }},
      {"bytes", ".bin",
       [](const VtStr& p) {
         VtByteBuffer bytes;
         char* at = nullptr;
         bytes.grow(at, 4);
         std::copy_n("new\n", 4, bytes.start);
         return VtWriteFileBytes(bytes, p.chars());
       }},
  };
  std::set<std::string> links, targets;
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string target = other.file(std::string("target") + w.extension);
    const std::string link = dir.file(std::string("link") + w.extension);
    std::ofstream(target) << "old\n";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    links.insert(std::string("link") + w.extension);
    targets.insert(std::string("target") + w.extension);
    VtGlobalExceptionHandler().clear();
    EXPECT_TRUE(w.save(VtStr(link.c_str()))) << pvtest::newestMessage();
    struct stat st;
    EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    const std::string now = pvtest::TempDir::read(target);
    // The compressed document starts with gzip's magic.
    EXPECT_EQ(now.substr(0, 2), std::string(w.extension) == ".gz" ? "\x1f\x8b" : "ne");
  }
  // No temporary is left on either side.
  EXPECT_EQ(entries(dir.path()), links);
  EXPECT_EQ(entries(other.path()), targets);
}

}  // namespace
