/*
 * Keeps the single installed drawer, and aborts with a message when one is needed but absent.
 */
#include "animation/VagDrawer.h"

#include <cstdio>
#include <cstdlib>

VagDrawer* VagDrawer::installed_ = nullptr;

VagDrawer& VagDrawer::current(const char* operation) {
  if (!installed_) {
    std::fprintf(stderr, "%s called in a program without a display\n", operation);
    std::abort();
  }
  return *installed_;
}
