// Opens a Motif shell with a form, a push button and a GLw drawing area on a
// private display, clears the GL area to a known colour and reads it back.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <X11/Intrinsic.h>
#include <X11/Shell.h>

#include "graphics/GLwMotif.h"
#include "testsupport/XvfbDisplay.h"

namespace {

struct Drawn {
  bool ready = false;
  GLXContext context = nullptr;
  unsigned char pixel[4] = {0, 0, 0, 0};
};

void onGinit(Widget w, XtPointer client, XtPointer) {
  auto* d = static_cast<Drawn*>(client);
  XVisualInfo* vi = nullptr;
  XtVaGetValues(w, GLwNvisualInfo, &vi, nullptr);
  d->context = glXCreateContext(XtDisplay(w), vi, nullptr, True);
  d->ready = d->context != nullptr;
}

void drawAndRead(Widget w, Drawn& d) {
  GLwDrawingAreaMakeCurrent(w, d.context);
  glViewport(0, 0, 64, 64);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  glReadBuffer(GL_BACK);
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, d.pixel);
  GLwDrawingAreaSwapBuffers(w);
}

}  // namespace

TEST(GlSmoke, MotifShellWithGlAreaClearsToKnownColour) {
  pvtest::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";

  XtToolkitInitialize();
  XtAppContext app = XtCreateApplicationContext();
  int argc = 1;
  char name[] = "pvsmoke";
  char* argv[] = {name, nullptr};
  Display* dpy = XtOpenDisplay(app, display.name().c_str(), "pvsmoke", "PvSmoke", nullptr, 0, &argc, argv);
  ASSERT_NE(dpy, nullptr);

  Widget shell = XtVaAppCreateShell("pvsmoke", "PvSmoke", applicationShellWidgetClass, dpy, XmNwidth, 200,
                                    XmNheight, 150, nullptr);
  Widget form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
  Widget button = XmCreatePushButton(form, const_cast<char*>("button"), nullptr, 0);
  XtVaSetValues(button, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
  XtManageChild(button);

  Drawn drawn;
  Widget gl = XtVaCreateManagedWidget("gl", glwMDrawingAreaWidgetClass, form, GLwNrgba, True, GLwNdoublebuffer, True,
                                      GLwNdepthSize, 16, XmNwidth, 64, XmNheight, 64, XmNtopAttachment,
                                      XmATTACH_WIDGET, XmNtopWidget, button, XmNleftAttachment, XmATTACH_FORM, nullptr);
  ASSERT_NE(gl, nullptr);
  XtAddCallback(gl, GLwNginitCallback, onGinit, &drawn);
  XtManageChild(form);
  XtRealizeWidget(shell);

  for (int i = 0; i < 200 && !drawn.ready; ++i) {
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    if (!drawn.ready) XSync(dpy, False);
  }
  ASSERT_TRUE(drawn.ready) << "GL area never initialised";
  drawAndRead(gl, drawn);

  EXPECT_EQ(drawn.pixel[0], 0);
  EXPECT_EQ(drawn.pixel[1], 255);
  EXPECT_EQ(drawn.pixel[2], 0);

  glXMakeCurrent(dpy, None, nullptr);
  glXDestroyContext(dpy, drawn.context);
  XtDestroyWidget(shell);
  // The display stays open until the process ends: closing it unloads the
  // GL driver, and what the driver keeps could no longer be named (and so
  // not told from a leak of ours).
}
