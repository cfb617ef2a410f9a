/*
 * Draws the cube's edges with immediate-mode OpenGL, then one small box per listed colour. draw
 * stops after the edges when there is no colour data; otherwise each list passes through
 * colorPosition, which turns a packed colour into a point of the cube. The clear methods empty a
 * list and leave the redraw to the caller.
 */
#include "windows/motif/ColorCubeDrawable.h"

#include <GL/gl.h>

#include "graphics/VgGL.h"

ColorCubeDrawable::~ColorCubeDrawable() = default;

namespace {

struct Corner {
  float x, y, z;
  unsigned char r, g, b;
};

const Corner kBlack{0, 0, 0, 0, 0, 0}, kRed{10, 0, 0, 255, 0, 0}, kYellow{10, 10, 0, 255, 255, 0},
    kGreen{0, 10, 0, 0, 255, 0}, kCyan{0, 10, 10, 0, 255, 255}, kBlue{0, 0, 10, 0, 0, 255},
    kMagenta{10, 0, 10, 255, 0, 255}, kWhite{10, 10, 10, 255, 255, 255};

// The colour goes before the position, since GL gives a vertex the colour current when its
// position is issued.
void vertex(const Corner& c) {
  glColor4ub(c.r, c.g, c.b, 255);
  VgVertex3f(c.x, c.y, c.z);
}

// The loop round the six coloured corners gives six edges; three from black and three from white
// complete the twelve.
void edges() {
  VgBeginLineLoop();
  for (const Corner* c : {&kRed, &kYellow, &kGreen, &kCyan, &kBlue, &kMagenta}) vertex(*c);
  VgEndLineLoop();
  glBegin(GL_LINES);
  for (const Corner* c : {&kRed, &kGreen, &kBlue}) {
    vertex(kBlack);
    vertex(*c);
  }
  for (const Corner* c : {&kYellow, &kCyan, &kMagenta}) {
    vertex(kWhite);
    vertex(*c);
  }
  glEnd();
}

// A solid box of half-size h about the centre, six quads.
void box(const float c[3], float h) {
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  float v[8][3];
  // Bits 4, 2 and 1 of the index choose the x, y and z sides, so corner 5 is (+h, -h, +h) from the
  // centre.
  for (int i = 0; i < 8; ++i) {
    v[i][0] = c[0] + ((i & 4) ? h : -h);
    v[i][1] = c[1] + ((i & 2) ? h : -h);
    v[i][2] = c[2] + ((i & 1) ? h : -h);
  }
  glBegin(GL_QUADS);
  for (const auto& f : faces)
    for (int k : f) glVertex3fv(v[k]);
  glEnd();
}

void boxes(const VtDArray<unsigned long>& colors) {
  float p[3];
  for (const unsigned long c : colors) {
    ColorCubeDrawable::colorPosition(c, p);
    box(p, 0.25f);
  }
}

}  // namespace

// Red sits in bits 24 to 31 and the lowest byte is ignored: 0xFF800000 gives about (10, 5.02, 0).
void ColorCubeDrawable::colorPosition(unsigned long color, float out[3]) {
  out[0] = float((color >> 24) & 0xff) * 10.0f / 255.0f;
  out[1] = float((color >> 16) & 0xff) * 10.0f / 255.0f;
  out[2] = float((color >> 8) & 0xff) * 10.0f / 255.0f;
}

void ColorCubeDrawable::draw(bool) {
  glDisable(GL_LIGHTING);
  edges();
  if (!colorData) return;
  // Set after edges(), which leaves a corner's colour current.
  VgSetUnlitColor(0xFF0000);  // blue
  boxes(colorData->markerColors);
  VgSetUnlitColor(0x0000FF);  // red
  boxes(colorData->backgroundColors);
}

bool ColorCubeDrawable::clearMarkerColors() {
  if (!colorData) return false;
  colorData->markerColors.clear();  // frees the storage
  return true;
}

bool ColorCubeDrawable::clearBackgroundColors() {
  if (!colorData) return false;
  colorData->backgroundColors.clear();
  return true;
}
