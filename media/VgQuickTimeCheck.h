#pragma once
// A look at a QuickTime file's structure before libquicktime opens it.
// libquicktime trusts the sizes and counts of the file's atoms and the
// presence of each track's sample tables; a lying atom makes it hang, a
// missing table makes it crash.
#include <cstdint>
#include <string>

// The largest movie header (moov atom, its own header included) that is
// read into memory to be looked at; a larger one is refused.
constexpr uint64_t kVgMaxMovieHeader = uint64_t(64) << 20;

// True when every atom lies within its parent and the file, the children
// of each container fill it, every track has its sample tables where the
// library looks for them, each count within its atom, at most one media
// header of its track's kind, and every chunk within the media data, not
// running into the next one; otherwise false with the reason in *why.
bool VgCheckQuickTimeFile(const char* path, std::string* why);
