/*
 * Turns image files into GL textures of three kinds, 2-D, sphere-mapped and cube-mapped, over one
 * base class. read() first tries the path as a numbered sequence, which fills frames_ with other
 * textures; otherwise it takes one image, or six for a cube, into memory. loadIntoGL() then makes
 * the GL name and uploads, and must come before bind(), which follows the current frame down to a
 * plain texture and enables it on its unit. The table boundTextures is shared by all textures and
 * records what each unit holds, so that a repeated bind is skipped and release() can take a dying
 * texture out.
 */
#include "graphics/VgTexture.h"

// glGenerateMipmap comes from the extension prototypes of Mesa's libGL.
#define GL_GLEXT_PROTOTYPES 1

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>
#include <string>

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGL.h"
#include "graphics/VgTextureImage.h"
#include "graphics/VgTextureKey.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStrMatcher.h"

namespace {

// One slot for each texture unit 0 to 4, holding the plain texture last bound there, or null. The
// pointers own nothing, so release() has to clear them before a texture goes away.
VgTexture* boundTextures[5] = {};

// Asks GL whether it would take an RGBA8 image of this size, without allocating one: a refused
// proxy image reads back with width and height 0. The cube proxy goes through the 2-D call; h
// plays no part for the 1-D target.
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
// The three hooks start at the real GL queries and can be replaced through the VgSet functions
// below, so the size, unit and cube map decisions can be driven without asking GL.
VgTextureProxyFunc proxyFunc = realProxy;
int realUnits() { return VgMaxTextureUnits(); }
VgTextureUnitsFunc unitsFunc = realUnits;
bool realCubeMaps() { return VgHasGLExtension(VG_EXT_CUBE_MAP); }
VgCubeMapSupportFunc cubeFunc = realCubeMaps;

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

// Compares with v / 2 rather than doubling p first, so p cannot overflow. For 300, p climbs to
// 128, which is still at most 150, becomes 256 and stops; 256 itself gives 256. Anything below 2,
// zero included, gives 1.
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
    // tw by th is the size GL accepted; the copy has the same number of components, so one pixel
    // format serves both blocks.
    scaled = VgAllocTextureImage(tw, th, comps);
    if (scaled) {
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // gluScaleImage returns 0 on success. On failure the half-made copy is freed and the
      // unscaled block is used instead.
      if (gluScaleImage(pixelFormat(comps), w, h, GL_UNSIGNED_BYTE, pixels, tw, th, GL_UNSIGNED_BYTE,
                        scaled) == 0)
        return scaled;
      VgFreeTextureImage(scaled);
      scaled = nullptr;
    }
  }
  // The caller passes tw and th on to glTexImage, so they must describe the block returned here,
  // not the size once hoped for.
  tw = w;
  th = h;
  return pixels;
}

using PixelReader = unsigned char* (*)(const VtStr& path, int& width, int& height, int& components,
                                       bool topDown);

// The pixels of one image file, or null: after VtCheckReadable's message for
// a file that cannot be read, else after "Unable to read texture '<path>'.".
unsigned char* readPixels(PixelReader read, const VtStr& path, int& w, int& h, int& comps, bool topDown) {
  // The mark is the newest message before the read; anything added after it counts against this
  // file, even if the reader still returned a block.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (!VtCheckReadable(path)) return nullptr;
  unsigned char* block = read(path, w, h, comps, topDown);
  if (!block || VtErrorAddedSince(mark)) {
    VgFreeTextureImage(block);
    VtReportError("Unable to read texture '%s'.", path.chars());
    return nullptr;
  }
  return block;
}

// Every directory entry is a candidate frame of a 2-D or sphere texture.
VtDArray<VtStr> allEntries(const VtStr* entries, int count) {
  // No filtering here: readSequence() matches the names against its pattern afterwards.
  VtDArray<VtStr> out;
  for (int i = 0; i < count; ++i) out.append(entries[i]);
  return out;
}

// Halves both sides while GL refuses the size on the proxy target.
void fitByErrors(GLenum proxy, int w, int h, int comps, int& tw, int& th) {
  // Starts from powers of two even if the exact size would be accepted: 300 x 200 begins at 256 x
  // 128, then 128 x 64. A side that reaches 1 stays there while the other goes on halving.
  tw = largestPowerOfTwoAtMost(w);
  th = largestPowerOfTwoAtMost(h);
  (void)comps;
  for (;;) {
    if (proxyFunc(proxy, tw, th)) return;
    // At 1 x 1 the search ends although GL refused, so the loop is finite and the caller still
    // gets a usable size to try.
    if (tw == 1 && th == 1) return;
    tw = tw > 1 ? tw / 2 : 1;
    th = th > 1 ? th / 2 : 1;
  }
}

// Regular-expression characters of an extended expression, escaped.
std::string escapeExtended(const VtStr& text) {
  // Lets a file name stand literally inside the pattern of readSequence(): "a.b(1)" becomes
  // "a\.b\(1\)". A null text gives an empty string.
  std::string out;
  for (const char* p = text.chars(); p && *p; ++p) {
    if (std::strchr(".[]{}()\\*+?^$|", *p)) out.push_back('\\');
    out.push_back(*p);
  }
  return out;
}

// The face number 0 to 5 indexes this table, kFaceTargets and faces_ alike, so their orders must
// agree: "_r" is positive X, "_l" negative X, and so on.
const char* const kFaceSuffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
const GLenum kFaceTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

// The face number for a base name without extension, or -1. At least one character must come
// before the suffix: "sky_u" gives 2, while "_u" alone gives -1. The comparison is case-sensitive.
int faceOfSuffix(const VtStr& base) {
  const int n = base.length();
  if (n < 3) return -1;
  const char* end = base.chars() + n - 2;
  for (int f = 0; f < 6; ++f)
    if (std::strcmp(end, kFaceSuffixes[f]) == 0) return f;
  return -1;
}

}  // namespace

// Null puts the real query back; the same holds for the two setters below.
void VgSetTextureProxyFunc(VgTextureProxyFunc f) { proxyFunc = f ? f : realProxy; }
void VgSetTextureUnitsFunc(VgTextureUnitsFunc f) { unitsFunc = f ? f : realUnits; }
void VgSetCubeMapSupportFunc(VgCubeMapSupportFunc f) { cubeFunc = f ? f : realCubeMaps; }
bool VgCubeMapsSupported() { return cubeFunc(); }

// Needs a current GL context, as does the deletion below.
unsigned VgGenTextureName() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

void VgDeleteTextureName(unsigned name) {
  GLuint n = name;
  if (n) glDeleteTextures(1, &n);
}

// A unit outside 0 to 4 gives null, the same answer as an empty unit.
VgTexture* VgBoundTexture(int unit) { return unit >= 0 && unit < 5 ? boundTextures[unit] : nullptr; }

// Modulate multiplies the texel with the incoming fragment colour, so lighting and material colour
// still show through. It affects the active unit only.
void VgTexEnv::apply() const { glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }

// ---- Base ----

VgTexture::~VgTexture() { release(); }

// Each derived destructor calls this itself, because unbinding goes through the virtual
// unbindTarget(), which must run while the derived part still exists. The call from the base
// destructor then finds the name and pixels already gone.
void VgTexture::release() {
  if (isLoaded()) {
    // Empties all the units, not just this texture's, and comes before the name is deleted.
    unbindAll();
    VgDeleteTextureName(glName_);
    glName_ = 0;
  }
  for (VgTexture*& t : boundTextures)
    if (t == this) t = nullptr;
  VgFreeTextureImage(pixels_);
  pixels_ = nullptr;
  // Drops only the pointers; the frames themselves are not deleted here.
  frames_.clear();
}

// The old block is freed first. The new size is recorded even if the allocation fails, so check
// the result or pixels_ before touching pixels.
bool VgTexture::allocatePixels(int w, int h, int comps) {
  VgFreeTextureImage(pixels_);
  pixels_ = VgAllocTextureImage(w, h, comps);
  width_ = w;
  height_ = h;
  components_ = comps;
  return pixels_ != nullptr;
}

// Takes ownership of the block, which must not be the current pixels_, as that one is freed first.
void VgTexture::adoptPixels(unsigned char* block, int w, int h, int comps) {
  VgFreeTextureImage(pixels_);
  pixels_ = block;
  width_ = w;
  height_ = h;
  components_ = comps;
}

void VgTexture::loadIntoGL() {
  // A second call keeps the name and uploads into it again. A sequence gets a name of its own too,
  // though only its frames receive images.
  if (glName_ == 0) glName_ = VgGenTextureName();
  if (frames_.count() > 0) {
    for (VgTexture* f : frames_)
      if (f && !f->isLoaded()) f->loadIntoGL();
  } else {
    upload();
  }
}

// Follows currentFrame_ until it reaches a texture without frames; that one's unit counts, not the
// unit of the sequence.
void VgTexture::bind() {
  VgTexture* t = this;
  while (t->frames_.count() > 0) {
    const int i = t->currentFrame_;
    // A frame number out of range or an empty slot binds nothing and leaves the unit as it was.
    if (i < 0 || i >= t->frames_.count() || !t->frames_[i]) return;
    t = t->frames_[i];
  }
  const int u = t->unit;
  // boundTextures has five slots, so the fixed limit holds even where GL offers more units.
  if (u < 0 || u > 4 || u >= unitsFunc()) return;
  if (VgHasGLExtension(VG_EXT_MULTITEXTURE)) {
    if (boundTextures[u] == t) return;
    VgActiveTexture(u);
    t->bindTarget();
    // Unit 0 is made active again, so code that follows and knows nothing of units works on the
    // first one.
    VgActiveTexture(0);
    boundTextures[u] = t;
  } else {
    // Without multitexturing there is just unit 0; textures meant for higher units are left out.
    if (u > 0 || boundTextures[0] == t) return;
    t->bindTarget();
    boundTextures[0] = t;
  }
}

void VgTexture::unbindAll() {
  for (int u = 0; u < 5; ++u) {
    if (!boundTextures[u]) continue;
    // unbindTarget() acts on the active unit, so the unit has to be selected first.
    VgActiveTexture(u);
    boundTextures[u]->unbindTarget();
    boundTextures[u] = nullptr;
  }
  VgActiveTexture(0);
}

// Handles names such as "walk%N.png", where %N stands for a frame number: the pattern becomes
// "^walk[0-9]+\.png$". False means that the path is no sequence or that nothing matched, and the
// caller then reads it as a plain file. True is returned even if a frame failed and the list was
// cleared, so the caller does not try the pattern as a file name.
bool VgTexture::readSequence(const VtStr& path) {
  const VtStr dir = VtDirName(path);
  const VtStr base = VtBaseName(path);
  const char* percent = base.isNull() ? nullptr : std::strchr(base.chars(), '%');
  // Only the first percent sign is looked at, and only when N follows it directly.
  if (!percent || percent[1] != 'N') return false;
  const VtStr prefix(base.chars(), int(percent - base.chars()));
  const VtStr suffix(percent + 2);
  // The whole name: the prefix, one or more digits, the suffix.
  const std::string expression = "^" + escapeExtended(prefix) + "[0-9]+" + escapeExtended(suffix) + "$";
  VtStrMatcher matcher;
  matcher.setPattern(expression.c_str(), false, false);

  VtDArray<VtStr> entries;
  // A null or empty directory part leaves the list empty, and the function ends in false below.
  if (!dir.isNull() && dir.length() > 0) entries = VtListDirectory(dir, 0, VT_SORT_NONE, nullptr);
  // Natural order of names, by insertion (directories are small).
  for (int i = 1; i < entries.count(); ++i)
    for (int j = i; j > 0 && VgNaturalCompare(entries[j - 1].chars(), entries[j].chars()) > 0; --j) {
      VtStr t = entries[j];
      entries[j] = entries[j - 1];
      entries[j - 1] = t;
    }
  // The override decides what counts as one frame. The cube version folds six face files into one
  // name and needs the sorted order to find them side by side.
  const VtDArray<VtStr> candidates = fileNames(entries.items(), entries.count());
  VtDArray<VtStr> taken;
  for (const VtStr& name : candidates)
    if (matcher.matches(name.chars())) taken.append(VtStr(dir) + "/" + name);
  if (taken.count() == 0) return false;

  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Slots start as null, which the loops over frames_ elsewhere skip.
  frames_.setCount(taken.count(), nullptr);
  for (int i = 0; i < taken.count(); ++i) {
    // Each frame is asked for by its own path and with the type of this texture, so a cube
    // sequence consists of cubes.
    frames_[i] = VgTextureKey(taken[i]).texture(type());
    if (VtErrorAddedSince(mark)) break;
  }
  // It is all or nothing: one failed frame empties the sequence.
  if (VtErrorAddedSince(mark)) frames_.clear();  // the frames stay in the cache
  computeTransparency();
  return true;
}

// ---- 2-D ----

VgTexture2d::~VgTexture2d() { release(); }

// An image one row high becomes a 1-D texture. Upload, bind and unbind all ask here, so height_
// must not change between bind and unbind, or the wrong target would be disabled.
unsigned VgTexture2d::target() const { return height_ == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D; }

void VgTexture2d::clearPixels() {
  if (pixels_) std::memset(pixels_, 0, size_t(VgTextureRowBytes(width_, components_) * height_));
}

void VgTexture2d::computeTransparency() {
  if (frames_.count() > 0) {
    transparent_ = false;
    for (VgTexture* f : frames_) {
      if (!f) continue;
      // Called before the flags are combined, so every frame is brought up to date even after a
      // transparent one was found.
      f->computeTransparency();
      transparent_ = transparent_ || f->hasTransparency();
    }
    return;
  }
  transparent_ = VgImageHasTransparency(pixels_, width_, height_, components_);
}

bool VgTexture2d::isModified() const { return imagePath_.hasChanged(false); }
void VgTexture2d::updateStamp() { imagePath_.update(false); }

VtDArray<VtStr> VgTexture2d::fileNames(const VtStr* entries, int count) const {
  return allEntries(entries, count);
}

// The old pixels stay until adoptPixels(), so a failed image read leaves the texture as it was. A
// failed alpha override costs only the override, not the image.
void VgTexture2d::read(const VtStr& path, const VtStr& alphaPath) {
  if (readSequence(path)) return;
  int w = 0, h = 0, comps = 0;
  const bool withAlpha = !alphaPath.isNull() && alphaPath.length() > 0;
  unsigned char* block =
      readPixels(withAlpha ? VgReadTexturePixelsWithAlpha : VgReadTexturePixels, path, w, h, comps, false);
  if (!block) return;
  // Nearly opaque alpha is raised to fully opaque before computeTransparency() looks at it: 252
  // becomes 255, 249 stays.
  if (comps == 2 || comps == 4)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (VgImageAlphaAt(block, w, h, comps, x, y) >= 250) VgImageSetAlpha(block, w, h, comps, x, y, 255);

  if (withAlpha) {
    // A fresh mark, so that only messages of the override read are turned into warnings and older
    // errors keep their rank.
    const VtExceptionHandler::Entry* alphaMark = VtGlobalExceptionHandler().newestEntry();
    int aw = 0, ah = 0, acomps = 0;
    unsigned char* alpha = VgReadTextureGray(alphaPath, aw, ah, acomps, false, w, h);
    if (!alpha || VtErrorAddedSince(alphaMark)) {
      VgFreeTextureImage(alpha);
      // Every entry of the failed override read becomes a warning: the
      // texture goes on without it.
      VtDowngradeErrorsSince(alphaMark);
    } else {
      if (acomps == 1 || acomps == 2) {
        // Only the overlap is written. With a 64 x 64 image and a 32 x 64 override, columns 32 to
        // 63 keep the alpha they had.
        for (int y = 0; y < h && y < ah; ++y)
          for (int x = 0; x < w && x < aw; ++x) {
            // The grey value serves as alpha, with the same rounding from 250 up as above.
            int a = VgImageGrayAt(alpha, aw, ah, acomps, x, y);
            if (a >= 250) a = 255;
            VgImageSetAlpha(block, w, h, comps, x, y, a);
          }
      } else {
        VtReportWarning(
            "Invalid alpha override image %s. This image has %d components. Expecting an image with 1 "
            "component "
            "(grayscale) or 2 components (grayscale+alpha).",
            alphaPath.chars(), acomps);
      }
      VgFreeTextureImage(alpha);
      alphaPath_ = VtPath(alphaPath);
      alphaPath_.update(false);
    }
  }
  adoptPixels(block, w, h, comps);
  imagePath_ = VtPath(path);
  imagePath_.update(false);
  computeTransparency();
}

// Expects the name made by loadIntoGL(). It tries the exact size first and only falls back to
// powers of two if GL refuses.
void VgTexture2d::upload() {
  if (!pixels_) return;
  const GLenum t = target();
  glBindTexture(t, glName_);
  if (t == GL_TEXTURE_1D) {
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(t, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(t, GL_TEXTURE_WRAP_T, GL_CLAMP);
  } else {
    // This filter needs the complete mipmap chain built at the end; without it the texture would
    // be incomplete and GL would draw as if untextured.
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(t, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(t, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  const GLenum proxy = t == GL_TEXTURE_1D ? GL_PROXY_TEXTURE_1D : GL_PROXY_TEXTURE_2D;
  int tw = width_, th = height_;
  if (!proxyFunc(proxy, tw, th)) {
    // From 300 x 200 the fallback tries 256 x 128, then 128 x 64, and so on. A side stops at 1, so
    // no size of 0 is ever offered.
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
  const unsigned char* data = sized(pixels_, width_, height_, components_, tw, th, scaled);
  // Set again because sized() sets it only when it scales. With alignment 4, a row of 5 RGB pixels
  // takes 16 bytes, 15 rounded up, and the blocks must be laid out so.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (t == GL_TEXTURE_1D)
    glTexImage1D(t, 0, GL_RGBA8, tw, 0, pixelFormat(components_), GL_UNSIGNED_BYTE, data);
  else
    glTexImage2D(t, 0, GL_RGBA8, tw, th, 0, pixelFormat(components_), GL_UNSIGNED_BYTE, data);
  // GL has made its own copy by now, so the scaled block can go. pixels_ is kept.
  VgFreeTextureImage(scaled);
  // Works on the texture bound to the target, so it must come before the unbinding.
  glGenerateMipmap(t);
  glBindTexture(t, 0);
}

void VgTexture2d::bindTarget() {
  glEnable(target());
  glBindTexture(target(), glName_);
}

void VgTexture2d::unbindTarget() {
  glBindTexture(target(), 0);
  glDisable(target());
}

// ---- Sphere ----

VgTextureSphere::~VgTextureSphere() { release(); }

void VgTextureSphere::computeTransparency() {
  transparent_ = VgImageHasTransparency(pixels_, width_, height_, components_);
}

bool VgTextureSphere::isModified() const { return imagePath_.hasChanged(false); }

VtDArray<VtStr> VgTextureSphere::fileNames(const VtStr* entries, int count) const {
  return allEntries(entries, count);
}

// The alpha path is ignored for sphere textures.
void VgTextureSphere::read(const VtStr& path, const VtStr&) {
  if (readSequence(path)) return;
  int w = 0, h = 0, comps = 0;
  unsigned char* block = readPixels(VgReadTexturePixels, path, w, h, comps, false);
  if (!block) return;
  adoptPixels(block, w, h, comps);
  imagePath_ = VtPath(path);
  imagePath_.update(false);
  computeTransparency();
}

void VgTextureSphere::upload() {
  if (!pixels_) return;
  int tw = 1, th = 1;
  // Unlike the 2-D upload, this goes straight to powers of two, even where GL would take the exact
  // size.
  fitByErrors(GL_PROXY_TEXTURE_2D, width_, height_, components_, tw, th);
  glBindTexture(GL_TEXTURE_2D, glName_);
  // No mipmaps are made here, so the minifying filter must be one that does without them.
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

void VgTextureSphere::bindTarget() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, glName_);
  // GL computes S and T from the eye-space normal and view direction, so the coordinates of the
  // vertices are not used.
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void VgTextureSphere::unbindTarget() {
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  // If generation stayed on, the next texture on this unit would get sphere coordinates instead of
  // its own.
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

// ---- Cube ----

VgTextureCube::~VgTextureCube() {
  // The base's pixels are face 0.
  for (int f = 1; f < 6; ++f) {
    // Faces 1 to 5 belong to this class alone; release() knows nothing of them.
    VgFreeTextureImage(faces_[f]);
    faces_[f] = nullptr;
  }
  // After a read that stopped before its last face, pixels_ has not yet been pointed at face 0.
  // Setting it here and clearing the slot lets release() free that block exactly once.
  pixels_ = faces_[0];
  faces_[0] = nullptr;
  release();
}

// Puts the suffix before the extension: "maps/sky.png" with face 2 gives "maps/sky_u.png". The
// face must be 0 to 5.
VtStr VgTextureCube::faceFileName(const VtStr& path, int face) {
  VtStr dir, base, ext;
  VtSplitPath(path, &dir, &base, &ext);
  VtStr out;
  if (!dir.isNull() && dir.length() > 0) out = dir + "/";
  out = out + base + kFaceSuffixes[face];
  if (!ext.isNull() && ext.length() > 0) out = out + "." + ext;
  return out;
}

void VgTextureCube::computeTransparency() {
  transparent_ = false;
  for (unsigned char* f : faces_)
    if (VgImageHasTransparency(f, width_, height_, components_)) {
      transparent_ = true;
      return;
    }
}

bool VgTextureCube::isModified() const {
  for (const VtPath& p : facePaths_)
    if (p.hasChanged(false)) return true;
  return false;
}

// Folds each complete set of six face files into the name without suffix: sky_b.png, sky_d.png,
// sky_f.png, sky_l.png, sky_r.png and sky_u.png give "sky.png". Read with that name,
// faceFileName() finds the six again. The entries must be sorted so that a set stands together.
VtDArray<VtStr> VgTextureCube::fileNames(const VtStr* entries, int count) const {
  VtDArray<VtStr> out;
  for (int i = 0; i < count;) {
    VtStr dir, base, ext;
    VtSplitPath(entries[i], &dir, &base, &ext);
    if (faceOfSuffix(base) < 0) {
      ++i;
      continue;
    }
    const VtStr stem(base.chars(), base.length() - 2);
    bool seen[6] = {};
    int j = i;
    for (; j < count && j < i + 6; ++j) {
      VtStr d2, b2, e2;
      VtSplitPath(entries[j], &d2, &b2, &e2);
      const int face = faceOfSuffix(b2);
      // Equal length and equal beginning mean an equal stem, since both names end in a
      // two-character suffix. Another extension starts a new set.
      if (face < 0 || b2.length() != base.length() ||
          std::strncmp(b2.chars(), stem.chars(), size_t(stem.length())) || !(e2 == ext))
        break;
      seen[face] = true;
    }
    bool complete = true;
    for (bool s : seen) complete = complete && s;
    if (complete) {
      VtStr name;
      if (!dir.isNull() && dir.length() > 0) name = dir + "/";
      name = name + stem;
      if (!ext.isNull() && ext.length() > 0) name = name + "." + ext;
      out.append(name);
    }
    // Jumps past the run just examined, complete or not; the other branch makes sure the loop
    // always advances.
    i = j > i ? j : i + 1;
  }
  return out;
}

// Reads the six faces in table order, top row first, unlike the other kinds, and stops at the
// first that fails.
void VgTextureCube::read(const VtStr& path, const VtStr&) {
  if (readSequence(path)) return;
  for (int f = 0; f < 6; ++f) {
    const VtStr face = faceFileName(path, f);
    int w = 0, h = 0, comps = 0;
    unsigned char* block = readPixels(VgReadTexturePixels, face, w, h, comps, true);
    if (!block) return;
    VgFreeTextureImage(faces_[f]);
    faces_[f] = block;
    width_ = w;
    height_ = h;
    components_ = comps;
    VtPath p(face);
    p.update(false);
    facePaths_.append(p);
  }
  // pixels_ is only a second pointer to face 0, not a block of its own, so the two must never both
  // be freed.
  pixels_ = faces_[0];
  computeTransparency();
}

void VgTextureCube::upload() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, glName_);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping to the edge keeps filtering from mixing in border or opposite texels, which would
  // show as seams between faces.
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

void VgTextureCube::bindTarget() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, glName_);
  glEnable(GL_TEXTURE_CUBE_MAP);
  // The reflection vector is a direction with three parts, so R is generated as well as S and T.
  for (GLenum c : {GL_S, GL_T, GL_R}) glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_R);
  // Reflection is computed from the normals, which scaling in the modelview matrix would otherwise
  // leave at the wrong length.
  glEnable(GL_NORMALIZE);
}

void VgTextureCube::unbindTarget() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}
