/*
 * Decodes font bytes, has FreeType render characters 32 to 127 into bitmaps with their metrics,
 * and keeps finished fonts until the process exits. A request enters at VtFontCache::create, which
 * compares the four parameters and calls load only on a miss. load opens its own library and face,
 * copies what it needs and closes both, so a finished font holds no FreeType object. The self test
 * drives FreeType directly on the built-in bytes, past both the cache and the replaceable source.
 */
#include "media/VtFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "toolkit/VtBuiltinText.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The texts of FreeType's error codes: this build of FreeType carries none.
#undef FTERRORS_H_
// FreeType's error header expands these macros around its list, which turns the include below into
// an array initializer. Its include guard has to be undefined first, or a second inclusion would
// yield nothing.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
  { 0, nullptr }          \
  }                       \
  ;
const struct {
  int code;
  const char* text;
} kFreeTypeErrors[] =
#include FT_ERRORS_H

    const char * errorText(FT_Error error) {
  // The closing entry has a null text, so the test on text skips it.
  for (const auto& e : kFreeTypeErrors)
    if (e.text && e.code == error) return e.text;
  return "unknown error";
}

VtFontDataSource fontSource = nullptr;

// The release after a failed step.
void release(FT_Library library, FT_Face face) {
  // The face goes first: closing the library also destroys its faces, and the pointer would then
  // be stale.
  if (face && FT_Done_Face(face)) VtReportError("Unable to deallocate font.");
  if (FT_Done_FreeType(library)) VtReportError("Unable to de-init Freetype.");
}

}  // namespace

bool VtFontData(VtByteBuffer& buffer, int style, bool monospaced) {
  return VtUudecode(VtBuiltinFontText(style, monospaced), buffer);
}

// Affects later loads only. The source is not part of the cache key, so fonts already cached are
// still handed out with their old glyphs.
void VtSetFontDataSource(VtFontDataSource source) { fontSource = source; }

// A failure before clearGlyphs leaves earlier glyphs in place; a later one leaves those rendered
// so far, and ascent and descent unchanged.
bool VtFont::load() {
  FT_Library library;
  if (FT_Init_FreeType(&library)) {
    VtReportError("Unable to init Freetype.");
    return false;
  }
  // FreeType reads the bytes for as long as the face is open.
  VtByteBuffer data;
  (fontSource ? fontSource : VtFontData)(data, style, monospaced);
  FT_Face face = nullptr;
  if (!data.start || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.start),
                                        FT_Long(data.size()), 0, &face)) {
    VtReportError("Unable to create new Font from data.");
    release(library, nullptr);
    return false;
  }
  // Sizes are in 1/64 point, and zero resolutions mean 72 dpi, which makes a point a pixel. A
  // pointSize of 3 is rendered as 5 (320 units), while the field keeps 3.
  if (FT_Set_Char_Size(face, 0, (pointSize < 5 ? 5 : pointSize) * 64, 0, 0)) {
    VtReportError("Unable to set font pixel size.");
    release(library, face);
    return false;
  }
  // The array holds owning raw pointers, so they are deleted before it is refilled. Null entries
  // let clearGlyphs run safely after a load that stopped halfway.
  clearGlyphs();
  glyphs.setCount(96, nullptr);
  maxWidth = maxPitch = maxRows = 0;
  int largestTop = 0;
  bool anyTop = false;
  for (int c = 32; c < 128; ++c) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) {
      VtReportError("Unable to load font glyph.");
      release(library, face);
      return false;
    }
    const FT_Error error =
        FT_Render_Glyph(face->glyph, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
    if (error) {
      VtReportError("Unable to render font glyph for character %d: error code %d: %s.", c, int(error),
                    errorText(error));
      release(library, face);
      return false;
    }
    // The slot is overwritten by the next FT_Load_Glyph, so metrics and pixels are copied out now.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    GlyphBitmap* g = new GlyphBitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    // Advances come in 1/64 pixel; the shift drops the fraction, so 704 gives 11.
    g->advanceX = int(slot->advance.x >> 6);
    g->advanceY = int(slot->advance.y >> 6);
    g->rows = int(bm.rows);
    g->width = int(bm.width);
    g->pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    g->numGrays = bm.num_grays;
    g->pixelMode = bm.pixel_mode;
    const int bytes = g->rows * g->pitch;
    // A blank such as the space has no pixels, yet still gets an entry for its advance. It does
    // not take part in the maxima.
    if (bytes > 0 && bm.buffer) {
      g->pixels.setCount(bytes);
      // A negative pitch stores the rows bottom-up: copy the top row first.
      for (int r = 0; r < g->rows; ++r) {
        // With 3 rows and a pitch of -4, row 0 is copied from byte 8 and row 2 from byte 0.
        const unsigned char* src =
            bm.pitch < 0 ? bm.buffer + size_t(g->rows - 1 - r) * g->pitch : bm.buffer + size_t(r) * g->pitch;
        std::memcpy(g->pixels.items() + size_t(r) * g->pitch, src, size_t(g->pitch));
      }
      if (g->width > maxWidth) maxWidth = g->width;
      if (g->pitch > maxPitch) maxPitch = g->pitch;
      if (g->rows > maxRows) maxRows = g->rows;
      // anyTop lets the first drawn glyph set the value even when its top is negative, instead of
      // competing with the initial 0.
      if (!anyTop || g->top > largestTop) largestTop = g->top;
      anyTop = true;
    }
    glyphs[c - 32] = g;
  }
  if (FT_Done_Face(face)) {
    VtReportError("Unable to deallocate font.");
    FT_Done_FreeType(library);
    return false;
  }
  if (FT_Done_FreeType(library)) {
    VtReportError("Unable to de-init Freetype.");
    return false;
  }
  ascent = largestTop;
  descent = maxRows - ascent;
  return true;
}

// Works on bytes, so a two-byte UTF-8 character counts as two spaces, and a line break as one. A
// font that was never loaded gives 0.
int VtFont::stringWidth(const char* text) const {
  if (!text || glyphs.count() < 96) return 0;
  const int space = glyphs[0] ? glyphs[0]->advanceX : 0;
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const GlyphBitmap* g = (*p >= 32 && *p <= 127) ? glyphs[*p - 32] : nullptr;
    width += g ? g->advanceX : space;
  }
  return width;
}

// Entries are nulled but the array keeps its length, so a second call, or the destructor after it,
// deletes nothing twice.
void VtFont::clearGlyphs() {
  for (GlyphBitmap*& g : glyphs) {
    delete g;
    g = nullptr;
  }
}

VtFontCache& VtFontCache::instance() {
  static VtFontCache cache;
  return cache;
}

VtFontCache::~VtFontCache() {
  for (VtFont* f : fonts_) delete f;
}

// The cache owns the font, so callers must not delete it. On failure the caller's pointer is left
// untouched. Sizes 3 and 5 get separate entries although both render at 5.
bool VtFontCache::create(VtFont*& font, bool monochrome, int style, int pointSize, bool monospaced) {
  VtFontCache& cache = instance();
  for (VtFont* f : cache.fonts_)
    if (f->monochrome == monochrome && f->style == style && f->pointSize == pointSize &&
        f->monospaced == monospaced) {
      font = f;
      return true;
    }
  VtFont* f = new VtFont(monochrome, style, pointSize, monospaced);
  if (!f->load()) {
    delete f;
    std::fprintf(stderr,
                 "Unable to create font!!\n  monochrome=%d\n  style=%d\n  point_size=%d\n  monospaced=%d\n",
                 monochrome ? 1 : 0, style, pointSize, monospaced ? 1 : 0);
    return false;
  }
  cache.fonts_.append(f);
  font = f;
  return true;
}

namespace {

// Flushes explicitly because exit does not destroy automatic objects, such as a stream local to a
// caller.
[[noreturn]] void selfTestFailed(std::ostream& out, const char* what, int error) {
  out << what << ": " << error << "\n"
      << "program halted\n";
  out.flush();
  std::exit(1);
}

}  // namespace

void VtFreeTypeSelfTest(std::ostream& out) {
  FT_Library library;
  FT_Error error = FT_Init_FreeType(&library);
  if (error) selfTestFailed(out, "error initializing FT lib", error);
  out << "\n";
  VtByteBuffer data;
  VtFontData(data, 0, false);
  FT_Face face;
  error = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.start), FT_Long(data.size()), 0,
                             &face);
  if (error) selfTestFailed(out, "error initializing FT lib", error);
  // 3200 is 50 points in 1/64 units, which is 50 pixels at 72 dpi.
  error = FT_Set_Char_Size(face, 3200, 3200, 72, 72);
  if (error) selfTestFailed(out, "error setting char size", error);
  out << "\n";
  // 36 is an index into the font's glyphs, not a character code.
  error = FT_Load_Glyph(face, 36, FT_LOAD_DEFAULT);
  if (error) selfTestFailed(out, "error loading glyph", error);
  out << "\n";
  FT_Glyph glyph;
  // Makes a copy independent of the slot, which is why it needs its own FT_Done_Glyph.
  error = FT_Get_Glyph(face->glyph, &glyph);
  if (error) selfTestFailed(out, "error getting glyph", error);
  out << "\n";
  FT_Glyph outlineGlyph = nullptr;
  VtCheckGlyphFormat(glyph, &outlineGlyph);
  if (!outlineGlyph) selfTestFailed(out, "error getting outline", 0);
  out << "\n";
  const FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(outlineGlyph)->outline;
  int point = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    out << "\nContour " << c << ":\n";
    // contours[c] is the index of the contour's last point. point runs on across contours while j
    // restarts: with ends 3 and 7, the second contour prints points 4 to 7 as 0 to 3. Bit 0 of a
    // tag marks a point on the curve.
    for (int j = 0; point <= outline.contours[c]; ++j, ++point)
      out << "Point " << j << ": X=" << outline.points[point].x << " Y=" << outline.points[point].y
          << " Flag=" << ((outline.tags[point] & 1) ? 1 : 0) << "\n";
  }
  FT_Done_Glyph(glyph);
  FT_Done_Face(face);
  if (FT_Done_FreeType(library)) out << "Unable to de-init Freetype.";
}
