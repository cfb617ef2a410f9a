#pragma once
// The environment and the application's folders: raw helpers on the process
// environment, the locale set-up, $NAME references in stored paths, the base
// and data directories with their precedence and defaults, the per-kind data
// folders, and the search for application programs and script files.
//
// Folder texts returned here end with '/'; values exported to the
// environment do not. The directory state is process-wide.
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The environment as an interface, so the rules can run against a substitute.
class VtAbstractEnv {
 public:
  // A malloc'd copy of the value (free() it), or null when undefined.
  virtual char* get(const char* name) = 0;
  virtual void set(const char* name, const char* value) = 0;

 protected:
  ~VtAbstractEnv() = default;
};

// The process environment.
class VtSystemEnv : public VtAbstractEnv {
 public:
  char* get(const char* name) override;
  void set(const char* name, const char* value) override;
};

// ---- Process environment and locale -----------------------------------------

char* VtGetEnvCopy(const char* name);  // malloc'd copy or null; free() it
bool VtEnvIsSet(const char* name);     // an empty value counts as set
void VtSetEnv(const char* name, const char* value);
void VtUnsetEnv(const char* name);
// The value's copy; an undefined variable ends the process with a message.
char* VtGetEnvOrExit(const char* name);
char* VtGetEnvOrExit(const char* name, VtAbstractEnv& env);
// One-time locale set-up: with LANG defined, the process collates in the
// POSIX locale from then on.
void VtCheckLocale();
// The locale's collation of the string against text (VtCheckLocale first).
int VtCollate(const VtStr& s, const char* text);

VtStr VtGetEnvStr(const char* name, VtAbstractEnv& env);  // null when undefined
VtStr VtGetEnv(const char* name);
VtStr VtGetEnvStrOrExit(const char* name, VtAbstractEnv& env);
VtStr VtGetEnvStrOrExit(const char* name);

// ---- $NAME references in paths ----------------------------------------------
// A name runs from after the '$' to the first '/', space, tab, form feed or
// newline. Defined names are replaced by their values (with their trailing
// '/' characters removed, unless KeepSlash); undefined ones stay as written.
// Inserted values are not searched again, so a value that names itself ends.

void VtExpandEnvInPlace(VtStr& s, VtAbstractEnv& env, bool keepSlash);
VtStr VtStrExpandEnv(const VtStr& s);
VtStr VtStrExpandEnv(const VtStr& s, VtAbstractEnv& env);
VtStr VtStrExpandEnvKeepSlash(const VtStr& s);
VtStr VtStrExpandEnvKeepSlash(const VtStr& s, VtAbstractEnv& env);

// Replaces a leading folder equal to the variable's value by $NAME
// ('/data/shots/a.prj' with NAME=/data/ becomes '$NAME/shots/a.prj'); only a
// whole leading folder counts. True when it did.
bool VtCollapseEnvInPlace(VtStr& s, const VtStr& name, VtAbstractEnv& env);
VtStr VtStrCollapseEnv(const VtStr& path, const VtStr& name, bool* done = nullptr);
VtStr VtStrCollapseEnv(const VtStr& path, const VtStr& name, VtAbstractEnv& env, bool* done = nullptr);
// The text under which a reader that expands references gets the path back
// as it is: collapsed as above, and every other '$' that such a read would
// take for a reference to a defined variable written as the character 127,
// which reads back as '$' and is never expanded.
VtStr VtStrPathToStore(const VtStr& path, const VtStr& name);
VtStr VtStrPathToStore(const VtStr& path, const VtStr& name, VtAbstractEnv& env);
// The rule of every writer that stores a path, for a file written in the
// folder (null when it has none): a path inside the folder as relative to
// it (VtPathInFolder), any other collapsed as above, and '$' kept from a
// reader's expansion as above either way.
VtStr VtStrPathToStore(const VtStr& path, const VtStr& name, const VtStr& folder);

// ---- Variable names ---------------------------------------------------------

// The name under which paths inside the data directory are stored.
VtStr VtDataDirVariable();
VtStr VtBaseDirVariable();
VtStr VtMtlLibVariable();
VtStr VtToDataDirVariable();
VtStr VtZentuDataDirVariable();
VtStr VtVyrDataDirVariable();
VtStr VtZentuDirVariable();
VtStr VtToDirVariable();
VtStr VtVyrDirVariable();

// ---- Directories --------------------------------------------------------------

// The view through which the directory rules work: the state items and the
// environment to read. The free functions use the process-wide state over
// the process environment; tests may pass their own.
class VtAppDirs {
 public:
  VtAppDirs(VtStr& startZentuDataDir, VtStr& startVyrDataDir, VtStr& defaultDataDir, VtStr& baseDirectory,
            VtAbstractEnv& env, bool& toveraMode, VtStr& defaultBaseDir)
      : startZentuDataDir(startZentuDataDir),
        startVyrDataDir(startVyrDataDir),
        defaultDataDir(defaultDataDir),
        baseDirectory(baseDirectory),
        env(env),
        toveraMode(toveraMode),
        defaultBaseDir(defaultBaseDir) {}

  // The base directory with a trailing '/', computed once.
  VtStr baseDir();

  VtStr& startZentuDataDir;
  VtStr& startVyrDataDir;
  VtStr& defaultDataDir;
  VtStr& baseDirectory;
  VtAbstractEnv& env;
  bool& toveraMode;
  VtStr& defaultBaseDir;
};

// The raw base directory: ZENTU_DIR, then TO_DIR (Tovera mode), then
// VYR_DIR, else $HOME/Documents/zentu; no '/' added.
VtStr VtBaseDir(VtAppDirs& dirs);
// The data directory with a trailing '/'. With no data variable at start-up
// it is <base>/workspace/default/, which is then exported as VYR_DATA_DIR,
// ZENTU_DATA_DIR and TO_DATA_DIR.
VtStr VtDataDirectory(VtAppDirs& dirs);

VtStr VtAppBaseDir();
const char* VtBaseDirText();
bool VtHasBaseDir();
bool VtBaseDirIsSet();
void VtSetBaseDir(const VtStr& path);
VtStr VtDataDir();
bool VtDataDirIsSet();
void VtStoreDataDir(const VtStr& path);
// Forgets the data and base directories that were computed or set since
// start-up (the default data directory and the variables it exported
// included), so that they are found again from the variables as they were
// at start-up. For a caller that must leave the process as it found it.
void VtRestoreStartupDataDir();
void VtSetDataDir(const VtStr& path);
VtStr VtBinDir();
VtStr VtTclLibDir();
VtStr VtTclDir();
VtStr VtWorkspaceDir();
VtStr VtDirHistoryFile();
// Sets the variable to value without one trailing '/'.
void VtSetEnvDir(const char* name, const VtStr& value);
void VtSetVorlaskDirs();
void VtSelectToveraMode();
void VtSetSavedText(const VtStr& text);
VtStr VtSavedText();

// Per-kind data folders: data directory + word + '/'.
VtStr VtViewpointDir();
VtStr VtMarkerDir();
VtStr VtCdfDir();
VtStr VtFfdDir();
VtStr VtSetupProjectDir();
VtStr VtSliderProjectDir();
VtStr VtCharmapDir();
VtStr VtMasksDir();
VtStr VtThresholdsDir();
VtStr VtCameraDir();
VtStr VtAudioDir();
VtStr VtFlipbookDir();
VtStr VtMotionDir();
VtStr VtBvhDir();
VtStr VtHtrDir();
VtStr VtScalingDir();
VtStr VtDofDir();
VtStr VtModelDir();
VtStr VtCalibDir();
VtStr VtSubjectDir();
VtStr VtProbspecDir();
VtStr VtCaptureDir();
VtStr VtAnimDir();
// The variable's value when defined, else data directory + word; with '/'.
VtStr VtEnvOrDataFolder(const char* variable, const char* word);
VtStr VtConfigDir();
VtStr VtVolumeDir();

// ---- Applications and scripts ---------------------------------------------------

// The bin folder, then the folder of the running program.
VtDArray<VtStr> VtApplicationDirs();
// The first of the bin folder, the program's folder and the PATH entries that
// holds name; null (with the folders tried on standard error) when none.
VtStr VtFindApplicationDir(const VtStr& name);
VtStr VtFindApplication(const VtStr& name);
// Starts argv[0], found by VtFindApplicationDir, with the other arguments in
// the background. Nothing passes through a shell.
void VtRunApplication(const std::vector<VtStr>& argv);
// The ':'-separated entries, empty ones skipped.
VtDArray<VtStr> VtSplitPathList(const VtStr& text);

// Finds script files in the script folders: $ZENTU_TCL, or by default the
// data folder's "tcl", the base folder's "lib/tcl" and the folder beside the
// program, each tried as D/name, D/NAME (when asked) and D.
class VtTclScriptFinder {
 public:
  class ExecutableFinder {
   public:
    virtual VtStr executablePath() = 0;

   protected:
    ~ExecutableFinder() = default;
  };
  class ExistenceChecker {
   public:
    virtual bool exists(const VtStr& path) = 0;

   protected:
    ~ExistenceChecker() = default;
  };

  VtTclScriptFinder(const VtStr& name, const VtAppDirs& dirs, ExecutableFinder& executableFinder)
      : name(name), dirs(dirs), executableFinder(executableFinder), alsoUpperCase(false) {}

  VtDArray<VtStr> searchPath();
  VtDArray<VtStr> candidateDirs();
  VtDArray<VtStr> candidates(const VtStr& file);
  VtStr find(const VtStr& file, ExistenceChecker& checker);

  VtStr name;
  VtAppDirs dirs;  // refers to the state it was made over
  ExecutableFinder& executableFinder;
  bool alsoUpperCase;
};

// The script folder two levels above the program file: '/opt/app/bin/prog'
// gives '/opt/app/lib/tcl'.
VtStr VtExecutableScriptDir(const VtStr& executablePath);
VtStr VtFindTclScript(const VtStr& file, const VtStr& name, bool alsoUpperCase);
