#pragma once
// The one thin layer every OpenGL call of the graphics and model-drawing code
// goes through. Callers name GL constants by small indices; unlit colours
// pass through a program-wide mask and override; the modelview stack goes on
// in memory past the depth GL guarantees; begin/end state and the last
// raster position are remembered; labels are drawn through six registered
// text functions, so label code does not know the font technique.
// Everything runs on the X thread with the caller's GL context current.
#include <cstddef>
#include <cstdint>

#include "animation/VgColorOverride.h"
#include "media/VgPixelImage.h"
#include "toolkit/math/VtPoint.h"

class VtCoordSystem;

// Matrix modes.
enum { VG_MODELVIEW = 0, VG_PROJECTION = 1, VG_TEXTURE = 2 };
// Polygon modes.
enum { VG_POINT = 0, VG_LINE = 1, VG_FILL = 2 };
// Blend factors.
enum {
  VG_ZERO = 0,
  VG_ONE = 1,
  VG_DST_COLOR = 2,
  VG_SRC_COLOR = 3,
  VG_ONE_MINUS_DST_COLOR = 4,
  VG_ONE_MINUS_SRC_COLOR = 5,
  VG_SRC_ALPHA = 6,
  VG_ONE_MINUS_SRC_ALPHA = 7,
  VG_DST_ALPHA = 8,
  VG_ONE_MINUS_DST_ALPHA = 9,
  VG_SRC_ALPHA_SATURATE = 10,
  VG_CONSTANT_COLOR = 11,
};
// Depth functions, in GL's order from GL_NEVER to GL_ALWAYS.
enum { VG_NEVER = 0, VG_LESS, VG_EQUAL, VG_LEQUAL, VG_GREATER, VG_NOTEQUAL, VG_GEQUAL, VG_ALWAYS };

// The GL enum of an index of each kind.
unsigned VgMatrixModeEnum(int index);
unsigned VgPolygonModeEnum(int index);
unsigned VgBlendFactorEnum(int index);
unsigned VgDepthFuncEnum(int index);
unsigned VgLightEnum(int n);

// Colour and colour state. Packed colours are 0x00BBGGRR; an alpha that
// travels with them is the top byte.
void VgSetColor(uint32_t rgb, int alpha);
void VgSetUnlitColor(uint32_t rgb);
void VgIndex(int i);
void VgClearColor(uint32_t colour);
void VgClearIndex(int i);
void VgClearColorBuffer();
void VgClearDepthBuffer();
void VgColorMask(bool red, bool green, bool blue, bool alpha);
void VgDepthMask(bool flag);
void VgDepthFunc(int index);
void VgBlendFunc(int source, int destination);
void VgPixelZoom(float x, float y);

// Capabilities.
void VgEnableDepthTest();
void VgDisableDepthTest();
void VgSetDepthTest(bool flag);
void VgEnableLineStipple();
void VgDisableLineStipple();
void VgEnablePolygonOffsetLine();
void VgDisablePolygonOffsetLine();
void VgEnablePolygonOffsetFill();
void VgDisablePolygonOffsetFill();
void VgEnableLight(int n);
void VgDisableLight(int n);
bool VgIsLightEnabled(int n);
void VgSetBackfaceCulling(bool flag);
void VgShadeModel(int flat);
void VgPolygonMode(int index);
int VgGetPolygonMode();
void VgPolygonOffset(float factor, float units);
void VgLineWidth(int width);
int VgGetLineWidth();
void VgLineStipple(int factor, unsigned short pattern);

// Primitives. Begin wrappers set the inside-begin/end flag, end wrappers
// clear it; the four end wrappers are interchangeable.
void VgBeginPoints();
void VgEndPoints();
void VgBeginLineLoop();
void VgEndLineLoop();
void VgBeginLineStrip();
void VgEndLineStrip();
void VgBeginPolygon();
void VgEndPolygon();
int VgInBeginEnd();
void VgVertex2f(float x, float y);
void VgVertex3f(float x, float y, float z);
void VgVertex2fv(const float* v);
void VgVertex3fv(const float* v);
void VgVertex2iv(const int* v);
void VgTexCoord2f(float s, float t);
void VgTexCoord2fv(const float* v);
void VgNormal3f(float x, float y, float z);
void VgNormal3fv(const float* v);
// A 32-segment circle as a line loop (the begin/end flag is left alone).
void VgDrawCircle(float cx, float cy, float r);
// An axis-aligned box centred on the point with that half edge: solid, as
// six quads with their outward normals; or its outline, the bottom and top
// faces as line loops and the four side edges as line strips.
void VgDrawBox(const VtPoint& centre, float halfEdge);
void VgDrawWireBox(const VtPoint& centre, float halfEdge);

// Matrices.
void VgMatrixMode(int index);
int VgCurrentMatrixMode();
void VgLoadIdentity();
void VgLoadMatrix(const float* m);
void VgMultMatrix(const float* m);
void VgScale(float x, float y, float z);
void VgTranslate(float x, float y, float z);
void VgOrtho(float left, float right, float bottom, float top, float near, float far);
void VgFrustum(float left, float right, float bottom, float top, float near, float far);
void VgRotateX(float angle);
void VgRotateY(float angle);
void VgRotateZ(float angle);
// Inclusive pixel ranges, in this argument order.
void VgViewport(int x0, int x1, int y0, int y1);
void VgGetViewport(int& x0, int& x1, int& y0, int& y1);
void VgGetViewportSize(int64_t& width, int64_t& height);
// Loads the projection with gluOrtho2D and selects the modelview again.
void VgSetPixelProjection(float left, float right, float bottom, float top);
void VgGetCurrentMatrix(float* m);
// Pushes and pops must pair; the pop's count (what its push returned) is
// not used.
int VgPushMatrix();
void VgPopMatrix(int count);
// GL's stack depth of mode 0, 1 or 2; any other mode aborts.
int VgMatrixStackDepth(int mode);
void VgLookAt(float ex, float ey, float ez, float cx, float cy, float cz, float roll);
void VgLookAtMatrix(VtCoordSystem& out, float ex, float ey, float ez, float cx, float cy, float cz,
                    float roll);
void VgTransformHomogeneous(float out[4], const float in[4], const float* m);
// Modelview matrices held in memory past GL's own stack (for tests).
int VgModelviewOverflowCount();

// Selection names.
void VgInitNames();
void VgLoadName(unsigned n);
void VgPushName(unsigned n);
void VgPopName();

// Raster position, remembered here (not read back from GL).
void VgRasterPos2f(float x, float y);
void VgRasterPos3f(float x, float y, float z);
void VgGetRasterPos(float& x, float& y, float& z);

// Reading back.
void VgReadDepth(float* buffer, int x0, int x1, int y0, int y1);
int VgStencilBits();

// Prints "<text>: (<code>) <meaning>" for every pending error; true when
// there was one.
bool VgCheckGLErrors(const char* text);
// One glGetError; the error is consumed.
bool VgGLErrorPending();

// Text, through the functions the GL widget registers.
struct VgTextFunctions {
  void (*drawString)(const char* text) = nullptr;
  int (*fontHeight)() = nullptr;
  int (*stringWidth)(const char* text) = nullptr;
  int (*ascent)() = nullptr;
  int (*adjustedAscent)() = nullptr;
  int (*descent)() = nullptr;
};
void VgSetTextFunctions(VgTextFunctions functions);
void VgDrawString(const char* text);
int VgFontHeight();
int VgStringWidth(const char* text);
int VgFontAscent();
int VgFontAdjustedAscent();
int VgFontDescent();
void VgSetFontSize(int index);
int VgFontSize();
void VgSetFontScale(float factor);
float VgFontScale();

// Pixel buffers of 32-bit pixels, bytes A, B, G, R.
void VgInvertAlpha(uint32_t* pixels, int width, int height);
bool VgHasTransparency(const uint32_t* pixels, int width, int height);
// VgPresetBufferAllocator, the allocator that reads an image file into
// memory the caller owns, lives with the image readers (media/VgPixelImage.h).
