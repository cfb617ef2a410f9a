/*
 * Creates and destroys GLX contexts, switches between them, and sets up off-screen pbuffers to
 * draw into. The display last registered, by VgxSetDisplay or by creating a context, is shared by
 * the calls that take no display argument. One file-wide slot remembers the caller's drawable and
 * context between saveCurrentContext and restoreSavedContext. VgxPBuffer::setUp goes from
 * configuration to pbuffer to visual to context, and release takes these down again with the
 * context first.
 */
#include "graphics/VgxContext.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGLFont.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

Display* glxDisplay = nullptr;
// Also serves as the flag for a filled slot: zero means nothing is saved. There is one slot for
// all areas, so a second save before a restore overwrites the first.
GLXDrawable savedDrawable = 0;
GLXContext savedContext = nullptr;

GLXFBConfig* defaultChooser(Display* display, int screen, const int* attributes, int* count) {
  return glXChooseFBConfig(display, screen, attributes, count);
}
VgxChooseFBConfigFunc chooseFBConfig = defaultChooser;

typedef void (*SwapIntervalEXT)(Display*, GLXDrawable, int);
typedef int (*SwapIntervalInt)(int);
typedef int (*SwapIntervalUInt)(unsigned);

}  // namespace

void VgxSetDisplay(Display* display) { glxDisplay = display; }
Display* VgxDisplay() { return glxDisplay; }

Bool VgxMakeCurrent(GLXDrawable drawable, GLXContext context) {
  return glXMakeCurrent(glxDisplay, drawable, context);
}

// Null is ignored, so callers may pass a context whose creation failed. The font lists are dropped
// even when no display is registered.
void VgxDestroyContext(GLXContext context) {
  if (!context) return;
  // A later context at the same address must not find this one's lists.
  VgDropFontLists(context);
  if (glxDisplay) glXDestroyContext(glxDisplay, context);
}

void VgxFlush(VgDrawingArea*) { glFlush(); }

// Compares whole space-separated words, since a plain substring search would accept a longer name.
// Looking for GLX_EXT_swap_control (20 characters) skips GLX_EXT_swap_control_tear (25) because
// the lengths differ. A null display, null name or empty name gives false.
bool VgxHasGLXExtension(Display* display, int screen, const char* name) {
  const char* text = display ? glXQueryExtensionsString(display, screen) : nullptr;
  if (!text || !name) return false;
  const size_t n = std::strlen(name);
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    if (size_t(p - start) == n && n > 0 && std::strncmp(start, name, n) == 0) return true;
  }
  return false;
}

// The display must not be null. The EXT call names its drawable, while the SGI and MESA calls act
// on the current context, so make the right one current first. If EXT is advertised but its
// function cannot be found, the other two are still tried.
void VgxSetSwapInterval(Display* display, GLXDrawable drawable, int interval) {
  const int screen = DefaultScreen(display);
  auto lookup = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };
  if (VgxHasGLXExtension(display, screen, "GLX_EXT_swap_control")) {
    if (auto f = reinterpret_cast<SwapIntervalEXT>(lookup("glXSwapIntervalEXT"))) {
      f(display, drawable, interval);
      return;
    }
    std::fputs("Missing glXSwapIntervalEXT\n", stderr);
  }
  if (VgxHasGLXExtension(display, screen, "GLX_SGI_swap_control")) {
    if (auto f = reinterpret_cast<SwapIntervalInt>(lookup("glXSwapIntervalSGI"))) f(interval);
  } else if (VgxHasGLXExtension(display, screen, "GLX_MESA_swap_control")) {
    if (auto f = reinterpret_cast<SwapIntervalUInt>(lookup("glXSwapIntervalMESA"))) f(unsigned(interval));
  }
}

void VgxSetChooseFBConfigFunc(VgxChooseFBConfigFunc func) { chooseFBConfig = func ? func : defaultChooser; }

// Asks for at least 8 bits per colour and 16 of depth. Without singleBuffered the buffering
// attribute is left out, which GLX takes as no preference, so that request accepts more
// configurations. The caller frees the returned array with XFree.
GLXFBConfig* VgxChooseFBConfig(Display* display, bool stencil, bool singleBuffered, bool alpha, int* count) {
  std::vector<int> a;
  if (singleBuffered) a.insert(a.end(), {GLX_DOUBLEBUFFER, False});
  a.insert(a.end(), {GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16});
  if (alpha) a.insert(a.end(), {GLX_ALPHA_SIZE, 8});
  a.insert(a.end(), {GLX_STENCIL_SIZE, stencil ? 8 : 0, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE,
                     GLX_WINDOW_BIT | GLX_PBUFFER_BIT, GLX_ACCUM_RED_SIZE, 4, GLX_ACCUM_GREEN_SIZE, 4,
                     GLX_ACCUM_BLUE_SIZE, 4, GLX_ACCUM_ALPHA_SIZE, 4, None});
  *count = 0;
  return chooseFBConfig(display, DefaultScreen(display), a.data(), count);
}

// ---- Contexts ----

void VgxContext::create(Display* display, XVisualInfo* visual, bool direct, GLXContext* shareCell) {
  GLXContext share = shareCell ? *shareCell : nullptr;
  context = glXCreateContext(display, visual, share, direct ? True : False);
  // Filled only while empty. With an empty cell, context A is created unshared and stored; B then
  // shares with A, and the cell keeps A. If creation fails the cell stays null, and the next
  // create can fill it.
  if (shareCell && !*shareCell) *shareCell = context;
  // Set even when creation failed. A later release is still harmless, because destroying a null
  // context does nothing.
  created = true;
  VgxSetDisplay(display);
  if (direct) {
    if (context && !glXIsDirect(display, context))
      std::fputs("GLX: direct rendering context requested, but not granted.\n", stderr);
  } else {
    std::fputs("GLX: not requesting a direct rendering context.\n", stderr);
  }
  // A context that shares with the new one, made and dropped at once: the
  // driver then treats the new context's lists as shared from the start.
  if (context) {
    GLXContext probe = glXCreateContext(display, visual, context, direct ? True : False);
    if (probe) VgxDestroyContext(probe);
  }
}

void VgxContext::release() {
  VgxDestroyContext(context);
  created = false;
  context = nullptr;
}

// ---- Drawing areas ----

bool VgxDrawingArea::hasSavedContext() { return savedDrawable != 0; }

void VgxDrawingArea::saveCurrentContext() {
  savedDrawable = glXGetCurrentDrawable();
  savedContext = glXGetCurrentContext();
}

bool VgxDrawingArea::makeContextCurrent() {
  VgxContext* cell = contextCell();
  return glXMakeCurrent(glxDisplay, drawable(), cell ? cell->context : nullptr) == True;
}

bool VgxDrawingArea::restoreSavedContext() {
  const Bool ok = glXMakeCurrent(glxDisplay, savedDrawable, savedContext);
  // Clearing the drawable alone empties the slot, since hasSavedContext looks at nothing else.
  // This happens even if the switch back failed.
  savedDrawable = 0;
  return ok == True;
}

VgxPBuffer::VgxPBuffer() : state_(new State) {}

VgxPBuffer::~VgxPBuffer() { delete state_; }

bool VgxPBuffer::isReady() { return state_->pbuffer != 0; }
GLXDrawable VgxPBuffer::drawable() { return state_->pbuffer; }
VgxContext* VgxPBuffer::contextCell() { return &state_->context; }
// Only stored here, like the alpha flag; both take effect when setUp next picks a configuration,
// so set them before it.
void VgxPBuffer::setStencil(bool flag) { state_->stencil = flag; }
void VgxPBuffer::setAlpha(bool flag) { state_->alpha = flag; }

// On success the pbuffer and its context exist, but the context that was current before is current
// again. Failures after the pbuffer is made go through release, so no half-built state remains.
bool VgxPBuffer::setUp(Display* display, int w, int h, GLXContext* shareCell) {
  if (current == this) current = nullptr;
  if (!display) {
    VtReportError("Error: init - Couldn't get fbconfig");
    return false;
  }
  int count = 0;
  GLXFBConfig* configs = VgxChooseFBConfig(display, state_->stencil, true, state_->alpha, &count);
  // Requests loosen step by step. With alpha wanted, the order is single-buffered with alpha, any
  // buffering with alpha, then any buffering without alpha. Stencil is never given up. An empty
  // but non-null array is freed before the next attempt replaces it.
  if (!configs || count <= 0) {
    if (configs) XFree(configs);
    configs = VgxChooseFBConfig(display, state_->stencil, false, state_->alpha, &count);
  }
  if ((!configs || count <= 0) && state_->alpha) {
    if (configs) XFree(configs);
    configs = VgxChooseFBConfig(display, state_->stencil, false, false, &count);
  }
  if (!configs || count <= 0) {
    if (configs) XFree(configs);
    VtReportError("Error: init - Couldn't get fbconfig");
    return false;
  }
  // GLX sorts the matches best first. The handle is copied out before the array is freed; XFree
  // releases the array, not the configuration.
  GLXFBConfig config = configs[0];
  XFree(configs);

  rgba = true;
  width = w;
  height = h;
  const int attributes[] = {GLX_PBUFFER_WIDTH, w, GLX_PBUFFER_HEIGHT, h, GLX_LARGEST_PBUFFER, False, None};
  state_->pbuffer = glXCreatePbuffer(display, config, attributes);
  // Must be stored before the failure paths below, because release destroys the pbuffer only when
  // display_ is set.
  display_ = display;
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  if (!visual) {
    release();
    VtReportError("Error: pbuffer init - Couldn't get a visual");
    return false;
  }
  state_->context.create(display, visual, true, shareCell);
  XFree(visual);
  if (!state_->context.context) {
    release();
    VtReportError("Error: pbuffer init - Call to glXCreateContext failed!");
    return false;
  }
  // The depth offsets of the views are computed from the depth bits; ask
  // the new context and hand the caller's context back.
  GLXContext oldContext = glXGetCurrentContext();
  GLXDrawable oldDrawable = glXGetCurrentDrawable();
  Display* oldDisplay = glXGetCurrentDisplay();
  // If this switch fails, depthBits keeps its earlier value and setUp still succeeds.
  if (glXMakeCurrent(display, state_->pbuffer, state_->context.context)) {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    depthBits = bits;
  }
  if (oldContext)
    glXMakeCurrent(oldDisplay ? oldDisplay : display, oldDrawable, oldContext);
  else
    glXMakeCurrent(display, None, nullptr);
  return true;
}

// May be called repeatedly or after a partial setUp: each step tests what exists, and the fields
// are reset afterwards.
void VgxPBuffer::release() {
  if (state_->context.created) {
    // After the outermost endDrawing the context is still current in GLX
    // though no area is: let go of it too, before its pbuffer goes.
    if (current == this || (state_->context.context && glXGetCurrentContext() == state_->context.context)) {
      glXMakeCurrent(display_ ? display_ : glxDisplay, None, nullptr);
      if (current == this) current = nullptr;
    }
    state_->context.release();
  }
  if (state_->pbuffer && display_) glXDestroyPbuffer(display_, state_->pbuffer);
  state_->pbuffer = 0;
  if (previous == this) previous = nullptr;
}
