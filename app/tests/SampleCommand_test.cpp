// The pendravine-sample program: its command line and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"

// Checks the sample generator from outside, as a user or a script meets it: by its arguments, exit
// code, printed text and the files it leaves. Most tests go through run(), which starts the
// program, waits for it and hands back an Outcome, and then compare that with the expected text or
// read the files made in a temporary folder. The link test instead puts the built program through
// readelf and nm with commandOutput(). Wording is part of the contract here, so a changed message
// or usage text in the program needs the same change in these tests.
extern char** environ;

namespace {

struct Outcome {
  // Stays -1 when the program did not start or was ended by a signal. Exit codes run from 0 to
  // 255, so neither case can pass for an expected 0 or 1.
  int status = -1;
  std::string out, err;
};

// Runs the program with the arguments, its output captured in files of the
// folder.
Outcome run(const pvtest::TempDir& dir, const std::vector<std::string>& args) {
  // Filled completely before pointers into it are taken: a later insert could move the strings and
  // leave argv dangling.
  std::vector<std::string> all{PV_SAMPLE_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(&a[0]);
  // The argument list has no count of its own; the null pointer marks its end.
  argv.push_back(nullptr);
  const std::string out = dir.file("stdout"), err = dir.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The files are opened in the child, so the test's own output stays where it was. O_TRUNC
  // matters when several runs share one folder: each starts from empty files instead of keeping
  // the tail of a longer earlier output.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome r;
  pid_t pid;
  // posix_spawn takes the path as it stands, with no PATH search, and pid is set only when it
  // returns 0.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // Waiting comes before the files are read, or the output could still be incomplete.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = pvtest::TempDir::read(out);
  r.err = pvtest::TempDir::read(err);
  return r;
}

// Compared byte for byte with what the program prints, on standard error after a bad command line
// and on standard output for --help.
const char* const kUsage =
    "Usage: pendravine-sample OUTPUT_DIR [--cameras N] [--frames N] [--width W] [--height H]\n"
    "       [--motion swing|twist] [--calibration-take [--blind-camera N]] [--occlusion] [--lens]\n"
    "       [--body small|full] [--motion FILE.bvh|FILE.amc] [--rate HZ]\n"
    "  --occlusion  hide markers from all cameras but one for runs of 1 to 100 frames\n"
    "  --lens       give every camera a lens of its own and an off-centre principal point\n"
    "  --body full  a whole human with the 39-marker full-body set, walking a circle\n"
    "  --motion FILE.bvh, FILE.amc (its .asf beside it)  the whole human moves as recorded\n"
    "  --rate HZ    a recorded motion resampled to this frame rate\n"
    "  --stage      cameras all around at two heights (6 to 16, 8 unless given), markers hidden\n"
    "               by the figure's blocks, merging blobs, ghosts and noise\n"
    "  --ghosts N   ghost reflections per camera with --stage (3 unless given)\n"
    "  --noise S    picture noise in grey levels with --stage (2 unless given), or with\n"
    "               --calibration-take (none unless given)\n";

// Returns the command's standard output, or an empty string if the shell cannot be started. The
// command's exit status is dropped, so callers first look for text that a working command must
// have printed.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The generator poses its figure with the animation data alone: it links
// no X, Motif or GL library and nothing of the drawing, scene, graphics or
// widget libraries.
TEST(SampleCommand, LinksNoToolkitOrGLLibrary) {
  const std::string needed = commandOutput("readelf -d " PV_SAMPLE_EXE);
  ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
  // The bracket and the dot hold the whole library name: "[libXt.so.6]" matches, "[libXtst.so.6]"
  // does not.
  EXPECT_FALSE(std::regex_search(needed, std::regex(R"(\[lib(X11|Xt|Xm|Xmu|Xpm|GL|GLU|GLw|GLX|OpenGL)\.)")))
      << needed;
  const std::string symbols = commandOutput("nm -C --format=posix " PV_SAMPLE_EXE " 2>&1");
  // Guards the negative check below: with nm absent or the symbols stripped, there would be
  // nothing to match and the test would pass emptily.
  ASSERT_NE(symbols.find("VagAnim::"), std::string::npos) << "no symbols read";
  std::smatch m;
  // The posix format puts the name first and its type letter next, as in "XOpenDisplay U", so the
  // first pattern is tied to a line's start. The second finds the listed classes anywhere in a
  // line, parameter types included.
  const bool found = std::regex_search(
      symbols, m,
      std::regex(R"((^|\n)((gl|glu|glX)[A-Z]\w* |(X|Xt|Xm)[A-Z]\w* [UTtW]|Vw\w+::))"
                 R"(|\b(VagScene|VagGLDrawer|VgDrawingArea|VgTextureGLDrawer|OverlayDrawer)::)"));
  EXPECT_FALSE(found) << m.str();
}

TEST(SampleCommand, WritesTheProjectWithTheSizesGiven) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("made");
  Outcome r = run(dir, {folder, "--cameras", "2", "--frames", "3", "--width", "160", "--height", "120"});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match only at the start, so this is a prefix test; the report may go
  // on after this line.
  EXPECT_EQ(r.out.rfind("Wrote " + folder + "/sample.pvp: 2 cameras, 3 frames of 160 x 120.\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("blobs leave the picture."), std::string::npos) << r.out;
  EXPECT_FALSE(pvtest::TempDir::read(folder + "/sample.pvp").empty());
  EXPECT_FALSE(pvtest::TempDir::read(folder + "/cam2.chn").empty());
  EXPECT_TRUE(pvtest::TempDir::read(folder + "/cam3.chn").empty());
}

// The most cameras at the largest usual picture: the take a stage of
// sixteen HD cameras gives.
TEST(SampleCommand, WritesSixteenHdCameras) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("made");
  Outcome r = run(dir, {folder, "--cameras", "16", "--frames", "1", "--width", "1920", "--height", "1080"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Wrote " + folder + "/sample.pvp: 16 cameras, 1 frames of 1920 x 1080.\n", 0), 0u)
      << r.out;
  // 16 cameras x 1 frame x 12 markers = 192 blobs.
  EXPECT_NE(r.out.find("0 of 192 blobs leave the picture."), std::string::npos) << r.out;
  // One frame of three bytes a pixel takes 6,220,800 bytes; the file must hold more than the bare
  // pixels.
  EXPECT_GT(pvtest::TempDir::read(folder + "/cam16.chn").size(), size_t(1920 * 1080 * 3));
}

// A calibration take: the L-frame's frames and 600 of the wand unless told
// otherwise, and no calibration in the project.
TEST(SampleCommand, WritesACalibrationTake) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("made");
  Outcome r = run(dir, {folder, "--calibration-take", "--cameras", "2", "--width", "160", "--height", "120",
                        "--blind-camera", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With no --frames given, 630 is the wand's 600 frames and 30 of the L-frame. That fits the
  // refusal further down, where 30 frames are too few and 31 are the least.
  EXPECT_EQ(r.out.rfind("Wrote " + folder + "/sample.pvp: a calibration take of 2 cameras, 630 frames of 160 x 120.\n", 0),
            0u)
      << r.out;
  EXPECT_EQ(pvtest::TempDir::read(folder + "/truth.txt").rfind("Pendravine calibration take truth\n", 0), 0u);
  EXPECT_TRUE(pvtest::TempDir::read(folder + "/sample.cal").empty());
  EXPECT_EQ(pvtest::TempDir::read(folder + "/sample.pvp").find(".cal"), std::string::npos);
}

// The twist turns every joint about its three axes: the truth's poses and
// the problem definition have three rotations for each of the four bodies.
TEST(SampleCommand, TheTwistTurnsEveryJointAboutThreeAxes) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("twist");
  Outcome r = run(dir, {folder, "--frames", "2", "--motion", "twist"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string truth = pvtest::TempDir::read(folder + "/truth.txt");
  // The newline ties the match to a line's start and the closing space keeps out frames such as
  // 20. The text is 8 characters long, hence the 8 in the cut below.
  const size_t at = truth.find("\npose 2 ");
  ASSERT_NE(at, std::string::npos) << truth.substr(0, 200);
  std::istringstream pose(truth.substr(at + 8, truth.find('\n', at + 1) - at - 8));
  std::vector<double> values;
  for (double v; pose >> v;) values.push_back(v);
  // Three leading values and 4 bodies x 3 rotations make 15. The loop skips the first three, and k
  // - 2 numbers the rotations from 1 to 12.
  ASSERT_EQ(values.size(), 15u);
  for (size_t k = 3; k < values.size(); ++k) EXPECT_GT(std::fabs(values[k]), 0.01) << "rotation " << k - 2;
  const std::string problem = pvtest::TempDir::read(folder + "/sample.pdf");
  for (const char* name : {"Chest rotate Z", "Chest rotate Y", "Chest rotate X", "RightLeg rotate Z"})
    EXPECT_NE(problem.find(name), std::string::npos) << name;
}

TEST(SampleCommand, RefusesBadCommandLines) {
  // These fail while the arguments are parsed, so the whole of standard error is known: the line,
  // if there is one, and then the usage. A null firstLine stands for the usage alone.
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;  // of standard error, before the usage
  } cases[] = {
      {{}, nullptr},
      {{"out", "--cameras"}, "--cameras needs a whole number.\n"},
      {{"out", "--frames", "6x"}, "--frames needs a whole number.\n"},
      {{"out", "--width", "99999999999"}, "--width needs a whole number.\n"},
      {{"out", "--fps", "3"}, "Unexpected argument '--fps'.\n"},
      {{"out", "other"}, "Unexpected argument 'other'.\n"},
      {{"out", "--motion"}, "--motion needs swing or twist.\n"},
      {{"out", "--motion", "spin"}, "--motion needs swing or twist.\n"},
      {{"out", "--body"}, "--body needs small or full.\n"},
      {{"out", "--body", "tall"}, "--body needs small or full.\n"},
      {{"out", "--rate", "0"}, "--rate needs a frame rate of 1 to 1000 frames a second.\n"},
      {{"out", "--rate", "60fps"}, "--rate needs a frame rate of 1 to 1000 frames a second.\n"},
      {{"out", "--stage", "--ghosts"}, "--ghosts needs a whole number.\n"},
      {{"out", "--stage", "--noise", "loud"}, "--noise needs a number.\n"},
  };
  for (const Case& c : cases) {
    pvtest::TempDir dir;
    Outcome r = run(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.firstLine ? c.firstLine : "") + kUsage);
    EXPECT_EQ(r.out, "");
  }
  pvtest::TempDir dir;
  // 0 is a whole number and passes the parser; the range check refuses it, with the same message
  // that writeSampleProject reports for these settings.
  Outcome r = run(dir, {dir.file("out"), "--cameras", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The sample's cameras must be 1 to 16, not 0."), std::string::npos) << r.err;

  // Each option here is well formed, but its value or its combination with the others is refused.
  // --motion is tried both before and after --calibration-take, so the refusal must not depend on
  // their order. "missing.BVH" must get as far as reading the file, which shows that a capital
  // extension counts as a recording.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"--blind-camera", "1"}, "Only a calibration take has a blind camera."},
      {{"--calibration-take", "--blind-camera", "5"},
       "The blind camera must be one of the 4 cameras, not 5."},
      {{"--calibration-take", "--frames", "30"}, "A calibration take needs at least 31 frames, not 30."},
      {{"--motion", "twist", "--calibration-take"},
       "A calibration take films the L-frame and the wand; --motion is for the sample's take."},
      {{"--calibration-take", "--motion", "swing"},
       "A calibration take films the L-frame and the wand; --motion is for the sample's take."},
      {{"--body", "full", "--calibration-take"},
       "--body full is for the sample's take, not a calibration take."},
      {{"--motion", "walk.bvh"}, "A recorded motion drives the whole human: give --body full with it."},
      {{"--body", "full", "--rate", "60"}, "--rate resamples a recorded motion; give --motion FILE with it."},
      {{"--body", "full", "--motion", "missing.BVH"}, "Cannot read the motion 'missing.BVH'."},
      {{"--ghosts", "2"}, "--ghosts and --noise are for a --stage take"},
      {{"--noise", "25"}, "--ghosts and --noise are for a --stage take"},
      {{"--calibration-take", "--ghosts", "2"}, "--ghosts and --noise are for a --stage take"},
      {{"--calibration-take", "--noise", "70"}, "The calibration take's noise must be 0 to 64 grey levels, not 70."},
      {{"--stage", "--cameras", "5"}, "A stage has 6 to 16 cameras, not 5."},
  };
  for (const auto& c : refused) {
    // The output folder goes first, as the usage has it, so the table lists just the options.
    std::vector<std::string> args{dir.file("refused")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = run(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }

  // Asking for help succeeds without an output folder, while an empty command line prints the same
  // text as an error.
  r = run(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kUsage);
}

}  // namespace
