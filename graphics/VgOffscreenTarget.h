#pragma once
// A colour texture with depth and stencil to draw into in place of the
// window, for a pass that is drawn first and then laid over the view
// through a mapping of its own. Its GL objects belong to the context that
// was current when it first began; another context uses a target of its own.

class VgOffscreenTarget {
 public:
  VgOffscreenTarget() = default;
  VgOffscreenTarget(const VgOffscreenTarget&) = delete;
  VgOffscreenTarget& operator=(const VgOffscreenTarget&) = delete;
  // Releases the objects when their context is current; otherwise they go
  // with their context.
  ~VgOffscreenTarget();

  // Whether the current context may use this target: nothing made yet, or
  // made in it.
  bool usableHere() const;
  // Draws into a width x height target from here on (made or resized as
  // needed), the viewport all of it, cleared to transparent black with depth
  // and stencil. False, drawing as before, when the GL has no framebuffer
  // objects, the size is beyond it or another context made the target.
  bool begin(int width, int height);
  // Back to the framebuffer and the viewport bound before begin.
  void end();
  // The colour texture of the last pass.
  unsigned texture() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The largest side the GL takes, 0 without framebuffer objects.
  static int largestSide();

 private:
  void release();

  void* context_ = nullptr;
  unsigned framebuffer_ = 0, texture_ = 0, depthStencil_ = 0;
  int width_ = 0, height_ = 0;
  int keptFramebuffer_ = 0;
  int keptViewport_[4] = {0, 0, 0, 0};
};
