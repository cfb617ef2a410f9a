/*
 * Puts up modal question and notice boxes and, for questions, returns the choice as a number. A
 * local VwMessageBoxAnswer ties the steps together: button callbacks, window close and outside
 * unmapping write to it, waitFor() clears it and waits for it, and finish() takes the box down.
 * Inside, 0 means no answer and the buttons write 1 to 4; the asking functions return one less.
 * The first label therefore gives 1, the second 0, the third 2 and an extra button 3.
 */
#include "widgets/VwMessageBox.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include "toolkit/VtTextLayout.h"
#include "widgets/VwArgList.h"
#include "widgets/VwLayout.h"
#include "widgets/VwWidget.h"

namespace {

// The client data has to be the VwMessageBoxAnswer that the box was created with, since the cast
// is not checked.
void setAnswer(Widget, XtPointer client, XtPointer call, int value) {
  (void)call;
  static_cast<VwMessageBoxAnswer*>(client)->answer = value;
}
// The second button's callback also runs for Escape (the box's cancel key).
// Escape means "never mind": with a third button (the Cancel of "Save,
// Don't Save, Cancel" or of "Keep, Replace, Cancel") it answers as that
// one, as closing the window does, never as the second, which lets work go.
void answerOne(Widget w, XtPointer c, XtPointer d) {
  const auto* call = static_cast<const XmAnyCallbackStruct*>(d);
  // The event can be null, for instance when a program activates the button, so both pointers are
  // tested.
  const XEvent* e = call ? call->event : nullptr;
  if (e && e->type == KeyPress && static_cast<VwMessageBoxAnswer*>(c)->hasThirdButton) {
    // XLookupKeysym takes a non-const event, hence the copy; index 0 asks for the unshifted key.
    // Other keys that press the button, such as Return, fall through to answer 1.
    XKeyEvent key = e->xkey;
    if (XLookupKeysym(&key, 0) == XK_Escape) {
      setAnswer(w, c, d, 3);
      return;
    }
  }
  setAnswer(w, c, d, 1);
}
void answerTwo(Widget w, XtPointer c, XtPointer d) { setAnswer(w, c, d, 2); }
void answerThree(Widget w, XtPointer c, XtPointer d) { setAnswer(w, c, d, 3); }
void answerFour(Widget w, XtPointer c, XtPointer d) { setAnswer(w, c, d, 4); }

void windowClosed(Widget, XtPointer client, XtPointer) {
  auto* s = static_cast<VwMessageBoxAnswer*>(client);
  // Callers see 2, the third button, or otherwise 0, which is the second button of a question.
  s->answer = s->hasThirdButton ? 3 : 1;
}

// Withdrawn or iconified from outside, a modal box would hold the input
// unseen: it is answered as its window manager's close answers it.
void unmappedFromOutside(Widget, void* client) { windowClosed(nullptr, client, nullptr); }

// Works once: at the first visibility event it removes itself and hooks up the window manager's
// close on the shell. The removal has to repeat the mask, flag, function and client data of the
// XtAddEventHandler() call, or the handler would stay.
void firstVisible(Widget w, XtPointer client, XEvent*, Boolean*) {
  XtRemoveEventHandler(w, VisibilityChangeMask, True, firstVisible, client);
  VwAddWMDeleteCallback(XtParent(w), windowClosed, client);
}

// Question boxes pass 0 and 4, notice boxes 2 and 2, so the margins above and below the label add
// up to 4 either way.
void compactButton(Widget b, int marginHeight, int sideMargins) {
  XtVaSetValues(b, XmNshadowThickness, VwShadowThickness, XmNhighlightThickness, VwHighlightThickness,
                XmNmarginWidth, 5, XmNmarginHeight, marginHeight, XmNmarginTop, sideMargins, XmNmarginBottom,
                sideMargins, XmNmarginLeft, sideMargins, XmNmarginRight, sideMargins, nullptr);
}

// Waits on the box's own answer; an unmanaged ancestor ends the wait.
int waitFor(Widget box, VwMessageBoxAnswer& s, bool threeOrMore) {
  s.answer = 0;
  // Volatile because callbacks change the value while the wait is looking at it.
  volatile int* answer = &s.answer;
  // A wait that ends without an answer counts as the third button if there is one, so the caller
  // gets 3 - 1 = 2; otherwise it gets 0 - 1 = -1.
  if (!VwWaitFor(box, answer)) s.answer = threeOrMore ? 3 : 0;
  return s.answer;
}

// Read any toggle before calling this. XtDestroyWidget may put off the real destruction until
// event dispatch is over, so unmanaging first takes the box off the screen at once.
void finish(Widget box) {
  XtUnmanageChild(box);
  XtDestroyWidget(box);
}

}  // namespace

// Puts label1 on Motif's OK button, label2 on Cancel and label3, which may be null, on Help. The
// callbacks keep the state pointer, so the state has to outlive the box. The box is already
// managed on return, but the waiting is left to the caller.
Widget VwCreateQuestionBox(Widget parent, const char* text, const char* label1, const char* label2,
                           const char* label3, int wrapWidth, VwMessageBoxAnswer* state) {
  VtStr wrapped = VtStrWordWrap(VtStr(text), wrapWidth, 8);
  VwArgList args;
  args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  args.add(XmNokLabelString, XtArgVal(args.addXmString(label1)));
  args.add(XmNcancelLabelString, XtArgVal(args.addXmString(label2)));
  args.add(XmNmessageString, XtArgVal(args.addXmString(wrapped.chars())));
  args.add(XmNdialogTitle, XtArgVal(args.addXmString("Query")));
  args.add(XmNinitialResourcesPersistent, False);
  if (VwCompactLayout) args.add(XmNmarginWidth, 5).add(XmNmarginHeight, 5);
  if (label3) args.add(XmNhelpLabelString, XtArgVal(args.addXmString(label3)));
  Widget box = VwCreateWidgetArgs(XmCreateQuestionDialog, parent, "questionMessageBox", args);
  if (VwCompactLayout) {
    compactButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 0, 4);
    compactButton(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), 0, 4);
    if (label3) compactButton(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), 0, 4);
  }
  // Motif makes the Help button in any case, so without a third label it is unmanaged.
  if (!label3) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  XtVaSetValues(XtParent(box), XmNmwmFunctions, -20, nullptr);
  // Has to agree with label3, because Escape and closing the window use it to choose between 3 and
  // 1.
  state->hasThirdButton = label3 != nullptr;
  XtAddCallback(box, XmNokCallback, answerTwo, state);
  XtAddCallback(box, XmNcancelCallback, answerOne, state);
  XtAddCallback(box, XmNhelpCallback, answerThree, state);
  XtAddEventHandler(box, VisibilityChangeMask, True, firstVisible, state);
  VwWatchOutsideUnmap(XtParent(box), unmappedFromOutside, state);
  XtManageChild(box);
  return box;
}

Widget VwCreateNoticeBox(VwMessageCreateFunc create, Widget parent, const char* name, const char* title,
                         const char* text, const char* okLabel, bool withToggle, int wrapWidth,
                         VwMessageBoxAnswer* state) {
  VtStr wrapped = VtStrWordWrap(VtStr(text), wrapWidth, 8);
  VwArgList args;
  args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  args.add(XmNdialogTitle, XtArgVal(args.addXmString(title)));
  args.add(XmNmessageString, XtArgVal(args.addXmString(wrapped.chars())));
  args.add(XmNokLabelString, XtArgVal(args.addXmString(okLabel)));
  args.add(XmNinitialResourcesPersistent, False);
  if (VwCompactLayout) args.add(XmNmarginWidth, 5).add(XmNmarginHeight, 5);
  Widget box = VwCreateWidgetArgs(create, parent, name, args);
  if (VwCompactLayout) compactButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 2, 2);
  XtVaSetValues(XtParent(box), XmNmwmFunctions, -20, nullptr);
  XtAddCallback(box, XmNokCallback, answerOne, state);
  // The same answer as OK: a notice has only one outcome, so whichever callback runs ends it.
  XtAddCallback(box, XmNcancelCallback, answerOne, state);
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  state->hasThirdButton = false;
  XtAddEventHandler(box, VisibilityChangeMask, True, firstVisible, state);
  VwWatchOutsideUnmap(XtParent(box), unmappedFromOutside, state);
  if (withToggle) {
    // The attachments of the toggle are constraints of XmForm, so it gets a form of its own inside
    // the message box.
    Widget form = VwCreateWidgetArgs(XmCreateForm, box, "toggleForm", VwArgList());
    VwArgList t;
    t.add(XmNlabelString, XtArgVal(t.addXmString("Show This Message Again")));
    // Starts on, which matches notice(): with a toggle, the box appears only while *showAgain is
    // true.
    t.add(XmNset, True).add(XmNhighlightThickness, VwHighlightThickness).attachForm("LTB");
    state->showAgainToggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, form, "showAgainToggle", t);
    XtManageChild(form);
  }
  XtManageChild(box);
  return box;
}

// Returns 1 for label1, 0 for label2 and 2 for label3, or -1 if the wait was cut short and there
// is no label3. Compare with 1 instead of testing for nonzero, as 2 and -1 are not consent.
int VwAskQuestion(Widget parent, const char* text, const char* label1, const char* label2, const char* label3,
                  int wrapWidth) {
  VwMessageBoxAnswer s;
  Widget box = VwCreateQuestionBox(parent, text, label1, label2, label3, wrapWidth, &s);
  int answer = waitFor(box, s, label3 != nullptr);
  finish(box);
  return answer - 1;
}

int VwAskQuestionDefaultLast(Widget parent, const char* text, const char* label1, const char* label2,
                             const char* label3, int wrapWidth) {
  VwMessageBoxAnswer s;
  Widget box = VwCreateQuestionBox(parent, text, label1, label2, label3, wrapWidth, &s);
  // Return answers as the last button, the one that lets nothing go.
  Widget last = XmMessageBoxGetChild(box, label3 ? XmDIALOG_HELP_BUTTON : XmDIALOG_CANCEL_BUTTON);
  XtVaSetValues(box, XmNdefaultButtonType, label3 ? XmDIALOG_HELP_BUTTON : XmDIALOG_CANCEL_BUTTON,
                XmNdefaultButton, last, nullptr);
  // The focus has to move along with the default, because a push button that has the focus takes
  // Return for itself.
  XmProcessTraversal(last, XmTRAVERSE_CURRENT);
  int answer = waitFor(box, s, label3 != nullptr);
  finish(box);
  return answer - 1;
}

// Yes gives 1, No 0 and Cancel 2; Escape and closing the window give 2 as well.
int VwAskYesNoCancel(Widget parent, const char* text) {
  return VwAskQuestion(parent, text, "Yes", "No", "Cancel", 50);
}

// With no third button, Escape and closing the window give 0, the same as label2.
int VwAskChoice(Widget parent, const char* text, const char* label1, const char* label2, int wrapWidth) {
  return VwAskQuestion(parent, text, label1, label2, nullptr, wrapWidth);
}

int VwAskYesNo(Widget parent, const char* text) { return VwAskChoice(parent, text, "Yes", "No", 50); }

int VwAskQuestionWithExtraButton(Widget parent, const char* text, const char* label1, const char* extraLabel,
                                 const char* label2, const char* label3, int wrapWidth) {
  VwMessageBoxAnswer s;
  Widget box = VwCreateQuestionBox(parent, text, label1, label2, label3, wrapWidth, &s);
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString(extraLabel)));
  args.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  args.add(XmNmarginWidth, 5).add(XmNmarginHeight, 0).add(XmNmarginTop, 4).add(XmNmarginBottom, 4);
  args.add(XmNmarginLeft, 4).add(XmNmarginRight, 4);
  // XmMessageBox places an added push button after its OK button, so the labels appear in the
  // order of this function's parameters.
  Widget extra = VwCreateManagedWidgetArgs(XmCreatePushButton, box, "noToAllBtn", args);
  XtAddCallback(extra, XmNactivateCallback, answerFour, &s);
  // Passes true whether or not label3 was given, so a wait cut short returns 2 here and not -1.
  int answer = waitFor(box, s, true);
  finish(box);
  return answer - 1;
}

// Yes gives 1, No To All 3, No 0 and Cancel 2.
int VwAskYesNoToAll(Widget parent, const char* text) {
  return VwAskQuestionWithExtraButton(parent, text, "Yes", "No To All", "No", "Cancel", 50);
}

namespace {
// toggleState sets the toggle at the start and receives it at the end. With null, the toggle
// starts off and its final state is dropped.
int askWithToggle(Widget parent, const char* text, const char* toggleLabel, int* toggleState,
                  const char* label1, const char* label2, const char* label3) {
  VwMessageBoxAnswer s;
  Widget box = VwCreateQuestionBox(parent, text, label1, label2, label3, 50, &s);
  VwSpringBox spring;
  spring.setVertical(true);
  spring.create(box, "toggleSB");
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(t.addXmString(toggleLabel)));
  t.add(XmNhighlightThickness, VwHighlightThickness).add(XmNset, Boolean(toggleState && *toggleState));
  Widget toggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, spring.form, "toggleBtn", t);
  spring.manage();
  int answer = waitFor(box, s, label3 != nullptr);
  // Read while the toggle still exists, and written back for each answer, Cancel included.
  if (toggleState) *toggleState = XmToggleButtonGetState(toggle) ? 1 : 0;
  finish(box);
  return answer - 1;
}
}  // namespace

int VwAskQuestionWithToggle(Widget parent, const char* text, const char* toggleLabel, int* toggleState,
                            const char* label1, const char* label2, const char* label3) {
  return askWithToggle(parent, text, toggleLabel, toggleState, label1, label2, label3);
}

int VwAskChoiceWithToggle(Widget parent, const char* text, const char* toggleLabel, int* toggleState,
                          const char* label1, const char* label2) {
  return askWithToggle(parent, text, toggleLabel, toggleState, label1, label2, nullptr);
}

namespace {
void notice(VwMessageCreateFunc create, const char* name, const char* title, Widget parent, const char* text,
            const char* okLabel, bool* showAgain, int wrapWidth) {
  // A false *showAgain means that no box appears at all; a null pointer means that the box is
  // shown without a toggle.
  if (showAgain && !*showAgain) return;
  VwMessageBoxAnswer s;
  Widget box =
      VwCreateNoticeBox(create, parent, name, title, text, okLabel, showAgain != nullptr, wrapWidth, &s);
  waitFor(box, s, false);
  // Switching the toggle off stores false, so the next call with the same flag returns at once.
  if (showAgain && s.showAgainToggle) *showAgain = XmToggleButtonGetState(s.showAgainToggle);
  finish(box);
}
}  // namespace

void VwShowInformationBox(Widget parent, const char* text, const char* okLabel, int wrapWidth) {
  notice(XmCreateInformationDialog, "infoMessageBox", "Information", parent, text, okLabel, nullptr,
         wrapWidth);
}
void VwShowInformation(Widget parent, const char* text) { VwShowInformationBox(parent, text, "OK", 50); }

// The only kind of notice that takes showAgain; information and error boxes pass null, so the user
// cannot turn them off.
void VwShowWarningBox(Widget parent, const char* text, const char* okLabel, bool* showAgain, int wrapWidth) {
  notice(XmCreateWarningDialog, "warningMessageBox", "Warning", parent, text, okLabel, showAgain, wrapWidth);
}
void VwShowWarning(Widget parent, const char* text, bool* showAgain) {
  VwShowWarningBox(parent, text, "OK", showAgain, 50);
}

void VwShowErrorBox(Widget parent, const char* text, const char* okLabel, int wrapWidth) {
  notice(XmCreateErrorDialog, "errorMessageBox", "Error", parent, text, okLabel, nullptr, wrapWidth);
}
void VwShowError(Widget parent, const char* text) { VwShowErrorBox(parent, text, "OK", 50); }
