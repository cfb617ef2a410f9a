#pragma once
// Textures: an image for OpenGL with the rules for binding it. A plain 2-D
// texture (one row high it is 1-D) with an optional grey image replacing its
// alpha, a sphere map, or a cube map of six face files; any of them can be a
// numbered sequence of frames instead, one of which is current. Textures are
// made and owned by the texture cache (VgTextureKey).
#include "toolkit/VtArray.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

class VgTexture {
 public:
  VgTexture(const VgTexture&) = delete;
  VgTexture& operator=(const VgTexture&) = delete;
  virtual ~VgTexture();

  virtual bool hasTransparency() const = 0;
  virtual void computeTransparency() = 0;
  virtual int type() const = 0;
  bool isLoaded() const { return glName_ > 0; }
  void setFrame(int frame) { currentFrame_ = frame; }
  void setIntParameter(int value) { intSetting_ = value; }
  void setFlag(bool flag) { flag_ = flag; }
  virtual bool isModified() const = 0;
  virtual void updateStamp() = 0;
  virtual VtDArray<VtStr> fileNames(const VtStr* entries, int count) const = 0;
  virtual void upload() = 0;
  virtual void bindTarget() = 0;
  virtual void unbindTarget() = 0;
  // Success and failure are told by the errors it adds to the process-wide
  // chain.
  virtual void read(const VtStr& path, const VtStr& alphaPath) = 0;

  void loadIntoGL();
  void bind();
  static void unbindAll();
  // The GL half of release, the texture drawer's (graphics/VgTextureGL.cpp,
  // where loadIntoGL, bind and unbindAll are defined as well).
  void releaseGL();
  // A numbered sequence ("%N" in the base name) read into frames; false
  // when the path names none.
  bool readSequence(const VtStr& path);

  int frame() const { return currentFrame_; }
  int intParameter() const { return intSetting_; }
  bool flag() const { return flag_; }
  unsigned glName() const { return glName_; }
  int components() const { return components_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const unsigned char* pixels() const { return pixels_; }
  const VtDArray<VgTexture*>& frames() const { return frames_; }

  VtStr name;
  int unit = 0;

 protected:
  explicit VgTexture(int kind) : kind_(kind) {}
  void release();
  // The block of pixels of the given size, padded rows; false without memory.
  bool allocatePixels(int width, int height, int components);
  // Frees the pixels held and keeps the block instead (one VgFreeTextureImage frees).
  void adoptPixels(unsigned char* block, int width, int height, int components);

  int kind_;
  int intSetting_ = 1;
  bool flag_ = false;
  unsigned glName_ = 0;
  int currentFrame_ = 0;
  int components_ = 0;
  VtDArray<VgTexture*> frames_;
  int width_ = -1;
  int height_ = -1;
  unsigned char* pixels_ = nullptr;
};

class VgTexture2d : public VgTexture {
 public:
  VgTexture2d() : VgTexture(0) {}
  ~VgTexture2d() override;
  bool hasTransparency() const override { return transparent_; }
  void computeTransparency() override;
  int type() const override { return 0; }
  bool isModified() const override;
  void updateStamp() override;
  VtDArray<VtStr> fileNames(const VtStr* entries, int count) const override;
  void upload() override;
  void bindTarget() override;
  void unbindTarget() override;
  // The GL halves of the three above, the texture drawer's.
  void uploadGL();
  void bindTargetGL();
  void unbindTargetGL();
  void read(const VtStr& path, const VtStr& alphaPath) override;

  bool allocate(int width, int height, int components) { return allocatePixels(width, height, components); }
  void clearPixels();
  const VtPath& imagePath() const { return imagePath_; }
  const VtPath& alphaPath() const { return alphaPath_; }

 private:
  unsigned target() const;
  VtPath imagePath_;
  VtPath alphaPath_;
  bool transparent_ = false;
};

class VgTextureSphere : public VgTexture {
 public:
  VgTextureSphere() : VgTexture(1) {}
  ~VgTextureSphere() override;
  bool hasTransparency() const override { return transparent_; }
  void computeTransparency() override;
  int type() const override { return 1; }
  bool isModified() const override;
  void updateStamp() override {}
  VtDArray<VtStr> fileNames(const VtStr* entries, int count) const override;
  void upload() override;
  void bindTarget() override;
  void unbindTarget() override;
  // The GL halves of the three above, the texture drawer's.
  void uploadGL();
  void bindTargetGL();
  void unbindTargetGL();
  void read(const VtStr& path, const VtStr& alphaPath) override;

  bool allocate(int width, int height, int components) { return allocatePixels(width, height, components); }

 private:
  VtPath imagePath_;
  bool transparent_ = false;
};

class VgTextureCube : public VgTexture {
 public:
  VgTextureCube() : VgTexture(2) {}
  ~VgTextureCube() override;
  bool hasTransparency() const override { return transparent_; }
  void computeTransparency() override;
  int type() const override { return 2; }
  bool isModified() const override;
  void updateStamp() override {}
  VtDArray<VtStr> fileNames(const VtStr* entries, int count) const override;
  void upload() override;
  void bindTarget() override;
  void unbindTarget() override;
  // The GL halves of the three above, the texture drawer's.
  void uploadGL();
  void bindTargetGL();
  void unbindTargetGL();
  void read(const VtStr& path, const VtStr& alphaPath) override;

  static VtStr faceFileName(const VtStr& path, int face);
  const VtDArray<VtPath>& facePaths() const { return facePaths_; }

 private:
  unsigned char* faces_[6] = {};
  bool transparent_ = false;
  VtDArray<VtPath> facePaths_;
};

// One integer mode; apply always sets GL_MODULATE.
class VgTexEnv {
 public:
  void setModulate() { mode = 1; }
  void reset() { mode = 0; }
  void apply() const;
  int mode = 0;
};

unsigned VgGenTextureName();
void VgDeleteTextureName(unsigned name);
// The texture last bound on each unit 0-4.
VgTexture* VgBoundTexture(int unit);

// Seams for tests: the proxy test of an upload size, the number of texture
// units and the cube-map extension. Null restores the real ones.
typedef bool (*VgTextureProxyFunc)(unsigned proxyTarget, int width, int height);
void VgSetTextureProxyFunc(VgTextureProxyFunc f);
typedef int (*VgTextureUnitsFunc)();
void VgSetTextureUnitsFunc(VgTextureUnitsFunc f);
typedef bool (*VgCubeMapSupportFunc)();
void VgSetCubeMapSupportFunc(VgCubeMapSupportFunc f);
bool VgCubeMapsSupported();

// The GL half of the textures, which the graphics library installs when it
// is linked (graphics/VgTextureGL.cpp): a program that never draws has none
// and reads textures all the same. Each operation calls the texture's
// member of the same name with a GL suffix.
class VgTextureDrawer {
 public:
  virtual ~VgTextureDrawer() = default;
  // The installed drawer; without one the program stops with the name of
  // the operation.
  static VgTextureDrawer& current(const char* operation);
  static VgTextureDrawer* installed() { return installed_; }
  static void install(VgTextureDrawer* drawer) { installed_ = drawer; }

  virtual void release(VgTexture& texture) = 0;
  virtual void upload(VgTexture2d& texture) = 0;
  virtual void bindTarget(VgTexture2d& texture) = 0;
  virtual void unbindTarget(VgTexture2d& texture) = 0;
  virtual void upload(VgTextureSphere& texture) = 0;
  virtual void bindTarget(VgTextureSphere& texture) = 0;
  virtual void unbindTarget(VgTextureSphere& texture) = 0;
  virtual void upload(VgTextureCube& texture) = 0;
  virtual void bindTarget(VgTextureCube& texture) = 0;
  virtual void unbindTarget(VgTextureCube& texture) = 0;
  virtual bool cubeMapsSupported() = 0;

 private:
  static VgTextureDrawer* installed_;
};
