#include "app/CrashSavePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/VtCrashHandler.h"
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
  // One file per process: two windows that end together keep both saves.
  const std::string kFile = "/pendravine_crash_" + std::to_string(getpid()) + ".pvp";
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

bool runCrashSave(const VtStr& path, const std::function<bool(const VtStr&)>& save,
                  unsigned watchdogSeconds) {
  // The fault may have hit inside malloc or the streams, so the save can
  // hang: the watchdog then ends the process as the fault would have.
  VtArmCrashWatchdog(watchdogSeconds);
  fprintf(stderr, "Saving %s...", path.isNull() ? "(no private folder)" : path.chars());
  // The folder is the user's own, so nobody else can plant a link in it
  // after this; one already there is removed, never followed.
  struct stat s;
  if (!path.isNull() && lstat(path.chars(), &s) == 0 && S_ISLNK(s.st_mode)) unlink(path.chars());
  const bool saved = !path.isNull() && save(path);
  fputs(saved ? "Save successful.\n" : "Save failed.\n", stderr);
  VtDisarmCrashWatchdog();
  return saved;
}
