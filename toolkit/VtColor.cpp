/*
 * Converts colours between packed integers, floats, hue-saturation-value triples and hex text, and
 * blends them. Packed code paths take bytes out with channelByte, and blends and the conversion
 * from hue end in clamp01. The text functions treat the integer as plain bits with the highest
 * colour byte first, so they pair with each other but print a packed colour blue first.
 */
#include "toolkit/VtColor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// A value that is not a number fails both comparisons and is returned as it is.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

int channelByte(int packed, int shift) { return (packed >> shift) & 0xff; }

// The -1 for any other character, the terminator included, is what ends the digit scan in
// VtParseColorText.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const VtFColor& color) {
  return out << "[ " << color.red << ", " << color.green << ", " << color.blue << " ]";
}

// Adding 0.5 rounds to the nearest step: 0.5 gives 128. The masks keep a channel from spilling
// into its neighbour but do not saturate, so callers must pass values in [0, 1]; 1.01 would come
// out as 2.
int VtPackColor(float red, float green, float blue) {
  int r = static_cast<int>(red * 255.0f + 0.5f);
  int g = static_cast<int>(green * 255.0f + 0.5f);
  int b = static_cast<int>(blue * 255.0f + 0.5f);
  return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16);
}

void VtUnpackColor(float* red, float* green, float* blue, int packed) {
  *red = channelByte(packed, 0) / 255.0f;
  *green = channelByte(packed, 8) / 255.0f;
  *blue = channelByte(packed, 16) / 255.0f;
}

// t 0 gives first and t 1 gives second. A t outside that range extrapolates until the clamp stops
// it.
void VtBlendColors(float out[3], int first, int second, float t) {
  for (int i = 0; i < 3; ++i) {
    float a = channelByte(first, 8 * i) / 255.0f;
    float b = channelByte(second, 8 * i) / 255.0f;
    out[i] = clamp01(a * (1.0f - t) + b * t);
  }
}

// Halfway between black and white each channel is 127.5, stored here as 127, where VtPackColor
// would store 128. Switching to that function would change the blended colours by a step.
int VtBlendPackedColors(int first, int second, float t) {
  float c[3];
  VtBlendColors(c, first, second, t);
  int packed = 0;
  for (int i = 0; i < 3; ++i) packed |= (static_cast<int>(c[i] * 255.0f) & 0xff) << (8 * i);
  return packed;
}

VtFColor VtBlendFColors(const VtFColor& first, const VtFColor& second, float t) {
  return VtFColor(clamp01(first.red * (1.0f - t) + second.red * t),
                  clamp01(first.green * (1.0f - t) + second.green * t),
                  clamp01(first.blue * (1.0f - t) + second.blue * t));
}

// The names refer to bit positions: for a packed colour high receives blue and low receives red.
void VtSplitColorBytes(unsigned char* high, unsigned char* middle, unsigned char* low, int value) {
  *high = static_cast<unsigned char>(channelByte(value, 16));
  *middle = static_cast<unsigned char>(channelByte(value, 8));
  *low = static_cast<unsigned char>(channelByte(value, 0));
}

void VtJoinColorBytes(int* value, unsigned char high, unsigned char middle, unsigned char low) {
  *value = (high << 16) | (middle << 8) | low;
}

// The mask keeps green and the top byte, so 0x112233 becomes 0x332211, and a second call restores
// the value.
int VtSwapRedBlue(int value) {
  return (value & ~0xff00ff) | (channelByte(value, 0) << 16) | channelByte(value, 16);
}

void VtSwapRedBlue(int* out, int value) { *out = VtSwapRedBlue(value); }

// The hue circle is cut into six parts of 1/6. In each, one channel stays at v, one at the minimum
// m, and the third ramps between them. Hue 0.25 with s and v 1 lies in the second part: red has
// fallen to 0.5, green is 1 and blue 0.
void VtHSVToRGB(float rgb[3], const float hsv[3]) {
  const float h = hsv[0], s = hsv[1], v = hsv[2];
  const float m = v - s * v;
  float r = 0, g = 0, b = 0;
  // Black and grey are settled before the hue is looked at, so they come out right even when the
  // hue is meaningless.
  if (v == 0.0f) {
    r = g = b = 0.0f;
  } else if (s == 0.0f) {
    r = g = b = v;
  } else if (h <= 1.0f / 6.0f) {
    r = v;
    g = m + 6.0f * h * (v - m);
    b = m;
  } else if (h <= 1.0f / 3.0f) {
    r = v + 6.0f * (h - 1.0f / 6.0f) * (m - v);
    g = v;
    b = m;
  } else if (h <= 0.5f) {
    r = m;
    g = v;
    b = m + 6.0f * (h - 1.0f / 3.0f) * (v - m);
  } else if (h <= 2.0f / 3.0f) {
    r = m;
    g = v + 6.0f * (h - 0.5f) * (m - v);
    b = v;
  } else if (h <= 5.0f / 6.0f) {
    r = m + 6.0f * (h - 2.0f / 3.0f) * (v - m);
    g = m;
    b = v;
  } else if (h <= 1.0f) {
    r = v;
    g = m;
    b = v + 6.0f * (h - 5.0f / 6.0f) * (m - v);
  }  // a hue above 1 or not a number gives black
  rgb[0] = clamp01(r);
  rgb[1] = clamp01(g);
  rgb[2] = clamp01(b);
}

// The largest channel is the value, and its distance to the smallest, divided by it, the
// saturation. Black and grey keep hue 0, which also avoids dividing by zero.
void VtRGBToHSV(float hsv[3], const float rgb[3]) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  float v = r > g ? r : g;
  if (b > v) v = b;
  float lo = r < g ? r : g;
  if (b < lo) lo = b;
  float h = 0, s = 0;
  if (v != 0.0f) {
    float d = v - lo;
    s = d / v;
    if (d != 0.0f) {
      // Exact comparison works because v was copied from one of the channels. The offsets 0, 2 and
      // 4 place the red, green and blue thirds on a scale of six.
      if (r == v)
        h = (g - b) / d;
      else if (g == v)
        h = 2.0f + (b - r) / d;
      else
        h = 4.0f + (r - g) / d;
      h = h / 6.0f;
      // With red largest and blue above green the hue is negative: (1, 0, 0.5) gives -0.083, which
      // wraps to 0.917.
      if (h < 0.0f) h += 1.0f;
    }
  }
  hsv[0] = h;
  hsv[1] = s;
  hsv[2] = v;
}

int VtHSVToPackedColor(float hue, float saturation, float value) {
  const float hsv[3] = {hue, saturation, value};
  float rgb[3];
  VtHSVToRGB(rgb, hsv);
  return VtPackColor(rgb[0], rgb[1], rgb[2]);
}

// Red packed by VtPackColor is 0x0000ff and prints as "#0000ff"; pass it through VtSwapRedBlue
// first for red-first text.
VtStr VtColorToStr(int value) {
  VtStr s;
  s.format("#%02x%02x%02x", channelByte(value, 16), channelByte(value, 8), channelByte(value, 0));
  return s;
}

// The outputs are written only after every check has passed, so a failed call leaves them
// untouched.
bool VtParseColorText(int* value, int* start, int* end, const char* text) {
  if (!text) return false;
  int i = 0;
  while (text[i] && isspace(static_cast<unsigned char>(text[i]))) ++i;
  const int from = i;
  int digits;
  bool hash;
  // Each later character is read only once the one before it matched, so the test cannot run past
  // the terminator. A lone "#" or "0x" fails, as does "0X".
  if (text[i] == '#' && text[i + 1]) {
    hash = true;
    digits = i + 1;
  } else if (text[i] == '0' && text[i + 1] == 'x' && text[i + 2]) {
    hash = false;
    digits = i + 2;
  } else {
    return false;
  }
  int stop = digits;
  while (hexValue(text[stop]) >= 0) ++stop;
  const int n = stop - digits;
  // "#fff" fails for having three digits, while "0x" accepts one or more.
  if (hash ? n != 6 : n < 1) return false;
  if (text[stop] && !isspace(static_cast<unsigned char>(text[stop]))) return false;
  if (hash) {
    int v = 0;
    // Each digit shifts the earlier ones up four bits, so "#ff8000" gives 0xff8000, the order
    // VtColorToStr writes.
    for (int k = 0; k < 6; ++k) v = (v << 4) | hexValue(text[digits + k]);
    *value = v;
  } else {
    *value = static_cast<int>(static_cast<unsigned int>(strtoul(text + from, nullptr, 16)));
  }
  *start = from;
  *end = stop;
  return true;
}

bool VtParseColor(int* value, const char* text) {
  int v, start, end;
  if (!VtParseColorText(&v, &start, &end, text)) return false;
  // White space that VtParseColorText tolerates is refused here: "#102030 " has end 7 but length
  // 8.
  if (start != 0 || end != static_cast<int>(strlen(text))) return false;
  *value = v;
  return true;
}
