#pragma once
// The text functions behind every GL label: bitmap glyphs of the built-in
// fonts (the set the GL widget registers), textured glyphs of the same fonts,
// and X core fonts. Each keeps its display lists per GL context, size index
// and scale, since lists are made in the context current at first use.
#include <GL/glx.h>

#include "toolkit/VtArray.h"

class VtFont;

// The built-in font for the current size index and scale (style 1 above 23
// pixels), from the process-wide font cache, which owns it; null when it
// cannot be rendered.
VtFont* VgGLFont(bool monochrome);
// Pixel size of the current size index and scale.
int VgGLFontPixelSize();
int VgNearestFontSize(int pixels);
int VgFontSizeIndex(int pixels);
void VgFontSizes(VtArray<int>& sizes);

// Bitmap text (monochrome font). Without a font they draw nothing and
// measure 0.
void VgBitmapDrawString(const char* text);
int VgBitmapFontHeight();
int VgBitmapStringWidth(const char* text);
int VgBitmapFontAscent();
int VgBitmapFontDescent();

// Textured text (anti-aliased font), drawn as geometry at the remembered
// raster position.
void VgDrawTextureString(const char* text);
int VgTextureFontHeight();
int VgTextureStringWidth(const char* text);
int VgTextureFontAscent();
int VgTextureFontDescent();

// X core fonts through glXUseXFont. A font the server lacks is reported on
// standard error once; its text then draws nothing and measures 0.
XFontStruct* VgXFont();
int VgXFontHeight();
int VgXFontAscent();
int VgXFontAdjustedAscent();
int VgXFontDescent();
int VgXFontStringWidth(const char* text);
void VgXFontDrawString(const char* text);
// The X font name of a size index; tests name fonts the server has or lacks.
const char* VgXFontName(int index);
void VgSetXFontName(int index, const char* name);

// Forgets every font record of the context. Its lists are deleted only when
// the context is the current one (never in some other context).
void VgDropFontLists(GLXContext context);
// Records held for a context (bitmap, textured, X font), for tests.
int VgFontListRecords(GLXContext context);
