#pragma once
// The sample set-up project: writes, with the project's own writers, a
// take of synthetic camera pictures of the sample scene with its channel
// files, the cameras' calibration, the problem and body definitions, the
// graphic model, the true pose of the first frame as a motion, a truth file
// for tests, and the set-up project that ties them together.
#include <cstdint>

#include "app/sample/SampleScene.h"
#include "toolkit/VtStr.h"

// The files, inside the output folder. Each camera c (from 1) has its
// channel file "cam<c>.chn".
extern const char* const kSampleProjectFile;      // "sample.pvp"
extern const char* const kSampleTakeFile;         // "sample.tak"
extern const char* const kSampleCalibrationFile;  // "sample.cal"
extern const char* const kSampleProblemFile;      // "sample.pdf"
extern const char* const kSampleBodyFile;         // "sample.bdf"
extern const char* const kSampleModelFile;        // "sample.vgm"
extern const char* const kSampleMotionFile;       // "sample.vmo"
extern const char* const kSampleSearchFile;       // "sample.sch"
extern const char* const kSampleTruthFile;        // "truth.txt"
extern const char* const kSampleLimitsFile;       // "sample.lim", the whole human's

// The tracker's search extension, in pixels, that the project gives its
// markers: 10 per 240 rows of picture, never below the default 10, since
// the markers' speed in pixels grows with the picture.
uint64_t sampleSearchExtension(const SampleSettings& settings);

// False, with the reason on the process-wide chain, for settings outside
// what the generator makes: 1 to 16 cameras, 1 to 10000 frames, pictures
// of 16 to 4096 pixels each way.
bool checkSampleSettings(const SampleSettings& settings);

// Writes the project into the folder, which is made when missing, the
// project file last. False, with the reasons on the process-wide chain,
// when the settings are refused, when two blobs of a camera would come
// closer than SampleScene::kMinBlobDistance, or when a file cannot be
// written. The layout, when given, receives the blobs' report either way.
bool writeSampleProject(const VtStr& folder, const SampleSettings& settings, SampleLayout* layout = nullptr);
