// Globs > Label Range in the main window: its tolerance question, the run
// under the work dialog with Stop, the ghosts it leaves drawn in their own
// colour and its 3-D points in the 3D View.
#include <GL/gl.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/VgGL.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "road/LabelRange.h"

// Labels the globs of the master camera set's marked range and draws what was found. labelRange
// settles the tolerance and calls labelRangeWith, which runs road::labelRange and fills
// labelReport. That report is the state shared with drawing: _isLabelGhost and _renderLabelPoints
// look frames up in it after the run.
typedef MotifMainWindow::Impl MW;

namespace {

// The 3D View's points: a labelled one white, a ghost magenta (0x00BBGGRR).
const int kLabelledPointColour = 0xFFFFFF;
const int kGhostPointColour = 0xFF00FF;

// Lives on the stack of _askLabelTolerance; the dialog's callbacks write to it through their
// client pointer, and its wait loop ends once state is no longer 0.
struct Answer {
  int state = 0;  // 0 waiting, 1 OK, 2 Cancel
};

void answered(Widget, XtPointer client, XtPointer call) {
  auto* cb = static_cast<XmSelectionBoxCallbackStruct*>(call);
  static_cast<Answer*>(client)->state = cb->reason == XmCR_OK ? 1 : 2;
}

// Closed by the window manager: no button was pressed, and the question
// must not wait for one for ever.
void closed(Widget, XtPointer client, XtPointer) {
  Answer* a = static_cast<Answer*>(client);
  // Unmapping can also follow a button press, so an answer already given is kept; otherwise an OK
  // could turn into a Cancel.
  if (a->state == 0) a->state = 2;
}

}  // namespace

bool MW::_askLabelTolerance(double& tolerance) {
  // When labelToleranceAnswer is set it replaces the dialog, and its result is returned without
  // the number check made below.
  if (labelToleranceAnswer) return labelToleranceAnswer(tolerance);
  char text[64];
  // Three significant digits: 0.12345 is offered as 0.123, and an unedited OK returns that rounded
  // value.
  snprintf(text, sizeof text, "%.3g", tolerance);
  Arg args[4];
  int n = 0;
  XmString label = XmStringCreateLocalized(const_cast<char*>("Rays meet within (inches):"));
  XmString value = XmStringCreateLocalized(text);
  XtSetArg(args[n], XmNselectionLabelString, label), ++n;
  XtSetArg(args[n], XmNtextString, value), ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
  Widget dialog = XmCreatePromptDialog(mainForm, const_cast<char*>("labelRangeDialog"), args, Cardinal(n));
  XmStringFree(label);
  XmStringFree(value);
  XtVaSetValues(XtParent(dialog), XmNtitle, "Label Range", nullptr);
  XtUnmanageChild(XmSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
  Answer answer;
  XtAddCallback(dialog, XmNokCallback, answered, &answer);
  XtAddCallback(dialog, XmNcancelCallback, answered, &answer);
  XtAddCallback(dialog, XmNunmapCallback, closed, &answer);
  XtManageChild(dialog);
  // A nested event loop: the call returns only after an answer, while the application goes on
  // handling events.
  XtAppContext app = XtWidgetToApplicationContext(mainForm);
  while (answer.state == 0) XtAppProcessEvent(app, XtIMAll);
  bool ok = answer.state == 1;
  if (ok) {
    char* typed = XmTextFieldGetString(XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT));
    char* end = nullptr;
    const double v = strtod(typed, &end);
    // end == typed means no number was read. strtod also accepts "inf" and "nan", hence isfinite.
    // The caller's tolerance changes only when all tests pass.
    ok = end != typed && std::isfinite(v) && v > 0;
    if (ok) tolerance = v;
    XtFree(typed);
  }
  XtDestroyWidget(XtParent(dialog));
  if (answer.state == 1 && !ok) showError("The tolerance must be a number above 0.");
  return ok;
}

void MW::labelRange() {
  if (!cameraSets.master || _masterMarkedRange().isNull()) {
    showError("Label Range needs a master camera set and marks.");
    return;
  }
  // A labelTolerance of 0 or less means none is stored. With a default of 0.5, accepting 0.5 then
  // stores nothing, while 0.7 is stored; after that a return to 0.5 is stored too.
  double tolerance = labelTolerance > 0 ? labelTolerance : road::labelToleranceDefault(*this);
  if (!_askLabelTolerance(tolerance)) return;
  // Kept in the project, as the other commands' settings are.
  if (std::fabs(tolerance - road::labelToleranceDefault(*this)) > 1e-6 || labelTolerance > 0)
    labelTolerance = float(tolerance);
  scheduleUnsavedMarkCheck();
  labelRangeWith(road::projectLabelSettings(*this));
}

void MW::labelRangeWith(const road::LabelSettings& settings) {
  const VtNullable<FrameRange> marked = _masterMarkedRange();
  if (marked.isNull()) return;
  const int last = marked.value().second;
  showWorkDialog("Label Range", "Labelling...\n");
  // Emptied first, so points of an earlier run don't mix with this one's.
  labelReport = road::LabelReport();
  const road::Result result = road::labelRange(
      *this, marked.value(), settings,
      [&](const road::Tick& tick) {
        workDialog.setMessage(("Labelling...\n" + road::progressText(tick, last)).c_str());
        // 30 of 120 shows 25; a total of 0 shows 100 instead of dividing by zero.
        workDialog.setProgress(tick.total > 0 ? float(tick.done) * 100.0f / float(tick.total) : 100.0f);
        // Events are handled before the return value is worked out, so a Stop or a closed dialog
        // counts at this tick, not the next.
        dispatchPendingEvents();
        return !stopRequested && workDialog.isShown();
      },
      &labelReport);
  workDialog.hide();
  _motionEdited(false);
  scheduleUnsavedMarkCheck();
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
  if (!result.warning.empty()) _showWarning(result.warning);
}

// A ghost is a glob without an id (below 1) in a master set frame for which the report has points;
// in other camera sets nothing is a ghost.
bool MW::_isLabelGhost(int glob) const {
  const CameraSet* set = cameraSets.current;
  if (!set || set != cameraSets.master || glob < 0) return false;
  return labelReport.points.count(set->currentFrame) > 0 && _globIdOf(glob) < 1;
}

void MW::_renderLabelPoints() {
  const auto found = labelReport.points.find(sceneFrame());
  if (found == labelReport.points.end()) return;
  // The point size is GL state shared with other drawing, so it is read here and put back after
  // the loop.
  GLfloat pointSize = 1;
  glGetFloatv(GL_POINT_SIZE, &pointSize);
  glPointSize(6);
  for (const road::LabelledPoint& p : found->second) {
    VgPlainColor(p.marker ? kLabelledPointColour : kGhostPointColour, 255);
    VgBeginPoints();
    VgVertex3f(p.position.x, p.position.y, p.position.z);
    VgEndPoints();
  }
  glPointSize(pointSize);
  VagMaterial::endCurrent();
}
