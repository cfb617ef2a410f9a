// The completed-run record: its text from the options and the files' hashes,
// read bounded and never through a link, written through a temporary and a
// rename.
#include "road/batch/BatchResume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchNames.h"
#include "toolkit/VtPath.h"

namespace {

using batch::folderOf;

// Records are a few hundred bytes: anything larger was not written here.
constexpr off_t kMaxRecordBytes = 1 << 20;

// A file's bytes as one 64-bit FNV-1a with its size, read in pieces so that
// an export of gigabytes is not held whole; "missing" when it cannot be read.
std::string fileHash(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "missing";
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "missing";
  }
  uint64_t h = 1469598103934665603ull, size = 0;
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return "missing";
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) h = (h ^ buf[size_t(i)]) * 1099511628211ull;
    size += uint64_t(n);
  }
  close(fd);
  return std::to_string(size) + ":" + std::to_string(h);
}

// The record's bytes: a regular file of a bounded size, never read through
// a link or from a pipe or device planted at its path.
bool readRecord(const std::string& path, std::string& out) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxRecordBytes;
  char buf[4096];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out.append(buf, size_t(n));
    ok = out.size() <= size_t(kMaxRecordBytes);
  }
  close(fd);
  return ok;
}

// Writes the record through a temporary beside it and a rename, which
// replaces whatever lies at its path (a link, a pipe) instead of writing
// through it.
bool writeRecord(const std::string& path, const std::string& text) {
  const VtStr base = VtBaseName(VtStr(path.c_str()));
  std::string tmpl = folderOf(path) + "/." + (base.chars() ? base.chars() : "") + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = close(fd) == 0 && ok;
  ok = ok && rename(name.data(), path.c_str()) == 0;
  if (!ok) unlink(name.data());
  return ok;
}

// What a record must match: everything that changes a result (the steps,
// the range, the options, the files they name and the program's version),
// the project as the run left it and the exports the run wrote.
std::string recordText(const std::string& project, const std::string& name, const BatchOptions& options) {
  const std::string projectHash = fileHash(project);
  if (projectHash == "missing") return "";
  std::string key = "pendravine-batch run\nversion " + std::string(batchVersion()) + "\nsteps";
  for (const std::string& s : options.steps) key += " " + s;
  key += "\nrange ";
  key += options.hasRange ? std::to_string(options.first) + "-" + std::to_string(options.last) : "all";
  key += "\nout " + options.outDir;
  key += "\ncalibration " + (options.calibrationPath.empty()
                                 ? std::string("none")
                                 : options.calibrationPath + " " + fileHash(options.calibrationPath));
  key += "\nfill " + (options.hasFill ? markerFillText(options.fill) : std::string("project"));
  char hz[40];
  snprintf(hz, sizeof hz, "%.17g", options.filterHz);
  key += "\nfilter " + (options.hasFilter ? std::string(hz) : std::string("project"));
  key += std::string("\nkeep-raw-data ") + (options.keepRawData ? "yes" : "no");
  key += "\nlens-model " + options.lensModel;
  key += std::string("\naccept-uncertain ") + (options.acceptUncertain ? "yes" : "no");
  key += "\nproject " + projectHash + "\n";
  for (const std::string& e : batchExportPaths(project, name, options))
    key += "export " + e + " " + fileHash(e) + "\n";
  return key;
}

}  // namespace

std::vector<std::string> batchExportPaths(const std::string& project, const std::string& name,
                                          const BatchOptions& options) {
  static const std::map<std::string, std::vector<const char*>> written = {
      {"export-markers", {".markers"}}, {"export-calibration", {".cal"}}, {"calibrate", {".cal"}},
      {"export-c3d", {".c3d"}},         {"export-trc", {".trc"}},         {"export-bvh", {".bvh"}},
      {"export-asf", {".asf", ".amc"}}, {"export-htr", {".htr"}}};
  const std::string folder = !options.outDir.empty() ? options.outDir : folderOf(project);
  std::vector<std::string> out;
  for (const std::string& step : options.steps) {
    const auto found = written.find(step);
    if (found == written.end()) continue;
    for (const char* ext : found->second) {
      const std::string path = folder + "/" + name + ext;
      if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    }
  }
  return out;
}

std::string batchRecordPath(const std::string& project) {
  const VtStr dir = VtDirName(VtStr(project.c_str()));
  const VtStr base = VtBaseName(VtStr(project.c_str()));
  const std::string folder = dir.isNull() || dir.isEmpty() ? std::string(".") : std::string(dir.chars());
  return folder + "/." + (base.chars() ? base.chars() : "") + ".batch-done";
}

bool batchRunRecorded(const std::string& project, const std::string& name, const BatchOptions& options) {
  std::string recorded;
  if (!readRecord(batchRecordPath(project), recorded)) return false;
  const std::string now = recordText(project, name, options);
  return !now.empty() && recorded == now;
}

bool writeBatchRecord(const std::string& project, const std::string& name, const BatchOptions& options) {
  const std::string text = recordText(project, name, options);
  return !text.empty() && writeRecord(batchRecordPath(project), text);
}
