/*
 * Answers the flip book's frame questions from an animation tree and draws that tree through the
 * scene's own render call. setScene supplies the tree, view data and area; until then the answers
 * are -1, 0 or false and nothing is drawn. setFrame has to position the tree before render.
 */
#include "windows/motif/VaguFlipBookSceneHandler.h"

#include "animation/VagAnim.h"
#include "animation/VagMaterial.h"
#include "graphics/VgDrawingArea.h"
#include "graphics/VgGLConfig.h"
#include "scene/VagScene.h"

// A default answer of no audio, so a handler without sound need not override it.
bool VaguFlipBookDialog_SceneHandler::audioForFrame(VtAudioSamples&, int) { return false; }

void VaguFlipBookDialog_DefaultSceneHandler::setScene(VagAnim* scene, void* renderData, VgDrawingArea* area) {
  scene_ = scene;
  renderData_ = renderData;
  area_ = area;
}

void VaguFlipBookDialog_DefaultSceneHandler::setFrame(int frame) {
  if (scene_) scene_->setFrame(frame);
}

void VaguFlipBookDialog_DefaultSceneHandler::render(float) {
  if (area_) area_->clear();
  // A tree that is not a VagScene leaves the area cleared and draws nothing more.
  VagScene* scene = dynamic_cast<VagScene*>(scene_);
  // This cast is unchecked: the pointer given to setScene must really be a VgGLConfig.
  VgGLConfig* view = static_cast<VgGLConfig*>(renderData_);
  if (scene && view) scene->render(*view, drawBackground, this);
}

void VaguFlipBookDialog_DefaultSceneHandler::drawBackground(VagScene*, void* handler) {
  VagMaterial::endCurrent();
  // The handler is the `this` that render passed along with the callback.
  auto* h = static_cast<VaguFlipBookDialog_DefaultSceneHandler*>(handler);
  if (h->area_) h->area_->drawBackgroundImages(true);
}

int VaguFlipBookDialog_DefaultSceneHandler::currentFrame() { return scene_ ? scene_->frame() : -1; }

int VaguFlipBookDialog_DefaultSceneHandler::frameCount(int first, int last) {
  return scene_ ? scene_->countFramesWithData(first, last) : 0;
}

int VaguFlipBookDialog_DefaultSceneHandler::nextFrame(int frame) {
  return scene_ ? scene_->stepFrame(frame, 1) : -1;
}

int VaguFlipBookDialog_DefaultSceneHandler::previousFrame(int frame) {
  return scene_ ? scene_->previousFrameWithData(frame) : -1;
}

bool VaguFlipBookDialog_DefaultSceneHandler::hasFrame(int frame) {
  return scene_ && scene_->hasFrameWithDataAt(frame);
}

void VaguFlipBookDialog_DefaultSceneHandler::audioFormat(int* channels, int* sampleRate,
                                                         int* bytesPerSample) {
  *channels = 0;
  *sampleRate = 0;
  *bytesPerSample = 0;
}
