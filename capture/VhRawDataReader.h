#pragma once
// Reads a raw data file one frame at a time instead of loading it whole:
// frame headers and frame data in sequence, or any frame by number through
// an index of the stream positions of the frame records. Frame records are
// taken to be in ascending frame number, as the writers produce them.
// Messages go to the process-wide error chain.
#include <ios>
#include <iosfwd>

#include "capture/VhRawData.h"
#include "toolkit/VtArray.h"

class VtCompIFStream;

class VhRawDataReader {
 public:
  // Both forms read the file's counts; the stream must outlive the reader.
  // When the path cannot be opened, or the contents are not raw data, the
  // reasons are on the error chain and isOpen() is false.
  explicit VhRawDataReader(std::istream& in);
  explicit VhRawDataReader(const VtStr& path);
  ~VhRawDataReader();
  VhRawDataReader(const VhRawDataReader&) = delete;
  VhRawDataReader& operator=(const VhRawDataReader&) = delete;

  bool isOpen() const { return open_; }

  // The next frame header into the frame's number and timecode.
  bool readHeader(VhRDFrame& frame);
  // The next frame header's number (0 on error); *timecode gets its packed
  // timecode, or -1 when it has none.
  int nextFrameId(int* timecode = nullptr);
  // The camera data that follows the last header read.
  bool readData(VhRDFrame& frame);
  // readHeader, then readData.
  bool readNextFrame(VhRDFrame& frame);
  // Passes over the camera data that follows the last header read.
  bool skipCameras();
  // Passes over the remaining frames once to learn where each frame starts,
  // then returns to where it began. Needs a stream that can be positioned
  // (not one decompressed through a pipe).
  bool buildIndex();
  // Frame n through the index. False without a message when the file has
  // no frame n below its largest one.
  bool readFrame(int n, VhRDFrame& frame);

  std::istream* stream = nullptr;
  VtCompIFStream* ownedStream = nullptr;  // the file opened by the path form
  bool binary = false;
  int frameCount = 0;
  VtNullable<int> timecode;  // of the last header read
  int cameraCount = 0;
  int framesRead = 0;              // frames read in full since opening or indexing
  int currentFrame = 0;            // number of the last header read
  VtDArray<std::streamoff> index;  // frame n's record at index[n - 1]; 0: none

 private:
  void openContents();
  bool open_ = false;
};

// Finds frame n by reading the stream's frames in order; the frame holds
// the last frame read.
bool VhReadRawDataFrame(std::istream& in, int n, VhRDFrame& frame);
bool VhReadRawDataFrameFile(const VtStr& path, int n, VhRDFrame& frame);
