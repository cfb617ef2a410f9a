/*
 * Builds a dialog for typing a wildcard pattern, and applies such a pattern to the items of a
 * list. The Apply button and Return in the text field both lead to applyHook, whose owner can pass
 * the dialog to VwSelectByPattern. That function takes the finished pattern from the dialog, has
 * VwPatternMatches turn it into item positions, and changes the list's selection through
 * VwPatternListClient.
 */
#include "widgets/VwPatternDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

VwPatternDialog::VwPatternDialog() {
  setTitle("Select By Pattern");
  setButtons(3);
}

void VwPatternDialog::show() {
  VwDialogBase::show();
  // The focus can move to the field only once it is on screen, so this follows the base class's
  // show.
  if (patternText) XmProcessTraversal(patternText, XmTRAVERSE_CURRENT);
}

void VwPatternDialog::applied(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<VwPatternDialog*>(client);
  if (d->applyHook) d->applyHook(d, d->userData);
}

void VwPatternDialog::createContents(Widget area) {
  VwArgList formArgs;
  formArgs.attachForm("LRT");
  Widget form = VwCreateManagedWidgetArgs(XmCreateForm, area, "patternForm", formArgs);
  // Stays null when the label is hidden, and the text field then attaches to the form's left edge
  // instead.
  Widget label = nullptr;
  if (!hidePatternLabel) {
    VwArgList l;
    l.add(XmNlabelString, XtArgVal(l.addXmString("Pattern:"))).attachForm("LTB");
    label = VwCreateManagedWidgetArgs(XmCreateLabel, form, "patternLabel", l);
  }
  VwArgList springArgs;
  springArgs.attachForm("RTB");
  applyBox.create(form, "applySpringBox", springArgs);
  VwArgList b;
  b.add(XmNlabelString, XtArgVal(b.addXmString("Apply"))).add(XmNmarginWidth, VwCompactLayout ? 5 : 10);
  b.add(XmNmarginHeight, VwCompactLayout ? 0 : 2).add(XmNshadowThickness, VwShadowThickness);
  b.add(XmNhighlightThickness, VwHighlightThickness);
  Widget apply = VwCreateManagedWidgetArgs(XmCreatePushButton, applyBox.form, "applyBtn", b);
  XtAddCallback(apply, XmNactivateCallback, applied, this);
  applyBox.manage();
  VwArgList t;
  if (label)
    t.attachWidget("L", label);
  else
    t.attachForm("L");
  t.attachForm("TB").attachWidgetOffset("R", applyBox.form, VwCompactLayout ? 5 : 10);
  t.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  patternText = VwCreateManagedWidgetArgs(XmCreateTextField, form, "patternText", t);
  VwSetTextFieldEditable(patternText, true);
  XtAddCallback(patternText, XmNactivateCallback, applied, this);
  VwArgList toggle;
  toggle.add(XmNlabelString, XtArgVal(toggle.addXmString("Allow partial matches"))).add(XmNset, True);
  toggle.add(XmNhighlightThickness, VwHighlightThickness).attachForm("L");
  toggle.attachWidgetOffset("T", form, VwCompactLayout ? 0 : 5);
  partialToggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, area, "matchSubstringsToggle", toggle);
  if (hasChildArea) {
    VwArgList c;
    c.attachForm("LR").attachWidget("T", partialToggle);
    childAreaWidget = VwCreateManagedWidgetArgs(XmCreateForm, area, "childArea", c);
  }
}

// Empty text gives "*", which matches every item. With partial matches allowed, "ab" becomes
// "*ab*"; otherwise it is returned as typed and has to match the whole item.
VtStr VwPatternDialog::pattern() const {
  VtStr text;
  if (patternText) VwGetTextFieldString(text, patternText);
  if (text.isEmpty()) return "*";
  if (partialToggle && XmToggleButtonGetState(partialToggle)) return VtStr("*") + text + "*";
  return text;
}

// Ignores case by raising both the pattern and each text to upper case. Returns false for a
// pattern that doesn't compile, leaving positions as it was; true with empty positions means a
// valid pattern that matched nothing. The matcher is left holding the upper-case pattern.
bool VwPatternMatches(VtStrMatcher& matcher, const VtStr& pattern, const VtDArray<VtStr>& texts,
                      std::vector<int>* positions) {
  matcher.setPattern(pattern.chars(), true, false);
  if (!matcher.isCompiled()) return false;
  VtStr upper = pattern;
  upper.toUpper();
  matcher.setPattern(upper.chars(), true, false);
  positions->clear();
  for (int i = 0; i < texts.count(); ++i) {
    VtStr t = texts[i];
    t.toUpper();
    // Positions count from 1, as Motif lists do, so texts[0] is reported as 1.
    if (matcher.matches(t.chars())) positions->push_back(i + 1);
  }
  return true;
}

void VwSelectByPattern(VwPatternDialog* dialog, VtStrMatcher& matcher, VwPatternListClient& list) {
  std::vector<int> matches;
  if (!VwPatternMatches(matcher, dialog->pattern(), list.itemTexts(), &matches)) {
    VwShowError(dialog->dialogWidget(), "Invalid pattern.");
    return;
  }
  // A valid pattern with no match clears the selection and doesn't scroll the list.
  if (matches.empty()) {
    if (list.hasSelection()) list.deselectAll(true);
    return;
  }
  if (list.isMultiSelect()) {
    if (list.hasSelection()) list.deselectAll(false);
    VtDArray<int> all;
    for (int p : matches) all.append(p);
    list.selectPositions(all, true);
  } else {
    int target = matches.front();
    if (list.hasSelection()) {
      const int selected = list.firstSelectedPosition();
      // Repeated use steps through the matches of a single-selection list. With matches 2, 5 and
      // 9, a selection at 5 moves to 9. A selection at 9, or at an item that doesn't match, goes
      // to 2, because the loop stops before the last match and target starts as the first.
      for (size_t i = 0; i + 1 < matches.size(); ++i)
        if (matches[i] == selected) target = matches[i + 1];
    }
    list.selectPosition(target, true);
  }
  list.makeSelectionVisible();
}
