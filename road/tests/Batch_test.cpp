// pendravine-batch as a user runs it, without a display: its command line,
// what it links, many takes with one job and with eight, a take that
// fails among good ones, and Ctrl-C in the middle.
#include "road/Batch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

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

// The summary without its header (the command line, the host, the times)
// and its times, which differ from run to run.
std::string withoutTimes(const std::string& json) {
  const size_t takes = json.find("\"takes\":");
  return std::regex_replace(takes == std::string::npos ? json : json.substr(takes),
                            std::regex("\"(seconds|jobs|peakKiB)\":[-+0-9.eE]+"), "\"$1\":_");
}

TEST(BatchCommandLine, WrongLinesAreRefusedWithTheirReason) {
  struct Case {
    std::vector<const char*> args;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{}, "No project to process."},
      {{"--steps", "generate,fly", "a.pvp"}, "Unknown step 'fly'."},
      {{"--steps", "", "a.pvp"}, "--steps needs at least one step."},
      {{"--range", "9-3", "a.pvp"}, "--range needs FIRST-LAST"},
      {{"--range", "1", "a.pvp"}, "--range needs FIRST-LAST"},
      {{"--range", "x-4", "a.pvp"}, "--range needs FIRST-LAST"},
      {{"--jobs", "0", "a.pvp"}, "--jobs needs a whole number of at least 1."},
      {{"--jobs", "2x", "a.pvp"}, "--jobs needs a whole number of at least 1."},
      {{"a.pvp", "--out"}, "--out needs a value."},
      {{"--colour", "a.pvp"}, "Unknown option '--colour'."},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"pendravine-batch"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    BatchOptions options;
    std::string error;
    EXPECT_EQ(parseBatchCommandLine(int(argv.size()), argv.data(), options, error), 2) << c.reason;
    EXPECT_EQ(error.find(c.reason), 0u) << error;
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
