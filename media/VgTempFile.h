#pragma once
// Temporary files for writers that must not destroy the old file when a
// save fails: the new file is written beside the target and renamed over
// it only when everything was written.
#include <string>

// A new empty file in the target's folder whose name ends in the target's
// own name (so a format chosen by extension stays), with the mode the
// target has, or the mode a new file would get. Empty when it cannot be made.
std::string VgMakeTempBeside(const std::string& target);
