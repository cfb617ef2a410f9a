/*
 * Supplies the version line and the release notes, and decides from the arguments whether the
 * program goes on or ends at once. parseCommandLine resets the options first, steps over a leading
 * "-mirvo", and then treats the next argument as either an informational option or the project
 * path.
 */
#include "app/StartUp.h"

#include <cstring>

VtStr versionText() {
  char text[64];
  snprintf(text, sizeof text, "version %s (%d-bit)", "0.2.8", int(sizeof(void*) * 8));
  return VtStr(text);
}

const char* releaseNotes() {
  return "2020/12/01 0.2.8     Added support for newer lens distortion.\n"
         "2020/10/18 0.2.7     Fixed issue loading some quicktime movies.\n"
         "2019/12/09 0.2.6     Fixed a crash reading bad .pvp files.\n"
         "2018/10/26 0.2.5     Now supports new network adapter naming convention.\n"
         "                     Added a 'Save Glob Ids As...' item to the Camera Set \n"
         "                     popup menu.\n"
         "2017/08/28 0.2.4     Fixed a crash when using frame offsets when deleting\n"
         "                     unidentified globs.\n"
         "2017/02/08 0.2.3     Fixed a crash when using frame offsets.\n"
         "                     Added -changes option\n"
         "                     Added -h and -? options\n"
         "2015/09/11 0.2.1     Fixed a bug: 3D elements (model, locals, etc) would\n"
         "                     only show in the first camera set.\n"
         "2015/02/25 0.2.0     64-bit release\n";
}

int parseCommandLine(int argc, char** argv, StartOptions& options, FILE* out, FILE* err) {
  options = StartOptions();
  // `examined` is the index of the argument to interpret and `expected` the argc that fits a
  // project path. For "pendravine -mirvo a.pvp" they are 2 and 3, and argc is 3, so start-up goes
  // on.
  int examined = 1;
  int expected = 2;
  if (argc >= 2 && strcmp(argv[1], "-mirvo") == 0) {
    options.alternativeHotKeys = true;
    if (argc == 2) return -1;
    examined = 2;
    expected = 3;
  }
  if (argc == 1) return -1;
  if (argc > examined) {
    const char* arg = argv[examined];
    if (strcmp(arg, "-v") == 0) {
      fprintf(out, "pendravine %s\n\n\n", versionText().chars());
      return 0;
    }
    if (strcmp(arg, "-changes") == 0) {
      fprintf(out, "\n%s\n\n", releaseNotes());
      return 0;
    }
    if (strcmp(arg, "-?") == 0 || strcmp(arg, "-h") == 0) {
      fputs(
          "\nUsage: pendravine -v\nUsage: pendravine -?\nUsage: pendravine -h\n"
          "Usage: pendravine -changes\nUsage: pendravine [<project path>]\n\n",
          out);
      return 0;
    }
    options.projectPath = VtStr(arg);
  }
  // Informational options have returned by now, so "-v extra" still prints the version and gives
  // 0. "a.pvp extra" has argc 3 against 2 and gives 1.
  if (argc != expected) {
    fputs("Extra arguments given:\n", err);
    return 1;
  }
  return -1;
}
