/*
 * Reads and writes HTR text: a header of key and value lines, a hierarchy, base positions and one
 * motion section per segment. VaHTRData::read() empties the data, takes the header through
 * VaReadHTRHeader and hands the same stream to HTRReader, whose run() picks a method for each
 * section line. Section bodies end before the next '[', which stays in the stream for run(). The
 * hierarchy fills a table of names that the later sections are checked against, so it has to come
 * before them in the file. Failures are reported on the process-wide exception chain, often with a
 * second, more general message from the caller.
 */
#include "interchange/VaHTRData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTextLayout.h"

// ---- Header ---------------------------------------------------------------------------------

void VaHTRHeader::reset() { *this = VaHTRHeader(); }

float VaHTRHeader::inchesPerUnit() const {
  // 254 mm times 0.03937008 is about 10 inches. A header read from a file can only hold cm, mm or
  // in, so the other spellings matter just for headers filled in another way. The 0 for an unknown
  // unit comes with a reported error, which callers have to look for before they scale by it.
  const VtStr& u = CalibrationUnits;
  if (u.compareNoCase("MM") == 0) return 0.03937008f;
  if (u.compareNoCase("CM") == 0) return 0.39370078f;
  if (u.compareNoCase("FT") == 0 || u.compareNoCase("FOOT") == 0 || u.compareNoCase("FEET") == 0) return 12;
  if (u.compareNoCase("IN") == 0 || u.compareNoCase("INCH") == 0 || u.compareNoCase("INCHES") == 0) return 1;
  VtReportError("Unsupported CalibrationUnits \"%s\".", u.chars());
  return 0;
}

namespace {

// The next line of a section body, trailing white space removed; false at
// the end of the section (a line beginning with '[' is left unread) or of
// the stream, or on a read error (then reported and failed is set).
bool sectionLine(std::istream& in, VtStr& line, bool& failed) {
  for (;;) {
    // Peeking leaves the '[' in the stream, so run() gets the whole section line. Only the first
    // column is tested: a '[' after blanks is handed out as data.
    const int c = in.peek();
    if (c == '[') return false;
    if (c == std::char_traits<char>::eof()) {
      if (in.bad()) {
        VtReportError("Error reading line.");
        failed = true;
      }
      return false;
    }
    line.getLine(in);
    if (in.bad()) {
      VtReportError("Error reading line.");
      failed = true;
      return false;
    }
    // A null line means that nothing was left to read, unlike an empty line, which is skipped
    // below.
    if (line.isNull()) return false;
    // Trimming comes before the test, so a line of blanks alone counts as empty.
    line.trimRight();
    if (line.isEmpty() || line.chars()[0] == '#') continue;
    return true;
  }
}

// strchr also finds the terminating zero of its string, so without the second test a zero
// character would pass as an axis.
bool isAxisLetter(char c) { return std::strchr("XYZxyz", c) != nullptr && c != 0; }

// One "key value" line of the header; false with the message reported.
bool readHeaderEntry(VtStr& line, VaHTRHeader& h) {
  // Each parse call takes its word off the front of the line, so once the key is read the helpers
  // below find the value there.
  VtStr key = line.parseIdentifier();
  if (key.isNull()) {
    VtReportError("Unable to read header entry.");
    return false;
  }
  auto is = [&key](const char* k) { return key.compareNoCase(k) == 0; };
  auto identifier = [&line](const char* k, VtStr& out) {
    out = line.parseIdentifier();
    if (out.isNull()) {
      VtReportError("Unable to read value for \"%s\".", k);
      return false;
    }
    return true;
  };
  auto number = [&line](const char* k, float& out) {
    // Infinity and NaN are refused along with text that is no number.
    if (line.parseFloat(&out) && std::isfinite(out)) return true;
    VtReportError("Unable to read value for \"%s\".", k);
    return false;
  };
  auto count = [&line](const char* k, int& out, int bound) {
    if (!line.parseInt(&out)) {
      VtReportError("Unable to read value for \"%s\".", k);
      return false;
    }
    // Both ends are allowed: 0 and the bound itself pass.
    if (out < 0 || out > bound) {
      VtReportError("Invalid value %d for \"%s\".", out, k);
      return false;
    }
    return true;
  };
  // Keys are matched without regard to case and may come in any order; a key given twice keeps the
  // later value. One unknown key refuses the whole header.
  if (is("FileType")) return identifier("FileType", h.FileType);
  if (is("DataType")) return identifier("DataType", h.DataType);
  if (is("RotationUnits")) return identifier("RotationUnits", h.RotationUnits);
  if (is("FileVersion")) return number("FileVersion", h.FileVersion);
  if (is("DataFrameRate")) return number("DataFrameRate", h.DataFrameRate);
  if (is("ScaleFactor")) return number("ScaleFactor", h.ScaleFactor);
  if (is("NumSegments")) return count("NumSegments", h.NumSegments, VaHTRMaxSegments);
  if (is("NumFrames")) return count("NumFrames", h.NumFrames, VaHTRMaxFrames);
  if (is("EulerRotationOrder")) {
    VtStr order;
    if (!identifier("EulerRotationOrder", order)) return false;
    const char* o = order.chars();
    // Letters are checked here but repeats are not: "XXY" is stored and refused only when the data
    // is converted.
    if (order.length() != 3 || !isAxisLetter(o[0]) || !isAxisLetter(o[1]) || !isAxisLetter(o[2])) {
      VtReportError("Invalid EulerRotationOrder \"%s\".", o);
      return false;
    }
    h.EulerRotationOrder = order;
    return true;
  }
  if (is("CalibrationUnits")) {
    VtStr units;
    if (!identifier("CalibrationUnits", units)) return false;
    if (!(units == "cm") && !(units == "mm") && !(units == "in")) {
      VtReportError("Unrecognized value \"%s\" for CalibrationUnits.", units.chars());
      return false;
    }
    h.CalibrationUnits = units;
    return true;
  }
  if (is("GlobalAxisofGravity")) {
    line.trimLeft();
    if (line.isEmpty()) {
      VtReportError("No value specified for \"GlobalAxisofGravity\".");
      return false;
    }
    // The first character is the value, and only blanks or a '#' comment may follow it: "Y # up"
    // gives 'Y', while "Yes" is refused.
    const char* rest = line.chars() + 1;
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (*rest && *rest != '#') {
      VtReportError("Invalid value \"%s\" for \"GlobalAxisofGravity\".", line.chars());
      return false;
    }
    h.GlobalAxisofGravity = line.chars()[0];
    return true;
  }
  if (is("BoneLengthAxis")) {
    line.trimLeft();
    // An empty value is allowed and stores the terminating 0, which stands for no axis; write()
    // puts out such a bare key. The letter itself is not checked, and the conversion treats
    // anything but X, Y and Z, in either case, as no axis.
    if (line.length() > 1) {
      VtReportError("Invalid value \"%s\" for \"BoneLengthAxis\".", line.chars());
      return false;
    }
    h.BoneLengthAxis = line.chars()[0];
    return true;
  }
  VtReportError("Unexpected keyword \"%s\".", key.chars());
  return false;
}

}  // namespace

bool VaReadHTRHeader(std::istream& in, VaHTRData* target) {
  // A bad header is told by the caller in its own words: only what this
  // read added is dropped, never the caller's entries.
  VhChainAside aside;
  VtStr line;
  for (;;) {
    // Blank lines and '#' lines ahead of [Header] are skipped, among them the comment lines that
    // VaWriteHTRFile puts first.
    line.getLine(in);
    if (line.isNull()) {
      aside.drop();
      return false;
    }
    line.trimRight();
    if (!line.isEmpty() && line.chars()[0] != '#') break;
  }
  if (line.compareNoCase("[Header]") != 0) {
    aside.drop();
    return false;
  }
  // Entries are collected in a local header that reaches the target only on success, so a refused
  // header leaves the target as it was.
  VaHTRHeader h;
  bool failed = false;
  while (!failed && sectionLine(in, line, failed))
    if (!readHeaderEntry(line, h)) failed = true;
  // This is the one key that must be present: without it no length in the file could be converted.
  if (!failed && h.CalibrationUnits.isNull()) {
    VtReportError("CalibrationUnits is not specified.");
    failed = true;
  }
  if (failed) {
    aside.drop();
    return false;
  }
  // With a null target the header is only tested. On success the stream stands at the next section
  // line or at its end, which is where HTRReader goes on.
  if (target) target->header = h;
  return true;
}

// ---- Data -----------------------------------------------------------------------------------

void VaHTRData::clear() {
  header.reset();
  hierarchy.clear();
  basePositions.clear();
  segMotions.clear();
}

// The result points into the hierarchy array and holds only until that array changes.
const VaHTRHierarchyEntry* VaHTRData::findSegment(const char* name) const {
  for (const VaHTRHierarchyEntry& e : hierarchy)
    if (e.childName == name) return &e;
  return nullptr;
}

// Null for a segment without a motion section; the conversion then makes no body map for it.
const VaHTRSegMotion* VaHTRData::findSegmentMotion(const char* name) const {
  for (const VaHTRSegMotion& m : segMotions)
    if (!m.segmentName.isNull() && m.segmentName == name) return &m;
  return nullptr;
}

namespace {

// Reads the sections after the header into data that must already hold that header, since
// NumFrames and NumSegments limit what is accepted. It keeps references, so the stream and the
// data must outlive it. A failed step returns false and leaves in the data what earlier lines
// gave.
class HTRReader {
 public:
  HTRReader(std::istream& in, VaHTRData& data, int keep) : in_(in), data_(data), keep_(keep) {}

  bool hierarchy() {
    VtStr line;
    bool failed = false;
    while (!failed && sectionLine(in_, line, failed)) {
      VtStr child = line.parseIdentifier();
      if (child.isNull()) return fail("Unable to read segment name.");
      VtStr parent = line.parseIdentifier();
      if (parent.isNull()) return fail("Unable to read segment parent name.");
      // The table lasts as long as the reader, so a name stays unique even across several
      // hierarchy sections.
      if (depth_.count(child.chars())) {
        VtReportError("Duplicate segment name \"%s\".", child.chars());
        return false;
      }
      // Levels count from 1 under GLOBAL: Hips under GLOBAL is 1, Spine under Hips is 2.
      int depth = 1;
      if (parent.compareNoCase("GLOBAL") != 0) {
        // A parent has to be listed before its child. This rules out cycles and lets
        // VaHTRToModelBodies create the bodies in file order.
        auto p = depth_.find(parent.chars());
        if (p == depth_.end()) {
          VtReportError("Segment \"%s\" specifies a non-existent parent \"%s\".", child.chars(),
                        parent.chars());
          return false;
        }
        depth = p->second + 1;
        if (depth > VaHTRMaxHierarchyDepth) {
          VtReportError("Segment \"%s\" is nested deeper than %d levels.", child.chars(),
                        VaHTRMaxHierarchyDepth);
          return false;
        }
      }
      depth_[child.chars()] = depth;
      data_.hierarchy.append(VaHTRHierarchyEntry{child, parent});
    }
    return !failed;
  }

  bool basePositions() {
    VtStr line;
    bool failed = false;
    while (!failed && sectionLine(in_, line, failed)) {
      VaHTRBasePosition b;
      b.segmentName = line.parseIdentifier();
      if (b.segmentName.isNull()) return fail("Unable to read segment name.");
      // The table is empty until a hierarchy has been read, so base lines ahead of it are refused.
      // A second line for the same segment is accepted here; the conversion uses the first.
      if (!depth_.count(b.segmentName.chars())) {
        VtReportError("Unknown segment \"%s\".", b.segmentName.chars());
        return false;
      }
      // The chain stops at the first number that fails, so the message names exactly that column.
      if (!number(line, b.Tx, "Unable to read Tx.") || !number(line, b.Ty, "Unable to read Ty.") ||
          !number(line, b.Tz, "Unable to read Tz.") || !number(line, b.Rx, "Unable to read Rx.") ||
          !number(line, b.Ry, "Unable to read Ry.") || !number(line, b.Rz, "Unable to read Rz.") ||
          !number(line, b.BoneLength, "Unable to read BoneLength."))
        return false;
      data_.basePositions.append(b);
    }
    return !failed;
  }

  bool frames(VaHTRSegMotion& m) {
    VtStr line;
    bool failed = false;
    // j counts lines, not frame numbers. The numbers must rise but may leave gaps: 1, 2, 5 passes
    // as three frames, while 1, 2, 2 is refused.
    int j = 0;
    int previous = 0;
    while (!failed && sectionLine(in_, line, failed)) {
      VaHTRFrame f;
      if (!line.parseInt(&f.frameNumber)) return fail("Unable to read frame number.");
      if (f.frameNumber <= 0) {
        VtReportError("Invalid frame number (%d).", f.frameNumber);
        return false;
      }
      if (f.frameNumber <= previous) return fail("Frames are not in ascending order.");
      previous = f.frameNumber;
      if (!number(line, f.Tx, "Unable to read Tx.") || !number(line, f.Ty, "Unable to read Ty.") ||
          !number(line, f.Tz, "Unable to read Tz.") || !number(line, f.Rx, "Unable to read Rx.") ||
          !number(line, f.Ry, "Unable to read Ry.") || !number(line, f.Rz, "Unable to read Rz.") ||
          !number(line, f.SF, "Unable to read Scale Factor."))
        return false;
      // The limit is the header's count, whatever keep_ is. A preview therefore still parses and
      // checks each frame line and merely does not store those past keep_.
      if (j >= data_.header.NumFrames) return fail("Too many frames specified.");
      // Frames grow as their lines arrive; a short segment holds only those.
      if (j < keep_) m.frames.append(f);
      ++j;
      // Cancelling is asked for once in 100 lines to keep its cost low. It empties the segment and
      // returns false with no message here; run() then reports the segment's motion as unreadable.
      if (j % 100 == 0 && VtCheckCanceled()) {
        m.segmentName = VtStr();
        m.frames.clear();
        return false;
      }
    }
    return !failed;
  }

  bool run() {
    VtStr line;
    std::unordered_set<std::string> given;
    for (;;) {
      line.getLine(in_);
      if (in_.bad()) return fail("Error reading line.");
      // The end of the stream is a normal end, and write() relies on this, as it puts out no
      // [EndOfFile] line.
      if (line.isNull()) return true;
      if (line.isEmpty() || line.chars()[0] == '#') continue;
      line.trimRight();
      // The fixed section names are tried before segment names, so a segment called "BasePosition"
      // could not have a motion section.
      if (line.compareNoCase("[SegmentNames&Hierarchy]") == 0) {
        if (!hierarchy()) return fail("Unable to read [SegmentNames&Hierarchy] section.");
      } else if (line.compareNoCase("[BasePosition]") == 0) {
        if (!basePositions()) return fail("Unable to read [BasePosition] section.");
      } else if (line.compareNoCase("[EndOfFile]") == 0) {
        return true;
      } else if (line.chars()[0] == '[') {
        const char* close = std::strchr(line.chars(), ']');
        if (!close) return fail("Expecting ']'.");
        // The name is what stands between the brackets: in "[Hips]" the ']' is at index 5, which
        // gives 5 - 0 - 1 = 4 characters.
        VtStr name(line.chars() + 1, int(close - line.chars() - 1));
        if (!depth_.count(name.chars())) {
          VtReportError("Motion specified for unknown segment \"%s\".", name.chars());
          return false;
        }
        // The motion is built apart and appended only after all checks, so a refused section adds
        // nothing to the data.
        VaHTRSegMotion m;
        m.segmentName = name;
        if (!frames(m)) {
          VtReportError("Unable to read motion for segment \"%s\".", name.chars());
          return false;
        }
        // A repeated section is noticed only after its frames are read, so an error inside it is
        // reported first.
        if (given.count(name.chars())) {
          VtReportError("Motion specified for segment \"%s\" more than once.", name.chars());
          return false;
        }
        // NumSegments limits the motion sections; the number of hierarchy entries is not compared
        // with it.
        if (data_.segMotions.count() >= data_.header.NumSegments) {
          VtReportError("Too many motion segments specified for %s.", name.chars());
          return false;
        }
        given.insert(name.chars());
        data_.segMotions.append(std::move(m));
      } else {
        VtReportError("Unexpected section \"%s\".", line.chars());
        return false;
      }
    }
  }

 private:
  static bool fail(const char* message) {
    VtReportError("%s", message);
    return false;
  }
  // Values beyond float range are refused: they could not be written back.
  static bool number(VtStr& line, float& v, const char* message) {
    return (line.parseFloat(&v) && std::isfinite(v)) || fail(message);
  }

  std::istream& in_;
  VaHTRData& data_;
  // Number of frames stored per segment, not a limit on how many the file may have.
  int keep_;
  std::unordered_map<std::string, int> depth_;  // segment name to its level, roots 1
};

}  // namespace

bool VaHTRData::read(std::istream& in, int framesToKeep) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Old content is gone even if the read fails, and after a failure the data may hold whatever
  // sections came before it.
  clear();
  if (!VaReadHTRHeader(in, this)) {
    VtReportError("File does not contain htr data.");
    return false;
  }
  // Values below 1 ask for all frames.
  const int keep = framesToKeep >= 1 ? framesToKeep : header.NumFrames;
  HTRReader reader(in, *this, keep);
  // Both conditions count: an error reported along the way fails the read even if run() came to
  // its end.
  return reader.run() && !VhErrorAddedSince(mark);
}

namespace {

bool readFile(VaHTRData& data, const char* path, int framesToKeep) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler());
  // An open failure returns here without the general message below.
  if (in.fail() || VhErrorAddedSince(mark)) return false;
  bool ok = data.read(in, framesToKeep);
  // A failed close fails the read too, even when the data parsed well.
  if (!in.close()) ok = false;
  if (!ok || VhErrorAddedSince(mark)) {
    VtReportError("Unable to read file '%s'.", path);
    return false;
  }
  return true;
}

}  // namespace

bool VaReadHTRFile(VaHTRData& data, const char* path) { return readFile(data, path, 0); }

// Keeps the first frame of each segment, but the header still tells the NumFrames of the whole
// file.
bool VaReadHTRFilePreview(VaHTRData& data, const char* path) { return readFile(data, path, 1); }

// Reads no further than the header, so a file can pass here and still fail to load. A wrong header
// leaves no error behind, since VaReadHTRHeader drops its own.
bool VaIsHTRFile(const char* path) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler());
  if (in.fail() || VhErrorAddedSince(mark)) return false;
  const bool is = VaReadHTRHeader(in, nullptr);
  in.close();
  return is;
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

void fixed(std::ostream& out, float v) {
  // The largest float has 39 digits before the point; with sign, point and six decimals that makes
  // 47 characters, so the buffer is never too short.
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%.6f", double(v));
  out.write(buffer, n);
}

}  // namespace

bool VaHTRData::write(std::ostream& out) const {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const VaHTRHeader& h = header;
  out << "[Header]\n";
  // A field the file never gave is left out, so that it reads back unset
  // rather than as a value the reader refuses.
  auto text = [&out](const char* key, const VtStr& v) {
    if (!v.isEmpty()) out << key << " " << v.chars() << "\n";
  };
  text("FileType", h.FileType);
  text("DataType", h.DataType);
  out << "FileVersion " << h.FileVersion << "\n";
  // The two counts come from the header, not from the arrays. The reader refuses a file with more
  // motion sections or more frames in a segment than they say.
  out << "NumSegments " << h.NumSegments << "\n";
  out << "NumFrames " << h.NumFrames << "\n";
  out << "DataFrameRate " << h.DataFrameRate << "\n";
  text("EulerRotationOrder", h.EulerRotationOrder);
  text("CalibrationUnits", h.CalibrationUnits);
  text("RotationUnits", h.RotationUnits);
  // 0 means that no axis was given. The line is then left out, because the reader refuses this key
  // without a value, while it accepts BoneLengthAxis without one.
  if (h.GlobalAxisofGravity) out << "GlobalAxisofGravity " << h.GlobalAxisofGravity << "\n";
  out << "BoneLengthAxis";
  if (h.BoneLengthAxis) out << " " << h.BoneLengthAxis;
  out << "\nScaleFactor ";
  fixed(out, h.ScaleFactor);
  out << "\n";
  // Checked before the sections, so a stream that fails early gets its own message and no further
  // output.
  if (out.fail()) {
    VtReportError("Unable to write header.");
    return false;
  }
  // The column titles begin with '#', so sectionLine() skips them on reading.
  out << "[SegmentNames&Hierarchy]\n#CHILD\tPARENT\n";
  for (const VaHTRHierarchyEntry& e : hierarchy)
    out << e.childName.chars() << "\t" << e.parentName.chars() << "\n";
  out << "[BasePosition]\n#SegmentName Tx, Ty, Tz, Rx, Ry, Rz, BoneLength\n";
  for (const VaHTRBasePosition& b : basePositions) {
    out << b.segmentName.chars();
    // The columns stand in the order in which basePositions() reads them back; changing one side
    // alone would swap values without an error.
    for (float v : {b.Tx, b.Ty, b.Tz, b.Rx, b.Ry, b.Rz, b.BoneLength}) {
      out.put('\t');
      fixed(out, v);
    }
    out.put('\n');
  }
  out << "#Beginning of Data. Separated by tabs.\n";
  for (const VaHTRSegMotion& m : segMotions) {
    // A segment without a name has no section a reader could place.
    if (m.segmentName.isNull()) continue;
    out << "[" << m.segmentName.chars() << "]\n#Fr\tTx\tTy\tTz\tRx\tRy\tRz\tSF\n";
    for (const VaHTRFrame& f : m.frames) {
      out << f.frameNumber;
      for (float v : {f.Tx, f.Ty, f.Tz, f.Rx, f.Ry, f.Rz, f.SF}) {
        out.put('\t');
        fixed(out, v);
      }
      out.put('\n');
    }
  }
  // Stream errors persist, so this one test covers all output since the header.
  if (out.fail()) VtReportError("Error writing file.");
  return !VhErrorAddedSince(mark);
}

bool VaWriteHTRFile(const VaHTRData& data, const char* path, const char* comment) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VtCompOFStream out;
  out.open(path, VtGlobalExceptionHandler());
  if (out.fail()) return false;
  if (comment && *comment) {
    // A '#' goes before each line of the wrapped text, as an unmarked line ahead of [Header] would
    // make the reader refuse the file.
    const VtStr wrapped = VtStrWordWrap(comment, 75, 8);
    const char* p = wrapped.chars();
    while (*p) {
      const char* e = std::strchr(p, '\n');
      // The last line may have no newline and then runs to the end of the text. An empty line
      // gives n = 0 and is written as a bare "# "; stepping over the newline keeps the loop
      // moving.
      const size_t n = e ? size_t(e - p) : std::strlen(p);
      out << "# ";
      out.write(p, std::streamsize(n));
      out << "\n";
      p += n;
      if (*p == '\n') ++p;
    }
  }
  out << "# Hierarchical Translation and Rotation (.htr) file\n";
  bool ok = data.write(out);
  // Flushing brings out errors held back by buffering, so that ok is settled before the file is
  // closed.
  out.flush();
  if (out.fail()) ok = false;
  // A failed save is not put in place: the old file stays.
  if (!ok) out.setstate(std::ios_base::failbit);
  // Closing can fail as well, so success is known only after it.
  if (!out.close()) ok = false;
  if (!ok || VhErrorAddedSince(mark)) {
    VtReportError("Unable to write file '%s'.", path);
    return false;
  }
  return true;
}
