#pragma once
// A reparenting window manager on a test's own X display, as a real desktop
// has one: twm, or openbox (an EWMH manager of the kind most desktops run,
// which keeps transient dialogs above their main window). Started by the
// constructor, which returns once it frames new windows (or its deadline
// passed), and ended by the destructor. Windows then arrive later, inside a
// frame, and at the manager's place, and GUI tests see the expose and redraw
// order that operators see. Header-only; the test links Xlib already.
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Wait.h"

namespace pvtest {

class WindowManager {
 public:
  enum Kind { Twm, Openbox };

  explicit WindowManager(const std::string& displayName, Kind kind = Twm, int deadlineMs = waitMs()) {
    if (!writeConfig()) return;
    // Everything the child needs is made before the fork: the test process
    // runs threads (the GL driver's), so the child only calls exec.
    std::vector<std::string> args, env;
    if (kind == Openbox) {
      args = {"openbox", "--sm-disable"};
      // Its caches and settings go to the private folder, not the user's.
      for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.push_back(std::string(name) + "=" + folder_);
      env.push_back("DISPLAY=" + displayName);
    } else {
      args = {"twm", "-display", displayName, "-f", config_};
    }
    const size_t overridden = env.size();
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (size_t i = 0; i < overridden && !replaced; ++i)
        replaced = entry.compare(0, env[i].find('=') + 1, env[i], 0, env[i].find('=') + 1) == 0;
      if (!replaced) env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    managing_ = waitUntilManaging(displayName, deadlineMs);
  }
  ~WindowManager() {
    if (pid_ > 0) {
      // twm notices a terminate request only when its event loop next wakes
      // up, which may be never on an idle display: killed after a short
      // wait (the server then hands its windows back to the root).
      kill(pid_, SIGTERM);
      int status;
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (!folder_.empty()) removeTree(folder_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Running and framing windows.
  bool ok() const { return managing_; }

 private:
  // The private folder and whatever the manager left in it.
  static void removeTree(const std::string& path) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st;
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          removeTree(child);
        else
          unlink(child.c_str());
      }
      closedir(d);
    }
    rmdir(path.c_str());
  }

  // Placement without asking the user (there is no one to click), programs'
  // own positions honoured (a dialog centred over its parent stays there),
  // and no server grabs that would freeze the test's own connection.
  bool writeConfig() {
    char pattern[] = "/tmp/pvtest-twm-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    folder_ = pattern;
    config_ = folder_ + "/twmrc";
    FILE* f = fopen(config_.c_str(), "w");
    if (!f) return false;
    fputs("NoGrabServer\nRandomPlacement\nUsePPosition \"on\"\nDecorateTransients\n", f);
    return fclose(f) == 0;
  }

  // A probe window mapped on a connection of its own is framed once the
  // manager runs: its parent is no longer the root.
  bool waitUntilManaging(const std::string& displayName, int deadlineMs) {
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) return false;
    Window root = DefaultRootWindow(d);
    Window probe = XCreateSimpleWindow(d, root, 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(d, probe);
    bool framed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (!framed && std::chrono::steady_clock::now() < end) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      XSync(d, False);
      Window r = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (XQueryTree(d, probe, &r, &parent, &children, &n)) {
        if (children) XFree(children);
        framed = parent != root;
      }
      if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(d, probe);
    XCloseDisplay(d);
    return framed;
  }

  pid_t pid_ = -1;
  bool managing_ = false;
  std::string folder_;
  std::string config_;
};

}  // namespace pvtest
