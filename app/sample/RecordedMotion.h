#pragma once
// A captured person's motion turned into the whole human's variables: a
// BVH file, or an AMC file with the ASF of its skeleton beside it, whose
// joints are matched to the figure's segments by name.
#include <vector>

// The figure's poses, one value per variable a frame, at the take's rate.
struct RecordedPoses {
  std::vector<std::vector<float>> poses;
  float frameRate = 30.0f;
};

// Whether a --motion word names a file: it ends in ".bvh" or ".amc", any case.
bool isRecordedMotionPath(const char* word);

// Reads the file and turns it into the whole human's poses at the file's
// frame rate, or resampled to rate when that is above 0. False, with the
// reason on the process-wide chain, for a file that cannot be read or
// whose joints cannot be matched to the figure (the missing ones named).
bool readRecordedMotion(const char* path, double rate, RecordedPoses* out);
