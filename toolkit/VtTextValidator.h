#pragma once
// Turns the text of a numeric field into a bounded int or float. A text that
// is empty, not a number or out of range gives false and one message naming
// the value, handed to report(); a validator without a name fails silently.
#include "toolkit/VtStr.h"

class VtTextValidator {
 public:
  explicit VtTextValidator(const char* name) : name(name) {}
  virtual ~VtTextValidator() = default;

  // Called with the message of a failed validation.
  virtual void report(VtStr message) = 0;

  // INT_MIN and INT_MAX as bounds mean "no bound" when the message is chosen.
  bool validateInt(const char* text, int* value, int minimum, int maximum);
  // -FLT_MAX and FLT_MAX as bounds mean "no bound". NaN and infinite texts
  // are invalid input.
  bool validateFloat(const char* text, float* value, float minimum, float maximum);

  // Names the value in messages; null for silent validation.
  const char* name;

 private:
  // False (with the empty-text message) for an empty text.
  bool checkNotEmpty(const char* text);
  void fail(const VtStr& message);
};

// A validator that only answers yes or no.
class TextValidator : public VtTextValidator {
 public:
  explicit TextValidator(const char* name) : VtTextValidator(name) {}
  void report(VtStr) override {}
};

// The value as a field shows it with the printf format (null means "%g"),
// written so that it reads back as the value shown and never as "-0".
VtStr VtFloatToText(const char* format, float value);
// Whether value differs from what the field shows for shown.
bool VtFloatDiffersFromShown(const char* format, float value, float shown);
// Whether the field's text no longer shows value.
bool VtTextDiffersFromFloat(const char* text, const char* format, float value);
