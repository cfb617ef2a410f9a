/*
 * Settles where the application finds its base folder, data folder, programs and scripts, and
 * turns $NAME references in paths into real folders and back. One DirState, filled from the
 * environment at start-up, holds the folders; free functions reach it through a short-lived
 * ProcessDirs whose VtAppDirs refers into it, so a folder computed in one call stays for the next.
 * A null string in that state means "not known yet". Order matters: the first lookup fixes the
 * base folder, and the first data folder lookup may export a default to the environment, so the
 * Tovera mode belongs before both. The overloads that take a VtAbstractEnv hold the rules; the
 * shorter ones run them over the process environment.
 */
#include "toolkit/VtEnv.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "toolkit/VtCStr.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"

// ---- Process-wide state -------------------------------------------------------

namespace {

// The start* members are working values despite their name: VtDataDirectory and VtStoreDataDir
// write to them. Only the startup* members keep what the process was given, for
// VtRestoreStartupDataDir.
struct DirState {
  VtStr startZentuDataDir;
  VtStr startVyrDataDir;
  VtStr defaultDataDir;
  VtStr baseDir;
  VtStr defaultBaseDir;
  bool toveraMode = false;
  bool localeChecked = false;
  VtStr savedText;
  // The data variables as the process found them.
  VtStr startupZentuDataDir;
  VtStr startupVyrDataDir;
  VtStr startupToDataDir;

  // Members are initialised in the order of their declaration, so the two working values must stay
  // declared above the startup copies made from them.
  DirState()
      : startZentuDataDir(getenv("ZENTU_DATA_DIR")),
        startVyrDataDir(getenv("VYR_DATA_DIR")),
        startupZentuDataDir(startZentuDataDir),
        startupVyrDataDir(startVyrDataDir),
        startupToDataDir(getenv("TO_DATA_DIR")) {}
};

// Null stands for a variable that was undefined, which is not the same as an empty one: the first
// is removed again, the second is set to "".
void restoreVariable(const char* name, const VtStr& value) {
  if (value.isNull())
    unsetenv(name);
  else
    setenv(name, value.chars(), 1);
}

// Built on first use; the initialiser below makes that happen during static
// initialisation, so the data variables are read as they were at start-up
// even when another file's initialiser asks first.
DirState& state() {
  static DirState s;
  return s;
}
[[maybe_unused]] const bool kStartupRead = (state(), true);

// Binds a VtAppDirs to the process-wide state. What the directory rules write goes through its
// references into state() and outlives this object, but env lives in here, so neither dirs nor a
// copy of it may be used after the ProcessDirs is gone. env is declared first because dirs is
// built over it.
struct ProcessDirs {
  VtSystemEnv env;
  VtAppDirs dirs;
  ProcessDirs()
      : dirs(state().startZentuDataDir, state().startVyrDataDir, state().defaultDataDir, state().baseDir, env,
             state().toveraMode, state().defaultBaseDir) {}
};

// An empty string gives '\0', so callers can compare with '/' without checking the length first.
char lastChar(const VtStr& s) { return s.length() > 0 ? s.chars()[s.length() - 1] : '\0'; }

VtStr withSlash(const VtStr& s) { return lastChar(s) == '/' ? s : s + "/"; }

// "/data//" gives "/data", and "///" gives an empty string, which callers must expect.
VtStr withoutTrailingSlashes(const VtStr& s) {
  int n = s.length();
  while (n > 0 && s.chars()[n - 1] == '/') --n;
  return n == s.length() ? s : VtStr(s.chars(), n);
}

// Takes off at most one slash: "/data//" becomes "/data/".
VtStr withoutOneSlash(const VtStr& s) { return lastChar(s) == '/' ? s.left(s.length() - 1) : s; }

}  // namespace

// ---- Process environment ----------------------------------------------------------

char* VtSystemEnv::get(const char* name) { return VtGetEnvCopy(name); }
void VtSystemEnv::set(const char* name, const char* value) { VtSetEnv(name, value); }

// A null name counts as undefined. The caller owns the copy, so later changes to the environment
// do not touch it.
char* VtGetEnvCopy(const char* name) {
  const char* v = name ? getenv(name) : nullptr;
  return v ? VtStrdup(v) : nullptr;
}

bool VtEnvIsSet(const char* name) { return name && getenv(name) != nullptr; }

// A null value defines the variable as empty; it does not remove it. An existing value is
// overwritten.
void VtSetEnv(const char* name, const char* value) { setenv(name, value ? value : "", 1); }

void VtUnsetEnv(const char* name) { unsetenv(name); }

// Never returns null: an undefined name ends the process with status 1. The caller frees the
// result.
char* VtGetEnvOrExit(const char* name, VtAbstractEnv& env) {
  char* v = env.get(name);
  if (!v) {
    std::cerr << "Environment variable '" << name << "' not defined.\n";
    exit(1);
  }
  return v;
}

char* VtGetEnvOrExit(const char* name) {
  VtSystemEnv env;
  return VtGetEnvOrExit(name, env);
}

VtStr VtGetEnvStr(const char* name, VtAbstractEnv& env) {
  char* v = env.get(name);
  VtStr s(v);
  // free does nothing on null, so an undefined variable needs no branch of its own.
  free(v);
  return s;
}

VtStr VtGetEnv(const char* name) {
  VtSystemEnv env;
  return VtGetEnvStr(name, env);
}

VtStr VtGetEnvStrOrExit(const char* name, VtAbstractEnv& env) {
  char* v = VtGetEnvOrExit(name, env);
  VtStr s(v);
  free(v);
  return s;
}

VtStr VtGetEnvStrOrExit(const char* name) {
  VtSystemEnv env;
  return VtGetEnvStrOrExit(name, env);
}

void VtCheckLocale() {
  DirState& s = state();
  if (s.localeChecked) return;
  // Set before LANG is looked at, so the message below appears at most once and later calls cost
  // only the flag test.
  s.localeChecked = true;
  const char* lang = getenv("LANG");
  if (!lang) {
    std::cerr << "LANG environment variable is not defined!\n";
    return;
  }
  // Only the part before the first '.' within the first 31 bytes counts, and only whether it is
  // empty: "en_US.UTF-8" gives "en_US" and goes on, while "" or ".UTF-8" leaves the locale alone.
  std::string head(lang, strnlen(lang, 31));
  head = head.substr(0, head.find('.'));
  if (head.empty()) return;
  // LANG is rewritten to the name setlocale returned, so programs started later inherit the same
  // choice. If setlocale fails, LANG stays as it was.
  if (const char* name = setlocale(LC_ALL, "POSIX")) setenv("LANG", name, 1);
}

// A null text compares as "". The first call may change the locale of the whole process.
int VtCollate(const VtStr& s, const char* text) {
  VtCheckLocale();
  return strcoll(s.chars(), text ? text : "");
}

// ---- $NAME references -------------------------------------------------------------

void VtExpandEnvInPlace(VtStr& s, VtAbstractEnv& env, bool keepSlash) {
  // Character 127 has to be looked for too: a text without any '$' may still hold markers that
  // must turn back into '$'.
  if (!s.findChar('$', nullptr) && !s.findChar('\x7f', nullptr)) return;
  // p walks the buffer of s itself, so the result is gathered in out and s is assigned only after
  // the scan.
  const char* p = s.chars();
  std::string out;
  out.reserve(size_t(s.length()) + 64);
  while (*p) {
    if (*p != '$') {
      out += *p++;
      continue;
    }
    const char* name = p + 1;
    // For "$ZENTU_DATA_DIR/shots" n is 14 and the name stops before the '/'. A ':' does not end a
    // name, which is why path lists are split before they are expanded.
    size_t n = strcspn(name, "/ \t\f\n");
    std::string key(name, n);
    char* value = env.get(key.c_str());
    if (!value) {
      // Stays as written; the scan goes on after the '$', so a reference
      // inside the name ('$A$B') is still seen.
      out += *p++;
      continue;
    }
    VtStr v(value);
    free(value);
    // The text after the name usually brings its own '/': with the value "/data/", "$NAME/shots"
    // becomes "/data/shots" and not "/data//shots". A value of "/" shrinks to nothing, and
    // "$NAME/a" still gives "/a".
    if (!keepSlash) v = withoutTrailingSlashes(v);
    out += v.chars();
    // Continues at the character that ended the name. The value went to out and is not scanned, so
    // the loop always moves forward through s.
    p = name + n;
  }
  // The historical marker for undefined names was character 127; stored
  // paths may hold it, and it has always read back as '$'.
  for (char& c : out)
    if (c == '\x7f') c = '$';
  s = out.c_str();
}

VtStr VtStrExpandEnv(const VtStr& s, VtAbstractEnv& env) {
  VtStr r(s);
  VtExpandEnvInPlace(r, env, false);
  return r;
}

VtStr VtStrExpandEnv(const VtStr& s) {
  VtSystemEnv env;
  return VtStrExpandEnv(s, env);
}

VtStr VtStrExpandEnvKeepSlash(const VtStr& s, VtAbstractEnv& env) {
  VtStr r(s);
  VtExpandEnvInPlace(r, env, true);
  return r;
}

VtStr VtStrExpandEnvKeepSlash(const VtStr& s) {
  VtSystemEnv env;
  return VtStrExpandEnvKeepSlash(s, env);
}

// Compares with the variable's value after its trailing slashes are removed, so "/data" and
// "/data/" act alike. With "/data", n is 5, and "/data/shots/a.prj" leaves the rest
// "/shots/a.prj", which becomes "$NAME/shots/a.prj". On false, s is unchanged.
bool VtCollapseEnvInPlace(VtStr& s, const VtStr& name, VtAbstractEnv& env) {
  VtStr value = VtGetEnvStr(name.chars(), env);
  if (value.isNull()) return false;
  value = withoutTrailingSlashes(value);
  // A value of "/" (or "") would claim every absolute path.
  if (value.isEmpty()) return false;
  int n = value.length();
  if (s.length() < n || s.compareStart(value.chars()) != 0) return false;
  // Keeps the match to whole folder names: for "/database/x" and the value "/data", character 5 is
  // 'b', so nothing is replaced.
  if (s.length() > n && s.chars()[n] != '/') return false;
  VtStr rest = s.tail(n);
  int skip = 0;
  while (skip < rest.length() && rest.chars()[skip] == '/') ++skip;
  rest = rest.tail(skip);
  VtStr ref = "$" + name;
  // A path equal to the value itself becomes just "$NAME", with no slash after it.
  s = rest.isEmpty() ? ref : VtJoinPath(ref, rest);
  return true;
}

VtStr VtStrCollapseEnv(const VtStr& path, const VtStr& name, VtAbstractEnv& env, bool* done) {
  VtStr r(path);
  bool d = VtCollapseEnvInPlace(r, name, env);
  // done may be null when the caller does not need to know.
  if (done) *done = d;
  return r;
}

VtStr VtStrCollapseEnv(const VtStr& path, const VtStr& name, bool* done) {
  VtSystemEnv env;
  return VtStrCollapseEnv(path, name, env, done);
}

VtStr VtStrPathToStore(const VtStr& path, const VtStr& name, VtAbstractEnv& env) {
  bool collapsedRef = false;
  VtStr r = VtStrCollapseEnv(path, name, env, &collapsedRef);
  // Without a '$' no reader would expand anything, so the collapsed path can be stored as it is.
  if (!r.findChar('$', nullptr)) return r;
  std::string text(r.chars(), size_t(r.length()));
  // The reference the collapse put in front stays a reference.
  const size_t from = collapsedRef ? 1 : 0;
  // From the end: a name runs over any later '$', so each one is judged on
  // the text as it will be stored.
  for (size_t i = text.size(); i-- > from;) {
    if (text[i] != '$') continue;
    // The length is measured again on the changed text, because a reader will see the markers
    // already placed. In "/x/$A$B" with only B defined, "$B" is marked first; the earlier '$' is
    // then judged by the name made of 'A', the marker and 'B'. That name is undefined, so this '$'
    // stays.
    size_t n = strcspn(text.c_str() + i + 1, "/ \t\f\n");
    char* value = env.get(text.substr(i + 1, n).c_str());
    // An undefined name needs no marker, as expansion leaves such a reference as written.
    if (!value) continue;
    free(value);
    text[i] = '\x7f';
  }
  return VtStr(text.data(), int(text.size()));
}

VtStr VtStrPathToStore(const VtStr& path, const VtStr& name) {
  VtSystemEnv env;
  return VtStrPathToStore(path, name, env);
}

// The '$' handling runs after the path has been made relative, so a '$' in a file name inside the
// folder is covered as well.
VtStr VtStrPathToStore(const VtStr& path, const VtStr& name, const VtStr& folder) {
  return VtStrPathToStore(VtPathInFolder(path, folder), name);
}

// ---- Variable names -----------------------------------------------------------------

VtStr VtDataDirVariable() {
  if (state().toveraMode) return "TO_DATA_DIR";
  // VYR_DATA_DIR is chosen only when it alone is set. With both or neither defined the answer is
  // ZENTU_DATA_DIR. The live environment is asked, not the values kept from start-up.
  if (VtEnvIsSet("ZENTU_DATA_DIR") || !VtEnvIsSet("VYR_DATA_DIR")) return "ZENTU_DATA_DIR";
  return "VYR_DATA_DIR";
}

VtStr VtBaseDirVariable() {
  if (state().toveraMode) return "TO_DIR";
  // VYR_DIR is named only when it is defined; otherwise the answer is ZENTU_DIR, whether or not
  // that one is set.
  return VtEnvIsSet("VYR_DIR") ? "VYR_DIR" : "ZENTU_DIR";
}

VtStr VtMtlLibVariable() { return state().toveraMode ? "TO_MTL_LIB" : "WF_MTL_LIB"; }
VtStr VtToDataDirVariable() { return "TO_DATA_DIR"; }
VtStr VtZentuDataDirVariable() { return "ZENTU_DATA_DIR"; }
VtStr VtVyrDataDirVariable() { return "VYR_DATA_DIR"; }
VtStr VtZentuDirVariable() { return "ZENTU_DIR"; }
VtStr VtToDirVariable() { return "TO_DIR"; }
VtStr VtVyrDirVariable() { return "VYR_DIR"; }

// ---- Directories ----------------------------------------------------------------------

VtStr VtBaseDir(VtAppDirs& dirs) {
  // The tests are for null, so a variable that is defined but empty still ends the search here.
  VtStr v = VtGetEnvStr("ZENTU_DIR", dirs.env);
  if (!v.isNull()) return v;
  if (dirs.toveraMode) {
    v = VtGetEnvStr("TO_DIR", dirs.env);
    if (!v.isNull()) return v;
  }
  v = VtGetEnvStr("VYR_DIR", dirs.env);
  if (!v.isNull()) return v;
  if (dirs.defaultBaseDir.isNull()) {
    // With HOME=/home/u the default is "/home/u/Documents/zentu"; without HOME it starts from "/".
    // It is kept in the state, so a later change of HOME has no effect on it.
    VtStr home = VtGetEnvStr("HOME", dirs.env);
    home = home.isNull() ? VtStr("/") : withSlash(home);
    dirs.defaultBaseDir = VtJoinPath(VtJoinPath(home, "Documents"), "zentu");
  }
  return dirs.defaultBaseDir;
}

VtStr VtAppDirs::baseDir() {
  // Once filled, the value is returned without reading the environment again. Only VtSetBaseDir
  // and VtRestoreStartupDataDir change it afterwards.
  if (baseDirectory.isNull()) {
    VtStr b = VtBaseDir(*this);
    if (b.isNull()) {
      std::cerr << "\nApplication base directory not set.\n\n";
      exit(1);
    }
    baseDirectory = withSlash(b);
  }
  return baseDirectory;
}

VtStr VtDataDirectory(VtAppDirs& dirs) {
  // When both start values are null, slot points at startVyrDataDir, the very member the default
  // is written to below, so it is filled by the time it is returned.
  VtStr* slot = !dirs.startZentuDataDir.isNull() ? &dirs.startZentuDataDir : &dirs.startVyrDataDir;
  if (slot->isNull()) {
    if (dirs.defaultDataDir.isNull())
      dirs.defaultDataDir = VtJoinPath(VtJoinPath(dirs.baseDir(), "workspace"), "default");
    dirs.startVyrDataDir = dirs.defaultDataDir;
    // The variables get the folder without its final slash: ".../workspace/default" is exported
    // while ".../workspace/default/" is returned. All three are set, so a program started later
    // finds the same folder whichever name it reads.
    VtStr exported = withoutOneSlash(dirs.defaultDataDir);
    dirs.env.set("VYR_DATA_DIR", exported.chars());
    dirs.env.set("ZENTU_DATA_DIR", exported.chars());
    dirs.env.set("TO_DATA_DIR", exported.chars());
  }
  // A start value comes from the environment as the user wrote it. The slash is added in the state
  // itself, so this happens once.
  if (lastChar(*slot) != '/') *slot = *slot + "/";
  return *slot;
}

VtStr VtAppBaseDir() { return ProcessDirs().dirs.baseDir(); }

const char* VtBaseDirText() {
  // Called for its effect of filling state().baseDir. The pointer returned below is into that
  // stored string, not into this temporary, and must not be kept across VtSetBaseDir or
  // VtRestoreStartupDataDir.
  ProcessDirs().dirs.baseDir();
  return state().baseDir.chars();
}

bool VtHasBaseDir() { return !VtAppBaseDir().isNull(); }

// Looks at the variables only, not at a base directory set by VtSetBaseDir or taken from the
// default. TO_DIR counts only in Tovera mode.
bool VtBaseDirIsSet() {
  return (state().toveraMode && VtEnvIsSet("TO_DIR")) || VtEnvIsSet("ZENTU_DIR") || VtEnvIsSet("VYR_DIR");
}

// Changes neither the environment nor a data directory already worked out from the former base;
// only folders derived later follow the new one.
void VtSetBaseDir(const VtStr& path) {
  VtAppBaseDir();
  state().baseDir = withSlash(path);
}

VtStr VtDataDir() {
  ProcessDirs p;
  return VtDataDirectory(p.dirs);
}

// Also true once VtDataDir has settled on the default, since that is written to startVyrDataDir.
bool VtDataDirIsSet() { return !state().startZentuDataDir.isNull() || !state().startVyrDataDir.isNull(); }

// Writes to the same member VtDataDirectory will read: the ZENTU one when it is in use, else the
// VYR one. The environment is left alone; VtSetDataDir changes both.
void VtStoreDataDir(const VtStr& path) {
  DirState& s = state();
  (s.startZentuDataDir.isNull() ? s.startVyrDataDir : s.startZentuDataDir) = withSlash(path);
}

void VtRestoreStartupDataDir() {
  DirState& s = state();
  s.startZentuDataDir = s.startupZentuDataDir;
  s.startVyrDataDir = s.startupVyrDataDir;
  // Null makes the next lookup compute these again. The Tovera mode, the locale flag and the saved
  // text are not reset.
  s.defaultDataDir = VtStr();
  s.baseDir = VtStr();
  s.defaultBaseDir = VtStr();
  restoreVariable("ZENTU_DATA_DIR", s.startupZentuDataDir);
  restoreVariable("VYR_DATA_DIR", s.startupVyrDataDir);
  restoreVariable("TO_DATA_DIR", s.startupToDataDir);
}

// State and environment change together, so $NAME references and programs started later see the
// folder that VtDataDir returns.
void VtSetDataDir(const VtStr& path) {
  VtStoreDataDir(path);
  VtSetEnv("VYR_DATA_DIR", path.chars());
  VtSetEnv("TO_DATA_DIR", path.chars());
  VtSetEnv("ZENTU_DATA_DIR", path.chars());
}

VtStr VtBinDir() { return VtAppBaseDir() + "bin/"; }

VtStr VtTclLibDir() {
  VtStr base = VtAppBaseDir();
  return base.isNull() ? VtStr() : base + "tcllib/";
}

VtStr VtExecutableScriptDir(const VtStr& executablePath) {
  VtStr exe = executablePath;
  if (exe.isNull()) {
    std::cerr << "Could not get path of executable\n";
    exe = ".";
  }
  return VtJoinPath(VtJoinPath(VtDirName(VtDirName(exe)), "lib"), "tcl");
}

VtStr VtTclDir() {
  VtStr dir = VtJoinPath(VtJoinPath(VtAppBaseDir(), "lib"), "tcl");
  // The base folder's scripts win when that directory exists. The fallback beside the program is
  // returned without checking that it exists.
  if (!VtIsDirectory(dir.chars())) dir = VtExecutableScriptDir(VtExecutablePath());
  return withSlash(dir);
}

VtStr VtWorkspaceDir() { return VtDataDir() + ".workspace/"; }
VtStr VtDirHistoryFile() { return VtWorkspaceDir() + "dir_history"; }

void VtSetEnvDir(const char* name, const VtStr& value) { VtSetEnv(name, withoutOneSlash(value).chars()); }

// Makes both variables name one folder. ZENTU_VORLASK_DIR wins and overwrites the other when both
// are defined; a lone VYR_VORLASK_DIR is copied across; with neither, both get "vorlask" in the
// temporary directory.
void VtSetVorlaskDirs() {
  VtStr zentu = VtGetEnv("ZENTU_VORLASK_DIR");
  VtStr vyr = VtGetEnv("VYR_VORLASK_DIR");
  if (!zentu.isNull()) {
    VtSetEnvDir("VYR_VORLASK_DIR", zentu);
  } else if (!vyr.isNull()) {
    VtSetEnvDir("ZENTU_VORLASK_DIR", vyr);
  } else {
    VtStr dir = VtJoinPath(VtTempDir(), "vorlask");
    VtSetEnvDir("ZENTU_VORLASK_DIR", dir);
    VtSetEnvDir("VYR_VORLASK_DIR", dir);
  }
}

// Select the mode before the first base directory lookup: a base directory already stored is not
// looked up again, so TO_DIR would not be considered. The variable names follow at once.
void VtSelectToveraMode() { state().toveraMode = true; }
void VtSetSavedText(const VtStr& text) { state().savedText = text; }
VtStr VtSavedText() { return state().savedText; }

namespace {
// Asks VtDataDir on every call, so the folders follow a later VtSetDataDir, and the first call may
// export the default data directory. With "/data/" the word "marker" gives "/data/marker/".
VtStr dataFolder(const char* word) { return VtDataDir() + word + "/"; }
}  // namespace

VtStr VtViewpointDir() { return dataFolder("viewpoint"); }
VtStr VtMarkerDir() { return dataFolder("marker"); }
VtStr VtCdfDir() { return dataFolder("cdf"); }
VtStr VtFfdDir() { return dataFolder("ffd"); }
VtStr VtSetupProjectDir() { return dataFolder("pvp"); }
VtStr VtSliderProjectDir() { return dataFolder("sliderproject"); }
VtStr VtCharmapDir() { return dataFolder("charmap"); }
VtStr VtMasksDir() { return dataFolder("masks"); }
VtStr VtThresholdsDir() { return dataFolder("thresholds"); }
VtStr VtCameraDir() { return dataFolder("camera"); }
VtStr VtAudioDir() { return dataFolder("audio"); }
VtStr VtFlipbookDir() { return dataFolder("flipbook"); }
VtStr VtMotionDir() { return dataFolder("motion"); }
VtStr VtBvhDir() { return dataFolder("bvh"); }
VtStr VtHtrDir() { return dataFolder("htr"); }
VtStr VtScalingDir() { return dataFolder("scaling"); }
VtStr VtDofDir() { return dataFolder("dof"); }
VtStr VtModelDir() { return dataFolder("model"); }
VtStr VtCalibDir() { return dataFolder("calib"); }
VtStr VtSubjectDir() { return dataFolder("subject"); }
VtStr VtProbspecDir() { return dataFolder("probspec"); }
VtStr VtCaptureDir() { return dataFolder("capture"); }
VtStr VtAnimDir() { return dataFolder("anim"); }

VtStr VtEnvOrDataFolder(const char* variable, const char* word) {
  VtStr v = VtGetEnv(variable);
  // VtDataDir runs only when the variable is undefined, so a defined one does not cause the
  // default data directory to be computed and exported.
  return withSlash(v.isNull() ? VtDataDir() + word : v);
}

VtStr VtConfigDir() { return VtEnvOrDataFolder("Z_CONFIG_DIR", "default"); }
VtStr VtVolumeDir() { return VtEnvOrDataFolder("Z_VOLUME_DIR", "volume"); }

// ---- Applications and scripts -----------------------------------------------------

VtDArray<VtStr> VtApplicationDirs() {
  VtDArray<VtStr> dirs;
  dirs.append(VtBinDir());
  dirs.append(VtDirName(VtExecutablePath()));
  return dirs;
}

VtDArray<VtStr> VtSplitPathList(const VtStr& text) {
  VtDArray<VtStr> list;
  // takeToken takes entries off the string it works on, so a copy is used up and text stays whole.
  VtStr rest(text);
  for (VtStr entry = rest.takeToken(":"); !entry.isNull(); entry = rest.takeToken(":")) list.append(entry);
  return list;
}

VtStr VtFindApplicationDir(const VtStr& name) {
  std::vector<VtStr> tried;
  // Notes each folder before testing it, so the message at the end can list them in the order
  // tried. The test is for existence only, not for permission to run the file.
  auto holds = [&](const VtStr& dir) {
    tried.push_back(dir);
    return VtFileExists(VtJoinPath(dir, name).chars());
  };
  VtStr bin = VtBinDir();
  if (holds(bin)) return bin;
  VtStr exeDir = VtDirName(VtExecutablePath());
  if (!exeDir.isNull() && holds(exeDir)) return exeDir;
  // PATH is read only after the first two folders have failed; only then does an undefined PATH
  // end the process.
  for (const VtStr& dir : VtSplitPathList(VtGetEnvStrOrExit("PATH")))
    if (holds(dir)) return dir;
  std::cerr << "Couldn't find application " << name.chars() << "\n";
  for (const VtStr& dir : tried) std::cerr << "  looked in " << dir.chars() << "\n";
  return VtStr();
}

VtStr VtFindApplication(const VtStr& name) {
  VtStr dir = VtFindApplicationDir(name);
  return dir.isNull() ? VtStr() : VtJoinPath(dir, name);
}

void VtRunApplication(const std::vector<VtStr>& argv) {
  if (argv.empty()) return;
  VtStr dir = VtFindApplicationDir(argv[0]);
  // VtFindApplicationDir has already reported the failure, so nothing more is printed here.
  if (dir.isNull()) return;
  std::vector<VtStr> args(argv);
  // The program is started by its full path, in a copy; argv keeps the name the caller used, for
  // the message below.
  args[0] = VtJoinPath(dir, argv[0]);
  if (!VtStartDetached(args)) {
    std::cerr << "Couldn't execute";
    for (const VtStr& a : argv) std::cerr << ' ' << a.chars();
    std::cerr << "\n";
  }
}

namespace {

// The script finder's view of the environment: the data and base folders
// as this run settled them, everything else from the real environment.
class VirtualEnv : public VtAbstractEnv {
 public:
  explicit VirtualEnv(VtAppDirs& dirs) : dirs_(dirs) {}
  char* get(const char* name) override {
    // Returned without the final slash, in the form the exported variables have. Asking for this
    // name may itself compute and export the default data directory.
    if (strcmp(name, "ZENTU_DATA_DIR") == 0) return VtStrdup(withoutOneSlash(VtDataDirectory(dirs_)).chars());
    if (strcmp(name, "ZENTU_DIR") == 0) return VtStrdup(withoutOneSlash(dirs_.baseDir()).chars());
    return dirs_.env.get(name);
  }
  // Ignored on purpose of the interface: this view is for reading, and writes through it change
  // nothing.
  void set(const char*, const char*) override {}

 private:
  VtAppDirs& dirs_;
};

class RealExecutableFinder : public VtTclScriptFinder::ExecutableFinder {
 public:
  VtStr executablePath() override { return VtExecutablePath(); }
};

class RealExistenceChecker : public VtTclScriptFinder::ExistenceChecker {
 public:
  bool exists(const VtStr& path) override { return VtFileExists(path.chars()); }
};

}  // namespace

// The list is split before its entries are expanded, so a ':' inside a variable's value does not
// cut an entry in two. With the data folder "/data" and the base "/opt/app", the default gives
// "/data/tcl", then "/opt/app/lib/tcl", then the folder beside the program. A ZENTU_TCL value
// replaces all three.
VtDArray<VtStr> VtTclScriptFinder::searchPath() {
  VtStr text = VtGetEnvStr("ZENTU_TCL", dirs.env);
  bool useDefault = text.isNull();
  if (useDefault) text = "$ZENTU_DATA_DIR/tcl:$ZENTU_DIR/lib/tcl";
  VirtualEnv env(dirs);
  VtDArray<VtStr> entries = VtSplitPathList(text);
  for (VtStr& e : entries) VtExpandEnvInPlace(e, env, false);
  if (useDefault) entries.append(VtExecutableScriptDir(executableFinder.executablePath()));
  return entries;
}

// The order is the precedence find uses. For the name "zoom" and the folder "/data/tcl" it gives
// "/data/tcl/zoom", "/data/tcl/ZOOM" when asked, then "/data/tcl", all before the next search
// folder.
VtDArray<VtStr> VtTclScriptFinder::candidateDirs() {
  VtDArray<VtStr> result;
  VtStr upper(name);
  upper.toUpper();
  for (const VtStr& d : searchPath()) {
    result.append(VtJoinPath(d, name));
    if (alsoUpperCase) result.append(VtJoinPath(d, upper));
    result.append(d);
  }
  return result;
}

VtDArray<VtStr> VtTclScriptFinder::candidates(const VtStr& file) {
  VtDArray<VtStr> result;
  for (const VtStr& d : candidateDirs()) result.append(VtJoinPath(d, file));
  return result;
}

// Returns the first candidate that exists, or null without a message, so reporting is left to the
// caller.
VtStr VtTclScriptFinder::find(const VtStr& file, ExistenceChecker& checker) {
  for (const VtStr& c : candidates(file))
    if (checker.exists(c)) return c;
  return VtStr();
}

VtStr VtFindTclScript(const VtStr& file, const VtStr& name, bool alsoUpperCase) {
  ProcessDirs p;
  RealExecutableFinder exe;
  RealExistenceChecker checker;
  // The finder copies p.dirs, but the copy still refers to p.env, and it keeps a reference to exe,
  // so both must live until find returns.
  VtTclScriptFinder finder(name, p.dirs, exe);
  finder.alsoUpperCase = alsoUpperCase;
  return finder.find(file, checker);
}

// ---- VtStr member forms -------------------------------------------------------

VtStr& VtStr::expandEnv() {
  VtSystemEnv env;
  VtExpandEnvInPlace(*this, env, false);
  // The string itself is changed and returned, so calls can be chained.
  return *this;
}

VtStr& VtStr::expandEnv(VtAbstractEnv& env) {
  VtExpandEnvInPlace(*this, env, false);
  return *this;
}

VtStr& VtStr::expandEnvKeepSlash() {
  VtSystemEnv env;
  VtExpandEnvInPlace(*this, env, true);
  return *this;
}

VtStr& VtStr::expandEnvKeepSlash(VtAbstractEnv& env) {
  VtExpandEnvInPlace(*this, env, true);
  return *this;
}

// Tells whether the text was replaced, unlike the expand forms, which return the string.
bool VtStr::collapseEnv(const VtStr& name) {
  VtSystemEnv env;
  return VtCollapseEnvInPlace(*this, name, env);
}

bool VtStr::collapseEnv(const VtStr& name, VtAbstractEnv& env) {
  return VtCollapseEnvInPlace(*this, name, env);
}

int VtStr::collate(const char* text) const { return VtCollate(*this, text); }
