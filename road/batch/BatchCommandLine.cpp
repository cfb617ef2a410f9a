// The batch program's command line: each option and its value read into
// BatchOptions, and the usage and help texts.
#include "road/batch/BatchCommandLine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "road/batch/BatchSteps.h"
#include "toolkit/VtPath.h"

namespace {

// Accepts text only when strtol consumes all of it, so "8x" and "" are refused. out is written on
// success alone.
bool parseWhole(const std::string& text, int& out) {
  if (text.empty()) return false;
  // strtol reports overflow through errno but never clears it, so an older error would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  // A long can be wider than an int; without the two limits a large value would be cut to a wrong
  // number by the cast below.
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  out = int(v);
  return true;
}

// FIRST-LAST, both whole numbers, FIRST not after LAST.
bool parseRange(const std::string& text, int& first, int& last) {
  // The search skips the first character so that a leading minus stays with the first number:
  // "-5-10" splits into -5 and 10.
  const size_t dash = text.find('-', 1);
  if (dash == std::string::npos) return false;
  return parseWhole(text.substr(0, dash), first) && parseWhole(text.substr(dash + 1), last) && first <= last;
}

}  // namespace

const char* batchVersion() { return PV_VERSION; }

// The option lists here and in batchHelp are written by hand; an option added to the parser has to
// be added to both texts as well.
std::string batchUsage() {
  return "Usage: pendravine-batch [--steps STEP,...] [--range FIRST-LAST] [--jobs N] [--out DIR] "
         "[--summary FILE.json] [--keep-raw-data] [--log-dir DIR] [--resume] [--check] [--calibration FILE] "
         "[--accept-uncertain] [--lens-model MODEL] [--fill METHOD,...] [--filter HZ] [--] PROJECT...\n";
}

// Fixed text surrounds a table built from batchSteps(), so a new step appears in the help by
// itself. The defaults quoted in the text are not derived and must be kept equal to those the
// parser sets.
std::string batchHelp() {
  std::string text = batchUsage();
  text +=
      "\nRuns the steps of the road on every project (a take), each in a process of its own, up to N at "
      "once,\n"
      "without a display. Each step takes its settings from the project, as the menus do.\n\n"
      "  --steps STEP,...    the steps, in order (default "
      "generate,id-from-motion,auto-id,track,analyze,save)\n"
      "  --range FIRST-LAST  the frames the steps before the exports work on (default: the current camera\n"
      "                      set's frames); the exports write every frame the take has\n"
      "  --jobs N, -j N      takes at once (default: the cores, as far as the memory the takes need allows)\n"
      "  --out DIR           where the exports go, named after each project (default: its own folder)\n"
      "  --summary FILE      each take's steps, frames, times, results and messages as JSON\n"
      "  --keep-raw-data     generate adds its globs to the range's raw data instead of\n"
      "                      replacing the range's globs and ids\n"
      "  --log-dir DIR       one log per take, DIR/<name>.log: its step lines and messages\n"
      "  --resume            skip the takes a completed run of the same steps and options saved,\n"
      "                      their exports unchanged (after a stop)\n"
      "  --check             open every project and check its inputs, names and folders; run nothing\n"
      "  --version           the program's version\n"
      "  --                  what follows is a project, even when it starts with -\n"
      "  --calibration FILE  a calibration file (the program's or an OpenCV/anipose TOML) applied to every\n"
      "                      take before its steps; refused where it does not fit the take's cameras\n"
      "  --accept-uncertain  calibrate applies a calibration less sure than the project's limit\n"
      "  --lens-model MODEL  calibrate's lens: none (default), k (one radial coefficient), "
      "radial-tangential\n"
      "                      (k1, k2, p1, p2, the principal point free) or radial-tangential-k3\n"
      "  --fill METHOD,...   fill-gaps' methods in order: spline[:FRAMES] (10 frames unless given), rigid, "
      "solve\n"
      "                      (default: the project's, else spline:10,rigid,solve)\n"
      "  --filter HZ         filter's low-pass cut-off (default: the project's, else 6)\n"
      "An option's value may also follow it after '=' (--jobs=8).\n\n"
      "Steps, and what each needs from the project:\n";
  // The width is the longest name plus 4: two spaces before the name and at least two after it.
  size_t column = 0;
  for (const BatchStep& s : batchSteps()) column = std::max(column, strlen(s.name) + 4);
  for (const BatchStep& s : batchSteps()) {
    // The needs wrapped at 80 columns beside the step's name.
    std::string line = "  " + std::string(s.name);
    line.resize(column, ' ');
    std::istringstream words(s.needs);
    for (std::string word; words >> word;) {
      // The 1 is the space before the word: at 74 characters a word of 5 still fits, ending at 80,
      // and one of 6 wraps. The second condition keeps a word too long for any line from wrapping
      // for ever onto empty ones; it is placed and runs over.
      if (line.size() + 1 + word.size() > 80 && line.size() > column) {
        text += line + "\n";
        line = std::string(column, ' ');
      }
      line += (line.size() > column ? " " : "") + word;
    }
    // The last line of a step is still pending when its words run out; a step without needs gets
    // its name printed here too.
    text += line + "\n";
  }
  text +=
      "\nauto-id and track start, in every camera, from the globs identified on the range's first frame; "
      "track\n"
      "replaces the globs those ids already have further on. A step that fails ends its take; the others go "
      "on.\n"
      "Exports are named after their projects; projects of one name take as much of their folders' names\n"
      "as tells them apart (c/x/sample.pvp gives c_x_sample.c3d). A project given twice is refused.\n"
      "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops every take after its current frame; nothing is saved "
      "half-done.\n"
      "Exit status: 0 every take succeeded, 1 some failed, 2 a wrong command line or an output that cannot\n"
      "be written, 130 stopped.\n";
  return text;
}

// Reads the words once, from left to right, and returns at the first error, leaving options filled
// only up to that point. Options and projects may be mixed in any order, and a single-valued
// option given twice keeps its last value.
int parseBatchCommandLine(int argc, const char* const* argv, BatchOptions& options, std::string& error) {
  options = BatchOptions();
  // These defaults hold until --steps clears them.
  options.steps = {"generate", "id-from-motion", "auto-id", "track", "analyze", "save"};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An empty word and a lone "-" are too short to be options and count as projects, as does
    // everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.projects.push_back(arg);
      continue;
    }
    // --name=value and -jN give their value in the same word.
    std::string inlineValue;
    // Kept apart from inlineValue because an inline value may be empty: "--out=" sets an empty
    // folder, while "--out" takes the next word.
    bool hasInline = false;
    if (arg.compare(0, 2, "--") == 0) {
      // Only the first '=' splits the word, so "--out=a=b" gives the value "a=b".
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    } else if (arg.compare(0, 2, "-j") == 0 && arg.size() > 2) {
      // "-j8" becomes "-j" with the value 8, so one branch below serves every spelling.
      inlineValue = arg.substr(2);
      arg = "-j";
      hasInline = true;
    }
    // Gets the option's value from its own word, or else from the next one, whatever that looks
    // like: after "--out" even "--check" is taken as the folder.
    const auto value = [&](std::string& out) {
      if (hasInline) {
        out = inlineValue;
        return true;
      }
      if (i + 1 >= argc) {
        error = arg + " needs a value.";
        return false;
      }
      // Moving i, which the lambda holds by reference, keeps the loop from reading the value again
      // as a project or an option.
      out = argv[++i];
      return true;
    };
    // Switches refuse an inline value, so "--check=1" is an error instead of being silently
    // accepted.
    const auto flag = [&](bool& out) {
      if (hasInline) {
        error = arg + " takes no value.";
        return false;
      }
      out = true;
      return true;
    };
    std::string v;
    if (arg == "--") {
      if (hasInline) {
        // argv[i] is quoted because arg has already lost its part from the '=' on.
        error = "Unknown option '" + std::string(argv[i]) + "'.";
        return 2;
      }
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      if (!flag(options.help)) return 2;
    } else if (arg == "--version") {
      if (!flag(options.version)) return 2;
    } else if (arg == "--resume") {
      if (!flag(options.resume)) return 2;
    } else if (arg == "--check") {
      if (!flag(options.check)) return 2;
    } else if (arg == "--steps") {
      if (!value(v)) return 2;
      // The list replaces the defaults and any earlier --steps instead of adding to them.
      options.steps.clear();
      std::stringstream list(v);
      // Names keep their order and may repeat. A comma at the end adds no empty name, since
      // getline finds nothing after it.
      for (std::string name; std::getline(list, name, ',');) {
        if (!findBatchStep(name)) {
          error = "Unknown step '" + name + "'.";
          return 2;
        }
        options.steps.push_back(name);
      }
      // Reached with an empty value, as in "--steps=", where the loop reads no name at all.
      if (options.steps.empty()) {
        error = "--steps needs at least one step.";
        return 2;
      }
    } else if (arg == "--range") {
      if (!value(v)) return 2;
      if (!parseRange(v, options.first, options.last)) {
        error = "--range needs FIRST-LAST, two whole numbers, FIRST not after LAST.";
        return 2;
      }
      options.hasRange = true;
    } else if (arg == "--jobs" || arg == "-j") {
      if (!value(v)) return 2;
      // 0 is refused because it stands for the default in BatchOptions; leaving the option out is
      // the way to get that.
      if (!parseWhole(v, options.jobs) || options.jobs < 1) {
        error = arg + " needs a whole number of at least 1.";
        return 2;
      }
    } else if (arg == "--out") {
      if (!value(options.outDir)) return 2;
    } else if (arg == "--summary") {
      if (!value(options.summaryPath)) return 2;
    } else if (arg == "--keep-raw-data") {
      if (!flag(options.keepRawData)) return 2;
    } else if (arg == "--log-dir") {
      if (!value(options.logDir)) return 2;
    } else if (arg == "--accept-uncertain") {
      if (!flag(options.acceptUncertain)) return 2;
    } else if (arg == "--calibration") {
      if (!value(v)) return 2;
      options.calibrationPath = VtAbsolutePath(VtStr(v.c_str())).chars();
    } else if (arg == "--lens-model") {
      if (!value(options.lensModel)) return 2;
      // Names must match exactly, case included. A new model has to be added to this test, the
      // message below and the help.
      if (options.lensModel != "none" && options.lensModel != "k" &&
          options.lensModel != "radial-tangential" && options.lensModel != "radial-tangential-k3") {
        error = "--lens-model needs none, k, radial-tangential or radial-tangential-k3.";
        return 2;
      }
    } else if (arg == "--fill") {
      if (!value(v)) return 2;
      // The parser of the value receives error itself, so the reason returned is its own. hasFill
      // is set only once it succeeds, and --filter follows the same order.
      if (!parseMarkerFill(v, options.fill, error)) return 2;
      options.hasFill = true;
    } else if (arg == "--filter") {
      if (!value(v)) return 2;
      if (!parseMarkerFilter(v, options.filterHz, error)) return 2;
      options.hasFilter = true;
    } else {
      error = "Unknown option '" + std::string(argv[i]) + "'.";
      return 2;
    }
  }
  // Checked after the loop because a project may come last. Asking for help or the version lifts
  // only this demand: a wrong option beside --help still returns 2.
  if (!options.help && !options.version && options.projects.empty()) {
    error = "No project to process.";
    return 2;
  }
  return 0;
}
