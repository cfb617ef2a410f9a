#pragma once
// The loops the region extractions run on: the baseline processor's, or the
// wider ones of processors with AVX2. The extractions choose the widest this
// processor has; both give the same pixels, and tests compare them.
#include "tracking/PackedImage.h"

enum class ExtractionLoops { kBaseline, kAvx2 };

// Whether this processor runs the given loops.
bool extractionLoopsAvailable(ExtractionLoops loops);
// FloatImage::extractInMode on the given loops, which must be available.
bool extractInModeWith(ExtractionLoops loops, FloatImage& image, int mode, const PackedImage& source,
                       const ImageRect& rect);
