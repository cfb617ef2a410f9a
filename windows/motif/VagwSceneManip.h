#pragma once
// The Motif widget in which a 3-D scene is shown and handled with the mouse:
// a GL drawing area joined to a scene manipulator. It routes the drawing
// area's X input to the manipulator, answers the manipulator's window-system
// questions (redraws, viewport, GL context, projection, overlays, the
// manipulator handler), offers a popup of view modes and shows a cursor
// while the view is dragged. Both bases hold VgGLConfig as a virtual base,
// so the projection and the view maths read one configuration.
#include <X11/Intrinsic.h>

#include "graphics/VgwGLXWidget.h"
#include "graphics/VgwManipHandler.h"
#include "scene/VagSceneManip.h"
#include "toolkit/VtStr.h"

class VwArgList;

class VagwSceneManip : public VgwGLXWidget, public VagSceneManip {
 public:
  typedef void (*Hook)(VagwSceneManip* viewer, void* data);
  // The X cursor-font glyph that stands for the inherited cursor.
  static constexpr int kNoCursor = 155;

  VagwSceneManip();
  VagwSceneManip(const VagwSceneManip&) = delete;
  VagwSceneManip& operator=(const VagwSceneManip&) = delete;
  ~VagwSceneManip() override;

  // sharedContextSlot: a context the new one shares display lists with, or
  // an empty slot the new context is stored into; null for no sharing. The
  // popup is built only while Alt-button navigation is off.
  void create(Widget parent, const VtStr& name, const VwArgList& args, GLXContext* sharedContextSlot,
              bool withPopup);
  void create(Widget parent, const VtStr& name);
  void create(Widget parent, const VtStr& name, GLXContext* sharedContextSlot, bool withPopup);

  void applyCursor();
  void setCursor(int glyph);
  void resetCursor();
  // The glyph now on the drawing area (kNoCursor for the inherited one).
  int shownCursor() const { return shownCursor_; }

  virtual void pointerEnteredHook(XEvent*) {}
  virtual void pointerLeftHook(XEvent*) {}

  // ---- GL widget ----
  void draw() override;
  using VagAnim::draw;
  void resized() override;
  void initGL() override;
  void input(XEvent* event) override;
  void pointerEntered(XEvent* event) override;
  void pointerLeft(XEvent* event) override;

  // ---- Scene and scene manipulator ----
  void renderScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) override;
  bool usesOrthographicView() const override { return orthoMode != 0; }
  void requestRedraw() override;
  bool isPointerInside() override { return glWidget.pointerInside; }
  void getViewport(int& xMin, int& xMax, int& yMin, int& yMax) override;
  void beginDrawing() override;
  void endDrawing() override;
  void updateProjection() override;
  void addOverlayDrawable(VgDrawable* drawable) override;
  void attachManipHandler() override;
  void detachManipHandler() override;
  VgManipHandler* manipHandler() override { return &manipHandler_; }
  void rotateViewStarted() override;
  void rotateViewEnded() override;
  void panViewStarted() override;
  void panViewEnded() override;
  void zoomViewStarted() override;
  void zoomViewEnded() override;

  Widget popupMenu = nullptr;
  Hook initGLHook = nullptr;
  void* initGLHookData = nullptr;
  Hook resizeHook = nullptr;
  void* resizeHookData = nullptr;
  int cursorShape = kNoCursor;

 private:
  void buildPopup();
  void crossing(XEvent* event, int pressed);
  static void postPopup(Widget w, XtPointer client, XEvent* event, Boolean* cont);
  static void popupUnmapped(Widget w, XtPointer client, XtPointer call);
  static void endMaterialAndDrawFront(VagScene* scene, void* data);
  void showDragCursor(int glyph);

  VgwManipHandler manipHandler_;
  int shownCursor_ = kNoCursor;
};
