#pragma once
// A fresh temporary folder on another file system than a given path: for
// the tests of what crosses file systems (a rename cannot). The folder is
// made under PV_TEST_OTHER_FS when it is set, else under the first of
// /dev/shm, /run/shm and $XDG_RUNTIME_DIR that lies on another file
// system; it goes with the object. ok() is false, and why() says why,
// when there is none. Header-only.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pvtest {

class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& apartFrom) {
    struct stat here;
    if (stat(apartFrom.c_str(), &here) != 0) {
      why_ = "cannot stat " + apartFrom;
      return;
    }
    std::vector<std::string> bases;
    const char* chosen = std::getenv("PV_TEST_OTHER_FS");
    if (chosen && *chosen) {
      bases.push_back(chosen);
    } else {
      bases = {"/dev/shm", "/run/shm"};
      if (const char* run = std::getenv("XDG_RUNTIME_DIR")) bases.push_back(run);
    }
    for (const std::string& base : bases) {
      struct stat there;
      if (stat(base.c_str(), &there) != 0 || there.st_dev == here.st_dev) continue;
      std::string pattern = base + "/pvtest.XXXXXX";
      std::vector<char> buf(pattern.begin(), pattern.end());
      buf.push_back('\0');
      if (mkdtemp(buf.data())) {
        path_ = buf.data();
        return;
      }
    }
    why_ = std::string("no folder on a second file system to write in (set PV_TEST_OTHER_FS to one; tried ") +
           (chosen && *chosen ? chosen : "/dev/shm, /run/shm and $XDG_RUNTIME_DIR") + ")";
  }
  ~OtherFileSystemDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  OtherFileSystemDir(const OtherFileSystemDir&) = delete;
  OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_, why_;
};

}  // namespace pvtest
