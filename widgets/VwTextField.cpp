#include "widgets/VwTextField.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"

void MotifValidator::report(VtStr message) { VwShowError(parent, message.chars()); }

namespace {

struct TextOps {
  char* (*get)(Widget);
  void (*set)(Widget, char*);
  void (*setInsertion)(Widget, XmTextPosition);
  char* (*selection)(Widget);
  void (*clearSelection)(Widget, Time);
};
const TextOps fieldOps = {XmTextFieldGetString, XmTextFieldSetString, XmTextFieldSetInsertionPosition,
                          XmTextFieldGetSelection, XmTextFieldClearSelection};
const TextOps textOps = {XmTextGetString, XmTextSetString, XmTextSetInsertionPosition, XmTextGetSelection,
                         XmTextClearSelection};

VtStr& getString(VtStr& out, Widget w, const TextOps& ops) {
  char* s = ops.get(w);
  out = s ? s : "";
  XtFree(s);
  out.trimRight();
  return out;
}

// The text each field last showed as a value in force: what the program wrote
// into it, or what a reported read accepted. A refused entry puts it back, so
// every numeric field refuses the same way: the reason in a box, the old
// value shown.
std::unordered_map<Widget, std::string>& acceptedTexts() {
  static std::unordered_map<Widget, std::string> texts;
  return texts;
}

void forgetAccepted(Widget w, XtPointer, XtPointer) { acceptedTexts().erase(w); }

void rememberAccepted(Widget w, const char* text) {
  auto& texts = acceptedTexts();
  auto it = texts.find(w);
  if (it == texts.end()) {
    XtAddCallback(w, XmNdestroyCallback, forgetAccepted, nullptr);
    texts.emplace(w, text);
  } else {
    it->second = text;
  }
}

void setString(Widget w, const char* text, const TextOps& ops) {
  if (!text) text = "";
  rememberAccepted(w, text);
  VtStr shown;
  getString(shown, w, ops);
  if (shown == text) return;
  ops.set(w, const_cast<char*>(text));
  ops.setInsertion(w, XmTextPosition(strlen(text)));
}

// After a read: a reported read (one with a name) that succeeds commits the
// text; one that fails shows the accepted text again. A read without a name
// is a quiet query while the operator may still be typing, so it changes
// nothing.
bool settle(Widget w, const char* name, const VtStr& text, bool ok, const TextOps& ops) {
  if (!name) return ok;
  if (ok) {
    rememberAccepted(w, text.chars());
    return true;
  }
  auto it = acceptedTexts().find(w);
  if (it != acceptedTexts().end()) {
    const std::string old = it->second;
    setString(w, old.c_str(), ops);
  }
  return false;
}

bool getInt(Widget w, const char* name, int* out, int min, int max, const TextOps& ops) {
  VtStr text;
  getString(text, w, ops);
  MotifValidator v(name, XtParent(w));
  return settle(w, name, text, v.validateInt(text.chars(), out, min, max), ops);
}

bool getFloat(Widget w, const char* name, float* out, float min, float max, const TextOps& ops) {
  VtStr text;
  getString(text, w, ops);
  MotifValidator v(name, XtParent(w));
  return settle(w, name, text, v.validateFloat(text.chars(), out, min, max), ops);
}

VtStr& getSelection(VtStr& out, Widget w, const TextOps& ops) {
  char* s = ops.selection(w);
  out = s;  // null when nothing is selected
  XtFree(s);
  return out;
}

}  // namespace

VtStr& VwGetTextFieldString(VtStr& out, Widget field) { return getString(out, field, fieldOps); }
VtStr& VwGetTextString(VtStr& out, Widget text) { return getString(out, text, textOps); }

bool VwGetTextFieldInt(Widget field, const char* name, int* out, int min, int max) {
  return getInt(field, name, out, min, max, fieldOps);
}
bool VwGetTextInt(Widget text, const char* name, int* out, int min, int max) {
  return getInt(text, name, out, min, max, textOps);
}
bool VwGetTextFieldFloat(Widget field, const char* name, float* out, float min, float max) {
  return getFloat(field, name, out, min, max, fieldOps);
}
bool VwGetTextFloat(Widget text, const char* name, float* out, float min, float max) {
  return getFloat(text, name, out, min, max, textOps);
}

namespace {
bool readHexInt(Widget field, const char* name, int* out, int min, int max, const VtStr& text) {
  Widget parent = XtParent(field);
  VtStr message;
  if (text.isEmpty()) {
    if (name) VwShowError(parent, (VtStr("No value entered for ") + name + ".").chars());
    return false;
  }
  // Digits beyond 32 bits fail the range check instead of wrapping.
  const char* p = text.chars();
  uint64_t value = 0;
  bool valid = *p != 0, tooBig = false;
  for (; *p && valid; ++p) {
    int d = (*p >= '0' && *p <= '9')   ? *p - '0'
            : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
            : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                                       : -1;
    if (d < 0)
      valid = false;
    else if (!tooBig) {
      value = value * 16 + uint64_t(d);
      if (value > 0xffffffffull) tooBig = true;
    }
  }
  if (!valid) {
    if (name) VwShowError(parent, (VtStr("Invalid input for ") + name + ".").chars());
    return false;
  }
  const int v = int(uint32_t(value));
  if (!tooBig && min <= v && v <= max) {
    *out = v;
    return true;
  }
  if (!name) return false;
  if (min == INT32_MIN)
    message.format("The value of %s must be less than or equal to %x.", name, unsigned(max));
  else if (max == INT32_MAX)
    message.format("The value of %s must be greater than or equal to %x.", name, unsigned(min));
  else
    message.format("The valid range for %s is %x - %x.", name, unsigned(min), unsigned(max));
  VwShowError(parent, message.chars());
  return false;
}

}  // namespace

bool VwGetTextFieldHexInt(Widget field, const char* name, int* out, int min, int max) {
  VtStr text;
  VwGetTextFieldString(text, field);
  return settle(field, name, text, readHexInt(field, name, out, min, max, text), fieldOps);
}

void VwSetTextFieldString(Widget field, const char* text) { setString(field, text, fieldOps); }
void VwSetTextString(Widget text, const char* value) { setString(text, value, textOps); }

void VwSetTextFieldInt(Widget field, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  VwSetTextFieldString(field, text);
}
void VwSetTextInt(Widget text, int value) {
  char s[16];
  snprintf(s, sizeof s, "%d", value);
  VwSetTextString(text, s);
}
void VwSetTextFieldFloat(Widget field, const char* format, float value) {
  VwSetTextFieldString(field, VtFloatToText(format, value).chars());
}
void VwSetTextFloat(Widget text, const char* format, float value) {
  VwSetTextString(text, VtFloatToText(format, value).chars());
}

VtStr& VwGetTextFieldSelection(VtStr& out, Widget field) { return getSelection(out, field, fieldOps); }
VtStr& VwGetTextSelection(VtStr& out, Widget text) { return getSelection(out, text, textOps); }
void VwClearTextFieldSelection(Widget field) { XmTextFieldClearSelection(field, 0); }
void VwClearTextSelection(Widget text) { XmTextClearSelection(text, 0); }
void VwSelectTextFieldAll(Widget field) {
  XmTextFieldSetSelection(field, 0, XmTextFieldGetLastPosition(field), 0);
}

namespace {
void activateOnLeaving(Widget w, XtPointer client, XtPointer) {
  XtCallCallbacks(w, XmNactivateCallback, client);
}
}  // namespace

void VwActivateOnLosingFocus(Widget field, XtPointer callData) {
  XtAddCallback(field, XmNlosingFocusCallback, activateOnLeaving, callData);
}

Widget VwCreateWidget(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args) {
  return VwCreateWidgetArgs(create, parent, name, args);
}
Widget VwCreateManagedWidget(VwCreateFunc create, Widget parent, const char* name, const VwArgList& args) {
  return VwCreateManagedWidgetArgs(create, parent, name, args);
}
Widget VwCreateWidgetNoArgs(VwCreateFunc create, Widget parent, const char* name) {
  return VwCreateWidgetArgs(create, parent, name, VwArgList());
}
Widget VwCreateManagedWidgetNoArgs(VwCreateFunc create, Widget parent, const char* name) {
  return VwCreateManagedWidgetArgs(create, parent, name, VwArgList());
}

namespace {
void appendPairs(VwArgList& list, va_list pairs) {
  for (;;) {
    const char* n = va_arg(pairs, const char*);
    if (!n) break;
    list.add(n, va_arg(pairs, XtArgVal));
  }
}
}  // namespace

Widget VwVaCreateWidgetWithArgs(VwCreateFunc create, Widget parent, const char* name, const VwArgList* args,
                                ...) {
  VwArgList list = args ? *args : VwArgList();
  va_list pairs;
  va_start(pairs, args);
  appendPairs(list, pairs);
  va_end(pairs);
  return VwCreateWidgetArgs(create, parent, name, list);
}

Widget VwVaCreateManagedWidgetWithArgs(VwCreateFunc create, Widget parent, const char* name,
                                       const VwArgList* args, ...) {
  VwArgList list = args ? *args : VwArgList();
  va_list pairs;
  va_start(pairs, args);
  appendPairs(list, pairs);
  va_end(pairs);
  return VwCreateManagedWidgetArgs(create, parent, name, list);
}

Widget VwCreateTextRow(Widget parent, const VtStr& rowName, const VwArgList& formArgs, const VtStr& label,
                       int columns, Widget* textField, Widget* labelWidget, const VwArgList* textArgs,
                       const VwArgList* labelArgs) {
  Widget form = VwCreateWidgetArgs(XmCreateForm, parent, (rowName + "Form").chars(), formArgs);
  VwArgList l;
  if (labelArgs) l.assign(*labelArgs);
  l.attachForm("LTB").add(XmNalignment, XmALIGNMENT_BEGINNING);
  l.add(XmNlabelString, XtArgVal(l.addXmString(label.chars())));
  Widget lw = VwCreateManagedWidgetArgs(XmCreateLabel, form, (rowName + "Label").chars(), l);
  VwArgList t;
  if (textArgs) t.assign(*textArgs);
  XtArgVal offset = 5;
  if (textArgs) textArgs->get(XmNleftOffset, &offset);
  t.attachForm("TB").attachWidgetOffset("L", lw, int(offset));
  t.add(XmNcolumns, columns).add(XmNshadowThickness, VwShadowThickness);
  t.add(XmNhighlightThickness, VwHighlightThickness);
  Widget tw = VwCreateManagedWidgetArgs(XmCreateTextField, form, (rowName + "TextField").chars(), t);
  VwSetTextFieldEditable(tw, true);
  if (textField) *textField = tw;
  if (labelWidget) *labelWidget = lw;
  return form;
}

Widget VwCreateButtonTextRow(Widget parent, const VtStr& rowName, const VwArgList& formArgs,
                             const VtStr& label, int columns, Widget* textField, Widget* button,
                             const VwArgList* textArgs, const VwArgList* buttonArgs) {
  Widget form = VwCreateWidgetArgs(XmCreateForm, parent, (rowName + "Form").chars(), formArgs);
  VwArgList b;
  if (buttonArgs) b.assign(*buttonArgs);
  b.attachForm("LTB").add(XmNlabelString, XtArgVal(b.addXmString(label.chars())));
  b.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  Widget bw = VwCreateManagedWidgetArgs(XmCreatePushButton, form, (rowName + "Btn").chars(), b);
  VwArgList t;
  if (textArgs) t.assign(*textArgs);
  t.add(XmNcolumns, columns).attachWidgetOffset("L", bw, 5).attachForm("TB");
  t.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  Widget tw = VwCreateManagedWidgetArgs(XmCreateTextField, form, (rowName + "TextField").chars(), t);
  if (textField) *textField = tw;
  if (button) *button = bw;
  return form;
}

void VwParseIntList(const char* text, VtDArray<int>& out) {
  out.clear();
  const char* p = text;
  while (p) {
    const char* space = strchr(p, ' ');
    VtStr part = space ? VtStr(p, int(space - p)) : VtStr(p);
    part.trimLeft();
    part.trimRight();
    int v = 0;
    if (!part.isEmpty() && part.toInt(&v)) out.append(v);
    p = space ? space + 1 : nullptr;
  }
}

void VwGetIntListResource(Widget w, const char* resource, VtDArray<int>& out) {
  out.clear();
  VwParseIntList(VwGetStrResource(w, resource), out);
}

void VwSetOptionMenuIndex(Widget optionMenu, int n) {
  Widget pulldown = nullptr;
  XtVaGetValues(optionMenu, XmNsubMenuId, &pulldown, nullptr);
  Widget found = nullptr;
  if (pulldown) {
    char name[32];
    snprintf(name, sizeof name, "button_%d", n);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count && !found; ++i)
      if (strcmp(XtName(children[i]), name) == 0) found = children[i];
  }
  XtVaSetValues(optionMenu, XmNmenuHistory, found, nullptr);
}

int VwOptionButtonIndex(const char* name) {
  // Never past the end of a name shorter than "button_".
  if (!name || strlen(name) < 7) return -1;
  int v = 0;
  return VtStr(name + 7).toInt(&v) ? v : -1;
}

int VwGetOptionMenuIndex(Widget optionMenu) {
  Widget history = nullptr;
  XtVaGetValues(optionMenu, XmNmenuHistory, &history, nullptr);
  return history ? VwOptionButtonIndex(XtName(history)) : -1;
}

void VwAddPageKeys(Widget scrolledWindow) {
  Widget clip = nullptr;
  XtVaGetValues(scrolledWindow, XmNclipWindow, &clip, nullptr);
  if (!clip) return;
  static XtTranslations table =
      XtParseTranslationTable("<Key>Next: ActionGrab(SWDownPage)\n<Key>Prior: ActionGrab(SWUpPage)");
  XtVaSetValues(clip, XmNtranslations, table, nullptr);
}

void VwClickToggle(Widget toggle) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.type = ButtonRelease;
  e.xbutton.display = XtDisplay(toggle);
  e.xbutton.window = XtIsRealized(toggle) ? XtWindow(toggle) : 0;
  XtCallActionProc(toggle, "Arm", &e, nullptr, 0);
  XtCallActionProc(toggle, "Select", &e, nullptr, 0);
  XtCallActionProc(toggle, "Disarm", &e, nullptr, 0);
  XmToggleButtonSetState(toggle, True, True);
}

VtStr& VwWidgetPath(VtStr& out, Widget w, Widget stop) {
  out = "";
  for (Widget p = w; p && p != stop; p = XtParent(p)) {
    if (out.isEmpty())
      out = XtName(p);
    else
      out = VtStr(XtName(p)) + "." + out;
  }
  return out;
}

void VwSetMappedAndSensitive(Widget w, bool on) {
  XtVaSetValues(w, XmNmappedWhenManaged, Boolean(on), nullptr);
  XtSetSensitive(w, on);
}
