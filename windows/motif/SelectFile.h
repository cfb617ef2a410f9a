#pragma once
// Asking for a path through a file-selection dialog until it is one that can
// be written (save) or read (open), or the user cancels.
#include "toolkit/VtStr.h"

class VwFSDialog;

enum { SelectFileSave = 1, SelectFileOpen = 2 };

// The chosen path, or the null string when the user cancelled or the dialog
// went away during the wait. Every refusal is shown over the file dialog,
// which stays open for another try. The dialog keeps its directory, history
// and file name for the next call.
VtStr SelectFile(VwFSDialog& dialog, const VtStr& defaultPath, const VtStr& title, int mode);

// The path itself when it is null or an existing directory, else the same
// asked of its parent; null when no directory at or above it exists.
VtStr VtNearestExistingDirectory(const VtStr& path);
