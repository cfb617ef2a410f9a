#include "toolkit/VtArray.h"

#include <cstdio>
#include <cstdlib>

void VtArrayAllocationFailed(int n, unsigned long long elementSize) {
  // The count may be negative only through a caller's fault; show it as asked.
  long long total = (long long)n * (long long)elementSize;
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "Unable to allocate memory!\n");
  std::fprintf(stderr, "Attempted to allocate %d elements, total size: %lld.\n", n, total);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  std::abort();
}
