#pragma once
// The table of fuzz drivers that the replay test links in; the build
// generates it, renaming each driver's entry points after its target.
#include <cstddef>
#include <cstdint>

struct PvFuzzDriver {
  const char* name;  // the target's name without "_fuzz"
  int (*run)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the driver has none
};

// Closed by an entry with a null name.
extern const PvFuzzDriver PvFuzzDrivers[];
