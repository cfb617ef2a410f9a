#pragma once
// A look at a QuickTime file's structure before libquicktime opens it.
// libquicktime trusts the sizes and counts of the file's atoms and the
// presence of each track's sample tables; a lying atom makes it hang, a
// missing table makes it crash.
#include <string>

// True when every atom lies within its parent and the file, and every
// track has its sample tables, each count within its atom; otherwise false
// with the reason in *why.
bool VgCheckQuickTimeFile(const char* path, std::string* why);
