#pragma once
// Where the flip book gets its pictures: which frames exist, how to go to
// one and how to draw it, and the audio that goes with them; and the
// optional handler that draws the scene at fractional frames.
class VagAnim;
class VgDrawingArea;
class VtAudioSamples;

class VaguFlipBookDialog_SceneHandler {
 public:
  virtual ~VaguFlipBookDialog_SceneHandler() = default;
  virtual void setScene(VagAnim* scene, void* renderData, VgDrawingArea* area) = 0;
  virtual VagAnim* scene() = 0;
  virtual void setFrame(int frame) = 0;
  // Draws the scene as set by the last setFrame into the current context.
  virtual void render(float frameTime) = 0;
  virtual int currentFrame() = 0;
  // Frames to render between first and last, both included.
  virtual int frameCount(int first, int last) = 0;
  // -1 when none.
  virtual int nextFrame(int frame) = 0;
  virtual int previousFrame(int frame) = 0;
  virtual bool hasFrame(int frame) = 0;
  // The caller sets all three to 0 first; left alone they mean no audio.
  virtual void audioFormat(int* channels, int* sampleRate, int* bytesPerSample) = 0;
  virtual bool audioForFrame(VtAudioSamples& samples, int frame);
};

class VaguFlipBookDialog_ResampleHandler {
 public:
  virtual ~VaguFlipBookDialog_ResampleHandler() = default;
  virtual VagAnim* scene() = 0;
  // Positions the scene at a fractional scene frame.
  virtual void setTime(float t) = 0;
  virtual void render() = 0;
  // After each drawing at a time, each antialiasing pass included.
  virtual void finishTime() = 0;
  virtual bool hasTime(float t) = 0;
};

// The handler every flip book starts with: the frames of an animation tree
// (a scene in practice), the frames with motion data; no audio.
class VaguFlipBookDialog_DefaultSceneHandler : public VaguFlipBookDialog_SceneHandler {
 public:
  void setScene(VagAnim* scene, void* renderData, VgDrawingArea* area) override;
  VagAnim* scene() override { return scene_; }
  void setFrame(int frame) override;
  // Clears the area, then renders the scene (a VagScene) with the render
  // data as its view configuration (a VgGLConfig); inside the scene's
  // transparent pass the material state is ended and the area's front
  // background images are drawn.
  void render(float frameTime) override;
  int currentFrame() override;
  int frameCount(int first, int last) override;
  int nextFrame(int frame) override;
  int previousFrame(int frame) override;
  bool hasFrame(int frame) override;
  void audioFormat(int* channels, int* sampleRate, int* bytesPerSample) override;

 private:
  VagAnim* scene_ = nullptr;
  void* renderData_ = nullptr;
  VgDrawingArea* area_ = nullptr;

  static void drawBackground(class VagScene* scene, void* handler);
};
