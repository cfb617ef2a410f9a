/*
 * Compiles glyph images into GL display lists, either as textured quads or as glBitmap calls. Both
 * builders fetch glyphs by code minus 32, copy the pixels into a cleared buffer in the layout GL
 * expects, and end each list by advancing to the next glyph's place. The caller supplies reserved
 * list numbers, and texture names for the textured form, all belonging to the current context.
 */
#include "graphics/VgGlyphLists.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "media/VtFont.h"
#include "toolkit/VtArray.h"

namespace {

// Values of 0 and 1 give 1, so an empty glyph still gets a valid 1 x 1 texture; 9 gives 16. The
// cap stops the shift from overflowing.
int powerOfTwoAtLeast(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

const VtFont::GlyphBitmap* glyphOf(const VtFont& font, int index) {
  if (index < 0 || index >= font.glyphs.count()) return nullptr;
  return font.glyphs[index];
}

}  // namespace

void buildTextureLists(const VtFont& font, int count, int firstList, const unsigned* textures) {
  count = std::min(count, 96);
  for (int i = 0; i < count; ++i) {
    const VtFont::GlyphBitmap* g = glyphOf(font, i);
    const int width = g ? g->width : 0;
    const int rows = g ? g->rows : 0;
    const int pitch = g ? g->pitch : 0;
    const int n = powerOfTwoAtLeast(width);
    const int h = powerOfTwoAtLeast(rows);
    VtArray<unsigned char> texels;
    // Two bytes per texel, luminance then alpha. Luminance is 255 everywhere, so filtering at
    // glyph edges fades only the alpha and does not darken the colour.
    texels.setCount(2 * n * h);
    std::memset(texels.items(), 0, size_t(texels.count()));
    const size_t available = g ? size_t(g->pixels.count()) : 0;
    for (int j = 0; j < h; ++j)
      for (int k = 0; k < n; ++k) {
        unsigned char* t = texels.items() + 2 * (k + j * n);
        t[0] = 255;
        // Source rows are pitch bytes apart; texels outside the glyph or its stored pixels stay
        // transparent.
        const size_t at = size_t(k) + size_t(j) * size_t(pitch);
        if (k < width && j < rows && at < available) t[1] = g->pixels[int(at)];
      }
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, n, h, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.items());

    // The glyph fills only part of the padded texture: width 9 in 16 texels gives s = 0.5625.
    const float s = float(width) / float(n);
    const float t = float(rows) / float(h);
    glNewList(GLuint(firstList + i), GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glPushMatrix();
    glTranslatef(float(g ? g->left : 0), 0, 0);
    // Places the quad's lower edge relative to the baseline: top 8 with 10 rows puts it at -2, for
    // a descender.
    glTranslatef(0, float((g ? g->top : 0) - rows), 0);
    glBegin(GL_QUADS);
    // Row 0 is the top of the glyph, so texture coordinate 0 goes to the upper edge.
    glTexCoord2f(0, 0);
    glVertex2f(0, float(rows));
    glTexCoord2f(0, t);
    glVertex2f(0, 0);
    glTexCoord2f(s, t);
    glVertex2f(float(pitch), 0);
    glTexCoord2f(s, 0);
    glVertex2f(float(pitch), float(rows));
    glEnd();
    glPopMatrix();
    // Stands after glPopMatrix so that the advance remains for the next glyph; the caller has to
    // save the matrix around the string.
    glTranslatef(float(g ? g->advanceX : 0), 0, 0);
    glEndList();
  }
}

void buildBitmapLists(const VtFont& font, int firstCode, int count, int firstList) {
  const int bitmapWidth = font.maxWidth;
  const int bitmapRows = font.maxRows;
  const int rowBytes = (bitmapWidth + 7) / 8;
  VtArray<unsigned char> buffer;
  buffer.setCount(std::max(1, std::max(font.maxPitch, rowBytes) * std::max(bitmapRows, 1)));

  GLint swap, lsb, rowLength, skipRows, skipPixels, alignment;
  glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swap);
  glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // glBitmap reads its data while the list is compiled, using the unpack state of that moment.
  // Rows here are packed to whole bytes, so an alignment of 4 would misread a 2-byte row.
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  for (int i = 0; i < count; ++i) {
    const int code = firstCode + i;
    glNewList(GLuint(firstList + i), GL_COMPILE);
    if (code >= 32 && code <= 127) {
      const VtFont::GlyphBitmap* g = glyphOf(font, code - 32);
      std::memset(buffer.items(), 0, size_t(buffer.count()));
      if (g && g->rows > 0 && g->width > 0) {
        // Rows beyond the font's height and bytes beyond its row length
        // would fall outside the buffer.
        const int rows = std::min(g->rows, bitmapRows);
        const int bytes = std::min((g->width + 7) / 8, std::min(g->pitch, rowBytes));
        for (int r = 0; r < rows; ++r) {
          // glBitmap expects the bottom row first, while the glyph stores its top row first.
          unsigned char* to = buffer.items() + size_t(rows - 1 - r) * size_t(rowBytes);
          const size_t from = size_t(r) * size_t(g->pitch);
          for (int k = 0; k < bytes && g->width - 8 * k > 0; ++k)
            if (from + size_t(k) < size_t(g->pixels.count())) to[k] = g->pixels[int(from + k)];
        }
        // Every glyph uses the font's full cell, and the origin places it: 10 rows with top 8 give
        // 2, so two rows fall below the baseline.
        glBitmap(bitmapWidth, bitmapRows, float(-g->left), float(rows - g->top), float(g->advanceX), 0,
                 buffer.items());
      } else {
        // A glyph without pixels, such as a space, still moves the raster position by its advance.
        glBitmap(bitmapWidth, bitmapRows, 0, 0, float(g ? g->advanceX : 0), 0, buffer.items());
      }
    }
    glEndList();
  }

  glPixelStorei(GL_UNPACK_SWAP_BYTES, swap);
  glPixelStorei(GL_UNPACK_LSB_FIRST, lsb);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
