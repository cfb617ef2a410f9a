// Reading and writing the Tovera marker file.
#include "problem/VhToveraMarkerFile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "problem/VhMarkerDef.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

// Writes and reads marker data as nested keyword blocks. VtMDData::write sends each object to a
// block writer, and these share one global indentation that openBlock extends and closeBlock
// shortens. VtMDData::read takes the sections one by one; readInto builds each object aside and
// passes it to its list only when its block was read. Failures travel as messages on the global
// chain: ErrorMark notices a new one, and forEachEntry stops there at every level. save and load
// put file handling around the two.
const char* const kVtMDFileId = "Tovera Marker File";

// One string shared by all writers, including the write() members of the computed markers, which
// is how a nested block knows its depth. Every openBlock needs its closeBlock, or all later lines
// are shifted.
VtStr& VtMDIndentation() {
  static VtStr indentation("");
  return indentation;
}

namespace {

VtExceptionHandler& errors() { return VtGlobalExceptionHandler(); }

// Remembers the newest message, so that a step can tell whether it added
// an error itself, whatever the chain held before.
class ErrorMark {
 public:
  // Make the mark right before the step it judges, since only messages added after it count.
  ErrorMark() : before_(errors().newestEntry()) {}
  // A new message is not enough: the chain must also hold an error, so a warning on a chain
  // without errors does not count as failure.
  bool failed() const { return errors().newestEntry() != before_ && errors().hasError(); }

 private:
  VtExceptionHandler::Entry* before_;
};

// ---- writing -----------------------------------------------------------------

VtStr& indent() { return VtMDIndentation(); }

// The optional comment follows the brace on the same line. The indentation grows only after the
// header line is out.
void openBlock(std::ostream& out, const char* keyword, const char* comment = nullptr) {
  out << indent().chars() << keyword << " {";
  if (comment) out << comment;
  out << '\n';
  indent() += "  ";
}

void closeBlock(std::ostream& out) {
  VtStr& in = indent();
  // Shortened before the brace is written, so that the brace lines up with the opening keyword.
  // The length test keeps an already empty indentation from being cut.
  if (in.length() >= 2) in.remove(in.length() - 2, 2);
  out << in.chars() << "}\n";
}

// Writes the text as it is, without quotes or escapes, which suits ids and fixed words; names go
// through quotedLine.
void textLine(std::ostream& out, const char* keyword, const VtStr& text) {
  out << indent().chars() << keyword << ": " << text.chars() << '\n';
}

// Backslashes and double quotes get a backslash, which the quoted-string
// reader takes off again.
void quotedLine(std::ostream& out, const char* keyword, const VtStr& text) {
  out << indent().chars() << keyword << ": \"";
  for (const char* p = text.chars(); *p; ++p) {
    // For example, a"b becomes a\"b and a\b becomes a\\b between the outer quotes.
    if (*p == '"' || *p == '\\') out << '\\';
    out << *p;
  }
  out << "\"\n";
}

// Room for any float in fixed notation with six decimals (the largest has
// 39 digits before the point).
constexpr int kFixedChars = 64;

// Fixed notation, six decimals, whatever the stream's settings or the
// global locale are, with the digits "%.6f" gives: a long path is mostly
// these numbers, and printf costs more than the rest of the file.
char* putFixed(char* at, float v) {
  // Exact: a float's 24 mantissa bits times 10^6's 14 odd bits fit a
  // double, so rounding it to an integer rounds the true value, to even on
  // a tie as printf does.
  const double scaled = std::fabs(double(v) * 1e6);
  // Below this bound the scaled number fits 64 bits and the whole part has at most 12 digits. NaN
  // and infinity fail the comparison and fall through.
  if (scaled < 1e18) {
    // For -2.5 this gives 2500000: the sign goes out first, then 2, the point and 500000, so the
    // text is "-2.500000".
    const uint64_t n = uint64_t(std::nearbyint(scaled));
    // Tests the sign bit, not v < 0, so negative zero and tiny negatives keep their sign as
    // "-0.000000", as printf writes them.
    if (std::signbit(v)) *at++ = '-';
    at = std::to_chars(at, at + 20, n / 1000000).ptr;
    *at++ = '.';
    uint32_t fraction = uint32_t(n % 1000000);
    // Filled from the right so that leading zeros appear: a fraction of 250 becomes "000250".
    for (int i = 5; i >= 0; --i, fraction /= 10) at[i] = char('0' + fraction % 10);
    return at + 6;
  }
  // Finite values of 1e12 and more in magnitude take this slower path.
  if (std::isfinite(v)) {
    const std::to_chars_result r =
        std::to_chars(at, at + kFixedChars, double(v), std::chars_format::fixed, 6);
    if (r.ec == std::errc()) return r.ptr;
  }
  // Reached by NaN and infinity. snprintf returns the length it wanted, which may exceed the
  // buffer, so the result is held to what was really stored.
  const int n = std::snprintf(at, kFixedChars, "%.6f", double(v));
  return at + (n < 0 ? 0 : n < kFixedChars ? n : kFixedChars - 1);
}

void putFloat(std::ostream& out, float v) {
  // putFixed adds no terminator on its fast path, so the text must be written by its length.
  char text[kFixedChars];
  out.write(text, putFixed(text, v) - text);
}

void floatLine(std::ostream& out, const char* keyword, float v) {
  out << indent().chars() << keyword << ": ";
  putFloat(out, v);
  out << '\n';
}

void pointLine(std::ostream& out, const char* keyword, const VtPoint& p) {
  out << indent().chars() << keyword << ": ";
  putFloat(out, p.x);
  out << ' ';
  putFloat(out, p.y);
  out << ' ';
  putFloat(out, p.z);
  out << '\n';
}

void boolLine(std::ostream& out, const char* keyword, bool v) {
  out << indent().chars() << keyword << ": " << (v ? "true" : "false") << '\n';
}

void colorLine(std::ostream& out, const char* keyword, uint32_t v) {
  char text[16];
  // Lower-case hexadecimal without leading zeros: 255 becomes 0xff.
  std::snprintf(text, sizeof text, "0x%x", unsigned(v));
  out << indent().chars() << keyword << ": " << text << '\n';
}

void idLine(std::ostream& out, const VtMDObj& obj) {
  if (!obj.id.isNull()) textLine(out, "ID", obj.id);
}

// A null id leaves its line out, but the name is written even when empty.
void idAndName(std::ostream& out, const VtMDObj& obj) {
  idLine(out, obj);
  quotedLine(out, "NAME", obj.name);
}

void writePlane(std::ostream& out, const VtMDPlane& plane) {
  openBlock(out, "PLANE");
  pointLine(out, "NORMAL", plane.normal);
  pointLine(out, "PERPENDICULAR", plane.perpendicular);
  floatLine(out, "WIDTH", plane.width);
  floatLine(out, "LENGTH", plane.length);
  boolLine(out, "ENABLED", plane.enabled);
  closeBlock(out);
}

void writeMarkerLines(std::ostream& out, const VtMDUnboundMarker& m) {
  idAndName(out, m);
  pointLine(out, "POSITION", m.position);
  // A default plane is not written; a marker read back without a PLANE block keeps the plane it
  // was constructed with.
  if (!m.plane.isDefault()) writePlane(out, m.plane);
}

void writeUnboundMarker(std::ostream& out, const VtMDUnboundMarker& m) {
  openBlock(out, "UNBOUND_MARKER");
  writeMarkerLines(out, m);
  closeBlock(out);
}

void writeBoundMarker(std::ostream& out, const VtMDBoundMarker& m) {
  openBlock(out, "BOUND_MARKER");
  quotedLine(out, "BODY_NAME", m.bodyName);
  writeMarkerLines(out, m);
  closeBlock(out);
}

void writePathLines(std::ostream& out, const VtMDUnboundPath& p) {
  idAndName(out, p);
  openBlock(out, "DISPLAY");
  // Both frames stand on one line, as readDisplay takes two integers from a single RANGE value.
  out << indent().chars() << "RANGE: " << p.firstFrame << ' ' << p.lastFrame << '\n';
  boolLine(out, "MARKERS", p.showMarkers);
  boolLine(out, "LINES", p.showLines);
  colorLine(out, "LINE_COLOR", p.lineColor);
  closeBlock(out);
  openBlock(out, "POSITIONS", "                  # frame number, x, y, z");
  // One write per line: a path has a line for every frame.
  const VtStr& in = indent();
  // The frame needs at most 11 characters and each number at most kFixedChars. With the three
  // blanks and the newline that is 11 + 192 + 4 = 207, and the buffer holds 211.
  char line[16 + 3 * (kFixedChars + 1)];
  for (VtDLListReadCursor c(p.positions); !c.atEnd(); c.next()) {
    const VtMDPosition& pos = *VtList<VtMDPosition>::item(c);
    char* at = std::to_chars(line, line + 16, pos.frame).ptr;
    *at++ = ' ';
    at = putFixed(at, pos.x);
    *at++ = ' ';
    at = putFixed(at, pos.y);
    *at++ = ' ';
    at = putFixed(at, pos.z);
    *at++ = '\n';
    // The indentation goes out separately, as its length depends on the nesting and has no share
    // in the size of the line buffer.
    out.write(in.chars(), in.length());
    out.write(line, at - line);
  }
  closeBlock(out);
}

void writeUnboundPath(std::ostream& out, const VtMDUnboundPath& p) {
  openBlock(out, "UNBOUND_PATH");
  writePathLines(out, p);
  closeBlock(out);
}

void writeBoundPath(std::ostream& out, const VtMDBoundPath& p) {
  openBlock(out, "BOUND_PATH");
  textLine(out, "TYPE", p.relative ? "RELATIVE" : "FIXED");
  quotedLine(out, "BODY_NAME", p.bodyName);
  writePathLines(out, p);
  closeBlock(out);
}

// Calls itself for the child anims, which are written last and one step deeper inside the parent's
// block.
void writeAnim(std::ostream& out, const VtMDAnim& anim) {
  openBlock(out, "ANIM");
  if (!anim.id.isNull()) textLine(out, "ID", anim.id);
  quotedLine(out, "NAME", anim.name);
  for (VtDLListReadCursor c(anim.boundMarkers); !c.atEnd(); c.next())
    writeBoundMarker(out, *VtList<VtMDBoundMarker>::item(c));
  for (VtDLListReadCursor c(anim.boundPaths); !c.atEnd(); c.next())
    writeBoundPath(out, *VtList<VtMDBoundPath>::item(c));
  for (VtDLListReadCursor c(anim.computedMarkers); !c.atEnd(); c.next())
    VtList<VtMDCenterOfMassMarker>::item(c)->write(out);
  for (VtDLListReadCursor c(anim.children); !c.atEnd(); c.next()) writeAnim(out, *VtList<VtMDAnim>::item(c));
  closeBlock(out);
}

// ---- reading -----------------------------------------------------------------

// Reads a block's text entry by entry, handing each to take, and stops at
// the first entry after which the chain's newest message is a new error.
// False when it stopped so (the reason is on the chain).
template <class Take>
bool forEachEntry(const VtStr& text, Take take) {
  // The readers built on this return nothing per entry; they report an error, and the mark set
  // before each entry turns that into a stop. A null tag is the normal end of the text.
  VtISStream in(text.chars());
  for (;;) {
    VtStr tag, value;
    if (!VtReadTag(in, tag, value, nullptr)) return false;
    if (tag.isNull()) return true;
    ErrorMark mark;
    take(tag, value);
    if (mark.failed()) return false;
  }
}

bool readQuoted(const VtStr& value, VtStr& out) {
  // Parses a copy, and out is assigned only on success, so a bad string leaves the old value.
  VtStr text(value);
  VtStr parsed;
  if (!text.parseQuotedString(parsed, errors())) return false;
  out = parsed;
  return true;
}

void readName(const VtStr& value, VtStr& name) {
  if (!readQuoted(value, name)) VtReportError("Unable to read value for NAME.");
}

// Like readQuoted, leaves out unchanged on a bad number; the error itself reaches the caller only
// through the chain.
void readPlainFloat(const char* keyword, const VtStr& value, float& out) {
  VtStr text(value);
  float v;
  if (text.parseFloat(&v))
    out = v;
  else
    VtReportError("Unable to read value for \"%s\".", keyword);
}

// Values are parsed straight into plane, so a failure may leave it half read; readMarker therefore
// passes a temporary and copies it on success. An unknown keyword leaves ok true and is skipped.
bool readPlane(const VtStr& text, VtMDPlane& plane) {
  return forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    VtStr v(value);
    bool ok = true;
    if (tag == "NORMAL")
      ok = v.parsePoint(&plane.normal);
    else if (tag == "PERPENDICULAR")
      ok = v.parsePoint(&plane.perpendicular);
    else if (tag == "WIDTH")
      ok = v.parseFloat(&plane.width);
    else if (tag == "LENGTH")
      ok = v.parseFloat(&plane.length);
    else if (tag == "ENABLED")
      ok = v.parseBool(&plane.enabled);
    if (!ok) VtReportError("Unable to read value for %s.", tag.chars());
  });
}

bool readMarker(const VtStr& text, VtMDUnboundMarker& m) {
  return forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    if (tag == "ID") {
      m.id = value;
    } else if (tag == "NAME") {
      readName(value, m.name);
    } else if (tag == "POSITION") {
      VtStr v(value);
      VtPoint p;
      if (v.parsePoint(&p))
        m.position = p;
      else
        VtReportError("Unable to read value for POSITION.");
    } else if (tag == "PLANE") {
      VtMDPlane plane;
      if (readPlane(value, plane))
        m.plane = plane;
      else
        VtReportError("Unable to read PLANE section.");
    } else {
      // Keywords the two marker kinds do not share go to readTag, where VtMDBoundMarker takes
      // BODY_NAME. The result is not looked at, so an unknown keyword is skipped; only a reported
      // error stops the read.
      m.readTag(tag, value);
    }
  });
}

bool readDisplay(const VtStr& text, VtMDUnboundPath& p) {
  return forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    VtStr v(value);
    bool ok = true;
    if (tag == "RANGE") {
      int first, last;
      // The second parse continues where the first one stopped. Both must succeed before either
      // frame is stored, so "10" alone changes nothing.
      ok = v.parseInt(&first) && v.parseInt(&last);
      if (ok) {
        p.firstFrame = first;
        p.lastFrame = last;
      }
    } else if (tag == "MARKERS") {
      ok = v.parseBool(&p.showMarkers);
    } else if (tag == "LINES") {
      ok = v.parseBool(&p.showLines);
    } else if (tag == "LINE_COLOR") {
      int color;
      ok = v.parseColor(&color);
      // The cast keeps the bits, so a color with the top bit set, negative as an int, is stored as
      // the same 32 bits.
      if (ok) p.lineColor = uint32_t(color);
    }
    if (!ok) VtReportError("Unable to read value for %s.", tag.chars());
  });
}

void positionsFailed() {
  VtReportError("Unable to read position.");
  VtReportError("Unable to read values for POSITIONS section.");
}

// The positions become exactly the entries of the block, or stay as they
// were when one of them does not read.
void readPositions(const VtStr& text, VtMDUnboundPath& p) {
  VtStr rest(text);
  std::vector<VtMDPosition> read;
  // Blanks are skipped here and after each entry, so that trailing ones do not look like the start
  // of another position.
  rest.skipBlanks(true);
  while (!rest.isEmpty()) {
    long frame;
    // On platforms where long is wider than int, a frame such as 3000000000 parses and must be
    // refused here, before the cast would change it.
    if (!rest.parseLong(&frame) || frame < INT_MIN || frame > INT_MAX) {
      VtReportError("Unable to read frame id.");
      positionsFailed();
      return;
    }
    VtPoint at;
    if (!rest.parsePoint(&at)) {
      VtReportError("Unable to read position for frame %d.", int(frame));
      positionsFailed();
      return;
    }
    VtMDPosition pos;
    pos.frame = int(frame);
    pos.x = at.x;
    pos.y = at.y;
    pos.z = at.z;
    read.push_back(pos);
    rest.skipBlanks(true);
  }
  // Runs only after every entry was read. remove() just unlinks the node, so it is deleted here. A
  // second POSITIONS block replaces the positions of the first.
  while (p.positions.count() > 0)
    delete static_cast<VtMDPosition*>(p.positions.remove(p.positions.lastNode()));
  for (const VtMDPosition& pos : read) p.positions.append(pos);
}

bool readPath(const VtStr& text, VtMDUnboundPath& p) {
  // Starts from a blank path, so keywords missing in the block leave the reset values.
  p.reset();
  return forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    if (tag == "ID") {
      p.id = value;
    } else if (tag == "NAME") {
      readName(value, p.name);
    } else if (tag == "DISPLAY") {
      if (!readDisplay(value, p)) VtReportError("Unable to read DISPLAY section.");
    } else if (tag == "POSITIONS") {
      readPositions(value, p);
    } else {
      // Takes the keywords of the bound kind, such as TYPE; its result is ignored, so an unknown
      // keyword passes without error.
      p.readTag(tag, value);
    }
  });
}

// The keywords of one computed kind beyond ID and NAME.
void readComputedTag(VtMDComputed& m, const VtStr& tag, const VtStr& value) {
  // The kind tests guard the static casts: each branch casts only after the marker said it is of
  // that kind. Unknown keywords are skipped. Average markers do not get here, as readComputed
  // handles them itself.
  if (m.isLineConstraint()) {
    auto& k = static_cast<VtMDLineConstraintMarker&>(m);
    if (tag == "LINE_POINT_1")
      k.linePoint1 = value;
    else if (tag == "LINE_POINT_2")
      k.linePoint2 = value;
    else if (tag == "ATTRACTOR")
      k.attractor = value;
  } else if (m.isComponent()) {
    auto& k = static_cast<VtMDComponentMarker&>(m);
    if (tag == "X_MARKER")
      k.xMarker = value;
    else if (tag == "Y_MARKER")
      k.yMarker = value;
    else if (tag == "Z_MARKER")
      k.zMarker = value;
  } else if (m.isScaled()) {
    auto& k = static_cast<VtMDScaledMarker&>(m);
    if (tag == "MARKER")
      k.marker = value;
    else if (tag == "SCALE_FACTOR")
      readPlainFloat("SCALE_FACTOR", value, k.scaleFactor);
  } else if (m.isMaxDistance()) {
    auto& k = static_cast<VtMDMaxDistanceMarker&>(m);
    if (tag == "MARKER")
      k.marker = value;
    else if (tag == "DISTANCE_FROM_MARKER")
      k.distanceFromMarker = value;
    else if (tag == "MAX_DISTANCE")
      readPlainFloat("MAX_DISTANCE", value, k.maxDistance);
  } else if (m.isGeo()) {
    auto& k = static_cast<VtMDGeoMarker&>(m);
    if (tag == "MARKER") {
      k.marker = value;
    } else if (tag == "ANIM_ID") {
      k.animId = value;
    } else if (tag == "BODY_NAME") {
      if (!readQuoted(value, k.bodyName)) VtReportError("Unable to read value for %s.", tag.chars());
    }
  }
}

// One MARKER entry of an average marker.
bool readAverageEntry(const VtStr& text, VtStr& id, float& weight) {
  // The flags are needed because id and weight cannot show by their values whether they were
  // given; both are required, in any order.
  bool haveId = false, haveWeight = false;
  bool ok = forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    if (tag == "ID") {
      id = value;
      haveId = true;
    } else if (tag == "WEIGHT") {
      VtStr v(value);
      float w;
      // An error reported here ends the loop in forEachEntry and makes ok false. A weight of 0 is
      // accepted, a negative one is not.
      if (!v.parseFloat(&w)) {
        VtReportError("Unable to read value for \"%s\".", tag.chars());
      } else if (w < 0.0f) {
        VtReportError("Invalid value \"%g\" for WEIGHT.", double(w));
      } else {
        weight = w;
        haveWeight = true;
      }
    }
  });
  if (!ok) return false;
  if (!haveId) {
    VtReportError("No ID specified.");
    return false;
  }
  if (!haveWeight) {
    VtReportError("No WEIGHT specified.");
    return false;
  }
  return true;
}

// Average markers differ from the other kinds by their repeated MARKER blocks, each of which adds
// one id and weight pair; the other kinds have single-valued keywords and go to readComputedTag.
bool readComputed(const VtStr& text, VtMDComputed& m) {
  auto* average = m.isAverage() ? dynamic_cast<VtMDAverageMarker*>(&m) : nullptr;
  // Emptied first so that the arrays hold exactly the entries of this block.
  if (average) {
    average->markers.clear();
    average->weights.clear();
  }
  return forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    if (tag == "ID") {
      m.id = value;
    } else if (tag == "NAME") {
      readName(value, m.name);
    } else if (average) {
      if (tag != "MARKER") return;
      VtStr id;
      float weight = 0.0f;
      if (readAverageEntry(value, id, weight))
        average->addMarker(id, weight);
      else
        VtReportError("Unable to read MARKER section.");
    } else {
      readComputedTag(m, tag, value);
    }
  });
}

// A new, empty marker of the top-level computed kind the keyword names;
// null for any other keyword.
VtMDComputed* newComputed(const VtStr& keyword) {
  // The caller owns the result. CENTER_OF_MASS_MARKER is absent because only readAnim reads that
  // kind; at the top level the keyword is skipped like an unknown one.
  if (keyword == "LINE_CONSTRAINT_MARKER") return new VtMDLineConstraintMarker;
  if (keyword == "SCALED_MARKER") return new VtMDScaledMarker;
  if (keyword == "COMPONENT_MARKER") return new VtMDComponentMarker;
  if (keyword == "MAX_DISTANCE_MARKER") return new VtMDMaxDistanceMarker;
  if (keyword == "AVERAGE_MARKER") return new VtMDAverageMarker;
  if (keyword == "GEO_MARKER") return new VtMDGeoMarker;
  return nullptr;
}

// Each level adds its own message, from the inside out. A bad WIDTH in a bound marker gives the
// value message, then the ones for PLANE, BOUND_MARKER and ANIM, and each new message stops the
// loop one level further out.
void sectionFailed(const VtStr& keyword) { VtReportError("Unable to read %s section.", keyword.chars()); }

// Reads a new object of class T with the reader and hands it over to the
// list, which owns it from then on; a failed object is dropped.
template <class T, class Reader>
void readInto(VtList<T>& list, const VtStr& keyword, const VtStr& text, Reader reader) {
  std::unique_ptr<T> obj(new T);
  // Catches an error that was reported although the reader returned true.
  ErrorMark mark;
  if (!reader(text, *obj) || mark.failed()) {
    sectionFailed(keyword);
    return;
  }
  // The base class's append takes the pointer itself, so the object read here becomes the list's
  // own element, and release() gives up ownership in the same step.
  list.VtDoubleLinkedList::append(obj.release());
}

// Empties anim first, so what it held before is gone even when the read fails. The depth counts
// the root as 1.
bool readAnim(const VtStr& text, VtMDAnim& anim, int depth) {
  anim.clear();
  return forEachEntry(text, [&](const VtStr& tag, const VtStr& value) {
    if (tag == "ID") {
      anim.id = value;
    } else if (tag == "NAME") {
      readName(value, anim.name);
    } else if (tag == "BOUND_MARKER") {
      readInto(anim.boundMarkers, tag, value,
               [](const VtStr& t, VtMDBoundMarker& m) { return readMarker(t, m); });
    } else if (tag == "BOUND_PATH") {
      readInto(anim.boundPaths, tag, value, [](const VtStr& t, VtMDBoundPath& p) { return readPath(t, p); });
    } else if (tag == "CENTER_OF_MASS_MARKER") {
      readInto(anim.computedMarkers, tag, value,
               [](const VtStr& t, VtMDCenterOfMassMarker& m) { return readComputed(t, m); });
    } else if (tag == "ANIM") {
      // Bounds the recursion, so deeply nested input cannot exhaust the stack. An anim at the
      // deepest allowed level may hold markers and paths but no further ANIM block.
      if (depth >= kVtMDMaxAnimDepth) {
        VtReportError("ANIM blocks nested more than %d deep.", kVtMDMaxAnimDepth);
        sectionFailed(tag);
        return;
      }
      readInto(anim.children, tag, value,
               [depth](const VtStr& t, VtMDAnim& child) { return readAnim(t, child, depth + 1); });
    }
  });
}

// The two header lines; false (with the reasons) when the file is not one
// this reader can take.
bool readHeader(std::istream& in) {
  // Takes a line of up to 80 characters; a longer one sets the fail state and is refused.
  char line[81];
  in.getline(line, sizeof line);
  if (in.fail()) {
    VtReportError("Error reading file.");
    return false;
  }
  // Compares the start of the line only, so text after the id is accepted.
  if (std::strncmp(line, kVtMDFileId, std::strlen(kVtMDFileId)) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  in.get();  // the "v" of the version line
  double version = 0.0;
  in >> version;
  if (in.fail()) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  // Files match by the whole part of the version, so a difference in the decimals alone is
  // accepted.
  if (std::trunc(version) != std::trunc(double(kVtMDFileVersion))) {
    VtReportError("Unsupported datafile version %.2f.  Application uses version %.2f.", version,
                  double(kVtMDFileVersion));
    return false;
  }
  return true;
}

}  // namespace

// ---- computed markers write themselves -----------------------------------------

std::ostream& VtMDLineConstraintMarker::write(std::ostream& out) const {
  // The block keyword must match newComputed and the line keywords readComputedTag, since an
  // unknown keyword is skipped on reading and its value would be lost without a message.
  openBlock(out, "LINE_CONSTRAINT_MARKER");
  idAndName(out, *this);
  textLine(out, "LINE_POINT_1", linePoint1);
  textLine(out, "LINE_POINT_2", linePoint2);
  textLine(out, "ATTRACTOR", attractor);
  closeBlock(out);
  return out;
}

std::ostream& VtMDComponentMarker::write(std::ostream& out) const {
  openBlock(out, "COMPONENT_MARKER");
  idAndName(out, *this);
  textLine(out, "X_MARKER", xMarker);
  textLine(out, "Y_MARKER", yMarker);
  textLine(out, "Z_MARKER", zMarker);
  closeBlock(out);
  return out;
}

std::ostream& VtMDScaledMarker::write(std::ostream& out) const {
  openBlock(out, "SCALED_MARKER");
  idAndName(out, *this);
  textLine(out, "MARKER", marker);
  floatLine(out, "SCALE_FACTOR", scaleFactor);
  closeBlock(out);
  return out;
}

std::ostream& VtMDMaxDistanceMarker::write(std::ostream& out) const {
  openBlock(out, "MAX_DISTANCE_MARKER");
  idAndName(out, *this);
  textLine(out, "MARKER", marker);
  textLine(out, "DISTANCE_FROM_MARKER", distanceFromMarker);
  floatLine(out, "MAX_DISTANCE", maxDistance);
  closeBlock(out);
  return out;
}

std::ostream& VtMDAverageMarker::write(std::ostream& out) const {
  openBlock(out, "AVERAGE_MARKER");
  idAndName(out, *this);
  // The two arrays run in parallel, one weight per marker. A missing weight is written as 0,
  // because readAverageEntry refuses a MARKER block without a WEIGHT line.
  for (int i = 0; i < markers.count(); ++i) {
    openBlock(out, "MARKER");
    textLine(out, "ID", markers[i]);
    floatLine(out, "WEIGHT", i < weights.count() ? weights[i] : 0.0f);
    closeBlock(out);
  }
  closeBlock(out);
  return out;
}

std::ostream& VtMDGeoMarker::write(std::ostream& out) const {
  openBlock(out, "GEO_MARKER");
  idAndName(out, *this);
  // These three lines are optional: a null field is left out and stays as constructed when the
  // file is read back.
  if (!marker.isNull()) textLine(out, "MARKER", marker);
  if (!animId.isNull()) textLine(out, "ANIM_ID", animId);
  if (!bodyName.isNull()) quotedLine(out, "BODY_NAME", bodyName);
  closeBlock(out);
  return out;
}

std::ostream& VtMDCenterOfMassMarker::write(std::ostream& out) const {
  // Has no lines beyond id and name; writeAnim puts it inside the block of its anim.
  openBlock(out, "CENTER_OF_MASS_MARKER");
  idAndName(out, *this);
  closeBlock(out);
  return out;
}

// ---- keywords of the bound kinds ---------------------------------------------

bool VtMDBoundMarker::readTag(const VtStr& tag, const VtStr& value) {
  // The return value says whether the keyword belongs to this kind, not whether its value was
  // good; a bad value is reported on the chain and still gives true.
  if (tag != "BODY_NAME") return false;
  if (!readQuoted(value, bodyName)) VtReportError("Unable to read value for %s.", tag.chars());
  return true;
}

bool VtMDBoundPath::readTag(const VtStr& tag, const VtStr& value) {
  if (tag == "TYPE") {
    // The words must match exactly. Any other leaves relative as it was and reports an error,
    // which fails the whole path.
    if (value == "RELATIVE")
      relative = true;
    else if (value == "FIXED")
      relative = false;
    else
      VtReportError("Invalid value (%s) for TYPE.", value.chars());
    return true;
  }
  // Both keywords set the body name on reading; writeBoundPath writes BODY_NAME only.
  if (tag == "BODY_NAME" || tag == "BONE_NAME") {
    if (!readQuoted(value, bodyName)) VtReportError("Unable to read value for %s.", tag.chars());
    return true;
  }
  return false;
}

// ---- the whole file ----------------------------------------------------------

bool VtMDData::write(std::ostream& out) const {
  out << kVtMDFileId << '\n';
  if (!out) {
    VtReportError("Unable to write data file id.");
    // The shared indentation outlives this call, so it is emptied before leaving early.
    indent() = "";
    return false;
  }
  char version[32];
  std::snprintf(version, sizeof version, "v%.2f\n", double(kVtMDFileVersion));
  out << version;
  if (!out) {
    VtReportError("Unable to write data file version.");
    indent() = "";
    return false;
  }
  for (VtDLListReadCursor c(unboundMarkers); !c.atEnd(); c.next())
    writeUnboundMarker(out, *VtList<VtMDUnboundMarker>::item(c));
  for (VtDLListReadCursor c(unboundPaths); !c.atEnd(); c.next())
    writeUnboundPath(out, *VtList<VtMDUnboundPath>::item(c));
  // An anim with no objects and no ids is left out, so a name alone does not get it written.
  if (rootAnim.objectCount() > 0 || rootAnim.hasAnyId()) writeAnim(out, rootAnim);
  // This list holds pointers, so an item is a pointer to a pointer; each marker then writes the
  // block of its own kind.
  for (VtDLListReadCursor c(computedMarkers); !c.atEnd(); c.next())
    (*VtList<VtMDComputed*>::item(c))->write(out);
  // A stream fails silently; a full disk must not pass for a written file.
  if (!out.flush()) {
    VtReportError("Unable to write marker data.");
    return false;
  }
  return true;
}

// Adds markers and paths to those already held, whereas an ANIM block replaces the root anim.
// Sections read before a failing one stay in place. Unknown sections are skipped without a
// message.
bool VtMDData::read(std::istream& in) {
  if (!readHeader(in)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Not a valid Tovera Marker File.");
    return false;
  }
  for (;;) {
    VtStr tag, value;
    if (!VtReadTag(in, tag, value, nullptr)) return false;
    if (tag.isNull()) return true;
    // A fresh mark for each section, so that errors already on the chain do not end the read.
    ErrorMark mark;
    if (tag == "UNBOUND_MARKER") {
      readInto(unboundMarkers, tag, value,
               [](const VtStr& t, VtMDUnboundMarker& m) { return readMarker(t, m); });
    } else if (tag == "UNBOUND_PATH" || tag == "UNBOUND_MARKER_PATH") {
      readInto(unboundPaths, tag, value, [](const VtStr& t, VtMDUnboundPath& p) { return readPath(t, p); });
    } else if (VtMDComputed* made = newComputed(tag)) {
      // Holds the marker until it was read without error; only then does release() pass it on, and
      // otherwise it is deleted here.
      std::unique_ptr<VtMDComputed> marker(made);
      if (readComputed(value, *marker) && !mark.failed())
        addComputedMarker(marker.release());
      else
        sectionFailed(tag);
    } else if (tag == "ANIM") {
      // Read in place: a failed root anim keeps what was read of it.
      if (!readAnim(value, rootAnim, 1) || mark.failed()) sectionFailed(tag);
    }
    // sectionFailed has added a message by now, so any failed section ends the read here.
    if (mark.failed()) return false;
  }
}

// Writes to the path and reports success only when both the writing and the closing succeeded.
bool VtMDData::save(const VtStr& path) const {
  errors().clear();
  if (!VtCheckWritable(path)) return false;
  // The stream writes beside the file and replaces it only when closing
  // finds everything written, so a failed save leaves the old file whole.
  VtCompOFStream out;
  out.open(path, errors());
  if (!out) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  ErrorMark mark;
  // The result is not needed, as write() reports each of its failures and the mark sees them.
  write(out);
  // Closed before the mark is tested, so that errors from closing count and the stream is closed
  // after a failed write too.
  bool closed = out.close();
  if (!closed || mark.failed()) {
    VtReportError("Unable to save \"%s\".", path.chars());
    return false;
  }
  return true;
}

// Clears old messages, then reads on top of what the object holds. After a failure, the sections
// read up to that point remain.
bool VtMDData::load(const VtStr& path) {
  errors().clear();
  if (!VtCompIFStream::isReadable(path, errors())) return false;
  VtCompIFStream in;
  in.open(path, errors());
  if (!in) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  ErrorMark mark;
  read(in);
  // As in save(), closing comes before the test, so an error found only at the end of the stream
  // still fails the load.
  bool closed = in.close();
  if (!closed || mark.failed()) {
    VtReportError("Unable to read \"%s\".", path.chars());
    return false;
  }
  return true;
}
