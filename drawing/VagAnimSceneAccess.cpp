// What the scene, the flip book and the controller ask of an animation
// beyond its own operations.
#include <GL/gl.h>

#include "drawing/VagAnim.h"
#include "drawing/VagMaterial.h"

void VagAnim::copyModelFrom(const VagAnim& other) {
  setModel(other.graphicModel());
  setBodyScalings(other.bodyScalings());
  setMapping(other.mapping());
  setMotion(other.motion());
  setTransform(other.transform);
}

void VagAnim::compileAllDisplayLists() { compileDisplayLists(true); }

void VagAnim::initGLContext() {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  compileAllDisplayLists();
}

void VagAnim::releaseGLContext() {
  VagMaterial::endCurrent();
  deleteDisplayLists(true);
}
