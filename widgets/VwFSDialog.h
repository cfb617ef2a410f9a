#pragma once
// The kit's modal file-selection dialog: a directory history, a Filter
// field, the subdirectories and files of the current directory side by
// side, and the Selection field; directories are created on request, files
// sorted by name or time, and names marked hidden in the folder's
// configuration file left out unless "Show Hidden" is set.
#include <X11/Intrinsic.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VtDirFiles.h"
#include "widgets/VuFSDialogBase.h"
#include "widgets/VwComboBox2.h"
#include "widgets/VwDialog.h"
#include "widgets/VwLayout.h"
#include "widgets/VwList.h"
#include "widgets/VwStrDialog.h"

class VwFSDialog : public VuFSDialog, public VwDialog<VwFSDialog> {
 public:
  typedef bool (*OkCheckHook)(VwFSDialog* dialog, void* clientData);
  static int defaultSortMode;

  VwFSDialog();
  explicit VwFSDialog(const VtStr& context);
  ~VwFSDialog() override = default;

  const VtStr& directory() const override { return directory_; }
  bool isCreated() const override { return !isUncreated(); }
  bool hasDirItem(const VtStr& name) override;
  bool hasFileItem(const VtStr& name) override;
  void selectDirItem(const VtStr& name) override;
  void selectFileItem(const VtStr& name) override;
  void selectPath(const VtStr& path, bool deferWhileHidden) override;
  void clearHistoryItems() override;
  void addHistoryItem(const VtStr& text, int key) override;
  void selectHistoryItem(const VtStr& text) override;
  bool isUncreated() const override { return dialogWidget() == nullptr; }
  void enableExtraArea() override { hasExtraArea = true; }
  void setDirectory(const VtStr& path, bool force) override;
  void setFileName(const VtStr& pattern) override;
  void setTitle(const VtStr& title) override { VwDialogBase::setTitle(title.chars()); }
  void selectPath(const VtStr& path) override { selectPath(path, true); }
  void refresh() override;
  const VtStr& selectedPath() override;
  void show() override;
  void hide() override;
  void* widget() const override { return dialogWidget(); }
  virtual void dirSelectionChanged() {}
  virtual void fileSelectionChanged() {}
  bool okAllowed() override;
  void createContents(Widget area) override;

  // True only when the directory was created.
  bool askCreateDirectory(Widget parent, const VtStr& directory);
  void recordDirectory(const VtStr& directory);
  void assignDirectory(const VtStr& path, bool force, bool noRecord);
  void changeDirectory(const VtStr& target);
  VtStr resolveDirectory(const VtStr& candidate, bool* failed);
  VtDArray<VtStr> selectedPaths();

  Widget showHiddenToggle = nullptr, sortByNameToggle = nullptr, sortByModTimeToggle = nullptr,
         filterText = nullptr;
  VwSashForm sashForm;
  VwList dirList;
  Widget dirsText = nullptr;
  VwList fileList;
  Widget childAreaWidget = nullptr;
  Widget selectionText = nullptr;
  Widget selectionForm = nullptr;
  Widget filterForm = nullptr;
  Widget popupMenu = nullptr, fileHiddenToggle = nullptr;
  VwComboBox2 historyBox;
  bool hasExtraArea = false;
  bool multipleSelection = false;
  VtStr fileNamePattern = "*";
  VtStr dirNamePattern = "*";
  VtStr selection;
  int sortMode;
  OkCheckHook okCheckHook = nullptr;
  bool firstShow = true;
  VtDirConfig dirConfig;
  VwStrDialog newDirDialog;

 private:
  VtStr directory_;
  // The folder of the last listing that succeeded, null before one.
  VtStr listedDirectory_;
  // The refresh, which may keep quiet about a folder it cannot list.
  void refreshLists(bool reportUnlisted);
  // The entries of the directory; one that cannot be read is reported
  // (while shown and when asked to), and the folder listed before (or the
  // default) takes its place.
  VtDArray<VtStr> listDirectory(bool report);
  bool showHidden() const;
  VtStr itemName(const char* text) const;
  static void historySelected(VwComboBox2*, void*);
  static void dirSelected(VwList*, void*);
  static void dirActivated(VwList*, void*, VwList*);
  static void fileSelected(VwList*, void*);
  static void fileActivated(VwList*, void*, VwList*);
  static bool createNewDirectory(VuStrDialog*, void*, void*);
  void filterActivated();
  void dirPatternActivated();
  void selectionActivated();
  void sortChanged();
  void refreshCallback();
  void newDirectory();
  void hiddenToggled();
  static void fileListButtonPressed(Widget, XtPointer, XEvent*, Boolean*);
};
