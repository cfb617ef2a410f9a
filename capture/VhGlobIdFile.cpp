// The ".gid" glob id file: records of two lines, sorted by frame and camera.
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/VhRawDataFile.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

const int kCancelEvery = 50;
// The fixed-column ids line is read into a buffer of this size; longer
// lines are refused, so the writer uses the "!" form for more ids.
const int kLineBuffer = kVhGlobIdMaxColumnLine + 1;
const int kMaxFixedIds = (kLineBuffer - 1) / 3;

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Skips the rest of the current line, whatever its length, through its
// line end; false when the stream had nothing left to skip.
bool skipLine(std::istream& in) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return in.gcount() > 0;
}

// The "!" form: blank-separated decimal ids up to the line end, which is
// left in the stream. Everything is read from this one line.
bool readListedIds(std::istream& in, VhGIDFrameCam& rec) {
  std::vector<short> ids;
  std::streambuf* sb = in.rdbuf();
  int c = sb->sgetc();
  for (;;) {
    while (c != EOF && isBlank(c)) c = sb->snextc();
    if (c == EOF || c == '\n') break;
    bool negative = c == '-';
    if (c == '-' || c == '+') c = sb->snextc();
    long long v = 0;
    int digits = 0;
    while (c != EOF && isDigit(c)) {
      if (v <= kVhGlobIdMax + 1LL) v = v * 10 + (c - '0');
      ++digits;
      c = sb->snextc();
    }
    if (negative) v = -v;
    if (digits == 0 || (c != EOF && c != '\n' && !isBlank(c))) {
      VtReportError("Frame %d, Camera %d:  Error reading glob ids.", rec.frame, rec.camera);
      return false;
    }
    if (v < kVhGlobIdMin || v > kVhGlobIdMax) {
      VtReportError("Frame %d, Camera %d: a glob id is outside %d to %d.", rec.frame, rec.camera,
                    kVhGlobIdMin, kVhGlobIdMax);
      return false;
    }
    if (int(ids.size()) >= kVhRawMaxTextGlobs) {
      VtReportError("Frame %d, Camera %d: more than %d glob ids.", rec.frame, rec.camera, kVhRawMaxTextGlobs);
      return false;
    }
    ids.push_back(short(v));
  }
  if (c == EOF) in.setstate(std::ios::eofbit);
  rec.ids.setCount(int(ids.size()));
  if (!ids.empty()) std::memcpy(rec.ids.items(), ids.data(), ids.size() * sizeof(short));
  return true;
}

// The fixed form: each id right-aligned in three characters.
bool readColumnIds(std::istream& in, VhGIDFrameCam& rec) {
  // Not zeroed: getline terminates what it reads, and this runs once a record.
  std::unique_ptr<char[]> line(new char[kLineBuffer]);
  if (!in.getline(line.get(), kLineBuffer)) {
    VtReportError("Frame %d, Camera %d:  Error reading glob ids.", rec.frame, rec.camera);
    return false;
  }
  int n = int(std::strlen(line.get()));
  // Trailing blanks, and the carriage return of a line from another system.
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\r')) --n;
  if (n % 3 != 0) {
    VtReportError(
        "This line must contain sets of three characters that indicate glob ids.  For example '  1 54128' "
        "means "
        "glob 1,54, and 128.  The number of characters in this line is not divisible by three, which "
        "indicates "
        "that possibly a glob id greater than 999 has been saved in the glob id data file which is invalid.");
    VtReportError("Frame %d, Camera %d: Invalid data file formatting.", rec.frame, rec.camera);
    return false;
  }
  rec.ids.setCount(n / 3, short(0));
  for (int i = 0; i < n / 3; ++i) {
    char c1 = line[3 * i], c2 = line[3 * i + 1], c3 = line[3 * i + 2];
    int id = -1;
    if (isDigit(c3)) {
      if (!isDigit(c2)) {
        if (c1 == ' ' && c2 == ' ') id = c3 - '0';
      } else if (!isDigit(c1)) {
        if (c1 == ' ') id = 10 * (c2 - '0') + (c3 - '0');
      } else {
        id = 100 * (c1 - '0') + 10 * (c2 - '0') + (c3 - '0');
      }
    }
    if (id < 0) {
      VtReportError("Invalid glob id.");
      return false;
    }
    rec.ids[i] = short(id);
  }
  return true;
}

// Whether the ids can be written in three-character columns and read back.
bool fitsColumns(const VhGIDFrameCam& rec) {
  if (rec.ids.count() > kMaxFixedIds) return false;
  for (short id : rec.ids)
    if (id < 0 || id > 999) return false;
  return true;
}

// A frame number from the file, refused outside 1..kVhRawMaxFrameNumber.
bool checkFrame(int frame) {
  if (frame >= 1 && frame <= kVhRawMaxFrameNumber) return true;
  VtReportError("Frame %d:  Invalid frame number.", frame);
  return false;
}

// printf's "%*d": the decimal text of v right-aligned in width characters.
// Records are formatted by hand because snprintf per id dominated saving
// large projects.
char* putInt(char* p, int v, int width) {
  char digits[12];
  int n = 0;
  unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
  do {
    digits[n++] = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) digits[n++] = '-';
  for (int i = n; i < width; ++i) *p++ = ' ';
  while (n > 0) *p++ = digits[--n];
  return p;
}

// The three-character columns of the ids 0 to 999.
struct ColumnTable {
  char text[1000][3];
  ColumnTable() {
    for (int id = 0; id < 1000; ++id) {
      text[id][0] = id >= 100 ? char('0' + id / 100) : ' ';
      text[id][1] = id >= 10 ? char('0' + id / 10 % 10) : ' ';
      text[id][2] = char('0' + id % 10);
    }
  }
};

// Room putRecordText needs at most: the first line is at most 26
// characters, an id with its separator at most 7, the last line end 1.
size_t recordTextBound(const VhGIDFrameCam& rec) { return 32 + 8 * size_t(rec.ids.count()); }

// The record's two lines: "  %3d %3d" of frame and camera, then the ids in
// three-character columns when they fit, else "!" and the ids separated by
// blanks. Returns the end of the text.
char* putRecordText(char* p, const VhGIDFrameCam& rec) {
  *p++ = ' ';
  *p++ = ' ';
  p = putInt(p, rec.frame, 3);
  *p++ = ' ';
  p = putInt(p, rec.camera, 3);
  *p++ = '\n';
  if (fitsColumns(rec)) {
    static const ColumnTable columns;
    for (short id : rec.ids) {
      std::memcpy(p, columns.text[id], 3);
      p += 3;
    }
  } else {
    for (int i = 0; i < rec.ids.count(); ++i) {
      *p++ = i == 0 ? '!' : ' ';
      p = putInt(p, rec.ids[i], 0);
    }
  }
  *p++ = '\n';
  return p;
}

}  // namespace

// ---- Records ------------------------------------------------------------------

bool VhGIDFrameCam::read(std::istream& in) {
  if (!(in >> camera)) {
    VtReportError("Frame %d:  Error reading camera ID.", frame);
    return false;
  }
  if (camera < 1 || camera > kVhRawMaxCameras) {
    VtReportError("Frame %d:  Invalid camera ID.", frame);
    return false;
  }
  if (!skipLine(in)) {
    VtReportError("Read Error.");
    return false;
  }
  bool ok;
  if (in.peek() == '!') {
    in.get();
    ok = readListedIds(in, *this);
  } else {
    ok = readColumnIds(in, *this);
  }
  incomplete = false;
  return ok;
}

bool VhGIDFrameCam::write(std::ostream& out) const {
  std::vector<char> text(recordTextBound(*this));
  const char* end = putRecordText(text.data(), *this);
  out.write(text.data(), std::streamsize(end - text.data()));
  return bool(out);
}

// ---- Lists --------------------------------------------------------------------

bool GlobIdList::write(std::ostream& out) const {
  // Records are gathered and written in large pieces: a stream call per
  // record costs more than formatting it.
  std::vector<char> text(size_t(1) << 16);
  size_t used = 0;
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next()) {
    const VhGIDFrameCam* rec = record(r.begin());
    if (!rec->hasIdentified()) continue;
    const size_t bound = recordTextBound(*rec);
    if (used + bound > text.size()) {
      if (!out.write(text.data(), std::streamsize(used))) return false;
      used = 0;
      if (bound > text.size()) text.resize(bound);
    }
    used = size_t(putRecordText(text.data() + used, *rec) - text.data());
  }
  if (used > 0) out.write(text.data(), std::streamsize(used));
  return bool(out);
}

bool GlobIdList::writeFile(const VtStr& path) const {
  if (!VtCheckWritable(path)) return false;
  return VtSaveDocument(path, std::ios::out, "Unable to create \"%s\".", "Unable to save \"%s\".",
                        [this](std::ostream& out) { return write(out); });
}

bool GlobIdList::read(std::istream& in) {
  deleteAll();
  int records = 0;
  int frame = 0;
  while (in >> frame) {
    if (!checkFrame(frame)) {
      VtReportError("Unable to read frame.");
      deleteAll();
      return false;
    }
    VhGIDFrameCam* rec = new VhGIDFrameCam;
    rec->frame = frame;
    rec->incomplete = true;
    bool ok = rec->read(in);
    if (++records % kCancelEvery == 0 && VtCheckCanceled()) {
      delete rec;
      deleteAll();
      return false;
    }
    if (!ok || in.bad()) {
      VtReportError("Unable to read frame.");
      delete rec;
      deleteAll();
      return false;
    }
    if (!insertSorted(rec)) {
      delete rec;
      deleteAll();
      return false;
    }
  }
  return true;
}

bool GlobIdList::readFile(const VtStr& path) {
  if (!VtCompIFStream::isReadable(path, VtGlobalExceptionHandler())) return false;
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler());
  bool ok = bool(in) && read(in);
  // Where the records end is not an error; a decompressor that failed is.
  in.clear();
  if (ok && !in.close()) {
    deleteAll();
    ok = false;
  }
  if (!ok) VtReportError("Unable to read \"%s\".", path.chars());
  return ok;
}

// ---- One frame and counts -------------------------------------------------------

bool VhReadGlobIdFrame(std::istream& in, int frame, VtDArray<VhGIDFrameCam*>& cameras) {
  bool found = false;
  int number = 0;
  while (in >> number) {
    if (number != frame) {
      if (found) return true;  // the file is sorted by frame
      if (!skipLine(in) || !skipLine(in)) {
        VtReportError("Unable to read frame/camera data.");
        return false;
      }
      continue;
    }
    found = true;
    VhGIDFrameCam* rec = new VhGIDFrameCam;
    rec->frame = number;
    rec->incomplete = number != -1;
    if (!rec->read(in) || in.bad()) {
      VtReportError("Unable to read frame.");
      delete rec;
      return false;
    }
    if (rec->camera < 1 || rec->camera > kVhRawMaxCameras) {
      VtReportError("Invalid camera id (%d)", rec->camera);
      delete rec;
      return false;
    }
    int slot = rec->camera - 1;
    if (slot >= cameras.count()) {
      int old = cameras.count();
      cameras.setCount(rec->camera);
      for (int i = old; i < cameras.count(); ++i) cameras[i] = nullptr;
    }
    if (cameras[slot]) {
      VtReportError("Duplicate data for camera %d, frame %d.", rec->camera, frame);
      delete rec;
      return false;
    }
    cameras[slot] = rec;
  }
  return true;
}

bool VhReadGlobIdFrameFile(const VtStr& path, int frame, VtDArray<VhGIDFrameCam*>& cameras) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler())) return false;
  if (!in) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  if (VhReadGlobIdFrame(in, frame, cameras)) return true;
  VtReportError("Unable to read \"%s\".", path.chars());
  return false;
}

bool VhReadGlobIdCounts(std::istream& in, int* frames, int* maxCamera, int* firstFrame, int* lastFrame) {
  *frames = *maxCamera = *firstFrame = *lastFrame = 0;
  int number = 0, camera = 0;
  while (in >> number) {
    if (*firstFrame == 0) *firstFrame = number;
    if (number != *lastFrame) ++*frames;
    *lastFrame = number;
    if (!(in >> camera)) break;
    if (camera > *maxCamera) *maxCamera = camera;
    if (!skipLine(in)) break;
    skipLine(in);
  }
  return true;
}

bool VhReadGlobIdFileCounts(const VtStr& path, int* frames, int* cameras) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler())) return false;
  if (!in) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  int count = 0, largest = 0, first = 0, last = 0;
  if (!VhReadGlobIdCounts(in, &count, &largest, &first, &last)) return false;
  *frames = count;
  *cameras = largest;
  return true;
}
