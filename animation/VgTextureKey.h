#pragma once
// The process-wide texture cache: every texture is made through it, keyed by
// the image file and the alpha-override file with their modification times,
// so materials naming one file share one texture and a file changed on disk
// gives a new one. The cache owns its textures.
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

class VgTexture;

class VgTextureKey {
 public:
  // Environment variables in the paths are expanded; the files' current
  // times are taken (0 for a file that cannot be opened).
  explicit VgTextureKey(const VtStr& path);
  VgTextureKey(const VtStr& path, const VtStr& alphaPath);

  bool operator<(const VgTextureKey& other) const;

  // The cached texture of the key, or a new one of the type (0 2-D, 1 sphere
  // map, 2 cube map) read and cached; null with the reason on the chain.
  VgTexture* texture(int type) const;

  static void clearCache();
  static void removeFromCache(const VgTextureKey& key);
  static int cacheSize();

  VtPath imagePath;
  VtPath alphaPath;
};
