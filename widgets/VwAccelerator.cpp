/*
 * Lets a key pressed anywhere in a shell activate a button or toggle in it, and translates between
 * keysyms, their X names and the texts shown to users. Each vendor shell with accelerators has one
 * table in the registry, holding the widgets' entries and the keys grabbed for them. Setting or
 * removing an accelerator changes the entries and then calls synchronise, which brings the grabs
 * into line and may delete the table. A grabbed key reaches keyPressed, which finds the entry,
 * lets a focused text field or the filter take the key, and otherwise calls activate.
 */
#include "widgets/VwAccelerator.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/VtLog.h"

// A null text means that the X name is also the text shown. Searches run from the top and the
// first match wins, so the order counts: the text "Tab" stands for XK_Tab because its row precedes
// that of XK_ISO_Left_Tab.
const VwKeyName VwKeyNameTable[] = {
    {XK_KP_Begin, "KP_Begin", "Keypad Begin"},
    {XK_KP_End, "KP_End", "Keypad End"},
    {XK_KP_Home, "KP_Home", "Keypad Home"},
    {XK_KP_Enter, "KP_Enter", "Keypad Enter"},
    {XK_KP_Add, "KP_Add", "Keypad +"},
    {XK_KP_Subtract, "KP_Subtract", "Keypad -"},
    {XK_KP_Multiply, "KP_Multiply", "Keypad *"},
    {XK_KP_Divide, "KP_Divide", "Keypad /"},
    {XK_KP_Left, "KP_Left", "Keypad Left"},
    {XK_KP_Right, "KP_Right", "Keypad Right"},
    {XK_KP_Up, "KP_Up", "Keypad Up"},
    {XK_KP_Down, "KP_Down", "Keypad Down"},
    {XK_KP_Page_Up, "KP_Page_Up", "Keypad Page Up"},
    {XK_KP_Page_Down, "KP_Page_Down", "Keypad Page Down"},
    {XK_KP_Insert, "KP_Insert", "Keypad Insert"},
    {XK_KP_Delete, "KP_Delete", "Keypad Delete"},
    {XK_KP_Decimal, "KP_Decimal", "Keypad ."},
    {XK_KP_0, "KP_0", "Keypad 0"},
    {XK_KP_1, "KP_1", "Keypad 1"},
    {XK_KP_2, "KP_2", "Keypad 2"},
    {XK_KP_3, "KP_3", "Keypad 3"},
    {XK_KP_4, "KP_4", "Keypad 4"},
    {XK_KP_5, "KP_5", "Keypad 5"},
    {XK_KP_6, "KP_6", "Keypad 6"},
    {XK_KP_7, "KP_7", "Keypad 7"},
    {XK_KP_8, "KP_8", "Keypad 8"},
    {XK_KP_9, "KP_9", "Keypad 9"},
    {XK_space, "space", "Space"},
    {XK_Caps_Lock, "Caps_Lock", "Caps Lock"},
    {XK_BackSpace, "BackSpace", "Backspace"},
    {XK_Page_Up, "Page_Up", "Page Up"},
    {XK_Page_Down, "Page_Down", "Page Down"},
    {XK_Num_Lock, "Num_Lock", "Num Lock"},
    {XK_Scroll_Lock, "Scroll_Lock", "Scroll Lock"},
    {XK_equal, "equal", "="},
    {XK_plus, "plus", "+"},
    {XK_comma, "comma", ","},
    {XK_period, "period", "."},
    {XK_slash, "slash", "/"},
    {XK_question, "question", "?"},
    {XK_minus, "minus", "-"},
    {XK_semicolon, "semicolon", ";"},
    {XK_colon, "colon", ":"},
    {XK_less, "less", "<"},
    {XK_greater, "greater", ">"},
    {XK_asciitilde, "asciitilde", "~"},
    {XK_bar, "bar", "|"},
    {XK_braceleft, "braceleft", "{"},
    {XK_braceright, "braceright", "}"},
    {XK_bracketleft, "bracketleft", "["},
    {XK_bracketright, "bracketright", "]"},
    {XK_backslash, "backslash", "\\"},
    {XK_apostrophe, "apostrophe", "'"},
    {XK_grave, "grave", "`"},
    {XK_exclam, "exclam", "!"},
    {XK_ampersand, "ampersand", "&"},
    {XK_numbersign, "numbersign", "#"},
    {XK_dollar, "dollar", "$"},
    {XK_percent, "percent", "%"},
    {XK_at, "at", "@"},
    {XK_asciicircum, "asciicircum", "^"},
    {XK_asterisk, "asterisk", "*"},
    {XK_parenleft, "parenleft", "("},
    {XK_parenright, "parenright", ")"},
    {XK_underscore, "underscore", "_"},
    {XK_quotedbl, "quotedbl", "\""},
    {XK_Shift_L, "Shift_L", "Left Shift"},
    {XK_Shift_R, "Shift_R", "Right Shift"},
    {XK_Control_L, "Control_L", "Left Control"},
    {XK_Control_R, "Control_R", "Right Control"},
    {XK_Meta_L, "Meta_L", "Left Meta"},
    {XK_Meta_R, "Meta_R", "Right Meta"},
    {XK_Alt_L, "Alt_L", "Left Alt"},
    {XK_Alt_R, "Alt_R", "Right Alt"},
    {XK_Left, "Left", nullptr},
    {XK_Right, "Right", nullptr},
    {XK_Up, "Up", nullptr},
    {XK_Down, "Down", nullptr},
    {XK_Tab, "Tab", nullptr},
    {XK_ISO_Left_Tab, "ISO_Left_Tab", "Tab"},
    {XK_Return, "Return", nullptr},
    {XK_Escape, "Escape", nullptr},
    {XK_Home, "Home", nullptr},
    {XK_Delete, "Delete", nullptr},
    {XK_End, "End", nullptr},
    {XK_Insert, "Insert", nullptr},
    {XK_Menu, "Menu", nullptr},
    {XK_F1, "F1", nullptr},
    {XK_F2, "F2", nullptr},
    {XK_F3, "F3", nullptr},
    {XK_F4, "F4", nullptr},
    {XK_F5, "F5", nullptr},
    {XK_F6, "F6", nullptr},
    {XK_F7, "F7", nullptr},
    {XK_F8, "F8", nullptr},
    {XK_F9, "F9", nullptr},
    {XK_F10, "F10", nullptr},
    {XK_F11, "F11", nullptr},
    {XK_F12, "F12", nullptr},
    {XK_0, "0", nullptr},
    {XK_1, "1", nullptr},
    {XK_2, "2", nullptr},
    {XK_3, "3", nullptr},
    {XK_4, "4", nullptr},
    {XK_5, "5", nullptr},
    {XK_6, "6", nullptr},
    {XK_7, "7", nullptr},
    {XK_8, "8", nullptr},
    {XK_9, "9", nullptr},
    {XK_Print, "Print", nullptr},
    {XK_Pause, "Pause", nullptr},
    {XK_Execute, "Execute", nullptr},
    {XK_Break, "Break", nullptr},
    {XK_Super_L, "Super_L", "Left Super"},
    {XK_Super_R, "Super_R", "Right Super"},
};
const int VwKeyNameCount = int(sizeof VwKeyNameTable / sizeof VwKeyNameTable[0]);

namespace {

// Letters have no rows in the table; their keysyms equal their ASCII codes, which is what the
// casts to and from char rely on.
bool isLetterKeysym(KeySym k) { return (k >= XK_a && k <= XK_z) || (k >= XK_A && k <= XK_Z); }

const VwKeyName* rowOf(KeySym k) {
  for (int i = 0; i < VwKeyNameCount; ++i)
    if (VwKeyNameTable[i].keysym == k) return &VwKeyNameTable[i];
  return nullptr;
}

// Accepts exactly one ASCII letter and keeps its case; the keysym is not touched on failure.
bool letterText(const char* text, KeySym* keysym) {
  if (text[0] && !text[1] && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
    *keysym = KeySym(text[0]);
    return true;
  }
  return false;
}

// Shared by every call, so a returned letter lasts only until the next one.
char letterBuffer[2];
const char* upperLetter(KeySym k) {
  letterBuffer[0] = char(VwToUpper(int(k)));
  letterBuffer[1] = 0;
  return letterBuffer;
}

}  // namespace

int VwToUpper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Looks up the text shown to users, such as "Keypad +" for XK_KP_Add, where VwKeysymNameToKeysym
// wants "KP_Add".
bool VwKeyNameToKeysym(const char* text, KeySym* keysym) {
  for (int i = 0; i < VwKeyNameCount; ++i) {
    const VwKeyName& r = VwKeyNameTable[i];
    if (strcmp(r.text ? r.text : r.name, text) == 0) {
      *keysym = r.keysym;
      return true;
    }
  }
  return letterText(text, keysym);
}

bool VwKeysymNameToKeysym(const char* name, KeySym* keysym) {
  for (int i = 0; i < VwKeyNameCount; ++i) {
    if (strcmp(VwKeyNameTable[i].name, name) == 0) {
      *keysym = VwKeyNameTable[i].keysym;
      return true;
    }
  }
  return letterText(name, keysym);
}

// For keysyms known to have a row or to be letters; anything else ends the program. Letters come
// out in upper case, so XK_a gives "A", which reads back as XK_A.
const char* VwKeysymName(KeySym keysym) {
  if (const VwKeyName* r = rowOf(keysym)) return r->name;
  if (isLetterKeysym(keysym)) return upperLetter(keysym);
  fprintf(stderr, "unhandled keysym 0x%lx\n", static_cast<unsigned long>(keysym));
  abort();
}

const char* VwKeysymText(KeySym keysym, bool allowModifiers) {
  switch (keysym) {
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
      // A modifier is a caller's error unless it was allowed. The Hyper keys have no row, so when
      // allowed they end up as a hexadecimal number below.
      if (!allowModifiers) {
        fputs("Unexpected modifier.\n", stderr);
        abort();
      }
      break;
    default:
      break;
  }
  if (const VwKeyName* r = rowOf(keysym)) return r->text ? r->text : r->name;
  if (isLetterKeysym(keysym)) return upperLetter(keysym);
  fprintf(stderr, "unhandled keysym 0x%lx\n", static_cast<unsigned long>(keysym));
  // An unknown keysym is shown by number instead of ending the program as in VwKeysymName. The
  // next unknown one overwrites the buffer.
  static char hex[20];
  snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(keysym));
  return hex;
}

// The event's modifier state takes part in the lookup, so the A key with Shift gives XK_A and
// without it XK_a.
KeySym VwEventKeysym(XKeyEvent* event) {
  char text[40];
  KeySym keysym = NoSymbol;
  XLookupString(event, text, sizeof text, &keysym, nullptr);
  return keysym;
}

// Reads modifier words up to the '<', then the key name: "Ctrl Shift<Key>s" gives the control and
// shift bits and the keysym of s. Unknown words are passed over. A key written without "<Key>"
// before it is taken for such a word, and the keysym is then 0.
void VwParseAccelerator(const char* text, KeySym* keysym, int* modifiers) {
  const char* p = text ? text : "";
  int mods = 0;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '<' || *p == 0) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '<') ++p;
    std::string word(start, size_t(p - start));
    if (word == "Ctrl" || word == "c")
      mods |= VwControlMask;
    else if (word == "Shift" || word == "s")
      mods |= VwShiftMask;
    else if (word == "Alt" || word == "Meta" || word == "a")
      mods |= VwMod1Mask;
  }
  // Drop "<Key>", never past the end of a short text.
  for (int i = 0; i < 5 && *p; ++i) ++p;
  std::string key(p);
  // XStringToKeysym knows this key by its full name.
  if (key == "Esc") key = "Escape";
  KeySym k = key.empty() ? NoSymbol : XStringToKeysym(key.c_str());
  if (k == NoSymbol) {
    fprintf(stderr, "Unknown keysym string: %s\n", key.c_str());
    // The modifiers are still handed back. A keysym of 0 later becomes keycode 0, which is entered
    // in a table but not grabbed.
    k = 0;
  }
  *keysym = k;
  *modifiers = mods;
}

unsigned int VwLockModifierMask(Display* display, KeySym keysym) {
  KeyCode code = XKeysymToKeycode(display, keysym);
  // Unused places in the modifier map hold 0, so a missing key must not be searched for: it would
  // match the first of them.
  if (!code) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned int mask = 0;
  // The map has eight rows of max_keypermod keycodes, in the order of the state bits: Shift, Lock,
  // Control, Mod1 to Mod5. A key found in row 4 gives 1 << 4 = 16, which is Mod2Mask.
  for (int row = 0; row < 8 && !mask; ++row) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[row * map->max_keypermod + i] == code) {
        mask = 1u << row;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

namespace {

// Stands in a table until it is taken down; the Xt callbacks that receive a table return at once
// if it does not match.
constexpr unsigned long kTableMarker = 2276192001u;

// One widget's key. A key event fits when its state, cut down to the bits in mask, equals
// modifiers, so bits outside the mask have no say. A widget has at most one entry, since setting a
// new key first drops the old one.
struct Entry {
  Widget widget;
  unsigned char keycode;
  int modifiers;
  int mask;
};

// The accelerators of one shell. Its address is the client data of the event handler and the
// destroy callbacks, so a table stays where it was allocated until destroyTable or shellDestroyed
// deletes it.
struct VwShellAccelerators {
  unsigned long marker = kTableMarker;
  Widget shell = nullptr;
  std::vector<Entry> entries;
  // Each pair of keycode and modifiers stands here once, however many entries use it.
  std::vector<std::pair<unsigned char, int>> grabs;
  // The grabs are with the server: Xt puts off those asked for before the
  // shell has a window until the first event it dispatches to the shell.
  bool grabsPlaced = false;
};

std::map<Widget, VwShellAccelerators*>& registry() {
  static std::map<Widget, VwShellAccelerators*> r;
  return r;
}

VwAcceleratorFilter filterFunction = nullptr;
void* filterClient = nullptr;
bool debugOn = false;

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
  if (!debugOn) return;
  char text[1024];
  va_list list;
  va_start(list, format);
  vsnprintf(text, sizeof text, format, list);
  va_end(list);
  VtLog("accel: %s", text);
}

// The lock masks of the most recent display.
struct LockMasks {
  Display* display = nullptr;
  unsigned int masks[3] = {0, 0, 0};
};

const LockMasks& lockMasks(Display* dpy) {
  static LockMasks cache;
  // Finding the masks can take a round trip to the server for each key, so they are kept until
  // another display is asked for.
  if (cache.display != dpy) {
    cache.display = dpy;
    cache.masks[0] = VwLockModifierMask(dpy, XK_Num_Lock);
    cache.masks[1] = VwLockModifierMask(dpy, XK_Scroll_Lock);
    cache.masks[2] = VwLockModifierMask(dpy, XK_Caps_Lock);
  }
  return cache;
}

// The low three bits of i choose the locks: 5 means Num Lock with Caps Lock. A lock without a
// modifier has mask 0 and adds nothing.
unsigned int lockCombination(const LockMasks& l, int i) {
  return ((i & 1) ? l.masks[0] : 0) | ((i & 2) ? l.masks[1] : 0) | ((i & 4) ? l.masks[2] : 0);
}

// A key grab fits one exact modifier state, so without all eight lock combinations an accelerator
// would stop working when Num Lock or Caps Lock is on. Ungrabbing has to go through the same
// eight.
void grabAllLocks(Widget shell, unsigned char keycode, int modifiers, bool grab) {
  const LockMasks& l = lockMasks(XtDisplay(shell));
  for (int i = 0; i < 8; ++i) {
    Modifiers m = Modifiers(modifiers) | lockCombination(l, i);
    if (grab)
      XtGrabKey(shell, keycode, m, False, GrabModeAsync, GrabModeAsync);
    else
      XtUngrabKey(shell, keycode, m);
  }
}

// The keys of a shell whose window was just made. Xt would grab them only
// once it dispatches the shell's first StructureNotify event, so a window
// up before the program next reads its events (a project opened at start,
// say) had no grabs: its hot keys then went to the widget under the
// pointer, the menu bar for one. Grabbing again from the same client is
// harmless, and XtUngrabKey later removes both.
void placeGrabs(VwShellAccelerators& t) {
  const LockMasks& l = lockMasks(XtDisplay(t.shell));
  for (const auto& g : t.grabs) {
    for (int i = 0; i < 8; ++i)
      XGrabKey(XtDisplay(t.shell), g.first, unsigned(g.second) | lockCombination(l, i), XtWindow(t.shell),
               False, GrabModeAsync, GrabModeAsync);
  }
  t.grabsPlaced = true;
}

void realizeHook(Widget, XtPointer, XtPointer data) {
  const auto* change = static_cast<XtChangeHookDataRec*>(data);
  // The hook reports other changes on the display as well; only a realized widget matters here.
  if (!change || !change->type || strcmp(change->type, XtHrealizeWidget) != 0) return;
  for (auto& r : registry()) {
    VwShellAccelerators* t = r.second;
    // The widget realized need not be one of the shells, so each table is checked; a shell still
    // without a window waits for a later call.
    if (!t->grabsPlaced && XtIsRealized(t->shell)) placeGrabs(*t);
  }
}

// Once on each display that has accelerators: taken off first, so that a
// second shell does not add it again, and a display opened anew gets it.
void watchRealization(Display* dpy) {
  Widget hooks = XtHooksOfDisplay(dpy);
  XtRemoveCallback(hooks, XtNchangeHook, realizeHook, nullptr);
  XtAddCallback(hooks, XtNchangeHook, realizeHook, nullptr);
}

void widgetDestroyed(Widget w, XtPointer client, XtPointer);
void shellDestroyed(Widget w, XtPointer client, XtPointer);
void keyPressed(Widget w, XtPointer client, XEvent* event, Boolean*);

// Entries may share a key, so a grab has to stay as long as one of them still uses it.
bool entryUses(const VwShellAccelerators& t, unsigned char keycode, int modifiers) {
  for (const Entry& e : t.entries)
    if (e.keycode == keycode && e.modifiers == modifiers) return true;
  return false;
}

void ungrabUnused(VwShellAccelerators& t) {
  // The index moves on only when nothing was erased, because erasing brings the next grab to the
  // same place.
  for (size_t i = 0; i < t.grabs.size();) {
    if (!entryUses(t, t.grabs[i].first, t.grabs[i].second)) {
      grabAllLocks(t.shell, t.grabs[i].first, t.grabs[i].second, false);
      t.grabs.erase(t.grabs.begin() + long(i));
    } else {
      ++i;
    }
  }
}

// Called with no entries left, so no widget's destroy callback refers to the table any more. The
// handler and the shell's callback must go before the delete, with the same arguments they were
// added with, or Xt would go on passing a dead pointer.
void destroyTable(VwShellAccelerators* t) {
  XtRemoveEventHandler(t->shell, KeyPressMask, False, keyPressed, t);
  XtRemoveCallback(t->shell, XmNdestroyCallback, shellDestroyed, t);
  registry().erase(t->shell);
  t->marker = 0;
  delete t;
}

// Drops unused grabs, adds missing ones; an empty table goes.
void synchronise(VwShellAccelerators* t) {
  // Unused grabs go first. The table may be deleted at the end, so a caller must not use its
  // pointer after this returns.
  ungrabUnused(*t);
  for (const Entry& e : t->entries) {
    // Keycode 0 would grab every key.
    if (e.keycode == 0) continue;
    bool grabbed = false;
    for (auto& g : t->grabs) grabbed = grabbed || (g.first == e.keycode && g.second == e.modifiers);
    if (!grabbed) {
      grabAllLocks(t->shell, e.keycode, e.modifiers, true);
      t->grabs.emplace_back(e.keycode, e.modifiers);
    }
  }
  // Grabs of a realized shell went to the server at once.
  if (XtIsRealized(t->shell)) t->grabsPlaced = true;
  if (t->entries.empty()) destroyTable(t);
}

// Stops at the nearest vendor shell, starting with the widget itself. Menu shells are not of that
// class, so a button in a pulldown menu leads to the window that owns the menu. Null comes back
// when there is no such shell.
Widget shellOf(Widget w) {
  while (w && !XtIsVendorShell(w)) w = XtParent(w);
  return w;
}

VwShellAccelerators* tableOf(Widget w) {
  Widget shell = shellOf(w);
  auto it = registry().find(shell);
  return it == registry().end() ? nullptr : it->second;
}

// Takes the widget's entry out of its table; false when it had none.
bool dropEntry(VwShellAccelerators* t, Widget w) {
  for (auto it = t->entries.begin(); it != t->entries.end(); ++it) {
    if (it->widget == w) {
      t->entries.erase(it);
      // Must name the same table as when it was added, since Xt matches callbacks by procedure and
      // client data.
      XtRemoveCallback(w, XmNdestroyCallback, widgetDestroyed, t);
      return true;
    }
  }
  return false;
}

void widgetDestroyed(Widget w, XtPointer client, XtPointer) {
  auto* t = static_cast<VwShellAccelerators*>(client);
  if (t->marker != kTableMarker) return;
  for (auto it = t->entries.begin(); it != t->entries.end(); ++it) {
    if (it->widget == w) {
      t->entries.erase(it);
      break;
    }
  }
  // An entryless table is kept here, unlike in synchronise; the shell's next accelerator uses it
  // again, or shellDestroyed deletes it.
  ungrabUnused(*t);
}

void shellDestroyed(Widget w, XtPointer client, XtPointer) {
  auto* t = static_cast<VwShellAccelerators*>(client);
  if (t->marker != kTableMarker) return;
  // Widgets still entered would otherwise call widgetDestroyed with a deleted table. Nothing is
  // ungrabbed, as the server drops the grabs along with the shell's window.
  for (const Entry& e : t->entries) XtRemoveCallback(e.widget, XmNdestroyCallback, widgetDestroyed, t);
  registry().erase(w);
  t->marker = 0;
  delete t;
}

// Calls the widget's callbacks directly, with a structure like the one Motif fills in, so no press
// is drawn. Widgets of other classes are left alone.
void activate(Widget w, XEvent* event) {
  if (XmIsPushButton(w) || XmIsPushButtonGadget(w)) {
    XmPushButtonCallbackStruct cbs;
    memset(&cbs, 0, sizeof cbs);
    cbs.reason = XmCR_ACTIVATE;
    cbs.event = event;
    cbs.click_count = 1;
    XtCallCallbacks(w, XmNactivateCallback, &cbs);
  } else if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w)) {
    Boolean state = !XmToggleButtonGetState(w);
    // False keeps Motif from calling the value-changed callbacks itself; they are called below
    // with the key event, and would otherwise run twice.
    XmToggleButtonSetState(w, state, False);
    XmToggleButtonCallbackStruct cbs;
    memset(&cbs, 0, sizeof cbs);
    cbs.reason = XmCR_VALUE_CHANGED;
    cbs.event = event;
    cbs.set = state;
    XtCallCallbacks(w, XmNvalueChangedCallback, &cbs);
  }
}

// A key a text field types or edits with, given that neither Ctrl nor Alt
// is held: printing characters (letters, digits, Space, brackets, keypad
// digits and signs) and the keys that erase and move along the text.
bool typesIntoText(XKeyEvent* k) {
  char text[8];
  KeySym keysym = NoSymbol;
  const int n = XLookupString(k, text, sizeof text, &keysym, nullptr);
  // The cast lets bytes from 0x80 up count as printing characters where char is signed. Return,
  // Tab and Escape give control codes and are not in the list below, so they remain accelerators
  // even while typing.
  if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) return true;
  switch (keysym) {
    case XK_BackSpace:
    case XK_Delete:
    case XK_KP_Delete:
    case XK_Left:
    case XK_Right:
    case XK_Home:
    case XK_End:
      return true;
    default:
      return false;
  }
}

// The editable text field or text of the shell that has the keyboard
// focus, or null.
Widget focusedText(Widget shell) {
  Widget w = XmGetFocusWidget(shell);
  if (!w) return nullptr;
  if (XmIsTextField(w)) return XmTextFieldGetEditable(w) ? w : nullptr;
  // Text that cannot be edited counts as no text, and its keys stay with the accelerators.
  if (XmIsText(w)) return XmTextGetEditable(w) ? w : nullptr;
  return nullptr;
}

void keyPressed(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* t = static_cast<VwShellAccelerators*>(client);
  if (event->type != KeyPress || t->marker != kTableMarker) return;
  const XKeyEvent& k = event->xkey;
  const Entry* found = nullptr;
  for (const Entry& e : t->entries) {
    // The first entry that fits wins. If its widget is insensitive, the key ends there and no
    // later entry with the same key is tried.
    if (e.keycode == k.keycode && (int(k.state) & e.mask) == e.modifiers) {
      found = &e;
      break;
    }
  }
  if (!found) return;
  // A copy, because the filter may set or remove accelerators, and the pointer into the entries
  // would then no longer hold.
  Entry e = *found;
  if (!XtIsSensitive(e.widget)) return;
  // Typing types: while a text field has the focus, a key without Ctrl or
  // Alt that the field uses is the field's, whatever the menus bind to it.
  // The grab brought the key to the shell, so it is handed on to the field.
  if (!(e.modifiers & (VwControlMask | VwMod1Mask))) {
    Widget text = focusedText(t->shell);
    if (text && typesIntoText(&event->xkey)) {
      // The event names the shell's window, so a copy is addressed to the field; the original
      // stays unchanged.
      XEvent forwarded = *event;
      forwarded.xkey.window = XtWindow(text);
      forwarded.xkey.subwindow = 0;
      XtDispatchEventToWidget(text, &forwarded);
      return;
    }
  }
  if (filterFunction) {
    // Group 0, level 0 is the unshifted symbol: Shift with S is passed to the filter as the keysym
    // of s, with Shift in the modifiers.
    KeySym keysym = XkbKeycodeToKeysym(k.display, KeyCode(k.keycode), 0, 0);
    // A filter that returns false uses up the key, and the widget is not activated.
    if (!filterFunction(e.widget, keysym, e.modifiers, e.mask, filterClient)) return;
  }
  activate(e.widget, event);
}

}  // namespace

// One filter serves every shell in the process; a null function takes it away.
void VwSetAcceleratorFilter(VwAcceleratorFilter filter, void* client) {
  filterFunction = filter;
  filterClient = client;
}

void VwSetAcceleratorDebug(bool on) { debugOn = on; }

// Replaces whatever key the widget had. The first accelerator in a shell also creates its table
// and hooks it to the shell's key events and destruction.
void VwSetAcceleratorKey(Widget w, KeySym keysym, int modifiers, int mask) {
  if (VwShellAccelerators* old = tableOf(w)) {
    if (dropEntry(old, w)) synchronise(old);
  }
  Widget shell = shellOf(w);
  if (!shell) return;
  // Gives 0 when no key on the keyboard produces the keysym; the entry is kept all the same,
  // without a grab.
  unsigned char keycode = keysym ? XKeysymToKeycode(XtDisplay(shell), keysym) : 0;
  // Looked up afresh, because synchronise deletes the old table if the dropped entry was its last.
  VwShellAccelerators* t = tableOf(w);
  if (!t) {
    t = new VwShellAccelerators;
    t->shell = shell;
    registry()[shell] = t;
    XtAddEventHandler(shell, KeyPressMask, False, keyPressed, t);
    XtAddCallback(shell, XmNdestroyCallback, shellDestroyed, t);
    watchRealization(XtDisplay(shell));
  }
  t->entries.push_back(Entry{w, keycode, modifiers, mask});
  XtAddCallback(w, XmNdestroyCallback, widgetDestroyed, t);
  trace("%s gets keysym 0x%lx, modifiers %d.", XtName(w), static_cast<unsigned long>(keysym), modifiers);
  // Comes after the new entry is in place, since a table without entries would be deleted here.
  synchronise(t);
}

void VwSetAccelerator(Widget w, const char* text) {
  // An empty or null text means no accelerator.
  if (!text || !*text) {
    VwRemoveAccelerator(w);
    return;
  }
  KeySym keysym = 0;
  int modifiers = 0;
  VwParseAccelerator(text, &keysym, &modifiers);
  VwSetAcceleratorKey(w, keysym, modifiers, VwAcceleratorMask);
}

void VwRemoveAccelerator(Widget w) {
  VwShellAccelerators* t = tableOf(w);
  if (t && dropEntry(t, w)) {
    synchronise(t);
    return;
  }
  // Reached when the widget has no entry; the message appears only with debugging on.
  trace("Unable to remove accelerator from %s.", XtName(w));
}
