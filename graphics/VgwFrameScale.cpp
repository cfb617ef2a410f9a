/*
 * Connects the frame scale to its GL widget. create registers static callbacks with this object as
 * their data; they cast it back and forward drawing, projection and input to the scale. Before the
 * widget exists, the X accessors return null or zero, and redraw and projection requests do
 * nothing until GL is initialised.
 */
#include "graphics/VgwFrameScale.h"

#include <Xm/Xm.h>

#include "graphics/VgGL.h"
#include "widgets/VwArgList.h"

void VgwFrameScale::getSize(int* width, int* h) const {
  *width = glWidget.normal.width;
  *h = glWidget.normal.height;
}

void VgwFrameScale::updateProjection() {
  if (!isRealized()) return;
  glWidget.normal.beginDrawing();
  glWidget.normal.setupProjection();
  glWidget.normal.endDrawing();
}

void VgwFrameScale::requestRedraw() {
  if (isRealized()) glWidget.normal.requestRedraw();
}

Display* VgwFrameScale::display() { return glWidget.widget() ? XtDisplay(glWidget.widget()) : nullptr; }
::Window VgwFrameScale::window() { return glWidget.widget() ? XtWindow(glWidget.widget()) : 0; }
XtAppContext VgwFrameScale::appContext() {
  return glWidget.widget() ? XtWidgetToApplicationContext(glWidget.widget()) : nullptr;
}

void VgwFrameScale::create(Widget parent, const char* name, const VwArgList& args) {
  glWidget.normal.setDrawCallback(drawCallback, this);
  glWidget.normal.projectionCallback = projectionCallback;
  glWidget.normal.projectionData = this;
  glWidget.setInputCallback(inputCallback);
  glWidget.setClientData(this);
  glWidget.normal.backgroundColor = backgroundColor;
  glWidget.create(parent, name, args, nullptr);
  // XtVaGetValues writes through the pointer in the resource's own type, so the height must be
  // read into a Dimension before it becomes an int.
  Dimension h = 0;
  XtVaGetValues(glWidget.widget(), XmNheight, &h, nullptr);
  height = int(h);
}

void VgwFrameScale::drawCallback(VgwGLWidget*, void* data) {
  VgwFrameScale* self = static_cast<VgwFrameScale*>(data);
  self->glWidget.normal.backgroundColor = self->backgroundColor;
  self->glWidget.normal.clear();
  self->VgFrameScale::draw();
}

void VgwFrameScale::projectionCallback(VgDrawingArea*, void* data) {
  VgwFrameScale* self = static_cast<VgwFrameScale*>(data);
  if (self->last == kFrameUnset) return;
  // One unit across is one frame, centred on its number: frames 1 to 100 span 0.5 to 100.5.
  VgSetPixelProjection(self->first - 0.5f, self->last + 0.5f, -0.5f, self->height + 0.5f);
}

void VgwFrameScale::inputCallback(VgwGLWidget*, void* data, XEvent* event) {
  static_cast<VgwFrameScale*>(data)->handleEvent(event);
}
