#pragma once
// One GL drawing surface (a GL widget's window or a pbuffer): size, colour
// model, clear colour, background images, the default 2-D projection, and
// context switching that nests, so code that draws into one view can call
// code that draws into another and come back. Every GL operation runs
// between beginDrawing and endDrawing of the area it draws into.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VgGLConfig;

class VgDrawingArea {
 public:
  // One background image; the pixels are not owned.
  struct BackgroundImage {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;
    int xOffset = 0;
    int yOffset = 0;
    float zoom = 1.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    // FLT_MAX: no depth, behind everything.
    float depth = FLT_MAX;
    float alphaScale = 1.0f;

    // Centred in the inclusive pixel rectangle, moved by the offsets.
    void draw(int x0, int x1, int y0, int y1) const;
  };

  VgDrawingArea() = default;
  VgDrawingArea(const VgDrawingArea&) = delete;
  VgDrawingArea& operator=(const VgDrawingArea&) = delete;
  virtual ~VgDrawingArea();

  virtual bool isReady() = 0;
  virtual bool hasSavedContext() = 0;
  virtual void saveCurrentContext() = 0;
  virtual bool makeContextCurrent() = 0;
  // Called on an area before another area's context replaces it.
  virtual void releaseContext() {}
  virtual bool restoreSavedContext() = 0;
  virtual void setupProjection();

  void makeCurrent();
  void beginDrawing();
  void endDrawing();

  void clear();
  void drawBackgroundImages(bool front);
  void setBackgroundImage(const uint32_t* pixels, int width, int height, bool opaque, float depth);
  void backgroundImageOffset(int index, int& x, int& y) const;
  // Orthographic bounds over the area's pixels from the configuration's
  // region size, aspect ratio and image shift.
  void orthoBounds(const VgGLConfig& config, float* left, float* right, float* bottom, float* top) const;

  static VgDrawingArea* current;
  static int nestingDepth;
  // The area each open bracket found current, innermost last.
  static std::vector<VgDrawingArea*> outerAreas;

  VtStr name;
  VgDrawingArea* previous = nullptr;
  void (*projectionCallback)(VgDrawingArea* area, void* data) = nullptr;
  void* projectionData = nullptr;
  int lineWidth = 0;
  int width = -1;
  int height = -1;
  bool rgba = false;
  bool depthBuffer = false;
  int depthBits = -1;
  bool frontImagesInClear = true;
  int backgroundColor = 0;
  VtDArray<BackgroundImage> backgroundImages;
  bool backgroundImagesOff = false;
};

// The largest w x h of the aspect (width / height) inside the inclusive
// pixel rectangle.
void VgFitAspect(float* w, float* h, int x0, int x1, int y0, int y1, float aspect);
void VgFitConfigAspect(float* w, float* h, const VgGLConfig& config, int x0, int x1, int y0, int y1);
// The region (fitted at the aspect when both sides are 0) centred on the
// rectangle and moved by the shift.
void VgOrthoBounds(int x0, int x1, int y0, int y1, float* left, float* right, float* bottom, float* top,
                   float regionW, float regionH, float aspect, float shiftX, float shiftY);

// GL extensions and entry points; they need a current context.
typedef void (*VgProcAddress)();
VgProcAddress VgGetProcAddress(const char* name);
// The library VgGetProcAddress opens; tests name a missing one. Takes effect
// only before the first lookup.
void VgSetGLLibraryName(const char* name);
bool VgFindWord(const char* name, const char* text);
bool VgGLExtensionSupported(const char* name);
enum { VG_EXT_CUBE_MAP = 0, VG_EXT_MULTITEXTURE = 1, VG_EXT_STENCIL_TWO_SIDE = 2 };
bool VgHasGLExtension(int feature);
void VgActiveTexture(int unit);
void VgMultiTexCoord2f(int unit, float s, float t);
int VgMaxTextureUnits();
// glActiveStencilFaceEXT, when two-sided stencil was found.
void VgActiveStencilFace(unsigned face);
bool VgHasMesaSwapControl();
bool VgHasSGISwapControl();
bool VgHasEXTSwapControl();
void VgGetGLVersion(int& major, int& minor, int& release);
// The same from a version text such as "2.1.2 Mesa 22.3".
void VgParseGLVersion(const char* text, int& major, int& minor, int& release);
