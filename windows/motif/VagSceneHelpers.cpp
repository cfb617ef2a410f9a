/*
 * Passes render settings on to an animation, prints an animation tree, and turns a window pixel
 * into a ray through the scene. The material build and the ray query are each bracketed by
 * beginDrawing and endDrawing on the view they belong to.
 */
#include "windows/motif/VagSceneHelpers.h"

#include <iostream>

#include "animation/VagAnim.h"
#include "animation/VagMaterial.h"
#include "graphics/VgDrawingArea.h"
#include "graphics/VguRenderDialog.h"
#include "model/VaMaterial.h"
#include "scene/VagSceneManip.h"
#include "toolkit/VtColor.h"

void VgRenderSettings::applyTo(VagAnim& animation, VagMaterial& overrideMaterial, VgDrawingArea& view) const {
  // Style 0 is the one style that gets smooth shading; any other value turns flat shading on.
  const bool flat = style != 0;
  animation.setRenderStyle(style, true);
  animation.setFlatShading(flat ? 1 : 0, true);
  animation.setWireFrame(wireFraming, true);
  animation.setFlexiblePolygons(flexiblePolygons, true);
  animation.setFlexibleNormals(false, true);
  animation.setBackfaceRemoval(backfaceRemoval, true);
  animation.clearBodyDrawOptions(true);
  if (!overrideColorOn) {
    // Null takes away an override set by an earlier call; the material passed in is then left as
    // it was.
    animation.setOverrideMaterial(nullptr, true);
    return;
  }
  float red = 0, green = 0, blue = 0;
  VtUnpackColor(&red, &green, &blue, overrideColor);
  // The colour has to be set before build, and the animation gets the material only once it is
  // built.
  overrideMaterial.setAttribute(VaMatDiffuseAttr(red, green, blue));
  view.beginDrawing();
  overrideMaterial.build();
  view.endDrawing();
  animation.setOverrideMaterial(&overrideMaterial, true);
}

void VagPrintAnimTree(VagAnim& animation, int depth) {
  for (int i = 0; i < depth; ++i) std::cerr << "  ";
  std::cerr << static_cast<const void*>(animation.motion()) << " frame " << animation.frame() << "\n";
  // Depth-first, each child one level deeper than its parent; empty child slots are skipped.
  for (VagAnim* child : animation.children)
    if (child) VagPrintAnimTree(*child, depth + 1);
}

Ray VagPixelToRay(VagSceneManip& scene, int x, int y) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  scene.getViewport(x0, x1, y0, y1);
  const int w = x1 - x0, h = y1 - y0;
  // In a viewport from 0 to 100, x = 0 gives -1, 50 gives 0 and 100 gives +1. A zero span gives 0
  // instead of a division by zero.
  const float ndcX = w != 0 ? 2.0f * float(x - x0) / float(w) - 1.0f : 0.0f;
  // Window y grows downwards and the scene's upwards, hence the flip: with y0 = 0 and h = 100, y =
  // 0 gives +1 and y = 100 gives -1.
  const float ndcY = h != 0 ? 2.0f * float(h - y - y0) / float(h) - 1.0f : 0.0f;
  VtPoint nearPoint, farPoint;
  scene.beginDrawing();
  scene.screenRay(nearPoint, farPoint, ndcX, ndcY);
  scene.endDrawing();
  Ray ray;
  ray.pos = nearPoint;
  // The full span between the planes: pos + dir is the far point.
  ray.dir = farPoint - nearPoint;
  return ray;
}
