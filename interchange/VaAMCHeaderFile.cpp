// The AMC header as text: the keyword loop with its sections, the writer,
// and the comparison of two headers.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "capture/VhErrorScope.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaASFTokenizer.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtSStream.h"

namespace {

// An int that no character equals: sbumpc() and sgetc() return characters as non-negative ints, so
// a 0xFF byte in the text isn't taken for the end of the stream.
constexpr int kEnd = std::char_traits<char>::eof();

// Keywords, units and block words go through this comparison, so ":Version" and ":VERSION" name
// the same keyword.
bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The rest of the current line, without its newline (consumed).
std::string restOfLine(std::istream& in) {
  // Reading straight from the stream buffer leaves the stream's state flags alone. A carriage
  // return before the newline stays in the result: run() trims it off, while reference() keeps it
  // as part of its text.
  std::string line;
  std::streambuf* buf = in.rdbuf();
  // Zero bytes are kept, so that the reader refuses them (heldZeroByte).
  for (int c = buf->sbumpc(); c != kEnd && c != '\n'; c = buf->sbumpc()) line.push_back(char(c));
  // This peeks without consuming. The flag is set as soon as nothing follows, even when the last
  // line did end in a newline, because buffer calls don't set it themselves.
  if (buf->sgetc() == kEnd) in.setstate(std::ios_base::eofbit);
  return line;
}

// A zero byte is no text: it would cut the line where it is written, so a
// line that holds one is refused rather than read without it.
bool heldZeroByte(const std::string& line) {
  if (line.find('\0') == std::string::npos) return false;
  VtReportError("A line holds a NUL byte, which a text file cannot hold.");
  return true;
}

std::string trimmed(const std::string& s) {
  // The half-open range [a, b) shrinks from both sides. For "  x " it ends as a = 2, b = 3 and
  // gives "x"; for a line of blanks a meets b and the result is empty.
  size_t a = 0, b = s.size();
  while (a < b && isBlank(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && isBlank(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

VtStr str(const std::string& s) { return VtStr(s.c_str(), int(s.size())); }

// Reads a header in one pass. run() takes the lines that start with ":" and hands each to
// keyword(), whose section methods go on reading from the same stream and must leave it at the
// next ":" line. Values go straight into the header, so a failed read can leave it partly filled.
// The header and the stream are held by reference and must outlive the reader.
class HeaderReader {
 public:
  HeaderReader(VaAMCHeader& h, std::istream& in, const VtStr& dir) : h_(h), in_(in), dir_(dir) {}
  bool run(bool headerOnly, bool readASFFile);

 private:
  bool keyword(const std::string& word, const std::string& arg);
  bool units();
  bool timecodeSpecs(const char* kw);
  bool reference(const char* kw);
  bool frameRange(const std::string& arg, const char* kw);
  bool scale(const std::string& arg, const char* kw);
  bool offset(const std::string& arg, const char* kw, bool rotate);
  bool asfScale(const std::string& arg, const char* kw);
  bool constants(const char* kw, bool overrides);

  VaAMCHeader& h_;
  std::istream& in_;
  VtStr dir_;
  // formatSeen_ and angleSeen_ matter only for versions below 2.1, where run() demands both lines.
  // samplesSeen_ ends the loop in run(), and referenceSeen_ refuses a second reference section.
  bool formatSeen_ = false, angleSeen_ = false, samplesSeen_ = false, referenceSeen_ = false;
};

// The first character of a line decides: "#" is a comment, ":" a keyword, and anything else, a
// blank line included, ends the header. That character is only peeked at, so the sample data of a
// version 1.1 file is still whole for whoever reads on.
bool HeaderReader::run(bool headerOnly, bool readASFFile) {
  bool commentSeen = false, keywordSeen = false;
  std::string comments;
  std::streambuf* buf = in_.rdbuf();
  while (!samplesSeen_) {
    const int c = buf->sgetc();
    if (c == kEnd) {
      in_.setstate(std::ios_base::eofbit);
      break;
    }
    if (c == '#') {
      buf->sbumpc();
      const std::string rest = restOfLine(in_);
      // Kept are the comments before the first keyword, plus the first comment of the file if it
      // comes later. "# a", "# b", ":version 2.1", "# c" keeps a and b; ":version 2.1", "# a", "#
      // b" keeps only a.
      if (heldZeroByte(rest)) return false;
      // A later comment line is skipped whole, whatever its length.
      if (!commentSeen || !keywordSeen) comments += "#" + rest + "\n";
      commentSeen = true;
      continue;
    }
    if (c != ':') break;
    buf->sbumpc();
    std::string line = trimmed(restOfLine(in_));
    if (heldZeroByte(line)) return false;
    const size_t hash = line.find('#');
    // The rest of a keyword line from "#" on is a remark. This cut covers only the keyword's own
    // line; the lines of a section are split by the method that reads the section.
    if (hash != std::string::npos) line = trimmed(line.substr(0, hash));
    const size_t end = line.find_first_of(" \t\n\r");
    const std::string word = line.substr(0, end);
    // With ":scale 2.5 lfoot # left" the word is "scale" and the argument "2.5 lfoot". A keyword
    // that stands alone has end == npos, which makes the word the whole line and the argument
    // empty.
    const std::string arg = end == std::string::npos ? std::string() : trimmed(line.substr(end));
    if (word.empty()) {
      VtReportError("Expected key word after \":\".\n");
      return false;
    }
    keywordSeen = true;
    if (!keyword(word, arg)) return false;
  }
  if (in_.bad()) {
    VtReportError("Error reading file.");
    return false;
  }
  // No bone in the blocks of two sections.
  std::set<std::string> seen;
  for (const VaAMCASFScale& s : h_.asfScales) {
    // Names are gathered per section first, so a bone with two blocks inside one section passes.
    // Only a bone that an earlier section already put into seen is refused.
    std::set<std::string> own;
    for (const VaAMCASFScale::Entry& e : s.entries) own.insert(std::string(e.bone.chars()));
    for (const std::string& b : own)
      if (!seen.insert(b).second) {
        VtReportError("Bone \"%s\" is specified in more than one :asf-scale sections.", b.c_str());
        return false;
      }
  }
  // Only older headers need these two lines. From 2.1 on the format line may be missing, and the
  // angle unit comes from the :units section.
  if (h_.version < 2.1f) {
    if (!formatSeen_) {
      VtReportError("Expecting :fully-specified.");
      return false;
    }
    if (!angleSeen_) {
      VtReportError("Expecting :degrees or :radians.");
      return false;
    }
  }
  // Each kept line still has its "#" and its newline, so write() can put the text out as it is.
  if (!comments.empty()) h_.comments = str(comments);
  if (h_.version >= 2.1f) {
    if (!samplesSeen_) {
      VtReportError("Expecting :samples.");
      return false;
    }
    if (!headerOnly) {
      if (!readASFFile) {
        // loadASFs() works from the header's own fields, so the path is set aside while it runs
        // and put back afterwards. The result waits in ok so that the path returns on failure too.
        const VtStr path = h_.asfPath;
        h_.asfPath = VtStr();
        const bool ok = h_.loadASFs();
        h_.asfPath = path;
        return ok;
      }
      return h_.loadASFs();
    }
  }
  return true;
}

bool HeaderReader::keyword(const std::string& word, const std::string& arg) {
  // This follows the version read so far, so the place of the :version line decides how the
  // keywords after it are judged. Below 2.1 the keywords of the v2 block fall through to the
  // "Unrecognized" error, and from 2.1 on :degrees and :radians do.
  const bool v2 = h_.version >= 2.1f;
  const char* kw = word.c_str();
  const VtStr argument = str(arg);
  if (same(kw, "version")) {
    float v;
    if (!argument.toFloat(&v)) {
      VtReportError("Invalid value for \"version\".");
      return false;
    }
    // The comparison is exact, and the f suffixes are needed for it: the float nearest to 2.1
    // doesn't equal the double 2.1. A NaN differs from all three and is refused.
    if (v != 1.1f && v != 2.1f && v != 2.2f) {
      VtReportError("Unsupported AMC version (%.2f).", double(v));
      return false;
    }
    h_.version = v;
    return true;
  }
  if (same(kw, "samples-per-second")) {
    float v;
    // Written as !(v > 0) rather than v <= 0 so that a NaN is refused along with zero and negative
    // rates.
    if (!argument.toFloat(&v) || !(v > 0)) {
      VtReportError("Invalid value for \"samples-per-second\".");
      return false;
    }
    h_.samplesPerSecond = v;
    return true;
  }
  if (same(kw, "fully-specified") || same(kw, "fully-specified-by-channel")) {
    // 1 stands for the by-channel form, which is the value write() tests for; 0 is the plain form.
    h_.dataFormat = same(kw, "fully-specified") ? 0 : 1;
    formatSeen_ = true;
    return true;
  }
  if (same(kw, "custom-specified")) {
    VtReportError("The AMC data format mode, custom-specified is not supported.");
    return false;
  }
  if (same(kw, "asf-scale")) return asfScale(arg, kw);
  if (!v2 && (same(kw, "degrees") || same(kw, "radians"))) {
    // Code 1 is degrees and 2 is radians; write() relies on the 1 when it chooses the line for a
    // version 1.1 header.
    h_.angle = VaASFUnit(1.0f, true, same(kw, "degrees") ? 1 : 2);
    angleSeen_ = true;
    return true;
  }
  if (v2) {
    if (same(kw, "sample-offset")) {
      int v;
      if (!argument.toInt(&v)) {
        VtReportError("Invalid value for \"samples-offset\".");
        return false;
      }
      h_.sampleOffset = v;
      return true;
    }
    if (same(kw, "units")) {
      if (units()) return true;
      VtReportError("Unable to read :%s section.", kw);
      return false;
    }
    if (same(kw, "name")) {
      h_.name = argument;
      return true;
    }
    if (same(kw, "asf")) {
      // A relative path is meant from the directory of the motion file; when the caller gave none,
      // the current directory takes its place.
      h_.asfPath = VaASFResolvePath(argument, dir_.isNull() ? VtCurrentDirectory() : dir_);
      return true;
    }
    if (same(kw, "frame-range")) return frameRange(arg, kw);
    if (same(kw, "documentation")) {
      VaASFTokenizer t(&in_);
      t.version = h_.version;
      t.noLinePrefix = true;
      // The text is collected in a local, so the header's documentation changes only if the whole
      // section could be read.
      VtStr text;
      if (!VaASFReadDocumentation(t, text)) {
        VtReportError("Unable to read :%s section.", kw);
        return false;
      }
      h_.documentation = text;
      return true;
    }
    if (same(kw, "timecode-specification")) return timecodeSpecs(kw);
    if (same(kw, "asf-reference-begin")) return reference(kw);
    if (same(kw, "scale")) return scale(arg, kw);
    if (same(kw, "rotate-offset")) return offset(arg, kw, true);
    if (same(kw, "translate-offset")) return offset(arg, kw, false);
    if (same(kw, "samples")) {
      // Setting the flag ends the loop in run() before another character is read, so the stream is
      // left at the first line after :samples.
      samplesSeen_ = true;
      return true;
    }
    if (same(kw, "const")) return constants(kw, false);
    if (same(kw, "const-override")) return constants(kw, true);
  }
  VtReportError("Unrecognized key word \"%s\".", kw);
  return false;
}

bool HeaderReader::units() {
  // The tokenizer works on the reader's own stream and starts just behind the keyword line, which
  // run() has already consumed.
  VaASFTokenizer t(&in_);
  t.sectionPending = true;
  t.noLinePrefix = true;
  // A quantity the section does not name is back at its default.
  h_.mass = h_.length = h_.angle = VaASFUnit(1.0f, true, 0);
  return VaASFReadUnits(t, h_.mass, h_.length, h_.angle);
}

// Each line of the section is a name, a base rate and any number of aliases, as in "film 24
// cinema". The section ends at a line that starts with ":", which stays unread for run(). A later
// section replaces the list of an earlier one.
bool HeaderReader::timecodeSpecs(const char* kw) {
  h_.timecodeSpecs.clear();
  std::streambuf* buf = in_.rdbuf();
  // Reports the specific message and then the general one for the section. The format is given one
  // string value in each case, which is why a message without a value still ends in "%s" and
  // passes "".
  auto fail = [&](const char* format, const char* value) {
    VtReportError(format, value);
    VtReportError("Unable to read :%s section.", kw);
    return false;
  };
  for (;;) {
    const int c = buf->sgetc();
    if (c == kEnd || c == ':') return true;
    const std::string line = restOfLine(in_);
    if (heldZeroByte(line)) {
      VtReportError("Unable to read :%s section.", kw);
      return false;
    }
    std::set<int> unused;
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
      at = line.find_first_not_of(" \t\r\v\f", at);
      if (at == std::string::npos) break;
      const size_t end = line.find_first_of(" \t\r\v\f", at);
      words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      // After the last word end is npos. The search from npos then finds nothing, so the loop ends
      // on its next turn.
      at = end;
    }
    if (words.empty()) continue;
    if (words.size() == 1) return fail("Expected timecode base rate.%s", "");
    VaAMCTimecodeSpec spec;
    spec.name = str(words[0]);
    std::string rate = words[1];
    if (same(rate.c_str(), "unknown")) {
      spec.rateUnknown = true;
      spec.dropFrameUnknown = true;
    } else {
      spec.rateUnknown = false;
      spec.dropFrameUnknown = false;
      spec.dropFrame = false;
      std::string number = rate;
      // "29.97df" gives rate 29.97 with drop frame, "30--" gives 30 with drop frame unknown, and
      // "24" is taken whole. Asking for more than two characters makes sure that some text is left
      // for the number once the suffix is cut off.
      if (rate.size() > 2) {
        const std::string suffix = rate.substr(rate.size() - 2);
        if (same(suffix.c_str(), "df")) {
          spec.dropFrame = true;
          number = rate.substr(0, rate.size() - 2);
        } else if (suffix == "--") {
          spec.dropFrameUnknown = true;
          number = rate.substr(0, rate.size() - 2);
        }
      }
      float v;
      // The number without its suffix is parsed, but the message shows the word as the file has
      // it. A rate that is zero, negative or NaN is refused.
      if (!str(number).toFloat(&v) || !(v > 0))
        return fail("Invalid value specified for base rate of timecode (%s).", rate.c_str());
      spec.rate = v;
    }
    for (size_t i = 2; i < words.size(); ++i) spec.aliases.append(str(words[i]));
    h_.timecodeSpecs.append(spec);
  }
}

bool HeaderReader::reference(const char* kw) {
  if (referenceSeen_) {
    VtReportError("The :%s section is specified more than once.", kw);
    VtReportError("Unable to read :%s section.", kw);
    return false;
  }
  referenceSeen_ = true;
  std::string text;
  std::streambuf* buf = in_.rdbuf();
  while (buf->sgetc() != kEnd) {
    const std::string line = restOfLine(in_);
    if (heldZeroByte(line)) return false;
    // 18 is the length of ":ASF-REFERENCE-END". Only the first 18 characters count, so a carriage
    // return after the marker does no harm. The look at line[1] is a cheap test that spares most
    // lines the copy and the full comparison.
    if (line.size() >= 18 && (line[1] == 'a' || line[1] == 'A') &&
        same(line.substr(0, 18).c_str(), ":ASF-REFERENCE-END"))
      break;
    // The newline that restOfLine() dropped is put back on every line. write() depends on it: it
    // prints its end marker directly behind this text, and the marker must start a line.
    text += line + "\n";
  }
  if (in_.bad()) {
    VtReportError("Read error.");
    VtReportError("Unable to read :%s section.", kw);
    return false;
  }
  if (!text.empty()) h_.referenceText = str(text);
  return true;
}

// Expects start, end and frames per second, as in "unknown 120 30", where either end may be
// "unknown". The header is changed only after all three have passed, so a bad line leaves the old
// range whole.
bool HeaderReader::frameRange(const std::string& arg, const char* kw) {
  VtStr text = str(arg);
  VtStr word;
  VaAMCTakeWord(text, word);
  // The comma operator runs the report first and then yields false, which puts the message and the
  // failing return into one statement. The same form is used throughout the methods below.
  if (word.isNull()) return VtReportError("Expecting start frame for :%s.", kw), false;
  // An unknown end keeps the value 0. It still takes part in differences(), so two ranges with the
  // same unknown end compare equal there.
  float start = 0, end = 0, rate;
  const bool startUnknown = same(word.chars(), "unknown");
  if (!startUnknown && !word.toFloat(&start))
    return VtReportError("Invalid value for the start frame of :%s.", kw), false;
  VaAMCTakeWord(text, word);
  if (word.isNull()) return VtReportError("Expecting end frame for :%s.", kw), false;
  const bool endUnknown = same(word.chars(), "unknown");
  if (!endUnknown && !word.toFloat(&end))
    return VtReportError("Invalid value for the end frame of :%s.", kw), false;
  // The order can be checked only if both ends are known, and equal ends are allowed: "10 10 30"
  // is a range of a single frame position.
  if (!startUnknown && !endUnknown && start > end)
    return VtReportError("The end frame cannot be before the start frame for :%s.", kw), false;
  VaAMCTakeWord(text, word);
  if (word.isNull()) return VtReportError("Expecting fps for :%s.", kw), false;
  if (!word.toFloat(&rate)) return VtReportError("Invalid value for the fps of :%s.", kw), false;
  if (!(rate > 0)) return VtReportError("Invalid value for fps of :%s.", kw), false;
  h_.startUnknown = startUnknown;
  h_.start = start;
  h_.endUnknown = endUnknown;
  h_.end = end;
  h_.rangeRate = rate;
  return true;
}

bool HeaderReader::scale(const std::string& arg, const char* kw) {
  if (arg.empty()) return VtReportError("Expecting factor for :%s.", kw), false;
  VaAMCScale s;
  if (!VaAMCParseScaleLine(&s.factor, s.bone, str(arg), kw)) return false;
  // A scale without a bone name is the global one, held under the null name. The lookup therefore
  // allows one global scale and one for each bone.
  if (h_.findScale(s.bone)) {
    if (s.bone.isNull())
      VtReportError("A global scale factor can only be specified once.");
    else
      VtReportError("A scale factor for %s has been specified more than once.", s.bone.chars());
    return false;
  }
  h_.scales.append(s);
  return true;
}

// Serves both offset keywords. The vector, the order word (rotation only) and the bone are taken
// off the front of text in turn: "0 90 0 xyz lfoot" is a rotation by (0, 90, 0) in order xyz for
// lfoot, while a translation line is just "0 1 0 lfoot".
bool HeaderReader::offset(const std::string& arg, const char* kw, bool rotate) {
  VtStr text = str(arg);
  float x, y, z;
  if (!VaAMCParseXYZ(text, &x, &y, &z))
    return VtReportError("Unable to read the offset vector for :%s.", kw), false;
  // This start value doesn't reach a stored offset: a rotation replaces it or fails, and a
  // translation has no order.
  VtIntArray order{1, 2, 3};
  VtStr word;
  if (rotate) {
    VaAMCTakeWord(text, word);
    if (word.isNull()) return VtReportError("Expecting the rotation order for :%s.", kw), false;
    VtDArray<int> codes = VaASFReadAxisOrder(word, "rotorder");
    // The count must be checked before the three codes are indexed below.
    if (codes.count() != 3) return VtReportError("Unable to read the rotation order for :%s.", kw), false;
    order = VtIntArray{codes[0], codes[1], codes[2]};
  }
  VtStr bone;
  // With no word left the bone stays null, which makes this the default offset. The
  // findRotateOffset() and findTranslateOffset() calls below then look for another default.
  VaAMCTakeWord(text, bone);
  text.trimLeft();
  if (!text.isEmpty()) {
    if (rotate)
      VtReportError("Unexpected value \"%s\" for :%s.", text.chars(), kw);
    else
      VtReportError("Unexpected \"%s\" encountered for :%s.", text.chars(), kw);
    return false;
  }
  const bool taken = rotate ? h_.findRotateOffset(bone) != nullptr : h_.findTranslateOffset(bone) != nullptr;
  if (taken) {
    if (bone.isNull())
      VtReportError("More than one default :%s is specified.", kw);
    else
      VtReportError("More than one :%s specified for %s.", kw, bone.chars());
    return false;
  }
  if (rotate) {
    VaAMCRotateOffset r;
    r.x = x, r.y = y, r.z = z, r.bone = bone, r.order = order;
    h_.rotateOffsets.append(r);
  } else {
    VaAMCTranslateOffset t;
    t.x = x, t.y = y, t.z = z, t.bone = bone;
    h_.translateOffsets.append(t);
  }
  return true;
}

// The keyword line gives a factor and an optional root. Then come blocks of the form "begin, name,
// factor or direction lines, end". The section is built in a local and appended only once its end
// is reached with no block open, so a faulty section adds nothing to the header.
bool HeaderReader::asfScale(const std::string& arg, const char* kw) {
  if (arg.empty()) return VtReportError("Expecting factor for :%s.", kw), false;
  VaAMCASFScale section;
  if (!VaAMCParseScaleLine(&section.factor, section.root, str(arg), kw)) return false;
  if (h_.findASFScale(section.root)) {
    if (section.root.isNull())
      VtReportError("A global scale factor can only be specified once.");
    else
      VtReportError("A scale factor for %s has been specified more than once.", section.root.chars());
    return false;
  }
  VaASFTokenizer t(&in_);
  t.sectionPending = true;
  t.noLinePrefix = true;
  char token[VaASFTokenSize];
  // All three flags speak of the current block: whether one is open, and whether it has had its
  // name and its scale-compensate line. The last two are cleared at each "begin".
  bool open = false, named = false, compensated = false;
  VaAMCASFScale::Entry entry;
  auto values = [&](const char* what, VtDArray<float>& out) {
    VtDArray<VtStr> words = VaASFReadLineTokens(t);
    for (const VtStr& w : words) {
      // VaAMCParseFactor() returns just a number, which can't show a failure. The newest entry of
      // the error chain is noted first, and anything added after it means the word was bad.
      const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
      const float v = VaAMCParseFactor(w, what, kw);
      if (VhErrorAddedSince(mark)) return false;
      out.append(v);
    }
    return true;
  };
  for (;;) {
    t.readTokenSkippingNewlines(token, sizeof token);
    // The section has no end keyword of its own: it stops at the next section or at the end of the
    // file. An empty token alone isn't enough to stop; the tokenizer must also be at its end.
    if (VaASFIsEndOfSection(token) || (token[0] == 0 && t.atEnd())) {
      if (open) return VtReportError("Expected 'end' keyword in :%s section.", kw), false;
      h_.asfScales.append(section);
      return true;
    }
    if (same(token, "begin")) {
      if (open) return VtReportError("Expected 'end' keyword in :%s section.", kw), false;
      open = true;
      named = compensated = false;
      // A fresh entry keeps the name, operations and compensation of the previous block out of
      // this one.
      entry = VaAMCASFScale::Entry();
      continue;
    }
    if (!open) {
      if (same(token, "end")) return VtReportError("Unexpected 'end' encountered in :%s section.", kw), false;
      return VtReportError("Data specified outside of begin/end pair in :%s section.", kw), false;
    }
    if (same(token, "name")) {
      if (named) return VtReportError("Duplicate name specification in :%s section.", kw), false;
      t.readTokenSkippingNewlines(token, sizeof token);
      entry.bone = token;
      named = true;
    } else if (same(token, "factor")) {
      VtDArray<float> v;
      if (!values("factor", v)) return false;
      // One value scales all axes alike and three scale x, y and z separately, so "factor 2"
      // becomes a UniformFactor and "factor 2 1 1" a NonUniformFactor. A block may hold several
      // factor and direction lines, and they are stored in the order of the file.
      if (v.count() != 1 && v.count() != 3)
        return VtReportError("Expecting one value or three values for factor in :%s section.", kw), false;
      for (float f : v)
        if (f == 0) return VtReportError("Invalid value '0' for factor in :%s section.", kw), false;
      if (v.count() == 1)
        entry.operations.append(new VaAMCASFScale::UniformFactor(v[0]));
      else
        entry.operations.append(new VaAMCASFScale::NonUniformFactor(v[0], v[1], v[2]));
    } else if (same(token, "direction")) {
      VtDArray<float> v;
      if (!values("direction", v)) return false;
      if (v.count() != 3)
        return VtReportError("Expecting three values for direction in :%s section.", kw), false;
      entry.operations.append(new VaAMCASFScale::Direction(v[0], v[1], v[2]));
    } else if (same(token, "scale-compensate")) {
      if (compensated)
        return VtReportError("Duplicate scale-compensate specification in :%s section.", kw), false;
      VtDArray<VtStr> words = VaASFReadLineTokens(t);
      if (words.count() == 0)
        return VtReportError("Expecting value for scale-compensate in :%s section.", kw), false;
      if (words.count() > 1)
        return VtReportError("Unexpected value '%s' for scale-compensate in :%s section.", words[1].chars(),
                             kw),
               false;
      const char* w = words[0].chars();
      // 1, 2 and 3 are the codes that write() turns back into words. 0 is what an entry without
      // this line is expected to have when written, and here it marks a word that isn't known.
      entry.compensate = same(w, "parent") ? 1 : same(w, "child") ? 2 : same(w, "both") ? 3 : 0;
      if (entry.compensate == 0)
        return VtReportError("Invalid value '%s' for scale-compensate in :%s section.", w, kw), false;
      compensated = true;
    } else if (same(token, "end")) {
      // A block needs a name and at least one operation; scale-compensate may be left out.
      if (!named) return VtReportError("Expecting name in begin/end pair of :%s section.", kw), false;
      if (entry.operations.count() == 0)
        return VtReportError("Expecting at least one factor or direction in begin/end pair of :%s section.",
                             kw),
               false;
      section.entries.append(entry);
      open = false;
    } else {
      return VtReportError("Unexpected '%s' encountered in :%s section.", token, kw), false;
    }
  }
}

bool HeaderReader::constants(const char* kw, bool overrides) {
  VaAMCConstants& list = overrides ? h_.overrides : h_.constants;
  // The list holds plain pointers that belong to the header, so they must be deleted before
  // clear() drops them. A second section of the same kind therefore replaces the first instead of
  // adding to it.
  for (VaAMCConstant* c : list) delete c;
  list.clear();
  if (!VaAMCReadConstants(in_, list, overrides)) {
    VtReportError("Unable to read :%s section.", kw);
    return false;
  }
  // checkConstantTypes() answers true when it finds a conflict. The constants just read are then
  // thrown away, so the header doesn't keep a list of mixed types. Overrides aren't put through
  // this check here.
  if (!overrides && h_.checkConstantTypes()) {
    h_.clearConstants();
    return false;
  }
  return true;
}

}  // namespace

bool VaAMCHeader::read(std::istream& in, const VtStr& amcDirectory, bool headerOnly, bool readASFFile) {
  // The mark is taken before anything is read. Errors already in the chain don't count against
  // this header, but one reported during the read makes it fail even if the reader returned true.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  reset();
  HeaderReader reader(*this, in, amcDirectory);
  return reader.run(headerOnly, readASFFile) && !VhErrorAddedSince(mark);
}

// ---- Writing ------------------------------------------------------------------------------

namespace {

// Fixed notation with the given decimals; a float that those decimals do
// not give back is written with nine significant digits instead, so that
// the header reads back unchanged.
void fixed(std::ostream& out, int decimals, double v) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  // With four decimals 0.25 is written "0.2500" and kept, while a third gives "0.3333", which
  // reads back as another float, so "0.333333343" is written instead. A version of 2.1 passes with
  // two decimals as "2.10".
  if (std::strtof(text, nullptr) != float(v)) std::snprintf(text, sizeof text, "%.9g", v);
  out << text;
}

void general9(std::ostream& out, double v) {
  char text[64];
  // Whole numbers stay short in this notation: 90 is written "90", while 0.1 held as a float
  // becomes "0.100000001".
  std::snprintf(text, sizeof text, "%.9g", v);
  out << text;
}

bool sameValue(const VaAMCConstant& a, const VaAMCConstant& b) {
  // The types must be found equal first, since the casts below are valid only if both constants
  // are of the kind that a reports.
  if (a.isStr() != b.isStr()) return false;
  if (a.isStr())
    return static_cast<const VaAMCStrConstant&>(a).value == static_cast<const VaAMCStrConstant&>(b).value;
  return static_cast<const VaAMCFloatConstant&>(a).value == static_cast<const VaAMCFloatConstant&>(b).value;
}

// One line per run of consecutive constants of one name and value over
// different bones: grouping only neighbours keeps the order of the list, so
// that it reads back the same.
void writeConstantGroups(std::ostream& out, const VaAMCConstants& list) {
  int i = 0;
  while (i < list.count()) {
    const VaAMCConstant& c = *list[i];
    VtDArray<VtStr> bones;
    // k starts one past i, so each turn writes at least one constant and the loop moves on. A
    // constant without a bone skips the search and gets a line of its own with an empty bone list.
    int k = i + 1;
    if (!c.bone.isNull()) {
      bones.append(c.bone);
      for (; k < list.count(); ++k) {
        const VaAMCConstant& d = *list[k];
        if (d.bone.isNull() || !(d.name == c.name) || !sameValue(c, d)) break;
        bool known = false;
        for (const VtStr& b : bones) known = known || b == d.bone;
        // A repeated bone closes the run. Three neighbours of one name and value on hip, knee and
        // hip give two lines, the first for hip and knee and the second for hip.
        if (known) break;
        bones.append(d.bone);
      }
    }
    VaAMCWriteConstantLine(out, c.name, c, bones);
    i = k;
  }
}

}  // namespace

// Writes the parts in a fixed order that read() accepts: :version comes before the keywords that
// depend on it, and :samples is last because the reader stops there. Below version 2.1 only the
// comments, sample rate, skeleton scales, data format and angle unit are written. Failures are
// reported to the given handler.
bool VaAMCHeader::write(std::ostream& out, VtExceptionHandler& handler) const {
  const bool v2 = version >= 2.1f;
  out << comments.chars();
  if (v2) {
    out << ":version ";
    fixed(out, 2, version);
    out << '\n';
    if (!name.isNull()) out << ":name " << name.chars() << '\n';
    if (!asfPath.isNull()) out << ":asf " << VtStrPathToStore(asfPath, VtDataDirVariable()).chars() << '\n';
  }
  // A rate that isn't positive counts as not given. Writing it would make a line that the reader
  // refuses.
  if (samplesPerSecond > 0) {
    // General notation, with the digits a float needs to read back.
    out << ":samples-per-second ";
    general9(out, samplesPerSecond);
    out << '\n';
  }
  // When effective units are set they stand in for the header's own three, here and in the
  // :degrees or :radians line further down.
  const VaASFUnit& m = effectiveUnits ? effectiveUnits->mass : mass;
  const VaASFUnit& l = effectiveUnits ? effectiveUnits->length : length;
  const VaASFUnit& a = effectiveUnits ? effectiveUnits->angle : angle;
  if (v2) {
    if (sampleOffset != 0) out << ":sample-offset " << sampleOffset << '\n';
    // The rate tells whether there is a range at all, since frameRange() accepts none without a
    // positive rate. The ends can't serve for this, as 0 is a valid frame.
    if (rangeRate > 0) {
      out << ":frame-range ";
      if (startUnknown)
        out << "unknown";
      else
        fixed(out, 4, start);
      out << ' ';
      if (endUnknown)
        out << "unknown";
      else
        fixed(out, 4, end);
      out << ' ';
      fixed(out, 4, rangeRate);
      out << '\n';
    }
    if (!documentation.isNull()) VaASFWriteDocumentation(out, documentation);
    // Code 0 means that the quantity wasn't named. The section appears if at least one was, and
    // lists only those; units() puts the others back at their default on reading.
    if (m.code || l.code || a.code) {
      out << ":units\n";
      VtExceptionHandler& chain = VtGlobalExceptionHandler();
      // The unit writers report to the global chain, not to handler. The mark lets their errors be
      // noticed and passed on as one message of this method.
      const VtExceptionHandler::Entry* mark = chain.newestEntry();
      if (m.code) (out << "  ", m.writeMass(out), out << '\n');
      if (l.code) (out << "  ", VaASFWriteLengthUnit(l, out, nullptr), out << '\n');
      if (a.code) (out << "  ", a.writeAngle(out), out << '\n');
      if (VhErrorAddedSince(mark)) {
        handler.addError("Unable to write units.");
        return false;
      }
    }
    if (timecodeSpecs.count()) {
      out << ":timecode-specification\n";
      for (const VaAMCTimecodeSpec& t : timecodeSpecs) {
        out << "  ";
        t.write(out);
        out << '\n';
      }
    }
    for (const VaAMCScale& s : scales) {
      out << ":scale ";
      fixed(out, 4, s.factor);
      if (!s.bone.isNull()) out << ' ' << s.bone.chars();
      out << '\n';
    }
    for (const VaAMCRotateOffset& r : rotateOffsets) {
      out << ":rotate-offset ";
      general9(out, r.x);
      out << ' ';
      general9(out, r.y);
      out << ' ';
      general9(out, r.z);
      out << ' ';
      // The order word stands between the vector and the bone, which is the sequence in which
      // offset() takes them off the line.
      VaASFWriteAxisOrder(out, r.order);
      if (!r.bone.isNull()) out << ' ' << r.bone.chars();
      out << '\n';
    }
    for (const VaAMCTranslateOffset& t : translateOffsets) {
      out << ":translate-offset ";
      general9(out, t.x);
      out << ' ';
      general9(out, t.y);
      out << ' ';
      general9(out, t.z);
      if (!t.bone.isNull()) out << ' ' << t.bone.chars();
      out << '\n';
    }
  }
  // Every section and block is written, also those that change nothing, so
  // that a saved motion keeps what its file said.
  for (const VaAMCASFScale& s : asfScales) {
    out << ":asf-scale ";
    fixed(out, 4, s.factor);
    if (!s.root.isNull()) out << ' ' << s.root.chars();
    out << '\n';
    for (const VaAMCASFScale::Entry& e : s.entries) {
      out << "  begin\n    name " << e.bone.chars() << '\n';
      // Only the three codes that asfScale() gives out have a word; with another value the line is
      // left out.
      if (e.compensate >= 1 && e.compensate <= 3)
        out << "    scale-compensate "
            << (e.compensate == 1   ? "parent"
                : e.compensate == 2 ? "child"
                                    : "both")
            << '\n';
      for (const VaAMCASFScale::ScaleOperation* op : e.operations) {
        if (op->isUniformFactor()) {
          out << "    factor ";
          general9(out, static_cast<const VaAMCASFScale::UniformFactor*>(op)->factor);
          out << '\n';
        } else {
          // Past the uniform case the operation is a direction or a three-value factor. This flag
          // picks both the cast and the keyword, so a new kind of operation needs a branch of its
          // own here.
          const bool direction = op->isDirection();
          float x, y, z;
          if (direction) {
            auto* d = static_cast<const VaAMCASFScale::Direction*>(op);
            x = d->x, y = d->y, z = d->z;
          } else {
            auto* f = static_cast<const VaAMCASFScale::NonUniformFactor*>(op);
            x = f->x, y = f->y, z = f->z;
          }
          out << (direction ? "    direction " : "    factor ");
          general9(out, x);
          out << ' ';
          general9(out, y);
          out << ' ';
          general9(out, z);
          out << '\n';
        }
      }
      out << "  end\n";
    }
  }
  out << (dataFormat == 1 && v2 ? ":fully-specified-by-channel\n" : ":fully-specified\n");
  if (out.fail()) {
    handler.addError("Unable to write data format.");
    return false;
  }
  if (!v2) {
    // The angle unit must be one of the two lines that a version 1.1 reader asks for, so any code
    // other than 1 is written as radians.
    out << (a.code == 1 ? ":degrees\n" : ":radians\n");
    if (out.fail()) {
      handler.addError("Unable to write angular units.");
      return false;
    }
    // An old header has no :samples line; the sample data follows directly.
    return true;
  }
  // The reference goes out as the file gave it, so that a saved motion
  // keeps its reference text exactly; a skeleton set without a text is
  // written by the skeleton writer.
  if (!referenceText.isNull()) {
    out << ":asf-reference-begin\n" << referenceText.chars() << ":asf-reference-end\n";
  } else if (referenceASF) {
    out << ":asf-reference-begin\n";
    if (!referenceASF->write(out)) {
      handler.addError("Unable to write the ASF reference.");
      return false;
    }
    out << ":asf-reference-end\n";
  }
  if (constants.count()) {
    out << ":const\n";
    writeConstantGroups(out, constants);
  }
  if (overrides.count()) {
    out << ":const-override\n";
    writeConstantGroups(out, overrides);
  }
  out << ":samples\n";
  return !out.fail();
}

// ---- Comparison ---------------------------------------------------------------------------

namespace {

// Compares two lists by bone name, whatever their order. Each list is checked against the other,
// so that entries missing on either side are found. An entry with no partner is neutral if it has
// no effect, else real: a translation (0, 0, 0) found on one side only sets neutral, (0, 1, 0)
// sets real. The flags are only ever raised here, so the caller must clear them first.
template <class List>
void compareByBone(const List& a, const List& b, bool* real, bool* neutral,
                   bool (*equal)(const typename std::remove_reference<decltype(a[0])>::type&,
                                 const typename std::remove_reference<decltype(a[0])>::type&),
                   bool (*isNeutral)(const typename std::remove_reference<decltype(a[0])>::type&)) {
  for (int pass = 0; pass < 2; ++pass) {
    const List& x = pass == 0 ? a : b;
    const List& y = pass == 0 ? b : a;
    for (const auto& e : x) {
      const typename std::remove_reference<decltype(a[0])>::type* found = nullptr;
      for (const auto& f : y)
        if (!found && f.bone == e.bone) found = &f;
      if (found) {
        if (!equal(e, *found)) *real = true;
      } else if (isNeutral(e)) {
        *neutral = true;
      } else {
        *real = true;
      }
    }
  }
}

template <class T>
bool sameXYZ(const T& a, const T& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
template <class T>
bool zeroXYZ(const T& a) {
  return a.x == 0 && a.y == 0 && a.z == 0;
}
bool sameFactor(const VaAMCScale& a, const VaAMCScale& b) { return a.factor == b.factor; }
// A factor of 1 changes nothing, so a scale that has it on one side only counts as a neutral
// difference.
bool unitFactor(const VaAMCScale& a) { return a.factor == 1; }

bool sameConstantList(const VaAMCConstants& a, const VaAMCConstants& b) {
  if (a.count() != b.count()) return false;
  // The lists are compared place by place, so the same constants in another order count as
  // different. The count check above keeps the index inside both lists.
  for (int i = 0; i < a.count(); ++i)
    if (!(a[i]->name == b[i]->name) || !(a[i]->bone == b[i]->bone)) return false;
  return true;
}

// The same unit in effect: "m/1" and "m" (which is how the writer gives a
// factor of 1 back) are one unit, whichever flag the factor was read with.
bool sameUnit(const VaASFUnit& a, const VaASFUnit& b) {
  return a.code == b.code && a.effectiveFactor() == b.effectiveFactor();
}

}  // namespace

// Replaces the content of out with the codes of the parts that differ, in rising order and each at
// most once. The codes run from 0 to 23; a new one must also be covered by allDifferences(), and
// by differsOnlyByDefaults() if it is harmless.
void VaAMCHeader::differences(const VaAMCHeader& o, VtDArray<Difference>& out) const {
  out.clear();
  auto add = [&out](bool differs, int code) {
    if (differs) out.append(code);
  };
  add(!(comments == o.comments), 0);
  add(!(version == o.version), 1);
  add(!(name == o.name), 2);
  add(!(documentation == o.documentation), 3);
  add(!(asfPath == o.asfPath), 4);
  add(!(referenceText == o.referenceText), 5);
  add(!(samplesPerSecond == o.samplesPerSecond), 6);
  add(sampleOffset != o.sampleOffset, 7);
  add(startUnknown != o.startUnknown || !(start == o.start) || !(end == o.end) ||
          endUnknown != o.endUnknown || !(rangeRate == o.rangeRate),
      8);
  add(!sameUnit(mass, o.mass) || !sameUnit(length, o.length) || !sameUnit(angle, o.angle), 9);
  add(dataFormat != o.dataFormat, 10);
  bool specs = timecodeSpecs.count() != o.timecodeSpecs.count();
  // The loop runs only while no difference is known. With unequal counts it doesn't start, so
  // o.timecodeSpecs isn't indexed past its end.
  for (int i = 0; !specs && i < timecodeSpecs.count(); ++i) specs = !(timecodeSpecs[i] == o.timecodeSpecs[i]);
  add(specs, 11);
  // For the two skeletons only their presence is compared, not what they hold.
  add((asf != nullptr) != (o.asf != nullptr), 12);
  add((referenceASF != nullptr) != (o.referenceASF != nullptr), 13);
  add(!(directory == o.directory), 14);
  add(!VaAMCSameASFScales(asfScales, o.asfScales), 15);
  bool real = false, neutral = false;
  compareByBone(translateOffsets, o.translateOffsets, &real, &neutral, &sameXYZ<VaAMCTranslateOffset>,
                &zeroXYZ<VaAMCTranslateOffset>);
  add(real, 16);
  add(neutral, 17);
  // compareByBone() doesn't lower the flags, so without this the result for the translations would
  // carry over to the rotations.
  real = neutral = false;
  compareByBone(rotateOffsets, o.rotateOffsets, &real, &neutral, &sameXYZ<VaAMCRotateOffset>,
                &zeroXYZ<VaAMCRotateOffset>);
  add(real, 18);
  add(neutral, 19);
  real = neutral = false;
  compareByBone(scales, o.scales, &real, &neutral, &sameFactor, &unitFactor);
  add(real, 20);
  add(neutral, 21);
  add(!sameConstantList(constants, o.constants), 22);
  add(!sameConstantList(overrides, o.overrides), 23);
}

bool VaAMCHeader::operator==(const VaAMCHeader& other) const {
  VtDArray<Difference> d;
  differences(other, d);
  return d.count() == 0;
}

bool VaAMCHeader::differsOnlyByDefaults(const VaAMCHeader& other) const {
  VtDArray<Difference> d;
  differences(other, d);
  for (int code : d)
    if (code != 17 && code != 19 && code != 21) return false;
  return true;
}

void VaAMCHeader::allDifferences(VtDArray<Difference>& out) {
  // Unlike differences(), this appends to what out already holds. The upper bound must match the
  // highest code used there.
  for (int i = 0; i <= 23; ++i) out.append(i);
}

VtStr VaAMCJoinNames(const std::set<std::string>& names) {
  std::string s;
  // The set holds each name once and in sorted order, so the same names give the same text each
  // time: hip and knee give "hip knee". An empty set gives an empty text.
  for (const std::string& n : names) {
    if (!s.empty()) s += ' ';
    s += n;
  }
  return str(s);
}

void VaAMCWarnMissingAttributeValues(const std::set<std::string>& names, const char* typeWord) {
  VtStr text;
  text.format("The following roots/bones do not specify expected %s values for one or more attributes: ",
              typeWord);
  // The names are added after format() has run, so a percent sign in a bone name plays no part in
  // the formatting.
  text += VaAMCJoinNames(names);
  VtReportWarningStr(text);
}
