// The main window while an acquisition host on 127.0.0.1 holds back a
// channel frame (silent, dripping one byte at a time, or stopping half-way
// through its reply): an exposed part of the window is drawn again,
// a menu opens, a work dialog offers Stop after half a second, Stop ends the
// wait at once and leaves a failed frame, and without Stop the fetch as a
// whole gives up at its deadline.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/extensions/XTest.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/VhChannelFrame.h"
#include "hosts/VhSocket.h"
#include "mainwindow-motif/MotifHostWait.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Loopback.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string u32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// A host that reads one request and then holds its reply back; it ends
// when the client goes or after 20 s.
class StallingHost {
 public:
  enum Mode { Silent, Drip, Half };
  explicit StallingHost(Mode mode) : mode_(mode) {
    listener_ = pvtest::listenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingHost() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::string token() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Waits up to ms for input; false when the client went away or time ran out.
  bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  void serve() {
    if (!readable(listener_, pvtest::waitMs())) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buf[512];
    if (readable(fd, pvtest::waitMs()) && read(fd, buf, sizeof buf) <= 0) {
      close(fd);
      return;
    }
    const std::string body =
        VhEncodeChannelFrameReply(std::string("ib\0\x10\0\x10", 6), std::string(256, 'a'));
    const std::string reply = "c" + u32(uint32_t(body.size())) + body;
    size_t sent = mode_ == Half ? reply.size() / 2 : 0;
    if (sent && write(fd, reply.data(), sent) < 0) sent = reply.size();
    const auto end = Clock::now() + std::chrono::milliseconds(pvtest::silenceMs());
    while (!stop_ && Clock::now() < end) {
      // The client closing ends the host.
      if (readable(fd, mode_ == Drip ? 300 : 50) && read(fd, buf, sizeof buf) <= 0) break;
      if (mode_ == Drip && sent < reply.size() && write(fd, reply.data() + sent, 1) == 1) ++sent;
    }
    close(fd);
  }
  Mode mode_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HostWait : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    showMainWindow(pvtest::sizedShell(700, 600), false);
    pvtest::drain();
  }
  void TearDown() override {
    VhSetHostDeadlineSeconds(10.0);
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }
  void takeSet(const std::string& host) {
    CameraSet* s = mw->_createCameraSet(kCameraSetTake, "take");
    s->take.groupOf(VtStr(host.c_str())).channels.append(HostChannels::ChannelInfo{"cam1", "/take/cam1.chn"});
    mw->cameraSets.current = s;
  }
  // The pixels of a window's own area.
  std::vector<unsigned long> pixels(Window w, int width, int height) {
    Display* d = XtDisplay(shell);
    std::vector<unsigned long> out;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return out;
  }
  // Closes the error box the failed frame will put up, and keeps its text;
  // looked for past the fetch's deadline (twice the tests' wait, below), so
  // that a wait that runs to it fails the test instead of leaving the box
  // open for ever.
  std::shared_ptr<std::string> closeErrorBox() {
    auto text = std::make_shared<std::string>();
    const int tries = 3 * pvtest::waitMs() / 5;  // 5 ms apart
    pvtest::whenShown(
        mw->mainForm, "exceptionDialog",
        [text](Widget box) {
          char* t = XmTextGetString(XtNameToWidget(box, "*text"));
          // The box wraps its lines: the words, one space between them.
          for (const char* c = t ? t : ""; *c; ++c) {
            const bool blank = *c == ' ' || *c == '\n';
            if (!blank) {
              *text += *c;
            } else if (!text->empty() && text->back() != ' ') {
              *text += ' ';
            }
          }
          XtFree(t);
          XtCallCallbacks(XtNameToWidget(box, "*CloseBtn"), XmNactivateCallback, nullptr);
        },
        tries);
    return text;
  }
  // A click at the middle of a widget, through the server.
  void click(Widget w) {
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    Position x = 0, y = 0;
    XtTranslateCoords(w, Position(width / 2), Position(height / 2), &x, &y);
    Display* d = XtDisplayOfObject(w);
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
  }
};

// What happened while the 2-D view's image was fetched from a host; held
// by the timers too, which may outlive one case.
struct Seen {
  double repaintMs = -1;  // from the uncovering to the menu bar drawn again
  bool menuOpened = false;
  bool repaintDone = false, menuDone = false;  // looked for, found or not
  bool dialogShown = false;
  bool waitingThroughout = true;
  Clock::time_point stopped, ended;
  bool stopPressed = false;
  Window cover = 0;
};

// Runs step every ms until it answers true or the tries are used up, then
// done, if given.
void repeatUntil(std::function<bool()> step, unsigned long ms, int tries,
                 std::function<void()> done = nullptr) {
  pvtest::after(ms, [step, ms, tries, done] {
    if (step() || tries <= 0) {
      if (done) done();
      return;
    }
    repeatUntil(step, ms, tries - 1, done);
  });
}

TEST_F(HostWait, TheWindowLivesWhileAHostHoldsItsFrameAndStopEndsTheWaitAtOnce) {
  // A deadline past every wait of the test: only Stop ends the fetch early.
  VhSetHostDeadlineSeconds(2 * pvtest::waitSeconds());
  Display* d = XtDisplay(shell);
  Widget bar = mw->menuBar;
  Dimension bw = 0, bh = 0;
  XtVaGetValues(bar, XmNwidth, &bw, XmNheight, &bh, nullptr);
  const std::vector<unsigned long> drawn = pixels(XtWindow(bar), bw, bh);
  Widget fileCascade = XtNameToWidget(bar, "*fileCascade");
  Widget filePane = XtNameToWidget(bar, "*filePulldown");
  ASSERT_TRUE(fileCascade && filePane);
  MotifHostWait* wait = mw->hostWait.get();

  const struct {
    const char* name;
    StallingHost::Mode mode;
  } hosts[] = {{"silent", StallingHost::Silent},
               {"dripping", StallingHost::Drip},
               {"half replying", StallingHost::Half}};
  for (const auto& h : hosts) {
    StallingHost host(h.mode);
    takeSet(host.token());
    auto seen = std::make_shared<Seen>();
    auto stillWaiting = [seen, wait] {
      seen->waitingThroughout = seen->waitingThroughout && wait->waiting();
    };
    // A window over the menu bar, taken away again: the bar must be drawn
    // again while the host keeps its reply.
    pvtest::after(150, [=] {
      stillWaiting();
      Position x = 0, y = 0;
      XtTranslateCoords(bar, 0, 0, &x, &y);
      XSetWindowAttributes a;
      a.override_redirect = True;
      a.background_pixel = BlackPixel(d, DefaultScreen(d));
      seen->cover = XCreateWindow(d, DefaultRootWindow(d), x, y, bw, bh, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
      XMapRaised(d, seen->cover);
      XSync(d, False);
    });
    pvtest::after(250, [=] {
      XDestroyWindow(d, seen->cover);
      XSync(d, False);
      const Clock::time_point uncovered = Clock::now();
      repeatUntil(
          [=] {
            if (pixels(XtWindow(bar), bw, bh) != drawn) return false;
            seen->repaintMs = msSince(uncovered);
            stillWaiting();
            return true;
          },
          5, pvtest::waitMs() / 5, [seen] { seen->repaintDone = true; });
    });
    // The File menu opens from a click on its title, and closes again.
    pvtest::after(350, [=] {
      stillWaiting();
      click(fileCascade);
      repeatUntil(
          [=] {
            if (!pvtest::isViewable(XtParent(filePane))) return !wait->waiting();
            seen->menuOpened = true;
            stillWaiting();
            click(fileCascade);
            return true;
          },
          10, pvtest::waitMs() / 10, [seen] { seen->menuDone = true; });
    });
    // After half a second the work dialog offers Stop, pressed from 900 ms
    // once the looks above are over (a loaded machine may take its time
    // over them; the host holds its reply past the fetch's deadline, which
    // is past every wait here).
    pvtest::after(900, [=] {
      repeatUntil(
          [=] {
            if (!(seen->repaintDone && seen->menuDone)) return false;
            stillWaiting();
            seen->dialogShown = wait->dialog.isShown();
            if (!seen->dialogShown) return true;
            seen->stopped = Clock::now();
            seen->stopPressed = true;
            XtCallCallbacks(XmMessageBoxGetChild(wait->dialog.dialog, XmDIALOG_CANCEL_BUTTON),
                            XmNactivateCallback, nullptr);
            // The first look after the wait has ended (the error box of the
            // failed frame is built before it).
            repeatUntil(
                [=] {
                  if (wait->waiting()) return false;
                  seen->ended = Clock::now();
                  return true;
                },
                1, pvtest::waitMs());
            return true;
          },
          10, pvtest::waitMs() / 10);
    });
    const std::shared_ptr<std::string> shown = closeErrorBox();
    VtGlobalExceptionHandler().clear();
    const bool loaded = mw->loadChannelImage("cam1", 0, FrameImageTransform());
    EXPECT_FALSE(loaded) << h.name;
    // The bar drawn again and the menu opened while the wait went on; a
    // window held by the wait would do neither before the host's deadline.
    EXPECT_TRUE(seen->waitingThroughout) << h.name;
    EXPECT_GE(seen->repaintMs, 0.0) << h.name;
    EXPECT_TRUE(seen->menuOpened) << h.name;
    EXPECT_TRUE(seen->dialogShown) << h.name;
    ASSERT_TRUE(seen->stopPressed) << h.name;
    // At once: well short of the deadline the fetch would otherwise run to.
    const double stopMs = std::chrono::duration<double, std::milli>(seen->ended - seen->stopped).count();
    EXPECT_GE(stopMs, 0.0) << h.name;
    EXPECT_LT(stopMs, pvtest::waitMs()) << h.name;
    EXPECT_FALSE(wait->dialog.isShown()) << h.name;
    EXPECT_NE(shown->find("Stopped waiting for the host: channel cam1 host " + host.token() +
                          " path /take/cam1.chn."),
              std::string::npos)
        << h.name << ": " << *shown;
  }
}

// Without Stop, the fetch as a whole gives up at its deadline, however the
// host spreads its bytes.
TEST_F(HostWait, WithoutStopTheFetchGivesUpAtItsDeadline) {
  VhSetHostDeadlineSeconds(1.5);
  for (StallingHost::Mode mode : {StallingHost::Silent, StallingHost::Drip, StallingHost::Half}) {
    StallingHost host(mode);
    takeSet(host.token());
    const std::shared_ptr<std::string> shown = closeErrorBox();
    VtGlobalExceptionHandler().clear();
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(mw->loadChannelImage("cam1", 0, FrameImageTransform())) << mode;
    EXPECT_LT(msSince(start), pvtest::waitMs()) << mode;
    EXPECT_NE(shown->find("Communication error: channel cam1 host " + host.token()), std::string::npos)
        << mode << ": " << *shown;
    EXPECT_FALSE(mw->hostWait->waiting());
  }
}

}  // namespace
