#pragma once
// Glyph bitmaps of the 96 printable ASCII characters of a built-in font
// (Liberation Sans or Mono, four styles), rendered by FreeType at a point
// size (one point is one pixel), in grey levels or one bit per pixel.
// Fonts come from a process-wide cache that renders each set of
// parameters once.
#include <iosfwd>

#include "toolkit/VtArray.h"

class VtByteBuffer;

class VtFont {
 public:
  struct GlyphBitmap {
    int left = 0;      // left bearing
    int top = 0;       // top above the baseline
    int advanceX = 0;  // whole pixels
    int advanceY = 0;
    VtDArray<unsigned char> pixels;  // rows x pitch bytes, first row at the top
    int rows = 0;
    int width = 0;
    int pitch = 0;
    unsigned short numGrays = 0;
    unsigned char pixelMode = 0;
    unsigned char reserved = 0;
  };

  VtFont(bool monochrome, int style, int pointSize, bool monospaced)
      : monochrome(monochrome), style(style), pointSize(pointSize), monospaced(monospaced) {}
  ~VtFont() { clearGlyphs(); }
  VtFont(const VtFont&) = delete;
  VtFont& operator=(const VtFont&) = delete;

  // Renders every glyph; failures are on the process-wide chain.
  bool load();
  // The sum of the advances; characters outside 32..127 or without a glyph
  // count as a space.
  int stringWidth(const char* text) const;
  void clearGlyphs();

  bool monochrome;
  int style;
  int pointSize;
  bool monospaced;
  int ascent = 0;   // the largest top
  int descent = 0;  // maxRows - ascent
  int maxWidth = 0;
  int maxPitch = 0;
  int maxRows = 0;
  VtArray<GlyphBitmap*> glyphs;  // entry c - 32 for character c
};

class VtFontCache {
 public:
  // The cached font of these parameters, or a new one rendered and cached.
  // False (and nothing cached) when it cannot be rendered.
  static bool create(VtFont*& font, bool monochrome, int style, int pointSize, bool monospaced);

  ~VtFontCache();

 private:
  static VtFontCache& instance();
  VtDArray<VtFont*> fonts_;
};

// Decodes the built-in font file of the style and family into the buffer.
bool VtFontData(VtByteBuffer& buffer, int style, bool monospaced);

// Where fonts take their bytes from; null restores VtFontData.
typedef bool (*VtFontDataSource)(VtByteBuffer& buffer, int style, bool monospaced);
void VtSetFontDataSource(VtFontDataSource source);

// Prints the outline of glyph 36 of the regular Sans font; a failed step
// ends the process.
void VtFreeTypeSelfTest(std::ostream& out);
