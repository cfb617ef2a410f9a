/*
 * Feeds a GL widget's X events to a manipulator: presses and releases of the chosen button act at
 * once, while motion is saved and handled by an Xt work procedure when the application is idle.
 */
#include "graphics/VgwManipHandler.h"

#include "graphics/VgwGLWidget.h"

VgwManipHandler::~VgwManipHandler() {
  if (pending_ && work_) XtRemoveWorkProc(work_);
  pending_ = false;
}

void VgwManipHandler::requestRedraw() {
  if (widget_) widget_->normal.requestRedraw();
}

void VgwManipHandler::attach(VgwGLWidget* widget) {
  widget_ = widget;
  if (widget_) widget_->addInputHandler(inputHandler, this);
}

void VgwManipHandler::inputHandler(VgwGLWidget*, void* data, XEvent* event) {
  static_cast<VgwManipHandler*>(data)->handleEvent(event);
}

void VgwManipHandler::handleEvent(XEvent* event) {
  if (!widget_ || !event) return;
  const int height = widget_->normal.height;
  switch (event->type) {
    case ButtonPress:
      if (int(event->xbutton.button) != button_) return;
      widget_->normal.beginDrawing();
      // X counts y from the top, so it is flipped: at height 200, y 30 becomes 170.
      buttonPress(event->xbutton.x, height - event->xbutton.y, VgwEventStateFlags(event->xbutton.state));
      widget_->normal.endDrawing();
      return;
    case ButtonRelease:
      if (int(event->xbutton.button) != button_) return;
      buttonRelease();
      return;
    case KeyPress:
      buttonRelease();
      return;
    case MotionNotify:
      // Copied because the work procedure runs later; newer motion overwrites it, so the drag goes
      // straight to the latest position.
      lastMotion_ = event->xmotion;
      if (!pending_ && widget_->widget()) {
        work_ = XtAppAddWorkProc(XtWidgetToApplicationContext(widget_->widget()), workProc, this);
        pending_ = true;
      }
      return;
    default:
      return;
  }
}

Boolean VgwManipHandler::workProc(XtPointer client) {
  VgwManipHandler* self = static_cast<VgwManipHandler*>(client);
  self->pending_ = false;
  self->work_ = 0;
  if (self->widget_) self->drag(self->lastMotion_.x, self->widget_->normal.height - self->lastMotion_.y);
  // True tells Xt to drop the procedure, which matches the cleared work_ id.
  return True;
}
