/*
 * Draws and measures label text in three ways: glyph bitmaps, textured quads and X core fonts.
 * Each drawing function looks for a record matching the current context and size, builds display
 * lists on a miss, and then runs one list per character. The three record chains and the table of
 * loaded X fonts are shared by the whole process without locking. Drawing therefore needs a
 * current context, and VgDropFontLists removes a context's records from all three chains.
 */
#include "graphics/VgGLFont.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/VgGL.h"
#include "graphics/VgGlyphLists.h"
#include "graphics/VgxContext.h"
#include "media/VtFont.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Ascending pixel sizes; the position is the size index, which also selects the entry in
// xFontNames and xFonts.
const int kSizes[7] = {12, 18, 24, 30, 36, 48, 64};

// One record per context, size index and scale, newest first.
struct FontLists {
  GLXContext context;
  // Holds VgFontSize() as it was, not the clamped value from sizeIndex(), and find compares it the
  // same way.
  int sizeIndex;
  float scale;
  // The list for character code c is base + c.
  GLuint base;
  // Number of lists reserved; for X fonts it is also the first code that must not be drawn.
  int count;
  GLuint textures[96];
  bool textured;
  FontLists* next;
};
FontLists* bitmapLists = nullptr;
FontLists* textureLists = nullptr;
FontLists* xFontLists = nullptr;

std::string xFontNames[7] = {
    "-adobe-helvetica-medium-r-normal-*-*-120-*-*-*-*-*-*", "-adobe-helvetica-bold-r-normal-*-*-180-*-*-*-*-*-*",
    "-adobe-helvetica-bold-r-normal-*-*-240-*-*-*-*-*-*",   "-*-helvetica-bold-r-normal-*-*-300-*-*-*-*-*-*",
    "-*-helvetica-bold-r-normal-*-*-360-*-*-*-*-*-*",       "-*-helvetica-bold-r-normal-*-*-480-*-*-*-*-*-*",
    "-*-helvetica-bold-r-normal-*-*-640-*-*-*-*-*-*"};
XFontStruct* xFonts[7] = {};
// Set once a load was attempted, so that a missing font is neither requested nor reported again on
// each call.
bool xFontTried[7] = {};

int sizeIndex() {
  const int i = VgFontSize();
  return i < 0 ? 0 : (i > 6 ? 6 : i);
}

// The scale is ignored for X fonts, because their names depend on the size index alone.
FontLists* find(FontLists* list, bool useScale) {
  const GLXContext context = glXGetCurrentContext();
  for (FontLists* r = list; r; r = r->next)
    if (r->context == context && r->sizeIndex == VgFontSize() && (!useScale || r->scale == VgFontScale())) return r;
  return nullptr;
}

// Must run in the context where the lists were made, since that context becomes part of the key.
FontLists* newRecord(FontLists*& list, GLuint base, int count, bool textured) {
  FontLists* r = new FontLists{glXGetCurrentContext(), VgFontSize(), VgFontScale(), base, count, {}, textured, list};
  list = r;
  return r;
}

// Does not return 0: glGenLists gives 0 when it cannot reserve the range, and the process then
// aborts.
GLuint reserveLists(int count) {
  const GLuint base = glGenLists(count);
  if (base == 0) {
    std::fputs("Out of display lists for GL font\n", stderr);
    VgCheckGLErrors("Error converting string to bitmap font");
    std::abort();
  }
  return base;
}

// GL adds the list base to each byte, so 'A' (65) runs list base + 65. The attribute push keeps
// the caller's own list base intact.
void callLists(GLuint base, const char* text) {
  glPushAttrib(GL_LIST_BIT);
  glListBase(base);
  glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

// Codes outside the lists that were built must draw nothing: above 127
// there is no list of ours, so such texts are drawn with those codes left
// out.
std::string drawable(const char* text, int limit) {
  std::string out;
  // Bytes are read as unsigned; as signed chars, codes above 127 could turn negative and pass the
  // limit test.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < limit) out.push_back(char(*p));
  return out;
}

void dropFrom(FontLists*& list, GLXContext context, bool deleteLists) {
  // Walking by the address of the link lets the first record be unlinked like the others.
  for (FontLists** at = &list; *at;) {
    FontLists* r = *at;
    if (r->context != context) {
      at = &r->next;
      continue;
    }
    // List and texture names mean something only in their own context; deleting them elsewhere
    // could destroy unrelated objects with the same numbers.
    if (deleteLists) {
      glDeleteLists(r->base, r->count);
      if (r->textured) glDeleteTextures(96, r->textures);
    }
    *at = r->next;
    delete r;
  }
}

int countFor(const FontLists* list, GLXContext context) {
  int n = 0;
  for (const FontLists* r = list; r; r = r->next) n += r->context == context;
  return n;
}

}  // namespace

// Rounds to the nearest pixel: 12 at scale 1.3 is 15.6 and gives 16.
int VgGLFontPixelSize() { return int(std::floor(VgFontScale() * kSizes[sizeIndex()] + 0.5f)); }

VtFont* VgGLFont(bool monochrome) {
  int d = VgGLFontPixelSize();
  const int style = d > 23 ? 1 : 0;
  if (d <= 0) d = 1;
  VtFont* font = nullptr;
  if (!VtFontCache::create(font, monochrome, style, d, true)) {
    // The font code has printed why; labels go on without text.
    VtGlobalExceptionHandler().clear();
    return nullptr;
  }
  return font;
}

// A tie goes to the smaller size, because only a strictly closer one replaces the best: 15 gives
// 12, not 18.
int VgNearestFontSize(int pixels) {
  int best = kSizes[0];
  for (int s : kSizes)
    if (std::abs(s - pixels) < std::abs(best - pixels)) best = s;
  return best;
}

// The nearest size is always a table entry, so the search succeeds: 40 is nearest to 36, index 4.
int VgFontSizeIndex(int pixels) {
  const int s = VgNearestFontSize(pixels);
  for (int i = 0; i < 7; ++i)
    if (kSizes[i] == s) return i;
  return 0;
}

void VgFontSizes(VtArray<int>& sizes) {
  sizes.setCount(7);
  for (int i = 0; i < 7; ++i) sizes[i] = kSizes[i];
}

// ---- Bitmap text ----

void VgBitmapDrawString(const char* text) {
  if (!text) return;
  FontLists* r = find(bitmapLists, true);
  if (!r) {
    VtFont* font = VgGLFont(true);
    // Leaving before any list is reserved means no record is kept, so a later call tries the font
    // again.
    if (!font) return;
    VgCheckGLErrors("Before creating bitmap font display lists");
    // 128 lists are reserved so that codes index them directly, but only 32 to 127 are filled. GL
    // ignores undefined lists, so control characters draw nothing.
    const GLuint base = reserveLists(128);
    buildBitmapLists(*font, 32, 96, int(base) + 32);
    r = newRecord(bitmapLists, base, 128, false);
  }
  callLists(r->base, drawable(text, 128).c_str());
}

int VgBitmapFontHeight() {
  VtFont* f = VgGLFont(true);
  return f ? f->ascent + f->descent : 0;
}
int VgBitmapStringWidth(const char* text) {
  VtFont* f = VgGLFont(true);
  return f && text ? f->stringWidth(text) : 0;
}
int VgBitmapFontAscent() {
  VtFont* f = VgGLFont(true);
  return f ? f->ascent : 0;
}
int VgBitmapFontDescent() {
  VtFont* f = VgGLFont(true);
  return f ? f->descent : 0;
}

// ---- Textured text ----

void VgDrawTextureString(const char* text) {
  if (!text) return;
  FontLists* r = find(textureLists, true);
  if (!r) {
    VtFont* font = VgGLFont(false);
    if (!font) return;
    const GLuint base = reserveLists(128);
    // The record comes first because it stores the texture names, which glGenTextures fills in and
    // the lists then refer to.
    r = newRecord(textureLists, base, 128, true);
    glGenTextures(96, r->textures);
    buildTextureLists(*font, 96, int(base) + 32, r->textures);
  }
  const std::string codes = drawable(text, 128);
  // Each glyph list moves the matrix on by its advance, so the matrix is saved here and restored
  // after the string.
  VgPushMatrix();
  glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glListBase(r->base);
  float x, y, z;
  // The quads are ordinary geometry and ignore the raster position, so the origin is moved there
  // explicitly.
  VgGetRasterPos(x, y, z);
  glTranslatef(x, y, z);
  glCallLists(GLsizei(codes.size()), GL_UNSIGNED_BYTE, codes.c_str());
  glPopAttrib();
  VgPopMatrix(0);
}

int VgTextureFontHeight() {
  VtFont* f = VgGLFont(false);
  return f ? f->ascent + f->descent : 0;
}
int VgTextureStringWidth(const char* text) {
  VtFont* f = VgGLFont(false);
  return f && text ? f->stringWidth(text) : 0;
}
int VgTextureFontAscent() {
  VtFont* f = VgGLFont(false);
  return f ? f->ascent : 0;
}
int VgTextureFontDescent() {
  VtFont* f = VgGLFont(false);
  return f ? f->descent : 0;
}

// ---- X core fonts ----

const char* VgXFontName(int index) { return xFontNames[index < 0 ? 0 : (index > 6 ? 6 : index)].c_str(); }

// Clearing the tried flag makes the next VgXFont call load the new name. The old XFontStruct is
// freed, so pointers obtained earlier must not be kept.
void VgSetXFontName(int index, const char* name) {
  if (index < 0 || index > 6 || !name) return;
  xFontNames[index] = name;
  if (xFonts[index] && VgxDisplay()) XFreeFont(VgxDisplay(), xFonts[index]);
  xFonts[index] = nullptr;
  xFontTried[index] = false;
}

XFontStruct* VgXFont() {
  const int i = sizeIndex();
  // Without a display the flag stays false, so the font can still load once one is available.
  if (!xFontTried[i] && VgxDisplay()) {
    xFontTried[i] = true;
    xFonts[i] = XLoadQueryFont(VgxDisplay(), xFontNames[i].c_str());
    if (!xFonts[i]) {
      std::fprintf(stderr, "Font not found: %s\n", xFontNames[i].c_str());
      std::fputs("No font found for GL\n", stderr);
    }
  }
  return xFonts[i];
}

int VgXFontHeight() {
  XFontStruct* f = VgXFont();
  return f ? f->ascent + f->descent : 0;
}
int VgXFontAscent() {
  XFontStruct* f = VgXFont();
  return f ? f->ascent : 0;
}
int VgXFontAdjustedAscent() {
  XFontStruct* f = VgXFont();
  if (!f) return 0;
  return VgFontSize() == 0 ? f->ascent - 2 : f->ascent;
}
int VgXFontDescent() {
  XFontStruct* f = VgXFont();
  return f ? f->descent : 0;
}
int VgXFontStringWidth(const char* text) {
  XFontStruct* f = VgXFont();
  return f && text ? XTextWidth(f, text, int(std::strlen(text))) : 0;
}

void VgXFontDrawString(const char* text) {
  if (!text) return;
  FontLists* r = find(xFontLists, false);
  if (!r) {
    XFontStruct* font = VgXFont();
    if (!font) return;
    const int first = int(font->min_char_or_byte2);
    // Lists are reserved from code 0 so that base + code works, though glXUseXFont fills only the
    // font's own range. For codes 32 to 255, n is 256 and 224 lists are made from base + 32.
    const int n = int(font->max_char_or_byte2) + 1;
    const GLuint base = reserveLists(n);
    glXUseXFont(font->fid, first, n - first, int(base) + first);
    r = newRecord(xFontLists, base, n, false);
  }
  callLists(r->base, drawable(text, r->count).c_str());
}

void VgDropFontLists(GLXContext context) {
  if (!context) return;
  const bool current = glXGetCurrentContext() == context;
  dropFrom(bitmapLists, context, current);
  dropFrom(textureLists, context, current);
  dropFrom(xFontLists, context, current);
}

int VgFontListRecords(GLXContext context) {
  return countFor(bitmapLists, context) + countFor(textureLists, context) + countFor(xFontLists, context);
}
