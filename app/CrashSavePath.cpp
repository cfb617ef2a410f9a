#include "app/CrashSavePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "toolkit/VtProcess.h"

namespace {

// A real folder (not a link) of this user that only this user can write to.
bool ownPrivateFolder(const std::string& path) {
  struct stat s;
  if (lstat(path.c_str(), &s) != 0) return false;
  return S_ISDIR(s.st_mode) && s.st_uid == getuid() && (s.st_mode & 022) == 0;
}

// Every missing folder of the path made with mode 0700.
bool makeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

VtStr crashSavePath() {
  static const char kFile[] = "/pendravine_crash.pvp";
  std::string folder;
  const char* state = getenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  if (state && state[0] == '/')
    folder = std::string(state) + "/pendravine";
  else if (home && home[0] == '/')
    folder = std::string(home) + "/.local/state/pendravine";
  if (!folder.empty() && makeFolders(folder) && ownPrivateFolder(folder))
    return VtStr((folder + kFile).c_str());

  const std::string fallback = std::string(VtTempDir().chars()) + "/pendravine-" + std::to_string(getuid());
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return VtStr();
  if (!ownPrivateFolder(fallback)) return VtStr();
  return VtStr((fallback + kFile).c_str());
}
