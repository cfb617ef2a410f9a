#pragma once
// Named application functions bound to keys: a process-wide table whose
// entries carry their bindings as accelerators of the widgets attached to
// them, can be triggered by name, and give up the keys an editable text
// field needs while it has the focus; and the short-cut file that keeps the
// user's bindings.
#include <X11/Intrinsic.h>

#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"

// Modifier mask: Shift 1, Control 4, Alt 8.
struct VwShortCutSetting {
  VtStr function;
  VtNullable<KeySym> defaultKey;
  VtNullable<KeySym> key;
  int defaultModifiers = 0;
  int modifiers = 0;
  bool isDeclared = false;
};

class VwWidgetShortCut : public VwShortCutSetting {
 public:
  bool isSuppressed() const;
  void refresh();
  void refreshWidget(int i);
  // "Shift+Ctrl+Alt+" as present, then the key's display text.
  VtStr acceleratorText() const;
  // "Shift Ctrl Alt" or "None", then "<Key>" and the key's X name.
  VtStr translation() const;
  // The name padded or cut to 52 characters, then the accelerator text.
  VtStr listText() const;

  VtDArray<Widget> widgets;
  VtDArray<bool> installAccelerator;
};

// Key classes of the suppression rules.
bool VwIsEditShortCutKey(KeySym key, int modifiers);
bool VwIsDigitShortCutKey(KeySym key, int modifiers);
bool VwIsIntegerShortCutKey(KeySym key, int modifiers);
bool VwIsNumberShortCutKey(KeySym key, int modifiers);
bool VwIsAssignableShortCutKey(KeySym key);

void VwDeclareShortCut(const VtStr& name, KeySym key, int modifiers);
void VwDeclareShortCutFunction(const VtStr& name);
void VwAddShortCutFunction(const VtStr& name);
void VwRemoveDeclaredShortCut(const VtStr& name);
void VwRemoveShortCutFunction(const VtStr& name);
void VwPurgeShortCuts();
// Names without an entry are ignored by these three.
void VwAttachShortCut(const VtStr& name, Widget w, bool installAccelerator);
void VwSetShortCutKey(const VtStr& name, KeySym key, int modifiers);
void VwClearShortCutKey(const VtStr& name);
bool VwHasShortCut(const VtStr& name);
bool VwActivateShortCut(const VtStr& name);
bool VwShortCutFunctionOf(Widget w, VtStr& name);
bool VwShortCutTextOf(Widget w, VtStr& text);
void VwGetShortCuts(VtDArray<VwShortCutSetting>& out);
void VwSetShortCuts(const VtDArray<VwShortCutSetting>& settings);
void VwResetShortCuts();
void VwRefreshShortCuts();
void VwRefreshPlainShortCuts();
void VwRemoveShortCutAccelerators();
void VwAddShortCutAlias(const VtStr& oldName, const VtStr& newName);
// Kind 1 integer fields, 2 number fields, 3 digit fields, other free text.
void VwWatchShortCutFocus(Widget text, int kind);
void VwSuppressModifiedShortCuts(bool alt, bool control, bool shift);
void VwSuppressPlainShortCuts(bool on);
void VwSuppressIntegerKeyShortCuts(bool on);
void VwSuppressNumberKeyShortCuts(bool on);
void VwSuppressDigitKeyShortCuts(bool on);
void VwSetShortCutVerbose(bool on);
void VwShortCutDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The whole table, emptied (for tests and the fuzz driver): entries,
// aliases and switches.
void VwClearShortCutTable();
// The table's entries, in order.
const VtDArray<VwWidgetShortCut>& VwShortCutEntries();
// The binding of the entry at that index; widgets are not refreshed.
void VwSetShortCutEntryBinding(int index, const VtNullable<KeySym>& key, int modifiers);
// The new name recorded for an old one.
bool VwShortCutAlias(const VtStr& oldName, VtStr* newName);

// The short-cut file. Readers and writers report on the process-wide chain.
bool VwLoadShortCuts(const VtStr& path);
bool VwSaveShortCuts(const VtStr& path);
bool VwIsShortCutFile(const VtStr& path);
void VwSetShortCutFileId(const VtStr& id);
// The same on streams; the table is left as it was unless the whole input
// reads.
bool VwReadShortCuts(std::istream& in);
bool VwWriteShortCuts(std::ostream& out);
