// The takes' names: base names made unique by as many folders as they
// need, and projects given twice found by their files.
#include "road/batch/BatchNames.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "toolkit/VtPath.h"

namespace batch {

std::string folderOf(const std::string& path) {
  const VtStr dir = VtDirName(VtStr(path.c_str()));
  return dir.isNull() || dir.isEmpty() ? std::string(".") : std::string(dir.chars());
}

}  // namespace batch

namespace {

// The folders of the project's absolute path, nearest first.
std::vector<std::string> foldersOf(const std::string& project) {
  std::vector<std::string> out;
  const VtStr absolute = VtAbsolutePath(VtStr(project.c_str()));
  std::string dir = VtDirName(absolute).chars() ? VtDirName(absolute).chars() : "";
  // "x/../x" names the folder x.
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    free(real);
  }
  std::istringstream parts(dir);
  for (std::string part; std::getline(parts, part, '/');)
    if (!part.empty() && part != ".") out.insert(out.begin(), part);
  return out;
}

}  // namespace

std::vector<std::string> batchTakeNames(const std::vector<std::string>& projects) {
  std::vector<std::string> bases, names;
  std::vector<std::vector<std::string>> folders;
  for (const std::string& p : projects) {
    VtStr dir, base, ext;
    VtSplitPath(VtStr(p.c_str()), &dir, &base, &ext);
    bases.push_back(base.chars() ? base.chars() : "take");
    folders.push_back(foldersOf(p));
  }
  // Each name that two share takes one more folder in front, until none is
  // shared or the shared ones have no folder left.
  std::vector<size_t> depth(projects.size(), 0);
  for (bool grew = true; grew;) {
    names.clear();
    for (size_t i = 0; i < projects.size(); ++i) {
      std::string n = bases[i];
      for (size_t d = 0; d < depth[i]; ++d) n = folders[i][d] + "_" + n;
      names.push_back(n);
    }
    std::map<std::string, int> uses;
    for (const std::string& n : names) ++uses[n];
    grew = false;
    for (size_t i = 0; i < projects.size(); ++i)
      if (uses[names[i]] > 1 && depth[i] < folders[i].size()) {
        ++depth[i];
        grew = true;
      }
  }
  // Names the folders cannot tell apart ("_" in a name) take a number.
  std::set<std::string> taken;
  for (std::string& n : names) {
    if (taken.insert(n).second) continue;
    for (int k = 2;; ++k)
      if (taken.insert(n + "_" + std::to_string(k)).second) {
        n += "_" + std::to_string(k);
        break;
      }
  }
  return names;
}

std::string batchDuplicateProject(const std::vector<std::string>& projects) {
  std::map<std::string, std::string> seen;
  for (const std::string& p : projects) {
    // The same file by two paths (a link, "./", "..", a hard link) is the
    // same take: its device and inode tell, where it can be looked at.
    std::string key;
    struct stat st;
    if (stat(p.c_str(), &st) == 0) {
      key = "file " + std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino));
    } else {
      char* real = realpath(p.c_str(), nullptr);
      key = "path " + (real ? std::string(real) : std::string(VtAbsolutePath(VtStr(p.c_str())).chars()));
      free(real);
    }
    const auto found = seen.find(key);
    if (found != seen.end()) {
      if (found->second == p) return "The project \"" + p + "\" is given twice.";
      return "The projects \"" + found->second + "\" and \"" + p + "\" are the same file.";
    }
    seen[key] = p;
  }
  return "";
}
