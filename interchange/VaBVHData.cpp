/*
 * Reads and writes BVH motion text: a tree of joints with their channels, followed by rows of one
 * number per channel. A document is loaded into memory whole, and the parser moves one position
 * through it, recursing for child joints. The roots read before the motion fix how many values
 * each row takes, so the hierarchy has to come first. Results are built aside and moved into the
 * document after the whole text has been read without error. Errors collect in the global
 * exception handler, where a mark of the newest entry tells whether a step added any. Saving
 * checks the depth first and leaves the old file in place on failure.
 */
#include "interchange/VaBVHData.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtPath.h"

namespace {

// Must stay in the order of the Channel values: channelWord indexes this table with one, and
// channelFromWord casts the index back.
const char* const kChannelWords[] = {"Xposition", "Yposition", "Zposition",
                                     "Xrotation", "Yrotation", "Zrotation"};

// A fixed set, independent of the locale, that also takes bytes above 0x7f, which isspace must not
// be given as negative chars.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when some joint lies deeper than the bound (a root is at level 1).
bool tooDeep(const VaBVHJoint& joint, int level) {
  // Tested before going down, so the recursion ends one level past the bound however deep the tree
  // is.
  if (level > VaBVHMaxJointDepth) return true;
  for (const VaBVHJoint& child : joint.children)
    if (tooDeep(child, level + 1)) return true;
  return false;
}

}  // namespace

// ---- Joints ----------------------------------------------------------------------------------

const char* VaBVHJoint::channelWord(Channel kind) {
  return kind >= Xposition && kind <= Zrotation ? kChannelWords[kind] : nullptr;
}

// The match is exact, including case. On failure the target is left untouched.
bool VaBVHJoint::channelFromWord(const char* word, Channel* kind) {
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(word, kChannelWords[i]) == 0) {
      *kind = Channel(i);
      return true;
    }
  return false;
}

// Recurses through VaBVHTotalChannelCount, so it covers all descendants: a joint with 6 channels
// and two leaf children with 3 each counts 12.
int VaBVHJoint::channelCount() const { return channels.count() + VaBVHTotalChannelCount(children); }

// The position is the index within this joint's own channels, not within a frame. If a channel is
// listed twice, the first is reported; position may be null.
bool VaBVHJoint::hasChannel(Channel kind, int* position) const {
  for (int i = 0; i < channels.count(); ++i)
    if (channels[i] == kind) {
      if (position) *position = i;
      return true;
    }
  return false;
}

// A joint without children has depth 1. An end site adds no level.
int VaBVHJoint::depth() const {
  int deepest = 0;
  for (const VaBVHJoint& child : children) {
    int d = child.depth();
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

// This sum over the roots is the number of values that readMotion expects in each row. An empty
// list gives 0.
int VaBVHTotalChannelCount(const VtDArray<VaBVHJoint>& joints) {
  int n = 0;
  for (const VaBVHJoint& j : joints) n += j.channelCount();
  return n;
}

// ---- Reading primitives ----------------------------------------------------------------------

VaBVHParser::VaBVHParser(const char* begin, const char* end)
    : begin_(begin), pos_(begin), end_(end), mark_(VtGlobalExceptionHandler().newestEntry()) {}

// Counts from the construction of the parser, so errors that were in the chain before do not
// matter.
bool VaBVHParser::errorPending() const { return VhErrorAddedSince(mark_); }

// Counts from the start of the text on each call, which costs time in proportion to the position.
// Keep it out of loops over values.
int VaBVHParser::line() const {
  int n = 1;
  for (const char* p = begin_; p < pos_; ++p)
    if (*p == '\n') ++n;
  return n;
}

// Skips white space; false (end reached, reported when that is an error)
// when nothing follows.
bool VaBVHParser::skipBlanks() {
  while (pos_ < end_ && isBlank(*pos_)) ++pos_;
  if (pos_ < end_) return true;
  // Set whether or not the end is an error, so that a caller who allows it can tell an ordinary
  // end from a failure.
  endReached = true;
  if (endIsError) VtReportError("Unexpected end of file.");
  return false;
}

// A token runs to the next white space and braces do not split it: "{OFFSET" is one word and would
// not match "{". On failure the word is left empty.
bool VaBVHParser::readToken(std::string& word) {
  word.clear();
  if (!skipBlanks()) return false;
  const char* start = pos_;
  while (pos_ < end_ && !isBlank(*pos_)) ++pos_;
  word.assign(start, size_t(pos_ - start));
  return true;
}

bool VaBVHParser::readInt(int& value) {
  if (!skipBlanks()) {
    if (endIsError) VtReportError("Unable to read integer value.");
    return false;
  }
  const char* p = pos_;
  // from_chars refuses a plus sign, so it is stepped over here. This happens only when a digit
  // follows, so "+-5" is still refused.
  if (*p == '+' && p + 1 < end_ && isDigit(p[1])) ++p;
  // The wider type lets a value beyond 32 bits be parsed and then refused by the range test; one
  // beyond 64 bits is reported by from_chars.
  long long v = 0;
  auto r = std::from_chars(p, end_, v);
  if (r.ec != std::errc() || v < INT32_MIN || v > INT32_MAX) {
    VtReportError("Unable to read integer value.");
    return false;
  }
  // Moves just past the digits: "12abc" gives 12 and leaves "abc" for the next read. On failure
  // the position stays at the start of the number.
  pos_ = r.ptr;
  value = int(v);
  return true;
}

bool VaBVHParser::readFloat(float& value) {
  double v = 0;
  if (!readDouble(v)) return false;
  // Tested on the double, as a value outside the range of float must not be converted: "1e39" is
  // refused. The position has already passed the number by then.
  if (std::fabs(v) > FLT_MAX) {
    VtReportError("Unable to read floating point value.");
    return false;
  }
  value = float(v);
  return true;
}

bool VaBVHParser::readDouble(double& value) {
  if (!skipBlanks()) {
    if (endIsError) VtReportError("Unable to read floating point value.");
    return false;
  }
  // The longest prefix that formatted extraction takes as a number: sign,
  // digits with at most one point, and an exponent only when digits follow.
  const char* p = pos_;
  const char* start = p;
  if (p < end_ && (*p == '+' || *p == '-')) ++p;
  // from_chars takes a minus but not a plus, so the plus is dropped from the range it gets while a
  // minus stays in.
  if (*start == '+') start = p;
  int digits = 0;
  while (p < end_ && isDigit(*p)) ++p, ++digits;
  if (p < end_ && *p == '.') {
    ++p;
    while (p < end_ && isDigit(*p)) ++p, ++digits;
  }
  // The exponent is taken when at least one digit follows it. From "1e+" the value is 1 and "e+"
  // remains unread.
  if (digits && p < end_ && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < end_ && (*q == '+' || *q == '-')) ++q;
    if (q < end_ && isDigit(*q)) {
      while (q < end_ && isDigit(*q)) ++q;
      p = q;
    }
  }
  double v = 0;
  // "5." and ".5" have a digit and pass; "-", "." and "nan" have none and are refused. "1e999" has
  // digits but is out of range, which from_chars reports.
  if (!digits || std::from_chars(start, p, v).ec != std::errc() || !std::isfinite(v)) {
    VtReportError("Unable to read floating point value.");
    return false;
  }
  pos_ = p;
  value = v;
  return true;
}

bool VaBVHParser::expectKeyword(const char* keyword) {
  std::string word;
  if (!readToken(word)) {
    // The end of the text pushes an error only while endIsError is set. Without one, this message
    // stays away too.
    if (errorPending()) VtReportError("Expecting \"%s\" keyword.", keyword);
    return false;
  }
  if (word != keyword) {
    VtReportError("Unexpected keyword \"%s\".  Expecting \"%s\".", word.c_str(), keyword);
    return false;
  }
  return true;
}

// Takes the rest of the line, so names may contain blanks. A brace on the same line ends the name:
// " Left Arm {" gives "Left Arm" and sets braceSeen.
bool VaBVHParser::readName(VtStr& name, bool& braceSeen) {
  braceSeen = false;
  // White space is not skipped first. An unnamed joint therefore gets an empty name from the rest
  // of its line instead of taking the next line as its name.
  const char* start = pos_;
  while (pos_ < end_ && *pos_ != '\n' && *pos_ != '\r' && *pos_ != '{') ++pos_;
  if (pos_ == end_) {
    endReached = true;
    if (endIsError) VtReportError("Unexpected end of file.");
    return false;
  }
  const char* stop = pos_;
  // A NUL byte cannot live in the name's text: the name is refused rather
  // than changed without a word.
  if (std::memchr(start, 0, size_t(stop - start))) {
    // The position has not yet passed the line end, so line() still gives the line of the name.
    VtReportError("Line %d holds a NUL byte, which a text file cannot hold.", line());
    return false;
  }
  if (*pos_ == '{') braceSeen = true;
  // Passes the line end or the brace. A consumed brace cannot be read again, which is why
  // braceSeen has to tell the caller. After "\r\n" the "\n" remains and is skipped as white space
  // by the next token.
  ++pos_;
  std::string text(start, stop);
  size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  text = text.substr(first, last - first);
  name = VtStr(text.c_str());
  return true;
}

bool VaBVHParser::readOffset(VtPoint& p) {
  return expectKeyword("OFFSET") && readFloat(p.x) && readFloat(p.y) && readFloat(p.z);
}

bool VaBVHParser::readChannels(VtDArray<VaBVHJoint::Channel>& channels) {
  int n = 0;
  if (!expectKeyword("CHANNELS") || !readInt(n)) return false;
  // The count comes from the text, so it is bounded before the loop trusts it.
  if (n < 0 || n > VaBVHMaxJointChannels) {
    VtReportError("Line %d:  Invalid channel count %d.", line(), n);
    return false;
  }
  channels.clear();
  std::string word;
  for (int i = 0; i < n; ++i) {
    if (!readToken(word)) {
      if (errorPending()) VtReportError("Expecting channel value.");
      return false;
    }
    VaBVHJoint::Channel kind;
    if (!VaBVHJoint::channelFromWord(word.c_str(), &kind)) {
      VtReportError("Invalid value \"%s\" for channel.", word.c_str());
      return false;
    }
    channels.append(kind);
  }
  return true;
}

// Used for end sites, which hold an offset and no channels. Here both braces must be words of
// their own.
bool VaBVHParser::readOffsetSection(VtPoint& p) {
  if (!expectKeyword("{")) return false;
  if (!readOffset(p) || errorPending()) {
    VtReportError("Unable to read offset section.");
    return false;
  }
  return expectKeyword("}");
}

// The ROOT or JOINT word has already been consumed. The order is fixed up to the channels: name,
// brace, offset, channels. After that come either child joints or one end site, up to the closing
// brace that returns true.
bool VaBVHParser::readJoint(VaBVHJoint& joint, bool isRoot, int depth) {
  const char* kind = isRoot ? "Root" : "Joint";
  const char* lowerKind = isRoot ? "root" : "joint";
  bool brace = false;
  if (!readName(joint.name, brace)) return false;
  if (!brace && !expectKeyword("{")) return false;
  if (!readOffset(joint.offset) || errorPending()) {
    VtReportError("Unable to read offset section.");
    return false;
  }
  if (!readChannels(joint.channels) || errorPending()) {
    VtReportError("Unable to read channels section.");
    return false;
  }
  std::string word;
  for (;;) {
    if (!readToken(word)) return false;
    if (word == "}") return true;
    if (word == "JOINT" || word == "ROOT") {
      // A joint has children or an end site, not both. This is checked from both sides, as either
      // may come first in the text.
      if (!joint.endSite.isNull()) {
        VtReportError("%s \"%s\" has both child joints and an end site.", kind, joint.name.chars());
        return false;
      }
      // Refused before descending, so a deep file cannot run the stack out.
      if (depth >= VaBVHMaxJointDepth) {
        VtReportError("Line %d:  Joints are nested deeper than %d levels.", line(), VaBVHMaxJointDepth);
        return false;
      }
      VaBVHJoint child;
      if (!readJoint(child, false, depth + 1)) {
        VtReportError("Unable to read joint section.");
        return false;
      }
      // Appended once the child is complete with all its descendants, so its own children are
      // already in place when it is moved.
      joint.children.append(std::move(child));
    } else if (word == "End") {
      if (!joint.endSite.isNull()) {
        VtReportError("Mutliple end sites specified for %s \"%s\".", lowerKind, joint.name.chars());
        return false;
      }
      if (joint.children.count()) {
        VtReportError("%s \"%s\" has both child joints and an end site.", kind, joint.name.chars());
        return false;
      }
      if (!readToken(word)) return false;
      if (word != "Site") {
        VtReportError("Unexpected keyword \"End %s\".", word.c_str());
        return false;
      }
      // Read into a local first, so the joint gets no end site from a section that fails halfway.
      VtPoint site;
      if (!readOffsetSection(site) || errorPending()) {
        VtReportError("Unable to read end site section.");
        return false;
      }
      joint.endSite = site;
    }
  }
}

bool VaBVHParser::readMotion(int channelCount, VaBVHMotion& motion) {
  int f = 0;
  if (!expectKeyword("Frames:") || !readInt(f)) return false;
  // Kept now because the position has moved on by the time the second message needs it.
  const int countLine = line();
  if (f < 0 || f > VaBVHMaxFrames) {
    VtReportError("Line %d:  Invalid frame count %d.", countLine, f);
    return false;
  }
  std::string first, second;
  if (!readToken(first) || !readToken(second)) return false;
  if (first != "Frame" || second != "Time:") {
    VtReportError("Expecting \"Frame Time:\" keyword.");
    return false;
  }
  double t = 0;
  if (!readDouble(t)) return false;
  // Without channels a row holds no value to run out of, so the count alone
  // would make the frames: each row is at least its line end, as written.
  if (channelCount == 0 && f > end_ - pos_) {
    VtReportError("Line %d:  Invalid frame count %d.", countLine, f);
    return false;
  }
  // The frames grow as rows arrive, never sized from the count alone.
  VtDArray<VaBVHFrame> frames;
  for (int i = 1; i <= f; ++i) {
    VaBVHFrame frame;
    for (int c = 0; c < channelCount; ++c) {
      float v = 0;
      if (!readFloat(v)) {
        VtReportError("Unable to read frame %d.", i);
        return false;
      }
      // The row is sized once its first value has been read. A text that ends early therefore
      // allocates nothing for a row that is not there.
      if (c == 0) frame.values.setCount(channelCount);
      frame.values[c] = v;
    }
    frames.append(std::move(frame));
  }
  // Assigned after the last row, so a failure in any row leaves the caller's motion as it was.
  motion.frameTime = t;
  motion.frames = std::move(frames);
  return true;
}

// ---- Documents ---------------------------------------------------------------------------------

bool VaBVHData::readStream(std::istream& in, const char* name) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  std::string bytes;
  // The last block makes read fail but still has a count, which the loop condition accepts: 70000
  // bytes arrive as 65536 and then 4464.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, size_t(in.gcount()));
  // Reaching the end sets the fail state as well, so bad() is the test that separates a real read
  // error from it.
  bool ok = !in.bad();
  if (!ok) VtReportError("Error reading file.");

  VtDArray<VaBVHJoint> newRoots;
  VaBVHMotion newMotion;
  // Carries the present frame time over, so a text without a motion section keeps it.
  newMotion.frameTime = motion.frameTime;
  VaBVHParser p(bytes.data(), bytes.data() + bytes.size());
  std::string word;
  if (ok && (!p.readToken(word) || word != "HIERARCHY")) {
    VtReportError("Expecting \"HIERARCHY\" keyword.");
    VtReportError("Not a valid BVH file.");
    ok = false;
  }
  while (ok) {
    // Between sections the text may end. The flag is lifted for this one word and set again at
    // once, so an end inside a section stays an error.
    p.endIsError = false;
    const bool got = p.readToken(word);
    p.endIsError = true;
    if (!got) {
      // The word can be missing here because the text ended, which is a success, so the loop
      // leaves with ok as endReached says.
      ok = p.endReached;
      break;
    }
    if (word == "ROOT" || word == "JOINT") {
      VaBVHJoint root;
      // Roots are at level 1, the same count that tooDeep uses when writing, so a hierarchy
      // accepted here also passes the depth check of a save.
      if (!p.readJoint(root, true, 1)) {
        VtReportError("Unable to read ROOT section.");
        ok = false;
      } else if (newMotion.frames.count() && root.channelCount()) {
        // Its values could never be written back: the rows count only the
        // roots before the motion.
        VtReportError("Line %d:  Root \"%s\" has channels but follows the frames of the motion.", p.line(),
                      root.name.chars());
        ok = false;
      } else {
        newRoots.append(std::move(root));
      }
    } else if (word == "MOTION") {
      if (newMotion.frames.count()) {
        VtReportError("MOTION specified more than once.");
        ok = false;
      } else if (!p.readMotion(VaBVHTotalChannelCount(newRoots), newMotion) || p.errorPending()) {
        ok = false;
      }
    } else {
      VtReportError("Unexpected keyword \"%s\".", word.c_str());
      ok = false;
    }
  }
  // Also fails when something pushed an error without giving false. Nothing has been assigned to
  // the document before this test.
  if (!ok || VhErrorAddedSince(mark)) {
    VtReportError("Unable to read file \"%s\".", name);
    return false;
  }
  roots = std::move(newRoots);
  motion = std::move(newMotion);
  return true;
}

void VaBVHData::read(const VtStr& path) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Clears all earlier errors, the caller's included, so what is in the chain afterwards comes
  // from this call. That is how a caller learns the outcome, as there is no result.
  chain.clear();
  if (!VtCompIFStream::isReadable(path, chain)) return;
  VtCompIFStream in;
  in.open(path, chain);
  if (in.fail() || chain.hasError()) {
    VtReportError("Unable to open file \"%s\".", path.chars());
    return;
  }
  // A second document takes the text because closing the stream can still fail after a complete
  // read. This one is replaced after both have succeeded.
  VaBVHData read;
  read.motion.frameTime = motion.frameTime;
  bool ok = read.readStream(in, path.chars());
  // close comes first so that it runs either way; its message is added when the read itself had
  // succeeded.
  if (!in.close() && ok) {
    VtReportError("Unable to read file \"%s\".", path.chars());
    ok = false;
  }
  if (ok) *this = std::move(read);
}

namespace {

// Room for any finite double in fixed notation with 17 decimals: 1e308 has
// 309 digits before the point.
constexpr int kFixedDoubleChars = 400;

// Whether a frame time written as written gives the rate of t back.
bool closeRate(double t, double written) { return written != 0 && std::fabs(t / written - 1.0) <= 5e-9; }

// Whether fewer decimals than decimals already give the rate of t back.
bool roundsCloser(double t, int decimals) {
  char buffer[kFixedDoubleChars];
  // Starts at the six decimals that frameTime starts with, so for decimals of 6 the loop is empty
  // and the answer false.
  for (int d = 6; d < decimals; ++d) {
    std::snprintf(buffer, sizeof buffer, "%.*f", d, t);
    if (closeRate(t, std::strtod(buffer, nullptr))) return true;
  }
  return false;
}

class BVHWriter {
 public:
  explicit BVHWriter(std::ostream& out) : out_(out) {}

  void number(float v) {
    // The largest float needs 47 characters with six decimals and a sign.
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%.6f", double(v));
    out_.write(buffer, n);
  }
  // Six decimals, or as many more as make the reciprocal give the rate back
  // (1 / 0.033333 is 30.0003 frames per second; 0.0333333333 gives 30):
  // the fewest decimals whose value has a reciprocal within 5e-9 of the
  // held value's, so that a frame time read from a file keeps its digits.
  // A rounding is taken only where the value it writes would itself be
  // written with as many decimals: 6.033333333 rounds to 6.03333333 within
  // the margin, but that in turn to 6.0333333, so a save of the file read
  // back would change its text again.
  void frameTime(double t) {
    char buffer[kFixedDoubleChars];
    for (int decimals = 6; decimals <= 17; ++decimals) {
      const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, t);
      const double written = std::strtod(buffer, nullptr);
      // The exact match is tested first: 0.04 is taken at once as 0.040000, and a time of 0 passes
      // here although closeRate refuses a written 0. For 1/30 nine decimals are off by about 1e-8
      // and ten by 1e-9, so ten are written.
      if (written == t || (closeRate(t, written) && !roundsCloser(written, decimals))) {
        out_.write(buffer, n);
        return;
      }
    }
    // Too small for fixed notation: every digit.
    out_.write(buffer, std::snprintf(buffer, sizeof buffer, "%.17g", t));
  }
  void tabs(int k) {
    for (int i = 0; i < k; ++i) out_.put('\t');
  }
  void point(const VtPoint& p) {
    out_ << "OFFSET\t";
    number(p.x);
    out_.put('\t');
    number(p.y);
    out_.put('\t');
    number(p.z);
    out_.put('\n');
  }
  // The caller has already written "ROOT " or "JOINT " on the line. d is the number of tabs before
  // this joint's braces, and its contents stand one further in.
  void joint(const VaBVHJoint& j, int d) {
    out_.write(j.name.chars(), j.name.length());
    out_ << "\n";
    tabs(d);
    out_ << "{\n";
    tabs(d + 1);
    point(j.offset);
    tabs(d + 1);
    out_ << "CHANNELS " << j.channels.count();
    for (VaBVHJoint::Channel c : j.channels) {
      const char* word = VaBVHJoint::channelWord(c);
      out_ << ' ' << (word ? word : "");
    }
    out_.put('\n');
    if (j.children.count()) {
      for (const VaBVHJoint& child : j.children) {
        tabs(d + 1);
        out_ << "JOINT ";
        joint(child, d + 1);
      }
    } else if (!j.endSite.isNull()) {
      tabs(d + 1);
      out_ << "End Site\n";
      tabs(d + 1);
      out_ << "{\n";
      tabs(d + 2);
      point(j.endSite.value());
      tabs(d + 1);
      out_ << "}\n";
    }
    tabs(d);
    out_ << "}\n";
  }

 private:
  std::ostream& out_;
};

}  // namespace

bool VaBVHData::writeStream(std::ostream& out) const {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Done for all roots before the first byte goes out, as the writer recurses once per level and
  // the reader refuses deeper files.
  for (const VaBVHJoint& root : roots)
    if (tooDeep(root, 1)) {
      VtReportError("Joints are nested deeper than %d levels.", VaBVHMaxJointDepth);
      return false;
    }
  BVHWriter w(out);
  out << "HIERARCHY\n";
  for (const VaBVHJoint& root : roots) {
    out << "ROOT ";
    w.joint(root, 0);
    if (out.fail()) {
      VtReportError("Unable to write hierarchy section.");
      return false;
    }
  }
  out << "MOTION\n"
      << "Frames: " << motion.frames.count() << "\n"
      << "Frame Time: ";
  w.frameTime(motion.frameTime);
  out.put('\n');
  // A frame without values still gives its line end. readMotion relies on that when there are no
  // channels: it accepts no more frames than there are bytes left.
  for (const VaBVHFrame& frame : motion.frames) {
    for (int i = 0; i < frame.values.count(); ++i) {
      if (i) out.put('\t');
      w.number(frame.values[i]);
    }
    out.put('\n');
  }
  // The message itself makes the next line return false, as it is newer than the mark.
  if (out.fail()) VtReportError("Unable to write motion section.");
  return !VhErrorAddedSince(mark);
}

void VaBVHData::write(const VtStr& path) const {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  chain.clear();
  if (!VtCheckWritable(path, chain)) return;
  VtCompOFStream out;
  out.open(path, chain);
  if (out.fail()) {
    VtReportError("Unable to open file \"%s\".", path.chars());
    return;
  }
  bool ok = writeStream(out);
  // Brings out a failure of buffered data before the decision to keep or drop the new file.
  out.flush();
  if (out.fail()) ok = false;
  // A failed save is not put in place: the old file stays.
  if (!ok) out.setstate(std::ios_base::failbit);
  if (!out.close()) ok = false;
  // The chain was cleared on entry, so any entry found in it belongs to this save. As there is no
  // result, the caller has to look there.
  if (!ok || VhErrorAddedSince(nullptr)) VtReportError("Unable to write file \"%s\".", path.chars());
}

// Clears the chain like read does. A file that opens but starts with another word gives false
// without an error, while one that cannot be opened or holds no word also leaves an error.
bool VaIsBVHFile(const VtStr& path) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  chain.clear();
  if (!VtCompIFStream::isReadable(path, chain)) return false;
  VtCompIFStream in;
  in.open(path, chain);
  if (in.fail() || chain.hasError()) {
    VtReportError("Unable to open file \"%s\".", path.chars());
    return false;
  }
  // The first word alone: skip white space, then compare.
  std::string word;
  in >> word;
  const bool is = word == "HIERARCHY";
  if (word.empty()) VtReportError("Unexpected end of file.");
  in.close();
  return is;
}
