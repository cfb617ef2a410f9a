/*
 * Loads image files into pixel blocks for the 2-D, sphere and cube textures and hands GL work to
 * the installed drawer. Each read() first tries the path as a numbered sequence, whose frames are
 * textures from VgTextureKey, and otherwise decodes one image, or six for a cube. Failures go to
 * the global error chain, so the code remembers the newest entry before a step and asks afterwards
 * whether an error was added. After a successful load the transparency flag is recomputed. Reading
 * needs no drawer, while upload and binding do.
 */
#include "animation/VgTexture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "animation/VgTextureImage.h"
#include "animation/VgTextureKey.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStrMatcher.h"

namespace {

using PixelReader = unsigned char* (*)(const VtStr& path, int& width, int& height, int& components,
                                       bool topDown);

// The pixels of one image file, or null: after VtCheckReadable's message for
// a file that cannot be read, else after "Unable to read texture '<path>'.".
unsigned char* readPixels(PixelReader read, const VtStr& path, int& w, int& h, int& comps, bool topDown) {
  // The mark lets errors logged during the read be told from older ones, so a block returned along
  // with a new error is freed and refused as well.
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
  VtDArray<VtStr> out;
  for (int i = 0; i < count; ++i) out.append(entries[i]);
  return out;
}

// Regular-expression characters of an extended expression, escaped.
std::string escapeExtended(const VtStr& text) {
  std::string out;
  for (const char* p = text.chars(); p && *p; ++p) {
    // The loop ends at the terminator, so strchr is never asked for the zero byte, which it would
    // find in any string. "a.b" becomes "a\.b".
    if (std::strchr(".[]{}()\\*+?^$|", *p)) out.push_back('\\');
    out.push_back(*p);
  }
  return out;
}

// The position in this table is the face number: faceFileName builds names from it and
// faceOfSuffix reads them back, so both follow one order.
const char* const kFaceSuffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
int faceOfSuffix(const VtStr& base) {
  const int n = base.length();
  // At least one character must precede the suffix: "sky_u" gives 2, while a bare "_u" gives -1.
  // The base name is expected without its extension.
  if (n < 3) return -1;
  const char* end = base.chars() + n - 2;
  for (int f = 0; f < 6; ++f)
    if (std::strcmp(end, kFaceSuffixes[f]) == 0) return f;
  return -1;
}

// Whether GL offers cube maps is the texture drawer's to say.
bool realCubeMaps() { return VgTextureDrawer::current("VgCubeMapsSupported").cubeMapsSupported(); }
// VgCubeMapsSupported asks through this pointer, so a replacement function can answer without an
// installed drawer; the default stops the program if there is none.
VgCubeMapSupportFunc cubeFunc = realCubeMaps;

}  // namespace

void VgSetCubeMapSupportFunc(VgCubeMapSupportFunc f) { cubeFunc = f ? f : realCubeMaps; }
bool VgCubeMapsSupported() { return cubeFunc(); }

// ---- Base ----

void VgTexture::release() {
  // Uses installed() rather than current(), so that textures can be destroyed in a program that
  // has no drawer instead of aborting it.
  if (VgTextureDrawer* drawer = VgTextureDrawer::installed()) drawer->release(*this);
  VgFreeTextureImage(pixels_);
  pixels_ = nullptr;
  // The frames belong to the texture cache; only the pointers are dropped here.
  frames_.clear();
}

// The derived destructors call release() themselves, while virtual calls on the object still reach
// their class. This second call then finds no pixels and no frames left.
VgTexture::~VgTexture() { release(); }

// The old block goes first, and the new one is not initialised. Size and component count are
// recorded even when allocation fails and pixels_ is null.
bool VgTexture::allocatePixels(int w, int h, int comps) {
  VgFreeTextureImage(pixels_);
  pixels_ = VgAllocTextureImage(w, h, comps);
  width_ = w;
  height_ = h;
  components_ = comps;
  return pixels_ != nullptr;
}

// Takes ownership of the block. It must not be the one already held, since that is freed before
// the pointer is stored.
void VgTexture::adoptPixels(unsigned char* block, int w, int h, int comps) {
  VgFreeTextureImage(pixels_);
  pixels_ = block;
  width_ = w;
  height_ = h;
  components_ = comps;
}

// Expands a "%N" name into the matching files of its directory and loads each as a frame of this
// texture's own type. For "walk%N.png" the prefix is "walk", the suffix ".png" and the pattern
// "^walk[0-9]+\.png$", so walk2.png and walk10.png match but walk.png does not.
bool VgTexture::readSequence(const VtStr& path) {
  const VtStr dir = VtDirName(path);
  const VtStr base = VtBaseName(path);
  const char* percent = base.isNull() ? nullptr : std::strchr(base.chars(), '%');
  // Only the first percent sign counts. When it is the last character, percent[1] is the
  // terminator and the test fails without reading further.
  if (!percent || percent[1] != 'N') return false;
  const VtStr prefix(base.chars(), int(percent - base.chars()));
  const VtStr suffix(percent + 2);
  // The whole name: the prefix, one or more digits, the suffix.
  const std::string expression = "^" + escapeExtended(prefix) + "[0-9]+" + escapeExtended(suffix) + "$";
  VtStrMatcher matcher;
  matcher.setPattern(expression.c_str(), false, false);

  VtDArray<VtStr> entries;
  if (!dir.isNull() && dir.length() > 0) entries = VtListDirectory(dir, 0, VT_SORT_NONE, nullptr);
  // Natural order of names, by insertion (directories are small).
  for (int i = 1; i < entries.count(); ++i)
    for (int j = i; j > 0 && VgNaturalCompare(entries[j - 1].chars(), entries[j].chars()) > 0; --j) {
      VtStr t = entries[j];
      entries[j] = entries[j - 1];
      entries[j - 1] = t;
    }
  // Must follow the sort: the cube's fileNames recognises a set of faces only when its files are
  // neighbours in the list.
  const VtDArray<VtStr> candidates = fileNames(entries.items(), entries.count());
  VtDArray<VtStr> taken;
  for (const VtStr& name : candidates)
    if (matcher.matches(name.chars())) taken.append(VtStr(dir) + "/" + name);
  // With no match the caller goes on to treat the path as an ordinary file name.
  if (taken.count() == 0) return false;

  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  frames_.setCount(taken.count(), nullptr);
  for (int i = 0; i < taken.count(); ++i) {
    // The frame gets this texture's type, so a cube sequence yields cubes, each reading its own
    // six faces.
    frames_[i] = VgTextureKey(taken[i]).texture(type());
    if (VtErrorAddedSince(mark)) break;
  }
  if (VtErrorAddedSince(mark)) frames_.clear();  // the frames stay in the cache
  computeTransparency();
  // True even when a frame failed: the path did name a sequence, so the caller must not try to
  // open the pattern itself. The failure shows in the error chain.
  return true;
}

// ---- 2-D ----

VgTexture2d::~VgTexture2d() { release(); }

void VgTexture2d::clearPixels() {
  // Clears the row padding too, since the size comes from the padded row length.
  if (pixels_) std::memset(pixels_, 0, size_t(VgTextureRowBytes(width_, components_) * height_));
}

void VgTexture2d::computeTransparency() {
  if (frames_.count() > 0) {
    transparent_ = false;
    for (VgTexture* f : frames_) {
      if (!f) continue;
      // Called for every frame, even once one is known to be transparent, so that each frame's own
      // flag is refreshed. The sequence is transparent if at least one frame is.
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

void VgTexture2d::read(const VtStr& path, const VtStr& alphaPath) {
  if (readSequence(path)) return;
  int w = 0, h = 0, comps = 0;
  // With an alpha path the image is read with a forced alpha channel, which gives the override
  // below somewhere to write.
  const bool withAlpha = !alphaPath.isNull() && alphaPath.length() > 0;
  unsigned char* block =
      readPixels(withAlpha ? VgReadTexturePixelsWithAlpha : VgReadTexturePixels, path, w, h, comps, false);
  if (!block) return;
  // Nearly opaque alpha is rounded up, so that small deviations do not make the whole texture
  // count as transparent: 252 becomes 255, 249 stays.
  if (comps == 2 || comps == 4)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (VgImageAlphaAt(block, w, h, comps, x, y) >= 250) VgImageSetAlpha(block, w, h, comps, x, y, 255);

  if (withAlpha) {
    const VtExceptionHandler::Entry* alphaMark = VtGlobalExceptionHandler().newestEntry();
    int aw = 0, ah = 0, acomps = 0;
    // Asks for the grey image at the colour image's size, so that pixels correspond one to one.
    unsigned char* alpha = VgReadTextureGray(alphaPath, aw, ah, acomps, false, w, h);
    if (!alpha || VtErrorAddedSince(alphaMark)) {
      VgFreeTextureImage(alpha);
      // Every entry of the failed override read becomes a warning: the
      // texture goes on without it.
      VtDowngradeErrorsSince(alphaMark);
    } else {
      if (acomps == 1 || acomps == 2) {
        for (int y = 0; y < h && y < ah; ++y)
          for (int x = 0; x < w && x < aw; ++x) {
            // The grey value becomes the alpha, with the same rounding from 250 up; an alpha
            // channel in the override image itself is ignored.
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
  // From here the texture owns the block. The paths that return earlier leave the previous pixels
  // and image path as they were.
  adoptPixels(block, w, h, comps);
  imagePath_ = VtPath(path);
  imagePath_.update(false);
  computeTransparency();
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

// The alpha path is ignored for sphere maps, and for cube maps as well.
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

// ---- Cube ----

VgTextureCube::~VgTextureCube() {
  // The base's pixels are face 0.
  for (int f = 1; f < 6; ++f) {
    VgFreeTextureImage(faces_[f]);
    faces_[f] = nullptr;
  }
  // Face 0 is handed to the base and cleared here, so release() frees it exactly once. This also
  // covers a read that stopped before pixels_ was set.
  pixels_ = faces_[0];
  faces_[0] = nullptr;
  release();
}

// The suffix goes between base name and extension: "maps/sky.png" with face 2 gives
// "maps/sky_u.png". The face must be 0 to 5.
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

// Turns face files into cube names: six neighbours sky_b.png to sky_u.png become the single name
// "sky.png", which faceFileName can split up again. Incomplete sets and files without a face
// suffix are dropped.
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
    // A group is at most six entries and ends early at the first one with another stem, another
    // extension or no face suffix.
    for (; j < count && j < i + 6; ++j) {
      VtStr d2, b2, e2;
      VtSplitPath(entries[j], &d2, &b2, &e2);
      const int face = faceOfSuffix(b2);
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
    // Goes on after the group just examined, complete or not; the other branch guarantees
    // progress.
    i = j > i ? j : i + 1;
  }
  return out;
}

void VgTextureCube::read(const VtStr& path, const VtStr&) {
  if (readSequence(path)) return;
  for (int f = 0; f < 6; ++f) {
    const VtStr face = faceFileName(path, f);
    int w = 0, h = 0, comps = 0;
    // Cube faces are stored top row first, unlike the 2-D and sphere images, which are stored
    // bottom row first.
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
  // Set only after all six faces are read. It is an alias of faces_[0], not a second block, which
  // the destructor takes into account.
  pixels_ = faces_[0];
  computeTransparency();
}

// ---- GL: the texture drawer does it ----

VgTextureDrawer* VgTextureDrawer::installed_ = nullptr;

VgTextureDrawer& VgTextureDrawer::current(const char* operation) {
  if (!installed_) {
    std::fprintf(stderr, "%s called in a program without a display\n", operation);
    std::abort();
  }
  return *installed_;
}

// Inside each class *this has its concrete type, so overload resolution picks the matching drawer
// function. A call through VgTexture arrives here by virtual dispatch first.
void VgTexture2d::upload() { VgTextureDrawer::current("VgTexture2d::upload").upload(*this); }
void VgTexture2d::bindTarget() { VgTextureDrawer::current("VgTexture2d::bindTarget").bindTarget(*this); }
void VgTexture2d::unbindTarget() {
  VgTextureDrawer::current("VgTexture2d::unbindTarget").unbindTarget(*this);
}
void VgTextureSphere::upload() { VgTextureDrawer::current("VgTextureSphere::upload").upload(*this); }
void VgTextureSphere::bindTarget() {
  VgTextureDrawer::current("VgTextureSphere::bindTarget").bindTarget(*this);
}
void VgTextureSphere::unbindTarget() {
  VgTextureDrawer::current("VgTextureSphere::unbindTarget").unbindTarget(*this);
}
void VgTextureCube::upload() { VgTextureDrawer::current("VgTextureCube::upload").upload(*this); }
void VgTextureCube::bindTarget() { VgTextureDrawer::current("VgTextureCube::bindTarget").bindTarget(*this); }
void VgTextureCube::unbindTarget() {
  VgTextureDrawer::current("VgTextureCube::unbindTarget").unbindTarget(*this);
}
