#pragma once
// Colours: packed 32-bit integers laid out 0x00BBGGRR (red in the low byte)
// and VtFColor, three floats in [0, 1].
#include <ostream>

#include "toolkit/VtStr.h"

class VtFColor {
 public:
  VtFColor() = default;
  VtFColor(float r, float g, float b) : red(r), green(g), blue(b) {}
  virtual ~VtFColor() = default;

  float red = 0;
  float green = 0;
  float blue = 0;
};

std::ostream& operator<<(std::ostream& out, const VtFColor& color);

// Each channel becomes the integer part of channel * 255 + 0.5; channels are not clamped.
int VtPackColor(float red, float green, float blue);
void VtUnpackColor(float* red, float* green, float* blue, int packed);
// Per channel first * (1 - t) + second * t, clamped to [0, 1]; out holds red, green, blue.
void VtBlendColors(float out[3], int first, int second, float t);
// As VtBlendColors, packed again with truncation.
int VtBlendPackedColors(int first, int second, float t);
VtFColor VtBlendFColors(const VtFColor& first, const VtFColor& second, float t);

// Bits 16-23, 8-15 and 0-7, and back.
void VtSplitColorBytes(unsigned char* high, unsigned char* middle, unsigned char* low, int value);
void VtJoinColorBytes(int* value, unsigned char high, unsigned char middle, unsigned char low);
// Exchanges bytes 0 and 2.
void VtSwapRedBlue(int* out, int value);
int VtSwapRedBlue(int value);

// Hue, saturation and value in [0, 1].
void VtHSVToRGB(float rgb[3], const float hsv[3]);
void VtRGBToHSV(float hsv[3], const float rgb[3]);
int VtHSVToPackedColor(float hue, float saturation, float value);

// "#" and six hex digits naming bits 16-23, 8-15 and 0-7 of the integer.
VtStr VtColorToStr(int value);
// Finds one colour number ("#rrggbb" with exactly six digits, or "0x" and hex
// digits) after leading white space; it must be followed by white space or
// the end. start and end index the number's first character and the one after it.
bool VtParseColorText(int* value, int* start, int* end, const char* text);
// VtParseColorText, true only when the number is the whole text.
bool VtParseColor(int* value, const char* text);
