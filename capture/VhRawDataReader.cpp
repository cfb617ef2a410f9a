#include "capture/VhRawDataReader.h"

#include <istream>
#include <limits>
#include <vector>

#include "capture/VhRawDataFile.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool skipLine(std::istream& in) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return in.gcount() > 0;
}

// One text camera: its glob count line and one line per glob.
bool skipTextCamera(std::istream& in) {
  int count = 0;
  if (!VhReadRawInt(in, &count)) {
    VtReportError("Unable to read number of globs.");
    return false;
  }
  if (count < 0 || count > kVhRawMaxTextGlobs) {
    VtReportError("Invalid number of globs for camera (%d).", count);
    return false;
  }
  bool ok = skipLine(in);
  for (int k = 0; ok && k < count; ++k) ok = skipLine(in);
  if (!ok) VtReportError("Unable to read glob data.");
  return ok;
}

// One binary camera: its glob count and four bytes per glob.
bool skipBinaryCamera(std::istream& in) {
  std::streambuf* sb = in.rdbuf();
  int lo = in.good() ? sb->sbumpc() : EOF;
  int hi = lo == EOF ? EOF : sb->sbumpc();
  if (hi == EOF) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    VtReportError("Unable to read number of globs.");
    return false;
  }
  std::streamsize left = std::streamsize(unsigned(lo) | unsigned(hi) << 8) * 4;
  char scratch[4096];
  while (left > 0) {
    std::streamsize n = left < std::streamsize(sizeof scratch) ? left : std::streamsize(sizeof scratch);
    if (sb->sgetn(scratch, n) != n) {
      in.setstate(std::ios::eofbit | std::ios::failbit);
      VtReportError("Unable to read glob data.");
      return false;
    }
    left -= n;
  }
  return true;
}

}  // namespace

VhRawDataReader::VhRawDataReader(std::istream& in) : stream(&in) { openContents(); }

VhRawDataReader::VhRawDataReader(const VtStr& path) {
  ownedStream = new VtCompIFStream;
  ownedStream->open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!*ownedStream) {
    delete ownedStream;
    ownedStream = nullptr;
    return;
  }
  stream = ownedStream;
  openContents();
}

VhRawDataReader::~VhRawDataReader() { delete ownedStream; }

void VhRawDataReader::openContents() {
  binary = VhRawStreamIsBinary(*stream);
  if (binary && !VhReadRawBinaryMagic(*stream)) {
    VtReportError("File is not a a Vyr Raw Data file.");
    return;
  }
  int cameras = 0, frames = 0;
  if (!VhReadRawCounts(*stream, binary, &cameras, &frames)) {
    VtReportError("Unable to read raw data statistics.");
    return;
  }
  cameraCount = cameras;
  frameCount = frames;
  open_ = true;
}

bool VhRawDataReader::readHeader(VhRDFrame& frame) {
  if (!open_ || !VhReadRawFrameHeader(*stream, binary, frame)) return false;
  currentFrame = frame.number;
  timecode = frame.timecode;
  return true;
}

int VhRawDataReader::nextFrameId(int* tc) {
  VhRDFrame scratch;
  if (!readHeader(scratch)) return 0;
  if (tc) *tc = scratch.timecode.isNull() ? -1 : scratch.timecode.value();
  return scratch.number;
}

bool VhRawDataReader::readData(VhRDFrame& frame) {
  frame.number = currentFrame;
  frame.timecode = timecode;
  frame.setCameraCount(cameraCount);
  if (!open_ || !VhReadRawCameras(*stream, binary, frame, cameraCount)) {
    VtReportError("Unable to read frame %d", currentFrame);
    return false;
  }
  ++framesRead;
  return true;
}

bool VhRawDataReader::readNextFrame(VhRDFrame& frame) { return readHeader(frame) && readData(frame); }

bool VhRawDataReader::skipCameras() {
  if (!open_) return false;
  for (int i = 0; i < cameraCount; ++i) {
    if (!(binary ? skipBinaryCamera(*stream) : skipTextCamera(*stream))) {
      VtReportError("Unable to read camera data.");
      return false;
    }
  }
  return true;
}

bool VhRawDataReader::buildIndex() {
  if (!open_) return false;
  std::vector<std::streamoff> positions;
  std::vector<int> numbers;
  VhRDFrame scratch;
  for (int done = framesRead; done < frameCount; ++done) {
    std::streamoff position = stream->tellg();
    if (position < 0) {
      VtReportError("Unable to index the raw data: the stream cannot be positioned.");
      return false;
    }
    if (!readHeader(scratch)) return false;
    int m = scratch.number;
    // Passing over the camera data costs a fraction of reading it; a frame's
    // data is checked when the frame is read.
    if (!skipCameras()) {
      VtReportError("Unable to read frame %d", m);
      return false;
    }
    if (m < 1 || m > kVhRawMaxFrameNumber) {
      VtReportError("Invalid frame number.");
      return false;
    }
    positions.push_back(position);
    numbers.push_back(m);
  }
  if (positions.empty()) return true;

  stream->clear();
  if (!stream->seekg(positions.front())) {
    VtReportError("Unable to index the raw data: the stream cannot be positioned.");
    return false;
  }
  framesRead = 0;
  int largest = 0;
  for (int m : numbers)
    if (m > largest) largest = m;
  index.setCount(largest, std::streamoff(0));
  for (size_t i = 0; i < positions.size(); ++i) index[numbers[i] - 1] = positions[i];
  return true;
}

bool VhRawDataReader::readFrame(int n, VhRDFrame& frame) {
  if (n < 1 || n > index.count()) {
    VtReportError("Frame %d does not exist.", n);
    return false;
  }
  if (index[n - 1] == 0) return false;
  stream->clear();
  if (!stream->seekg(index[n - 1])) {
    VtReportError("Unable to read frame %d", n);
    return false;
  }
  currentFrame = n;
  framesRead = n - 1;
  return readHeader(frame) && readData(frame);
}

bool VhReadRawDataFrame(std::istream& in, int n, VhRDFrame& frame) {
  VhRawDataReader reader(in);
  if (!reader.isOpen()) return false;
  while (reader.framesRead < reader.frameCount) {
    VhRDFrame header;
    if (!reader.readHeader(header)) return false;
    int m = header.number;
    if (!reader.readData(frame)) return false;
    if (m == n) return true;
    if (n < m) break;
  }
  VtReportError("Frame %d does not exist.", n);
  return false;
}

bool VhReadRawDataFrameFile(const VtStr& path, int n, VhRDFrame& frame) {
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open raw data file \"%s\".", path.chars());
    return false;
  }
  if (VhReadRawDataFrame(in, n, frame)) return true;
  VtReportError("Unable to read raw data file \"%s\".", path.chars());
  return false;
}
