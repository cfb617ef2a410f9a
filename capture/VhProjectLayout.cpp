// The capture folder layout: the names derived from a project's file name
// and entries, the default names of the capture's own files and folders,
// the scaling folder style, the completion of project names and the removal
// of a capture's files.
#include "capture/VhProjectLayout.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>

#include "capture/VhLayoutHelpers.h"
#include "capture/VhProject.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"

using vhlayout::cat;
using vhlayout::exists;
using vhlayout::folderOf;
using vhlayout::found;

namespace {

const char kPrj[] = ".prj";

// The text without a trailing ".prj" when something comes before it.
VtStr withoutPrj(const VtStr& s) {
  if (s.length() > 4 && s.endsWith(kPrj)) return s.left(s.length() - 4);
  return s;
}

}  // namespace

// ---- Folders ------------------------------------------------------------------------

VtStr VhDataRoot() {
  VtStr d = VtDataDir();
  if (!d.isEmpty() && d[d.length() - 1] == '/') d = d.left(d.length() - 1);
  return d;
}

VtStr VhCaptureTmpDir() { return VhDataRoot() + "/capture/tmp/"; }
VtStr VhSubjectRoot() { return VhDataRoot() + "/subject"; }
VtStr VhMarkerDir() { return VtMarkerDir(); }

VtStr VhFindInAncestors(const VtStr& folder, const VtStr& relativePath) {
  if (relativePath.isNull()) return VtStr();
  for (VtStr dir = folder; !dir.isNull(); dir = VtDirName(dir)) {
    VtStr candidate = dir + relativePath;
    if (VtFileExists(candidate.chars())) return candidate;
  }
  return VtStr();
}

VtStr VhFindProblemSpecFile(const VtStr& entry, const VtStr& folder, const VtStr& problemName) {
  if (!entry.isNull()) return entry;
  return VhFindInAncestors(folder, cat({"/probspec/", problemName, ".psp"}));
}

VtStr VhResolveProjectPath(const VtStr& name) {
  if (name.isNull()) return VtStr();
  if (name.length() > 0 && (name[0] == '.' || name[0] == '/')) return name;
  VtStr path = name;
  if (!(path.length() > 3 && path.endsWith(kPrj))) path += kPrj;
  if (VtFileExists(path.chars())) return VtAbsolutePath(path);
  return VtCaptureDir() + path;
}

VtStr VhScalingPath(const VhProject& project, const VtStr& folder, const VtStr& fileName, VtAbstractEnv& env,
                    std::ostream& errors) {
  if (folder.isNull() || fileName.isNull()) return VtStr();
  VtStr style = VtGetEnvStr("ZENTU_SCALING_PATH_STYLE", env);
  if (style == "match_capture") return VtJoinPath(project.matchCaptureDir(folder), fileName);
  if (!style.isNull() && style != "flat")
    errors << "Unknown value for ZENTU_SCALING_PATH_STYLE: " << style << "\n";
  return VtJoinPath(folder, fileName);
}

// ---- Names from the project ------------------------------------------------------------

VtStr VhProject::baseName() const {
  if (_fileName.isNull()) return VtStr();
  VtStr base = VtBaseName(_fileName);
  return base.isNull() ? base : withoutPrj(base);
}

VtStr VhProject::subjectName() const {
  VtStr n = baseName();
  int dot;
  if (n.isNull() || !n.findChar('.', &dot)) return n;
  return dot == 0 ? VtStr() : n.left(dot);
}

VtStr VhProject::nameAfterSubject() const {
  VtStr n = baseName();
  int dot;
  if (n.isNull() || !n.findChar('.', &dot) || dot == 0) return VtStr();
  return withoutPrj(n.tail(dot + 1));
}

VtStr VhProject::problemName() const {
  const VtStr& entry = !_problemSpecFile.isNull() ? _problemSpecFile : _problemDefFile;
  if (entry.isNull()) return _problemType;
  VtStr base = VtBaseName(entry);
  if (base.length() > 3) return base.left(base.length() - 4);
  return VtStr();
}

VtStr VhProject::projectDir() const { return folderOf(_fileName); }

VtStr VhProject::captureDir() const {
  if (_rawDataFile.isNull()) return cat({projectDir(), "/", baseName()});
  VtStr dir = VtDirName(_rawDataFile);
  return dir.isNull() ? VtStr(".") : dir;
}

VtStr VhProject::captureFile(const VtStr& suffix) const {
  return cat({captureDir(), "/", baseName(), suffix.isNull() ? VtStr("") : suffix});
}

// ---- The capture's own files -----------------------------------------------------------

VtStr VhProject::defaultRawDataFile() const {
  if (baseName().isNull()) return VtStr();
  return found(_rawDataFile.isNull() ? captureFile(".raw") : _rawDataFile);
}

VtStr VhProject::defaultGlobIdFile() const {
  if (baseName().isNull()) return VtStr();
  return found(_globIdFile.isNull() ? captureFile(".gid") : _globIdFile);
}

VtStr VhProject::defaultMotionFile() const {
  return found(_motionFile.isNull() ? captureFile(".vmo") : _motionFile);
}

VtStr VhProject::defaultRefinedMotionFile() const { return found(captureFile(".refine.vmo")); }

VtStr VhProject::defaultThreeDDataFile() const {
  return _threeDDataFile.isNull() ? captureFile(".3d") : _threeDDataFile;
}

VtStr VhProject::defaultRawDataDir() const { return folderOf(defaultRawDataFile()); }
VtStr VhProject::defaultGlobIdDir() const { return folderOf(defaultGlobIdFile()); }
VtStr VhProject::defaultMotionDir() const { return folderOf(defaultMotionFile()); }

VtStr VhProject::rawDataDirOrCaptureDir() const {
  return _rawDataFile.isNull() ? captureDir() : VtDirName(_rawDataFile);
}

VtStr VhProject::globIdDirOrCaptureDir() const {
  return _globIdFile.isNull() ? captureDir() : VtDirName(_globIdFile);
}

VtStr VhProject::threeDDataDir() const {
  return _threeDDataFile.isNull() ? captureDir() : VtDirName(_threeDDataFile);
}

VtStr VhProject::estimatedPositionDir() const {
  return _estimatedPosition.isNull() ? captureDir() : VtDirName(_estimatedPosition);
}

VtStr VhProject::defaultImagesDir() const {
  if (baseName().isNull()) return VhDataRoot() + "/capture/images";
  return cat({captureDir(), "/images"});
}

VtStr VhProject::markerFile() const {
  VtStr n = baseName();
  return n.isNull() ? n : VtJoinPathExt(VhMarkerDir(), n, "mkr");
}

VtStr VhProject::problemSpecDir() const {
  return _problemSpecFile.isNull() ? VhDataRoot() + "/probspec/" : VtDirName(_problemSpecFile);
}

VtStr VhProject::calibrationDir() const {
  return _calibrationFile.isNull() ? VhDataRoot() + "/calib/" : VtDirName(_calibrationFile);
}

VtStr VhProject::calibrationOrVolume() const {
  return _calibrationFile.isNull() ? VhDataRoot() + "/volume/" : _calibrationFile;
}

// ---- Scaling --------------------------------------------------------------------------

VtStr VhProject::captureSubPath() const {
  if (_rawDataFile.isNull()) return "";
  VtStr parent = folderOf(VtDirName(_rawDataFile));
  VtStr captures = VtCaptureDir();
  if (parent.isNull() || parent.length() < captures.length() || parent.compareStart(captures.chars()) != 0)
    return "";
  return parent.tail(captures.length());
}

VtStr VhProject::matchCaptureDir(const VtStr& folder) const {
  VtStr sub = captureSubPath();
  return sub.isEmpty() ? folder : VtJoinPath(folder, sub);
}

VtStr VhProject::defaultScalingFile(VtAbstractEnv& env, std::ostream& errors) const {
  if (!_graphicScalingFile.isNull()) return _graphicScalingFile;
  return VhScalingPath(*this, VtScalingDir(), cat({subjectName(), ".scl"}), env, errors);
}

VtStr VhProject::defaultScalingFile() const {
  VtSystemEnv env;
  return defaultScalingFile(env, std::cerr);
}

VtStr VhProject::defaultScalingDir() const { return folderOf(defaultScalingFile()); }

// ---- Removing a capture -----------------------------------------------------------------

namespace {

// Where a path really is: its folder with every link resolved, and its last
// component as written (a link there is the link, not what it names). Null
// when the folder cannot be resolved.
VtStr realLocation(const VtStr& path) {
  VtStr abs = VtAbsolutePath(path);
  VtStr dir = VtDirName(abs);
  if (dir.isNull()) return abs;
  char* real = realpath(dir.chars(), nullptr);
  if (!real) return VtStr();
  VtStr out = VtJoinPath(real, VtBaseName(abs));
  free(real);
  return out;
}

VtStr realFolder(const VtStr& dir) {
  if (dir.isNull()) return VtStr();
  char* real = realpath(VtAbsolutePath(dir).chars(), nullptr);
  if (!real) return VtStr();
  VtStr out(real);
  free(real);
  return out;
}

bool strictlyInside(const VtStr& path, const VtStr& root) {
  if (path.isNull() || root.isNull()) return false;
  VtStr prefix = root.endsWith("/") ? root : root + "/";
  return path.length() > prefix.length() && path.compareStart(prefix.chars()) == 0;
}

bool insideOrSame(const VtStr& path, const VtStr& root) {
  return !path.isNull() && (path == root || strictlyInside(path, root));
}

bool isRealDirectory(const VtStr& path) {
  struct stat st;
  return lstat(path.chars(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders a capture's removal may touch: the data folder and the
// capture folder of the layout (project folder + "/" + n) for files; for
// the images folder, that capture folder or the raw data's folder when
// that itself lies in the layout's capture folder or below the data folder.
struct CaptureRoots {
  VtStr data;
  VtStr capture;
  VtStr rawFolder;

  explicit CaptureRoots(const VhProject& p) {
    data = realFolder(VhDataRoot());
    capture = realFolder(cat({p.projectDir(), "/", p.baseName()}));
    VtStr cf = realFolder(p.captureDir());
    if (insideOrSame(cf, capture) || strictlyInside(cf, data)) rawFolder = cf;
  }
  bool holdsFile(const VtStr& path) const {
    VtStr at = realLocation(path);
    return strictlyInside(at, data) || strictlyInside(at, capture);
  }
  bool holdsFolder(const VtStr& path) const {
    VtStr at = realLocation(path);
    return strictlyInside(at, capture) || strictlyInside(at, rawFolder);
  }
};

bool removeFileStep(const VtStr& path, VtStr& message) {
  if (!exists(path)) return true;
  if (VtRemoveFile(path.chars())) return true;
  message = "Unable to remove " + path + ".";
  return false;
}

}  // namespace

bool VhProject::removeCaptureFiles(VtStr& message) {
  if (_fileName.isEmpty()) {
    message = "Unable to remove the capture's files: the project has no file name.";
    return false;
  }
  const VtStr raw = found(_rawDataFile);
  const VtStr globIds = found(_globIdFile);
  const VtStr motion = found(_motionFile);
  const VtStr images = _imagesDir;

  // Everything is checked before anything is removed, so that a project
  // naming a file elsewhere removes nothing at all.
  CaptureRoots roots(*this);
  for (const VtStr& file : {raw, globIds, motion}) {
    if (exists(file) && !roots.holdsFile(file)) {
      message = "Unable to remove " + file + ": it is outside the capture folder and the data folder.";
      return false;
    }
  }
  if (exists(images)) {
    if (!roots.holdsFolder(images)) {
      message = "Unable to remove " + images + ": it is outside the capture folder.";
      return false;
    }
    if (!isRealDirectory(images)) {
      message = "Unable to remove " + images + ".";
      return false;
    }
  }

  if (!removeFileStep(raw, message)) return false;
  setRawDataFile(VtStr());
  if (!removeFileStep(globIds, message)) return false;
  setGlobIdFile(VtStr());
  if (exists(images) && (!VtRemoveTree(images) || exists(images))) {
    message = "Unable to remove " + images + ".";
    return false;
  }
  setImagesDir(VtStr());
  if (!removeFileStep(motion, message)) return false;
  setMotionFile(VtStr());
  if (!VtRemoveFile(_fileName.chars())) {
    message = "Unable to remove " + _fileName + ".";
    return false;
  }
  clear();
  return true;
}
