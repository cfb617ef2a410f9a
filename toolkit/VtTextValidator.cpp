/*
 * Turns typed text into a bounded number, and a float into the text a field shows. Both
 * validations work in the same order, empty text, unreadable text, then bounds; they write the
 * result only on success and stop at the first failure. The comparison functions at the end read
 * formatted text back through the float validation to tell whether a value would look the same in
 * the field.
 */
#include "toolkit/VtTextValidator.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>

bool VtTextValidator::checkNotEmpty(const char* text) {
  if (text && *text) return true;
  if (name) fail(VtStr("No value entered for ") + name + ".");
  return false;
}

void VtTextValidator::fail(const VtStr& message) { report(message); }

bool VtTextValidator::validateInt(const char* text, int* value, int minimum, int maximum) {
  if (!checkNotEmpty(text)) return false;
  // Read as a long so that a number beyond the int range fails the bound
  // test instead of wrapping into it.
  long v = 0;
  if (!VtStr(text).toLong(&v)) {
    if (name) fail(VtStr("Invalid input for ") + name + ".");
    return false;
  }
  if (v >= minimum && v <= maximum) {
    *value = int(v);
    return true;
  }
  if (!name) return false;
  VtStr message;
  if (maximum == INT_MAX) {
    if (minimum == INT_MIN)
      message.format("The value of %s must be less than or equal to %d.", name, maximum);
    else
      message.format("The value of %s must be greater than or equal to %d.", name, minimum);
  } else if (minimum == INT_MIN) {
    message.format("The value of %s must be less than or equal to %d.", name, maximum);
  } else {
    message.format("The valid range for %s is %d - %d.", name, minimum, maximum);
  }
  fail(message);
  return false;
}

bool VtTextValidator::validateFloat(const char* text, float* value, float minimum, float maximum) {
  if (!checkNotEmpty(text)) return false;
  double v = 0;
  // Finite values only: a NaN would pass every bound.
  if (!VtStr(text).toDouble(&v)) {
    if (name) fail(VtStr("Invalid input for ") + name + ".");
    return false;
  }
  // Tested on the double, before the narrowing, so 1e39 fails against FLT_MAX instead of becoming
  // an infinite float.
  if (!(v < minimum) && !(v > maximum)) {
    *value = float(v);
    return true;
  }
  if (!name) return false;
  VtStr message;
  if (minimum == -FLT_MAX)
    message.format("The value of %s must be less than or equal to %.3f.", name, double(maximum));
  else if (maximum == FLT_MAX)
    message.format("The value of %s must be greater than or equal to %.3f.", name, double(minimum));
  else
    message.format("The valid range for %s is %.3f - %.3f.", name, double(minimum), double(maximum));
  fail(message);
  return false;
}

namespace {

VtStr formatFloat(const char* format, float value) {
  char buffer[1024];
  snprintf(buffer, sizeof buffer, format ? format : "%g", double(value));
  return VtStr(buffer);
}

// The field's reading of a text; 0 when it does not read.
float readField(const char* text) {
  TextValidator validator("Dummy Name");
  float v = 0;
  if (!validator.validateFloat(text, &v, -FLT_MAX, FLT_MAX)) v = 0;
  return v;
}

}  // namespace

// Formats twice: with "%.2f", -0.001 prints as "-0.00", reads back as -0, is made +0 and prints as
// "0.00". strtod reads from the start, so the format has to begin with the number.
VtStr VtFloatToText(const char* format, float value) {
  float shown = float(strtod(formatFloat(format, value).chars(), nullptr));
  if (shown == 0) shown = 0;  // -0 becomes +0
  return formatFloat(format, shown);
}

bool VtFloatDiffersFromShown(const char* format, float value, float shown) {
  return value != readField(VtFloatToText(format, shown).chars());
}

// Here the stored value is the one rounded through the format, so 1.234 displayed as "1.23" counts
// as unchanged. An unreadable text counts as 0.
bool VtTextDiffersFromFloat(const char* text, const char* format, float value) {
  return VtFloatDiffersFromShown(format, readField(text), value);
}
