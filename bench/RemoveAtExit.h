#pragma once
// Folders of objects that a benchmark makes once for the run and never
// deletes (a function-static `new`, whose widgets or threads cannot go
// after main): the folder goes when the run ends, so takes of a gigabyte
// are not left in the temporary folder run after run.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pvbench {

inline void removeAtExit(const std::string& path) {
  static struct Folders {
    std::vector<std::string> paths;
    ~Folders() {
      std::error_code ignored;
      for (const std::string& p : paths) std::filesystem::remove_all(p, ignored);
    }
  } folders;
  folders.paths.push_back(path);
}

// `new T` whose folder `dir` goes when the run ends.
template <class T>
T* madeForTheRun() {
  T* made = new T;
  removeAtExit(made->dir.path());
  return made;
}

}  // namespace pvbench
