/*
 * Wraps OpenGL in small functions and keeps beside it the state that callers ask for later: the
 * matrix mode, push counts, begin/end flag, raster position, font settings and text functions. The
 * matrix mode set through VgMatrixMode selects the counter that VgPushMatrix and VgPopMatrix use,
 * and with it whether a matrix goes to GL's stack or to a list in memory. Colours set through
 * VgSetColor pass the override before they reach GL. Apart from helpers that only compute, such as
 * VgLookAtMatrix and the pixel buffer functions, the calls need a current GL context.
 */
#include "graphics/VgGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "toolkit/math/VtCoordSystem.h"

namespace {

// Program-wide state of the layer: one GL thread, so plain file-scope state.
int insideBeginEnd = 0;
// The coordinates as the caller gave them, before any transformation by GL.
float rasterPos[3] = {0, 0, 0};
// An index into kMatrixModes, not a GL enum. It matches GL only as long as the mode is changed
// through VgMatrixMode, since a direct glMatrixMode call would make pushes and pops use the wrong
// counter.
int matrixMode = 0;
// Pushes not yet popped, one counter for each matrix mode.
uint16_t pushCounts[3] = {0, 0, 0};

// Modelview matrices beyond GL's guaranteed 32, newest first.
struct OverflowNode {
  float m[16];
  OverflowNode* next;
};
struct OverflowHead {
  OverflowNode* first = nullptr;
  int count = 0;
};
// Created by the first push that needs it and then kept, even when its list is empty again.
OverflowHead* overflow = nullptr;

// GL holds the current matrix and the first 31 pushes.
const int kGLModelviewPushes = 32;

// The members stay null until functions are registered, and the wrappers below test for that.
VgTextFunctions textFunctions;
int fontSizeIndex = 0;
float fontScale = 1.0f;

// The order of this and the following tables has to match the VG_ enums in the header, because the
// indices are used as subscripts directly. Callers must pass an index within the table.
const GLenum kMatrixModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
const GLenum kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
const GLenum kBlendFactors[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_CONSTANT_COLOR};
const GLenum kDepthFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

}  // namespace

unsigned VgMatrixModeEnum(int index) { return kMatrixModes[index]; }
unsigned VgPolygonModeEnum(int index) { return kPolygonModes[index]; }
unsigned VgBlendFactorEnum(int index) { return kBlendFactors[index]; }
unsigned VgDepthFuncEnum(int index) { return kDepthFuncs[index]; }
unsigned VgLightEnum(int n) { return GL_LIGHT0 + n; }

// ---- Colour ----

void VgSetColor(uint32_t rgb, int alpha) {
  // With lighting on, GL would take colours from the material and ignore glColor. Lighting stays
  // off afterwards, so lit drawing has to enable it again.
  glDisable(GL_LIGHTING);
  // The alpha goes into the top byte before the override sees the colour, so it must lie in 0 to
  // 255 or it would be cut to its low eight bits.
  const uint32_t c = VgApplyColorOverride(rgb | (uint32_t(alpha) << 24));
  // Red is the lowest byte: 0x0807FF is red 255, green 7, blue 8.
  glColor4ub(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, c >> 24);
}

void VgSetUnlitColor(uint32_t rgb) { VgSetColor(rgb, 255); }
void VgIndex(int i) { glIndexi(i); }

void VgClearColor(uint32_t c) {
  // Scales each byte to 0 to 1, with the alpha from the top byte, so a plain 0x00BBGGRR colour
  // clears to alpha 0. The colour override is not applied here.
  glClearColor((c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f,
               (c >> 24) / 255.0f);
}

void VgClearIndex(int i) { glClearIndex(float(i)); }
void VgClearColorBuffer() { glClear(GL_COLOR_BUFFER_BIT); }
void VgClearDepthBuffer() { glClear(GL_DEPTH_BUFFER_BIT); }
void VgColorMask(bool r, bool g, bool b, bool a) { glColorMask(r, g, b, a); }
void VgDepthMask(bool flag) { glDepthMask(flag ? GL_TRUE : GL_FALSE); }
void VgDepthFunc(int index) { glDepthFunc(kDepthFuncs[index]); }

void VgBlendFunc(int source, int destination) {
  // Source times one plus destination times zero just replaces the pixel, so blending is switched
  // off for this pair and on for the others.
  if (source == VG_ONE && destination == VG_ZERO)
    glDisable(GL_BLEND);
  else
    glEnable(GL_BLEND);
  glBlendFunc(kBlendFactors[source], kBlendFactors[destination]);
}

void VgPixelZoom(float x, float y) { glPixelZoom(x, y); }

// ---- Capabilities ----

void VgEnableDepthTest() { glEnable(GL_DEPTH_TEST); }
void VgDisableDepthTest() { glDisable(GL_DEPTH_TEST); }
void VgSetDepthTest(bool flag) { flag ? VgEnableDepthTest() : VgDisableDepthTest(); }
void VgEnableLineStipple() { glEnable(GL_LINE_STIPPLE); }
void VgDisableLineStipple() { glDisable(GL_LINE_STIPPLE); }
void VgEnablePolygonOffsetLine() { glEnable(GL_POLYGON_OFFSET_LINE); }
void VgDisablePolygonOffsetLine() { glDisable(GL_POLYGON_OFFSET_LINE); }
void VgEnablePolygonOffsetFill() { glEnable(GL_POLYGON_OFFSET_FILL); }
void VgDisablePolygonOffsetFill() { glDisable(GL_POLYGON_OFFSET_FILL); }
void VgEnableLight(int n) { glEnable(GL_LIGHT0 + n); }
void VgDisableLight(int n) { glDisable(GL_LIGHT0 + n); }
bool VgIsLightEnabled(int n) { return glIsEnabled(GL_LIGHT0 + n) == GL_TRUE; }

void VgSetBackfaceCulling(bool flag) {
  if (flag) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

void VgShadeModel(int flat) { glShadeModel(flat ? GL_FLAT : GL_SMOOTH); }
void VgPolygonMode(int index) { glPolygonMode(GL_FRONT_AND_BACK, kPolygonModes[index]); }

int VgGetPolygonMode() {
  GLint modes[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  // GL returns the front mode and then the back mode. VgPolygonMode sets both alike, so reading
  // one of them is enough.
  switch (modes[1]) {
    case GL_POINT:
      return VG_POINT;
    case GL_LINE:
      return VG_LINE;
    default:
      return VG_FILL;
  }
}

void VgPolygonOffset(float factor, float units) { glPolygonOffset(factor, units); }
void VgLineWidth(int width) { glLineWidth(float(width)); }

int VgGetLineWidth() {
  GLfloat w = 1;
  glGetFloatv(GL_LINE_WIDTH, &w);
  // A fractional width is cut to its whole part, so 1.5 is reported as 1.
  return int(w);
}

void VgLineStipple(int factor, unsigned short pattern) { glLineStipple(factor, pattern); }

// ---- Primitives ----

namespace {
void beginPrimitive(GLenum mode) {
  // Recorded here because GL does not allow state queries between glBegin and glEnd, so code that
  // needs to know must ask VgInBeginEnd.
  insideBeginEnd = 1;
  glBegin(mode);
}
void endPrimitive() {
  insideBeginEnd = 0;
  glEnd();
}
}  // namespace

void VgBeginPoints() { beginPrimitive(GL_POINTS); }
void VgEndPoints() { endPrimitive(); }
void VgBeginLineLoop() { beginPrimitive(GL_LINE_LOOP); }
void VgEndLineLoop() { endPrimitive(); }
void VgBeginLineStrip() { beginPrimitive(GL_LINE_STRIP); }
void VgEndLineStrip() { endPrimitive(); }
void VgBeginPolygon() { beginPrimitive(GL_POLYGON); }
void VgEndPolygon() { endPrimitive(); }
int VgInBeginEnd() { return insideBeginEnd; }
void VgVertex2f(float x, float y) { glVertex2f(x, y); }
void VgVertex3f(float x, float y, float z) { glVertex3f(x, y, z); }
void VgVertex2fv(const float* v) { glVertex2fv(v); }
void VgVertex3fv(const float* v) { glVertex3fv(v); }
void VgVertex2iv(const int* v) { glVertex2iv(v); }
void VgTexCoord2f(float s, float t) { glTexCoord2f(s, t); }
void VgTexCoord2fv(const float* v) { glTexCoord2fv(v); }
void VgNormal3f(float x, float y, float z) { glNormal3f(x, y, z); }
void VgNormal3fv(const float* v) { glNormal3fv(v); }

void VgDrawCircle(float cx, float cy, float r) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; ++i) {
    // One step is pi / 16, so 32 steps make the full turn; i = 8 gives pi / 2, the top of the
    // circle. The loop closes itself, so the first point is not repeated.
    const float a = float(i) * 3.1415927f * 0.0625f;
    glVertex2f(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  glEnd();
}

void VgDrawBox(const VtPoint& c, float h) {
  // Each face: its outward axis and sign, then its corners counter-clockwise
  // seen from outside, as signs of the two other axes.
  static const int kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = -1; side <= 1; side += 2) {
      // Taking the other two axes in cyclic order makes u cross v point along the positive axis.
      // For axis 1, u is z and v is x, and z cross x is y, which keeps the corner table
      // counter-clockwise for each positive face.
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      float n[3] = {0, 0, 0};
      n[axis] = float(side);
      glBegin(GL_QUADS);
      glNormal3fv(n);
      for (int k = 0; k < 4; ++k) {
        // Seen from the negative side the winding reverses.
        const int* corner = kCorners[side > 0 ? k : 3 - k];
        float p[3];
        p[axis] = float(side) * h;
        p[u] = float(corner[0]) * h;
        p[v] = float(corner[1]) * h;
        glVertex3f(c.x + p[0], c.y + p[1], c.z + p[2]);
      }
      glEnd();
    }
}

void VgDrawWireBox(const VtPoint& c, float h) {
  // The eight corners are built from these six bounds.
  const float x0 = c.x - h, x1 = c.x + h, y0 = c.y - h, y1 = c.y + h, z0 = c.z - h, z1 = c.z + h;
  for (float z : {z0, z1}) {
    glBegin(GL_LINE_LOOP);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
  }
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const auto& xy : corners) {
    glBegin(GL_LINE_STRIP);
    glVertex3f(xy[0], xy[1], z0);
    glVertex3f(xy[0], xy[1], z1);
    glEnd();
  }
}

// ---- Matrices ----

void VgMatrixMode(int index) {
  // GL and the remembered index change together; the push counters depend on this.
  glMatrixMode(kMatrixModes[index]);
  matrixMode = index;
}

int VgCurrentMatrixMode() { return matrixMode; }
void VgLoadIdentity() { glLoadIdentity(); }
void VgLoadMatrix(const float* m) { glLoadMatrixf(m); }
void VgMultMatrix(const float* m) { glMultMatrixf(m); }
void VgScale(float x, float y, float z) { glScalef(x, y, z); }
void VgTranslate(float x, float y, float z) { glTranslatef(x, y, z); }
void VgOrtho(float l, float r, float b, float t, float n, float f) { glOrtho(l, r, b, t, n, f); }
void VgFrustum(float l, float r, float b, float t, float n, float f) { glFrustum(l, r, b, t, n, f); }
// Angles come in radians, and GL wants degrees: 57.295776 is 180 / pi. The same holds for the
// other two axes.
void VgRotateX(float angle) { glRotatef(angle * 57.295776f, 1, 0, 0); }
void VgRotateY(float angle) { glRotatef(angle * 57.295776f, 0, 1, 0); }
void VgRotateZ(float angle) { glRotatef(angle * 57.295776f, 0, 0, 1); }
// Both ends are inclusive, hence the added 1: x0 = 0 and x1 = 99 give a width of 100.
void VgViewport(int x0, int x1, int y0, int y1) { glViewport(x0, y0, x1 - x0 + 1, y1 - y0 + 1); }

void VgGetViewport(int& x0, int& x1, int& y0, int& y1) {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  x0 = v[0];
  y0 = v[1];
  // Undoes the added 1 of VgViewport, so passing the results back sets the same viewport. A width
  // of zero comes out as x1 = x0 - 1.
  x1 = v[0] + v[2] - 1;
  y1 = v[1] + v[3] - 1;
}

void VgGetViewportSize(int64_t& width, int64_t& height) {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  width = v[2];
  height = v[3];
}

void VgSetPixelProjection(float left, float right, float bottom, float top) {
  VgMatrixMode(VG_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(left, right, bottom, top);
  // The modelview mode is selected whatever the mode was before, so a caller working in another
  // mode has to select it again.
  VgMatrixMode(VG_MODELVIEW);
}

void VgGetCurrentMatrix(float* m) {
  glGetFloatv(matrixMode == 0 ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX, m);
}

int VgPushMatrix() {
  // Counted before the test: modelview pushes 1 to 31 go to GL's stack, and push 32 is the first
  // one kept in memory.
  const int count = ++pushCounts[matrixMode];
  if (matrixMode != VG_MODELVIEW || count < kGLModelviewPushes) {
    glPushMatrix();
    return count;
  }
  if (!overflow) overflow = new OverflowHead;
  OverflowNode* node = new OverflowNode;
  // GL's current matrix stays in place, as after glPushMatrix; only a copy is put aside for the
  // matching pop.
  VgGetCurrentMatrix(node->m);
  node->next = overflow->first;
  overflow->first = node;
  ++overflow->count;
  return count;
}

void VgPopMatrix(int) {
  // The counter belongs to the mode current at the pop, so a push and its pop must run in the same
  // matrix mode.
  uint16_t& count = pushCounts[matrixMode];
  // The count is tested before it is lowered, so a pop takes the same branch as the push that
  // raised it to that value: at 32 the matrix comes from the list, at 31 from GL.
  if (matrixMode != VG_MODELVIEW || count < kGLModelviewPushes || !overflow || !overflow->first) {
    glPopMatrix();
  } else {
    OverflowNode* node = overflow->first;
    // Replaces GL's current matrix with the saved one, which is the effect glPopMatrix would have
    // had.
    glLoadMatrixf(node->m);
    overflow->first = node->next;
    --overflow->count;
    delete node;
  }
  --count;
}

int VgModelviewOverflowCount() { return overflow ? overflow->count : 0; }

// Asks GL itself, so the value includes the current matrix, is 1 with nothing pushed, and does not
// count matrices in the overflow list.
int VgMatrixStackDepth(int mode) {
  GLenum query;
  switch (mode) {
    case 0:
      query = GL_MODELVIEW_STACK_DEPTH;
      break;
    case 1:
      query = GL_PROJECTION_STACK_DEPTH;
      break;
    case 2:
      query = GL_TEXTURE_STACK_DEPTH;
      break;
    default:
      std::fputs("Invalid mode.\n", stderr);
      std::abort();
  }
  GLint depth = 0;
  glGetIntegerv(query, &depth);
  return depth;
}

void VgLookAt(float ex, float ey, float ez, float cx, float cy, float cz, float roll) {
  // The roll is in degrees. Issued before gluLookAt, it acts on vertices after the view
  // transformation and so turns the picture about the line of sight.
  glRotatef(-roll, 0, 0, 1);
  gluLookAt(ex, ey, ez, cx, cy, cz, 0, 1, 0);
}

// Builds a view matrix from the same arguments as VgLookAt without touching GL. The elements
// follow GL's memory order, with the translation in m[3].
void VgLookAtMatrix(VtCoordSystem& out, float ex, float ey, float ez, float cx, float cy, float cz,
                    float roll) {
  float f[3] = {cx - ex, cy - ey, cz - ez};
  const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  // When eye and centre coincide the direction stays zero, which avoids a division by zero.
  if (fl > 0)
    for (float& v : f) v /= fl;
  // s = f x (0, 1, 0)
  float s[3] = {-f[2], 0.0f, f[0]};
  const float sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
  if (sl > 0) {
    s[0] /= sl;
    s[2] /= sl;
  } else {
    // Looking straight along the up axis: any side vector will do; take x.
    s[0] = 1;
    s[2] = 0;
  }
  // The true up vector, s cross f. Both are unit length and perpendicular for distinct eye and
  // centre, so it needs no normalising.
  const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  const float e[3] = {ex, ey, ez};
  VtCoordSystem l;
  for (int i = 0; i < 3; ++i) {
    l.m[i][0] = s[i];
    l.m[i][1] = u[i];
    // The view looks along negative z, so the forward direction is stored negated.
    l.m[i][2] = -f[i];
    l.m[i][3] = 0;
  }
  // The translation takes the eye to the origin by subtracting its component along each view axis.
  // The third one is positive because that axis is already -f.
  l.m[3][0] = -(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]);
  l.m[3][1] = -(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]);
  l.m[3][2] = f[0] * e[0] + f[1] * e[1] + f[2] * e[2];
  l.m[3][3] = 1;
  // Turns degrees into radians and flips the sign, as the -roll in VgLookAt does: a roll of 90
  // gives about -1.5708.
  const float angle = roll / -180.0f * 3.1415927f;
  // Only the four elements of a z rotation are written below; the rest have to come as identity
  // from the default constructor.
  VtCoordSystem r;
  r.m[0][0] = std::cos(angle);
  r.m[0][1] = std::sin(angle);
  r.m[1][0] = -std::sin(angle);
  r.m[1][1] = std::cos(angle);
  VtCoordSystemMultiply(out, l, r);
}

void VgTransformHomogeneous(float out[4], const float in[4], const float* m) {
  // Collected in a local array so that out and in may be the same vector; writing straight to out
  // would spoil inputs still needed.
  float r[4];
  // The matrix is read in GL's column order, with the translation in m[12] to m[14]. A point needs
  // in[3] = 1 for the translation to apply in full, and a direction needs 0.
  for (int i = 0; i < 4; ++i) r[i] = in[0] * m[i] + in[1] * m[4 + i] + in[2] * m[8 + i] + in[3] * m[12 + i];
  std::memcpy(out, r, sizeof r);
}

// ---- Names, raster position, read-back, errors ----

void VgInitNames() { glInitNames(); }
void VgLoadName(unsigned n) { glLoadName(n); }
void VgPushName(unsigned n) { glPushName(n); }
void VgPopName() { glPopName(); }

void VgRasterPos2f(float x, float y) {
  glRasterPos2f(x, y);
  rasterPos[0] = x;
  rasterPos[1] = y;
  // Reset so that a z left by an earlier VgRasterPos3f is not reported for this position.
  rasterPos[2] = 0;
}

void VgRasterPos3f(float x, float y, float z) {
  glRasterPos3f(x, y, z);
  rasterPos[0] = x;
  rasterPos[1] = y;
  rasterPos[2] = z;
}

void VgGetRasterPos(float& x, float& y, float& z) {
  x = rasterPos[0];
  y = rasterPos[1];
  z = rasterPos[2];
}

void VgReadDepth(float* buffer, int x0, int x1, int y0, int y1) {
  // Both ends are inclusive, so the buffer must hold (x1 - x0 + 1) * (y1 - y0 + 1) floats. GL
  // delivers the bottom row first.
  glReadPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1, GL_DEPTH_COMPONENT, GL_FLOAT, buffer);
}

int VgStencilBits() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits;
}

bool VgCheckGLErrors(const char* text) {
  bool any = false;
  // A lost context reports errors for ever; a bounded loop cannot hang.
  for (int i = 0; i < 64; ++i) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) break;
    // This may be null for a code GLU does not know, and printing a null string with %s is
    // undefined, so an empty text is used instead.
    const GLubyte* meaning = gluErrorString(code);
    std::fprintf(stderr, "%s: (%d) %s\n", text ? text : "", int(code),
                 meaning ? reinterpret_cast<const char*>(meaning) : "");
    any = true;
  }
  return any;
}

bool VgGLErrorPending() { return glGetError() != GL_NO_ERROR; }

// ---- Text ----

void VgSetTextFunctions(VgTextFunctions functions) { textFunctions = functions; }

// Until a function is registered, text calls draw nothing and the measures are 0, so layout code
// has to cope with zero widths and heights.
void VgDrawString(const char* text) {
  if (textFunctions.drawString) textFunctions.drawString(text);
}
int VgFontHeight() { return textFunctions.fontHeight ? textFunctions.fontHeight() : 0; }
int VgStringWidth(const char* text) {
  return textFunctions.stringWidth ? textFunctions.stringWidth(text) : 0;
}
int VgFontAscent() { return textFunctions.ascent ? textFunctions.ascent() : 0; }
int VgFontAdjustedAscent() { return textFunctions.adjustedAscent ? textFunctions.adjustedAscent() : 0; }
int VgFontDescent() { return textFunctions.descent ? textFunctions.descent() : 0; }
// Only stores the index; the registered text functions are not told of the change.
void VgSetFontSize(int index) { fontSizeIndex = index; }
int VgFontSize() { return fontSizeIndex; }
void VgSetFontScale(float factor) { fontScale = factor; }
float VgFontScale() { return fontScale; }

// ---- Pixel buffers ----

void VgInvertAlpha(uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  // Works on bytes, not on shifted words, so the alpha is the first byte in memory whatever the
  // machine's byte order.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(pixels);
  // Widened before multiplying, since the product of two ints could overflow for a very large
  // image.
  const size_t n = size_t(width) * size_t(height);
  // Applying this twice restores the buffer: 200 becomes 55 and then 200 again. The colour bytes
  // stay as they are.
  for (size_t i = 0; i < n; ++i) bytes[4 * i] = 255 - bytes[4 * i];
}

bool VgHasTransparency(const uint32_t* pixels, int width, int height) {
  // A missing or empty image counts as opaque.
  if (!pixels || width <= 0 || height <= 0) return false;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pixels);
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i)
    if (bytes[4 * i] != 255) return true;
  return false;
}
