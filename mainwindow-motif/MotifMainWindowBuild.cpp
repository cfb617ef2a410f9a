// The widget tree of the main window: the menu bar with its twelve menus and
// the hidden pane of keys, the bottom form, the frame scale and the 2-D view.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdio>

#include "mainwindow-motif/MenuButtons.h"
#include "mainwindow-motif/MotifHostWait.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "widgets/VwArgList.h"
#include "widgets/VwResource.h"

namespace {

typedef MotifMainWindow::Impl MW;
typedef ButtonSpec<MW> Button;
// A Command takes no arguments, so the function it names can't tell which widget or event set it
// off. Buttons that need to know, such as the digit keys and the processing operations, are given
// to callback() instead of command().
typedef void (MW::*Command)();

// One push button of a menu table; null label: a separator.
struct Entry {
  // Null here makes the row a separator, and addEntries then ignores the other four fields.
  const char* label;
  // The widget name, not a unique key: several rows share one, as the two Import Movie and Import
  // Image Set rows share importImagesButton. Tell buttons apart by their command, not by looking
  // up the name.
  const char* name;
  // The text that tells the user the key. It does nothing by itself, so it has to be kept in step
  // with accelerator by hand: "Ctrl-=" goes with "Ctrl<Key>equal".
  const char* keyText;
  // The key in Xt translation syntax. It may be given without keyText, as the Enter rows of the
  // hidden menu do.
  const char* accelerator;
  // Null gives a button without an action from addButton. The Digitize row of the Hot Keys menu
  // uses null as a signal to build its button differently.
  Command command;
};

// Returns the menu pane unmanaged, as Motif expects: a pane appears when its cascade button or
// option menu posts it, so callers put children in it but don't manage it. The const_cast is there
// because Motif takes names as plain char pointers.
Widget createPulldown(Widget parent, const char* name) {
  return XmCreatePulldownMenu(parent, const_cast<char*>(name), nullptr, 0);
}

void createSeparator(Widget pane) {
  XtManageChild(XmCreateSeparator(pane, const_cast<char*>("separator"), nullptr, 0));
}

// Makes one managed push button from a row, setting just the parts that aren't null. Buttons built
// directly from Button, such as Exit, Digitize and those of the bottom form, skip this path and so
// don't get _menuCommandStarting from it.
Widget addButton(MW* mw, Widget pane, const Entry& e) {
  Button b(e.label, e.name, mw);
  // What the command changes is one step of the history, named by its entry.
  if (e.command) b.command(&MW::_menuCommandStarting).command(e.command);
  if (e.keyText) b.keyText(e.keyText);
  if (e.accelerator) b.key(e.accelerator);
  Widget w = b.create(pane);
  XtManageChild(w);
  return w;
}

// Takes the table by reference so that N comes from the array itself and no end row is needed. A
// menu pane lays out its children in the order they are created, so the order of rows is the order
// on screen, and a menu with a submenu in the middle has to be split into several tables.
template <size_t N>
void addEntries(MW* mw, Widget pane, const Entry (&entries)[N]) {
  for (const Entry& e : entries) {
    if (!e.label)
      createSeparator(pane);
    else
      addButton(mw, pane, e);
  }
}

// Shared by the tables as a ready-made separator row; the null label is what addEntries tests.
const Entry kSeparator = {nullptr, nullptr, nullptr, nullptr, nullptr};

// Returns the form unmanaged. Callers create the children first and manage the form last, so that
// it is laid out once with everything in it.
Widget createForm(Widget parent, const char* name, const VwArgList& args) {
  return XmCreateForm(parent, const_cast<char*>(name), args.args(), Cardinal(args.count()));
}

// A Motif widget of the class under the parent with the arguments.
Widget create(Widget (*make)(Widget, String, ArgList, Cardinal), Widget parent, const char* name,
              const VwArgList& args) {
  return make(parent, const_cast<char*>(name), args.args(), Cardinal(args.count()));
}

// Starts an argument list with the label as a compound string, the type XmNlabelString requires.
// Callers go on adding attachments to the returned list before they create the widget.
VwArgList label(const char* text) {
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(a.addXmString(text)));
  return a;
}

// An action procedure that ignores its arguments and just writes a trace line to stderr. build()
// registers it under the name PendravineControlKeyPressed, the name a translation table has to
// use.
void controlKeyPressedAction(Widget, XEvent*, String*, Cardinal*) {
  fputs("_controlKeyPressedAction:\n", stderr);
}

}  // namespace

// Builds the whole window under the shell, once per object. Order matters: a widget has to exist
// before a sibling can be attached to it, so the menu bar and the bottom form come first, then the
// frame scale, then the view between them. Dialogs, the host wait and undo follow when the tree is
// complete.
void MotifMainWindow::Impl::build(Widget shell) {
  // Keeps the shell at its size when widgets inside ask for more room, so a longer label or a
  // shown form can't make the window jump.
  XtVaSetValues(shell, XmNallowShellResize, False, nullptr);
  mainForm = XmCreateForm(shell, const_cast<char*>("mainWindow"), nullptr, 0);
  VwArgList barArgs;
  barArgs.attachForm("LRT");
  menuBar =
      XmCreateMenuBar(mainForm, const_cast<char*>("menuBar"), barArgs.args(), Cardinal(barArgs.count()));

  // One menu of the bar: the visible label, the widget names of the pane and of its cascade
  // button, and the method that fills the pane.
  struct Menu {
    const char* label;
    const char* pane;
    const char* cascade;
    void (MW::*fill)(Widget);
  };
  // The order here is the order along the menu bar. A new menu needs a row here and a _build
  // method taking the pane.
  static const Menu kMenus[] = {
      {"File", "filePulldown", "fileCascade", &MW::_buildFileMenu},
      {"Edit", "editPulldown", "editCascade", &MW::_buildEditMenu},
      {"View", "viewPulldown", "viewCascade", &MW::_buildViewMenu},
      {"Globs", "globsPulldown", "globsCascade", &MW::_buildGlobsMenu},
      {"Motion", "motionPulldown", "motionCascade", &MW::_buildMotionMenu},
      {"Show", "showPulldown", "showCascade", &MW::_buildShowMenu},
      {"Body", "bodyPulldown", "bodyCascade", &MW::_buildBodyMenu},
      {"Marker", "markerPulldown", "markerCascade", &MW::_buildMarkerMenu},
      {"Tools", "toolsPulldown", "toolsCascade", &MW::_buildToolsMenu},
      {"Process", "processPulldown", "processCascade", &MW::_buildProcessMenu},
      {"Window", "windowPulldown", "windowCascade", &MW::_buildWindowMenu},
      {"Hot Keys", "hotKeysPulldown", "hotKeysCascade", &MW::_buildHotKeysMenu},
      {"Options", "optionsPulldown", "optionsCascade", &MW::_buildOptionsMenu},
  };
  for (const Menu& m : kMenus) {
    Widget pane = createPulldown(menuBar, m.pane);
    // A null fill leaves the pane empty but still gives it a cascade button in the bar.
    if (m.fill) (this->*m.fill)(pane);
    createCascade(menuBar, m.label, m.cascade, pane);
  }
  // These two panes get no cascade button, so nothing in the bar can post them. They are children
  // of menuBar all the same, which gives their buttons' accelerators a place in the menu system.
  _buildHiddenMenu(createPulldown(menuBar, "hiddenMenu"));
  _buildEditKeys(createPulldown(menuBar, "editKeysMenu"));
  XtManageChild(menuBar);

  // Has to run before the frame scale is made, which is attached to the top of this form.
  _buildBottomForm();
  // _buildBottomForm returns nothing, so the form is found again by name. The string must match
  // the name used there, or the lookup gives null and the scale has no widget to rest on.
  Widget bottomForm = XtNameToWidget(mainForm, "bottomForm");

  VwArgList scaleArgs;
  // The layout is stacked from the bottom edge up: bottomForm, then the scale on top of it, then
  // the image form filling what is left below the menu bar. When the window grows taller, the
  // image form takes the extra height.
  scaleArgs.attachForm("LR").attachWidget("B", bottomForm);
  // Handed back to the callbacks as their client pointer, which is how the refusal callback below
  // gets from a plain function to this object. It is set before create so that no callback can run
  // without it.
  frameScale.client = this;
  frameScale.valueChangedCallback = _frameScaleValueChanged;
  frameScale.marksChangedCallback = _frameScaleMarksChanged;
  frameScale.rangeChangedCallback = _frameScaleRangeChanged;
  frameScale.refusalCallback = [](void* client, const char* message) {
    static_cast<MW*>(client)->showError(VtStr(message));
  };
  frameScale.create(mainForm, "frameScale", scaleArgs);
  // No project is open yet, so the scale gets the small range 0 to 1 at frame 0, and is made
  // insensitive below so the user can't drag it until other code turns it on.
  setFrameScaleRange(FrameRange(0, 1), FrameRange(0, 1), 0);
  XtManageChild(frameScale.topWidget());
  setFrameScaleSensitive(false);

  VwArgList imageArgs;
  // The starting size of the picture area, 640 by 480. The attachments let it follow the window
  // afterwards.
  imageArgs.add(XmNheight, 480).add(XmNwidth, 640);
  imageArgs.attachForm("LR").attachWidget("T", menuBar).attachWidget("B", frameScale.topWidget());
  Widget imageForm = createForm(mainForm, "imageForm", imageArgs);
  // Callbacks and drawing attributes are set before glView.create. The depth buffer in particular
  // belongs to the GLX visual, which can't be changed once the window exists.
  glView.setClientData(this);
  glView.normal.setInitCallback(_initView);
  glView.normal.setDrawCallback(_drawView);
  glView.setInputCallback(_viewInput);
  glView.normal.depthBuffer = true;
  // The three color bytes are equal, 0x3f or 63 of 255, so this is a dark gray whichever byte is
  // taken for red.
  glView.normal.backgroundColor = 0x3f3f3f;
  VwArgList viewArgs;
  viewArgs.attachForm("LRTB");
  // The view fills imageForm on all four sides. sharedContext is passed by address, so it has to
  // outlive this call as a member.
  glView.create(imageForm, "glWidget", viewArgs, &sharedContext);
  glView.manage();
  XtManageChild(imageForm);

  // Static and filled on first use: a second window in the same process finds the string set,
  // skips the assignment and registers the same record with its own application context.
  static XtActionsRec actions[1];
  if (!actions[0].string) {
    actions[0].string = const_cast<String>("PendravineControlKeyPressed");
    actions[0].proc = controlKeyPressedAction;
  }
  XtAppAddActions(XtWidgetToApplicationContext(shell), actions, 1);

  // Comes after the whole main tree is built, because the walk sees the widgets that exist at this
  // moment. Text fields created under mainForm later need a call of their own.
  trackTextFieldFocus(mainForm);
  // The cameras dialog chooses sets and cameras and the set-up dialog holds
  // the marker selection, so both are there before any project opens.
  createCamerasWindow();
  createProblemSetupWindow();
  // Channel frames from acquisition hosts are waited for with the window alive.
  hostWait = std::make_unique<MotifHostWait>(
      mainForm,
      [this] {
        // Start of a wait. The count goes up on each call, even when no work procedure is
        // installed, so that starts and ends stay paired. Only the step from 0 to 1 removes the
        // work procedure, and it leaves idleWorkWanted set as the note to bring it back.
        if (idleWorkHeld++ == 0 && idleWorkInstalled) {
          XtRemoveWorkProc(idleWorkId);
          idleWorkInstalled = false;
          // Cleared with the installed flag, so a removed id isn't left behind to be passed to
          // XtRemoveWorkProc a second time.
          idleWorkId = 0;
          idleWorkWanted = true;
        }
      },
      [this] {
        // End of a wait. With two nested waits the count goes 0, 1, 2, 1, 0, and idle work is
        // asked for again just at the last step. If nothing wanted it, nothing is installed.
        if (--idleWorkHeld == 0 && idleWorkWanted) {
          // Cleared before the request, so the note is used up and a later wait doesn't restart
          // work on the strength of this one.
          idleWorkWanted = false;
          requestIdleWork();
        }
      });
  _watchInput(shell);
  // Undo recording and the saved mark come last, so whatever the construction above changes falls
  // before both.
  enableUndo();
  markProjectSaved();
}

// There is no table here: hideOptions makes the items itself. It gets the scene and its client
// before buildMenu, and keeps to the same pane that the loop in build() then hangs in the bar.
void MotifMainWindow::Impl::_buildBodyMenu(Widget pane) {
  hideOptions.setScene(&scene);
  hideOptions.setClient(&hideOptionsClient);
  hideOptions.buildMenu(pane);
}

// Walks the tree depth first and puts textFieldFocused on each text field found. The hidden menu's
// Enter keys go to activateLastFocusedTextField, which depends on knowing the field that last had
// the focus. Walking the same tree twice would add the callback twice.
void MotifMainWindow::Impl::trackTextFieldFocus(Widget root) {
  if (XmIsTextField(root)) addCallback(root, XmNfocusCallback, &MW::textFieldFocused);
  // A widget that isn't composite has no XmNchildren to ask for, so the recursion ends here.
  if (!XtIsComposite(root)) return;
  WidgetList children = nullptr;
  Cardinal count = 0;
  // The array belongs to the widget and must not be freed. It holds the normal children; menu
  // panes hang under popup shells, which Xt lists separately, so the walk doesn't enter them.
  XtVaGetValues(root, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  for (Cardinal i = 0; i < count; ++i) trackTextFieldFocus(children[i]);
}

// ---- Menus ----

void MotifMainWindow::Impl::_buildFileMenu(Widget pane) {
  // The File menu alternates tables and submenus because items appear in creation order: this
  // table, the Import Calibration and Export Image submenus, kBottom, two more export submenus, a
  // separator and Exit.
  static const Entry kTop[] = {
      {"New...", "newProjectButton", nullptr, nullptr, &MW::newProjectCommand},
      kSeparator,
      {"Open Project...", "openProjectButton", nullptr, nullptr, &MW::openProjectCommand},
      {"Open Calibration...", "openCalibButtonButton", nullptr, nullptr, &MW::openCalibrationCommand},
      {"Open Animation...", "openAnimButton", nullptr, nullptr, &MW::openAnimationCommand},
      {"Open Motion...", "openMotionButton", nullptr, nullptr, &MW::openMotionCommand},
      kSeparator,
      {"Save Project", "saveOwnProjectButton", "Alt-s", "Alt<Key>s", &MW::saveProjectCommand},
      {"Save Project As...", "saveProjectButton", nullptr, nullptr, &MW::saveProjectAsCommand},
      {"Save Motion As...", "saveMotionButton", nullptr, nullptr, &MW::saveMotionAsCommand},
      kSeparator,
      {"Import Capture Project...", "importCaptureProjectButton", nullptr, nullptr,
       &MW::importCaptureProjectCommand},
      {"Import Movie...", "importImagesButton", nullptr, nullptr, &MW::importMovieCommand},
      {"Import Image Set...", "importImagesButton", nullptr, nullptr, &MW::importImageSetCommand},
      {"Import Take...", "importTakeBtn", nullptr, nullptr, &MW::importTakeCommand},
      {"Import Camera Sets...", "importCameraSetBtn", nullptr, nullptr, &MW::importCameraSetsCommand},
      {"Import Animation...", "importAnimationBtn", nullptr, nullptr, &MW::importAnimationCommand},
      kSeparator,
  };
  addEntries(this, pane, kTop);
  // A submenu takes three steps: a pane with the outer pane as its parent, its entries, then the
  // cascade button that posts it. The cascade's place in the File menu is set by when
  // createCascade is called.
  Widget importCalibration = createPulldown(pane, "importCalibrationMenu");
  static const Entry kImportCalibration[] = {
      {"OpenCV/anipose TOML...", "importTomlButton", nullptr, nullptr, &MW::importCalibrationTomlCommand},
  };
  addEntries(this, importCalibration, kImportCalibration);
  createCascade(pane, "Import Calibration", "importCalibrationCascade", importCalibration);
  Widget exportImage = createPulldown(pane, "exportImageMenu");
  static const Entry kExportImage[] = {
      {"As JPEG...", "asJPEGButton", nullptr, nullptr, &MW::exportJpegCommand},
      {"As RGB...", "asJPEGButton", nullptr, nullptr, &MW::exportRgbCommand},
  };
  addEntries(this, exportImage, kExportImage);
  createCascade(pane, "Export Image", "exportImageCascade", exportImage);
  static const Entry kBottom[] = {
      {"Export Cam Motion...", "createCamMotionButton", nullptr, nullptr, &MW::exportCamMotionCommand},
      {"Export Calibration...", "exportProjectButton", nullptr, nullptr, &MW::exportCalibrationCommand},
      {"Export Capture Project...", "exportProjectButton", nullptr, nullptr,
       &MW::exportCaptureProjectCommand},
      {"Export Animation...", "exportProjectButton", nullptr, nullptr, &MW::exportAnimationCommand},
      {"Export Master Animation...", "exportProjectButton", nullptr, nullptr,
       &MW::exportMasterAnimationCommand},
      {"Export Tovera Marker Paths...", "exportToveraMarkerPaths", nullptr, nullptr,
       &MW::exportToveraMarkerPathsCommand},
      {"Export Marker Paths (C3D)...", "exportC3DMarkerPaths", nullptr, nullptr,
       &MW::exportMarkerPathsC3DCommand},
      {"Export Marker Paths (TRC)...", "exportTRCMarkerPaths", nullptr, nullptr,
       &MW::exportMarkerPathsTRCCommand},
  };
  addEntries(this, pane, kBottom);
  Widget exportCalibration = createPulldown(pane, "exportCalibrationMenu");
  static const Entry kExportCalibration[] = {
      {"OpenCV/anipose TOML...", "exportTomlButton", nullptr, nullptr, &MW::exportCalibrationTomlCommand},
  };
  addEntries(this, exportCalibration, kExportCalibration);
  createCascade(pane, "Export Calibration As", "exportCalibrationCascade", exportCalibration);
  Widget exportMotion = createPulldown(pane, "exportMotionMenu");
  static const Entry kExportMotion[] = {
      {"BVH...", "exportBVHButton", nullptr, nullptr, &MW::exportMotionAsBVHCommand},
      {"ASF/AMC...", "exportASFButton", nullptr, nullptr, &MW::exportMotionAsASFCommand},
      {"HTR...", "exportHTRButton", nullptr, nullptr, &MW::exportMotionAsHTRCommand},
  };
  addEntries(this, exportMotion, kExportMotion);
  createCascade(pane, "Export Motion As", "exportMotionCascade", exportMotion);
  // A table of one row, so the separator goes through the same path as the others.
  static const Entry kEnd[] = {kSeparator};
  addEntries(this, pane, kEnd);
  // Built by hand because Entry has no field for a mnemonic. With the menu open, E picks Exit.
  Button exit("Exit", "exitButton", this);
  exit.command(&MW::exitCommand);
  exit.resources.add(XmNmnemonic, XtArgVal('E'));
  XtManageChild(exit.create(pane));
}

void MotifMainWindow::Impl::_buildViewMenu(Widget pane) {
  static const Entry kAim[] = {
      {"Aim At Selected Glob", "aimAtGlobButton", "Ctrl-s", "Ctrl<Key>s", &MW::aimAtSelectedGlob},
  };
  addEntries(this, pane, kAim);
  // Entry describes push buttons alone, so this toggle is built between two tables, which puts it
  // between Aim At Selected Glob and the zoom commands. The widget is kept in a member so that its
  // state can be changed later from code.
  ToggleSpec<MW> follow("Follow Selected Glob", "followSelectedGlobButton", this, followSelectedGlobOn);
  follow.command(&MW::followSelectedGlobChanged);
  followSelectedGlobToggle = follow.create(pane);
  XtManageChild(followSelectedGlobToggle);
  // Zoom and fit without Alt and the pointer, which most window managers
  // take for moving the window; no other command uses these keys.
  static const Entry kZoom[] = {
      kSeparator,
      {"Zoom In", "zoomInButton", "Ctrl-=", "Ctrl<Key>equal", &MW::zoomIn},
      {"Zoom Out", "zoomOutButton", "Ctrl--", "Ctrl<Key>minus", &MW::zoomOut},
      {"Fit Picture", "fitPictureButton", "Ctrl-0", "Ctrl<Key>0", &MW::fitPicture},
  };
  addEntries(this, pane, kZoom);
}

void MotifMainWindow::Impl::_buildGlobsMenu(Widget pane) {
  // W and Q are each used with three modifiers: Shift for Auto Id, Ctrl for Track and Ctrl with
  // Shift for Track Replace. The same letters without a modifier belong to the Hot Keys menu, so a
  // new key has to be checked against both tables. W goes forward and Q in reverse throughout.
  static const Entry kEntries[] = {
      {"Find Forward", "findGapForwardBtn", nullptr, nullptr, &MW::findForward},
      {"Find Reverse", "findGapForwardBtn", nullptr, nullptr, &MW::findReverse},
      {"Find Gap Forward", "findGapForwardBtn", nullptr, nullptr, &MW::findGapForward},
      {"Find Gap Reverse", "findGapForwardBtn", nullptr, nullptr, &MW::findGapReverse},
      kSeparator,
      {"Reid...", "deleteUnidedBtn", nullptr, nullptr, &MW::reidGlobs},
      {"Id From Motion", "idFromMotionBtn", nullptr, nullptr, &MW::idFromMotion},
      kSeparator,
      {"Auto Id Forward", "autoIdForwardBtn", "Shift-W", "Shift<Key>W", &MW::autoIdForward},
      {"Auto Id Reverse", "autoIdReverseBtn", "Shift-Q", "Shift<Key>Q", &MW::autoIdReverse},
      {"Auto Id Forward Range", "autoIdForwardRangeBtn", nullptr, nullptr, &MW::autoIdForwardRange},
      {"Auto Id Reverse Range", "autoIdReverseRangeBtn", nullptr, nullptr, &MW::autoIdReverseRange},
      {"Label Range...", "labelRangeBtn", nullptr, nullptr, &MW::labelRange},
      {"Track Forward", "trackForwardBtn", "Ctrl-W", "Ctrl<Key>W", &MW::trackForward},
      {"Track Reverse", "trackReverseBtn", "Ctrl-Q", "Ctrl<Key>Q", &MW::trackReverse},
      {"Track Replace Forward", "trackForwardBtn", "Ctrl-Shift-W", "Ctrl Shift<Key>W",
       &MW::trackReplaceForward},
      {"Track Replace Reverse", "trackReverseBtn", "Ctrl-Shift-Q", "Ctrl Shift<Key>Q",
       &MW::trackReplaceReverse},
      {"Track Forward to Mark", "trackForwardRangeBtn", "Ctrl-]", "Ctrl<Key>bracketright",
       &MW::trackForwardToMark},
      {"Track Reverse to Mark", "trackReverseRangeBtn", "Ctrl-[", "Ctrl<Key>bracketleft",
       &MW::trackReverseToMark},
      {"Track/Analyze Forward", "trackAnalyzeForwardBtn", nullptr, nullptr, &MW::trackAnalyzeForward},
      {"Track/Analyze Reverse", "trackAnalyzeForwardBtn", nullptr, nullptr, &MW::trackAnalyzeReverse},
      {"Track/Analyze Forward to Mark", "trackAnalyzeForwardBtn", nullptr, nullptr,
       &MW::trackAnalyzeForwardToMark},
      {"Track/Analyze Reverse to Mark", "trackAnalyzeForwardBtn", nullptr, nullptr,
       &MW::trackAnalyzeReverseToMark},
      {"Stop Tracking", "stopTrackingBtn", "Esc", "<Key>Esc", &MW::stopTracking},
      kSeparator,
      {"Unid Glob", "unidRangeBtn", "U", "<Key>U", &MW::unidGlob},
      {"Unid Range...", "unidRangeBtn", nullptr, nullptr, &MW::unidRange},
      {"Delete Unided...", "deleteUnidedBtn", nullptr, nullptr, &MW::deleteUnided},
      {"Delete Selected", "deleteBtn", "Del", "<Key>Delete", &MW::deleteSelectedGlobs},
  };
  addEntries(this, pane, kEntries);
}

void MotifMainWindow::Impl::_buildMotionMenu(Widget pane) {
  static const Entry kEntries[] = {
      {"Analyze Frame", "analyzeBtn", "e", "<Key>e", &MW::analyzeSceneFrame},
      {"Analyze Range", "analyzeBtn", nullptr, nullptr, &MW::analyzeMarkedRange},
      {"Copy Frame", "copyBtn", "Ctrl-C", "Ctrl<Key>C", &MW::copyFrame},
      {"Paste Frame", "pasteBtn", "Ctrl-V", "Ctrl<Key>V", &MW::pasteFrame},
      {"Zero Frame", "resetBtn", nullptr, nullptr, &MW::zeroFrame},
      {"Zero Range", "resetBtn", nullptr, nullptr, &MW::zeroRange},
      {"Delete Frame", "deleteBtn", nullptr, nullptr, &MW::deleteFrame},
      {"Delete Range", "deleteBtn", nullptr, nullptr, &MW::deleteRange},
  };
  addEntries(this, pane, kEntries);
}

void MotifMainWindow::Impl::_buildShowMenu(Widget pane) {
  struct Row {
    const char* name;
    const char* label;
    // The slot in showToggles, and so what identifies the toggle to other code. The rows use 0 to
    // 13, each once, so showToggles needs at least 14 slots, and a row can move in the menu
    // without changing its number.
    int index;
    // How the toggle looks at first. See the call that sets it for what this does not do.
    bool state;
  };
  static const Row kRows[] = {
      {"skinToggle", "Skin", 0, true},
      {"bonesToggle", "Bones", 1, false},
      {"hiddenToggle", "Hidden Bodies", 2, false},
      {"predictedToggle", "Markers", 3, true},
      {"pointsToggle", "Raw Points", 4, true},
      {"globToggle", "Globs", 5, true},
      {"globPathToggle", "Glob Path", 6, false},
      {"camerasToggle", "Cameras", 7, false},
      {"trackForwardSearchRadius", "Track Forward Search Radius", 8, false},
      {"trackReverseSearchRadius", "Track Reverse Search Radius", 9, false},
      {"analyzeForwardSearchRadius", "Analyze Forward Search Radius", 10, false},
      {"analyzeReverseSearchRadius", "Analyze Reverse Search Radius", 11, false},
      {"trackAnalyzeForwardSearchRadius", "Track/Analyze Forward Search Radius", 12, false},
      {"trackAnalyzeReverseSearchRadius", "Track/Analyze Reverse Search Radius", 13, false},
      {nullptr, nullptr, 0, false},
  };
  // Stops at the row with a null name, so that row has to stay last.
  for (const Row* r = kRows; r->name; ++r) {
    VwArgList args = label(r->label);
    Widget t = create(XmCreateToggleButton, pane, r->name, args);
    XtManageChild(t);
    showToggles[r->index] = t;
    XtAddCallback(t, XmNvalueChangedCallback, _showToggled, this);
    // The last argument, False, sets the state without calling _showToggled. A default changed in
    // the table therefore alters the check mark but tells no one; the setting behind it has to
    // start with the same value.
    XmToggleButtonSetState(t, r->state, False);
  }
}

void MotifMainWindow::Impl::_buildMarkerMenu(Widget pane) {
  static const Entry kEntries[] = {
      {"Generate Local", "genLocalBtn", nullptr, nullptr, &MW::generateLocal},
      {"Generate Locals...", "genAllLocalsBtn", nullptr, nullptr, &MW::generateLocals},
  };
  addEntries(this, pane, kEntries);
}

void MotifMainWindow::Impl::_buildToolsMenu(Widget pane) {
  static const Entry kEntries[] = {
      {"Flip Book...", "flipBookButton", nullptr, nullptr, &MW::flipBook},
      {"Batch Linearize...", "batchLinearizeButton", nullptr, nullptr, &MW::batchLinearize},
      {"Batch Process...", "batchProcessButton", nullptr, nullptr, &MW::batchProcess},
      {"Generate Raw Data...", "generateRawdataButton", nullptr, nullptr, &MW::generateRawData},
      {"Calibrate Cameras...", "calibrateCamerasButton", nullptr, nullptr, &MW::calibrateCamerasCommand},
      {"Batch Composite", "batchCompositeButton", nullptr, nullptr, &MW::batchComposite},
      {"Optimize Sync and Motion", "statusButton", nullptr, nullptr, &MW::optimizeSyncAndMotion},
      {"Stats", "statusButton", nullptr, nullptr, &MW::stats},
  };
  addEntries(this, pane, kEntries);
}

void MotifMainWindow::Impl::_buildProcessMenu(Widget pane) {
  static const Entry kEntries[] = {
      {"Expand", "expandButton", nullptr, nullptr, &MW::expandImage},
      {"Enhance", "enhanceButton", nullptr, nullptr, &MW::enhanceImage},
      {"Contrast", "contrastButton", nullptr, nullptr, &MW::contrastImage},
      {"Blur", "blurButton", nullptr, nullptr, &MW::blurImage},
      {"Improve", "improveButton", nullptr, nullptr, &MW::improveImage},
  };
  addEntries(this, pane, kEntries);
}

void MotifMainWindow::Impl::_buildWindowMenu(Widget pane) {
  static const Entry kEntries[] = {
      {"Problem Setup...", "setupButton", nullptr, nullptr, &MW::showSetupWindow},
      {"Cameras...", "camerasButton", nullptr, nullptr, &MW::showCamerasWindow},
      {"3D View...", "threeDButton", nullptr, nullptr, &MW::showThreeDWindow},
      {"Key Frames...", "secondaryAnimsButton", nullptr, nullptr, &MW::showKeyFramesWindow},
      {"Markers...", "secondaryAnimsButton", nullptr, nullptr, &MW::showMarkerWindow},
      {"System Variables...", "secondaryAnimsButton", nullptr, nullptr, &MW::showVariablesWindow},
      {"Color Cube...", "cubeButton", nullptr, nullptr, &MW::showColorCubeWindow},
      {"Tracking...", "trackingButton", nullptr, nullptr, &MW::showTrackingWindow},
      {"Secondary Animations...", "secondaryAnimationsBtn", nullptr, nullptr, &MW::showSecondaryAnimsWindow},
      {"Marker Paths...", "markerPathsButton", nullptr, nullptr, &MW::showMarkerPathsWindow},
  };
  addEntries(this, pane, kEntries);
}

void MotifMainWindow::Impl::_buildHotKeysMenu(Widget pane) {
  // Read once, when the menu is built. Changing alternativeHotKeys later leaves these keys as they
  // are, so it has to be set before build().
  const bool alt = alternativeHotKeys;
  // Not static, because the keys depend on this window's setting. The two sets shift together so
  // that no key gets two meanings: normally w and q step frames and the brackets go to the marks;
  // in the alternative set x and z step frames, which frees w and q for the marks.
  const Entry entries[] = {
      {"Next Frame", "nextFrameButton", alt ? "x" : "w", alt ? "<Key>x" : "<Key>w", &MW::nextFrame},
      {"Prev Frame", "prevFrameButton", alt ? "z" : "q", alt ? "<Key>z" : "<Key>q", &MW::prevFrame},
      {"Set First Mark", "setFirstMarkButton", "a", "<Key>a", &MW::setFirstMark},
      {"Set Last Mark", "setLastMarkButton", "s", "<Key>s", &MW::setLastMark},
      {"Play/Stop", "stopButton", "Space", "<Key>space", &MW::playStop},
      {"Play Reverse/Stop", "stopButton", "Shift-Space", "Shift<Key>space", &MW::playReverseStop},
      {"Digitize at Mouse Pointer", "digitizeAtCursorButton", "d", "<Key>d", nullptr},
      {"Go to First Mark", "goToFirstMarkButton", alt ? "q" : "[", alt ? "<Key>q" : "<Key>bracketleft",
       &MW::goToFirstMark},
      {"Go to Last Mark", "goToLastMarkButton", alt ? "w" : "]", alt ? "<Key>w" : "<Key>bracketright",
       &MW::goToLastMark},
      {"Select Next Marker", "goToNextMarker", "KP_Add", "<Key>KP_Add", &MW::selectNextMarker},
      {"Select Prev Marker", "goToPrevMarker", "KP_Subtract", "<Key>KP_Subtract", &MW::selectPrevMarker},
  };
  for (const Entry& e : entries) {
    // One row, Digitize, has no command and falls through to the code below. Any other row added
    // with a null command would digitize too.
    if (e.command) {
      addButton(this, pane, e);
      continue;
    }
    // Digitizing needs the key event of the activation.
    Button b(e.label, e.name, this);
    b.callback(&MW::digitizeAtPointer).keyText(e.keyText).key(e.accelerator);
    XtManageChild(b.create(pane));
  }
}

void MotifMainWindow::Impl::_buildOptionsMenu(Widget pane) {
  static const Entry kEntries[] = {
      {"Rendering...", "renderingBtn", nullptr, nullptr, &MW::renderingOptions},
      {"Glob Size...", "globSizeBtn", nullptr, nullptr, &MW::globSizeOptions},
      {"Marker Size...", "globSizeBtn", nullptr, nullptr, &MW::markerSizeOptions},
      {"Glob Color...", "globSizeBtn", nullptr, nullptr, &MW::globColorOptions},
      {"Undo History...", "undoHistoryBtn", nullptr, nullptr, &MW::undoHistoryOptions},
  };
  addEntries(this, pane, kEntries);
  // How glob finding places a glob, a setting the project saves: the menu
  // shows the open project's each time it drops down.
  VwArgList args = label("Weighted Glob Centroids");
  // Gets no state here, unlike the Show toggles: the map callback below runs each time the pane is
  // about to appear and is the place where the toggle is brought up to date.
  globCentroidToggle = create(XmCreateToggleButton, pane, "globCentroidToggle", args);
  XtManageChild(globCentroidToggle);
  XtAddCallback(globCentroidToggle, XmNvalueChangedCallback, _globCentroidToggled, this);
  // Put on the pane, not on the toggle, since it is the pane that is mapped when the menu drops
  // down.
  XtAddCallback(pane, XmNmapCallback, _optionsMenuShown, this);
}

void MotifMainWindow::Impl::_buildHiddenMenu(Widget pane) {
  // Never shown: the buttons are there for their keys.
  for (int digit = 0; digit <= 9; ++digit) {
    // text has room for any int, and the longest name, such as keypadNumber7Btn, is 16 characters.
    // The buffers are written anew for each button, which works because create runs before the
    // next pass overwrites them.
    char text[12], name[32], key[32];
    snprintf(text, sizeof text, "%d", digit);
    // Each digit gets two buttons, one for the main keyboard and one for the keypad. For 7 they
    // are number7Btn on "<Key>7" and keypadNumber7Btn on "<Key>KP_7", which makes twenty in all.
    const char* prefixes[2][2] = {{"number", "<Key>"}, {"keypadNumber", "<Key>KP_"}};
    for (const auto& p : prefixes) {
      snprintf(name, sizeof name, "%s%sBtn", p[0], text);
      snprintf(key, sizeof key, "%s%s", p[1], text);
      Button b(text, name, this);
      b.callback(&MW::typeNumber).key(key);
      // All twenty buttons share typeNumber, so the digit travels with the widget as its user
      // data.
      b.resources.add(XmNuserData, XtArgVal(digit));
      XtManageChild(b.create(pane));
    }
  }
  // The main and keypad Enter keys are different keysyms, so each needs a row. No key text is
  // given, since the pane isn't shown.
  static const Entry kEnter[] = {
      {"Enter", "enterBtn", nullptr, "<Key>Return", &MW::activateLastFocusedTextField},
      {"KeypadEnter", "keypadEnterBtn", nullptr, "<Key>KP_Enter", &MW::activateLastFocusedTextField},
  };
  addEntries(this, pane, kEnter);
}

// ---- The bottom form ----

void MotifMainWindow::Impl::_buildBottomForm() {
  // Works from left to right and top to bottom, as the attachments require: the player at the
  // left, the glob id form beside it, the marks form under that, and the button form to the right
  // of the marks.
  VwArgList bottomArgs;
  bottomArgs.attachForm("LRB");
  Widget bottomForm = createForm(mainForm, "bottomForm", bottomArgs);

  VwArgList playArgs;
  playArgs.attachForm("LT");
  player.create(bottomForm, "playControls", playArgs);
  player.manage();
  Widget play = player.topWidget();

  VwArgList idFormArgs;
  idFormArgs.attachForm("T").attachWidget("L", play);
  globIdForm = createForm(bottomForm, "globIdForm", idFormArgs);
  VwArgList idButtonArgs = label("Glob Id");
  idButtonArgs.attachForm("TB");
  Widget idButtonWidget = create(XmCreatePushButton, globIdForm, "globIdButton", idButtonArgs);
  addCallback(idButtonWidget, XmNactivateCallback, &MW::findId);
  XtManageChild(idButtonWidget);
  VwArgList fieldArgs;
  fieldArgs.add(XmNcolumns, 3).attachWidget("L", idButtonWidget);
  globIdField = create(XmCreateTextField, globIdForm, "globIdText", fieldArgs);
  addCallback(globIdField, XmNactivateCallback, &MW::globIdEntered);
  XtManageChild(globIdField);
  // The field starts read-only. Typing an id needs a later call of the same function with true.
  VwSetTextFieldEditable(globIdField, false);
  VwArgList unidArgs = label("Unid Glob");
  unidArgs.attachWidget("L", globIdField).attachForm("TB");
  Widget unid = create(XmCreatePushButton, globIdForm, "unidButton", unidArgs);
  addCallback(unid, XmNactivateCallback, &MW::unidGlob);
  XtManageChild(unid);
  XtManageChild(globIdForm);

  VwArgList marksArgs;
  marksArgs.attachWidget("T", globIdForm).attachWidget("L", play);
  Widget marksForm = createForm(bottomForm, "marksForm", marksArgs);
  // What differs between the first and last mark rows. field points to the member that receives
  // the text widget, so later code can reach it.
  struct MarkRow {
    const char* form;
    const char* setName;
    const char* key;
    Command set;
    const char* text;
    Widget* field;
    const char* labelName;
    const char* labelText;
    Command go;
  };
  // Not static, because the rows hold addresses of this object's members. The keys a and s are
  // also those of Set First Mark and Set Last Mark in the Hot Keys menu, so a change here has to
  // be made there as well.
  const MarkRow rows[2] = {
      {"firstMarkForm", "firstSetBtn", "<Key>a", &MW::setFirstMark, "firstText", &firstMarkText, "firstLabel",
       "First Mark: ", &MW::goToFirstMark},
      {"lastMarkForm", "lastSetBtn", "<Key>s", &MW::setLastMark, "lastText", &lastMarkText, "lastLabel",
       "Last Mark: ", &MW::goToLastMark},
  };
  // The row made last, or null before the first. The first row therefore gets no widget above it,
  // the second hangs under the first, and after the loop the Mark Viewed button hangs under the
  // second.
  Widget above = nullptr;
  for (const MarkRow& r : rows) {
    VwArgList formArgs;
    formArgs.attachForm("R");
    if (above) formArgs.attachWidget("T", above);
    Widget form = createForm(marksForm, r.form, formArgs);
    Button set("Set", r.setName, this);
    set.command(r.set).key(r.key);
    // Each row is built from the right: Set at the right edge, the text field against it, and the
    // label button over the rest. Each piece has to exist before the next can be attached to it.
    set.resources.attachForm("TBR");
    Widget setWidget = set.create(form);
    XtManageChild(setWidget);
    VwArgList textArgs;
    textArgs.add(XmNcolumns, 6).attachForm("TB").attachWidget("R", setWidget);
    *r.field = create(XmCreateTextField, form, r.text, textArgs);
    addCallback(*r.field, XmNactivateCallback, &MW::marksTyped);
    XtManageChild(*r.field);
    // The label is itself a button: pressing "First Mark: " goes to that mark.
    Button go(r.labelText, r.labelName, this);
    go.command(r.go);
    go.resources.attachForm("TBL").attachWidget("R", *r.field);
    XtManageChild(go.create(form));
    XtManageChild(form);
    above = form;
  }
  Button viewed("Mark Viewed", "markViewedBtn", this);
  viewed.command(&MW::markViewed);
  viewed.resources.attachForm("LR").attachWidget("T", above);
  XtManageChild(viewed.create(marksForm));
  XtManageChild(marksForm);

  _buildButtonForm(bottomForm, marksForm);
  XtManageChild(bottomForm);
}

// Fills the space to the right of marksForm and stacks its parts downwards: mouse mode, auto
// advance, processing operation and match mode, each form attached under the one before. The
// caller manages bottomForm after this returns.
void MotifMainWindow::Impl::_buildButtonForm(Widget bottomForm, Widget marksForm) {
  VwArgList formArgs;
  formArgs.attachWidget("L", marksForm).attachForm("TRB");
  Widget buttonForm = createForm(bottomForm, "buttonForm", formArgs);

  VwArgList modeFormArgs;
  modeFormArgs.attachForm("T");
  Widget modeForm = createForm(buttonForm, "mouseModeForm", modeFormArgs);
  VwArgList modeLabelArgs = label("Mouse Mode");
  modeLabelArgs.attachForm("TB");
  Widget modeLabel = create(XmCreateLabelGadget, modeForm, "label", modeLabelArgs);
  XtManageChild(modeLabel);
  // The pane has to exist before the option menu, which takes it as XmNsubMenuId when it is
  // created.
  Widget modeMenu = createPulldown(modeForm, "menu");
  struct ModeRow {
    const char* name;
    const char* label;
    int mode;
  };
  // The mode number is what counts: Select Glob and Select Point have the same widget name and
  // differ by 1 and 2. The loop ends at the null name, so that row stays last.
  static const ModeRow kModes[] = {
      {"selectGlobBtn", "Select Glob", 1},
      {"selectGlobBtn", "Select Point", 2},
      {"selectMarkerBtn", "Select Marker", 3},
      {"markerBtn", "Pick Marker Colors", 4},
      {"backgroundBtn", "Pick Background Colors", 5},
      {"digitizeBtn", "Digitize", 6},
      {"idGlobBtn", "Id Globs", 7},
      {"rotateBodyBtn", "Rotate Body", 8},
      {"translateBodyBtn", "Translate Body", 9},
      {nullptr, nullptr, 0},
  };
  for (const ModeRow* r = kModes; r->name; ++r) {
    VwArgList args = label(r->label);
    // One callback serves all the modes, and the user data says which mode the pressed button
    // stands for.
    args.add(XmNuserData, XtArgVal(r->mode));
    Widget b = create(XmCreatePushButton, modeMenu, r->name, args);
    XtAddCallback(b, XmNactivateCallback, _mouseModeActivated, this);
    XtManageChild(b);
    // Keeps each mode with its button, the opposite direction from the user data: given a mode
    // number, code can find the button to show in the option menu.
    mouseModeButtons.append(MouseModeButton{r->mode, b});
  }
  VwArgList optionArgs;
  optionArgs.add(XmNsubMenuId, XtArgVal(modeMenu)).attachWidget("L", modeLabel);
  mouseModeOptionMenu = create(XmCreateOptionMenu, modeForm, "optionMenu", optionArgs);
  XtManageChild(mouseModeOptionMenu);
  XtManageChild(modeForm);

  static const VwOptionMenu::Item kAutoAdvance[] = {
      {"None", "noneBtn", 0},
      {"Previous Frame", "previousFrameeBtn", 1},
      {"Next Frame", "nextFrameBtn", 2},
      {"Previous Marker", "previousMarkerBtn", 3},
      {"Next Marker", "nextMarkerBtn", 4},
      {nullptr, nullptr, 0},
  };
  VwArgList advanceArgs;
  advanceArgs.attachWidget("T", modeForm);
  autoAdvanceMenu.createManaged(buttonForm, "autoAdvanceOptMenu", "Auto Advance", kAutoAdvance, advanceArgs);
  // Starts at None, the item whose value is 0.
  autoAdvanceMenu.setValue(0);

  VwArgList processFormArgs;
  processFormArgs.attachWidget("T", autoAdvanceMenu.form);
  Widget processForm = createForm(buttonForm, "processModeForm", processFormArgs);
  VwArgList processLabelArgs = label("Processing Operation:");
  processLabelArgs.attachForm("TB");
  Widget processLabel = create(XmCreateLabel, processForm, "processModeLabel", processLabelArgs);
  XtManageChild(processLabel);
  Widget processMenu = createPulldown(processForm, "processModeMenu");
  struct ProcessRow {
    const char* label;
    const char* name;
    int value;
  };
  // The value, not the place in the list, is passed on: Intensity Only is listed first but carries
  // 5. Rows can be reordered freely as long as their numbers stay with them.
  static const ProcessRow kOperations[] = {
      {"Intensity Only", "enhanceButton", 5},
      {"Enhance", "enhanceButton", 1},
      {"Enhance-3", "enhanceButton", 2},
      {"Expand/Enhance", "enhanceButton", 3},
      {"Enhance/Improve", "enhanceImproveButton", 4},
      {"Edges", "edgesButton", 6},
      {"Points", "pointsButton", 7},
      {"Corners", "cornersButton", 8},
  };
  for (const ProcessRow& r : kOperations) {
    Button b(r.label, r.name, this);
    // callback() and not command(), because setProcessingOperation serves all eight buttons and
    // needs the widget to read the value from.
    b.callback(&MW::setProcessingOperation);
    b.resources.add(XmNuserData, XtArgVal(r.value));
    XtManageChild(b.create(processMenu));
  }
  VwArgList processOptionArgs;
  processOptionArgs.add(XmNsubMenuId, XtArgVal(processMenu)).attachWidget("L", processLabel);
  XtManageChild(create(XmCreateOptionMenu, processForm, "processModeOptionMenu", processOptionArgs));
  XtManageChild(processForm);

  VwArgList processButtonArgs = label("Process");
  Widget processButton = create(XmCreatePushButton, buttonForm, "processButton", processButtonArgs);
  addCallback(processButton, XmNactivateCallback, &MW::processCommand);
  XtManageChild(processButton);

  VwArgList pixelArgs = label("00:00:00");
  pixelArgs.attachForm("RB");
  // Kept in a member so that the text can be replaced later; the zeros are what it shows until
  // then.
  pixelValueLabel = create(XmCreateLabel, buttonForm, "pixelValueLabel", pixelArgs);
  XtManageChild(pixelValueLabel);

  VwArgList matchFormArgs;
  matchFormArgs.attachWidget("T", processForm);
  Widget matchForm = createForm(buttonForm, "matchForm", matchFormArgs);
  VwArgList toggleArgs = label("Match Mode");
  matchToggle = create(XmCreateToggleButton, matchForm, "matchToggle", toggleArgs);
  XtAddCallback(matchToggle, XmNvalueChangedCallback, _matchToggled, this);
  XtManageChild(matchToggle);
  VwArgList scaleArgs;
  // The scale starts from the current threshold, which has to lie within 1 to 255, the limits set
  // below.
  scaleArgs.add(XmNvalue, matchThreshold)
      .add(XmNmaximum, 255)
      .add(XmNminimum, 1)
      .add(XmNshowValue, True)
      .add(XmNorientation, XmHORIZONTAL)
      .attachWidget("L", matchToggle)
      .attachOppositeWidget("T", matchToggle);
  Widget scale = create(XmCreateScale, matchForm, "matchThreshholdScale", scaleArgs);
  XtAddCallback(scale, XmNvalueChangedCallback, _matchThresholdChanged, this);
  // Motif reports movement during a drag through the drag callback and the final value through the
  // value changed callback. With both on one function the threshold follows the slider while it
  // moves and also ends on the released value.
  XtAddCallback(scale, XmNdragCallback, _matchThresholdChanged, this);
  XtManageChild(scale);
  XtManageChild(matchForm);
  XtManageChild(buttonForm);
}
