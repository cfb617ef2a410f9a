/*
 * Redirects drawing into a texture held by a framebuffer object, from begin until end. begin makes
 * the GL objects on first use, gives them new storage when the size changes and clears them; end
 * puts back the framebuffer and viewport that begin saved. That state has one slot, so a second
 * begin on the same target before end would overwrite it. GL names mean something in their own
 * context, so that context is remembered and compared.
 */
#include "graphics/VgOffscreenTarget.h"

// The framebuffer calls come from the extension prototypes of Mesa's libGL.
#define GL_GLEXT_PROTOTYPES 1

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Framebuffer objects are core from GL 3.0 and an extension before it.
bool hasFramebufferObjects() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return false;
  // atoi stops at the dot, so "4.6 ..." gives 4, while "2.1 ..." gives 2 and goes on to the
  // extension string.
  if (std::atoi(version) >= 3) return true;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
}

}  // namespace

VgOffscreenTarget::~VgOffscreenTarget() {
  // In another context the same numbers could belong to unrelated objects, so nothing is deleted
  // there.
  if (context_ && context_ == glXGetCurrentContext()) release();
}

bool VgOffscreenTarget::usableHere() const { return !context_ || context_ == glXGetCurrentContext(); }

int VgOffscreenTarget::largestSide() {
  if (!glXGetCurrentContext() || !hasFramebufferObjects()) return 0;
  GLint texture = 0, renderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  // One size serves both attachments, so the tighter limit counts: 16384 and 8192 give 8192.
  return std::min(texture, renderbuffer);
}

void VgOffscreenTarget::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
  if (texture_) glDeleteTextures(1, &texture_);
  // Zero names and size make the next begin create everything again, in whichever context is
  // current then.
  framebuffer_ = depthStencil_ = texture_ = 0;
  width_ = height_ = 0;
  context_ = nullptr;
}

bool VgOffscreenTarget::begin(int width, int height) {
  if (!usableHere() || width < 1 || height < 1) return false;
  if (!framebuffer_) {
    // With no current context largestSide gives 0, so even a 1 x 1 request ends here before a GL
    // object is made.
    if (width > largestSide() || height > largestSide()) return false;
    context_ = glXGetCurrentContext();
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &texture_);
    glGenRenderbuffers(1, &depthStencil_);
  } else if ((width != width_ || height != height_) && (width > largestSide() || height > largestSide())) {
    return false;
  }
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &keptFramebuffer_);
  glGetIntegerv(GL_VIEWPORT, keptViewport_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // A new target has size 0 x 0, so its first pass comes through here too.
  if (width != width_ || height != height_) {
    GLint keptTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &keptTexture);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Each view pixel takes the one texel under it: the pass stays as
    // sharp as it is drawn directly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, GLuint(keptTexture));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    width_ = width;
    height_ = height;
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Rebinding comes before release, since deleting the bound framebuffer would make GL fall back
    // to 0 instead of the caller's. The viewport is still untouched here.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(keptFramebuffer_));
    release();
    return false;
  }
  glViewport(0, 0, width, height);
  // Kept by hand: popping the colour buffer attributes would also put the
  // window's draw buffer on the framebuffer object.
  GLfloat clearColor[4];
  GLboolean colorMask[4], depthMask = GL_TRUE;
  GLint stencilMask = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  glClearColor(0, 0, 0, 0);
  // glClear obeys the write masks, so they are opened for it; a caller's closed depth mask would
  // otherwise keep the last pass's depth.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(~0u);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glDepthMask(depthMask);
  glStencilMask(GLuint(stencilMask));
  return true;
}

// Call it only after begin returned true: a begin refused by its early checks saves nothing for
// this to restore.
void VgOffscreenTarget::end() {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(keptFramebuffer_));
  glViewport(keptViewport_[0], keptViewport_[1], keptViewport_[2], keptViewport_[3]);
}
