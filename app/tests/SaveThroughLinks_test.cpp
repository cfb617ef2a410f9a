// Saves through symbolic links and saves that fail: the project, the take
// and one writer of each other kind (a document stream, a compressed one,
// a block of bytes, a writer with a temporary of its own beside the file,
// an image export). A save through a link replaces the file the link
// finally names and leaves the link a link; a failing save leaves the old
// file byte for byte and no temporary behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capture/VhCalibrationData.h"
#include "media/VgImageFile.h"
#include "setup/PendravineProject.h"
#include "setup/TakeData.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Nobody.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

const std::string kOld = "the old contents, which a failed save must keep\n";

struct Writer {
  const char* name;
  const char* extension;
  std::function<bool(const VtStr&)> save;  // true when it reported success
};

std::vector<Writer> writers() {
  return {
      {"project", ".pvp", [](const VtStr& p) { return PendravineProject().writeFile(p); }},
      {"take", ".tak",
       [](const VtStr& p) {
         TakeData take;
         take.name = "take";
         return take.writeFile(p);
       }},
      {"document stream", ".txt",
       [](const VtStr& p) {
         return VtSaveDocument(p, std::ios::out, "open %s", "write %s", [](std::ostream& out) {
           out << std::string(4000, 'd');
           return true;
         });
       }},
      {"compressed document", ".gz",
       [](const VtStr& p) {
         return VtSaveDocument(p, std::ios::out, "open %s", "write %s", [](std::ostream& out) {
           for (int i = 0; i < 2000; ++i) out << i << '\n';
           return true;
         });
       }},
      {"bytes", ".bin",
       [](const VtStr& p) {
         VtByteBuffer bytes;
         char* at = nullptr;
         bytes.grow(at, 4000);
         for (size_t i = 0; i < bytes.size(); ++i) bytes.start[i] = char(i);
         return VtWriteFileBytes(bytes, p.chars());
       }},
      {"calibration data", ".cal",
       [](const VtStr& p) {
         VhCalibrationData data;
         data.setCameraCount(2);
         return data.writeFile(p.chars());
       }},
      {"image export", ".png",
       [](const VtStr& p) {
         std::vector<uint32_t> pixels(64 * 64);
         for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) | 0xFF;
         VtGlobalExceptionHandler().clear();
         VgWriteImage(p, 64, 64, 100, pixels.data(), VG_IMAGE_PNG32);
         return !VtGlobalExceptionHandler().hasError();
       }},
  };
}

bool isLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> out;
  for (const VtStr& n : VtListDirectory(dir.c_str(), VT_LIST_ALL, VT_SORT_NONE, nullptr))
    out.insert(n.chars());
  return out;
}

// The save run in a child process, so that limits and identities stay
// there: 0 saved, 1 failed with `why` among its messages (any error when
// why is empty), 2 failed otherwise, -1 when the child could not set
// itself up.
int saveInChild(const Writer& w, const std::string& path, const std::function<bool()>& setUp,
                const std::string& why = std::string()) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!setUp()) _exit(3);
    VtGlobalExceptionHandler().clear();
    if (w.save(VtStr(path.c_str()))) _exit(0);
    bool said = VtGlobalExceptionHandler().hasError() && why.empty();
    for (const std::string& m : pvtest::messages()) said = said || m.find(why) != std::string::npos;
    _exit(said ? 1 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 2 ? WEXITSTATUS(status) : -1;
}

TEST(SaveThroughLinks, LinksStayLinksAndNameTheNewContents) {
  for (const Writer& w : writers()) {
    pvtest::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("other").c_str(), 0700), 0);
    const std::string ext = w.extension;
    const struct {
      const char* name;
      std::string link;                                        // saved to
      std::string target;                                      // the file the links name
      std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
      bool targetExists;
    } cases[] = {
        {"link",
         dir.file("link" + ext),
         dir.file("target" + ext),
         {{dir.file("link" + ext), "target" + ext}},
         true},
        {"chain",
         dir.file("first" + ext),
         dir.file("target" + ext),
         {{dir.file("first" + ext), dir.file("second" + ext)}, {dir.file("second" + ext), "target" + ext}},
         true},
        {"dangling",
         dir.file("link" + ext),
         dir.file("new" + ext),
         {{dir.file("link" + ext), "new" + ext}},
         false},
        {"into another folder",
         dir.file("link" + ext),
         dir.file("other/target" + ext),
         {{dir.file("link" + ext), "other/../other/target" + ext}},
         true},
    };
    for (const auto& c : cases) {
      for (const auto& l : c.links) unlink(l.first.c_str());
      unlink(c.target.c_str());
      if (c.targetExists) dir.write(c.target.substr(dir.path().size() + 1), kOld);
      for (const auto& l : c.links) ASSERT_EQ(symlink(l.second.c_str(), l.first.c_str()), 0);
      VtGlobalExceptionHandler().clear();
      EXPECT_TRUE(w.save(VtStr(c.link.c_str())))
          << w.name << ", " << c.name << ": " << pvtest::newestMessage();
      for (const auto& l : c.links) EXPECT_TRUE(isLink(l.first)) << w.name << ", " << c.name;
      const std::string now = pvtest::TempDir::read(c.target);
      EXPECT_FALSE(now.empty()) << w.name << ", " << c.name;
      EXPECT_NE(now, kOld) << w.name << ", " << c.name;
      EXPECT_EQ(pvtest::TempDir::read(c.link), now) << w.name << ", " << c.name;
    }
  }
}

TEST(SaveThroughLinks, AFailedSaveKeepsTheOldFileAndTheLink) {
  for (const Writer& w : writers()) {
    pvtest::TempDir dir;
    const std::string ext = w.extension;
    const std::string target = dir.write("target" + ext, kOld);
    const std::string link = dir.file("link" + ext);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::set<std::string> before = entries(dir.path());

    // A disk that fills part-way, played by a limit on the file size.
    const int full = saveInChild(w, link, [] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit small = {16, 16};
      return setrlimit(RLIMIT_FSIZE, &small) == 0;
    });
    EXPECT_EQ(full, 1) << w.name << " on a full disk";
    EXPECT_EQ(pvtest::TempDir::read(target), kOld) << w.name;
    EXPECT_TRUE(isLink(link)) << w.name;
    EXPECT_EQ(entries(dir.path()), before) << w.name;

    // A folder the user may not write, holding a file they may: no
    // temporary can be made beside it, so nothing is saved.
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const bool root = geteuid() == 0;
    for (const std::string& path : {target, link}) {
      const int locked = saveInChild(
          w, path, [root] { return !root || pvtest::becomeNobody(); },
          "Unable to make a temporary file beside \"" + target + "\"");
      EXPECT_EQ(locked, 1) << w.name << " in a locked folder, through " << path;
      EXPECT_EQ(pvtest::TempDir::read(target), kOld) << w.name;
    }
    EXPECT_TRUE(isLink(link)) << w.name;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(entries(dir.path()), before) << w.name;
  }
}

}  // namespace
