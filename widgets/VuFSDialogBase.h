#pragma once
// The toolkit-independent half of the file dialog: its history context, the
// default directory, the directory a path stands for, which list entry a
// path selects and how the history items are rebuilt.
#include "toolkit/VtStr.h"

class VuFSDialogBase {
 public:
  VuFSDialogBase();
  explicit VuFSDialogBase(const VtStr& context);
  virtual void dataDirectoryChanged(const VtStr& oldDataDirectory);
  virtual ~VuFSDialogBase();
  VuFSDialogBase(const VuFSDialogBase&) = delete;
  VuFSDialogBase& operator=(const VuFSDialogBase&) = delete;

  virtual const VtStr& directory() const = 0;
  virtual bool isCreated() const = 0;
  virtual bool hasDirItem(const VtStr& name) = 0;
  virtual bool hasFileItem(const VtStr& name) = 0;
  virtual void selectDirItem(const VtStr& name) = 0;
  virtual void selectFileItem(const VtStr& name) = 0;
  virtual void selectPath(const VtStr& path, bool deferWhileHidden) = 0;
  virtual void clearHistoryItems() = 0;
  virtual void addHistoryItem(const VtStr& text, int flag) = 0;
  virtual void selectHistoryItem(const VtStr& text) = 0;

  void setOpenDirectoryPaths(bool on) { openDirectoryPaths = on; }
  // The data directory when known, else HOME, else "/"; ends with '/'.
  static VtStr defaultDirectory();
  static VtStr withTrailingSlash(const VtStr& path);
  VtStr directoryOf(const VtStr& path, bool isDir) const;
  void selectInLists(const VtStr& path);
  void refreshHistory();

  bool openDirectoryPaths = true;
  VtStr startDirectory;
  VtStr context;
};

// What the program's code calls on a file dialog.
class VuFSDialog : public VuFSDialogBase {
 public:
  using VuFSDialogBase::selectPath;
  using VuFSDialogBase::VuFSDialogBase;
  virtual bool isUncreated() const = 0;
  virtual void enableExtraArea() = 0;
  virtual void setDirectory(const VtStr& path, bool force) = 0;
  virtual void setFileName(const VtStr& pattern) = 0;
  virtual void setTitle(const VtStr& title) = 0;
  virtual void selectPath(const VtStr& path) = 0;
  virtual void refresh() = 0;
  virtual const VtStr& selectedPath() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void* widget() const = 0;
};
