// pendravine-sample: writes the sample set-up project, made from a known
// truth, into a folder.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/sample/RecordedMotion.h"
#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleProject.h"
#include "app/sample/SampleStage.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

const char* const kUsage =
    "Usage: pendravine-sample OUTPUT_DIR [--cameras N] [--frames N] [--width W] [--height H]\n"
    "       [--motion swing|twist] [--calibration-take [--blind-camera N]] [--occlusion] [--lens]\n"
    "       [--body small|full] [--motion FILE.bvh|FILE.amc] [--rate HZ]\n"
    "  --occlusion  hide markers from all cameras but one for runs of 1 to 100 frames\n"
    "  --lens       give every camera a lens of its own and an off-centre principal point\n"
    "  --body full  a whole human with the 39-marker full-body set, walking a circle\n"
    "  --motion FILE.bvh, FILE.amc (its .asf beside it)  the whole human moves as recorded\n"
    "  --rate HZ    a recorded motion resampled to this frame rate\n";

// Hands back the exit status for a bad command line, so that a caller can write "return usage();".
// The text goes to stderr here, while --help prints the same two texts to stdout and ends with 0.
int usage() {
  fputs(kUsage, stderr);
  fputs(kSampleStageUsage, stderr);
  return 1;
}

// Takes the whole text as one decimal number or fails, leaving *out untouched. errno is cleared
// first because strtol sets it on overflow but never resets it. "end == text" catches text without
// digits, "*end" catches a tail as in "12x", and the int limits matter where long is wider. A sign
// passes: "-5" gives -5.
bool parseInt(const char* text, int* out) {
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *out = int(v);
  return true;
}

// Ties an option's name to the int field it sets, so a further whole-number option needs a row in
// kOptions and its usage text, but no branch in main.
struct Option {
  const char* name;
  int SampleSettings::*member;
};
const Option kOptions[] = {{"--cameras", &SampleSettings::cameras},
                           {"--frames", &SampleSettings::frames},
                           {"--width", &SampleSettings::width},
                           {"--height", &SampleSettings::height},
                           {"--blind-camera", &SampleSettings::blindCamera}};

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  SampleSettings settings;
  bool framesGiven = false, motionGiven = false, camerasGiven = false, stageExtras = false, noiseGiven = false;
  const char* motionFile = nullptr;
  double rate = 0.0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
      fputs(kUsage, stdout);
      fputs(kSampleStageUsage, stdout);
      return 0;
    }
    std::string stageError;
    // The stage parser sees each argument before the branches below. Its result is negative for an
    // error, 0 for an argument it leaves to them, and otherwise the number of argv entries it
    // used.
    const int stageTaken = parseSampleStageOption(argc, argv, i, settings, stageError);
    if (stageTaken < 0) {
      fprintf(stderr, "%s\n", stageError.c_str());
      return usage();
    }
    if (stageTaken > 0) {
      // --noise also makes a calibration take's pictures noisy; --ghosts
      // is the stage's alone.
      stageExtras |= stageTaken == 2 && strcmp(arg, "--noise") != 0;
      noiseGiven |= strcmp(arg, "--noise") == 0;
      // The loop's own ++i steps over one entry, so only the rest are skipped here: an option with
      // its value gives 2 and moves i by 1.
      i += stageTaken - 1;
      continue;
    }
    // Only noted here; the value is read further down through kOptions, so there is no continue.
    // The same holds for --frames.
    camerasGiven |= strcmp(arg, "--cameras") == 0;
    if (strcmp(arg, "--occlusion") == 0) {
      settings.occlusion = true;
      continue;
    }
    if (strcmp(arg, "--calibration-take") == 0) {
      settings.calibrationTake = true;
      continue;
    }
    if (strcmp(arg, "--lens") == 0) {
      settings.lens = true;
      continue;
    }
    framesGiven |= strcmp(arg, "--frames") == 0;
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (strcmp(arg, o.name) == 0) option = &o;
    if (strcmp(arg, "--body") == 0) {
      if (i + 1 >= argc || !parseSampleFigure(argv[i + 1], &settings.figure)) {
        fprintf(stderr, "--body needs small or full.\n");
        return usage();
      }
      ++i;
    } else if (strcmp(arg, "--rate") == 0) {
      char* end = nullptr;
      rate = i + 1 < argc ? strtod(argv[i + 1], &end) : 0.0;
      // The missing value must be tested first, since end is still null then. Writing the range as
      // a negated "inside" also turns away NaN, which strtod accepts and which fails every
      // comparison.
      if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(rate >= 1.0 && rate <= 1000.0)) {
        fprintf(stderr, "--rate needs a frame rate of 1 to 1000 frames a second.\n");
        return usage();
      }
      ++i;
    } else if (strcmp(arg, "--motion") == 0 && i + 1 < argc && isRecordedMotionPath(argv[i + 1])) {
      motionFile = argv[++i];
      motionGiven = true;
    } else if (strcmp(arg, "--motion") == 0) {
      if (i + 1 >= argc || !parseSampleMotion(argv[i + 1], &settings.motion)) {
        fprintf(stderr, "--motion needs swing or twist.\n");
        return usage();
      }
      motionGiven = true;
      ++i;
    } else if (option) {
      if (i + 1 >= argc || !parseInt(argv[i + 1], &(settings.*option->member))) {
        fprintf(stderr, "%s needs a whole number.\n", option->name);
        return usage();
      }
      ++i;
    } else if (arg[0] == '-' || folder) {
      fprintf(stderr, "Unexpected argument '%s'.\n", arg);
      return usage();
    } else {
      folder = arg;
    }
  }
  if (!folder) return usage();
  // The calibration take's markers are the L-frame's and the wand's: a
  // motion given with it would be dropped without a word.
  if (settings.calibrationTake && motionGiven) {
    fputs("A calibration take films the L-frame and the wand; --motion is for the sample's take.\n", stderr);
    return 1;
  }
  // Settled after the loop, so the order of the options does not matter: --calibration-take with
  // --frames 50 keeps 50 on either side.
  if (settings.calibrationTake && !framesGiven) settings.frames = SampleCalibrationRig::kDefaultFrames;
  if ((motionFile || rate > 0.0) && settings.figure != SampleFigure::Full) {
    fputs("A recorded motion drives the whole human: give --body full with it.\n", stderr);
    return 1;
  }
  if (rate > 0.0 && !motionFile) {
    fputs("--rate resamples a recorded motion; give --motion FILE with it.\n", stderr);
    return 1;
  }
  // settings.recorded points at this object, so it must live in main's own scope until
  // writeSampleProject has returned, not inside the block that fills it.
  RecordedPoses recorded;
  if (motionFile) {
    // A rate of 0 here means that no --rate was given, as a given one is at least 1.
    if (!readRecordedMotion(motionFile, rate, &recorded)) {
      VtPrintExceptions();
      return 1;
    }
    // Without --frames the take is as long as the recording.
    if (!framesGiven) settings.frames = int(recorded.poses.size());
    settings.recorded = &recorded;
  }
  if ((stageExtras || (noiseGiven && !settings.calibrationTake)) && !settings.stage) {
    fputs("--ghosts and --noise are for a --stage take (--noise also for a --calibration-take).\n", stderr);
    return 1;
  }
  // camerasGiven goes along because settings.cameras alone cannot tell a count that was asked for
  // from the default.
  finishSampleStageSettings(settings, camerasGiven);

  SampleLayout layout;
  if (!writeSampleProject(folder, settings, &layout)) {
    VtPrintExceptions();
    return 1;
  }
  const VtStr project = VtJoinPath(VtAbsolutePath(folder), kSampleProjectFile);
  printf("Wrote %s: %s%d cameras, %d frames of %d x %d.\n", project.chars(),
         settings.calibrationTake ? "a calibration take of " : "", settings.cameras, settings.frames,
         settings.width, settings.height);
  fputs(layout.report().c_str(), stdout);
  return 0;
}
