#pragma once
// Keyboard accelerators: a push or toggle button gets a key combination,
// written like "Ctrl<Key>O", that activates it anywhere in its shell; and
// the names and display texts of keys.
#include <X11/Intrinsic.h>

// Modifier bits of accelerators; texts match with the mask Shift, Control
// and Mod1, so lock keys never matter.
enum { VwShiftMask = 1, VwControlMask = 4, VwMod1Mask = 8, VwAcceleratorMask = 13 };

// An empty text removes the widget's accelerator.
void VwSetAccelerator(Widget w, const char* text);
void VwSetAcceleratorKey(Widget w, KeySym keysym, int modifiers, int mask);
void VwRemoveAccelerator(Widget w);
// Asked before a key activates its widget; false stops it.
typedef bool (*VwAcceleratorFilter)(Widget w, KeySym keysym, int modifiers, int mask, void* client);
void VwSetAcceleratorFilter(VwAcceleratorFilter filter, void* client);
void VwSetAcceleratorDebug(bool on);

// Modifier words, then "<Key>" and the key name. A key X does not know is
// reported on standard error and gives keysym 0.
void VwParseAccelerator(const char* text, KeySym* keysym, int* modifiers);
// The modifier bit of a lock key on the display, 0 when it has none.
unsigned int VwLockModifierMask(Display* display, KeySym keysym);

// The key-name table: keysym, X name, display text (null: the X name).
struct VwKeyName {
  KeySym keysym;
  const char* name;
  const char* text;
};
extern const VwKeyName VwKeyNameTable[];
extern const int VwKeyNameCount;

bool VwKeyNameToKeysym(const char* text, KeySym* keysym);
bool VwKeysymNameToKeysym(const char* name, KeySym* keysym);
// Aborts on a key outside the table and the letters.
const char* VwKeysymName(KeySym keysym);
// The display text; modifiers abort unless allowed; an unknown key warns and
// gives its hexadecimal digits.
const char* VwKeysymText(KeySym keysym, bool allowModifiers);
KeySym VwEventKeysym(XKeyEvent* event);
int VwToUpper(int c);
