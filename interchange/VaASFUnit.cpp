/*
 * Converts lengths and masses between file units and the internal ones, inches and kilograms, and
 * reads and writes the unit, axis order and documentation parts of the file text. A unit is a
 * 1-based code into a word table plus a factor that is multiplied or divided. VaASFReadUnits
 * drives readQuantity for each keyword, which calls VaASFReadUnitSpec for the word and factor and
 * then looks up the code. Failures are reported on the message chain and shown by the return
 * value, and the readers add the line number right after reporting.
 */
#include "interchange/VaASFUnit.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "interchange/VaASFTokenizer.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The position in each table is the unit code, starting at 1 (mm is 1, yd is 6). The conversion
// switches and the default units in the skeleton header use these numbers, so reordering the words
// would change their meaning.
const char* const kLengthWords[] = {"mm", "cm", "m", "in", "ft", "yd"};
const char* const kMassWords[] = {"mg", "g", "kg"};
const char* const kAngleWords[] = {"deg", "rad"};

// Gives null for a code outside 1 to N, which is how the writers detect an unknown unit before
// they print anything.
template <int N>
const char* wordOf(const char* const (&words)[N], int code) {
  return code >= 1 && code <= N ? words[code - 1] : nullptr;
}

// 1-based position of word among words, ignoring case; 0 when absent.
template <int N>
int codeOfNoCase(const char* const (&words)[N], const char* word) {
  for (int i = 0; i < N; ++i)
    if (strcasecmp(words[i], word) == 0) return i + 1;
  return 0;
}

void reportUnknownCode(const char* quantity, int code) {
  VtReportError("Invalid %s unit code %d.", quantity, code);
}

// isspace is defined just for unsigned char values and EOF, so a negative char from non-ASCII text
// has to be cast first.
bool isSpaceChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool VaASFLengthCodeIsKnown(int code) { return code >= 1 && code <= 6; }
bool VaASFMassCodeIsKnown(int code) { return code >= 1 && code <= 3; }
bool VaASFAngleCodeIsKnown(int code) { return code >= 1 && code <= 2; }

// A factor of 1 is left out, and the reader takes a missing factor as 1. A factor of 2 on
// kilograms is written as "kg*2" or "kg/2".
void VaASFUnit::writeFactor(std::ostream& out) const {
  if (factor == 1.0f) return;
  out << (multiply ? "*" : "/") << factor;
}

bool VaASFUnit::writeMass(std::ostream& out) const {
  const char* word = wordOf(kMassWords, code);
  if (!word) {
    reportUnknownCode("mass", code);
    return false;
  }
  out << "mass " << word;
  writeFactor(out);
  return true;
}

bool VaASFUnit::writeAngle(std::ostream& out) const {
  const char* word = wordOf(kAngleWords, code);
  if (!word) {
    reportUnknownCode("angle", code);
    return false;
  }
  out << "angle " << word;
  writeFactor(out);
  return true;
}

// Takes inches: the factor is divided out first, then the result is scaled to the unit. With an
// effective factor of 1, x = 1 gives 25.4 for mm and x = 36 gives 1 for yd. An unknown code
// reports an error and gives 0.
float VaASFUnit::toFileLength(float x) const {
  const float f = effectiveFactor();
  switch (code) {
    case 1:
      return (x / f) * 2.54f * 10.0f;
    case 2:
      return (x / f) * 2.54f;
    case 3:
      return (x / f) * 0.0254f;
    case 4:
      return x / f;
    case 5:
      return (x / f) / 12.0f;
    case 6:
      return (x / f) / 36.0f;
    default:
      reportUnknownCode("length", code);
      return 0.0f;
  }
}

// The inverse of toFileLength, so both switches must change together. With an effective factor of
// 1, 25.4 mm becomes 25.4 / 10 / 2.54 = 1 inch.
float VaASFUnit::fromFileLength(float v) const {
  const float f = effectiveFactor();
  switch (code) {
    case 1:
      return (v * f) / 10.0f / 2.54f;
    case 2:
      return (v * f) / 2.54f;
    case 3:
      return (v * f) / 0.0254f;
    case 4:
      return v * f;
    case 5:
      return v * f * 12.0f;
    case 6:
      return v * f * 36.0f;
    default:
      reportUnknownCode("length", code);
      return 0.0f;
  }
}

// Takes kilograms: 0.5 becomes 500 in grams when the effective factor is 1.
float VaASFUnit::toFileMass(float x) const {
  const float f = effectiveFactor();
  switch (code) {
    case 1:
      return (x / f) * 1000000.0f;
    case 2:
      return (x / f) * 1000.0f;
    case 3:
      return (x / f) * 1.0f;
    default:
      reportUnknownCode("mass", code);
      return 0.0f;
  }
}

float VaASFUnit::fromFileMass(float v) const {
  const float f = effectiveFactor();
  switch (code) {
    case 1:
      return (v * f) / 1000000.0f;
    case 2:
      return (v * f) / 1000.0f;
    case 3:
      return (v * f) / 1.0f;
    default:
      reportUnknownCode("mass", code);
      return 0.0f;
  }
}

// Matches the exact case, unlike the section readers below: "cm" gives 2 but "CM" gives 0. A null
// word also gives 0.
int VaASFLengthUnitCode(const char* word) {
  if (!word) return 0;
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(kLengthWords[i], word) == 0) return i + 1;
  return 0;
}

const char* VaASFLengthUnitWord(const VaASFUnit& unit) { return wordOf(kLengthWords, unit.code); }
const char* VaASFMassUnitWord(const VaASFUnit& unit) { return wordOf(kMassWords, unit.code); }
const char* VaASFAngleUnitWord(const VaASFUnit& unit) { return wordOf(kAngleWords, unit.code); }

bool VaASFWriteLengthUnit(const VaASFUnit& unit, std::ostream& out, const char* label) {
  const char* word = VaASFLengthUnitWord(unit);
  if (!word) {
    reportUnknownCode("length", unit.code);
    return false;
  }
  if (label)
    out << label << ' ';
  else
    out << "length ";
  out << word;
  unit.writeFactor(out);
  return true;
}

// Reads a unit word and an optional operator and factor, as in "cm * 2.5". The word is returned
// unchecked, since each caller has its own table. Without a factor the line end has been consumed
// on return; with one it is still ahead.
bool VaASFReadUnitSpec(VaASFTokenizer& reader, const char* quantityName, VtStr& unitWord, bool* multiply,
                       float* factor) {
  char token[VaASFNameTokenSize];
  *multiply = true;
  *factor = 1.0f;
  // Makes '*' and '/' tokens of their own, so "kg*2" splits without blanks. It is switched off
  // before any return, because the reader is shared and elsewhere these characters belong to
  // words.
  reader.operatorTokens = true;
  reader.readTokenSkippingNewlines(token, sizeof token);
  unitWord = token;
  reader.readToken(token, sizeof token);
  reader.operatorTokens = false;
  // A line end, or the end of a last line, means no factor.
  if (!token[0] || VaASFIsNewline(token)) return true;
  if (std::strcmp(token, "*") == 0) {
    *multiply = true;
  } else if (std::strcmp(token, "/") == 0) {
    *multiply = false;
  } else {
    VtReportError("Invalid operator \"%s\" for %s in :units section..", token, quantityName);
    reader.addLinePrefix(0);
    return false;
  }
  reader.readTokenSkippingNewlines(token, sizeof token);
  bool scanned = std::sscanf(token, "%g", factor) == 1;
  if (!scanned) {
    VtReportError("Invalid number.");
    *factor = 0.0f;
    // This second message becomes the newest entry, so it is the one that gets the line prefix,
    // not "Invalid number.".
    VtReportError("Unable to read scale factor for %s in :units section.", quantityName);
    reader.addLinePrefix(0);
    return false;
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  if (!(*factor > 0.0f)) {
    VtReportError("Invalid scale factor for %s in :units section.", quantityName);
    reader.addLinePrefix(0);
    return false;
  }
  return true;
}

namespace {

// One row of the table that VaASFReadUnits searches. The word tables differ in length, so each row
// carries a pointer and a count, and record points at the caller's unit.
struct UnitQuantity {
  const char* name;
  VaASFUnit* record;
  const char* const* words;
  int wordCount;
  bool seen;
};

bool readQuantity(VaASFTokenizer& reader, UnitQuantity& q) {
  if (q.seen) {
    VtReportError("Duplicate %s specification in :units section.", q.name);
    reader.addLinePrefix(0);
    return false;
  }
  q.seen = true;
  // The unit word may have been followed by its line end: name its own line.
  const int line = reader.lineNumber;
  VtStr word;
  bool multiply;
  float factor;
  if (!VaASFReadUnitSpec(reader, q.name, word, &multiply, &factor)) return false;
  int code = 0;
  for (int i = 0; i < q.wordCount; ++i)
    if (strcasecmp(q.words[i], word.chars()) == 0) code = i + 1;
  if (code == 0) {
    VtReportError("Invalid %s unit type \"%s\" in :units section.", q.name, word.chars());
    reader.addLinePrefix(line - reader.lineNumber);
    return false;
  }
  *q.record = VaASFUnit(factor, multiply, code);
  return true;
}

}  // namespace

// Expects the section keyword to have been read already. The quantities may come in any order, and
// one that is absent keeps the value the caller passed in. After a failure, quantities read
// earlier in the section have already been stored.
bool VaASFReadUnits(VaASFTokenizer& reader, VaASFUnit& mass, VaASFUnit& length, VaASFUnit& angle) {
  UnitQuantity quantities[] = {{"mass", &mass, kMassWords, 3, false},
                               {"length", &length, kLengthWords, 6, false},
                               {"angle", &angle, kAngleWords, 2, false}};
  char token[VaASFNameTokenSize];
  for (;;) {
    reader.readTokenSkippingNewlines(token, sizeof token);
    if (VaASFIsEndOfSection(token)) return true;
    UnitQuantity* q = nullptr;
    for (UnitQuantity& candidate : quantities)
      if (strcasecmp(candidate.name, token) == 0) q = &candidate;
    // The empty token at the end of input matches no name and lands here too, so the loop ends and
    // a section that is not followed by another one is an error.
    if (!q) {
      VtReportError("Unexpected '%s' in :units section.", token);
      reader.addLinePrefix(0);
      return false;
    }
    if (!readQuantity(reader, *q)) return false;
  }
}

// Reads a single length unit outside a :units section; length is left untouched on failure.
bool VaASFReadLengthUnit(VaASFTokenizer& reader, VaASFUnit& length) {
  const int line = reader.lineNumber;
  VtStr word;
  bool multiply;
  float factor;
  if (!VaASFReadUnitSpec(reader, "length", word, &multiply, &factor)) return false;
  const int code = codeOfNoCase(kLengthWords, word.chars());
  if (code == 0) {
    VtReportError("Invalid length unit type \"%s\".", word.chars());
    reader.addLinePrefix(line - reader.lineNumber);
    return false;
  }
  length = VaASFUnit(factor, multiply, code);
  return true;
}

// Turns a word such as "zyx" into the codes 3, 2, 1, in either case. Each axis must appear once;
// an empty list signals failure.
VtDArray<int> VaASFReadAxisOrder(const VtStr& text, const char* valueName) {
  VtDArray<int> codes;
  if (text.isNull() || text.length() != 3) {
    VtReportError("Invalid value for %s.", valueName);
    return codes;
  }
  bool seen[4] = {false, false, false, false};
  // Codes are collected here first, so an error at the second or third letter still returns an
  // empty list, not a partial one.
  int found[3];
  for (int i = 0; i < 3; ++i) {
    const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
    const int code = c == 'X' ? 1 : c == 'Y' ? 2 : c == 'Z' ? 3 : 0;
    if (code == 0) {
      VtReportError("Invalid axis specification.");
      return codes;
    }
    if (seen[code]) {
      VtReportError("Duplicate %c axis specified in value for %s.", "xyz"[code - 1], valueName);
      return codes;
    }
    seen[code] = true;
    found[i] = code;
  }
  for (int code : found) codes.append(code);
  return codes;
}

// Writes at most three letters: 3, 1, 2 gives "zxy". A bad code is reported and skipped while the
// rest is still written, so output may be partial when the answer is false.
bool VaASFWriteAxisOrder(std::ostream& out, const VtArray<int>& codes) {
  bool ok = true;
  for (int i = 0; i < 3 && i < codes.count(); ++i) {
    const int code = codes[i];
    if (code >= 1 && code <= 3) {
      out << "xyz"[code - 1];
    } else {
      VtReportError("Invalid axis \"%d\".", code);
      ok = false;
    }
  }
  return ok;
}

// Collects lines until a ':' line or the end of input and strips the indentation they share. From
// version 2.1 on, a line that is not empty must start with white space; text is set just on
// success.
bool VaASFReadDocumentation(VaASFTokenizer& reader, VtStr& text) {
  const bool needIndent = reader.version >= 2.1f;
  VtStr joined("");
  VtStr line;
  bool first = true;
  while (reader.readRestOfLine(line, true)) {
    if (needIndent && !line.isEmpty() && !isSpaceChar(line[0])) {
      VtReportError("Expecting white-space at the beginning of document line.");
      // Taking the line end has already advanced lineNumber, so the offset -1 names the line just
      // read.
      reader.addLinePrefix(-1);
      return false;
    }
    // A flag is used because a blank first line leaves joined empty, yet still needs its line
    // break before the next line.
    if (!first) joined += "\n";
    joined += line;
    first = false;
  }
  text = joined.removeCommonIndent();
  return true;
}

// Two passes are needed, since one unindented line decides the indentation of them all. Every line
// then moves by the same two blanks, so "a" above an indented "b" keeps its relative layout, and
// the lines meet the reader's white-space rule.
void VaASFWriteDocumentation(std::ostream& out, const VtStr& text) {
  out << ":documentation\n";
  if (text.isNull()) return;
  VtDArray<VtStr> lines;
  VtStr rest(text);
  bool indent = false;
  while (!rest.isNull()) {
    VtStr line = rest.popLine();
    if (!line.isEmpty() && !isSpaceChar(line[0])) indent = true;
    lines.append(line);
  }
  for (const VtStr& line : lines) {
    if (indent) out << "  ";
    out << line.chars() << "\n";
  }
}
