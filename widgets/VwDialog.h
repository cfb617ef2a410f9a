#pragma once
// The dialog framework: a dialog is constructed empty, configured, given its
// widgets once under a parent, shown and hidden any number of times, and
// optionally run modally until a button of its standard row ends the wait.
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"
#include "widgets/VwArgArray.h"
#include "widgets/VwArgList.h"
#include "widgets/VwCallbackHandler.h"

// Results of a modal wait, and the dialog's state.
enum VwDialogResult {
  VwDialogWaiting = 0,  // also: the wait ended because an ancestor was unmanaged
  VwDialogOk = 1,
  VwDialogClose = 2,  // Close, Cancel or the window manager's close
  VwDialogApply = 3,
  VwDialogHelp = 4,
  VwDialogIdle = 5
};

class VwButtonRow;

class VwDialogBase {
 public:
  static constexpr unsigned long kMarker = 634609;

  VwDialogBase();
  virtual ~VwDialogBase();
  VwDialogBase(const VwDialogBase&) = delete;
  VwDialogBase& operator=(const VwDialogBase&) = delete;

  virtual void show();
  virtual void hide();
  virtual bool okAction() = 0;
  virtual bool applyAction() = 0;
  virtual void closeAction() = 0;
  virtual void helpAction() = 0;
  virtual bool okPressed();
  virtual bool applyPressed();
  virtual void closePressed();
  virtual void helpPressed();
  virtual bool okAllowed() { return true; }
  virtual bool applyAllowed() { return true; }
  virtual bool closeAllowed() { return true; }
  virtual bool helpAllowed() { return true; }
  // The subclass builds its widgets in the child area.
  virtual void createContents(Widget childArea) = 0;

  // Configuration, before create.
  void setTitle(const char* text);
  const char* title() const;
  void setButtons(int rowType);
  int buttons() const;
  void setHelpButton(bool on);
  void setOkLabel(const char* text);
  void setApplyLabel(const char* text);
  void setCloseLabel(const char* text);
  void setCancelLabel(const char* text);
  void setHelpLabel(const char* text);
  void setModal(int modal);
  void setResizable(bool on);
  void enableMenuBar();
  void setGrowResizePolicy();
  void setMargin(int pixels);
  // An own top-level shell instead of a Motif dialog shell.
  void useOwnShell(const char* iconName, bool centre);

  void create(Widget parent, const char* name);
  void createWithArgs(Widget parent, const char* name, const VwArgList& extra);

  bool isShown() const;
  // Waits for a button; the dialog stays shown.
  int runModal();
  int runModalAndHide();
  // 1 OK, 2 Close, 3 Apply, as the row's buttons and the window manager do.
  void pressButton(int kind);

  Widget buttonForm() const;
  Widget okButton() const;
  Widget applyButton() const;
  Widget cancelButton() const;
  Widget helpButton() const;
  void setButtonsSensitive(bool on);
  Widget childArea() const { return childArea_; }
  Widget dialogWidget() const { return dialog_; }
  Widget menuBar() const { return menuBar_; }
  Widget shell() const;
  // False before the first show; then the frame's position and the shell's
  // size.
  bool geometry(VwFrameGeometry* out) const;
  // A modal dialog is open over this one.
  bool hasModalChild() const;
  // Any dialog, modal or not, is open over this one.
  bool hasOpenChild() const;
  int state() const;
  unsigned long marker() const { return marker_; }

  static void okCallback(Widget, XtPointer dialog, XtPointer);

  bool shownOnce = false;
  bool accepted = false;

 private:
  struct Private;
  static void pressOk(Widget, XtPointer, XtPointer);
  static void pressClose(Widget, XtPointer, XtPointer);
  static void pressApply(Widget, XtPointer, XtPointer);
  static void pressHelp(Widget, XtPointer, XtPointer);
  static void destroyed(Widget, XtPointer, XtPointer);
  static void firstMapped(Widget, XtPointer, XtPointer);
  static void firstVisible(Widget, XtPointer, XEvent*, Boolean*);
  static void windowManagerClose(Widget, XtPointer, XtPointer);
  static void unmappedFromOutside(Widget shell, void* dialog);
  void installWindowManagerClose();
  void centreOverParent(Widget parent);

  Widget menuBar_ = nullptr;
  Widget childArea_ = nullptr;
  Private* p_;
  unsigned long marker_ = kMarker;
  Widget dialog_ = nullptr;
};

// A dialog class T derives from VwDialog<T>; the hooks get the T object and
// the client data. Without hooks OK is Apply then (on success) Close, and
// Close hides the dialog.
template <class T>
class VwDialog : public VwDialogBase, public VwCallbackHandler<T> {
 public:
  typedef void (*Hook)(T* dialog, void* clientData);
  typedef bool (*ApplyHook)(T* dialog, void* clientData);

  VwDialog() : VwCallbackHandler<T>(&VwDialog::ownerOf) {}
  ~VwDialog() override { VwCallbackHandler<T>::destroyClosures(); }

  bool okAction() override {
    if (okHook) {
      okHook(static_cast<T*>(this), clientData);
      return true;
    }
    if (!applyPressed()) return false;
    closePressed();
    return true;
  }
  bool applyAction() override { return applyHook ? applyHook(static_cast<T*>(this), clientData) : true; }
  void closeAction() override {
    if (closeHook)
      closeHook(static_cast<T*>(this), clientData);
    else
      hide();
  }
  void helpAction() override {
    if (helpHook) helpHook(static_cast<T*>(this), clientData);
  }

  static T* ownerOf(VwCallbackHandler<T>* handler) {
    return static_cast<T*>(static_cast<VwDialog*>(handler));
  }

  Hook okHook = nullptr;
  ApplyHook applyHook = nullptr;
  Hook closeHook = nullptr;
  Hook helpHook = nullptr;
  // Handed to every hook. The callback's own client data is
  // VwCallbackHandler<T>::clientData().
  void* clientData = nullptr;
};
