#pragma once
// The chain of files open while a reader follows INCLUDE sections, so that a
// file that includes itself (directly or through others) is refused instead
// of read until the stack runs out.
#include <string>
#include <vector>

// The canonical paths of the files being read on the current chain,
// outermost first.
typedef std::vector<std::string> VtIncludeChain;

// The canonical path of the file a reader would open for the path (the path
// itself, else with ".gz" or ".Z"); empty when there is none.
std::string VtCanonicalPath(const char* path);

// Sets *canonical to the path's canonical form. False, after reporting
// "<kind> '<path>' includes itself.", when that file is already open on the
// chain; a file that cannot be found is left to the open to refuse.
bool VtCheckNotOnChain(const VtIncludeChain& chain, const char* path, const char* kind, std::string* canonical);
