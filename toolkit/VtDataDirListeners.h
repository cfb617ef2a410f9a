#pragma once
// Process-wide lists of objects told about data-directory changes: one for
// the file dialogs, one for the directory history. This program installs
// neither list, so adding and removing do nothing until one is set.
#include <vector>

enum VtDataDirListenerKind { VtFileDialogListeners = 0, VtDirHistoryListeners = 1 };

// The list of that kind; null while none is installed.
std::vector<void*>* VtDataDirListenerList(VtDataDirListenerKind kind);
// Installs a list owned by the caller; null removes it.
void VtSetDataDirListenerList(VtDataDirListenerKind kind, std::vector<void*>* list);
// Appends the object unless it is already listed.
void VtAddDataDirListener(VtDataDirListenerKind kind, void* object);
void VtRemoveDataDirListener(VtDataDirListenerKind kind, void* object);
