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
  if (!VhSkipRawBytes(in, std::streamsize(unsigned(lo) | unsigned(hi) << 8) * 4)) {
    VtReportError("Unable to read glob data.");
    return false;
  }
  return true;
}

bool skipFrameCameras(std::istream& in, bool binary, int cameraCount) {
  for (int i = 0; i < cameraCount; ++i) {
    if (!(binary ? skipBinaryCamera(in) : skipTextCamera(in))) {
      VtReportError("Unable to read camera data.");
      return false;
    }
  }
  return true;
}

// Reads another stream buffer in large blocks and counts what it took, so
// that the position of every record is known without asking the stream for
// it, which costs a system call per frame on a file.
class CountingBuf : public std::streambuf {
 public:
  CountingBuf(std::streambuf* source, std::streamoff start) : source_(source), start_(start), buf_(1 << 12) {}
  // The stream position of the next character to be read.
  std::streamoff position() const { return start_ + taken_ - std::streamoff(egptr() - gptr()); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The blocks grow from 4 KB to 256 KB: a short input costs little, a
    // long one is soon read in large blocks.
    if (taken_ > 0 && buf_.size() < kMaxBlock) buf_.resize(buf_.size() * 2);
    std::streamsize n = source_->sgetn(buf_.data(), std::streamsize(buf_.size()));
    if (n <= 0) return traits_type::eof();
    taken_ += n;
    setg(buf_.data(), buf_.data(), buf_.data() + n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  static const size_t kMaxBlock = 1 << 18;
  std::streambuf* source_;
  std::streamoff start_;
  std::streamoff taken_ = 0;
  std::vector<char> buf_;
};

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

bool VhRawDataReader::skipCameras() { return open_ && skipFrameCameras(*stream, binary, cameraCount); }

bool VhRawDataReader::buildIndex() {
  if (!open_) return false;
  if (framesRead >= frameCount) return true;
  std::streamoff start = stream->tellg();
  if (start < 0) {
    VtReportError("Unable to index the raw data: the stream cannot be positioned.");
    return false;
  }
  // The frames are passed over through a counting buffer; the stream is
  // positioned again at the end, so what the buffer read ahead is no loss.
  CountingBuf counting(stream->rdbuf(), start);
  std::istream in(&counting);
  std::vector<std::streamoff> positions;
  std::vector<int> numbers;
  VhRDFrame scratch;
  bool ok = true;
  for (int done = framesRead; ok && done < frameCount; ++done) {
    std::streamoff position = counting.position();
    if (!VhReadRawFrameHeader(in, binary, scratch)) {
      ok = false;
      break;
    }
    int m = scratch.number;
    currentFrame = m;
    timecode = scratch.timecode;
    // Passing over the camera data costs a fraction of reading it; a frame's
    // data is checked when the frame is read.
    if (!skipFrameCameras(in, binary, cameraCount)) {
      VtReportError("Unable to read frame %d", m);
      ok = false;
    } else if (m < 1 || m > kVhRawMaxFrameNumber) {
      VtReportError("Invalid frame number.");
      ok = false;
    } else {
      positions.push_back(position);
      numbers.push_back(m);
    }
  }
  // The stream goes where the reading stopped, or back to the first frame.
  std::streamoff target = ok ? positions.front() : counting.position();
  stream->clear();
  if (!stream->seekg(target)) {
    VtReportError("Unable to index the raw data: the stream cannot be positioned.");
    return false;
  }
  if (!ok) {
    stream->setstate(in.rdstate());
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
