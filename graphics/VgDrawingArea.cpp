/*
 * Switches GL contexts between drawing areas, clears them and paints their background images,
 * computes 2-D view bounds, and looks up GL extensions. Nested drawing brackets share a static
 * stack of the areas they interrupted, and each end pops one entry to decide which context comes
 * back. Clearing fills the colour and then draws the images in depth order. Extension answers and
 * entry points are found on first use and kept for the whole process, so the first query needs a
 * current context.
 */
#include "graphics/VgDrawingArea.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgRect.h"

VgDrawingArea* VgDrawingArea::current = nullptr;
int VgDrawingArea::nestingDepth = 0;
std::vector<VgDrawingArea*> VgDrawingArea::outerAreas;

VgDrawingArea::~VgDrawingArea() {
  if (current == this) current = nullptr;
  // A bracket that would hand the context back to this area hands back none.
  std::replace(outerAreas.begin(), outerAreas.end(), this, static_cast<VgDrawingArea*>(nullptr));
}

void VgDrawingArea::makeCurrent() {
  makeContextCurrent();
  current = this;
}

void VgDrawingArea::beginDrawing() {
  previous = current;
  // Each bracket keeps the area it found, since a later begin on this same
  // area overwrites previous: begin(A) begin(B) begin(B) end end must still
  // hand the context back to A.
  outerAreas.push_back(current);
  // A nested begin on the area that is already current skips the context switch but still counts
  // as a bracket.
  if (current != this) makeCurrent();
  ++nestingDepth;
}

// After begin(A) begin(B) the stack holds null and A. The first end pops A, releases B and makes A
// current; the second brings the depth to 0 and clears current, so the next begin makes its
// context current again.
void VgDrawingArea::endDrawing() {
  --nestingDepth;
  VgDrawingArea* outer = previous;
  if (!outerAreas.empty()) {
    outer = outerAreas.back();
    outerAreas.pop_back();
  }
  if (nestingDepth > 0) {
    // An inner begin that ran while nothing was current has no area to
    // hand back to: it only counts down.
    if (outer && outer != current) {
      releaseContext();
      outer->makeCurrent();
    }
  } else if (nestingDepth == 0) {
    current = nullptr;
    outerAreas.clear();
  }
}

void VgDrawingArea::clear() {
  if (rgba) {
    // The lowest byte is red: 0xFF8000 gives red 0, green 0.502 and blue 1. Without rgba the same
    // field is a colour index.
    const uint32_t c = uint32_t(backgroundColor);
    glClearColor((c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, 0.0f);
  } else {
    glClearIndex(float(backgroundColor));
  }
  glClear(GL_COLOR_BUFFER_BIT | (depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
  drawBackgroundImages(false);
  if (frontImagesInClear) drawBackgroundImages(true);
}

void VgDrawingArea::BackgroundImage::draw(int x0, int x1, int y0, int y1) const {
  if (!pixels) return;
  const float zx = xScale * zoom;
  const float zy = yScale * zoom;
  VgPixelZoom(zx, zy);
  // With pixels 0 to 99, an image 50 wide at zoom 1 starts at 25. An image larger than the area
  // starts at a negative place, where floor still rounds down: width 101 gives -0.5 and so -1,
  // while a plain cast would give 0.
  const int x = int(std::floor(x0 + xOffset + (x1 - x0 + 1 - width * zx) * 0.5f));
  const int y = int(std::floor(y0 + yOffset + (y1 - y0 + 1 - height * zy) * 0.5f));
  VgDrawPixels(pixels, x, y, width, height, depth, alphaScale);
  // Pixel zoom is lasting GL state, so it is put back for later pixel drawing.
  VgPixelZoom(1, 1);
}

void VgDrawingArea::drawBackgroundImages(bool front) {
  if (backgroundImagesOff || backgroundImages.isEmpty()) return;
  std::vector<int> order(backgroundImages.count());
  for (int i = 0; i < backgroundImages.count(); ++i) order[i] = i;
  // Farthest first, so nearer images cover farther ones; the stable sort keeps list order among
  // equal depths.
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return backgroundImages[a].depth > backgroundImages[b].depth; });
  auto drawImage = [this](int i) { backgroundImages[i].draw(0, width - 1, 0, height - 1); };
  if (front) {
    for (int i : order)
      if (!backgroundImages[i].opaque && backgroundImages[i].depth != FLT_MAX) drawImage(i);
    return;
  }
  for (int i : order)
    if (backgroundImages[i].opaque) drawImage(i);
  VgBlendFunc(VG_SRC_ALPHA, VG_ONE_MINUS_SRC_ALPHA);
  // Blended images without a depth must not write one, or they could hide what is drawn later.
  VgDepthMask(false);
  for (int i : order)
    if (!backgroundImages[i].opaque && backgroundImages[i].depth == FLT_MAX) drawImage(i);
  VgDepthMask(true);
  VgBlendFunc(VG_ONE, VG_ZERO);
  // Opaque images that have a depth are drawn a second time, because the blended ones just drawn
  // belong behind them.
  for (int i : order)
    if (backgroundImages[i].opaque && backgroundImages[i].depth != FLT_MAX) drawImage(i);
}

// A callback replaces the default projection entirely. The default puts pixel centres on whole
// coordinates: a width of 640 spans -0.5 to 639.5.
void VgDrawingArea::setupProjection() {
  lineWidth = VgGetLineWidth();
  if (projectionCallback)
    projectionCallback(this, projectionData);
  else
    VgSetPixelProjection(-0.5f, (width - 1) + 0.5f, -0.5f, (height - 1) + 0.5f);
}

// Leaves exactly one image in the list. It inherits offsets, zoom, scales and alpha scale from the
// former first image, so new pixels keep the earlier placement. Only the pointer is stored, so the
// pixels must outlive their use here.
void VgDrawingArea::setBackgroundImage(const uint32_t* pixels, int w, int h, bool opaque, float depth) {
  BackgroundImage image;
  if (!backgroundImages.isEmpty()) image = backgroundImages[0];
  image.pixels = pixels;
  image.width = w;
  image.height = h;
  image.opaque = opaque;
  image.depth = depth;
  backgroundImages.clear();
  backgroundImages.append(image);
}

void VgDrawingArea::backgroundImageOffset(int index, int& x, int& y) const {
  if (index < 0 || index >= backgroundImages.count()) {
    x = y = 0;
    return;
  }
  x = backgroundImages[index].xOffset;
  y = backgroundImages[index].yOffset;
}

// ---- View bounds ----

void VgFitAspect(float* w, float* h, int x0, int x1, int y0, int y1, float aspect) {
  *w = float(x1 - x0 + 1);
  *h = float(y1 - y0 + 1);
  // For 200 x 100 pixels, aspect 4 keeps the width and cuts the height to 50, while aspect 1 keeps
  // the height and cuts the width to 100.
  if (aspect > *w / *h)
    *h = *w / aspect;
  else
    *w = *h * aspect;
}

void VgFitConfigAspect(float* w, float* h, const VgGLConfig& config, int x0, int x1, int y0, int y1) {
  VgFitAspect(w, h, x0, x1, y0, y1, config.aspectRatio);
}

void VgOrthoBounds(int x0, int x1, int y0, int y1, float* left, float* right, float* bottom, float* top,
                   float regionW, float regionH, float aspect, float shiftX, float shiftY) {
  if (regionW == 0 && regionH == 0) VgFitAspect(&regionW, &regionH, x0, x1, y0, y1, aspect);
  // The centre of pixels 0 to 639 is 319.5, so an unshifted region 640 wide spans -0.5 to 639.5,
  // the same as the default projection.
  const float cx = float((x0 + x1) * 0.5), cy = float((y0 + y1) * 0.5);
  *left = cx - regionW / 2 + shiftX;
  *right = cx + regionW / 2 + shiftX;
  *bottom = cy - regionH / 2 + shiftY;
  *top = cy + regionH / 2 + shiftY;
}

void VgDrawingArea::orthoBounds(const VgGLConfig& config, float* left, float* right, float* bottom,
                                float* top) const {
  VgOrthoBounds(0, width - 1, 0, height - 1, left, right, bottom, top, config.regionSize[0],
                config.regionSize[1], config.aspectRatio, config.imageShift[0], config.imageShift[1]);
}

// ---- Extensions ----

namespace {

std::string glLibraryName = "libGL.so.1";
bool procLookupTried = false;
typedef VgProcAddress (*GetProcAddressFunc)(const unsigned char*);
GetProcAddressFunc getProcAddress = nullptr;

// In these caches -1 means not asked yet. A negative answer is kept as well and is not asked
// again.
int extensionKnown[3] = {-1, -1, -1};
int multitextureSupported = -1;
int maxTextureUnits = -1;
PFNGLACTIVETEXTUREARBPROC activeTextureARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2fARB = nullptr;
PFNGLACTIVESTENCILFACEEXTPROC activeStencilFaceEXT = nullptr;

// Succeeds only when all five entry points exist, and stores the pointers only then, so a partial
// set leaves both null.
bool findMultitexture() {
  if (!VgGLExtensionSupported("GL_ARB_multitexture")) return false;
  const char* names[] = {"glActiveTextureARB", "glMultiTexCoord1fARB", "glMultiTexCoord2fARB",
                         "glMultiTexCoord3fARB", "glMultiTexCoord4fARB"};
  VgProcAddress found[5] = {};
  for (int i = 0; i < 5; ++i) {
    found[i] = VgGetProcAddress(names[i]);
    if (!found[i]) return false;
  }
  activeTextureARB = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(found[0]);
  multiTexCoord2fARB = reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(found[2]);
  return true;
}

bool findTwoSidedStencil() {
  if (!VgGLExtensionSupported("GL_EXT_stencil_two_side")) return false;
  VgProcAddress f = VgGetProcAddress("glActiveStencilFaceEXT");
  if (!f) return false;
  activeStencilFaceEXT = reinterpret_cast<PFNGLACTIVESTENCILFACEEXTPROC>(f);
  return true;
}

}  // namespace

void VgSetGLLibraryName(const char* name) {
  if (!procLookupTried && name) glLibraryName = name;
}

VgProcAddress VgGetProcAddress(const char* name) {
  if (!procLookupTried) {
    // Set before the library is opened, so a failure is reported once and later lookups return
    // null without another attempt.
    procLookupTried = true;
    void* library = dlopen(glLibraryName.c_str(), RTLD_NOW);
    if (!library) {
      const char* why = dlerror();
      std::fprintf(stderr, "ERROR: %s\n", why ? why : "");
    } else {
      getProcAddress = reinterpret_cast<GetProcAddressFunc>(dlsym(library, "glXGetProcAddressARB"));
    }
  }
  if (!getProcAddress || !name) return nullptr;
  return getProcAddress(reinterpret_cast<const unsigned char*>(name));
}

// Compares whole space-separated words, ignoring case. A plain substring search would find
// GL_EXT_texture inside GL_EXT_texture3D. An empty name matches nothing.
bool VgFindWord(const char* name, const char* text) {
  if (!name || !text) return false;
  const size_t n = std::strlen(name);
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    if (size_t(p - start) == n && n > 0 && strncasecmp(start, name, n) == 0) return true;
  }
  return false;
}

bool VgGLExtensionSupported(const char* name) {
  return VgFindWord(name, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

bool VgHasGLExtension(int feature) {
  // The feature indexes the three-entry cache, so other values are refused first.
  if (feature < 0 || feature > 2) return false;
  if (extensionKnown[feature] < 0) {
    bool has = false;
    switch (feature) {
      case VG_EXT_CUBE_MAP:
        has = VgGLExtensionSupported("GL_ARB_texture_cube_map");
        break;
      case VG_EXT_MULTITEXTURE:
        has = findMultitexture();
        break;
      default:
        has = findTwoSidedStencil();
        break;
    }
    extensionKnown[feature] = has ? 1 : 0;
  }
  return extensionKnown[feature] == 1;
}

void VgActiveTexture(int unit) {
  // The first call also runs the lookup that fills the function pointers.
  if (multitextureSupported < 0) multitextureSupported = VgHasGLExtension(VG_EXT_MULTITEXTURE) ? 1 : 0;
  if (multitextureSupported == 1 && unit >= 0 && unit <= 4 && activeTextureARB)
    activeTextureARB(GL_TEXTURE0_ARB + unit);
}

// Does no lookup of its own: until VgHasGLExtension or VgActiveTexture has found multitexturing,
// the call does nothing.
void VgMultiTexCoord2f(int unit, float s, float t) {
  if (unit >= 0 && unit <= 4 && multiTexCoord2fARB) multiTexCoord2fARB(GL_TEXTURE0_ARB + unit, s, t);
}

int VgMaxTextureUnits() {
  if (maxTextureUnits < 0) {
    // Stays 1 when multitexturing is absent, since plain GL has a single texture unit.
    GLint units = 1;
    if (VgHasGLExtension(VG_EXT_MULTITEXTURE)) glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    maxTextureUnits = units;
  }
  return maxTextureUnits;
}

// Has no effect until VgHasGLExtension has been asked for VG_EXT_STENCIL_TWO_SIDE and found it.
void VgActiveStencilFace(unsigned face) {
  if (activeStencilFaceEXT) activeStencilFaceEXT(face);
}

bool VgHasMesaSwapControl() { return VgGLExtensionSupported("GLX_MESA_swap_control"); }
bool VgHasSGISwapControl() { return VgGLExtensionSupported("GLX_SGI_swap_control"); }
bool VgHasEXTSwapControl() { return VgGLExtensionSupported("GLX_EXT_swap_control"); }

void VgGetGLVersion(int& major, int& minor, int& release) {
  VgParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), major, minor, release);
}

void VgParseGLVersion(const char* text, int& major, int& minor, int& release) {
  major = minor = release = 0;
  if (!text || !*text) return;
  int* parts[3] = {&major, &minor, &release};
  const char* p = text;
  for (int i = 0; i < 3 && *p && *p != ' '; ++i) {
    *parts[i] = std::atoi(p);
    while (*p && *p != '.' && *p != ' ') ++p;
    // A space or the end of the text stops the parse, so numbers in the vendor part are not read:
    // "3.0 Mesa 7" gives 3, 0 and a release of 0.
    if (*p != '.') break;
    ++p;
  }
}
