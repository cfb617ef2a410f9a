#pragma once
// The conventions that ASF skeleton and AMC motion texts share: unit records
// of the ":units" section with their conversions to the internal units
// (inches, kilograms, radians), axis-order values and the ":documentation"
// text.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VaASFTokenizer;

// Length codes 1 mm, 2 cm, 3 m, 4 in, 5 ft, 6 yd; mass codes 1 mg, 2 g,
// 3 kg; angle codes 1 deg, 2 rad; 0 means no unit given.
struct VaASFUnit {
  float factor = 1.0f;
  bool multiply = true;  // false: the factor was given with "/"
  int code = 0;

  VaASFUnit() = default;
  VaASFUnit(float f, bool m, int c) : factor(f), multiply(m), code(c) {}
  bool operator==(const VaASFUnit& o) const {
    return factor == o.factor && multiply == o.multiply && code == o.code;
  }
  bool operator!=(const VaASFUnit& o) const { return !(*this == o); }

  // factor, or 1 / factor when given with "/".
  float effectiveFactor() const { return multiply ? factor : 1.0f / factor; }

  // Nothing for a factor of exactly 1, else "*" or "/" and the factor in the
  // stream's number format.
  void writeFactor(std::ostream& out) const;
  // "mass " and the word, then the factor. A code that no word names pushes
  // an error naming it, writes nothing and gives false.
  bool writeMass(std::ostream& out) const;
  bool writeAngle(std::ostream& out) const;

  // Conversions between internal values (inches, kilograms) and file values
  // in this unit, in single precision. A code that no word names pushes an
  // error naming it and gives 0.
  float toFileLength(float x) const;
  float fromFileLength(float v) const;
  float toFileMass(float x) const;
  float fromFileMass(float v) const;
};

// Whether a code has a word for its quantity.
bool VaASFLengthCodeIsKnown(int code);
bool VaASFMassCodeIsKnown(int code);
bool VaASFAngleCodeIsKnown(int code);

// 1 to 6 for exactly "mm", "cm", "m", "in", "ft", "yd"; 0 for any other word.
int VaASFLengthUnitCode(const char* word);
// The word of the unit's length code, or null.
const char* VaASFLengthUnitWord(const VaASFUnit& unit);
const char* VaASFMassUnitWord(const VaASFUnit& unit);
const char* VaASFAngleUnitWord(const VaASFUnit& unit);

// The label (or "length" when null), a blank, the length word and the
// factor. An unknown length code pushes an error, writes nothing and gives
// false.
bool VaASFWriteLengthUnit(const VaASFUnit& unit, std::ostream& out, const char* label);

// One unit specification: the unit word, then optionally "*" or "/" and a
// factor above 0. False with the prefixed message on failure.
bool VaASFReadUnitSpec(VaASFTokenizer& reader, const char* quantityName, VtStr& unitWord, bool* multiply,
                       float* factor);
// The body of a version-2 ":units" section, up to the next section. A
// quantity the section does not give keeps its record.
bool VaASFReadUnits(VaASFTokenizer& reader, VaASFUnit& mass, VaASFUnit& length, VaASFUnit& angle);
// One length unit specification.
bool VaASFReadLengthUnit(VaASFTokenizer& reader, VaASFUnit& length);

// Three axis codes (1 X, 2 Y, 3 Z) from a three-letter value; empty on
// failure, with the message naming valueName.
VtDArray<int> VaASFReadAxisOrder(const VtStr& text, const char* valueName);
// "x", "y" or "z" for each of the first three codes. A code outside 1-3
// pushes "Invalid axis "<code>"." and writes no letter for it; false then.
bool VaASFWriteAxisOrder(std::ostream& out, const VtArray<int>& codes);

// The lines of a ":documentation" section, with their common indentation
// removed; from version 2.1 on each non-empty line must begin with white
// space. The text is left alone on failure.
bool VaASFReadDocumentation(VaASFTokenizer& reader, VtStr& text);
// ":documentation" and the lines, each indented by two blanks when any
// non-empty line does not begin with white space.
void VaASFWriteDocumentation(std::ostream& out, const VtStr& text);
