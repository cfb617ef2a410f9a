#pragma once
// Where the crash save goes: a folder of the user's own, never a fixed name
// in a folder everyone can write to.
#include <functional>

#include "toolkit/VtStr.h"

// "$XDG_STATE_HOME/pendravine/pendravine_crash_<pid>.pvp" (an absolute
// XDG_STATE_HOME), else "$HOME/.local/state/pendravine/pendravine_crash_<pid>.pvp",
// the folders made with mode 0700 when missing; else a folder
// "<temporary folder>/pendravine-<uid>" made new with mode 0700, or kept
// when it is already a real folder of this user that nobody else can write
// to. Null when none of them can be had.
VtStr crashSavePath();

// The crash save around a given save: "Saving <path>..." then "Save
// successful.\n" or "Save failed.\n" on standard error; a link at the path
// is removed first, never followed; a save still running after
// watchdogSeconds ends the process with the fatal signal's default action.
// A null path is a failed save.
bool runCrashSave(const VtStr& path, const std::function<bool(const VtStr&)>& save,
                  unsigned watchdogSeconds = 20);
