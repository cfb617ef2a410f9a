#pragma once
// Record-level reading of raw data files, shared by the whole-file readers
// of VhRawData and by the frame reader (VhRawDataReader).
//
// Text format: the camera count, the frame count, then per frame a frame
// line (number and optional timecode) and per camera a glob count followed
// by one "pixels x y" line per glob.
// Binary format: "Vyr Raw Data File Binary\n", "v1.00\n", a header record
// (size byte, u16 cameras, u32 frames), then per frame a record (size byte
// 4 or 9, u32 number, timecode) and per camera a u16 glob count and u16 x,
// y pairs in 1/128 pixel. Integers are little-endian.
//
// Every function reports its failure on the process-wide error chain and
// answers false. Counts and numbers from the file are checked against the
// limits below before they size anything.
#include <iosfwd>
#include <vector>

#include "capture/VhRawData.h"

// Frame numbers beyond this are refused: far above any take the
// application's frame ranges can address, and it bounds the frame table.
constexpr int kVhRawMaxFrameNumber = 1000000;
// Both limits are those of the binary format's 16-bit counts.
constexpr int kVhRawMaxCameras = 65535;
constexpr int kVhRawMaxGlobs = 65535;
// The text format has no such limit; a text camera's glob array grows with
// the globs actually read beyond kVhRawMaxGlobs, up to this sanity bound.
constexpr int kVhRawMaxTextGlobs = 1 << 20;

extern const char kVhRawBinaryMagic[];  // "Vyr Raw Data File Binary"

// Whether the stream's first character (left in the stream) makes it binary.
bool VhRawStreamIsBinary(std::istream& in);
// Magic and version lines of the binary format.
bool VhReadRawBinaryMagic(std::istream& in);
// The camera and frame counts: the binary header record or the two text
// numbers. The camera count is checked against kVhRawMaxCameras.
bool VhReadRawCounts(std::istream& in, bool binary, int* cameras, int* frames);
// A text frame line or a binary frame record into the frame's number and
// timecode. A bad timecode text is only a warning.
bool VhReadRawFrameHeader(std::istream& in, bool binary, VhRDFrame& frame);
// Working room of the camera readers, kept from frame to frame by a caller
// that reads many.
struct VhRawScratch {
  std::vector<int> counts;
  std::vector<unsigned char> bytes;
  std::vector<VhRDGlob> globs;
};
// The cameraCount cameras that follow a frame header, which replace the
// frame's first cameraCount cameras. On failure every camera of the frame
// is deleted.
bool VhReadRawCameras(std::istream& in, bool binary, VhRDFrame& frame, int cameraCount,
                      VhRawScratch& scratch);
bool VhReadRawCameras(std::istream& in, bool binary, VhRDFrame& frame, int cameraCount);
// Passes over n bytes of a binary stream; false when it ends before.
bool VhSkipRawBytes(std::istream& in, std::streamsize n);
// A whitespace-separated decimal integer, as "in >> *value" reads it.
bool VhReadRawInt(std::istream& in, int* value);
