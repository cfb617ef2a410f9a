#pragma once
// Temporary files for writers that must not destroy the old file when a
// save fails: the new file is written beside the target and renamed over
// it only when everything was written.
#include <string>

// A new empty file beside the file target finally names (symbolic links
// followed, so that a link stays a link), whose name ends in that file's
// own name (so a format chosen by extension stays), with the mode the file
// has, or the mode a new file would get. target becomes the file to rename
// the temporary over. Empty, with the reason on the process-wide chain,
// when it cannot be made: the writer then fails without touching the file.
std::string VgMakeTempBeside(std::string& target);
