// The GL half of the textures: uploads, binding, texture names and the
// seams of the tests, and the drawer that hands them to the textures.
#include "animation/VgTexture.h"

// glGenerateMipmap comes from the extension prototypes of Mesa's libGL.
#define GL_GLEXT_PROTOTYPES 1

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "animation/VgTextureImage.h"
#include "graphics/VgDrawingArea.h"
#include "graphics/VgGL.h"

namespace {

// What the GL state holds on units 0 to 4, as far as bind() set it. bind() trusts this table to
// skip work, so unbindAll() and releaseGL() must keep it in step.
VgTexture* boundTextures[5] = {};

// Tries the size on a proxy target, which stores no image; GL reports a refused size as 0 x 0. The
// answer rests on the two sizes read back, not on the error check.
bool realProxy(unsigned proxyTarget, int w, int h) {
  const GLenum target = proxyTarget;
  if (target == GL_PROXY_TEXTURE_1D)
    glTexImage1D(target, 0, GL_RGBA8, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  else
    glTexImage2D(target, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLint pw = 0, ph = 0;
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &pw);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &ph);
  VgGLErrorPending();
  return pw != 0 && ph != 0;
}

// Replaceable through the setters below; fitByErrors() and the 2-D upload ask through this
// pointer, never realProxy() directly.
VgTextureProxyFunc proxyFunc = realProxy;
int realUnits() { return VgMaxTextureUnits(); }
VgTextureUnitsFunc unitsFunc = realUnits;

// Matches the component count of the block in memory. The image inside GL is RGBA8 whatever the
// source has.
GLenum pixelFormat(int components) {
  switch (components) {
    case 1:
      return GL_LUMINANCE;
    case 2:
      return GL_LUMINANCE_ALPHA;
    case 4:
      return GL_RGBA;
    default:
      return GL_RGB;
  }
}

// For 100 the loop runs to 64, since 32 is at most 50 and 64 is not. Values of 1 or less give 1,
// so a result is never 0.
int largestPowerOfTwoAtMost(int v) {
  int p = 1;
  while (p <= v / 2) p <<= 1;
  return p;
}

// The pixels at the accepted size: the caller's block, or a scaled copy to
// free (null in scaled when none was needed or none could be had). A block
// that is not scaled (no memory) is handed over at its own size, which tw and
// th then say.
const unsigned char* sized(const unsigned char* pixels, int w, int h, int comps, int& tw, int& th,
                           unsigned char*& scaled) {
  scaled = nullptr;
  if (tw != w || th != h) {
    scaled = VgAllocTextureImage(tw, th, comps);
    if (scaled) {
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // Zero means success here. Otherwise the copy is dropped and the original block goes out
      // below, with tw and th set back to its own size.
      if (gluScaleImage(pixelFormat(comps), w, h, GL_UNSIGNED_BYTE, pixels, tw, th, GL_UNSIGNED_BYTE,
                        scaled) == 0)
        return scaled;
      VgFreeTextureImage(scaled);
      scaled = nullptr;
    }
  }
  tw = w;
  th = h;
  return pixels;
}

// Halves both sides while GL refuses the size on the proxy target.
void fitByErrors(GLenum proxy, int w, int h, int comps, int& tw, int& th) {
  // 100 x 30 starts at 64 x 16, then 32 x 8, down to 4 x 1 and 1 x 1 if need be. The exact size is
  // never tried.
  tw = largestPowerOfTwoAtMost(w);
  th = largestPowerOfTwoAtMost(h);
  (void)comps;
  for (;;) {
    if (proxyFunc(proxy, tw, th)) return;
    // Gives up at 1 x 1 even if refused, otherwise the loop would never end.
    if (tw == 1 && th == 1) return;
    tw = tw > 1 ? tw / 2 : 1;
    th = th > 1 ? th / 2 : 1;
  }
}

// Indexed like faces_, so the order here decides which side of the cube each face lands on.
const GLenum kFaceTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

}  // namespace

// Null brings the GL query back.
void VgSetTextureProxyFunc(VgTextureProxyFunc f) { proxyFunc = f ? f : realProxy; }
void VgSetTextureUnitsFunc(VgTextureUnitsFunc f) { unitsFunc = f ? f : realUnits; }

unsigned VgGenTextureName() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

void VgDeleteTextureName(unsigned name) {
  GLuint n = name;
  // Name 0 is GL's default texture and not one made here, so it is passed over.
  if (n) glDeleteTextures(1, &n);
}

VgTexture* VgBoundTexture(int unit) { return unit >= 0 && unit < 5 ? boundTextures[unit] : nullptr; }

void VgTexEnv::apply() const { glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }

// Has to run before bind(), which never loads anything itself. For a sequence it goes down into
// the frames, skipping empty slots and frames loaded earlier; pixels are uploaded only for a
// texture without frames.
void VgTexture::loadIntoGL() {
  if (glName_ == 0) glName_ = VgGenTextureName();
  if (frames_.count() > 0) {
    for (VgTexture* f : frames_)
      if (f && !f->isLoaded()) f->loadIntoGL();
  } else {
    upload();
  }
}

// Resolves a sequence to the texture of its current frame, then binds that on its own unit. An
// invalid frame, or a unit that is not available, leaves GL unchanged.
void VgTexture::bind() {
  VgTexture* t = this;
  while (t->frames_.count() > 0) {
    const int i = t->currentFrame_;
    if (i < 0 || i >= t->frames_.count() || !t->frames_[i]) return;
    t = t->frames_[i];
  }
  const int u = t->unit;
  if (u < 0 || u > 4 || u >= unitsFunc()) return;
  if (VgHasGLExtension(VG_EXT_MULTITEXTURE)) {
    // The same frame drawn again needs no GL work, as the table says it is still there.
    if (boundTextures[u] == t) return;
    VgActiveTexture(u);
    t->bindTarget();
    // Leaves unit 0 active for whatever draws next.
    VgActiveTexture(0);
    boundTextures[u] = t;
  } else {
    if (u > 0 || boundTextures[0] == t) return;
    t->bindTarget();
    boundTextures[0] = t;
  }
}

// Leaves every recorded unit empty and unit 0 active. Each texture undoes its own binding, since
// the kinds enable different targets and coordinate generation.
void VgTexture::unbindAll() {
  for (int u = 0; u < 5; ++u) {
    if (!boundTextures[u]) continue;
    VgActiveTexture(u);
    boundTextures[u]->unbindTarget();
    boundTextures[u] = nullptr;
  }
  VgActiveTexture(0);
}

// The height alone decides, so a 256 x 1 image is 1-D while a 1 x 256 image is 2-D.
unsigned VgTexture2d::target() const { return height_ == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D; }

// Leaves the target unbound on every way out after the first check. Without pixels it does nothing
// at all.
void VgTexture2d::uploadGL() {
  if (!pixels_) return;
  const GLenum t = target();
  glBindTexture(t, glName_);
  if (t == GL_TEXTURE_1D) {
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(t, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(t, GL_TEXTURE_WRAP_T, GL_CLAMP);
  } else {
    // Relies on glGenerateMipmap below: with levels missing, this filter makes the texture
    // incomplete.
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(t, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(t, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  const GLenum proxy = t == GL_TEXTURE_1D ? GL_PROXY_TEXTURE_1D : GL_PROXY_TEXTURE_2D;
  int tw = width_, th = height_;
  // The exact size goes first, so a 300 x 200 image stays unscaled where GL takes it and shrinks
  // to 256 x 128 or less where it does not.
  if (!proxyFunc(proxy, tw, th)) {
    tw = largestPowerOfTwoAtMost(width_);
    th = t == GL_TEXTURE_1D ? 1 : largestPowerOfTwoAtMost(height_);
    while (!proxyFunc(proxy, tw, th)) {
      if (tw < 2 && th < 2) {
        // Not even one texel is accepted: nothing usable to upload.
        glBindTexture(t, 0);
        return;
      }
      if (tw >= 2) tw /= 2;
      if (th >= 2) th /= 2;
    }
  }
  unsigned char* scaled = nullptr;
  // May change tw and th back to the original size if no scaled copy could be made, so the calls
  // below must use them as they are after this.
  const unsigned char* data = sized(pixels_, width_, height_, components_, tw, th, scaled);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (t == GL_TEXTURE_1D)
    glTexImage1D(t, 0, GL_RGBA8, tw, 0, pixelFormat(components_), GL_UNSIGNED_BYTE, data);
  else
    glTexImage2D(t, 0, GL_RGBA8, tw, th, 0, pixelFormat(components_), GL_UNSIGNED_BYTE, data);
  // glTexImage has copied the data, so the temporary block is no longer needed.
  VgFreeTextureImage(scaled);
  glGenerateMipmap(t);
  glBindTexture(t, 0);
}

void VgTexture2d::bindTargetGL() {
  glEnable(target());
  glBindTexture(target(), glName_);
}

// Works on the active unit, which unbindAll() has chosen before.
void VgTexture2d::unbindTargetGL() {
  glBindTexture(target(), 0);
  glDisable(target());
}

// Always scales to powers of two, and makes no mipmaps, hence the plain linear filter.
void VgTextureSphere::uploadGL() {
  if (!pixels_) return;
  int tw = 1, th = 1;
  fitByErrors(GL_PROXY_TEXTURE_2D, width_, height_, components_, tw, th);
  glBindTexture(GL_TEXTURE_2D, glName_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  unsigned char* scaled = nullptr;
  const unsigned char* data = sized(pixels_, width_, height_, components_, tw, th, scaled);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, pixelFormat(components_), GL_UNSIGNED_BYTE, data);
  VgFreeTextureImage(scaled);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void VgTextureSphere::bindTargetGL() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, glName_);
  // Coordinates come from the surface normal and the view, so the mesh needs normals but no
  // texture coordinates.
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void VgTextureSphere::unbindTargetGL() {
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  // Must be undone with the texture, or the next one on this unit would ignore its own
  // coordinates.
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

// Faces without pixels are skipped. Each face present is fitted, scaled and uploaded by itself,
// and its temporary copy is freed before the next one.
void VgTextureCube::uploadGL() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, glName_);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int f = 0; f < 6; ++f) {
    if (!faces_[f]) continue;
    int tw = 1, th = 1;
    fitByErrors(GL_PROXY_TEXTURE_CUBE_MAP, width_, height_, components_, tw, th);
    unsigned char* scaled = nullptr;
    const unsigned char* data = sized(faces_[f], width_, height_, components_, tw, th, scaled);
    glTexImage2D(kFaceTargets[f], 0, GL_RGBA8, tw, th, 0, pixelFormat(components_), GL_UNSIGNED_BYTE, data);
    VgFreeTextureImage(scaled);
  }
}

void VgTextureCube::bindTargetGL() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, glName_);
  glEnable(GL_TEXTURE_CUBE_MAP);
  // Three coordinates, because a cube map is looked up by direction.
  for (GLenum c : {GL_S, GL_T, GL_R}) glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_R);
  // Keeps normals at unit length under a scaled modelview matrix, as the reflection depends on
  // them.
  glEnable(GL_NORMALIZE);
}

void VgTextureCube::unbindTargetGL() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

// Gives back only what GL holds; pixels and frames are not touched. Unbinding comes before the
// deletion, while the texture is still whole, and it empties the other units as well.
void VgTexture::releaseGL() {
  if (isLoaded()) {
    unbindAll();
    VgDeleteTextureName(glName_);
    glName_ = 0;
  }
  for (VgTexture*& t : boundTextures)
    if (t == this) t = nullptr;
}

namespace {

// Has no state of its own: each call goes on to the GL method of the texture passed in, with the
// overload chosen by its kind. This is how code that knows only VgTextureDrawer reaches GL.
class VgTextureGLDrawer : public VgTextureDrawer {
 public:
  void release(VgTexture& texture) override { texture.releaseGL(); }
  void upload(VgTexture2d& texture) override { texture.uploadGL(); }
  void bindTarget(VgTexture2d& texture) override { texture.bindTargetGL(); }
  void unbindTarget(VgTexture2d& texture) override { texture.unbindTargetGL(); }
  void upload(VgTextureSphere& texture) override { texture.uploadGL(); }
  void bindTarget(VgTextureSphere& texture) override { texture.bindTargetGL(); }
  void unbindTarget(VgTextureSphere& texture) override { texture.unbindTargetGL(); }
  void upload(VgTextureCube& texture) override { texture.uploadGL(); }
  void bindTarget(VgTextureCube& texture) override { texture.bindTargetGL(); }
  void unbindTarget(VgTextureCube& texture) override { texture.unbindTargetGL(); }
  bool cubeMapsSupported() override { return VgHasGLExtension(VG_EXT_CUBE_MAP); }
};

// Has static lifetime, so the pointer given to install() does not dangle while the program runs.
// It stands before the flag below because objects in one file are initialised in order.
VgTextureGLDrawer glDrawer;
// The comma expression runs install() for its effect during static initialisation and yields true.
const bool glDrawerInstalled = (VgTextureDrawer::install(&glDrawer), true);

}  // namespace

// Named by the library's link options, so that every program that links the
// graphics library has this drawer installed.
extern "C" const bool* const pvTextureGLDrawer = &glDrawerInstalled;
