/*
 * Pushes a set of render settings onto an animation, building an override material when a colour
 * override is on, and prints an animation tree for inspection.
 */
#include "windows/VagSceneHelpers.h"

#include <iostream>

#include "drawing/VagAnim.h"
#include "drawing/VagMaterial.h"
#include "graphics/VgDrawingArea.h"
#include "graphics/VguRenderDialog.h"
#include "model/VaMaterial.h"
#include "toolkit/VtColor.h"

void VgRenderSettings::applyTo(VagAnim& animation, VagMaterial& overrideMaterial, VgDrawingArea& view) const {
  const bool flat = style != 0;
  animation.setRenderStyle(style, true);
  animation.setFlatShading(flat ? 1 : 0, true);
  animation.setWireFrame(wireFraming, true);
  animation.setFlexiblePolygons(flexiblePolygons, true);
  animation.setFlexibleNormals(false, true);
  animation.setBackfaceRemoval(backfaceRemoval, true);
  animation.clearBodyDrawOptions(true);
  // Without an override the material is neither changed nor built, and the view's drawing context
  // is not touched.
  if (!overrideColorOn) {
    animation.setOverrideMaterial(nullptr, true);
    return;
  }
  float red = 0, green = 0, blue = 0;
  VtUnpackColor(&red, &green, &blue, overrideColor);
  overrideMaterial.setAttribute(VaMatDiffuseAttr(red, green, blue));
  // The build comes after the diffuse attribute is set, so that it uses the new colour, and inside
  // the begin and end pair, so that the view's context is current.
  view.beginDrawing();
  overrideMaterial.build();
  view.endDrawing();
  animation.setOverrideMaterial(&overrideMaterial, true);
}

void VagPrintAnimTree(VagAnim& animation, int depth) {
  for (int i = 0; i < depth; ++i) std::cerr << "  ";
  std::cerr << static_cast<const void*>(animation.motion()) << " frame " << animation.frame() << "\n";
  // Null children are skipped; children of an animation at depth 1 print behind four blanks.
  for (VagAnim* child : animation.children)
    if (child) VagPrintAnimTree(*child, depth + 1);
}
