// pendravine-batch as a user runs it, without a display: its command line,
// what it links, many takes with one job and with eight, a take that
// fails among good ones, and Ctrl-C in the middle.
#include "road/Batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "road/tests/BatchRun.h"
#include "setup/PendravineProject.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

using pvtest::TempDir;

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// The summary without its header (the command line, the host, the times)
// and its times, which differ from run to run.
std::string withoutTimes(const std::string& json) {
  const size_t takes = json.find("\"takes\":");
  return std::regex_replace(takes == std::string::npos ? json : json.substr(takes),
                            std::regex("\"(seconds|jobs|peakKiB|trackingWorkers)\":[-+0-9.eE]+"), "\"$1\":_");
}

TEST(BatchCommandLine, WrongLinesAreRefusedWithTheirReason) {
  const std::string range = "--range needs FIRST-LAST, two whole numbers, FIRST not after LAST.";
  const std::string jobs = "--jobs needs a whole number of at least 1.";
  struct Case {
    std::vector<const char*> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{}, "No project to process."},
      {{"--steps", "generate,fly", "a.pvp"}, "Unknown step 'fly'."},
      {{"--steps", "", "a.pvp"}, "--steps needs at least one step."},
      {{"--range", "9-3", "a.pvp"}, range},
      {{"--range", "1", "a.pvp"}, range},
      {{"--range", "x-4", "a.pvp"}, range},
      {{"--range", "4-x", "a.pvp"}, range},
      {{"--range", "-4-", "a.pvp"}, range},  // no LAST is not frame 0
      {{"--range", "-3", "a.pvp"}, range},
      {{"--range", "1-2147483648", "a.pvp"}, range},
      {{"--jobs", "0", "a.pvp"}, jobs},
      {{"--jobs", "2x", "a.pvp"}, jobs},
      {{"--jobs", "", "a.pvp"}, jobs},
      {{"a.pvp", "--out"}, "--out needs a value."},
      {{"a.pvp", "--range"}, "--range needs a value."},
      {{"--colour", "a.pvp"}, "Unknown option '--colour'."},
      {{"a.pvp", "-j"}, "-j needs a value."},
      {{"-j0", "a.pvp"}, "-j needs a whole number of at least 1."},
      {{"--jobs=", "a.pvp"}, "--jobs needs a whole number of at least 1."},
      {{"--resume=yes", "a.pvp"}, "--resume takes no value."},
      {{"--jobs", "2"}, "No project to process."},
      {{"--fill", "spline:10,cubic", "a.pvp"},
       "Unknown fill method 'cubic': spline[:FRAMES], rigid or solve."},
      {{"--fill", "spline:0", "a.pvp"},
       "A spline's longest gap is 1 to 100000 frames, as in spline:10; 'spline:0' is not."},
      {{"--filter", "-6", "a.pvp"}, "The filter's cut-off is a number of Hz above 0, as in 6; '-6' is not."},
      {{"a.pvp", "--filter"}, "--filter needs a value."},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"pendravine-batch"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    BatchOptions options;
    std::string error;
    EXPECT_EQ(parseBatchCommandLine(int(argv.size()), argv.data(), options, error), 2) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
  // Ranges that are taken, one frame long among them.
  const struct {
    const char* text;
    int first, last;
  } ranges[] = {{"5-5", 5, 5}, {"0-0", 0, 0}, {"-5--3", -5, -3}, {"-2-40", -2, 40}, {"1-2147483647", 1, 2147483647}};
  for (const auto& r : ranges) {
    const char* argv[] = {"pendravine-batch", "--range", r.text, "a.pvp"};
    BatchOptions options;
    std::string error;
    ASSERT_EQ(parseBatchCommandLine(4, argv, options, error), 0) << r.text << ": " << error;
    EXPECT_TRUE(options.hasRange);
    EXPECT_EQ(options.first, r.first) << r.text;
    EXPECT_EQ(options.last, r.last) << r.text;
  }
  // What a good line gives.
  const char* good[] = {"pendravine-batch", "--steps", "generate,save", "--range", "-2-40",
                        "--jobs",           "3",       "--out",         "o",       "--summary",
                        "s.json",           "a.pvp",   "b.pvp"};
  BatchOptions options;
  std::string error;
  ASSERT_EQ(parseBatchCommandLine(13, good, options, error), 0) << error;
  EXPECT_EQ(options.steps, (std::vector<std::string>{"generate", "save"}));
  EXPECT_TRUE(options.hasRange);
  EXPECT_EQ(options.first, -2);
  EXPECT_EQ(options.last, 40);
  EXPECT_EQ(options.jobs, 3);
  EXPECT_EQ(options.outDir, "o");
  EXPECT_EQ(options.summaryPath, "s.json");
  EXPECT_EQ(options.projects, (std::vector<std::string>{"a.pvp", "b.pvp"}));
}

// A value after '=' or glued to -j, and "--" before projects that look
// like options.
TEST(BatchCommandLine, ValuesMayFollowTheirOptionsAndDashDashEndsThem) {
  struct Case {
    std::vector<const char*> args;
    int jobs;
    std::vector<std::string> projects;
  };
  const std::vector<Case> cases = {
      {{"--jobs=8", "a.pvp"}, 8, {"a.pvp"}},
      {{"-j", "8", "a.pvp"}, 8, {"a.pvp"}},
      {{"-j8", "a.pvp"}, 8, {"a.pvp"}},
      {{"-j", "2", "--", "-odd.pvp", "--jobs"}, 2, {"-odd.pvp", "--jobs"}},
      {{"a.pvp", "--", "--", "b.pvp"}, 0, {"a.pvp", "--", "b.pvp"}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"pendravine-batch"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    BatchOptions options;
    std::string error;
    ASSERT_EQ(parseBatchCommandLine(int(argv.size()), argv.data(), options, error), 0) << error;
    EXPECT_EQ(options.jobs, c.jobs) << c.args[0];
    EXPECT_EQ(options.projects, c.projects) << c.args[0];
  }
  const char* flags[] = {"pendravine-batch", "--resume",     "--check", "--log-dir=logs",
                         "--out=o",          "--steps=save", "a.pvp"};
  BatchOptions options;
  std::string error;
  ASSERT_EQ(parseBatchCommandLine(7, flags, options, error), 0) << error;
  EXPECT_TRUE(options.resume);
  EXPECT_TRUE(options.check);
  EXPECT_EQ(options.logDir, "logs");
  EXPECT_EQ(options.outDir, "o");
  EXPECT_EQ(options.steps, (std::vector<std::string>{"save"}));
}

TEST(BatchCommandLine, TheProgramAnswersHelpAndAWrongLineWithTheirStatuses) {
  TempDir dir;
  std::string output;
  EXPECT_EQ(pvtest::runBatch({"--help"}, dir, output), 0);
  for (const BatchStep& s : batchSteps()) {
    EXPECT_NE(output.find(std::string("  ") + s.name + " "), std::string::npos) << s.name << "\n" << output;
    const std::string needs(s.needs);
    EXPECT_NE(output.find(needs.substr(0, needs.find(' ', 12))), std::string::npos) << s.name;
  }
  EXPECT_EQ(pvtest::runBatch({"--jobs", "none", "a.pvp"}, dir, output), 2);
  EXPECT_NE(output.find("Usage: pendravine-batch"), std::string::npos) << output;
  EXPECT_EQ(pvtest::runBatch({"--version"}, dir, output), 0);
  EXPECT_EQ(output, std::string("pendravine-batch ") + batchVersion() + "\n");
  EXPECT_TRUE(std::regex_match(batchVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << batchVersion();
}

TEST(BatchTakeNames, TakesOfOneNameAreToldApartByTheirFolders) {
  EXPECT_EQ(batchTakeNames({"/d/walk.pvp", "/d/run.pvp"}), (std::vector<std::string>{"walk", "run"}));
  EXPECT_EQ(batchTakeNames({"/d/t1/sample.pvp", "/d/t2/sample.pvp", "/d/jump.pvp"}),
            (std::vector<std::string>{"t1_sample", "t2_sample", "jump"}));
  // Folders of one name: as many more as it takes.
  EXPECT_EQ(batchTakeNames({"/day/c/x/sample.pvp", "/day/d/x/sample.pvp", "/day/e/y/sample.pvp"}),
            (std::vector<std::string>{"c_x_sample", "d_x_sample", "y_sample"}));
  // A name made of folders that another project has as its own, with no
  // folder left to tell them apart: a number.
  EXPECT_EQ(batchTakeNames({"/a/x/sample.pvp", "/b/x/sample.pvp", "/a/x_sample.pvp"}),
            (std::vector<std::string>{"a_x_sample", "b_x_sample", "a_x_sample_2"}));
}

// The program itself needs no X, Xt, Motif or GL library (ImageMagick's
// and FFmpeg's own builds bring libX11 in beneath it, never a toolkit or
// GL), and holds nothing of the drawing, scene, graphics or widget
// libraries: no GL name is called or defined in it, no class of theirs is
// in it, so that none of their archives was linked in.
TEST(BatchProgram, LinksNoToolkitOrGLLibrary) {
  const std::string needed = commandOutput("readelf -d " PV_BATCH_EXE);
  ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
  EXPECT_FALSE(std::regex_search(needed, std::regex(R"(\[lib(X11|Xt|Xm|Xmu|Xpm|GL|GLU|GLw|GLX|OpenGL)\.)")))
      << needed;
  const std::string loaded = commandOutput("ldd " PV_BATCH_EXE);
  ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
  EXPECT_FALSE(std::regex_search(loaded, std::regex(R"(lib(Xt|Xm|Xmu|GL|GLU|GLw|GLX|OpenGL)\.so)")))
      << loaded;

  // Every symbol, defined or not, demangled, one a line: "name type".
  const std::string symbols = commandOutput("nm -C --format=posix " PV_BATCH_EXE " 2>&1");
  ASSERT_NE(symbols.find("VagAnim::"), std::string::npos) << "no symbols read";
  const struct {
    const char* what;
    const char* pattern;
  } kForeign[] = {
      {"a GL, GLU or GLX function", R"((^|\n)(gl|glu|glX)[A-Z]\w* )"},
      {"an X, Xt or Motif function", R"((^|\n)(X|Xt|Xm)[A-Z]\w* [UTtW])"},
      {"the drawing library (the scene, the animations' GL drawer)", R"(\b(VagScene|VagGLDrawer)::)"},
      {"the graphics library (drawing areas, the textures' GL drawer)",
       R"(\b(VgDrawingArea|VgTextureGLDrawer|OverlayDrawer)::)"},
      {"the widget kit", R"((^|\n)Vw\w+::)"},
  };
  for (const auto& k : kForeign) {
    std::smatch m;
    const bool found = std::regex_search(symbols, m, std::regex(k.pattern));
    EXPECT_FALSE(found) << k.what << ": " << (found ? m.str() : std::string());
  }
}

class BatchTakes : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  // The ten takes, their project files as written.
  void writeTakes() {
    for (size_t i = 0; i < pvtest::tenSampleTakes().size(); ++i) {
      const std::string p = pvtest::writeSampleTake(dir.path(), i);
      ASSERT_FALSE(p.empty()) << "take " << i + 1 << ": " << VtGlobalExceptionHandler().toStr().chars();
      projects.push_back(p);
      pristine.push_back(TempDir::read(p));
    }
  }
  std::vector<std::string> args(const std::vector<std::string>& options) const {
    std::vector<std::string> a = options;
    a.insert(a.end(), projects.begin(), projects.end());
    return a;
  }
  std::vector<std::string> projectBytes() const {
    std::vector<std::string> out;
    for (const std::string& p : projects) out.push_back(TempDir::read(p));
    return out;
  }
  void restore() {
    for (size_t i = 0; i < projects.size(); ++i)
      ASSERT_FALSE(dir.write(projects[i].substr(dir.path().size() + 1), pristine[i]).empty());
  }

  TempDir dir;
  std::vector<std::string> projects;
  std::vector<std::string> pristine;
};

TEST_F(BatchTakes, TenTakesGiveTheSameOutputsWithOneJobAndWithEight) {
  ASSERT_NO_FATAL_FAILURE(writeTakes());
  std::string output;
  ASSERT_EQ(pvtest::runBatch(args({"--jobs", "1", "--summary", dir.file("one.json")}), dir, output), 0)
      << output;
  const std::vector<std::string> one = projectBytes();
  ASSERT_NO_FATAL_FAILURE(restore());
  ASSERT_EQ(pvtest::runBatch(args({"--jobs", "8", "--summary", dir.file("eight.json")}), dir, output), 0)
      << output;
  const std::vector<std::string> eight = projectBytes();
  for (size_t i = 0; i < projects.size(); ++i) {
    EXPECT_NE(one[i], pristine[i]) << projects[i] << " was not saved";
    EXPECT_EQ(one[i], eight[i]) << projects[i];
    // What the save wrote reads back with the take's raw data, ids and motion.
    PendravineProject saved;
    ASSERT_TRUE(saved.readFile(projects[i].c_str())) << projects[i];
    ASSERT_EQ(saved.cameraSets.size(), 1u);
    EXPECT_FALSE(saved.cameraSets[0].rawData.contents.isNull());
    EXPECT_FALSE(saved.cameraSets[0].globIds.contents.isNull());
    EXPECT_FALSE(saved.motion.contents.isNull());
  }
  const std::string summaryOne = TempDir::read(dir.file("one.json"));
  const std::string summaryEight = TempDir::read(dir.file("eight.json"));
  EXPECT_EQ(withoutTimes(summaryOne), withoutTimes(summaryEight));
  // Every frame of every take solved, and the globs of every camera-frame.
  for (size_t i = 0; i < projects.size(); ++i) {
    const pvtest::SampleTake& t = pvtest::tenSampleTakes()[i];
    const std::string solved = "\"step\":\"analyze\",\"ok\":true,\"frames\":" + std::to_string(t.frames) +
                               ",\"seconds\":_,\"globs\":0,\"ids\":0,\"solved\":" + std::to_string(t.frames);
    EXPECT_NE(withoutTimes(summaryOne).find(solved), std::string::npos) << solved << "\n" << summaryOne;
  }
  EXPECT_NE(output.find("10 takes: 10 done, 0 failed"), std::string::npos) << output;
  // Eight jobs ran takes at the same time and one job never did: takes one
  // after another last no longer together than the run, takes side by side
  // longer (whatever the load of the machine).
  const auto takeSecondsOver = [](const std::string& json) {
    double takes = 0;
    const std::regex take("\"seconds\":([-+0-9.eE]+),\"peakKiB\"");
    for (std::sregex_iterator i(json.begin(), json.end(), take), end; i != end; ++i) takes += std::stod((*i)[1]);
    std::smatch total;
    if (!std::regex_search(json, total, std::regex("\"jobs\":\\d+,\"seconds\":([-+0-9.eE]+)\\}"))) return -1.0;
    return takes / std::stod(total[1]);
  };
  EXPECT_GT(takeSecondsOver(summaryEight), 1.0) << summaryEight;
  const double oneJob = takeSecondsOver(summaryOne);
  EXPECT_GT(oneJob, 0.0) << summaryOne;
  EXPECT_LE(oneJob, 1.0) << summaryOne;
  // The memory the default number of jobs is bounded by is never less than
  // what a take's job took (AddressSanitizer's shadow and quarantine make a
  // job several times larger: not what the estimate is for).
#if !defined(__SANITIZE_ADDRESS__)
  const std::regex peak("\"peakKiB\":(\\d+)");
  size_t take = 0;
  for (std::sregex_iterator i(summaryOne.begin(), summaryOne.end(), peak), end; i != end; ++i, ++take) {
    ASSERT_LT(take, projects.size());
    const uint64_t used = std::stoull((*i)[1].str()) * 1024;
    EXPECT_GT(used, 0u);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const uint64_t estimate = estimateBatchJobBytes(projects[take]);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_GE(estimate, used) << projects[take];
    EXPECT_LT(estimate, used * 4) << projects[take];
  }
  EXPECT_EQ(take, projects.size());
#endif
}

TEST_F(BatchTakes, ATakeWithoutImagesFailsWithItsMessageWhileTheOthersSucceed) {
  ASSERT_NO_FATAL_FAILURE(writeTakes());
  ASSERT_EQ(remove(dir.file("take4/cam1.chn").c_str()), 0);
  std::string output;
  ASSERT_EQ(pvtest::runBatch(args({"--jobs", "4", "--summary", dir.file("s.json")}), dir, output), 1)
      << output;
  EXPECT_NE(output.find("take4_sample: FAILED"), std::string::npos) << output;
  EXPECT_TRUE(std::regex_search(output, std::regex("take4_sample: generate: ERROR: [^\n]*cam1")));
  EXPECT_NE(output.find("10 takes: 9 done, 1 failed"), std::string::npos) << output;
  for (size_t i = 0; i < projects.size(); ++i) {
    if (i == 3) {
      // Nothing of the failed take is saved.
      EXPECT_EQ(TempDir::read(projects[i]), pristine[i]);
      continue;
    }
    EXPECT_NE(TempDir::read(projects[i]), pristine[i]) << projects[i];
    EXPECT_NE(output.find("take" + std::to_string(i + 1) + "_sample: done"), std::string::npos) << output;
  }
  const std::string summary = TempDir::read(dir.file("s.json"));
  EXPECT_NE(summary.find("\"name\":\"take4_sample\",\"ok\":false"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"done\":9,\"failed\":1"), std::string::npos) << summary;
}

// Ctrl-C reaches the program's whole process group; each take stops after
// its frame and nothing is saved half-done: every project file is as it
// was, or as its completed save wrote it, and no temporary file is left.
TEST_F(BatchTakes, StopInTheMiddleLeavesEveryProjectAsItWasOrAsItsSaveWroteIt) {
  SampleSettings s;
  s.frames = 150;
  for (int i = 0; i < 6; ++i) {
    const std::string folder = dir.file("long" + std::to_string(i + 1));
    ASSERT_TRUE(writeSampleProject(folder.c_str(), s));
    projects.push_back(folder + "/" + kSampleProjectFile);
    pristine.push_back(TempDir::read(projects.back()));
  }
  std::vector<std::set<std::string>> before;
  for (const std::string& p : projects) before.push_back(filesIn(p.substr(0, p.rfind('/'))));
  const pvtest::BatchProcess batch = pvtest::startBatch(args({"--jobs", "2"}), dir.file("out.txt"));
  ASSERT_GT(batch.pid, 0);
  // Once the first step of a take is done, the others are still going.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * pvtest::waitMs());
  while (TempDir::read(dir.file("out.txt")).find(": generate: done") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(kill(-batch.pid, SIGINT), 0);
  EXPECT_EQ(pvtest::waitBatch(batch), 130);
  const std::string output = TempDir::read(dir.file("out.txt"));
  EXPECT_NE(output.find("stopped"), std::string::npos) << output;
  int untouched = 0;
  for (size_t i = 0; i < projects.size(); ++i) {
    EXPECT_EQ(filesIn(projects[i].substr(0, projects[i].rfind('/'))), before[i]) << projects[i];
    const std::string now = TempDir::read(projects[i]);
    if (now == pristine[i]) {
      ++untouched;
      continue;
    }
    PendravineProject saved;
    EXPECT_TRUE(saved.readFile(projects[i].c_str())) << projects[i];
    ASSERT_EQ(saved.cameraSets.size(), 1u);
    EXPECT_FALSE(saved.motion.contents.isNull()) << projects[i];
  }
  EXPECT_GT(untouched, 0) << output;
}

}  // namespace

namespace {

// --range limits every step to the frames the take has of it; a range
// outside the take fails the take, saying so.
TEST(BatchRange, TheStepsWorkOnTheTakesFramesOfTheRange) {
  TempDir dir;
  const std::string project = pvtest::writeSampleTake(dir.path(), 0);  // 12 frames
  ASSERT_FALSE(project.empty());
  struct Case {
    const char* range;
    int status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"3-8", 0, "\"step\":\"generate\",\"ok\":true,\"frames\":6,"},
      {"-5-2", 0, "\"step\":\"generate\",\"ok\":true,\"frames\":2,"},
      {"5-5", 0, "\"step\":\"generate\",\"ok\":true,\"frames\":1,"},
      {"40-50", 1, "ERROR: The range holds no frame of the take."},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(pvtest::runBatch(
                  {"--steps", "generate", "--range", c.range, "--summary", dir.file("s.json"), project}, dir,
                  output),
              c.status)
        << c.range << "\n"
        << output;
    EXPECT_NE(TempDir::read(dir.file("s.json")).find(c.said), std::string::npos)
        << c.range << "\n"
        << TempDir::read(dir.file("s.json"));
  }
}

}  // namespace

namespace {

// The summary is written whole to a temporary in its own folder and
// renamed over its place: inotify on that folder sees the temporary made
// there and renamed to the summary's name, and nothing written under that
// name. (A temporary in any other folder reaches the summary's folder only
// as a rename from outside it.)
TEST(BatchSummary, IsWrittenToATemporaryInItsOwnFolderAndRenamed) {
  TempDir dir;
  const std::string project = pvtest::writeSampleTake(dir.path(), 0);
  ASSERT_FALSE(project.empty());
  const std::string folder = dir.file("summaries");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "over an old summary" : "a new summary");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    std::string output;
    ASSERT_EQ(pvtest::runBatch({"--steps", "generate", "--summary", folder + "/s.json", project}, dir, output), 0)
        << output;
    std::vector<std::string> created, written, movedFrom, movedTo;
    std::vector<uint32_t> fromCookies, toCookies;
    alignas(inotify_event) char buf[1 << 16];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
      for (char* at = buf; at < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        const std::string name = e->len ? e->name : "";
        if (e->mask & IN_CREATE) created.push_back(name);
        if (e->mask & IN_CLOSE_WRITE) written.push_back(name);
        if (e->mask & IN_MOVED_FROM) {
          movedFrom.push_back(name);
          fromCookies.push_back(e->cookie);
        }
        if (e->mask & IN_MOVED_TO) {
          movedTo.push_back(name);
          toCookies.push_back(e->cookie);
        }
        at += sizeof(inotify_event) + e->len;
      }
    }
    close(watch);
    ASSERT_EQ(movedTo, std::vector<std::string>{"s.json"});
    ASSERT_EQ(movedFrom.size(), 1u) << "the summary was renamed from another folder";
    EXPECT_EQ(fromCookies, toCookies);
    // The check before the first take tries a temporary of its own there
    // too: every file made or written is a temporary of the summary's.
    EXPECT_NE(std::find(created.begin(), created.end(), movedFrom[0]), created.end());
    EXPECT_NE(std::find(written.begin(), written.end(), movedFrom[0]), written.end());
    for (const std::string& name : created) EXPECT_EQ(name.rfind(".s.json.", 0), 0u) << name;
    for (const std::string& name : written) EXPECT_EQ(name.rfind(".s.json.", 0), 0u) << name;
    EXPECT_NE(TempDir::read(folder + "/s.json").find("\"takes\":["), std::string::npos);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"s.json"});
  }
}

// A small take of its own in folder: its project's path.
std::string writeTake(const std::string& folder, int frames = 12, int cameras = 2, int width = 160,
                      int height = 120) {
  SampleSettings s;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  if (!writeSampleProject(folder.c_str(), s)) return std::string();
  return folder + "/" + kSampleProjectFile;
}

bool waitFor(const std::function<bool()>& condition, int seconds = 120) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The files whose names start with '.' (the hidden temporaries and records).
std::set<std::string> hiddenFilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] == '.' && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
        names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// A project given twice, by one path or by two, is refused before anything
// runs: two jobs would write one project and one set of exports at once.
TEST(BatchBeforeTheWork, TheSameProjectTwiceIsRefusedBeforeAnythingRuns) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  const std::string pristine = TempDir::read(project);
  struct Case {
    std::vector<std::string> projects;
    const char* said;
  };
  // A hard link is the same file by another name.
  ASSERT_EQ(link(project.c_str(), dir.file("hard.pvp").c_str()), 0);
  const std::vector<Case> cases = {
      {{project, project}, "is given twice"},
      {{project, dir.file("x/../x/") + kSampleProjectFile}, "are the same file"},
      {{project, dir.file("hard.pvp")}, "are the same file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--steps", "generate,save"};
    args.insert(args.end(), c.projects.begin(), c.projects.end());
    std::string output;
    EXPECT_EQ(pvtest::runBatch(args, dir, output), 2) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_EQ(output.find("generate"), std::string::npos) << output;
    EXPECT_EQ(TempDir::read(project), pristine);
  }
}

// Folders, logs and the summary that cannot be written are found before
// the first take, with exit 2 and the reason, and nothing is run.
TEST(BatchBeforeTheWork, OutputsThatCannotBeWrittenStopTheRunBeforeTheFirstTake) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  const std::string pristine = TempDir::read(project);
  const std::string plain = dir.write("plain", "a file, not a folder");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo.json").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> options;
    const char* said;
  };
  const std::vector<Case> cases = {
      {{"--out", plain + "/exports"}, "for the exports cannot be made"},
      {{"--log-dir", plain + "/logs"}, "for the logs cannot be made"},
      {{"--summary", dir.file("missing/day.json")}, "The summary"},
      {{"--summary", dir.file("folder")}, "The summary"},
      {{"--summary", dir.file("fifo.json")}, "The summary"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--steps", "generate,save", project});
    std::string output;
    EXPECT_EQ(pvtest::runBatch(args, dir, output), 2) << c.options[1] << "\n" << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_NE(output.find("Nothing was run."), std::string::npos) << output;
    EXPECT_EQ(output.find("sample: generate"), std::string::npos) << output;
    EXPECT_EQ(TempDir::read(project), pristine) << c.options[1];
  }
}

// The summary is saved as a project is: through a link to the file it
// names (the link stays), never through a link planted where a fixed
// temporary name used to be.
TEST(BatchSummary, IsSavedThroughItsLinkAndNotThroughAPlantedTemporary) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  const std::string victim = dir.write("victim.txt", "keep me");
  ASSERT_EQ(symlink(victim.c_str(), dir.file("day.json.tmp").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("kept").c_str(), 0755), 0);
  ASSERT_EQ(symlink("kept/real.json", dir.file("linked.json").c_str()), 0);
  for (const char* summary : {"day.json", "linked.json"}) {
    std::string output;
    ASSERT_EQ(pvtest::runBatch({"--steps", "generate", "--summary", dir.file(summary), project}, dir, output),
              0)
        << output;
  }
  EXPECT_EQ(TempDir::read(victim), "keep me");
  EXPECT_NE(TempDir::read(dir.file("day.json")).find("\"done\":1"), std::string::npos);
  struct stat st;
  ASSERT_EQ(lstat(dir.file("linked.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(TempDir::read(dir.file("kept/real.json")).find("\"done\":1"), std::string::npos);
  EXPECT_EQ(hiddenFilesIn(dir.path()), std::set<std::string>{});
}

// Two takes whose folder and file names match export to files of their
// own.
TEST(BatchNames, TakesWhoseFolderAndNameMatchExportToFilesOfTheirOwn) {
  TempDir dir;
  const std::string c = writeTake(dir.file("c/x")), d = writeTake(dir.file("d/x"), 10);
  ASSERT_FALSE(c.empty());
  ASSERT_FALSE(d.empty());
  std::string output;
  ASSERT_EQ(pvtest::runBatch(
                {"--steps", "generate,id-from-motion,auto-id,export-c3d", "--out", dir.file("out"), c, d},
                dir, output),
            0)
      << output;
  EXPECT_EQ(filesIn(dir.file("out")), (std::set<std::string>{"c_x_sample.c3d", "d_x_sample.c3d"})) << output;
  EXPECT_NE(TempDir::read(dir.file("out/c_x_sample.c3d")), TempDir::read(dir.file("out/d_x_sample.c3d")));
}

// The summary's header says what ran where and when; each analysed step
// lists its frames that failed or stand out.
TEST(BatchSummary, HeaderAndFramesThatStandOut) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"-j", "1", "--summary", dir.file("s.json"), "--", project}, dir, output), 0)
      << output;
  const std::string summary = TempDir::read(dir.file("s.json"));
  EXPECT_NE(summary.find(std::string("\"version\":\"") + batchVersion() + "\""), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\"commandLine\":[\"" PV_BATCH_EXE "\",\"-j\",\"1\",\"--summary\",\"" +
                         dir.file("s.json") + "\",\"--\",\"" + project + "\"]"),
            std::string::npos)
      << summary;
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  EXPECT_NE(summary.find(std::string("\"host\":\"") + host + "\""), std::string::npos) << summary;
  const std::regex times("\"started\":\"(\\d{4}-\\d\\d-\\d\\dT[0-9:]{8}[-+]\\d{4})\",\"ended\":\"([^\"]+)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(summary, m, times)) << summary;
  EXPECT_LE(m[1].str(), m[2].str());
  EXPECT_NE(summary.find("\"step\":\"analyze\",\"ok\":true"), std::string::npos);
  EXPECT_NE(summary.find("\"outliers\":["), std::string::npos);

  // Which frames stand out: a failed one always, and those above the mean
  // plus three standard deviations of the solved ones.
  struct Case {
    std::vector<std::pair<int, double>> errors;
    std::vector<std::pair<int, double>> outliers;
  };
  std::vector<std::pair<int, double>> flat, spike;
  for (int f = 1; f <= 20; ++f) {
    flat.emplace_back(f, 0.01 + 0.001 * (f % 3));
    spike.emplace_back(f, f == 7 ? 0.5 : 0.01 + 0.001 * (f % 3));
  }
  std::vector<std::pair<int, double>> failed = flat;
  failed[3].second = -1;
  const std::vector<Case> cases = {
      {flat, {}}, {spike, {{7, 0.5}}}, {failed, {{4, -1.0}}}, {{{1, -1.0}}, {{1, -1.0}}}, {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(analysisOutliers(c.errors), c.outliers) << c.errors.size();
}

}  // namespace

namespace {

std::vector<char*> argvOf(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(&s[0]);
  out.push_back(nullptr);
  return out;
}

// Outside a terminal (a pipe, a log file, a Slurm .out file) each step's
// line goes out as the step ends, not when the take ends, and a long step
// says how far it is on the way.
TEST(BatchProgress, EachStepsLineReachesALogOrAPipeWhenTheStepEnds) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"), 300, 4);
  ASSERT_FALSE(project.empty());
  const std::string pristine = TempDir::read(project);
  // On one thread its tracking lasts long enough to report on the way.
  pvtest::ScopedEnv oneThread("PV_BATCH_TAKE_THREADS", "1");
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  for (const char* into : {"out.txt", "pipe"}) {
    ASSERT_FALSE(dir.write("x/sample.pvp", pristine).empty());
    // What the program wrote so far, as its reader sees it.
    std::mutex mutex;
    std::string seen;
    std::thread reader;
    const bool pipe = strcmp(into, "pipe") == 0;
    if (pipe)
      reader = std::thread([&] {
        const int fd = open(dir.file("pipe").c_str(), O_RDONLY);
        char buf[4096];
        for (ssize_t n; fd >= 0 && ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR));)
          if (n > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.append(buf, size_t(n));
          }
        if (fd >= 0) close(fd);
      });
    const auto output = [&] {
      if (!pipe) return TempDir::read(dir.file(into));
      std::lock_guard<std::mutex> lock(mutex);
      return seen;
    };
    const pvtest::BatchProcess batch =
        pvtest::startBatch({"--steps", "generate,id-from-motion,auto-id,track", project}, dir.file(into));
    if (batch.pid <= 0) {
      // The reader waits for a writer: this one ends it.
      if (pipe) close(open(dir.file("pipe").c_str(), O_WRONLY));
      if (reader.joinable()) reader.join();
      FAIL() << "pendravine-batch did not start";
    }
    std::string atGenerate;
    EXPECT_TRUE(waitFor([&] {
      atGenerate = output();
      return atGenerate.find("sample: generate: done") != std::string::npos;
    })) << into;
    EXPECT_EQ(atGenerate.find("sample: done in"), std::string::npos)
        << into << ": the step's line came with the take's end\n"
        << atGenerate;
    EXPECT_EQ(pvtest::waitBatch(batch), 0) << into;
    if (reader.joinable()) reader.join();
    const std::string all = output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(all, m, std::regex("sample: track: done, \\d+ frames, ([0-9.]+) s")))
        << all;
    // A step that took a while said how far it was, a tenth at a time.
    if (std::stod(m[1].str()) >= 1.0) {
      EXPECT_TRUE(std::regex_search(all, std::regex("sample: track: \\d+%, \\d+ of \\d+"))) << all;
    }
  }
}

// On a terminal the lines redrawn in place fit its width: a wider line
// wraps, and each redraw would leave its rows behind.
TEST(BatchProgress, RedrawnLinesFitAnEightyColumnTerminal) {
  TempDir dir;
  std::vector<std::string> args = {PV_BATCH_EXE, "--jobs", "3", "--steps",
                                   "generate,id-from-motion,auto-id,track"};
  const int frames[] = {40, 20, 60};
  for (int i = 0; i < 3; ++i) {
    args.push_back(writeTake(dir.file("a_rather_long_folder_name_" + std::to_string(i)), frames[i], 4));
    ASSERT_FALSE(args.back().empty());
  }
  std::vector<std::string> env = pvtest::environmentWithoutDisplay();
  std::vector<char*> argv = argvOf(args), envp = argvOf(env);
  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 24;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::string screen;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) screen.append(buf, size_t(n));
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  // Each line as the terminal shows it: without its control sequences.
  const std::string shown = std::regex_replace(screen, std::regex("\x1b\\[[0-9;]*[A-Za-z]|\r"), "");
  std::istringstream lines(shown);
  int live = 0;
  for (std::string line; std::getline(lines, line);) {
    // A take's messages (a tracking stop's warning, say) scroll above the
    // redrawn block and may wrap; only the redrawn lines must fit.
    const bool redrawn = line.find("] ") != std::string::npos && line.find('[') != std::string::npos;
    if (redrawn) {
      EXPECT_LT(line.size(), 80u) << line;
    }
    live += redrawn;
  }
  EXPECT_GT(live, 0) << shown;
}

// Output into a reader that goes away (head) ends nothing: the takes go on
// and the summary is written.
TEST(BatchSignals, AReaderOfTheOutputThatGoesAwayEndsNothing) {
  TempDir dir;
  std::vector<std::string> args = {PV_BATCH_EXE, "--jobs", "2", "--summary", dir.file("s.json")};
  for (int i = 0; i < 3; ++i) {
    args.push_back(writeTake(dir.file("t" + std::to_string(i))));
    ASSERT_FALSE(args.back().empty());
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<std::string> env = pvtest::environmentWithoutDisplay();
  std::vector<char*> argv = argvOf(args), envp = argvOf(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  // As head -1 does: the first line, then gone.
  char ch = 0;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') {
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_NE(TempDir::read(dir.file("s.json")).find("\"done\":3,\"failed\":0"), std::string::npos)
      << TempDir::read(dir.file("s.json"));
}

// A closed terminal (SIGHUP) stops the run as SIGTERM does: each take after
// its frame, with the summary.
TEST(BatchSignals, HangUpStopsTheRunWithItsSummary) {
  TempDir dir;
  std::vector<std::string> args = {"--jobs", "2", "--summary", dir.file("s.json")};
  for (int i = 0; i < 4; ++i) {
    args.push_back(writeTake(dir.file("t" + std::to_string(i)), 100, 4));
    ASSERT_FALSE(args.back().empty());
  }
  const pvtest::BatchProcess batch = pvtest::startBatch(args, dir.file("out.txt"));
  ASSERT_GT(batch.pid, 0);
  ASSERT_TRUE(waitFor(
      [&] { return TempDir::read(dir.file("out.txt")).find(": generate: done") != std::string::npos; }));
  ASSERT_EQ(kill(batch.pid, SIGHUP), 0);
  EXPECT_EQ(pvtest::waitBatch(batch), 130) << TempDir::read(dir.file("out.txt"));
  const std::string summary = TempDir::read(dir.file("s.json"));
  EXPECT_TRUE(std::regex_search(summary, std::regex("\"stopped\":[1-4],"))) << summary;
}

// A job the system ends while it saves (here a file-size limit) is named
// by its signal, and the temporary it was writing goes; one whose write is
// refused says why. Either way the project stays as it was.
TEST(BatchSignals, AJobEndedWhileSavingIsNamedAndLeavesNoTemporary) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"), 60, 4);
  ASSERT_FALSE(project.empty());
  const std::string pristine = TempDir::read(project);
  ASSERT_GT(pristine.size(), 0u);
  struct Case {
    const char* shell;  // before the program starts
    const char* said;
  };
  const std::vector<Case> cases = {
      // The batch ignores SIGXFSZ itself: the save fails with its reason
      // either way, and the job is not ended by the signal.
      {"", strerror(EFBIG)},
      {"trap '' XFSZ; ", strerror(EFBIG)},
  };
  for (const Case& c : cases) {
    // The generated project is larger than the limit; the summary and the
    // output are not.
    const std::string line = std::string(c.shell) +
                             "ulimit -f 100; exec '" PV_BATCH_EXE "' --steps generate,save --summary '" +
                             dir.file("s.json") + "' '" + project + "' > '" + dir.file("out.txt") + "' 2>&1";
    const int status = system(line.c_str());
    const std::string output = TempDir::read(dir.file("out.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.said << ": " << status << "\n" << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_EQ(output.find("status 153"), std::string::npos) << output;
    EXPECT_EQ(TempDir::read(project), pristine);
    EXPECT_EQ(hiddenFilesIn(dir.file("x")), std::set<std::string>{}) << c.said;
  }
}

}  // namespace

namespace {

// The takes' names in the order of their lines "<name>: <what>".
std::vector<std::string> namesSaying(const std::string& output, const std::string& what) {
  std::vector<std::string> names;
  const std::regex line("(^|\n)([A-Za-z0-9_]+): " + what);
  for (std::sregex_iterator i(output.begin(), output.end(), line), end; i != end; ++i)
    names.push_back((*i)[2].str());
  return names;
}

// A day stopped by SIGTERM in the middle runs again with the same command
// and --resume: only the takes not saved run, the others are listed as
// skipped, and the ten projects are those of a run that was never stopped.
TEST_F(BatchTakes, ResumeAfterAStopRunsOnlyTheTakesNotSaved) {
  ASSERT_NO_FATAL_FAILURE(writeTakes());
  std::string output;
  ASSERT_EQ(pvtest::runBatch(args({"--jobs", "2"}), dir, output), 0) << output;
  const std::vector<std::string> whole = projectBytes();
  ASSERT_NO_FATAL_FAILURE(restore());

  const pvtest::BatchProcess batch = pvtest::startBatch(args({"--jobs", "2"}), dir.file("stopped.txt"));
  ASSERT_GT(batch.pid, 0);
  ASSERT_TRUE(
      waitFor([&] { return namesSaying(TempDir::read(dir.file("stopped.txt")), "done in").size() >= 2; }));
  ASSERT_EQ(kill(batch.pid, SIGTERM), 0);
  ASSERT_EQ(pvtest::waitBatch(batch), 130) << TempDir::read(dir.file("stopped.txt"));
  std::vector<std::string> saved = namesSaying(TempDir::read(dir.file("stopped.txt")), "done in");
  ASSERT_LT(saved.size(), projects.size()) << "every take ended before the stop";

  ASSERT_EQ(pvtest::runBatch(args({"--jobs", "2", "--resume", "--summary", dir.file("s.json")}), dir, output),
            0)
      << output;
  std::vector<std::string> skipped = namesSaying(output, "skipped");
  std::sort(saved.begin(), saved.end());
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, saved) << output;
  EXPECT_EQ(namesSaying(output, "done in").size(), projects.size() - saved.size()) << output;
  const std::string summary = TempDir::read(dir.file("s.json"));
  for (const std::string& name : saved)
    EXPECT_NE(summary.find("\"name\":\"" + name + "\",\"ok\":true,\"stopped\":false,\"skipped\":true"),
              std::string::npos)
        << name << "\n"
        << summary;
  EXPECT_NE(summary.find("\"skipped\":" + std::to_string(saved.size()) + ","), std::string::npos) << summary;
  EXPECT_EQ(projectBytes(), whole);

  // A project changed since its run is run again, and so is every take
  // for other steps.
  ASSERT_NO_FATAL_FAILURE(restore());
  ASSERT_EQ(pvtest::runBatch(args({"--resume", "--steps", "generate"}), dir, output), 0) << output;
  EXPECT_TRUE(namesSaying(output, "skipped").empty()) << output;
}

// One log a take: its step lines and its messages.
TEST_F(BatchTakes, EachTakeHasALogOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(writeTakes());
  ASSERT_EQ(remove(dir.file("take2/cam1.chn").c_str()), 0);
  std::string output;
  ASSERT_EQ(pvtest::runBatch(args({"--jobs", "3", "--log-dir", dir.file("logs")}), dir, output), 1) << output;
  std::set<std::string> logs;
  for (size_t i = 0; i < projects.size(); ++i) logs.insert("take" + std::to_string(i + 1) + "_sample.log");
  EXPECT_EQ(filesIn(dir.file("logs")), logs);
  const std::string good = TempDir::read(dir.file("logs/take1_sample.log"));
  for (const char* step : {"generate", "id-from-motion", "auto-id", "track", "analyze", "save"})
    EXPECT_NE(good.find(std::string("take1_sample: ") + step + ": done"), std::string::npos) << step << "\n"
                                                                                             << good;
  EXPECT_NE(good.find("take1_sample: done in"), std::string::npos) << good;
  EXPECT_EQ(good.find("take2"), std::string::npos) << good;
  const std::string failed = TempDir::read(dir.file("logs/take2_sample.log"));
  EXPECT_TRUE(std::regex_search(failed, std::regex("take2_sample: generate: ERROR: [^\n]*cam1"))) << failed;
  EXPECT_NE(failed.find("take2_sample: FAILED"), std::string::npos) << failed;
}

// --check opens every take and looks at what its steps need, runs nothing
// and writes nothing, and says what would fail.
TEST_F(BatchTakes, CheckSaysWhatWouldFailAndRunsNothing) {
  ASSERT_NO_FATAL_FAILURE(writeTakes());
  ASSERT_EQ(remove(dir.file("take3/cam2.chn").c_str()), 0);
  ASSERT_EQ(remove(dir.file("take5/sample.pvp").c_str()), 0);
  const std::vector<std::set<std::string>> before = [&] {
    std::vector<std::set<std::string>> out;
    for (const std::string& p : projects) out.push_back(filesIn(p.substr(0, p.rfind('/'))));
    return out;
  }();
  std::string output;
  EXPECT_EQ(pvtest::runBatch(args({"--check", "--out", dir.file("out")}), dir, output), 1) << output;
  EXPECT_EQ(namesSaying(output, "would fail"), (std::vector<std::string>{"take3_sample", "take5_sample"}))
      << output;
  EXPECT_EQ(namesSaying(output, "ok").size(), projects.size() - 2) << output;
  EXPECT_TRUE(std::regex_search(output, std::regex("take3_sample: ERROR: [^\n]*cam2"))) << output;
  EXPECT_NE(output.find("10 takes checked: 8 ready, 2 would fail"), std::string::npos) << output;
  for (size_t i = 0; i < projects.size(); ++i) {
    const std::string folder = projects[i].substr(0, projects[i].rfind('/'));
    EXPECT_EQ(filesIn(folder), before[i]) << folder;
    EXPECT_EQ(hiddenFilesIn(folder), std::set<std::string>{}) << folder;
    if (i != 4) {
      EXPECT_EQ(TempDir::read(projects[i]), pristine[i]) << projects[i];
    }
  }
  EXPECT_FALSE(VtIsDirectory(dir.file("out").c_str())) << "--check made the exports' folder";
  EXPECT_EQ(output.find("generate: done"), std::string::npos) << output;
  // A folder that could not be made is found as the run would find it.
  const std::string plain = dir.write("plain", "a file");
  EXPECT_EQ(pvtest::runBatch(args({"--check", "--out", plain + "/out"}), dir, output), 2) << output;
  EXPECT_NE(output.find("for the exports cannot be made"), std::string::npos) << output;
}

// The longest takes start first; as takes end, the one still running
// tracks on the cores they leave, with the same results as on one thread.
// The long take is many times the others, so that they have ended before
// its last frames even on a machine whose every core is busy (at 120
// frames against 20 a slow save of the middle take outlasted its track).
TEST(BatchCores, LongestTakesFirstAndTheLastTakeTracksOnTheCoresLeft) {
  TempDir dir;
  const std::string shortTake = writeTake(dir.file("short"), 6, 2),
                    longTake = writeTake(dir.file("long"), 360, 4),
                    middle = writeTake(dir.file("middle"), 10, 2);
  ASSERT_FALSE(shortTake.empty() || longTake.empty() || middle.empty());
  const std::vector<std::string> pristine = {TempDir::read(shortTake), TempDir::read(longTake),
                                             TempDir::read(middle)};
  std::string output;
  ASSERT_EQ(
      pvtest::runBatch({"--jobs", "1", "--steps", "generate", shortTake, longTake, middle}, dir, output), 0);
  EXPECT_EQ(namesSaying(output, "generate: done"),
            (std::vector<std::string>{"long_sample", "middle_sample", "short_sample"}))
      << output;

  ASSERT_EQ(pvtest::runBatch({"--jobs", "3", "--summary", dir.file("s.json"), shortTake, longTake, middle},
                             dir, output),
            0)
      << output;
  const std::string summary = TempDir::read(dir.file("s.json"));
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const long cores = CPU_COUNT(&allowed);
  EXPECT_NE(summary.find("\"name\":\"long_sample\",\"ok\":true,\"stopped\":false,\"seconds\":"),
            std::string::npos);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(summary, m, std::regex("\"name\":\"long_sample\"[^{]*\"trackingWorkers\":(\\d+)")))
      << summary;
  EXPECT_EQ(std::stol(m[1].str()), std::max(1L, cores)) << summary;
  const std::string parallel = TempDir::read(longTake);

  ASSERT_FALSE(dir.write("long/sample.pvp", pristine[1]).empty());
  pvtest::ScopedEnv oneThread("PV_BATCH_TAKE_THREADS", "1");
  ASSERT_EQ(pvtest::runBatch({"--jobs", "1", "--summary", dir.file("one.json"), longTake}, dir, output), 0)
      << output;
  EXPECT_NE(TempDir::read(dir.file("one.json")).find("\"trackingWorkers\":1,"), std::string::npos);
  EXPECT_EQ(TempDir::read(longTake), parallel);
}

// The memory a take needs counts its pictures, whose size the channel
// files give before any is loaded.
TEST(BatchMemory, TheEstimateCountsThePicturesOfTheChannelFiles) {
  TempDir dir;
  const std::string small = writeTake(dir.file("small"), 2, 1, 320, 240),
                    large = writeTake(dir.file("large"), 2, 1, 640, 480);
  ASSERT_FALSE(small.empty() || large.empty());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const uint64_t a = estimateBatchJobBytes(small), b = estimateBatchJobBytes(large);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  ASSERT_GT(a, 0u);
  EXPECT_GE(b - a, uint64_t(16) * (640 * 480 - 320 * 240)) << a << " " << b;
  // The tracking workers' buffers: the frames they read ahead, beside
  // their own, grow with the workers a take may be given.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const uint64_t one = estimateBatchTake(large, 1).bytes, eight = estimateBatchTake(large, 8).bytes;
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_GE(eight - one, uint64_t(8) * 640 * 480 * 4) << one << " " << eight;
}

}  // namespace

namespace {

// Outside a terminal a long step says how far it is once in each tenth of
// the way it reaches: never twice in one tenth, and from one line to the
// next a tenth further where the progress came in small steps.
TEST(BatchProgress, OutsideATerminalALongStepSaysItOnceATenth) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"), 900, 4);
  ASSERT_FALSE(project.empty());
  pvtest::ScopedEnv oneThread("PV_BATCH_TAKE_THREADS", "1");
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "generate,id-from-motion,auto-id,track", project}, dir, output), 0)
      << output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(output, m, std::regex("sample: track: done, \\d+ frames, ([0-9.]+) s")))
      << output;
  if (std::stod(m[1].str()) < 1.5) GTEST_SKIP() << "the tracking was too quick to report on the way";
  std::vector<int> tenths;
  const std::regex line("sample: track: (\\d+)%, (\\d+) of (\\d+)");
  for (std::sregex_iterator i(output.begin(), output.end(), line), end; i != end; ++i) {
    const long done = std::stol((*i)[2].str()), total = std::stol((*i)[3].str());
    ASSERT_GT(total, 0);
    EXPECT_EQ(std::stol((*i)[1].str()), done * 100 / total) << output;
    tenths.push_back(int(done * 10 / total));
  }
  ASSERT_GE(tenths.size(), 2u) << output;
  bool nextTenth = false;
  for (size_t k = 1; k < tenths.size(); ++k) {
    EXPECT_GT(tenths[k], tenths[k - 1]) << output;
    nextTenth |= tenths[k] == tenths[k - 1] + 1;
  }
  EXPECT_TRUE(nextTenth) << output;
}

}  // namespace
