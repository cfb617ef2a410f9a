// The text form of single AMC values: channel values, root/bone lines,
// samples, timecode values and specifications, constants, quoted strings,
// factors and coordinate triples.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "capture/VhErrorScope.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaASFTokenizer.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtSStream.h"

namespace {

// Takes an int so that an end-of-file code from a stream buffer can be passed in; that code is not
// blank. The set is fixed and does not depend on the locale.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Shared by write and print, which differ in the handler used and in whether an infinite float is
// refused. Unknown is tested before the kind, so the number behind an unknown value is not looked
// at. When a value is refused, an error is added and nothing is written for it.
bool writeChannel(std::ostream& out, const VaAMCChannelValue& v, VtExceptionHandler& handler,
                  bool finiteFloat) {
  if (v.unknown) {
    out << "unknown";
    return true;
  }
  switch (v.kind) {
    case VaAMCFloat: {
      // The number is held as a double for all kinds. Narrowing comes before the tests, so they
      // judge the value that would really be written.
      const float f = float(v.number);
      if (std::isnan(f)) {
        handler.addError("Single precision floating point value is not a number (nan).");
        return false;
      }
      if (finiteFloat && std::isinf(f)) {
        handler.addError("Invalid single precision floating point value (inf).");
        return false;
      }
      char text[64];
      // Nine significant digits are enough for a float to read back as the same value: 0.1f is
      // written as "0.100000001".
      std::snprintf(text, sizeof text, "%.9g", double(f));
      out << text;
      return true;
    }
    case VaAMCDouble:
      if (std::isnan(v.number)) {
        handler.addError("Double precision floating point value is not a number (nan).");
        return false;
      }
      if (std::isinf(v.number)) {
        handler.addError("Invalid double precision floating point value (inf).");
        return false;
      }
      VtWriteDouble(out, v.number);
      return true;
    case VaAMCInt: {
      // Rounds halves upward, so 2.5 becomes 3 and -2.5 becomes -2. Printing the double avoids a
      // conversion to int, which a large value would not survive.
      const double r = std::floor(v.number + 0.5);
      char text[64];
      std::snprintf(text, sizeof text, "%.0f", r);
      out << text;
      return true;
    }
    case VaAMCBool:
      out << (v.number == 0 ? "false" : "true");
      return true;
    case VaAMCString:
      // The text goes out as it stands; the by-channel form does its own escaping in
      // VaAMCDOFGroup::write and does not come here for a known string.
      out << '"' << v.text.chars() << '"';
      return true;
    default:
      out << v.text.chars();
      return true;
  }
}

}  // namespace

// Lets an infinite float through, while print refuses it; an infinite double is refused by both.
bool VaAMCChannelValue::write(std::ostream& out, VtExceptionHandler& handler) const {
  return writeChannel(out, *this, handler, false);
}

bool VaAMCChannelValue::print(std::ostream& out) const {
  return writeChannel(out, *this, VtGlobalExceptionHandler(), true);
}

void VaWriteTransformKind(std::ostream& out, int kind) {
  static const char* const names[] = {"RX", "RY", "RZ", "TX", "TY"};
  // Kind 5 and also any value outside 0 to 5 come out as "TZ".
  out << (kind >= 0 && kind <= 4 ? names[kind] : "TZ");
}

// Writes the name and the values but no line end, which is left to VaAMCSample::write. In the
// by-channel form values look like "rx=10 ry=20"; otherwise they are bare numbers whose meaning
// lies in their order.
bool VaAMCDOFGroup::write(std::ostream& out, const VaAMCData& data, VtExceptionHandler& handler) const {
  out << nameText() << ' ';
  if (out.fail()) {
    handler.addError("Unable to write name.");
    return false;
  }
  const bool byChannel = data.header.dataFormat == 1;
  for (int i = 0; i < values.count(); ++i) {
    const VaAMCChannelValue& v = values[i];
    if (byChannel) {
      if (i) out << ' ';
      out << v.name.chars() << '=';
      if (v.kind == VaAMCString && !v.unknown) {
        // The channel form undoes backslash escapes: quotes and backslashes
        // of the text are escaped so that it reads back.
        out << '"';
        for (const char* p = v.text.chars(); *p; ++p) out << (*p == '"' || *p == '\\' ? "\\" : "") << *p;
        out << '"';
      } else if (!v.write(out, VtGlobalExceptionHandler())) {
        VtReportError("Unable to write value for channel \"%s\" of \"%s\".", v.name.chars(), nameText());
        return false;
      } else if (v.kind == VaAMCWord && !v.unknown && v.text.length() > 0 &&
                 v.text.chars()[v.text.length() - 1] == '\\') {
        // A word that ends in a backslash must not end the line: the reader
        // would take it for a continued line.
        out << ' ';
      }
    } else {
      if (!v.write(out, handler)) {
        handler.addError("Unable to write value for \"%s\".", nameText());
        return false;
      }
      // Separates the values and also follows the last one, so that in this form too a word ending
      // in a backslash does not end the line.
      out << ' ';
      if (out.fail()) {
        handler.addError("Unable to write value.");
        return false;
      }
    }
  }
  return true;
}

// Writes the number line, an optional ":meta" line and then one line per group. It fails at the
// first group that cannot be written, with the lines before it already in the stream.
bool VaAMCSample::write(std::ostream& out, const VaAMCData& data, VtExceptionHandler& handler) const {
  out << number;
  // Timecodes share the number's line and are left out for versions before 2.1.
  if (data.header.version >= 2.1f)
    for (const VaAMCTimecodeValue& t : timecodes) out << ' ' << t.text().chars();
  out << '\n';
  if (!attributes.isEmpty()) out << ":meta " << VaTagValuesToText(attributes, false).chars() << '\n';
  // Decided by address, so this must be the element inside data.samples; a copy of the first
  // sample would not be recognised. With no samples in the data, this one counts as the first.
  const bool first = data.samples.count() == 0 || &data.samples[0] == this;
  for (int i = 0; i < groups.count(); ++i) {
    const VaAMCDOFGroup& g = groups[i];
    // A name given twice in the first sample has two groups, of which later
    // samples fill only the first: an empty later one is not written, as it
    // would read back over the first.
    if (!first && index && g.values.count() == 0 && g.name) {
      // The index is keyed by upper-case names. If a name stands at positions 0 and 3 and the
      // index gives 0, the empty group 3 is skipped and group 0 is written.
      std::string upper(g.name->chars());
      for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
      auto it = index->positions.find(upper);
      if (it != index->positions.end() && it->second != i) continue;
    }
    const bool ok = g.write(out, data, handler);
    out << '\n';
    if (!ok || handler.hasError()) {
      handler.addError("Unable to write motion for sample %d.", number);
      return false;
    }
  }
  return true;
}

VtStr VaAMCTimecodeValue::text() const {
  // A subframe of zero or below means no fraction is shown, and -1 passes that on to the
  // formatter.
  const float fraction = subframe > 0 ? subframe : -1.0f;
  if (!unknown) return VtFormatTimecode(time, dropFrame, false, fraction);
  // The last separator carries the drop-frame mark: a semicolon when set, a colon when not.
  VtStr s(dropFrame ? "--:--:--;--" : "--:--:--:--");
  if (fraction > 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", double(fraction));
    // Drops the leading zero: 0.25 is printed as "0.2500" and ".2500" is appended.
    if (const char* point = std::strchr(buffer, '.')) s += point;
  }
  return s;
}

void VaAMCTimecodeValue::write(std::ostream& out) const { out << text().chars(); }

// Rates must agree exactly, and aliases must agree in order as well as in content.
bool VaAMCTimecodeSpec::operator==(const VaAMCTimecodeSpec& o) const {
  if (!(name == o.name) || rateUnknown != o.rateUnknown || rate != o.rate ||
      dropFrameUnknown != o.dropFrameUnknown || dropFrame != o.dropFrame ||
      aliases.count() != o.aliases.count())
    return false;
  for (int i = 0; i < aliases.count(); ++i)
    if (!(aliases[i] == o.aliases[i])) return false;
  return true;
}

void VaAMCTimecodeSpec::write(std::ostream& out) const {
  out << name.chars() << ' ';
  // An unknown rate is written without any drop-frame mark.
  if (rateUnknown) {
    out << "unknown";
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", double(rate));
    // A rate that three decimals do not give back keeps all its digits.
    if (std::strtof(text, nullptr) != rate) std::snprintf(text, sizeof text, "%.9g", double(rate));
    // The mark is attached to the rate without a blank: "29.970df" for drop frame, "29.970--" when
    // it is not known, and "29.970" alone for non-drop.
    out << text << (dropFrameUnknown ? "--" : dropFrame ? "df" : "");
  }
  for (const VtStr& a : aliases) out << ' ' << a.chars();
}

namespace {

// "--" is -1; otherwise a whole integer.
bool timecodeField(const std::string& text, int* v) {
  if (text == "--") {
    *v = -1;
    return true;
  }
  int value;
  // On failure the caller's field is left untouched.
  if (!VaAMCIsInteger(text.c_str(), &value)) return false;
  *v = value;
  return true;
}

}  // namespace

// Takes apart a word such as "01:02:03;04.25" into 1, 2, 3, 4 and a subframe of 0.25, with drop
// frame set by the semicolon. The value is assigned only on success, so a refused word leaves it
// as it was.
bool VaAMCReadTimecodeWord(VaAMCTimecodeValue& value, const VtStr& word, const VaAMCTimecodeSpec& spec,
                           bool* adjusted) {
  const std::string w(word.chars(), size_t(word.length()));
  auto invalid = [&w]() {
    VtReportError("Invalid value \"%s\" for timecode.", w.c_str());
    return false;
  };
  const double baseRate = spec.rateUnknown ? -1 : spec.rate;
  const size_t c1 = w.find(':');
  if (c1 == std::string::npos) return invalid();
  const size_t c2 = w.find(':', c1 + 1);
  if (c2 == std::string::npos) return invalid();
  const bool drop = w.find(';') != std::string::npos;
  // The third separator may be either mark; the first two have to be colons.
  const size_t c3 = w.find_first_of(":;", c2 + 1);
  if (c3 == std::string::npos) return invalid();
  std::string rest = w.substr(c3 + 1), subText;
  const size_t point = rest.find('.');
  if (point != std::string::npos) {
    // Rebuilds the fraction as a number below 1, so ".25" is parsed as "0.25".
    subText = "0." + rest.substr(point + 1);
    rest = rest.substr(0, point);
  }
  int h = 0, m = 0, s = 0, f = 0;
  if (!timecodeField(w.substr(0, c1), &h) || !timecodeField(w.substr(c1 + 1, c2 - c1 - 1), &m) ||
      !timecodeField(w.substr(c2 + 1, c3 - c2 - 1), &s) || !timecodeField(rest, &f))
    return invalid();
  float subframe = -1;
  if (!subText.empty()) {
    // Written as a negated range so that a value that is not a number is refused as well.
    if (!VtStr(subText.c_str()).toFloat(&subframe) || !(subframe >= 0 && subframe < 1)) return invalid();
  }
  // Hours, minutes and seconds must all be "--" for the timecode to be unknown. The frame field is
  // not considered, and a fraction is an error, as it would have nothing to refer to.
  if (h == -1 && m == -1 && s == -1) {
    if (!subText.empty()) return invalid();
    value = VaAMCTimecodeValue();
    value.unknown = true;
    value.time = 0;
    value.dropFrame = drop;
    return true;
  }
  // Counts frames at the nearest whole rate, 30 for 29.97 and 24 for 23.976; an unknown rate is
  // taken as 30.
  const double rounded = baseRate == -1 ? 30 : std::floor(baseRate + 0.5);
  // Checked before the conversion to int, and phrased so that a rate that is not a number also
  // fails.
  if (!(rounded >= 1 && rounded <= 1000)) return invalid();
  const int rate = int(rounded);
  int u[5] = {h, m, s, f, rate};
  // If the timecode is not valid, it is tried once more with the last frame of the second: at rate
  // 24, frame 27 becomes 23. If that fails too, the fault lies in another field and the word is
  // refused.
  if (!VtTimecodeValid(u)) {
    u[3] = rate - 1;
    if (!VtTimecodeValid(u)) return invalid();
    // Only ever set to true here, so the caller must start it at false and can share one flag over
    // many timecodes.
    if (adjusted) *adjusted = true;
  }
  value = VaAMCTimecodeValue();
  VtPackTimecode(u, &value.time);
  value.dropFrame = drop;
  // Stays -1 when the word had no fraction, which text() treats like a zero.
  value.subframe = subframe;
  return true;
}

bool VaAMCReadTimecodeValue(VaAMCTimecodeValue& value, std::istream& in, const VaAMCTimecodeSpec& spec,
                            bool* adjusted) {
  VtStr word;
  word.readWord(in);
  if (in.fail() || word.isNull() || word.isEmpty()) {
    VtReportError("Unable to read timecode.");
    return false;
  }
  return VaAMCReadTimecodeWord(value, word, spec, adjusted);
}

void VaAMCWriteConstantLine(std::ostream& out, const VtStr& name, const VaAMCConstant& c,
                            const VtArray<VtStr>& bones) {
  // Writes the form that VaAMCReadConstants takes apart: name, value, then the bones it applies
  // to, all on one line.
  out << "  " << name.chars() << ' ';
  if (c.isStr()) {
    const VtStr& v = static_cast<const VaAMCStrConstant&>(c).value;
    out << '"';
    for (const char* p = v.chars(); *p; ++p) {
      // Both quotes and backslashes get a backslash in front, so a value ending in a backslash
      // does not swallow the closing quote.
      if (*p == '\\') out << '\\';
      if (*p == '"') out << '\\';
      out << *p;
    }
    out << '"';
  } else {
    const double v = static_cast<const VaAMCFloatConstant&>(c).value;
    // Whole numbers are written without a decimal point, 3.0 as "3". The limit of 1e15 keeps to a
    // range in which doubles hold whole numbers exactly.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
      char text[64];
      std::snprintf(text, sizeof text, "%.0f", v);
      out << text;
    } else {
      VtWriteDouble(out, v);
    }
  }
  for (const VtStr& b : bones) out << ' ' << b.chars();
  out << '\n';
}

// The result keeps its surrounding quotes and its escapes; removing them is up to the caller. If
// the closing quote is missing, the result holds what was read up to the end of the input.
bool VaAMCReadQuotedString(std::istream& in, VtStr& result) {
  std::streambuf* buf = in.rdbuf();
  const int end = std::char_traits<char>::eof();
  // Only looks at the character, so one that is not a quote is still in the stream after the
  // failure.
  int c = buf->sgetc();
  while (c != end && isBlank(c)) {
    buf->sbumpc();
    c = buf->sgetc();
  }
  if (c != '"') {
    // Working on the buffer directly bypasses the stream's own state, so the end has to be marked
    // by hand.
    if (c == end) in.setstate(std::ios_base::eofbit);
    VtReportError("Expected beginning double quote for string value.");
    return false;
  }
  std::string text(1, char(buf->sbumpc()));
  // A quote after an odd number of backslashes is escaped; after an even
  // number it ends the string, so that a value ending in a backslash, which
  // the writer doubles, reads back.
  int backslashes = 0;
  for (;;) {
    c = buf->sbumpc();
    if (c == end) {
      in.setstate(std::ios_base::eofbit);
      result = VtStr(text.c_str(), int(text.size()));
      VtReportError("Expected ending double quote for string value.");
      return false;
    }
    text.push_back(char(c));
    if (c == '"' && backslashes % 2 == 0) break;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  result = VtStr(text.c_str(), int(text.size()));
  return true;
}

// Cuts the first word off the text and leaves the remainder there. When the text has only blanks
// the call succeeds with a null word, so callers must test the word and not just the result.
bool VaAMCTakeWord(VtStr& text, VtStr& word) {
  const char* s = text.chars();
  size_t i = 0;
  while (s[i] && isBlank(static_cast<unsigned char>(s[i]))) ++i;
  std::string w;
  char previous = 0;
  while (s[i] && !isBlank(static_cast<unsigned char>(s[i]))) {
    // A quote inside a word is allowed only right after a backslash. On failure the text continues
    // behind the quote and the word is null.
    if (s[i] == '"' && previous != '\\') {
      text = VtStr(s + i + 1);
      word = VtStr();
      VtReportError("Unexpected '\"' encountered.");
      return false;
    }
    previous = s[i];
    w.push_back(s[i++]);
  }
  text = VtStr(s + i);
  word = w.empty() ? VtStr() : VtStr(w.c_str(), int(w.size()));
  return true;
}

// Accepts an optional minus and digits, nothing else: "-12" passes, while "+5", "1.0", "-" and ""
// do not. The value pointer may be null for a mere test, and is written only on success.
bool VaAMCIsInteger(const char* text, int* value) {
  if (!text) return false;
  const char* p = text;
  if (*p == '-') ++p;
  if (!*p) return false;
  for (const char* q = p; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  // strtoll sets errno on overflow but does not reset it, so an older error would otherwise be
  // mistaken for one of this conversion.
  errno = 0;
  const long long v = std::strtoll(text, nullptr, 10);
  // A number that does not fit an int is no int.
  if (errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  if (value) *value = int(v);
  return true;
}

// Reads the leading number and ignores what follows, so "2.5abc" gives 2.5. Text without a number
// reports two errors and gives 0.
float VaAMCParseFactor(const VtStr& text, const char* what, const char* section) {
  const char* s = text.chars();
  char* end = nullptr;
  const float v = std::strtof(s, &end);
  // Judged by this conversion alone, not by an older entry of the chain.
  if (end == s) {
    VtReportError("Invalid number.");
    VtReportError("Invalid value '%s' for %s in :%s section.", s, what, section);
    return 0;
  }
  return v;
}

namespace {

// The first token of the text (blank, tab, newline, carriage return) cut
// off; null when there is none.
VtStr cutToken(VtStr& text) {
  const char* s = text.chars();
  // Leading blanks are skipped here, so a text with blanks in front, or with nothing else, needs
  // no trimming beforehand.
  size_t i = std::strspn(s, " \t\n\r");
  const size_t n = std::strcspn(s + i, " \t\n\r");
  if (n == 0) {
    text = VtStr("");
    return VtStr();
  }
  VtStr token(s + i, int(n));
  text = VtStr(s + i + n);
  return token;
}

}  // namespace

// Reads a factor and an optional bone name, as in "0.45 lhand"; without a name the bone comes back
// null. The factor is set only when it is valid.
bool VaAMCParseScaleLine(float* factor, VtStr& bone, const VtStr& line, const char* section) {
  VtStr text(line);
  const VtStr first = cutToken(text);
  float f;
  // Refuses zero, negative numbers and, through the negated comparison, a value that is not a
  // number.
  if (first.isNull() || !first.toFloat(&f) || !(f > 0)) {
    VtReportError("Invalid factor for :%s.", section);
    return false;
  }
  *factor = f;
  bone = cutToken(text);
  text.trimLeft();
  if (!bone.isNull() && !text.isEmpty()) {
    VtReportError("Unexpected \"%s\" encountered.", text.chars());
    return false;
  }
  return true;
}

// Takes three numbers off the front of the text and leaves the rest for the caller. A failure at y
// has already set x and shortened the text.
bool VaAMCParseXYZ(VtStr& text, float* x, float* y, float* z) {
  float* out[3] = {x, y, z};
  const char* names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    const VtStr token = cutToken(text);
    if (token.isNull()) {
      VtReportError("Expecting value for %s.", names[i]);
      return false;
    }
    if (!token.toFloat(out[i])) {
      VtReportError("Invalid value for %s.", names[i]);
      return false;
    }
  }
  return true;
}

// Each line holds a name, a quoted string or a number, and optional bone names; reading stops at
// the end of the section or of the input. Overrides are stricter: they need at least one bone and
// may not have a dot in the name. Constants stored before a faulty line remain.
bool VaAMCReadConstants(std::istream& in, VaAMCConstants& constants, bool overrides) {
  VaASFTokenizer t(&in);
  t.noLinePrefix = true;
  t.sectionPending = true;
  char nameBuffer[VaASFNameTokenSize];
  for (;;) {
    t.readTokenSkippingNewlines(nameBuffer, sizeof nameBuffer);
    if ((nameBuffer[0] == 0 && t.atEnd()) || VaASFIsEndOfSection(nameBuffer)) return true;
    // A quoted name must be closed, as a quoted bone name must: an open
    // quote (a zero byte cuts a name short) would take in the rest of the
    // line when the constant is read again.
    const size_t nameLength = std::strlen(nameBuffer);
    if (nameBuffer[0] == '"' &&
        (nameLength < 2 || nameBuffer[nameLength - 1] != '"' || nameBuffer[nameLength - 2] == '\\')) {
      VtReportError("Invalid name for constant \"%s\".", nameBuffer);
      return false;
    }
    const VtStr name(nameBuffer);
    VtStr rest;
    if (!t.readRestOfLine(rest, false)) {
      VtReportError("Unexpected end of input.");
      return false;
    }
    int dot;
    if (overrides && name.findChar('.', &dot)) {
      VtReportError(
          "Override \"%s\" is an attribute of a constant. Constant attribute values cannot be overridden.",
          nameBuffer);
      return false;
    }
    rest.trimLeft();
    if (rest.isEmpty()) {
      VtReportError("Expected value for constant \"%s\".", nameBuffer);
      return false;
    }
    VtStr text;
    float number = 0;
    if (rest[0] == '"') {
      std::istringstream quoted(std::string(rest.chars(), size_t(rest.length())));
      VtStr raw;
      if (!VaAMCReadQuotedString(quoted, raw)) return false;
      // The raw string still has both quotes, so a length of 2 means an empty value.
      std::string inner =
          raw.length() == 2 ? std::string() : std::string(raw.chars() + 1, size_t(raw.length() - 2));
      std::string plain;
      for (size_t i = 0; i < inner.size(); ++i) {
        // Undoes the escapes made by VaAMCWriteConstantLine. A backslash before any other
        // character is kept, so backslash and n stay two characters.
        if (inner[i] == '\\' && i + 1 < inner.size() && (inner[i + 1] == '\\' || inner[i + 1] == '"')) ++i;
        plain.push_back(inner[i]);
      }
      text = VtStr(plain.c_str(), int(plain.size()));
      std::string after;
      // Reads up to a zero byte instead of a line end, so all that follows the closing quote is
      // kept as the list of bones.
      std::getline(quoted, after, '\0');
      rest = VtStr(after.c_str(), int(after.size()));
    } else {
      const VtStr token = cutToken(rest);
      if (token.isNull() || !token.toFloat(&number)) {
        VtReportError("Unquoted value for :const \"%s\" must be numeric.", nameBuffer);
        return false;
      }
    }
    VtDArray<VtStr> bones;
    {
      std::istringstream boneText(std::string(rest.chars(), size_t(rest.length())));
      VaASFTokenizer bt(&boneText);
      bt.noLinePrefix = true;
      char bone[256];
      for (;;) {
        // The stream holds just the rest of this line, so an empty token means that the bones have
        // ended, not that another line follows.
        bt.readTokenSkippingNewlines(bone, sizeof bone);
        if (bone[0] == 0) break;
        // A name that filled the buffer was cut; its rest would be read as
        // another bone, and the line would not read back alike.
        const size_t n = std::strlen(bone);
        // So would a quoted name that the line ended before its closing quote.
        const bool open = bone[0] == '"' && (n < 2 || bone[n - 1] != '"' || bone[n - 2] == '\\');
        if (n >= sizeof bone - 1 || open) {
          VtReportError("Invalid bone name for constant \"%s\".", nameBuffer);
          return false;
        }
        bones.append(VtStr(bone));
      }
    }
    if (bones.count() == 0) {
      if (overrides) {
        VtReportError("No bone name is specified for constant override \"%s\".", nameBuffer);
        return false;
      }
      // An existing entry is changed if there is one; a new entry is appended only when
      // VaAMCSetConstant returns false. A null bone stands for a constant given without bones.
      if (!VaAMCSetConstant(constants, name, text, VtStr(), number))
        constants.append(VaAMCNewConstant(name, text, VtStr(), number));
    }
    // A line with several bones yields a separate entry for each, all with the same value.
    for (const VtStr& b : bones)
      if (!VaAMCSetConstant(constants, name, text, b, number))
        constants.append(VaAMCNewConstant(name, text, b, number));
  }
}

// Passes over one sample without parsing its values. INT_MIN as the number means it is still in
// the stream; otherwise the caller has already read it. The next sample's number is consumed and
// returned in next, to be passed to the following call. At the end of the input the result is true
// and next is unchanged, so the caller must preset it to tell the two apart.
bool VaAMCSkipSample(std::istream& in, int number, int* next) {
  if (number == INT_MIN) {
    int n;
    in >> n;
    // Running out of input before any number means there is no further sample, which is not an
    // error.
    if (in.eof() && in.fail()) return true;
    if (in.fail()) {
      VtReportError("Unable to read sample number.");
      return false;
    }
    number = n;
  }
  std::string line;
  // Drops the rest of the number's line, where the timecodes stand. Reaching the end of the input
  // here is accepted.
  std::getline(in, line);
  if (in.bad() || (in.fail() && !in.eof())) {
    VtReportError("Unable to ignore sample timecode.");
    return false;
  }
  for (;;) {
    in >> std::ws;
    if (in.eof()) return true;
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return true;
    if (c == '#') {
      std::getline(in, line);
      continue;
    }
    // The character was taken only to detect a comment line; it goes back so that the word is read
    // whole.
    in.putback(char(c));
    std::string word;
    in >> word;
    if (word.empty()) {
      if (in.eof()) return true;
      VtReportError("Unable to read bone/root name for sample %d.", number);
      return false;
    }
    int value;
    // A line that starts with a whole number opens the next sample. The stream is left right
    // behind that number, still on its line.
    if (VaAMCIsInteger(word.c_str(), &value)) {
      *next = value;
      return true;
    }
    std::getline(in, line);
  }
}

// A path without a directory part is taken to lie in the current directory.
VtStr VaAMCDirectoryOf(const VtStr& path) {
  const VtStr dir = VtDirName(path);
  return dir.isNull() ? VtCurrentDirectory() : VtAbsolutePath(dir);
}
