#pragma once
// The scene manipulator: a scene that turns button presses, pointer motion,
// releases and modifier keys into view navigation, body selection, marker
// rays and rubber-band selection, and tells its owner through callbacks. It
// knows nothing of X: the window-system operations are pure and the 3-D
// viewer widget implements them and delivers the input.
//
// Input vocabulary: buttons 1 and 2 keep their numbers, every other button
// is 3; state flags 0x01 button 1 held, 0x02 button 2, 0x04 button 3, 0x08
// Alt, 0x10 Control, 0x20 Shift; keys 1 right Alt, 2 left Alt, 3 right
// Control, 4 left Control, 5 right Shift, 6 left Shift, 0 any other. The
// entries take X window pixels (y down); the hooks get y bottom-up.
//
// addOverlayDrawable here is the viewer's window-pixel overlay list; it
// hides the animation's addOverlayDrawable (the see-through list), which is
// reached through a VagAnim&. VgGLConfig::viewMatrix is the configuration's
// viewing matrix.
#include <climits>

#include "graphics/VgFrameScale.h"
#include "graphics/VgGLConfig.h"
#include "scene/VagAxes.h"
#include "scene/VagScene.h"
#include "scene/VgBkgManip.h"
#include "toolkit/VtStr.h"

class VgManipHandler;

// The owner's callbacks; each is a function with its data pointer, null when
// not registered.
template <class T>
class VagSceneManipCallbacks {
 public:
  typedef bool (*RedrawFilter)(T* owner, void* data);
  typedef void (*KeyChanged)(T* owner, int pressed, void* data);
  typedef void (*MarkerPlaced)(T* owner, void* data, const VtPoint& point, bool shift);
  typedef void (*Notify)(T* owner, void* data);
  typedef void (*ModeChanged)(T* owner, void* data, bool notify);
  // The cursor values are the window position, y bottom-up.
  typedef void (*CursorHook)(T* owner, void* data, int x, int y);
  typedef void (*RectangleSelected)(T* owner, int x0, int y0, int x1, int y1, int modifiers, void* data);

  T* owner = nullptr;
  RedrawFilter redrawFilter = nullptr;
  void* redrawFilterData = nullptr;
  KeyChanged altKeyChanged = nullptr;
  void* altKeyChangedData = nullptr;
  KeyChanged ctrlKeyChanged = nullptr;
  void* ctrlKeyChangedData = nullptr;
  MarkerPlaced markerPlaced = nullptr;
  void* markerPlacedData = nullptr;
  Notify markerFailed = nullptr;
  void* markerFailedData = nullptr;
  Notify selectionChanging = nullptr;
  void* selectionChangingData = nullptr;
  Notify selectionChanged = nullptr;
  void* selectionChangedData = nullptr;
  ModeChanged modeChanged = nullptr;
  void* modeChangedData = nullptr;
  CursorHook button1PressHook = nullptr;
  void* button1PressHookData = nullptr;
  CursorHook button1ReleaseHook = nullptr;
  void* button1ReleaseHookData = nullptr;
  Notify rayStarted = nullptr;
  void* rayStartedData = nullptr;
  Notify rayCleared = nullptr;
  void* rayClearedData = nullptr;
  RectangleSelected rectangleSelected = nullptr;
  void* rectangleSelectedData = nullptr;
  // Modifier flags that, besides none, let a rubber band report.
  int rectangleModifierMask = 0;
};

// The pending marker ray, drawn as a line in the scene.
class VagSceneManip_MarkerBuilder : public VagDrawable {
 public:
  VagSceneManip_MarkerBuilder();
  // Name, attachment mode, colour, points and flags; in no list.
  VagSceneManip_MarkerBuilder(const VagSceneManip_MarkerBuilder& other);
  VagSceneManip_MarkerBuilder& operator=(const VagSceneManip_MarkerBuilder&) = delete;
  ~VagSceneManip_MarkerBuilder() override = default;

  void draw(bool pushMatrix) override;

  uint32_t colour = 0xFFFFFF;
  VtPoint rayStart = VtPoint(0, 0, 0);
  VtPoint rayEnd = VtPoint(0, 0, 0);
  bool noRay = true;
  // The press that started the ray; its release must not finish it.
  bool pressConsumed = false;
};

class VagSceneManip : public VagScene,
                      public VagSceneManipCallbacks<VagSceneManip>,
                      public virtual VgGLConfig {
 public:
  struct MouseButtonMode {
    int id = 0;
    VtStr name;
  };
  enum : int {
    kButton1Held = 0x01,
    kButton2Held = 0x02,
    kButton3Held = 0x04,
    kAlt = 0x08,
    kCtrl = 0x10,
    kShift = 0x20,
  };
  static constexpr int kUnset = INT_MIN;

  VagSceneManip();
  VagSceneManip(const VagSceneManip&) = delete;
  VagSceneManip& operator=(const VagSceneManip&) = delete;
  ~VagSceneManip() override;

  // ---- Window-system operations (the viewer) ----
  virtual void requestRedraw() = 0;
  virtual bool isPointerInside() = 0;
  virtual void getViewport(int& x0, int& x1, int& y0, int& y1) = 0;
  virtual void beginDrawing() = 0;
  virtual void endDrawing() = 0;
  virtual void updateProjection() = 0;
  virtual void addOverlayDrawable(VgDrawable* drawable) = 0;
  virtual void setMouseMode(int mode, bool notify);
  void setZUp() override;
  void setYUp() override;
  virtual void attachManipHandler() = 0;
  virtual void detachManipHandler() = 0;
  virtual VgManipHandler* manipHandler() = 0;

  // ---- Input entries ----
  virtual void buttonPress(int button, int state, int x, int y);
  virtual void pointerMotion(int state, int x, int y);
  virtual void buttonRelease(int button, int state, int x, int y);
  virtual void keyPress(int key, int state);
  virtual void keyRelease(int key, int state);

  // ---- Press hooks ----
  virtual void button1Press(int x, int y);
  virtual void ctrlButton1Press(int x, int y);
  virtual void shiftButton1Press(int x, int y);
  virtual void altButton1Press(int x, int y);
  virtual void altShiftButton1Press(int x, int y);
  virtual void recordPressPosition(int x, int y);
  virtual void button2Press(int x, int y);
  virtual void ctrlButton2Press(int x, int y);
  virtual void shiftButton2Press(int x, int y);
  virtual void altButton2Press(int x, int y);
  virtual void altButton3Press(int x, int y);
  // ---- Drag hooks ----
  virtual void button1Drag(int x, int y, int dx, int dy);
  virtual void altButton1Drag(int x, int y, int dx, int dy);
  virtual void altShiftButton1Drag(int x, int y, int dx, int dy);
  virtual void ctrlButton1Drag(int x, int y, int dx, int dy);
  virtual void shiftButton1Drag(int x, int y, int dx, int dy);
  virtual void button2Drag(int x, int y, int dx, int dy);
  virtual void altButton2Drag(int x, int y, int dx, int dy);
  virtual void altButton12Drag(int x, int y, int dx, int dy);
  virtual void altButton3Drag(int x, int y, int dx, int dy);
  // ---- Release hooks ----
  virtual void button1Release(int x, int y, int dx, int dy);
  virtual void shiftButton1Release(int x, int y, int dx, int dy);
  virtual void altButton1Release(int x, int y, int dx, int dy);
  virtual void altShiftButton1Release(int x, int y, int dx, int dy);
  virtual void ctrlButton1Release(int x, int y, int dx, int dy);
  virtual void ctrlShiftButton1Release(int x, int y, int dx, int dy);
  virtual void button1Released();
  virtual void button2Release(int x, int y, int dx, int dy);
  virtual void shiftButton2Release(int x, int y, int dx, int dy);
  virtual void ctrlButton2Release(int x, int y, int dx, int dy);
  virtual void altButton2Release(int x, int y, int dx, int dy);
  virtual void button2Released() {}
  virtual void altButton3Release(int x, int y, int dx, int dy);
  virtual void button3Released() {}
  // ---- Navigation notifications (nothing without button navigation) ----
  virtual void rotateViewStarted();
  virtual void rotateViewEnded();
  virtual void panViewStarted() {}
  virtual void panViewEnded() {}
  virtual void zoomViewStarted();
  virtual void zoomViewEnded();
  // ---- View motions (scene/VagSceneNavigation.cpp) ----
  virtual void trackView(int dx, int dy);
  virtual void tumbleView(int dx, int dy, bool horizontalOnly, bool aboutFocus);
  virtual void zoomView(int dx, int dy);

  // ---- Modes ----
  // Id -1: one more than the largest id, at least 1000.
  int addMode(const VtStr& name, int id);
  // "" for an id not in the table.
  VtStr modeName(int id) const;
  void requestRedrawIfAllowed();
  // beginDrawing, the scene's initGLContext, endDrawing.
  void prepareGLContext();

  // ---- Navigation (scene/VagSceneNavigation.cpp) ----
  void rollView(int dx, int dy, bool aboutFocus);
  void rotateViewAbout(bool aboutFocus, float dPitch, float dHeading, float dRoll);
  // The camera's position in scene coordinates; reads GL state.
  void eyePoint(VtPoint& out);
  void focusPoint(VtPoint& out) const {
    out = VtPoint(focusAxes.centre[0], focusAxes.centre[1], focusAxes.centre[2]);
  }
  void setFocusPoint(const VtPoint& p);
  void aimAtFocus();
  void focusOnBody(VagAnim* anim, VagBody* body, bool& success);
  void framePoints(const VtDArray<VtPoint>& points, bool recentre);
  void framePointsOfBodies(const VtArray<VagAnimBody_t>& pairs, bool recentre);
  int focusOnCentroid(const VtArray<VagAnimBody_t>& pairs);
  void setViewOrientation(const VtMatrix3& rotation, bool aboutFocus);
  // Presets 1 to 6; others do nothing.
  void setPresetOrientation(int preset, bool aboutFocus);
  void cameraTransform(VtCoordSystem& out) const;
  void setCameraTransform(const VtCoordSystem& pose);

  // ---- Marker rays ----
  void pixelToRay(VtPoint& nearPoint, VtPoint& farPoint, int x, int y);
  void startRay(int x, int y);
  void finishRay(int x, int y, bool shift);
  void clearRay();
  void closestPointOnRay(VtPoint& out, int x, int y, const VtPoint& rayStart, const VtPoint& rayEnd);
  // The nearest face under a pixel (modes 9 and 10); reported to nobody.
  void surfaceHit(int x, int y, bool shift);

  // ---- Face hits and rectangle selection ----
  // The scene's hit test over a window rectangle inside beginDrawing and
  // endDrawing.
  void hitTestRect(float x0, float y0, float x1, float y1, bool backfaceRemoval, bool includeHidden,
                   HitFaceCallback faceCallback, HitVertexCallback vertexCallback, void* data);
  // Through the face hits: the pickable bodies in the rectangle, nearest
  // first; the array is left as it was when nothing is hit.
  void pick(VtDArray<VagPickAnimBody>& out, bool includeHidden, float x0, float y0, float x1,
            float y1) override;
  void enableManipulation(bool on);
  void updateRubberBand(int x0, int y0, int x1, int y1);
  static void rubberBandDrag(VgBkgManip* manipulator, int x, int y, void* data);
  static void rubberBandRelease(VgBkgManip* manipulator, int x, int y, void* data);
  void selectInRect(int x0, int y0, int x1, int y1, int modifiers);
  void pickInRect(VtDArray<VagPickAnimBody>& out, int x0, int y0, int x1, int y1);

  // The shared pointer position, unset (kUnset) between drags.
  static int lastX;
  static int lastY;
  static void resetLastPosition() { lastX = lastY = kUnset; }

  VagSceneManip_MarkerBuilder markerBuilder;
  VtDArray<MouseButtonMode> modes;
  int mouseMode = 0;
  bool buttonNavigation = false;
  VtDArray<HitFaceData_t> hitFaces;
  VgRectSelectDrawable rubberBand;
  bool rubberBandInOverlay = false;
  int rubberBandPressX = -1, rubberBandPressY = -1;
  VgBkgManip backgroundManipulator;
  VagRotationAxes focusAxes;
  bool modeActionsEnabled = true;
  bool button1Down = false;
  bool button2Down = false;
  bool button3Down = false;

 private:
  void toBottomUp(int& y);
  void deltas(int x, int y, int& dx, int& dy) const;
  static void storePosition(int x, int y);
  bool focusShown() const { return !focusAxes.hidden; }
  void showFocus() { focusAxes.hidden = false; }
  void hideFocus() { focusAxes.hidden = true; }
  void markerRayRelease(int x, int y, bool shift);
  void pressHook(int x, int y);
  void releaseHook(int x, int y);
  // Scene point to window pixels with the view's current projection; false
  // when w is 0.
  // Whether a background drag with the press's modifiers may act.
  bool rubberBandAdmitted(int modifiers) const;
  static void collectFace(const HitFaceData_t& hit, void* data);
  bool projectWithViewport(const VtPoint& eye, const VtCoordSystem& projection, int width, int height,
                           VtPoint& out) const;
  bool bodyCentreInScene(VagAnim* anim, VagBody* body, VtPoint& out) const;
};
