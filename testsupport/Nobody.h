#pragma once
// Root passes every access test, so a check of what a user without rights
// meets runs, under root, in a child process that has become nobody.
// Header-only.
#include <unistd.h>

namespace pvtest {

// In a child process only, which keeps nobody's rights to its end: takes
// nobody's group and user; false when that fails.
inline bool becomeNobody() { return setgid(65534) == 0 && setuid(65534) == 0; }

}  // namespace pvtest
