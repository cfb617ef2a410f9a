#include "toolkit/VtProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "toolkit/VtExceptionHandler.h"

extern char** environ;

VtStr VtTempDir() {
  const char* dir = getenv("TMPDIR");
  if (dir && dir[0] == '/') {
    VtStr d(dir);
    while (d.length() > 1 && d.chars()[d.length() - 1] == '/') d.resize(d.length() - 1);
    return d;
  }
  return VtStr("/var/tmp");
}

VtStr VtExecutablePath() {
  static const char kLink[] = "/proc/self/exe";
  for (size_t size = 10;; size *= 2) {
    std::vector<char> buf(size);
    ssize_t n = readlink(kLink, buf.data(), size);
    if (n < 0) {
      std::cerr << "Unable to read link " << kLink << "\n";
      return VtStr();
    }
    if (size_t(n) < size) return VtStr(buf.data(), int(n));
  }
}

bool VtIsExecutableFile(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

VtStr VtFindInPath(const char* name) {
  const char* path = getenv("PATH");
  if (!path || !name) return VtStr();
  VtStr rest(path);
  for (VtStr dir = rest.takeToken(":"); !dir.isNull(); dir = rest.takeToken(":")) {
    VtStr candidate = dir + "/" + name;
    if (access(candidate.chars(), F_OK) == 0 && VtIsExecutableFile(candidate.chars())) return candidate;
  }
  return VtStr();
}

bool VtFindProgram(const char* name, VtStr* fullPath) {
  const char* p = getenv("PATH");
  if (!p || !name) return false;
  while (*p) {
    if (*p == ':') {
      ++p;
      continue;
    }
    const char* end = strchr(p, ':');
    size_t len = end ? size_t(end - p) : strlen(p);
    VtStr candidate(p, int(len));
    if (candidate.chars()[len - 1] != '/') candidate += "/";
    candidate += name;
    if (access(candidate.chars(), F_OK) == 0 && access(candidate.chars(), X_OK) == 0) {
      if (fullPath) *fullPath = candidate;
      return true;
    }
    p += len;
  }
  return false;
}

namespace {

// Argument vector as the exec calls want it; the strings stay owned by argv.
std::vector<char*> execArgs(const std::vector<VtStr>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const VtStr& a : argv) args.push_back(const_cast<char*>(a.chars()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

void VtRunInTerminal(const char* command, const char* title, const char* name) {
  VtStr konsole, rxvt;
  bool haveKonsole = VtFindProgram("konsole", &konsole);
  bool haveRxvt = VtFindProgram("rxvt", &rxvt);
  if (!haveKonsole && !haveRxvt) {
    VtReportError("Unable to execute terminal program.  Supported terminals are konsole and rxvt.");
    return;
  }
  std::vector<VtStr> argv;
  argv.push_back(haveKonsole ? konsole : rxvt);
  if (title) {
    argv.push_back(haveKonsole ? "--title" : "-title");
    argv.push_back(title);
  }
  if (name) {
    argv.push_back(haveKonsole ? "--name" : "-n");
    argv.push_back(name);
  }
  // The command is a shell command by purpose; it is handed to sh as one
  // argument, and the window then waits for Enter.
  VtStr script(command ? command : "");
  script += "\necho \"Command COMPLETE\"\nread vt_scratch\n";
  argv.push_back("-e");
  argv.push_back("sh");
  argv.push_back("-c");
  argv.push_back(script);
  if (!VtStartDetached(argv)) VtReportError("Unable to execute command \"%s\".", command ? command : "");
}

VtStr VtHostName() {
  char buf[81];
  if (gethostname(buf, sizeof buf) != 0) return VtStr("");
  buf[80] = '\0';
  return VtStr(buf);
}

bool VtUserInfo(VtStr* name, VtStr* fullName) {
  struct passwd* pw = getpwuid(geteuid());
  if (!pw) return false;
  if (name) *name = pw->pw_name;
  if (fullName) *fullName = pw->pw_gecos;
  return true;
}

bool VtGetUserName(char* buffer, int size) {
  long recommended = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (recommended <= 0 || !buffer) return false;
  std::vector<char> scratch(static_cast<size_t>(recommended));
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found) return false;
  size_t len = strlen(found->pw_name);
  if (size <= 0 || len >= size_t(size)) return false;
  memcpy(buffer, found->pw_name, len + 1);
  return true;
}

bool VtProcessExists(int pid) { return kill(pid_t(pid), 0) == 0; }

int VtReadBootId(char* buffer, int size) {
  if (!buffer || size < 3) return 0;
  FILE* f = fopen("/proc/sys/kernel/random/boot_id", "r");
  if (!f) return 0;
  int n = 0;
  if (fgets(buffer, size - 1, f)) n = int(strlen(buffer));
  fclose(f);
  return n;
}

char* VtErrorText(int errorNumber) {
  char buf[1024];
  const char* text = strerror_r(errorNumber, buf, sizeof buf);
  return strdup(text);
}

int VtProcessorCount() { return get_nprocs_conf(); }

int VtTicksPerSecond() { return 100; }

void VtSleepTicks(int count) {
  if (count <= 0) return;
  int rate = VtTicksPerSecond();
  struct timespec t;
  t.tv_sec = count / rate;
  t.tv_nsec = long(1000000000 / rate) * (count % rate);
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

int VtWordBits() { return int(sizeof(void*) * 8); }

// ---- Starting programs ------------------------------------------------------

pid_t VtSpawnProgram(const std::vector<VtStr>& argv, int stdinFd, int stdoutFd) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args = execArgs(argv);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  // The child must hold no other descriptor of ours: a stray write end of
  // another stream's pipe would keep that stream's program from ever seeing
  // the end of its data.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

bool VtWaitProgram(pid_t pid, int* status) {
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid, &st, 0);
  } while (r < 0 && errno == EINTR);
  if (status) *status = st;
  return r == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

int VtRunProgram(const std::vector<VtStr>& argv) {
  pid_t pid = VtSpawnProgram(argv);
  if (pid < 0) return -1;
  int st = 0;
  VtWaitProgram(pid, &st);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool VtStartDetached(const std::vector<VtStr>& argv) {
  if (argv.empty()) {
    errno = EINVAL;
    return false;
  }
  // A middle process starts the program and exits at once, so the program is
  // handed to init and nobody has to reap it. A close-on-exec pipe carries an
  // exec failure back: it closes empty when the exec succeeds.
  std::vector<char*> args = execArgs(argv);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t middle = fork();
  if (middle < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    if (devNull >= 0) close(devNull);
    errno = e;
    return false;
  }
  if (middle == 0) {
    pid_t child = fork();
    if (child == 0) {
      if (devNull >= 0) dup2(devNull, 0);
      close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
      struct sigaction dfl;
      memset(&dfl, 0, sizeof dfl);
      dfl.sa_handler = SIG_DFL;
      sigaction(SIGPIPE, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execvp(args[0], args.data());
      int e = errno;
      ssize_t ignored = write(report[1], &e, sizeof e);
      (void)ignored;
      _exit(127);
    }
    if (child < 0) {
      int e = errno;
      ssize_t ignored = write(report[1], &e, sizeof e);
      (void)ignored;
    }
    _exit(0);
  }
  close(report[1]);
  if (devNull >= 0) close(devNull);
  int st;
  while (waitpid(middle, &st, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  do {
    n = read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == ssize_t(sizeof e)) {
    errno = e;
    return false;
  }
  return true;
}
