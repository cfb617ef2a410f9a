#pragma once
// The per-marker reduction of a frame before its template is matched, and the
// names under which the tracker settings store it.
#include "toolkit/VtStr.h"

using PreprocessingMode = int;

enum : PreprocessingMode {
  kPreprocessNone = 0,
  kPreprocessIncreaseContrast = 1,
  kPreprocessRedOnly = 2,
  kPreprocessGreenOnly = 3,
  kPreprocessBlueOnly = 4,
  kPreprocessHueOnly = 5,
  kPreprocessIntensityOnly = 6,
  kPreprocessModeCount = 7
};

inline bool isValidPreprocessingMode(int code) { return code >= 0 && code < kPreprocessModeCount; }

// Exact, case-sensitive match against the mode names; 0 and found = false when none matches.
PreprocessingMode preprocessingModeFromText(const char* text, bool& found);
PreprocessingMode preprocessingModeFromText(const VtStr& text, bool& found);
// The name of a code; "invalid" outside 0..6.
VtStr preprocessingModeText(int code);
