// pendravine-batch as a user runs it, without a display: its command line,
// what it links, many takes with one job and with eight, a take that
// fails among good ones, and Ctrl-C in the middle.
#include "road/Batch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "road/tests/BatchRun.h"
#include "setup/PendravineProject.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"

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

// The summary without its times, which differ from run to run.
std::string withoutTimes(const std::string& json) {
  return std::regex_replace(json, std::regex("\"(seconds|jobs|peakKiB)\":[-+0-9.eE]+"), "\"$1\":_");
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
}

TEST(BatchTakeNames, TakesOfOneNameAreToldApartByTheirFolders) {
  EXPECT_EQ(batchTakeNames({"/d/walk.pvp", "/d/run.pvp"}), (std::vector<std::string>{"walk", "run"}));
  EXPECT_EQ(batchTakeNames({"/d/t1/sample.pvp", "/d/t2/sample.pvp", "/d/jump.pvp"}),
            (std::vector<std::string>{"t1_sample", "t2_sample", "jump"}));
}

// The program itself needs no X, Xt, Motif or GL library (ImageMagick's
// and FFmpeg's own builds bring libX11 in beneath it, never a toolkit or
// GL).
TEST(BatchProgram, LinksNoToolkitOrGLLibrary) {
  const std::string needed = commandOutput("readelf -d " PV_BATCH_EXE);
  ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
  EXPECT_FALSE(std::regex_search(needed, std::regex(R"(\[lib(X11|Xt|Xm|Xmu|Xpm|GL|GLU|GLw|GLX|OpenGL)\.)")))
      << needed;
  const std::string loaded = commandOutput("ldd " PV_BATCH_EXE);
  ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
  EXPECT_FALSE(std::regex_search(loaded, std::regex(R"(lib(Xt|Xm|Xmu|GL|GLU|GLw|GLX|OpenGL)\.so)")))
      << loaded;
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
    EXPECT_EQ(created, std::vector<std::string>{movedFrom[0]});
    EXPECT_EQ(written, std::vector<std::string>{movedFrom[0]});
    EXPECT_NE(TempDir::read(folder + "/s.json").find("\"takes\":["), std::string::npos);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"s.json"});
  }
}

}  // namespace
