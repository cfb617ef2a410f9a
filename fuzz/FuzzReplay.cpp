// Replays fuzz inputs without libFuzzer: feeds one driver every file of the
// folders given, in name order, so that the ordinary test build reruns each
// seed and each recorded finding through the driver's property. A broken
// property traps in the driver and ends the run with that file named last.
#include "fuzz/FuzzReplay.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Files of a folder in name order; a missing folder has none.
std::vector<std::string> filesOf(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// With the folders the drivers made inside it.
void removeTree(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "Usage: pv_fuzz_replay TARGET FOLDER...\n");
    return 2;
  }
  const PvFuzzDriver* driver = nullptr;
  for (const PvFuzzDriver* d = PvFuzzDrivers; d->name; ++d)
    if (strcmp(d->name, argv[1]) == 0) driver = d;
  if (!driver) {
    fprintf(stderr, "No fuzz target named '%s'.\n", argv[1]);
    return 2;
  }
  // The drivers' scratch files go to a private folder of this run.
  const char* base = getenv("TMPDIR");
  std::string scratch = std::string(base && *base ? base : "/tmp") + "/pv-fuzz-replay-XXXXXX";
  if (!mkdtemp(&scratch[0])) {
    perror("mkdtemp");
    return 2;
  }
  setenv("TMPDIR", scratch.c_str(), 1);
  if (driver->initialize) driver->initialize(&argc, &argv);

  int replayed = 0;
  for (int i = 2; i < argc; ++i) {
    // A folder that is not there is a fault of the run, never an empty one.
    struct stat st;
    if (stat(argv[i], &st) != 0 || !S_ISDIR(st.st_mode)) {
      fprintf(stderr, "%s: no folder %s\n", driver->name, argv[i]);
      removeTree(scratch);
      return 2;
    }
  }
  for (int i = 2; i < argc; ++i)
    for (const std::string& path : filesOf(argv[i])) {
      printf("%s: %s\n", driver->name, path.c_str());
      fflush(stdout);
      const std::string data = contents(path);
      driver->run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      ++replayed;
    }
  printf("%s: %d inputs replayed\n", driver->name, replayed);
  removeTree(scratch);
  return replayed > 0 ? 0 : 1;
}
