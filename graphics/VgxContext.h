#pragma once
// Drawing areas bound to GLX: contexts that share display lists through a
// share cell, areas made current on an X window or a pbuffer, off-screen
// pbuffers for rendering to memory, and the swap interval.
#include <GL/glx.h>

#include "graphics/VgDrawingArea.h"

void VgxSetDisplay(Display* display);
Display* VgxDisplay();
Bool VgxMakeCurrent(GLXDrawable drawable, GLXContext context);
void VgxDestroyContext(GLXContext context);
void VgxFlush(VgDrawingArea* area);
// Exact comparison: GLX extension names are case-sensitive.
bool VgxHasGLXExtension(Display* display, int screen, const char* name);
void VgxSetSwapInterval(Display* display, GLXDrawable drawable, int interval);

// The frame-buffer configurations a pbuffer asks for, in the attribute order
// the server is asked. Tests replace the chooser to play other servers.
typedef GLXFBConfig* (*VgxChooseFBConfigFunc)(Display* display, int screen, const int* attributes, int* count);
void VgxSetChooseFBConfigFunc(VgxChooseFBConfigFunc func);
GLXFBConfig* VgxChooseFBConfig(Display* display, bool stencil, bool singleBuffered, bool alpha, int* count);

class VgxContext {
 public:
  // With a share cell, the first context made with it fills it and every
  // later one shares display lists and textures with that one.
  void create(Display* display, XVisualInfo* visual, bool direct, GLXContext* shareCell);
  void release();

  GLXContext context = nullptr;
  bool created = false;
};

class VgxDrawingArea : public VgDrawingArea {
 public:
  bool hasSavedContext() override;
  void saveCurrentContext() override;
  bool makeContextCurrent() override;
  bool restoreSavedContext() override;
  virtual GLXDrawable drawable() = 0;
  virtual VgxContext* contextCell() = 0;
};

class VgxPBuffer : public VgxDrawingArea {
 public:
  VgxPBuffer();
  ~VgxPBuffer() override;

  bool isReady() override;
  GLXDrawable drawable() override;
  VgxContext* contextCell() override;

  void setStencil(bool flag);
  void setAlpha(bool flag);
  // False, with the reason on the error chain, when no configuration, visual
  // or context can be had: the caller goes on without off-screen drawing.
  bool setUp(Display* display, int width, int height, GLXContext* shareCell);
  void release();

 private:
  struct State {
    VgxContext context;
    GLXPbuffer pbuffer = 0;
    bool stencil = false;
    bool alpha = false;
  };
  State* state_;
  Display* display_ = nullptr;
};
