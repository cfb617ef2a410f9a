#pragma once
// Frame sources: a current frame's pixels (the pixel-buffer layout of
// VgPixelImage.h), its size, and for seekable sources the frame range and
// the current frame. No decoder headers here: holders of a movie only need
// these declarations.
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VtAudioSamples;

class VgVideoObject {
 public:
  virtual ~VgVideoObject() = 0;
  // The current frame's pixels, owned by the source; valid until the next
  // call or the source's end. Null when no frame could be had.
  virtual uint32_t* image() = 0;
  virtual int width() = 0;
  virtual int height() = 0;
  virtual int reserved1() = 0;
  virtual int reserved2() = 0;
};

inline VgVideoObject::~VgVideoObject() {}

class VgSeekableVideo : public VgVideoObject {
 public:
  ~VgSeekableVideo() override = default;
  virtual int frameCount() = 0;
  // 1-based, inclusive.
  virtual void frameRange(int& first, int& last) = 0;
  virtual void playRange(int& first, int& last) { frameRange(first, last); }
  virtual void fileNames(VtDArray<VtStr>& names) = 0;
  // True when the 1-based frame differs from the current one.
  virtual bool setFrame(int frame) = 0;
  virtual VtAudioSamples* audioSamples() { return nullptr; }
};
