/*
 * Keeps a process-wide table of named functions with their key bindings and the widgets that show
 * them. A binding is changed in the table and reaches the widgets when its entry is refreshed,
 * which installs or removes the accelerator and sets the accelerator text according to whether the
 * entry is suppressed at that moment. Suppression is worked out from one shared set of switches,
 * which focus callbacks on watched text fields change while a field is being edited. Lookups by
 * name take the first match in table order, which matters where a name occurs twice.
 */
#include "widgets/VwShortCut.h"

#include <X11/keysym.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "toolkit/VtLog.h"
#include "widgets/VwAccelerator.h"
#include "widgets/VwArgList.h"
#include "widgets/VwWidget.h"

namespace {

// Turning a switch on leaves the bindings in the table alone; the entries it covers lose
// accelerator and text at their next refresh and get them back at the first refresh after it is
// off.
struct Switches {
  bool all = false, plain = false, alt = false, control = false, shift = false;
  bool integerKeys = false, numberKeys = false, digitKeys = false;
};

struct VwShortCutManager {
  std::map<std::string, std::string> aliases;
  VtDArray<VwWidgetShortCut> entries;
  bool verbose = false;
  Switches suppress;
};

// Built on first use, so the table can be reached from the constructors of other static objects
// whatever order they run in.
VwShortCutManager& table() {
  static VwShortCutManager t;
  return t;
}

// Bits outside these three do not count when a binding is judged plain or modified.
const int kModifierBits = VwShiftMask | VwControlMask | VwMod1Mask;

// The pointer goes into the table's array, so it must not be kept across a call that adds or
// removes entries.
VwWidgetShortCut* find(const VtStr& name) {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i)
    if (e[i].function == name) return &e[i];
  return nullptr;
}

// Default and current binding start out equal. The name is not checked for duplicates, so a
// declared and an added entry may share it.
void append(const VtStr& name, bool declared, const VtNullable<KeySym>& key, int modifiers) {
  VwWidgetShortCut e;
  e.function = name;
  e.defaultKey = key;
  e.key = key;
  e.defaultModifiers = modifiers;
  e.modifiers = modifiers;
  e.isDeclared = declared;
  table().entries.append(std::move(e));
}

// Goes by name and kind: taking away a declared entry leaves an added one of the same name in
// place, and the other way round.
void removeFirst(const VtStr& name, bool declared) {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i) {
    if (e[i].function == name && e[i].isDeclared == declared) {
      e.removeAt(i);
      return;
    }
  }
}

// Removes one attachment per call. A widget attached to two entries has had this callback added
// twice, once for each, so both attachments go when it is destroyed.
void widgetDestroyed(Widget w, XtPointer, XtPointer) {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i) {
    for (int j = 0; j < e[i].widgets.count(); ++j) {
      if (e[i].widgets[j] == w) {
        e[i].widgets.removeAt(j);
        // The flags run parallel to the widgets, so both arrays must lose the same index or
        // refreshWidget() would read another widget's flag.
        e[i].installAccelerator.removeAt(j);
        return;
      }
    }
  }
}

bool sameBinding(const VwShortCutSetting& a, const VwShortCutSetting& b) {
  if (a.modifiers != b.modifiers || a.key.isNull() != b.key.isNull()) return false;
  // Here the keys are either both null or both set, so testing one is enough before the values are
  // read.
  return a.key.isNull() || a.key.value() == b.key.value();
}

bool isKeypadDigit(KeySym k) { return k >= XK_KP_0 && k <= XK_KP_9; }
bool isDigit(KeySym k) { return k >= XK_0 && k <= XK_9; }
bool noModifier(int m) { return (m & kModifierBits) == 0; }
bool noControlOrAlt(int m) { return (m & (VwControlMask | VwMod1Mask)) == 0; }

}  // namespace

bool VwIsEditShortCutKey(KeySym k, int m) {
  return noModifier(m) && (k == XK_Home || k == XK_Left || k == XK_Right || k == XK_End || k == XK_Delete);
}

// The modifiers are not looked at: Ctrl+5 counts as a digit key here, while
// VwIsIntegerShortCutKey() turns it down.
bool VwIsDigitShortCutKey(KeySym k, int) {
  return isDigit(k) || k == XK_colon || k == XK_semicolon || isKeypadDigit(k);
}

// The main row's digits and minus count only without a modifier. Keypad digits also count with
// Shift, so Shift+KP_5 is an integer key and Ctrl+KP_5 is not.
bool VwIsIntegerShortCutKey(KeySym k, int m) {
  if ((isDigit(k) || k == XK_minus) && noModifier(m)) return true;
  // Shift is allowed because many keyboard layouts need it to type a plus.
  if (k == XK_plus && noControlOrAlt(m)) return true;
  // With Num Lock off the keypad's digit keys send these navigation keysyms, so they are treated
  // like the digits.
  switch (k) {
    case XK_KP_Home:
    case XK_KP_Left:
    case XK_KP_Up:
    case XK_KP_Right:
    case XK_KP_Down:
    case XK_KP_Page_Up:
    case XK_KP_Page_Down:
    case XK_KP_End:
    case XK_KP_Begin:
      return noControlOrAlt(m);
    case XK_KP_Add:
    case XK_KP_Subtract:
      return noModifier(m);
    default:
      return isKeypadDigit(k) && noControlOrAlt(m);
  }
}

bool VwIsNumberShortCutKey(KeySym k, int m) {
  if (VwIsIntegerShortCutKey(k, m)) return true;
  if (k == XK_period && noModifier(m)) return true;
  // E is for exponents, with or without Shift, since bindings may hold the letter as an upper-case
  // keysym.
  return (k == XK_E || k == XK_KP_Decimal) && noControlOrAlt(m);
}

bool VwIsAssignableShortCutKey(KeySym k) {
  switch (k) {
    case XK_backslash:
    case XK_bar:
    case XK_Scroll_Lock:
    case XK_Num_Lock:
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Caps_Lock:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Alt_L:
    case XK_Alt_R:
      return false;
    default:
      return true;
  }
}

// One matching switch is enough. With plain and shift on, F5 and Shift+Ctrl+S are suppressed but
// Ctrl+S is not. The editing keys, such as Delete and Left, go with each of the three key-class
// switches, because a field needs them whatever it accepts.
bool VwWidgetShortCut::isSuppressed() const {
  const Switches& s = table().suppress;
  if (s.all) return true;
  const bool hasKey = !key.isNull();
  if (hasKey && noModifier(modifiers) && s.plain) return true;
  if ((modifiers & VwShiftMask) && s.shift) return true;
  if ((modifiers & VwMod1Mask) && s.alt) return true;
  if (hasKey) {
    const KeySym k = key.value();
    const bool edit = VwIsEditShortCutKey(k, modifiers);
    if (s.numberKeys && (edit || VwIsNumberShortCutKey(k, modifiers))) return true;
    if (s.integerKeys && (edit || VwIsIntegerShortCutKey(k, modifiers))) return true;
    if (s.digitKeys && (edit || VwIsDigitShortCutKey(k, modifiers))) return true;
  }
  return (modifiers & VwControlMask) && s.control;
}

namespace {
// A key that is itself a modifier is shown by its display text.
const char* keyText(KeySym k) {
  switch (k) {
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
      return VwKeysymText(k, true);
    default:
      return VwKeysymText(k, false);
  }
}

// Known keys only: VwKeysymName aborts on others, so those show their
// hexadecimal value, which X reads as a keysym too.
VtStr keyName(KeySym k) {
  KeySym found = 0;
  for (int i = 0; i < VwKeyNameCount; ++i)
    if (VwKeyNameTable[i].keysym == k) found = k;
  if (found || (k >= XK_a && k <= XK_z) || (k >= XK_A && k <= XK_Z)) return VwKeysymName(k);
  VtStr hex;
  hex.format("0x%lx", static_cast<unsigned long>(k));
  return hex;
}

// The order is fixed whatever the mask: 5 (Shift 1 and Control 4) with "+" gives "Shift+Ctrl", and
// 0 gives an empty string.
VtStr modifierWords(int m, const char* separator) {
  VtStr out = "";
  const char* words[3] = {"Shift", "Ctrl", "Alt"};
  const int bits[3] = {VwShiftMask, VwControlMask, VwMod1Mask};
  for (int i = 0; i < 3; ++i) {
    if (!(m & bits[i])) continue;
    if (!out.isEmpty()) out += separator;
    out += words[i];
  }
  return out;
}
}  // namespace

VtStr VwWidgetShortCut::acceleratorText() const {
  if (key.isNull()) return VtStr("");
  VtStr out = modifierWords(modifiers, "+");
  if (!out.isEmpty()) out += "+";
  out += keyText(key.value());
  return out;
}

VtStr VwWidgetShortCut::translation() const {
  VtStr out = modifierWords(modifiers, " ");
  // In Xt's translation syntax None demands that no modifier is held; with the modifiers left out
  // the key would match whatever is held with it.
  if (out.isEmpty()) out = "None";
  out += "<Key>";
  if (!key.isNull()) out += keyName(key.value());
  return out;
}

VtStr VwWidgetShortCut::listText() const {
  VtStr out = function.isNull() ? VtStr("") : function;
  out.resize(52);
  if (!key.isNull()) out += acceleratorText();
  return out;
}

// Needs an index valid in both arrays. A widget attached without the install flag only has its
// text changed, its accelerator being left alone.
void VwWidgetShortCut::refreshWidget(int i) {
  Widget w = widgets[i];
  const bool install = installAccelerator[i];
  VtStr text;
  // The null test also keeps translation() from being used without a key, when it would end in a
  // bare "<Key>", which stands for any key.
  if (key.isNull() || isSuppressed()) {
    if (install) VwRemoveAccelerator(w);
    text = "";
  } else {
    if (install) VwSetAccelerator(w, translation().chars());
    text = acceleratorText();
  }
  XmString s = VwCreateXmString(text.chars());
  XtVaSetValues(w, XmNacceleratorText, s, nullptr);
  // Motif keeps its own copy of the string, so this one is released here.
  VwFreeXmString(s);
}

void VwWidgetShortCut::refresh() {
  for (int i = 0; i < widgets.count(); ++i) refreshWidget(i);
}

void VwDeclareShortCut(const VtStr& name, KeySym key, int modifiers) {
  append(name, true, VtNullable<KeySym>(key), modifiers);
}
void VwDeclareShortCutFunction(const VtStr& name) { append(name, true, VtNullable<KeySym>(), 0); }
void VwAddShortCutFunction(const VtStr& name) { append(name, false, VtNullable<KeySym>(), 0); }
void VwRemoveDeclaredShortCut(const VtStr& name) { removeFirst(name, true); }
void VwRemoveShortCutFunction(const VtStr& name) { removeFirst(name, false); }

void VwPurgeShortCuts() {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  // Runs backwards so that a removal does not shift entries still to be looked at.
  for (int i = e.count() - 1; i >= 0; --i)
    if (e[i].widgets.isEmpty() && !e[i].isDeclared) e.removeAt(i);
}

void VwAttachShortCut(const VtStr& name, Widget w, bool installAccelerator) {
  VwWidgetShortCut* e = find(name);
  if (!e) return;
  // Attaching the same widget again only updates its flag; a second record would also add a second
  // destroy callback.
  for (int i = 0; i < e->widgets.count(); ++i) {
    if (e->widgets[i] == w) {
      e->installAccelerator[i] = installAccelerator;
      e->refreshWidget(i);
      return;
    }
  }
  e->widgets.append(w);
  e->installAccelerator.append(installAccelerator);
  XtAddCallback(w, XmNdestroyCallback, widgetDestroyed, nullptr);
  e->refreshWidget(e->widgets.count() - 1);
}

// Changes the table only: the widgets keep the old accelerator until VwRefreshShortCuts() or
// another refresh runs.
void VwSetShortCutKey(const VtStr& name, KeySym key, int modifiers) {
  if (VwWidgetShortCut* e = find(name)) {
    e->key = key;
    e->modifiers = modifiers;
  }
}

void VwClearShortCutKey(const VtStr& name) {
  if (VwWidgetShortCut* e = find(name)) {
    e->key.setNull();
    e->modifiers = 0;
  }
}

bool VwHasShortCut(const VtStr& name) { return find(name) != nullptr; }

namespace {
// One unmanaged or insensitive ancestor is enough to rule the widget out, as the operator could
// not use it either.
bool usable(Widget w) {
  if (!VwAncestorsManaged(w)) return false;
  for (Widget p = w; p; p = XtParent(p))
    if (!XtIsSensitive(p)) return false;
  return true;
}
}  // namespace

// Triggers the first usable widget only, and pays no heed to the key or to suppression. False
// means that there is no entry or that none of its widgets can be used now.
bool VwActivateShortCut(const VtStr& name) {
  VwWidgetShortCut* e = find(name);
  if (!e) return false;
  for (int i = 0; i < e->widgets.count(); ++i) {
    Widget w = e->widgets[i];
    if (!usable(w)) continue;
    // A toggle is flipped with notification on, so its own callbacks run. Other widgets get their
    // activate callbacks with null call data, which those callbacks must cope with. The callbacks
    // may change the table, so the entry is not touched after them.
    if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w))
      XmToggleButtonSetState(w, !XmToggleButtonGetState(w), True);
    else
      XtCallCallbacks(w, XmNactivateCallback, nullptr);
    return true;
  }
  return false;
}

bool VwShortCutFunctionOf(Widget w, VtStr& name) {
  const VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i)
    for (int j = 0; j < e[i].widgets.count(); ++j)
      if (e[i].widgets[j] == w) {
        name = e[i].function;
        return true;
      }
  return false;
}

bool VwShortCutTextOf(Widget w, VtStr& text) {
  const VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i) {
    // A widget attached to several functions reports the first one that has a key. Suppression is
    // not considered, so the text may differ from what the widget shows.
    if (e[i].key.isNull()) continue;
    for (int j = 0; j < e[i].widgets.count(); ++j)
      if (e[i].widgets[j] == w) {
        text = e[i].acceleratorText();
        return true;
      }
  }
  return false;
}

void VwGetShortCuts(VtDArray<VwShortCutSetting>& out) {
  const VtDArray<VwWidgetShortCut>& e = table().entries;
  out.setCount(e.count());
  // Copies the binding part of each entry, without its widgets, so the result can be kept and
  // handed back to VwSetShortCuts().
  for (int i = 0; i < e.count(); ++i) out[i] = static_cast<const VwShortCutSetting&>(e[i]);
}

void VwSetShortCuts(const VtDArray<VwShortCutSetting>& settings) {
  for (int i = 0; i < settings.count(); ++i) {
    const VwShortCutSetting& s = settings[i];
    VwWidgetShortCut* e = find(s.function);
    // Unknown names create no entry, and an unchanged binding is passed over so that its widgets
    // are not touched.
    if (!e || sameBinding(*e, s)) continue;
    e->isDeclared = s.isDeclared;
    e->modifiers = s.modifiers;
    e->key = s.key;
    e->defaultKey = s.defaultKey;
    e->defaultModifiers = s.defaultModifiers;
    e->refresh();
  }
}

void VwResetShortCuts() {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i) {
    e[i].key = e[i].defaultKey;
    e[i].modifiers = e[i].defaultModifiers;
    e[i].refresh();
  }
}

void VwRefreshShortCuts() {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i) e[i].refresh();
}

// Enough after VwSuppressPlainShortCuts(), since that switch affects only bindings without a
// modifier.
void VwRefreshPlainShortCuts() {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  for (int i = 0; i < e.count(); ++i)
    if (noModifier(e[i].modifiers)) e[i].refresh();
}

void VwRemoveShortCutAccelerators() {
  // Raised just for this one refresh. The bindings stay in the table, and the next refresh
  // installs the accelerators again.
  table().suppress.all = true;
  VwRefreshShortCuts();
  table().suppress.all = false;
}

void VwAddShortCutAlias(const VtStr& oldName, const VtStr& newName) {
  // emplace keeps the first new name recorded for an old one; a later call with the same old name
  // changes nothing.
  table().aliases.emplace(oldName.chars(), newName.chars());
}

// Like the other suppress functions this sets switches only; the caller refreshes the entries
// afterwards.
void VwSuppressModifiedShortCuts(bool alt, bool control, bool shift) {
  Switches& s = table().suppress;
  s.alt = alt;
  s.control = control;
  s.shift = shift;
}
void VwSuppressPlainShortCuts(bool on) { table().suppress.plain = on; }
void VwSuppressIntegerKeyShortCuts(bool on) { table().suppress.integerKeys = on; }
void VwSuppressNumberKeyShortCuts(bool on) { table().suppress.numberKeys = on; }
void VwSuppressDigitKeyShortCuts(bool on) { table().suppress.digitKeys = on; }
void VwSetShortCutVerbose(bool on) { table().verbose = on; }

void VwShortCutDebug(const char* format, ...) {
  char text[1024];
  va_list list;
  va_start(list, format);
  vsnprintf(text, sizeof text, format, list);
  va_end(list);
  // The finished text goes in as an argument, so a percent sign in a widget name is not read as a
  // format again. Text beyond 1023 characters is cut.
  if (table().verbose) VtLog("short cuts: %s", text);
}

void VwClearShortCutTable() {
  table().entries.clear();
  table().aliases.clear();
  table().suppress = Switches();
}

const VtDArray<VwWidgetShortCut>& VwShortCutEntries() { return table().entries; }

// Goes by index because a name may occur twice and find() would reach only the first. An index out
// of range is ignored.
void VwSetShortCutEntryBinding(int index, const VtNullable<KeySym>& key, int modifiers) {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  if (index < 0 || index >= e.count()) return;
  e[index].key = key;
  e[index].modifiers = modifiers;
}

bool VwShortCutAlias(const VtStr& oldName, VtStr* newName) {
  auto it = table().aliases.find(oldName.isNull() ? "" : oldName.chars());
  if (it == table().aliases.end()) return false;
  *newName = it->second.c_str();
  return true;
}

namespace {

// Shows the widget and up to seven ancestors, outermost first, as in "shell->form->text".
VtStr focusPath(Widget w) {
  VtStr path = XtName(w);
  Widget p = XtParent(w);
  for (int i = 0; i < 7 && p; ++i, p = XtParent(p)) path = VtStr(XtName(p)) + "->" + path;
  return path;
}

// Sets the switches and refreshes exactly the entries whose suppression
// changed.
void switchTo(const Switches& next) {
  VtDArray<VwWidgetShortCut>& e = table().entries;
  VtDArray<bool> before(e.count());
  // The old state must be noted before the switches change. Going from no switches to integerKeys,
  // an entry on Delete differs and is refreshed, while one on Ctrl+S is left in peace.
  for (int i = 0; i < e.count(); ++i) before[i] = e[i].isSuppressed();
  const bool all = table().suppress.all;
  table().suppress = next;
  table().suppress.all = all;
  for (int i = 0; i < e.count(); ++i)
    if (e[i].isSuppressed() != before[i]) e[i].refresh();
}

void focusLost(Widget w, XtPointer client, XtPointer);

// Gives the keys back when the field is destroyed while it has the focus; without it they would
// stay suppressed.
void destroyedWhileFocused(Widget w, XtPointer client, XtPointer call) { focusLost(w, client, call); }

void focusGained(Widget w, XtPointer client, XtPointer) {
  Boolean editable = False;
  XtVaGetValues(w, XmNeditable, &editable, nullptr);
  // A read-only field takes no typing, so the short cuts keep their keys.
  if (!editable) return;
  VwShortCutDebug("%s obtained focus, disabling subset of shortcuts.", focusPath(w).chars());
  Switches s;
  switch (int(reinterpret_cast<intptr_t>(client))) {
    case 1:
      s.integerKeys = true;
      break;
    case 2:
      s.numberKeys = true;
      break;
    case 3:
      s.digitKeys = true;
      break;
    default:
      // Free text needs the plain and shifted keys; bindings with only Ctrl or Alt go on working.
      s.plain = s.shift = true;
      break;
  }
  switchTo(s);
  XtAddCallback(w, XmNdestroyCallback, destroyedWhileFocused, client);
}

void focusLost(Widget w, XtPointer client, XtPointer) {
  Boolean editable = False;
  XtVaGetValues(w, XmNeditable, &editable, nullptr);
  if (!editable) return;
  // Pairs with the callback added on gaining the focus. Xt removes it only if function and client
  // data both match, so the same kind must be passed.
  XtRemoveCallback(w, XmNdestroyCallback, destroyedWhileFocused, client);
  VwShortCutDebug("%s lost focus, restoring subset of shortcuts.", focusPath(w).chars());
  switchTo(Switches());
}

}  // namespace

void VwWatchShortCutFocus(Widget text, int kind) {
  // The kind travels inside the pointer itself, so there is nothing to allocate or free.
  XtPointer client = reinterpret_cast<XtPointer>(intptr_t(kind));
  XtAddCallback(text, XmNfocusCallback, focusGained, client);
  XtAddCallback(text, XmNlosingFocusCallback, focusLost, client);
}
