/*
 * Finds or makes textures through one process-wide map. Building a key stamps its files' times, so
 * a key made after a file changes misses the old entry and texture reads the file again. A texture
 * enters the map only after a read that added no error; from then on removing or clearing deletes
 * it, and pointers handed out earlier are no longer valid.
 */
#include "animation/VgTextureKey.h"

#include <cstring>
#include <map>
#include <new>

#include "animation/VgTexture.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Discarded at exit without deleting the textures: GL may be gone by then.
std::map<VgTextureKey, VgTexture*>& cache() {
  static auto* entries = new std::map<VgTextureKey, VgTexture*>;
  return *entries;
}

int compareText(const VtStr& a, const VtStr& b) {
  return std::strcmp(a.isNull() ? "" : a.chars(), b.isNull() ? "" : b.chars());
}

VtPath stamped(const VtStr& path) {
  // Expanding first lets two spellings of one path, with and without a variable, give equal keys.
  VtPath p(VtStrExpandEnv(path));
  p.update(false);
  return p;
}

}  // namespace

VgTextureKey::VgTextureKey(const VtStr& path) : imagePath(stamped(path)) {}

VgTextureKey::VgTextureKey(const VtStr& path, const VtStr& alpha) : imagePath(stamped(path)) {
  if (!alpha.isNull()) alphaPath = stamped(alpha);
}

bool VgTextureKey::operator<(const VgTextureKey& o) const {
  if (const int c = compareText(imagePath.path, o.imagePath.path)) return c < 0;
  if (imagePath.modTime != o.imagePath.modTime) return imagePath.modTime < o.imagePath.modTime;
  const bool mine = !alphaPath.path.isNull(), theirs = !o.alphaPath.path.isNull();
  // A key without an alpha file sorts before one with it; when neither has one the keys are equal,
  // and the alpha times are not looked at.
  if (!mine || !theirs) return !mine && theirs;
  if (const int c = compareText(alphaPath.path, o.alphaPath.path)) return c < 0;
  return alphaPath.modTime < o.alphaPath.modTime;
}

VgTexture* VgTextureKey::texture(int type) const {
  auto found = cache().find(*this);
  // The type counts only on a miss: a hit returns the texture as it was first made.
  if (found != cache().end()) return found->second;
  VgTexture* t = nullptr;
  switch (type) {
    case 0:
      t = new (std::nothrow) VgTexture2d;
      break;
    case 1:
      t = new (std::nothrow) VgTextureSphere;
      break;
    case 2:
      if (!VgCubeMapsSupported()) {
        VtReportError("System does not support cube mapping");
        return nullptr;
      }
      t = new (std::nothrow) VgTextureCube;
      break;
    default:
      VtReportError("Not a valid texture type: %d", type);
      return nullptr;
  }
  if (!t) {
    VtReportError("Insufficient memory to load texture.");
    return nullptr;
  }
  // Judged by what this read adds: an error the caller left on the chain
  // must not fail every texture after it.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  t->read(imagePath.path, type == 0 ? alphaPath.path : VtStr());
  // A failed read is not cached, so the next call for this key tries the file again.
  if (VtErrorAddedSince(mark)) {
    delete t;
    return nullptr;
  }
  cache()[*this] = t;
  return t;
}

void VgTextureKey::clearCache() {
  for (auto& entry : cache()) delete entry.second;
  cache().clear();
}

void VgTextureKey::removeFromCache(const VgTextureKey& key) {
  auto found = cache().find(key);
  if (found == cache().end()) return;
  delete found->second;
  cache().erase(found);
}

int VgTextureKey::cacheSize() { return int(cache().size()); }
