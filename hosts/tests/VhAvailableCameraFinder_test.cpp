/*
 * Steps the camera finder by hand against scripted hosts and a fake clock, so no test waits or
 * opens a socket. The finder tests fill in Host records, call start() and then step() for a
 * bounded number of rounds, and check the names found, the error text, the log of calls and that
 * no connection stays open. The tests at the end give requestNamedCameras() the cameras of some
 * hosts and a wanted list, and compare what would be requested from each host, or the message when
 * the request is refused.
 */
#include "hosts/VhAvailableCameraFinder.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "hosts/VhNamedCameras.h"
#include "hosts/tests/HostFakes.h"
#include "testsupport/ErrorChain.h"

namespace {

// A host set whose hosts play scripts of replies.
struct ScriptedSet : VhAvailableCameraFinder::HostSetInterface {
  // Left at its defaults, a host connects, takes the request and then stays silent, because
  // noInput() is true while replies is empty.
  struct Host {
    bool disabled = false, connects = true, sends = true, canFind = true;
    std::deque<std::string> replies;  // "" the host has gone; "-" nothing yet
    // Null makes the direct query fail; a list, even an empty one, is an answer.
    VtNullable<VtDArray<VtStr>> direct;
    bool open = false;
  };
  std::vector<Host> hosts;
  // Connects, closes, sends and direct queries in the order they were made. Polls and reads are
  // not logged, so indexes into this list don't shift with the number of steps.
  std::vector<std::string> calls;

  int hostCount() override { return int(hosts.size()); }
  bool isDisabled(int i) override { return hosts[size_t(i)].disabled; }
  bool connect(int i) override {
    calls.push_back("connect " + std::to_string(i));
    hosts[size_t(i)].open = hosts[size_t(i)].connects;
    return hosts[size_t(i)].connects;
  }
  void close(int i) override {
    calls.push_back("close " + std::to_string(i));
    hosts[size_t(i)].open = false;
  }
  bool canFindCameras(int i) override { return hosts[size_t(i)].canFind; }
  VtStr hostName(int i) override { return VtStr("h") + std::to_string(i).c_str(); }
  bool send(int i, const VtStr& m) override {
    calls.push_back("send " + std::to_string(i) + " " + m.chars());
    return hosts[size_t(i)].sends;
  }
  VtStr readMessage(int i, float) override {
    // front() on an empty deque is undefined, so the finder may read only after noInput() has
    // returned false for this host.
    std::string r = hosts[size_t(i)].replies.front();
    hosts[size_t(i)].replies.pop_front();
    return r.c_str();
  }
  // Each "-" is used up by one poll, which delays the next reply by one look at the host. An empty
  // string stays in the queue and counts as input, so that readMessage() can hand it over as the
  // sign of a lost connection.
  bool noInput(int i) override {
    auto& q = hosts[size_t(i)].replies;
    if (q.empty()) return true;
    if (q.front() == "-") {
      q.pop_front();
      return true;
    }
    return false;
  }
  VtNullable<VtDArray<VtStr>> retrieveCameraNames(int i) override {
    calls.push_back("direct " + std::to_string(i));
    return hosts[size_t(i)].direct;
  }
  bool anyOpen() const {
    for (const Host& h : hosts)
      if (h.open) return true;
    return false;
  }
};

std::vector<std::string> names(const VtDArray<VtStr>& v) {
  std::vector<std::string> out;
  for (const VtStr& s : v) out.push_back(s.chars());
  return out;
}

TEST(VhAvailableCameraFinder, NoHostsOrOnlyDisabledOnes) {
  for (int disabled = 0; disabled < 2; ++disabled) {
    ScriptedSet set;
    if (disabled) {
      set.hosts.resize(2);
      for (auto& h : set.hosts) h.disabled = true;
    }
    VhAvailableCameraFinder f(&set);
    pvtest::FakeClock clock({{100, 0}});
    f.step(clock);  // before start: nothing
    EXPECT_FALSE(f.isRunning());
    f.start();
    f.step(clock);
    // With no host to wait for, the first step goes straight to 2, and it takes another step to
    // reach 3, where the finder no longer runs.
    EXPECT_EQ(f.finder()->state, 2);
    f.step(clock);
    EXPECT_EQ(f.finder()->state, 3);
    EXPECT_FALSE(f.isRunning());
    EXPECT_TRUE(f.availableCameras().isEmpty());
    EXPECT_EQ(f.errorMessage(), "");
    EXPECT_TRUE(set.calls.empty());
  }
}

TEST(VhAvailableCameraFinder, NotReadyHostIsNotTimed) {
  ScriptedSet set;
  set.hosts.resize(1);
  set.hosts[0].replies = {"[\"status\",\"searching\"]", "-", "-", "[\"result\",[\"a\",\"b\"]]"};
  VhAvailableCameraFinder f(&set);
  // The last times lie 49 and 50 seconds apart, far beyond the second a silent host is given, yet
  // the two empty polls after the "searching" status must not end the search.
  pvtest::FakeClock clock({{100, 0}, {101, 0}, {150, 0}, {200, 0}});
  f.start();
  // The bound on rounds turns a finder that never finishes into a failed check below instead of a
  // hanging test.
  for (int i = 0; i < 10 && f.isRunning(); ++i) f.step(clock);
  EXPECT_FALSE(f.isRunning());
  EXPECT_EQ(f.errorMessage(), "");
  EXPECT_EQ(names(f.availableCameras()), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(set.anyOpen());
}

TEST(VhAvailableCameraFinder, SilentHostTimesOutAfterASecond) {
  ScriptedSet set;
  set.hosts.resize(2);
  set.hosts[1].replies = {"[\"result\",[\"x\"]]"};
  VhAvailableCameraFinder f(&set);
  // Request time 100.5; 101.5 is not more than a second later, 101.500001 is.
  pvtest::FakeClock clock({{100, 0}, {100, 500000}, {101, 500000}, {101, 500001}});
  f.start();
  // This step uses up the first two times of the clock, which is why the next one sees 101.5.
  f.step(clock);
  EXPECT_EQ(f.finder()->state, 1);
  f.step(clock);  // reads 101.5: host 0 waits on; host 1 answers
  EXPECT_EQ(f.finder()->state, 1);
  f.step(clock);
  EXPECT_EQ(f.finder()->state, 3);
  EXPECT_EQ(f.errorMessage(), "No response.");
  EXPECT_EQ(f.finder()->hosts[0].state, 4);
  EXPECT_FALSE(set.anyOpen());
  // A timeout costs only the silent host its cameras: x was collected and stays, although an error
  // message is set. A lost connection, tested further down, empties the whole list.
  EXPECT_EQ(names(f.availableCameras()), std::vector<std::string>{"x"});
}

TEST(VhAvailableCameraFinder, HostsWithoutTheRequestAreAskedDirectly) {
  ScriptedSet set;
  set.hosts.resize(3);
  set.hosts[0].replies = {"[\"result\",[\"a\"]]"};
  set.hosts[1].canFind = false;
  set.hosts[1].direct = VtDArray<VtStr>{"b"};
  set.hosts[2].replies = {"[\"error\",\"unsupported\"]"};  // falls back
  set.hosts[2].direct = VtDArray<VtStr>{"c"};
  VhAvailableCameraFinder f(&set);
  pvtest::FakeClock clock({{100, 0}});
  f.start();
  for (int i = 0; i < 5 && f.isRunning(); ++i) f.step(clock);
  // The names stand in host order, although a came as a reply and b and c came from direct
  // queries.
  EXPECT_EQ(names(f.availableCameras()), (std::vector<std::string>{"a", "b", "c"}));
  // Host 0 took the first two log entries, so host 1 starts at index 2. Its close follows with no
  // send between, since it can't take the request.
  EXPECT_EQ(set.calls[2], "connect 1");
  EXPECT_EQ(set.calls[3], "close 1");  // closed at once
  EXPECT_FALSE(set.anyOpen());

  // A failed direct answer leaves its message; the others are collected.
  set.hosts[1].direct.setNull();
  set.hosts[0].replies = {"[\"result\",[\"a\"]]"};
  // Text that doesn't parse leads to the direct query just as the "unsupported" error did; c can
  // come from nowhere else.
  set.hosts[2].replies = {"not json"};
  // The same finder is started again, so this also checks that b from the first run is gone from
  // the new result.
  f.start();
  for (int i = 0; i < 5 && f.isRunning(); ++i) f.step(clock);
  EXPECT_EQ(f.errorMessage(), "Can't get available cameras from host h1.");
  EXPECT_EQ(names(f.availableCameras()), (std::vector<std::string>{"a", "c"}));
}

TEST(VhAvailableCameraFinder, FailuresAbandonTheActiveHosts) {
  struct Case {
    const char* what;
    int failing;
    std::string message;
  } cases[] = {{"connect", 0, "Failed to connect to host h1."},
               {"send", 1, "Failed to send to host h1."},
               {"disconnect", 2, "Host disconnected."}};
  for (const Case& c : cases) {
    ScriptedSet set;
    set.hosts.resize(2);
    // Host 0 could deliver "kept" by the direct query, so the empty list expected below shows that
    // the failure of host 1 drops the whole search and not just its own part.
    set.hosts[0].canFind = false;
    set.hosts[0].direct = VtDArray<VtStr>{"kept"};
    if (c.failing == 0) set.hosts[1].connects = false;
    if (c.failing == 1) set.hosts[1].sends = false;
    if (c.failing == 2) set.hosts[1].replies = {""};
    VhAvailableCameraFinder f(&set);
    pvtest::FakeClock clock({{100, 0}});
    f.start();
    for (int i = 0; i < 5 && f.isRunning(); ++i) f.step(clock);
    EXPECT_EQ(std::string(f.errorMessage().chars()), c.message) << c.what;
    EXPECT_FALSE(set.anyOpen()) << c.what;
    EXPECT_TRUE(f.availableCameras().isEmpty()) << c.what;
  }
}

TEST(VhAvailableCameraFinder, CancelClosesAPendingSearch) {
  ScriptedSet set;
  set.hosts.resize(1);
  // The host has no replies, so after one step its connection is open and its answer pending, the
  // state in which cancel() has something to close.
  VhAvailableCameraFinder f(&set);
  pvtest::FakeClock clock({{100, 0}});
  f.start();
  f.step(clock);
  EXPECT_TRUE(set.anyOpen());
  f.cancel();
  EXPECT_FALSE(set.anyOpen());
  EXPECT_FALSE(f.isRunning());
}

// Named cameras.
struct NamedSet : NamedCameraHostSet {
  std::vector<std::vector<const char*>> cameras;
  bool accepts = true;
  int hostCount() override { return int(cameras.size()); }
  int hostCameraCount(int h) override { return int(cameras[size_t(h)].size()); }
  VtDArray<VtStr> cameraNames(int h, VtExceptionHandler&) override {
    VtDArray<VtStr> out;
    for (const char* n : cameras[size_t(h)]) out.append(n);
    return out;
  }
  bool acceptsCameraRequests(int) override { return accepts; }
  bool acceptsCameraNames(int) override { return accepts; }
  VtStr hostName(int h) override { return VtStr("H") + std::to_string(h).c_str(); }
};

// Puts a decision into one comparable string: "null" for a refusal, "[-]" for a host that needs no
// request, and otherwise the names in order. Every name is followed by a comma, so an empty list
// would show as "[]" and not be confused with "[-]".
std::string show(const VtNullable<VhNamedCameraRequests>& r) {
  if (r.isNull()) return "null";
  std::string s;
  for (const auto& e : r.value()) {
    if (e.isNull()) {
      s += "[-]";
      continue;
    }
    s += "[";
    for (const VtStr& n : e.value()) s += std::string(n.chars()) + ",";
    s += "]";
  }
  return s;
}

TEST(VhNamedCameras, Decisions) {
  // A default-constructed name means that any camera will do. Such places are filled with the
  // host's unused names in order: {none, c, none} on a host with a, b, c becomes a, c, b.
  const VtStr none;
  struct Case {
    std::vector<std::vector<const char*>> cameras;
    VtDArray<VtStr> wanted;
    std::string result;
    std::string message;
  } cases[] = {
      {{{"a", "b", "c"}}, {none, "c", none}, "[a,c,b,]", ""},
      {{{"a", "b"}}, {"b", "a"}, "[b,a,]", ""},
      {{{"a", "b"}}, {"a", "b"}, "[-]", ""},
      {{{"a", "b"}, {"c", "d", "e"}},
       {"a", "b", "c", "d"},
       "null",
       "The camera hosts are not configured for the requested cameras."},
      {{{"a", "b", "c"}},
       {none, "x"},
       "null",
       "Unable to request specific cameras from H0 because the host has 3 configured cameras, we need 2 "
       "cameras "
       "from that host, and some cameras have no name."},
      {{{"a", "b", "c"}}, {"a", "a"}, "null", "Duplicate camera names."},
      {{{"a", "b"}}, {"a", "a"}, "[-]", ""},
      {{{"a", "b"}, {"c"}}, {"b", "a", "c"}, "[b,a,][-]", ""},
      {{{"a", "b"}, {"c"}}, {"b", "a", none}, "[b,a,][-]", ""},
  };
  // Wanted names are dealt out to the hosts in order. With hosts {a, b} and {c}, the wish b, a, c
  // gives b, a to the first and c to the second; the second already has that order and needs no
  // request, hence "[b,a,][-]".
  for (Case& c : cases) {
    NamedSet set;
    set.cameras = c.cameras;
    VtExceptionHandler h;
    EXPECT_EQ(show(requestNamedCameras(set, c.wanted, h)), c.result) << c.message;
    std::vector<std::string> expected;
    if (!c.message.empty()) expected.push_back(c.message);
    // The whole chain is compared, so an accepted wish must push nothing and a refused one exactly
    // one message.
    EXPECT_EQ(pvtest::messages(h), expected);
  }
  NamedSet refusing;
  refusing.cameras = {{"a", "b"}};
  // The same wish on the same host gives "[b,a,]" in the table above, so the refusal comes from
  // this flag.
  refusing.accepts = false;
  VtExceptionHandler h;
  EXPECT_EQ(show(requestNamedCameras(refusing, VtDArray<VtStr>{"b", "a"}, h)), "null");
  EXPECT_EQ(pvtest::messages(h),
            std::vector<std::string>{"The camera hosts are not configured for the requested cameras."});
}

}  // namespace
