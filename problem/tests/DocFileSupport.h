#pragma once
// Support for the tests of this folder's document files: the
// data-directory variable pointed at a test folder, body-definition
// builders, a save run under a file-size limit and a count of what a save
// left in its folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "problem/VhBodyDefData.h"

namespace pvtest {

// Points the data-directory variable at a folder for the scope's lifetime.
class DataDirScope {
 public:
  explicit DataDirScope(const std::string& dir) {
    save("VYR_DATA_DIR", &vyr_, &hadVyr_);
    save("ZENTU_DATA_DIR", &zentu_, &hadZentu_);
    ::setenv("VYR_DATA_DIR", dir.c_str(), 1);
    ::unsetenv("ZENTU_DATA_DIR");
  }
  ~DataDirScope() {
    restore("VYR_DATA_DIR", vyr_, hadVyr_);
    restore("ZENTU_DATA_DIR", zentu_, hadZentu_);
  }
  DataDirScope(const DataDirScope&) = delete;
  DataDirScope& operator=(const DataDirScope&) = delete;

 private:
  static void save(const char* name, std::string* value, bool* had) {
    const char* v = ::getenv(name);
    *had = v != nullptr;
    if (v) *value = v;
  }
  static void restore(const char* name, const std::string& value, bool had) {
    if (had)
      ::setenv(name, value.c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::string vyr_, zentu_;
  bool hadVyr_ = false, hadZentu_ = false;
};

// Runs the save in a child process whose files may not grow beyond `bytes`;
// true when the child saw the save fail with the expected newest message.
inline bool saveFailsUnderSizeLimit(long bytes, const std::function<bool()>& save,
                                    const std::function<bool()>& reportedAsExpected) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = save();
    ::_exit(!ok && reportedAsExpected() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The number of entries in a folder other than "." and ".."; with
// visibleOnly, names that begin with a dot are not counted either.
inline int entryCount(const std::string& dir, bool visibleOnly = false) {
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) return -1;
  int entries = 0;
  while (dirent* e = ::readdir(folder)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || (visibleOnly && name[0] == '.')) continue;
    ++entries;
  }
  ::closedir(folder);
  return entries;
}

inline VhBDMarker marker(int id, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
  VhBDMarker m;
  m.id = id;
  m.x = x;
  m.y = y;
  m.z = z;
  return m;
}

inline VhBDBody body(const char* name) {
  VhBDBody b;
  b.name = name;
  return b;
}

// Appends markers with the ids to the array.
inline void addMarkers(VtDArray<VhBDMarker*>& array, std::vector<int> ids) {
  for (int id : ids) array.append(new VhBDMarker(marker(id)));
}

inline std::vector<int> ids(const VtArray<VhBDMarker*>& markers) {
  std::vector<int> out;
  for (const VhBDMarker* m : markers) out.push_back(m ? m->id : -999);
  return out;
}

inline std::vector<std::string> names(const VtArray<VhBDBody*>& bodies) {
  std::vector<std::string> out;
  for (const VhBDBody* b : bodies) out.push_back(b ? b->name.chars() : "<null>");
  return out;
}

}  // namespace pvtest
