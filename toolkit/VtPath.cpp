#include "toolkit/VtPath.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtProcess.h"
#include "toolkit/VtStrMatcher.h"

namespace {

const char* cs(const VtStr& s) { return s.chars(); }

char lastChar(const VtStr& s) { return s.length() > 0 ? s.chars()[s.length() - 1] : '\0'; }

bool statOk(const char* path, struct stat* st) { return path && stat(path, st) == 0; }

// The text with one trailing '/' dropped, or else one trailing '\\'.
VtStr dropOneTrailingSeparator(const VtStr& path) {
  char c = lastChar(path);
  if (c == '/' || c == '\\') return path.left(path.length() - 1);
  return path;
}

// The last '/', or when there is none the last '\\'; -1 when neither.
int lastSeparator(const VtStr& s) {
  int pos;
  if (s.findLast('/', &pos)) return pos;
  if (s.findLast('\\', &pos)) return pos;
  return -1;
}

}  // namespace

// ---- VtPath -----------------------------------------------------------------

bool VtPath::hasChanged(bool tryCompressed) const {
  if (path.isNull()) return false;
  return VtFileModTime(path, tryCompressed) != modTime;
}

int64_t VtPath::update(bool tryCompressed) {
  modTime = VtFileModTime(path, tryCompressed);
  return modTime;
}

// ---- Path texts -------------------------------------------------------------

VtStr VtJoinPath(const VtStr& dir, const VtStr& name) {
  if (dir.isEmpty()) return VtStr(name);
  if (lastChar(dir) == '/') return dir + name;
  return dir + "/" + name;
}

VtStr VtJoinPathExt(const VtStr& dir, const VtStr& base, const VtStr& ext) {
  return VtJoinPath(dir, base + "." + ext);
}

VtStr VtBaseName(const VtStr& path) {
  if (path.isEmpty()) return VtStr();
  VtStr trimmed = dropOneTrailingSeparator(path);
  int pos = lastSeparator(trimmed);
  if (pos < 0) return path;
  return trimmed.tail(pos + 1);
}

VtStr VtDirName(const VtStr& path) {
  if (path.isEmpty() || path == "/") return VtStr();
  VtStr trimmed = dropOneTrailingSeparator(path);
  int pos = lastSeparator(trimmed);
  if (pos < 0) return VtStr();
  if (pos == 0) return VtStr("/");
  return trimmed.left(pos);
}

void VtSplitPath(const VtStr& path, VtStr* dir, VtStr* base, VtStr* ext) {
  if (dir) *dir = VtStr();
  if (base) *base = VtStr();
  if (ext) *ext = VtStr();
  VtStr d = VtDirName(path);
  if (dir) *dir = d;
  VtStr rest(path);
  if (!d.isNull()) {
    rest.removeText(d.chars());
    if (rest.chars()[0] == '/') rest.remove(0, 1);
  }
  int dot;
  if (rest.findLast('.', &dot)) {
    if (base) *base = rest.left(dot);
    if (ext) *ext = rest.tail(dot + 1);
  } else if (!rest.isEmpty() && base) {
    *base = rest;
  }
}

bool VtIsAbsolutePath(const VtStr& path) { return path.chars()[0] == '/'; }

namespace {

VtStr absolutePath(const VtStr& path, const VtStr& dir) {
  VtStr r = VtIsAbsolutePath(path) ? path : dir + "/" + path;
  if (r == "/") return r;
  VtStr b = VtBaseName(r);
  VtStr d = VtDirName(r);
  if (d.isNull()) return VtStr("/");  // only "//"-like texts get here
  if (b == ".") return absolutePath(d, dir);
  if (b == "..") {
    VtStr parent = VtDirName(absolutePath(d, dir));
    return parent.isNull() ? VtStr("/") : parent;
  }
  if (d == "/") return "/" + b;
  return absolutePath(d, dir) + "/" + b;
}

}  // namespace

VtStr VtAbsolutePath(const VtStr& path, const VtStr& dir) {
  VtStr base = dir.isNull() ? VtCurrentDirectory() : dir;
  if (!VtIsAbsolutePath(base)) base = VtCurrentDirectory() + "/" + base;
  return absolutePath(path, base);
}

VtStr VtPathInFolder(const VtStr& path, const VtStr& folder) {
  if (path.isNull() || folder.isNull() || folder.isEmpty() || !VtIsAbsolutePath(path)) return path;
  const VtStr p = VtAbsolutePath(path);
  const VtStr f = VtAbsolutePath(folder);
  if (f == "/" || p.length() <= f.length() + 1 || p.compareStart(f.chars()) != 0 ||
      p.chars()[f.length()] != '/')
    return path;
  return p.tail(f.length() + 1);
}

VtStr VtPathFromFolder(const VtStr& path, const VtStr& folder) {
  if (path.isNull() || path.isEmpty() || VtIsAbsolutePath(path) || folder.isNull() || folder.isEmpty())
    return path;
  return VtJoinPath(folder, path);
}

VtStr VtStripCompressionSuffix(const VtStr& name, VtStr* suffix) {
  int n = name.length();
  if (n < 3) return name;
  if (name.endsWith(".gz")) {
    if (suffix) *suffix = ".gz";
    return name.left(n - 3);
  }
  if (name.endsWith(".Z")) {
    if (suffix) *suffix = ".Z";
    return name.left(n - 2);
  }
  if (suffix) *suffix = VtStr();
  return name;
}

bool VtCompressionExtension(const VtStr& name, VtStr* ext) {
  int n = name.length();
  const char* kind = nullptr;
  if (n > 2 && name.endsWith(".Z")) {
    kind = "Z";
  } else if (n > 3 && name.endsWith(".gz")) {
    kind = "gz";
  } else if (n > 5 && name.endsWith(".jpeg")) {
    kind = "jpeg";
  }
  if (kind && ext) *ext = kind;
  return kind != nullptr;
}

// ---- Queries ----------------------------------------------------------------

bool VtFileExists(const char* path) { return path && access(path, F_OK) == 0; }
bool VtFileIsMissing(const char* path) {
  if (!path || !*path) return true;
  if (access(path, F_OK) == 0) return false;
  // Only a refused search leaves the entry unknown; a path through a plain
  // file, a link loop or an over-long name names nothing.
  return errno != EACCES && errno != EPERM;
}
bool VtFileIsReadable(const char* path) { return path && access(path, R_OK) == 0; }
bool VtFileIsWritable(const char* path) { return path && access(path, W_OK) == 0; }
bool VtFileIsExecutable(const char* path) { return path && access(path, X_OK) == 0; }

bool VtPathExists(const VtStr& path, bool tryCompressed) {
  return VtFileExists(cs(tryCompressed ? VtFindCompressedFile(path) : path));
}
bool VtPathIsReadable(const VtStr& path, bool tryCompressed) {
  return VtFileIsReadable(cs(tryCompressed ? VtFindCompressedFile(path) : path));
}
bool VtPathIsWritable(const VtStr& path, bool tryCompressed) {
  return VtFileIsWritable(cs(tryCompressed ? VtFindCompressedFile(path) : path));
}

VtStr VtFindCompressedFile(const VtStr& path) {
  if (VtFileExists(cs(path))) return path;
  VtStr gz = path + ".gz";
  if (VtFileExists(cs(gz))) return gz;
  VtStr z = path + ".Z";
  if (VtFileExists(cs(z))) return z;
  return path;
}

bool VtIsDirectory(const char* path) {
  struct stat st;
  return statOk(path, &st) && S_ISDIR(st.st_mode);
}

bool VtIsNamedPipe(const char* path) {
  struct stat st;
  return statOk(path, &st) && S_ISFIFO(st.st_mode);
}

bool VtIsFileOrDirectory(const char* path) {
  struct stat st;
  return statOk(path, &st) && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

int64_t VtFileSize(const char* path) {
  struct stat st;
  return statOk(path, &st) ? int64_t(st.st_size) : 0;
}

int64_t VtFileModTime(const VtStr& path, bool tryCompressed) {
  VtStr name = tryCompressed ? VtFindCompressedFile(path) : path;
  // Non-blocking, so that a named pipe without a writer cannot stop us.
  int fd = open(cs(name), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  int64_t t = fstat(fd, &st) == 0 ? int64_t(st.st_mtime) : 0;
  close(fd);
  return t;
}

// ---- Checks -----------------------------------------------------------------

const char* VtFileKindName(unsigned mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "directory";
  if (S_ISFIFO(mode)) return "named pipe";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
  return "special file";
}

namespace {

// "<path> is a named pipe." and the like; the directory's own text is the
// read check's old one.
void reportKind(VtExceptionHandler& handler, const char* path, unsigned mode) {
  handler.addError("%s is a %s.", path, VtFileKindName(mode));
}

// The system's words for a refused access, which name the cause
// ("Permission denied", "Read-only file system").
const char* accessWords(int error) {
  return strerror(error == EACCES || error == EPERM || error == EROFS ? error : EACCES);
}

// The same for the access the user asks of the path now.
const char* accessWords(const char* path, int mode) { return accessWords(access(path, mode) == 0 ? 0 : errno); }

void reportNoAccess(VtExceptionHandler& handler, int error) {
  handler.addError("Insufficient access to read file (%s).  Check permissions.", accessWords(error));
}

}  // namespace

int VtOpenReadableFile(const VtStr& path, VtExceptionHandler& handler, VtReadReasons reasons,
                       uint64_t* size) {
  if (reasons == VT_KIND_REASONS) {
    VtExceptionHandler all;
    const int fd = VtOpenReadableFile(path, all, VT_ALL_REASONS, size);
    const char* p = cs(path);
    struct stat st;
    if (fd < 0 && p && stat(p, &st) == 0 && !S_ISREG(st.st_mode)) {
      reportKind(handler, p, unsigned(st.st_mode));
    } else if (fd < 0 && p && !VtFileIsMissing(p) && access(p, R_OK) != 0) {
      // The reader's words say what it could not open, not why.
      reportNoAccess(handler, errno);
    }
    return fd;
  }
  const char* p = cs(path);
  // Opened without blocking, so that a named pipe cannot make the open
  // wait for a writer; the kind is then judged on what was opened, so that
  // nothing swapped in after a check is read.
  int fd = p ? open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd >= 0) {
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
      close(fd);
      reportKind(handler, p, known ? unsigned(st.st_mode) : 0u);
      return -1;
    }
    if (size) *size = uint64_t(st.st_size);
    return fd;
  }
  const int openError = errno;
  if (VtFileIsMissing(p)) {
    handler.addError("File does not exist.");
    handler.addError("Unable to open \"%s\".", p);
    return -1;
  }
  struct stat st;
  // A socket cannot be opened at all; a device may refuse the open.
  if (statOk(p, &st) && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    reportKind(handler, p, unsigned(st.st_mode));
    return -1;
  }
  if (!VtFileIsReadable(p)) {
    reportNoAccess(handler, openError);
  } else if (VtIsDirectory(p)) {
    handler.addError("File is a directory.");
  } else {
    // Out of descriptors and the like: the system's own words.
    handler.addError("%s", strerror(openError));
  }
  handler.addError("Unable to read \"%s\".", p);
  return -1;
}

bool VtCheckReadable(const VtStr& path, VtExceptionHandler& handler) {
  int fd = VtOpenReadableFile(path, handler);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool VtCheckReadable(const VtStr& path) { return VtCheckReadable(path, VtGlobalExceptionHandler()); }

bool VtCheckWritable(const VtStr& path, VtExceptionHandler& handler) {
  const char* p = cs(path);
  if (VtFileExists(p)) {
    if (VtIsDirectory(p)) {
      handler.addError("File is a directory.");
    } else if (VtFileIsWritable(p)) {
      return true;
    } else {
      handler.addError("Insufficient access to write to existing file (%s).  Check permissions.",
                       accessWords(p, W_OK));
    }
  } else {
    VtStr full = path;
    if (!path.findChar('/', nullptr)) {
      VtStr cwd = VtCurrentDirectory();
      full = lastChar(cwd) == '/' ? cwd + path : cwd + "/" + path;
    }
    VtStr parent = VtDirName(full);
    if (parent.isEmpty()) parent = "/";
    if (VtFileIsMissing(cs(parent))) {
      handler.addError("Parent directory \"%s\" does not exist.", cs(parent));
    } else if (!VtFileIsWritable(cs(parent))) {
      handler.addError("Insufficient access to create file in \"%s\" (%s).  Check permissions.", cs(parent),
                       accessWords(cs(parent), W_OK | X_OK));
    } else {
      return true;
    }
  }
  handler.addError("File \"%s\" is unwritable.", p);
  return false;
}

bool VtCheckWritable(const VtStr& path) { return VtCheckWritable(path, VtGlobalExceptionHandler()); }

// ---- File operations --------------------------------------------------------

int VtTouchFile(const char* path) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = 0;
  times[1].tv_nsec = UTIME_NOW;
  return utimensat(AT_FDCWD, path, times, 0);
}

FILE* VtOpenCFile(const char* path, const char* mode) { return path && mode ? fopen(path, mode) : nullptr; }

namespace {

// Writes all n bytes, going on after partial writes; false on an error.
bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

bool VtCopyFile(const VtStr& src, const VtStr& dst, VtExceptionHandler& handler) {
  int in = open(cs(src), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    handler.addError("Couldn't open " + src);
    return false;
  }
  int out = open(cs(dst), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    handler.addError("Couldn't create " + dst);
    close(in);
    return false;
  }
  std::vector<char> block(65536);
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      handler.addError("Error reading from " + src + ".");
      ok = false;
      break;
    }
    if (n == 0) break;
    // After a failed write the copy is lost anyway; stop rather than pile up
    // one message per remaining block.
    if (!writeAll(out, block.data(), size_t(n))) {
      handler.addError("Error writing to " + dst + ".");
      ok = false;
      break;
    }
  }
  close(in);
  if (close(out) != 0 && ok) {
    handler.addError("Error writing to " + dst + ".");
    ok = false;
  }
  return ok;
}

bool VtRemoveFile(const char* path) { return path && unlink(path) == 0; }
bool VtRemoveDirectory(const char* path) { return path && rmdir(path) == 0; }
bool VtChangeDirectory(const char* path) { return path && chdir(path) == 0; }

VtStr VtCurrentDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf) || buf[0] != '/') {
    std::cerr << "Could not get absolute path of current working directory.\n";
    exit(1);
  }
  return VtStr(buf);
}

bool VtMakeDirectories(const VtStr& given, VtStr* message) {
  // A folder named with a trailing separator is the same folder; with it, a
  // plain file of that name would look like something that does not exist.
  VtStr path = given;
  while (path.length() > 1 && path.chars()[path.length() - 1] == '/')
    path = VtStr(path.chars(), path.length() - 1);
  const char* p = cs(path);
  if (VtFileExists(p)) {
    if (VtIsDirectory(p)) return true;
    if (message) *message = path + " already exists, but is not a directory.";
    return false;
  }
  VtStr parent = VtDirName(path);
  if (!parent.isEmpty() && !VtMakeDirectories(parent, message)) return false;
  if (mkdir(p, 0777) != 0) {
    int e = errno;
    if (message) {
      if (e == EACCES || e == EROFS) {
        *message = VtDirName(path) + " is not writable (" + accessWords(e) + ").";
      } else if (e == EEXIST) {
        *message = path + " already exists.";
      } else {
        char* text = VtErrorText(e);
        *message = path + " " + text;
        free(text);
      }
    }
  }
  return VtIsDirectory(p);
}

namespace {

// Removes everything inside the open folder dirFd, then nothing else.
// Entries are looked at without following links, and every step goes
// through the folder's descriptor, so a link (or an entry swapped for a
// link meanwhile) is only ever unlinked, never entered.
bool removeContents(int dirFd) {
  int listFd = dup(dirFd);
  if (listFd < 0) return false;
  DIR* d = fdopendir(listFd);
  if (!d) {
    close(listFd);
    return false;
  }
  std::vector<std::string> dirs, others;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (strcmp(n, ".") == 0 || strcmp(n, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      dirs.push_back(n);
    } else {
      others.push_back(n);
    }
  }
  closedir(d);
  for (const std::string& n : dirs) {
    int sub = openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return false;
    bool ok = removeContents(sub);
    close(sub);
    if (!ok || unlinkat(dirFd, n.c_str(), AT_REMOVEDIR) != 0) return false;
  }
  for (const std::string& n : others)
    if (unlinkat(dirFd, n.c_str(), 0) != 0) return false;
  return true;
}

}  // namespace

bool VtRemoveTree(const VtStr& path) {
  const char* p = cs(path);
  int fd = open(p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = removeContents(fd);
  close(fd);
  return ok && rmdir(p) == 0;
}

VtStr VtFollowLinks(const VtStr& path) {
  if (path.isNull()) return VtStr();
  std::string p = cs(path);
  // The system's own bound on a chain of links.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return VtStr(p.c_str());
    std::vector<char> to(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = readlink(p.c_str(), to.data(), to.size() - 1);
    if (n <= 0 || size_t(n) >= to.size() - 1) return VtStr();
    const std::string next(to.data(), size_t(n));
    if (next[0] == '/') {
      p = next;
    } else {
      const size_t slash = p.rfind('/');
      p = slash == std::string::npos ? next : p.substr(0, slash + 1) + next;
    }
  }
  return VtStr();
}

namespace {

// The characters a temporary adds to the name it is made for.
const int kTempExtra = 8;  // "." and ".XXXXXX", or ".XXXXXX-"

// The part of a file's name that its temporary carries, so that the
// temporary's name stays within the folder's limit: the name's beginning,
// or with keepName its end (the writer reads the format off the ending).
VtStr tempBaseFor(const VtStr& dir, const VtStr& base, bool keepName) {
  long most = pathconf(cs(dir), _PC_NAME_MAX);
  if (most <= 0) most = NAME_MAX;
  const int room = int(most) - kTempExtra;
  if (base.length() <= room || room <= 0) return base;
  return keepName ? base.sub(base.length() - room, room) : base.sub(0, room);
}

bool isTempSuffix(const char* p) {
  for (int i = 0; i < 6; ++i)
    if (!isalnum(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

// Whether name is one of the names VtMakeTempBeside makes for base.
bool isTempNameFor(const VtStr& dir, const VtStr& base, const char* name) {
  const size_t n = strlen(name);
  for (bool keepName : {false, true}) {
    const VtStr part = tempBaseFor(dir, base, keepName);
    const size_t k = size_t(part.length());
    if (n != k + kTempExtra || name[0] != '.') continue;
    if (!keepName && strncmp(name + 1, part.chars(), k) == 0 && name[k + 1] == '.' &&
        isTempSuffix(name + k + 2))
      return true;
    if (keepName && isTempSuffix(name + 1) && name[7] == '-' && strcmp(name + 8, part.chars()) == 0)
      return true;
  }
  return false;
}

// Every temporary this process made is held locked (flock) through an open
// descriptor for as long as its path still names it: the lock ends with the
// process, however it ends, so another process can tell a save under way
// from what a killed save left. Entries whose path went (renamed over the
// saved file, removed) are let go at the next temporary.
struct HeldTemp {
  std::string path;
  int fd;
  dev_t device;
  ino_t inode;
};
std::mutex heldTempsMutex;
std::vector<HeldTemp> heldTemps;

void holdTemp(const char* path, int fd) {
  std::lock_guard<std::mutex> lock(heldTempsMutex);
  for (size_t i = 0; i < heldTemps.size();) {
    struct stat st;
    const HeldTemp& h = heldTemps[i];
    if (lstat(h.path.c_str(), &st) == 0 && st.st_dev == h.device && st.st_ino == h.inode) {
      ++i;
      continue;
    }
    close(h.fd);
    heldTemps.erase(heldTemps.begin() + long(i));
  }
  struct stat st;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  heldTemps.push_back(HeldTemp{path, fd, st.st_dev, st.st_ino});
}

// Whether no process holds the temporary: its maker ended before it was
// renamed or removed.
bool unheldTemp(int dirFd, const char* name) {
  const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool unheld = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return unheld;
}

}  // namespace

VtFileIdentity VtIdentifyFile(const VtStr& path) {
  VtFileIdentity id;
  struct stat st;
  if (path.isNull() || stat(cs(path), &st) != 0) return id;
  id.exists = true;
  id.device = uint64_t(st.st_dev);
  id.inode = uint64_t(st.st_ino);
  id.size = int64_t(st.st_size);
  id.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

int VtRemoveStaleTemps(const VtStr& path) {
  const VtStr target = VtFollowLinks(path);
  if (target.isNull()) return 0;
  VtStr dir = VtDirName(target);
  if (dir.isNull()) dir = VtIsAbsolutePath(target) ? "/" : ".";
  const VtStr base = VtBaseName(target);
  DIR* d = opendir(cs(dir));
  if (!d) return 0;
  const time_t now = time(nullptr);
  int removed = 0;
  const int dirFd = dirfd(d);
  while (struct dirent* e = readdir(d)) {
    if (!isTempNameFor(dir, base, e->d_name)) continue;
    struct stat st;
    // Only a file no running process holds is left over; one just made may
    // not be locked yet.
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != geteuid() || st.st_mtime > now - 2 || !unheldTemp(dirFd, e->d_name)) continue;
    if (unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

VtStr VtMakeTempBeside(const VtStr& path, VtStr* replaced, VtExceptionHandler& handler, bool keepName) {
  const VtStr target = VtFollowLinks(path);
  if (target.isNull()) {
    handler.addError("Unable to follow the links of \"%s\".", cs(path));
    return VtStr();
  }
  struct stat st;
  mode_t keep;
  if (lstat(cs(target), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      reportKind(handler, cs(target), unsigned(st.st_mode));
      return VtStr();
    }
    keep = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    keep = 0666 & ~mask;
  }
  VtStr dir = VtDirName(target);
  if (dir.isNull()) dir = VtIsAbsolutePath(target) ? "/" : ".";
  const VtStr base = tempBaseFor(dir, VtBaseName(target), keepName);
  const VtStr tmpl = VtJoinPath(dir, keepName ? ".XXXXXX-" + base : "." + base + ".XXXXXX");
  std::vector<char> buf(tmpl.chars(), tmpl.chars() + tmpl.length() + 1);
  const int fd =
      keepName ? mkostemps(buf.data(), int(base.length() + 1), O_CLOEXEC) : mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    handler.addError("Unable to make a temporary file beside \"%s\" (%s); nothing was saved.", cs(target),
                     strerror(e));
    return VtStr();
  }
  fchmod(fd, keep);
  // Held through a descriptor of its own that only reads: closing it later,
  // when the temporary is the saved file, writes nothing there.
  const int held = open(buf.data(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  close(fd);
  if (held >= 0) holdTemp(buf.data(), held);
  if (replaced) *replaced = target;
  return VtStr(buf.data());
}

VtStr VtMakeTempBeside(const VtStr& path, VtStr* replaced) {
  return VtMakeTempBeside(path, replaced, VtGlobalExceptionHandler());
}

// ---- Listings ---------------------------------------------------------------

namespace {

struct Entry {
  VtStr name;
  unsigned char type;  // d_type
};

// Reads the names of a folder, without "." and ".."; the error number of a
// read that failed part-way, 0 when the whole folder was read.
int readEntries(DIR* d, std::vector<Entry>& entries) {
  for (;;) {
    errno = 0;
    struct dirent* e = readdir(d);
    if (!e) return errno;
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    entries.push_back(Entry{VtStr(n), e->d_type});
  }
}

// Why a folder could not be listed, in the words of the read check; the
// caller adds what it was listing for.
void reportUnlisted(const VtStr& dir, int error, VtExceptionHandler& handler) {
  if (error == ENOENT) {
    handler.addError("File does not exist.");
  } else if (error == EACCES || error == EPERM) {
    handler.addError("Insufficient access to read file.  Check permissions.");
  } else {
    char* text = VtErrorText(error);
    handler.addError("%s %s", cs(dir), text);
    free(text);
  }
}

}  // namespace

VtDArray<VtStr> VtListDirectory(const VtStr& dir, int type, int sort, const char* pattern,
                                VtExceptionHandler* handler) {
  VtDArray<VtStr> result;
  if (sort < 0 || sort > 2) {
    std::cerr << "Unknown sort by type.\n";
    abort();
  }
  DIR* d = opendir(cs(dir));
  if (!d) {
    if (handler) reportUnlisted(dir, errno, *handler);
    return result;
  }
  int dirFd = dirfd(d);
  std::vector<Entry> entries;
  if (int error = readEntries(d, entries)) {
    // Part of a folder is not its listing: the caller would take what is
    // missing for absent.
    closedir(d);
    if (handler) reportUnlisted(dir, error, *handler);
    return result;
  }

  // Type filter; the status is read only when the filter or the sort needs
  // it, and not at all when the directory already told the entry's type.
  std::vector<FileStats> stats(entries.size(), FileStats{0, 0});
  bool needType = type == VT_LIST_FILES || type == VT_LIST_DIRECTORIES;
  if (needType || sort == VT_SORT_NEWEST) {
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      FileStats& fs = stats[i];
      unsigned char t = entries[i].type;
      if (sort == VT_SORT_NEWEST || t == DT_UNKNOWN || t == DT_LNK) {
        struct stat st;
        if (fstatat(dirFd, entries[i].name.chars(), &st, 0) == 0) {
          fs.modTime = int64_t(st.st_mtime);
          fs.isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
        }
      } else {
        fs.isDirectory = t == DT_DIR ? 1 : 0;
      }
      bool keep = type == VT_LIST_DIRECTORIES ? fs.isDirectory != 0
                  : type == VT_LIST_FILES     ? fs.isDirectory == 0
                                              : true;
      if (keep) {
        if (kept != i) {
          entries[kept] = std::move(entries[i]);
          stats[kept] = fs;
        }
        ++kept;
      }
    }
    entries.resize(kept);
    stats.resize(kept);
  }

  // Pattern filter: the name must match and the entry must still exist (a
  // dangling link does not).
  if (pattern) {
    VtStrMatcher matcher;
    matcher.setPattern(pattern, true, false);
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (!matcher.matches(e.name.chars())) continue;
      bool known = e.type != DT_UNKNOWN && e.type != DT_LNK;
      if (!known && faccessat(dirFd, e.name.chars(), F_OK, 0) != 0) continue;
      if (kept != i) {
        entries[kept] = std::move(entries[i]);
        stats[kept] = stats[i];
      }
      ++kept;
    }
    entries.resize(kept);
    stats.resize(kept);
  }
  closedir(d);

  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t(0));
  if (sort == VT_SORT_NAME) {
    // The texts are compared straight from their pointers: one indirection
    // less per comparison matters over a hundred thousand frames.
    VtCheckLocale();
    std::vector<const char*> text(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) text[i] = entries[i].name.chars();
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return strcoll(text[a], text[b]) < 0; });
  } else if (sort == VT_SORT_NEWEST) {
    // Entries with equal times keep the directory's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return stats[a].modTime > stats[b].modTime; });
  }
  result.setCount(int(entries.size()));
  for (size_t i = 0; i < order.size(); ++i) result[int(i)] = std::move(entries[order[i]].name);
  return result;
}

namespace {

struct FindState {
  VtStrMatcher matcher;
  bool matchAll;
  int type;
  std::set<std::pair<dev_t, ino_t>> chain;  // folders being collected
  VtArray<VtStr>* result;
};

void collect(FindState& s, const VtStr& folder) {
  struct stat st;
  if (stat(cs(folder), &st) != 0) return;
  auto key = std::make_pair(st.st_dev, st.st_ino);
  if (!s.chain.insert(key).second) return;  // a link back into the chain
  VtDArray<VtStr> names = VtListDirectory(folder, VT_LIST_ALL, VT_SORT_NONE, nullptr);
  for (const VtStr& name : names) {
    VtStr p = VtJoinPath(folder, name);
    if (VtIsDirectory(cs(p))) {
      collect(s, p);
      if (s.type == VT_LIST_FILES) continue;
    } else if (s.type == VT_LIST_DIRECTORIES) {
      continue;
    }
    if (s.matchAll || s.matcher.matches(name.chars())) s.result->append(p);
  }
  s.chain.erase(key);
}

}  // namespace

VtArray<VtStr> VtFindFiles(const VtStr& dir, const char* pattern, int type) {
  VtArray<VtStr> result;
  if (!VtIsDirectory(cs(dir))) return result;
  FindState s;
  s.matchAll = pattern == nullptr;
  if (pattern) s.matcher.setPattern(pattern, true, false);
  s.type = type;
  s.result = &result;
  collect(s, dir);
  return result;
}
