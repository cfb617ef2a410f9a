#pragma once
// Display lists of a font's glyphs, one per character code, so a whole
// string draws with one glCallLists: as small luminance-alpha textures on
// quads (smooth text), or as glBitmaps at the raster position (crisp text).
// Kept out of the font class so that the font renderer stays free of GL.
class VtFont;

// Glyph i (code 32 + i) into texture textures[i] and list firstList + i;
// count is at most 96.
void buildTextureLists(const VtFont& font, int count, int firstList, const unsigned* textures);
// The code firstCode + i into list firstList + i; codes outside 32..127 get
// an empty list.
void buildBitmapLists(const VtFont& font, int firstCode, int count, int firstList);
