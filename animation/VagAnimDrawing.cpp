// The animation's drawing operations: the drawing library's drawer does
// them (drawing/VagAnimDraw.cpp).
#include "animation/VagAnim.h"
#include "animation/VagDrawer.h"

// Forwards every call, with this animation as first argument, to the drawer that
// VagDrawer::current returns. The drawer is fetched anew on each call and never kept, and the
// string passed names the calling method.
void VagAnim::draw(bool pushMatrix) { VagDrawer::current("VagAnim::draw").draw(*this, pushMatrix); }

void VagAnim::drawAtFrame(bool pushMatrix, int frame) {
  VagDrawer::current("VagAnim::drawAtFrame").drawAtFrame(*this, pushMatrix, frame);
}

void VagAnim::drawContents(bool pushMatrix, bool transparentPass, bool depthOnlyPass, bool hiddenPass) {
  VagDrawer::current("VagAnim::drawContents")
      .drawContents(*this, pushMatrix, transparentPass, depthOnlyPass, hiddenPass);
}

void VagAnim::postDrawBody(VagBody* body, VagBodyDrawContext* context, bool hasChildren) {
  VagDrawer::current("VagAnim::postDrawBody").postDrawBody(*this, body, context, hasChildren);
}

void VagAnim::drawOverlays(bool pushMatrix) {
  VagDrawer::current("VagAnim::drawOverlays").drawOverlays(*this, pushMatrix);
}

// The drawer's answer goes back to the caller unchanged.
bool VagAnim::preDrawBody(VagBody* body, VagBodyDrawContext* context, VtCoordSystem* pose) {
  return VagDrawer::current("VagAnim::preDrawBody").preDrawBody(*this, body, context, pose);
}

// The recursive flag is handed on rather than applied here: walking the children is left to the
// drawer, and calling this for each child as well would repeat the work.
void VagAnim::compileDisplayLists(bool recursive) {
  VagDrawer::current("VagAnim::compileDisplayLists").compileDisplayLists(*this, recursive);
}

void VagAnim::deleteDisplayLists(bool recursive) {
  VagDrawer::current("VagAnim::deleteDisplayLists").deleteDisplayLists(*this, recursive);
}
