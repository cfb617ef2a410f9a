/*
 * Filters out null and hidden drawables, then draws the rest between a begin and an end step that
 * save and restore both matrix stacks. The drawer carries the push counts from one step to the
 * other, so the two must be paired on the same drawer.
 */
#include "graphics/VgDrawable.h"

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGL.h"
#include "toolkit/math/VtCoordSystem.h"

void OverlayDrawer::drawOverlays() {
  if (!drawables) return;
  const int n = drawables->count();
  int i = 0;
  // Every drawable but the last gets true: three of them receive true, true, false.
  for (VtDLListReadCursor c(*drawables); !c.atEnd(); c.next(), ++i)
    static_cast<VgDrawable*>(c.data())->draw(i < n - 1);
}

void VgBeginOverlayPass(OverlayDrawer& drawer, VgDrawingArea* area) {
  VgDisableDepthTest();
  VgMatrixMode(VG_PROJECTION);
  drawer.projectionCount = uint16_t(VgPushMatrix());
  VgSetPixelProjection(-0.5f, (area->width - 1) + 0.5f, -0.5f, (area->height - 1) + 0.5f);
  // VgEndOverlayPass pops this count in modelview mode, so the push must happen in that mode too.
  drawer.modelviewCount = uint16_t(VgPushMatrix());
  VgLoadMatrix(VtCoordSystem::identity.data());
}

void VgEndOverlayPass(OverlayDrawer& drawer) {
  VgMatrixMode(VG_PROJECTION);
  VgPopMatrix(drawer.projectionCount);
  VgMatrixMode(VG_MODELVIEW);
  VgPopMatrix(drawer.modelviewCount);
  VgEnableDepthTest();
}

void VgDrawOverlays(VgDrawingArea* area, const VtDoubleLinkedList& drawables) {
  VtDoubleLinkedList visible;
  for (VtDLListReadCursor c(drawables); !c.atEnd(); c.next()) {
    VgDrawable* d = static_cast<VgDrawable*>(c.data());
    if (d && !d->hidden) visible.append(d);
  }
  if (visible.count() == 0) return;
  OverlayDrawer drawer(&visible);
  VgBeginOverlayPass(drawer, area);
  drawer.drawOverlays();
  VgEndOverlayPass(drawer);
}
