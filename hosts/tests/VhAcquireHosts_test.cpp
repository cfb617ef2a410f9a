/*
 * Feeds acquire hosts text to the reader and compares the lists, warnings and errors that come
 * back, then checks the text written from the same lists. The host set under test takes its
 * environment and machine name from in-memory fakes, so results don't depend on the computer
 * running them. Errors land on the global exception handler, which outlives a single test; it is
 * therefore cleared around each test and again between reads whose messages are compared. The last
 * test goes through load() and save() with real files in a temporary folder.
 */
#include "hosts/VhAcquireHosts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtPath.h"

namespace {

struct FakeEnv : VtAbstractEnv {
  char* get(const char* name) override {
    auto it = values.find(name);
    // A name that was never set gives null, not an empty string. A found value is returned as a
    // strdup copy to which the fake keeps no pointer, so a later set() can't change it under the
    // caller.
    return it == values.end() ? nullptr : strdup(it->second.c_str());
  }
  void set(const char* name, const char* value) override { values[name] = value; }
  std::map<std::string, std::string> values;
};

struct TestHosts : VhAbstractAcquireHosts {
  VtAbstractEnv& environment() override { return env; }
  VtStr machineName() override { return name; }
  FakeEnv env;
  VtStr name = "here";
};

std::vector<std::string> list(const VhAcquireHostList& l) {
  std::vector<std::string> out;
  for (const VtStr& s : l.hosts) out.push_back(s.chars());
  return out;
}

class VhAcquireHostsFile : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  bool read(const std::string& text, std::string* warnings = nullptr) {
    std::istringstream in(text);
    std::ostringstream w;
    bool ok = hosts.read(in, w);
    if (warnings) *warnings = w.str();
    return ok;
  }
  TestHosts hosts;
};

TEST_F(VhAcquireHostsFile, PlainFiles) {
  struct Case {
    std::string text;
    bool ok;
    std::vector<std::string> hosts;
    int current;
    std::string message;
  } cases[] = {
      {"HOSTS {\n  alpha\n  beta\n}\nCURRENT: beta\n", true, {"alpha", "beta"}, 1, ""},
      {"HOSTS {\n  alpha\n  beta\n}\nCURRENT: gamma\n",
       false,
       {},
       -1,
       "The CURRENT host (gamma) does not exist in the HOSTS section."},
      {"HOSTS {\n  alpha\n}\n", false, {}, -1, "No CURRENT host is specified."},
      {"\n# nothing\n", false, {}, -1, "No HOSTS is specified."},
      {"hosts {\n  a b\tc\n}\nHOSTS {\n  d\n}\ncurrent: d\n", true, {"a", "b", "c", "d"}, 3, ""},
  };
  // One hosts object serves every case, so a failing read must also drop what the case before it
  // left: after alpha and beta were read, the second case expects an empty list and current -1.
  // The last case shows that tags ignore case and that a second HOSTS section appends, which puts
  // d at index 3.
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    EXPECT_EQ(read(c.text), c.ok) << c.text;
    EXPECT_EQ(list(hosts.defaultList), c.hosts) << c.text;
    EXPECT_EQ(hosts.defaultList.current, c.current) << c.text;
    EXPECT_EQ(pvtest::newestMessage(), c.message) << c.text;
  }
}

TEST_F(VhAcquireHostsFile, UnknownTagsWarnAndReadingGoesOn) {
  std::string warnings;
  // The two tags for the current host are not interchangeable. CURRENT_HOST is known inside an
  // ACQUIRE_HOSTS block and CURRENT outside one, so each draws a warning in the other's place.
  EXPECT_TRUE(
      read("HOSTS {\n  a\n}\nhostname: x\nCURRENT_HOST: a\nCURRENT: a\nACQUIRE_HOSTS {\n  HOSTNAME: m\n  "
           "HOSTS {\n    b\n  "
           "}\n  CURRENT: b\n  CURRENT_HOST: b\n}\n",
           &warnings));
  EXPECT_EQ(warnings,
            "Unknown tag in acquirehosts file: hostname\nUnknown tag in acquirehosts file: CURRENT_HOST\n"
            "Unknown tag in acquirehosts file: CURRENT\n");
  EXPECT_EQ(list(hosts.machines["m"]), std::vector<std::string>{"b"});
}

TEST_F(VhAcquireHostsFile, TaggedLayoutGoldenText) {
  hosts.env.set("ZENTU_ACQUIRE_HOSTS_NEW_FORMAT", "yes");
  hosts.addHost("alpha");
  hosts.addHost("beta");
  hosts.setCurrentHost("beta");
  std::ostringstream out;
  EXPECT_TRUE(hosts.write(out));
  EXPECT_EQ(
      out.str(),
      "Zentu Studios Acquire Hosts File\nv2.00\nHOSTS {\n  alpha\n  beta\n}\nCURRENT: beta\n"
      "ACQUIRE_HOSTS {\n  HOSTNAME: here\n  HOSTS {\n    alpha\n    beta\n  }\n  CURRENT_HOST: beta\n}\n");
  hosts.env.set("ZENTU_ACQUIRE_HOSTS_NEW_FORMAT", "no");
  std::ostringstream plain;
  EXPECT_TRUE(hosts.write(plain));
  EXPECT_EQ(plain.str(), "HOSTS {\n  alpha\n  beta\n}\nCURRENT: beta\n");
  // No current host: no line that would name one.
  hosts.setCurrentIndex(-1);
  std::ostringstream none;
  hosts.write(none);
  EXPECT_EQ(none.str(), "HOSTS {\n  alpha\n  beta\n}\n");
}

TEST_F(VhAcquireHostsFile, PerMachineListsRoundTrip) {
  ASSERT_TRUE(
      read("Zentu Studios Acquire Hosts File\nv2.00\nHOSTS {\n  top\n}\nCURRENT: top\n"
           "ACQUIRE_HOSTS {\n  HOSTNAME: here\n  HOSTS {\n    a\n    b\n  }\n  CURRENT_HOST: b\n}\n"
           "ACQUIRE_HOSTS {\n  HOSTNAME: there\n  HOSTS {\n    c\n  }\n  CURRENT_HOST: c\n}\n"));
  // The block whose HOSTNAME equals machineName() wins over the top-level list, so a and b are
  // seen here and top is not.
  EXPECT_EQ(list(hosts.hostList()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(hosts.currentHost(), "b");
  std::ostringstream out;
  ASSERT_TRUE(hosts.write(out));
  TestHosts back;
  std::istringstream in(out.str());
  std::ostringstream w;
  ASSERT_TRUE(back.read(in, w)) << out.str();
  // This test sets no format variable, so having read blocks must be enough for write() to put
  // them out again, including the one for the machine that is not this one.
  EXPECT_EQ(back.machines, hosts.machines);
  EXPECT_EQ(w.str(), "");
}

TEST_F(VhAcquireHostsFile, BlockErrors) {
  EXPECT_FALSE(
      read("HOSTS {\n  a\n}\nCURRENT: a\nACQUIRE_HOSTS {\n  HOSTS {\n    b\n  }\n  CURRENT_HOST: b\n}\n"));
  EXPECT_EQ(pvtest::newestMessage(), "No HOSTNAME specified in ACQUIRE_HOSTS section.");
  // The top-level list was complete before the block failed; a failed read must not leave it
  // behind.
  EXPECT_TRUE(hosts.defaultList.hosts.isEmpty());
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(read("ACQUIRE_HOSTS {\n  HOSTNAME: m\n  HOSTS {\n    b\n  }\n  CURRENT_HOST: x\n}\n"));
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Error reading ACQUIRE_HOSTS section.",
                                      "The CURRENT_HOST (x) does not exist in the HOSTS section."}));
  VtGlobalExceptionHandler().clear();
  // The body alone would be a good plain file, so it is the version line that makes this fail.
  EXPECT_FALSE(read("Zentu Studios Acquire Hosts File\nv3.00\nHOSTS {\n  a\n}\nCURRENT: a\n"));
  // A continued HOSTNAME line would bring a line break into the name.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(
      read("ACQUIRE_HOSTS {\n  HOSTNAME: a\\\nb\r\r\n:c\n  HOSTS {\n    b\n  }\n  CURRENT_HOST: b\n}\n"));
  const std::vector<std::string> m = pvtest::messages();
  // The text is looked for anywhere in the chain, since a block error is accompanied by a general
  // one, as above.
  EXPECT_NE(std::find(m.begin(), m.end(), "Invalid HOSTNAME in ACQUIRE_HOSTS section."), m.end())
      << pvtest::newestMessage();
}

TEST_F(VhAcquireHostsFile, CurrentHostLookups) {
  hosts.setHosts(VtArray<VtStr>{"a", "b"});
  hosts.setCurrentHost("missing");
  // After a name that isn't in the list the index is 0, the first host, and not the -1 that stands
  // for no current host.
  EXPECT_EQ(hosts.currentIndex(), 0);
  int i = -1;
  EXPECT_TRUE(hosts.findHost("b", &i));
  EXPECT_EQ(i, 1);
  // Host names are compared with case, unlike the tags of the file.
  EXPECT_FALSE(hosts.findHost("B", &i));
}

TEST_F(VhAcquireHostsFile, LoadAndSaveInTheConfigFolder) {
  pvtest::TempDir dir;
  const std::string config = dir.file("cfg/deeper") + "/";
  pvtest::ScopedEnv env("Z_CONFIG_DIR", config.c_str());
  EXPECT_FALSE(hosts.load());  // no file yet, but the folder is made
  EXPECT_TRUE(VtIsDirectory(config.c_str()));
  hosts.addHost("alpha");
  hosts.setCurrentHost("alpha");
  // An error already waiting in the global handler must not be mistaken for a failure of the save,
  // nor of the load below.
  VtReportError("older");
  ASSERT_TRUE(hosts.save()) << pvtest::newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(config + "acquirehosts.dat"), "HOSTS {\n  alpha\n}\nCURRENT: alpha\n");
  TestHosts back;
  VtReportError("older");
  ASSERT_TRUE(back.load()) << pvtest::newestMessage();
  EXPECT_EQ(back.currentHost(), "alpha");
  // A save that cannot finish keeps the old file.
  chmod(config.c_str(), 0500);
  // Root can write whatever the mode bits say, so the failing save is tried for other users.
  if (access((config + "probe").c_str(), F_OK) != 0 && getuid() != 0) {
    hosts.addHost("beta");
    EXPECT_FALSE(hosts.save());
    EXPECT_EQ(pvtest::TempDir::read(config + "acquirehosts.dat"), "HOSTS {\n  alpha\n}\nCURRENT: alpha\n");
  }
  // Entries can be removed only from a writable folder, so the mode goes back before dir leaves
  // scope.
  chmod(config.c_str(), 0700);
}

}  // namespace
