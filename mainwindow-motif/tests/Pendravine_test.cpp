// The real program: its options, and its window on a private display, closed
// through the window manager's protocol.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/sample/SampleProject.h"
#include "setup/PendravineProject.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "testsupport/WindowManager.h"
#include "testsupport/XvfbDisplay.h"

extern char** environ;

namespace {

// The program running with a clean environment, its output in files.
class Program {
 public:
  Program(const pvtest::TempDir& dir, const std::vector<std::string>& args,
          const std::vector<std::string>& extraEnv = {})
      : out_(dir.file("stdout")), err_(dir.file("stderr")) {
    std::vector<std::string> argStore = {PV_PENDRAVINE_EXE};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = {"HOME=" + dir.path(), "PATH=/usr/bin:/bin",
                                         // No app-defaults or user resources of the machine.
                                         "XFILESEARCHPATH=" + dir.path() + "/none/%N",
                                         "XUSERFILESEARCHPATH=" + dir.path() + "/none/%N",
                                         "XAPPLRESDIR=" + dir.path() + "/none"};
    // A sanitizer build's settings reach the program too, the leak checker's
    // suppressions with them (the GL driver's leaks are not the program's).
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = getenv(name)) envStore.push_back(std::string(name) + "=" + value);
    // A later entry of the same name replaces the default one.
    for (const std::string& e : extraEnv) {
      const std::string key = e.substr(0, e.find('=') + 1);
      bool replaced = false;
      for (std::string& d : envStore)
        if (d.compare(0, key.size(), key) == 0) replaced = (d = e, true);
      if (!replaced) envStore.push_back(e);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : envStore) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit status, or -1 when it did not end within the deadline.
  int wait(int deadlineMs = pvtest::waitMs()) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  std::string out() const { return pvtest::TempDir::read(out_); }
  std::string err() const { return pvtest::TempDir::read(err_); }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST(PendravineProgram, OptionsOnTheRealExecutable) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* outStart;
    const char* err;
  };
  const Case cases[] = {
      {{"-v"}, 0, "pendravine version 0.2.8 (64-bit)\n\n", ""},
      {{"-mirvo", "-v"}, 0, "pendravine version 0.2.8 (64-bit)\n\n", ""},
      {{"-v", "extra"}, 0, "pendravine version 0.2.8 (64-bit)\n\n", ""},
      {{"-changes"}, 0, "\n2020/12/01 0.2.8     Added support for newer lens distortion.\n", ""},
      {{"-h"}, 0, "\nUsage: pendravine -v\nUsage: pendravine -?\nUsage: pendravine -h\n", ""},
      {{"-?"}, 0, "\nUsage: pendravine -v\n", ""},
      {{"a", "b"}, 1, "", "Extra arguments given:\n"},
      {{"-mirvo", "a", "b"}, 1, "", "Extra arguments given:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    pvtest::TempDir dir;
    Program p(dir, c.args);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(), c.status);
    EXPECT_EQ(p.out().rfind(c.outStart, 0), 0u) << p.out();
    EXPECT_EQ(p.err(), c.err);
  }
}

// ---- The window, seen from another client of the display ----

bool waitFor(const std::function<bool()>& condition, int deadlineMs = pvtest::waitMs()) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

Window findMappedTopLevel(Display* dpy, const char* name) {
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &title) && title && std::string(title) == name &&
        XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return found;
}

// How many viewable top-level windows have that title.
int countMappedTopLevels(Display* dpy, const char* name) {
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned n = 0;
  int found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &title) && title && std::string(title) == name &&
        XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
      ++found;
    if (title) XFree(title);
  }
  if (children) XFree(children);
  return found;
}

// A viewable window of that title anywhere in the tree: under a window
// manager a client lies inside the manager's frame.
Window findTitled(Display* dpy, Window w, const char* name) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &title) && title && std::string(title) == name &&
        XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (title) XFree(title);
    if (!found) found = findTitled(dpy, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

// The first descendant at least that wide and exactly that high.
Window findBySize(Display* dpy, Window w, int width, int height) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.width >= width && a.height == height)
      found = children[i];
    else
      found = findBySize(dpy, children[i], width, height);
  }
  if (children) XFree(children);
  return found;
}

// Share of the window's pixels that have the colour 0xRRGGBB.
double shareOfColour(Display* dpy, Window w, unsigned long rgb) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return 0;
  XImage* image = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return 0;
  long hits = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned long c = (unsigned long)(pvtest::channelOf(p, a.visual->red_mask)) << 16 |
                        (unsigned long)(pvtest::channelOf(p, a.visual->green_mask)) << 8 |
                        (unsigned long)(pvtest::channelOf(p, a.visual->blue_mask));
      hits += c == rgb;
    }
  XDestroyImage(image);
  return double(hits) / (double(a.width) * double(a.height));
}

void sendDeleteWindow(Display* dpy, Window w) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &e);
  XSync(dpy, False);
}

// Starts the program on a private display, checks its window and closes it.
void startLookAndClose(const std::vector<std::string>& extraEnv, const char* shot,
                       const std::function<void(pvtest::TempDir&)>& prepare = nullptr) {
  pvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok());
  pvtest::TempDir dir;
  if (prepare) prepare(dir);
  std::vector<std::string> env = {"DISPLAY=" + xvfb.name()};
  for (const std::string& e : extraEnv)
    env.push_back(e == "APPDEFAULTS" ? "XFILESEARCHPATH=" + dir.path() + "/%N" : e);
  Program p(dir, {}, env);
  ASSERT_TRUE(p.started());
  Display* dpy = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(dpy, nullptr);
  Window top = 0;
  ASSERT_TRUE(waitFor([&] { return (top = findMappedTopLevel(dpy, "Pendravine")) != 0; })) << p.err();
  Window view = 0;
  ASSERT_TRUE(waitFor([&] { return (view = findBySize(dpy, top, 640, 480)) != 0; }));
  // The 2-D view is cleared to its background colour.
  EXPECT_TRUE(waitFor([&] { return shareOfColour(dpy, view, 0x3f3f3f) > 0.99; }));
  // The forms around it carry the fallback background.
  EXPECT_GT(shareOfColour(dpy, top, 0xc1c1c1), 0.1);
  std::string written;
  EXPECT_TRUE(pvtest::saveScreenshot(dpy, top, shot, &written)) << written;
  sendDeleteWindow(dpy, top);
  EXPECT_EQ(p.wait(), 0) << p.err();
  XCloseDisplay(dpy);
  // A missing font would only warn; nothing else is said at start-up.
  EXPECT_EQ(p.err(), "");
}

TEST(PendravineProgram, WindowComesUpAndClosesWithStatusZero) { startLookAndClose({}, "main_window"); }

// Xt ignores its fallback list once an app-defaults file of the class is
// found; the program's own lines must still apply beneath it.
TEST(PendravineProgram, AnAppDefaultsFileDoesNotHideTheFallbackResources) {
  startLookAndClose({"APPDEFAULTS"}, "main_window_app_defaults",
                    [](pvtest::TempDir& dir) { dir.write("Pendravine", "*foreground: Black\n"); });
}

// A fatal signal with a project open: the work goes to the user's own crash
// path, through a new file that replaces a link planted there.
TEST(PendravineProgram, CrashSaveAfterAFatalSignal) {
  pvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok());
  pvtest::TempDir dir;
  SampleSettings settings;
  settings.cameras = 2;
  settings.frames = 6;
  settings.width = 160;
  settings.height = 120;
  const std::string sample = dir.file("sample");
  ASSERT_TRUE(writeSampleProject(VtStr(sample.c_str()), settings));
  const std::string project = sample + "/" + kSampleProjectFile;
  const std::string projectBytes = pvtest::TempDir::read(project);
  const std::string state = dir.file("state");
  ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((state + "/pendravine").c_str(), 0700), 0);
  const std::string target = dir.write("target", "untouched");

  Program p(dir, {project}, {"DISPLAY=" + xvfb.name(), "XDG_STATE_HOME=" + state, "TMPDIR=" + dir.path()});
  ASSERT_TRUE(p.started());
  const std::string crash = state + "/pendravine/pendravine_crash_" + std::to_string(p.pid()) + ".pvp";
  ASSERT_EQ(symlink(target.c_str(), crash.c_str()), 0);
  Display* dpy = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(dpy, nullptr);
  ASSERT_TRUE(waitFor([&] { return findMappedTopLevel(dpy, "sample.pvp") != 0; })) << p.err();
  XCloseDisplay(dpy);
  // Idle in its main loop first: a signal that lands inside malloc may hang
  // the save, which only the watchdog ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(p.pid(), SIGSEGV);
  EXPECT_EQ(p.wait(), 128 + SIGSEGV);
  EXPECT_NE(p.err().find("Saving " + crash + "...Save successful.\n"), std::string::npos) << p.err();

  EXPECT_EQ(pvtest::TempDir::read(target), "untouched");
  struct stat s;
  ASSERT_EQ(lstat(crash.c_str(), &s), 0);
  EXPECT_TRUE(S_ISREG(s.st_mode));
  EXPECT_EQ(pvtest::TempDir::read(project), projectBytes);
  PendravineProject saved;
  ASSERT_TRUE(saved.readFile(VtStr(crash.c_str())));
  ASSERT_EQ(saved.cameraSets.size(), 1u);
  EXPECT_STREQ(saved.motion.path.chars(), (sample + "/" + kSampleMotionFile).c_str());
}

// Unsaved work typed into the program's view: a click gives the view the
// keys; w steps a frame, s sets the last mark there (frame 2). The main
// window, titled with the unsaved mark, in marked.
void markAFrame(Display* dpy, Program& p, Window& marked) {
  Window top = 0;
  ASSERT_TRUE(waitFor([&] { return (top = findTitled(dpy, DefaultRootWindow(dpy), "sample.pvp")) != 0; }))
      << p.err();
  Window view = 0;
  ASSERT_TRUE(waitFor([&] { return (view = findBySize(dpy, top, 640, 480)) != 0; }));
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, view, DefaultRootWindow(dpy), 30, 30, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
  XSync(dpy, False);
  // The keys go where the window manager puts the focus: into the program.
  XSetInputFocus(dpy, top, RevertToParent, CurrentTime);
  ASSERT_TRUE(waitFor([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == top;
  }));
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  // Keys typed at once were seen to be lost while the program still
  // settles after it shows its project: the keys wait a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  auto key = [dpy](KeySym k) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, CurrentTime);
    XSync(dpy, False);
  };
  key(XK_w);
  key(XK_s);
  ASSERT_TRUE(waitFor([&] {
    return (marked = findTitled(dpy, DefaultRootWindow(dpy), "sample.pvp *")) != 0;
  })) << p.err();
}

// The real process under a window manager: a change typed into the view
// marks the title; the window manager's close then asks, closing the
// question keeps the process and the project, and Return (Save, the
// default) writes the project and ends the process with status 0.
TEST(PendravineProgram, TheWindowManagersCloseAsksAboutUnsavedWork) {
  pvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok());
  pvtest::WindowManager wm(xvfb.name(), pvtest::WindowManager::Twm);
  ASSERT_TRUE(wm.ok());
  pvtest::TempDir dir;
  SampleSettings settings;
  settings.cameras = 2;
  settings.frames = 6;
  settings.width = 160;
  settings.height = 120;
  const std::string sample = dir.file("sample");
  ASSERT_TRUE(writeSampleProject(VtStr(sample.c_str()), settings));
  const std::string project = sample + "/" + kSampleProjectFile;
  const std::string before = pvtest::TempDir::read(project);
  Program p(dir, {project}, {"DISPLAY=" + xvfb.name()});
  ASSERT_TRUE(p.started());
  Display* dpy = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(dpy, nullptr);
  // Windows come and go while the tree is searched (the question's, the
  // menus'): a window gone between two requests is no error of the test.
  struct Quiet {
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ~Quiet() { XSetErrorHandler(old); }
  } quiet;
  Window marked = 0;
  ASSERT_NO_FATAL_FAILURE(markAFrame(dpy, p, marked));
  auto key = [dpy](KeySym k) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), False, CurrentTime);
    XSync(dpy, False);
  };
  int rx = 0, ry = 0;
  Window child = 0;

  sendDeleteWindow(dpy, marked);
  Window question = 0;
  ASSERT_TRUE(waitFor([&] { return (question = findTitled(dpy, DefaultRootWindow(dpy), "Query")) != 0; }));
  std::string written;
  EXPECT_TRUE(pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "program-close-question", &written))
      << written;
  sendDeleteWindow(dpy, question);  // closing the question is Cancel
  EXPECT_TRUE(waitFor([&] { return findTitled(dpy, DefaultRootWindow(dpy), "Query") == 0; }));
  EXPECT_EQ(p.wait(1000), -1) << p.err();
  EXPECT_NE(findTitled(dpy, DefaultRootWindow(dpy), "sample.pvp *"), 0u);
  EXPECT_EQ(pvtest::TempDir::read(project), before);

  sendDeleteWindow(dpy, marked);
  ASSERT_TRUE(waitFor([&] { return (question = findTitled(dpy, DefaultRootWindow(dpy), "Query")) != 0; }));
  XSetInputFocus(dpy, question, RevertToParent, CurrentTime);
  XTranslateCoordinates(dpy, question, DefaultRootWindow(dpy), 10, 10, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
  XSync(dpy, False);
  key(XK_Return);
  EXPECT_EQ(p.wait(), 0) << p.err();
  XCloseDisplay(dpy);
  PendravineProject saved;
  ASSERT_TRUE(saved.readFile(VtStr(project.c_str())));
  ASSERT_FALSE(saved.markedRange.isNull());
  EXPECT_NEAR(saved.markedRange.value().second, 1.0 / 30.0, 1e-5);  // frame 2 at 30 frames a second
}

// Unsaved work in the running program under twm, which then loses its
// display (the X server killed), or gets SIGTERM or SIGHUP: each leaves a
// crash save of the process's own that opens with that work.
TEST(PendravineProgram, ALostDisplayOrAnEndingSignalLeavesACrashSaveWithTheWork) {
  struct Case {
    const char* name;
    int signal;  // 0: the X server is killed
    int status;
  };
  const Case cases[] = {{"lost display", 0, 128 + SIGABRT},  // or SIGPIPE, see below
                        {"SIGTERM", SIGTERM, 128 + SIGTERM},
                        {"SIGHUP", SIGHUP, 128 + SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto xvfb = std::make_unique<pvtest::XvfbDisplay>();
    ASSERT_TRUE(xvfb->ok());
    pvtest::WindowManager wm(xvfb->name(), pvtest::WindowManager::Twm);
    ASSERT_TRUE(wm.ok());
    pvtest::TempDir dir;
    SampleSettings settings;
    settings.cameras = 2;
    settings.frames = 6;
    settings.width = 160;
    settings.height = 120;
    const std::string sample = dir.file("sample");
    ASSERT_TRUE(writeSampleProject(VtStr(sample.c_str()), settings));
    const std::string project = sample + "/" + kSampleProjectFile;
    const std::string state = dir.file("state");
    Program p(dir, {project}, {"DISPLAY=" + xvfb->name(), "XDG_STATE_HOME=" + state, "TMPDIR=" + dir.path()});
    ASSERT_TRUE(p.started());
    Display* dpy = XOpenDisplay(xvfb->name().c_str());
    ASSERT_NE(dpy, nullptr);
    XErrorHandler oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window marked = 0;
    markAFrame(dpy, p, marked);
    XSetErrorHandler(oldHandler);
    if (c.signal == 0) {
      std::string written;
      EXPECT_TRUE(
          pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "program-before-display-lost", &written))
          << written;
    }
    // Our own connection goes first: the server's end would end this test.
    XCloseDisplay(dpy);
    if (HasFatalFailure()) return;
    if (c.signal == 0)
      xvfb.reset();
    else
      kill(p.pid(), c.signal);
    const int status = p.wait();
    // A display lost while the program writes to it raises SIGPIPE, one lost
    // while it reads gives Xlib's IO error, which aborts; both are fatal
    // signals, and either makes the crash save.
    if (c.signal == 0 && status == 128 + SIGPIPE) {
      SUCCEED();
    } else {
      EXPECT_EQ(status, c.status) << p.err();
    }
    const std::string crash = state + "/pendravine/pendravine_crash_" + std::to_string(p.pid()) + ".pvp";
    EXPECT_NE(p.err().find("Saving " + crash + "...Save successful.\n"), std::string::npos) << p.err();
    PendravineProject saved;
    ASSERT_TRUE(saved.readFile(VtStr(crash.c_str()))) << p.err();
    ASSERT_FALSE(saved.markedRange.isNull());
    EXPECT_NEAR(saved.markedRange.value().second, 1.0 / 30.0, 1e-5);  // the mark typed at frame 2
  }
}

// Two windows ended together keep a crash save each.
TEST(PendravineProgram, TwoProgramsEndedTogetherKeepACrashSaveEach) {
  pvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok());
  pvtest::TempDir dir;
  SampleSettings settings;
  settings.cameras = 2;
  settings.frames = 6;
  settings.width = 160;
  settings.height = 120;
  const std::string sample = dir.file("sample");
  ASSERT_TRUE(writeSampleProject(VtStr(sample.c_str()), settings));
  const std::string project = sample + "/" + kSampleProjectFile;
  const std::string state = dir.file("state");
  pvtest::TempDir firstDir, secondDir;
  const std::vector<std::string> env = {"DISPLAY=" + xvfb.name(), "XDG_STATE_HOME=" + state};
  Program first(firstDir, {project}, env), second(secondDir, {project}, env);
  ASSERT_TRUE(first.started() && second.started());
  Display* dpy = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(dpy, nullptr);
  ASSERT_TRUE(waitFor([&] { return countMappedTopLevels(dpy, "sample.pvp") >= 2; }));
  XCloseDisplay(dpy);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  kill(first.pid(), SIGTERM);
  kill(second.pid(), SIGTERM);
  for (Program* p : {&first, &second}) {
    EXPECT_EQ(p->wait(), 128 + SIGTERM) << p->err();
    const std::string crash = state + "/pendravine/pendravine_crash_" + std::to_string(p->pid()) + ".pvp";
    EXPECT_NE(p->err().find("Saving " + crash + "...Save successful.\n"), std::string::npos) << p->err();
    PendravineProject saved;
    EXPECT_TRUE(saved.readFile(VtStr(crash.c_str()))) << crash;
  }
}

// A project whose picture and motion are named pipes (a take unpacked from
// an archive may hold them) opens its main window as fast as one whose
// files are missing: nothing waits for a writer that never comes.
TEST(PendravineProgram, AProjectNamingNamedPipesShowsItsWindowAtOnce) {
  pvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok());
  pvtest::WindowManager wm(xvfb.name());
  ASSERT_TRUE(wm.ok());
  Display* dpy = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(dpy, nullptr);
  // Windows come and go while the tree is walked.
  XErrorHandler oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // The time from start to a shown window, or -1 past the wait.
  auto shownAfter = [&](pvtest::TempDir& dir, const std::string& project, std::string* err) {
    const auto start = std::chrono::steady_clock::now();
    Program p(dir, {project}, {"DISPLAY=" + xvfb.name()});
    // The main window is up, and the opening's one message with it (a
    // Warning over the main window, which takes the project's name once
    // the message is closed).
    const bool shown =
        p.started() &&
        waitFor(
            [&] {
              const bool main = findTitled(dpy, DefaultRootWindow(dpy), "Pendravine") || findTitled(dpy, DefaultRootWindow(dpy), "pipes.pvp");
              return main && (findTitled(dpy, DefaultRootWindow(dpy), "Warning") || findTitled(dpy, DefaultRootWindow(dpy), "Error"));
            });
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (shown) {
      // For review only: the dialog's text is drawn a moment after it maps.
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      std::string written;
      pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "project_naming_pipes", &written);
    }
    *err = p.err();
    return shown ? ms : -1.0;
  };
  auto writeProject = [](pvtest::TempDir& dir) {
    return dir.write("pipes.pvp", "Vyr Pendravine Project File\nv1.00\nMOTION: " + dir.file("motion.vmo") +
                                      "\nCAMERA_SET {\n  IS_MASTER: YES\n  IMAGE_PATTERN: " +
                                      dir.file("frame.png") + "\n  IMAGE_START: 1\n  IMAGE_END: 1\n}\n");
  };
  // The same project with its files missing sets the pace on this machine.
  pvtest::TempDir missing;
  std::string err;
  const double paced = shownAfter(missing, writeProject(missing), &err);
  ASSERT_GE(paced, 0.0) << err;
  pvtest::TempDir pipes;
  ASSERT_EQ(mkfifo(pipes.file("motion.vmo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(pipes.file("frame.png").c_str(), 0600), 0);
  const double took = shownAfter(pipes, writeProject(pipes), &err);
  ASSERT_GE(took, 0.0) << "the window never came: " << err;
  // A reader that blocks on a pipe holds the window back for good; the
  // bound leaves a busy machine its slack.
  EXPECT_LT(took, paced + pvtest::waitMs() / 2) << err;
  EXPECT_NE(err.find(pipes.file("frame.png") + " is a named pipe."), std::string::npos) << err;
  XCloseDisplay(dpy);
  XSetErrorHandler(oldHandler);
}

}  // namespace
