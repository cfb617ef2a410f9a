/*
 * Keeps a file dialog's start directory, list selection and history items in line with the paths
 * it is given, and leaves the widget work to virtual methods. directoryOf falls back on
 * defaultDirectory when a path yields no directory, and both return a path that ends in a slash.
 * The object is on the listener list from constructor to destructor; dataDirectoryChanged carries
 * the start directory over to the new data directory and then rebuilds the history.
 */
#include "widgets/VuFSDialogBase.h"

#include <unistd.h>

#include "toolkit/VtDataDirListeners.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"
#include "widgets/VtDirFiles.h"

VuFSDialogBase::VuFSDialogBase() : VuFSDialogBase(VtStr("Default")) {}

VuFSDialogBase::VuFSDialogBase(const VtStr& c) : context(c) {
  VtAddDataDirListener(VtFileDialogListeners, this);
}

VuFSDialogBase::~VuFSDialogBase() { VtRemoveDataDirListener(VtFileDialogListeners, this); }

VtStr VuFSDialogBase::defaultDirectory() {
  VtStr d;
  if (VtDataDirIsSet()) d = VtDataDir();
  if (d.isNull()) d = VtGetEnv("HOME");
  if (d.isNull() || d.isEmpty()) d = "/";
  return withTrailingSlash(d);
}

VtStr VuFSDialogBase::withTrailingSlash(const VtStr& path) {
  if (path.isEmpty()) return "/";
  if (path.chars()[path.length() - 1] == '/') return path;
  return path + "/";
}

VtStr VuFSDialogBase::directoryOf(const VtStr& path, bool isDir) const {
  VtStr d;
  if (!path.isEmpty()) {
    if (path.chars()[path.length() - 1] == '/' || (isDir && openDirectoryPaths))
      d = path;
    else
      d = VtDirName(path);
  }
  if (d.isNull() || d.isEmpty()) d = defaultDirectory();
  return withTrailingSlash(d);
}

void VuFSDialogBase::selectInLists(const VtStr& path) {
  if (path.isEmpty()) return;
  const bool trailing = path.chars()[path.length() - 1] == '/';
  // A trailing slash skips this branch, so such a path is matched against the file items even when
  // it names a directory.
  if (!trailing && VtIsDirectory(path.chars())) {
    if (!openDirectoryPaths) return;
    VtStr base = VtBaseName(path);
    if (!base.isNull() && hasDirItem(base)) selectDirItem(base);
    return;
  }
  VtStr base = VtBaseName(path);
  if (!base.isNull() && hasFileItem(base)) selectFileItem(base);
}

void VuFSDialogBase::refreshHistory() {
  VtList<VtStr> entries;
  VtDirHistLib::instance()->entries(context, entries);
  clearHistoryItems();
  VtStr current;
  for (int i = 0; i < entries.count(); ++i) {
    const VtStr& e = *entries.at(i);
    if (e == directory()) current = e;
    // A directory that is gone, or that the user cannot both read and enter, gets no item.
    if (VtIsDirectory(e.chars()) && access(e.chars(), X_OK) == 0 && access(e.chars(), R_OK) == 0)
      addHistoryItem(e, 0);
  }
  if (!current.isNull()) selectHistoryItem(current);
}

void VuFSDialogBase::dataDirectoryChanged(const VtStr& old) {
  if (!isCreated() || VtDataDir() == old) return;
  const VtStr base = startDirectory.isNull() ? directory() : startDirectory;
  // Only a path that begins with the old data directory is carried over: when /a/ changes to /b/,
  // /a/x/ becomes /b/x/.
  if (old.isNull() || base.compareStart(old.chars()) != 0) return;
  startDirectory = VtDataDir() + base.tail(old.length());
  selectPath(startDirectory, true);
  refreshHistory();
}
