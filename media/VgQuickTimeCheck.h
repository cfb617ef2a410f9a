#pragma once
// A look at a QuickTime file's structure before libquicktime opens it.
// libquicktime trusts the sizes and counts of the file's atoms, and it
// decodes the first frame of each Motion-JPEG track itself, into buffers
// of the track's declared size; a lying atom or a first frame that is no
// JPEG of at most that size makes it hang or corrupt memory.
#include <string>

// True when every atom lies within its parent and the file, every sample
// table's count fits its atom, and the first frame of each Motion-JPEG
// track is a JPEG no larger than the track declares; otherwise false with
// the reason in *why.
bool VgCheckQuickTimeFile(const char* path, std::string* why);
