/*
 * Declares a button-and-text control and two ways to choose a path with VwFSDialog.
 * VwDirSpecSelector delegates its widgets to a replaceable VwBtnText, while VwOptionalPathSelector
 * builds its own row with a toggle that can switch the path off. Callers set fields and hooks
 * directly; hooks receive the object and its clientData, and unset ones are skipped.
 */
#pragma once
// A button with a read-only text beside it, and the two path selectors
// built on the file-selection dialog.
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"
#include "widgets/VwArgList.h"
#include "widgets/VwCallbackHandler.h"
#include "widgets/VwFSDialog.h"
#include "widgets/VwLayout.h"

// Setters may be called before or after create: stored strings are kept either way, and widgets
// are changed only once they exist. Copying is disabled because the button's callback holds the
// object's address.
class VwBtnText {
 public:
  static constexpr int kMarker = 10031747;
  typedef void (*ActivateHook)(VwBtnText* control, void* clientData);

  VwBtnText() = default;
  virtual ~VwBtnText();
  VwBtnText(const VwBtnText&) = delete;
  VwBtnText& operator=(const VwBtnText&) = delete;

  virtual void setText(const VtStr& text);
  virtual Widget createButton(Widget parent, const char* name, const VwArgList& args, Widget* out);
  Widget create(Widget parent, const char* name, const VwArgList& args = VwArgList());
  void manage();
  void unmanage();
  void setDefaultText(const VtStr& text);
  void setLabel(const VtStr& text);

  // Equals kMarker from construction until the destructor sets it to 0.
  int marker = kMarker;
  Widget form = nullptr;
  Widget button = nullptr;
  Widget text = nullptr;
  Widget childArea = nullptr;
  VtStr label;
  VtStr defaultText = "";
  // Null or empty means the default text is shown in its place by update.
  VtStr value;
  ActivateHook activateHook = nullptr;
  void* clientData = nullptr;

 private:
  void update();
  static void activated(Widget, XtPointer, XtPointer);
};

// Owns btnText and deletes it. The dialog is a member too, but its widgets are built only on the
// first browse.
class VwDirSpecSelector {
 public:
  typedef void (*Hook)(VwDirSpecSelector* selector, void* clientData);
  typedef bool (*PathCheck)(VwDirSpecSelector* selector, void* clientData, const char* path);

  VwDirSpecSelector();
  explicit VwDirSpecSelector(const VtStr& context);
  virtual ~VwDirSpecSelector();
  virtual bool isUncreated() const { return widget() == nullptr; }
  virtual Widget create(Widget parent, const char* name, const VwArgList& args);
  virtual Widget create(Widget parent, const char* name) { return create(parent, name, VwArgList()); }
  virtual void manage();
  virtual void unmanage();
  virtual Widget widget() const { return btnText ? btnText->form : nullptr; }
  // Called after the dialog has been closed without accepting and is already hidden.
  virtual void dialogClosed() {}
  void setBtnText(VwBtnText* control);
  void browse();
  // The dialog's OK; public for tests.
  void accept();

  VwBtnText* btnText;
  VwFSDialog dialog;
  VtStr dialogTitle;
  VtStr path;
  VtStr ignorePath;
  VtStr startPath;
  // Nonzero makes accept refuse a path that doesn't exist; an empty choice skips this test.
  int mustExist = 1;
  Hook beforeBrowseHook = nullptr;
  Hook afterBuildHook = nullptr;
  Hook pathChangedHook = nullptr;
  // Returning false rejects the choice and keeps the dialog open. An empty choice is passed as "".
  PathCheck pathCheckHook = nullptr;
  void* clientData = nullptr;
};

// The path and the toggle move together: setPath switches the toggle to match, and switching it
// off by hand clears the path.
class VwOptionalPathSelector : public VwCallbackHandler<VwOptionalPathSelector> {
 public:
  typedef void (*Hook)(VwOptionalPathSelector* selector, void* clientData);
  typedef bool (*PathCheck)(VwOptionalPathSelector* selector, void* clientData, const VtStr& path);

  // The defaults: no paths, no label, the file must exist, the toggle shown.
  VwOptionalPathSelector() : VwCallbackHandler<VwOptionalPathSelector>(this) {}

  Widget create(Widget parent, const VtStr& name, const VwArgList& args = VwArgList());
  void manage();
  void unmanage();
  void setPath(const VtStr& path);
  bool isEnabled() const;
  void setLabel(const VtStr& text);
  void setShowToggle(bool on);
  void setKeepToggleSpace(bool on);
  void setToggle(bool set, bool notify);
  void browse();
  // The dialog's OK and Cancel; public for tests.
  void accept();
  void cancel();

  Widget form = nullptr;
  VwSpringBox toggleSB;
  Widget toggle = nullptr;
  Widget label = nullptr;
  Widget textField = nullptr;
  Widget button = nullptr;
  VwFSDialog dialog;
  VtStr defaultPath;
  VtStr path;
  VtStr labelText;
  bool mustExist = true;
  bool showToggle = true;
  // Matters only while showToggle is false: the label then stays where it would be beside a
  // toggle, so rows with and without one line up.
  bool keepToggleSpace = false;
  // The toggle's state when browse opened the dialog; cancel reads it.
  bool toggleWasSet = false;
  Hook beforeBrowseHook = nullptr;
  // When set, browse calls this instead of opening the dialog.
  Hook browseOverride = nullptr;
  Hook pathChangedHook = nullptr;
  PathCheck pathCheckHook = nullptr;
  void* clientData = nullptr;

 private:
  void relayout();
  void toggled();
  void buttonPressed();
};
