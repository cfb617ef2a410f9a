#pragma once
// The scene: the root animation of every 3-D view. The animations a view
// shows are its child animations; on top of the animation it owns a floor
// and world axes, uses a light array (the program-wide one unless told
// otherwise), keeps the operator's body selection over all its animations
// and draws and picks itself.
//
// The selection is kept twice: each animation marks its own bodies (the
// selected flag with its serial, and the `current` flag for the primary
// body), and the scene lists the pairs in selection order with the primary
// pair beside them. Every operation keeps both in step, except
// forgetSelection, which leaves the animations' marks.
//
// Names of the animation operations this class calls: the notification of
// an animation leaving the tree is VagAnim::treeChanged (overridden here,
// not forwarded); hiding one body with the recount is hideBodyAndUpdate;
// "hide all but one" is hideAllBodiesBut; the per-body axes switch is
// setShowAxesAll; a body's origin now is currentBodyOrigin; an animation's
// local matrix at a frame is toParentTransformAtFrame; the primary mark is
// the record's `current` flag (setCurrentBody, clearCurrentBody).
// VagScene::selectBody (animation, id, mode) hides VagAnim::selectBody (id):
// the latter is called through an animation pointer.
#include <map>
#include <set>

#include "animation/VagAnim.h"
#include "scene/VagAxes.h"
#include "scene/VagFloor.h"
#include "scene/VagPickContext.h"
#include "scene/VagSceneLights.h"
#include "scene/VagShadowVolumeRenderer.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VgGLConfig;
class VagScene;

// Called once inside the transparent pass of a frame.
typedef void (*VagSceneDrawCallback)(VagScene* scene, void* data);
// Called at the start of render with render's draw callback and its data.
typedef void (*VagScenePreRenderCallback)(VagScene* scene, void* data, VagSceneDrawCallback draw,
                                          void* drawData);
// Its result is render's result.
typedef long (*VagScenePostRenderCallback)(VagScene* scene, void* data);
// Whether a body may be selected or picked.
typedef bool (*VagSceneBodyFilter)(VagScene* scene, VagAnim* anim, int bodyId, void* data);

class Vag_BodyElement;
class VagVertex;

// What the screen-rectangle hit test passes down the tree and per body.
struct HitTestParams_t;
struct HitClip_t;

// A selection put aside: per animation the bodies selected in it, both
// ordered by address.
typedef std::map<VagAnim*, std::set<VagBody*>> VagSceneSelectionMap;

class VagScene : public VagAnim {
 public:
  // One face under the rectangle: normal and point in body coordinates,
  // depth the device z of the point (-2 unset), the clipped polygon in
  // device coordinates (null for a box face, valid during the callback).
  struct HitFaceData_t {
    VagAnim* anim = nullptr;
    VagBody* body = nullptr;
    Vag_BodyElement* element = nullptr;
    int elementIndex = -1;
    float normal[3] = {0, 0, 0};
    float point[3] = {0, 0, 0};
    float depth = -2;
    const VtArray<VtPoint>* polygon = nullptr;
  };
  struct HitVertexData_t {
    VagAnim* anim = nullptr;
    VagBody* body = nullptr;
    VagVertex* vertex = nullptr;
    float depth = 0;
  };
  typedef void (*HitFaceCallback)(const HitFaceData_t& hit, void* context);
  typedef void (*HitVertexCallback)(const HitVertexData_t& hit, void* context);

  VagScene();
  // Shares the other's child animations (each then has this scene as its
  // parent) and takes its selection pairs without a primary; the floor and
  // axes are new ones with the other's settings. Lights untouched.
  VagScene(const VagScene& other);
  // Appends the other's child animations after this scene's own.
  VagScene& operator=(const VagScene& other);
  ~VagScene() override;

  // ---- Virtual operations ----
  // An animation left the tree: it and its descendants leave the selection.
  void treeChanged(VagAnim* changed) override;
  // The pickable bodies drawn inside the window rectangle, nearest first.
  virtual void pick(VtDArray<VagPickAnimBody>& out, bool includeHidden, float x0, float y0, float x1,
                    float y1);
  virtual void renderScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) = 0;
  virtual bool usesOrthographicView() const { return false; }

  // ---- Rendering (scene/VagSceneRender.cpp) ----
  // The pre-render callback, the pick list reset to 250 entries,
  // renderScene, the current material ended; the post-render callback's
  // result, 0 without one.
  long render(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData);
  // The multi-pass frame; drawCallback is called once in the transparent
  // pass.
  void drawScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData);
  // Switching shadows on builds every body's shadow data, off frees it.
  void setShadowMode(int mode);
  void setShadows(bool on) { setShadowMode(on ? 1 : 0); }

  // The step shared by copy and assignment.
  void copyContentsFrom(const VagScene& other);

  // ---- View geometry ----
  // Axis indexes of the view (0 x, 1 y, 2 z), from the floor.
  int rightAxis() const { return floor.rightAxis; }
  int upAxis() const { return floor.upAxis; }
  int forwardAxis() const { return floor.forwardAxis; }
  // Scene transform x GL model-view x GL projection: scene coordinates to
  // clip coordinates. Reads GL state.
  void sceneToClipMatrix(VtCoordSystem& out) const;
  void clipToSceneMatrix(VtCoordSystem& out) const;
  // The scene points at device depth -1 and +1 under device x, y.
  void screenRay(VtPoint& nearPoint, VtPoint& farPoint, float x, float y) const;
  // The point times the matrix divided by w; (0, 0, -2) when w is not
  // greater than 0. Returns w.
  static float projectPoint(VtPoint& out, const VtPoint& point, const VtCoordSystem& matrix);
  void viewTranslation(float& r, float& u, float& f) const;
  void setViewTranslation(float r, float u, float f);
  void viewAngles(float& r, float& u, float& f) const;
  void setViewAngles(float r, float u, float f);
  void setYUp();
  void setZUp();
  void centreOnPoint(const VtPoint& p);
  // False (point kept) when the animation plays a motion without a frame at
  // its current frame.
  bool bodyOriginInScene(VagAnim* anim, VagBody* body, VtPoint& out) const;
  static void rootTransformAt(VtCoordSystem& out, const VagAnim* anim, int frame);
  static void rootTransform(VtCoordSystem& out, const VagAnim* anim);

  // ---- Frames with data over the whole tree (scene/VagSceneFrames.cpp) ----
  // The animation's virtual firstFrame and lastFrame answer for the
  // animation alone; a scene answers for its tree. The range finder's tree
  // searches do not call them, so they give a scene the answers of a plain
  // root animation holding the same children.
  int firstFrame() const override;
  int lastFrame() const override;
  void goToFirstFrame();
  void goToLastFrame();
  bool isAtFirstFrame() const;
  bool isAtLastFrame() const;
  // -1 for none; with skipFramesWithoutData false one frame number on from
  // the current frame.
  int nextFrame(int frame) const;
  int nextFrame() const { return nextFrame(this->frame()); }
  int previousFrame(int frame) const;
  int previousFrame() const { return previousFrame(this->frame()); }
  void goToNextFrame();
  void goToPreviousFrame();
  // The scene frame at which the animation below the scene shows frame g.
  void showAnimationFrame(const VagAnim* anim, int frame);
  // Frame g of the animation falls to 0 or below on its way up.
  bool frameBeforeStart(const VagAnim* anim, int frame) const;

  // ---- Body visibility over the selection ----
  // Per selected body, through the animation's segment operations: the
  // scene's hideWithDescendants, hideTopLevelTree and hideToRoot are
  // hideBodyAndDescendants, hideSegment and hideBodyAndAncestors.
  void hideSelected();
  void unhideSelected();
  void hideSelectedWithDescendants();
  void hideSelectedTrees();
  void hideSelectedToRoot();
  void unhideSelectedWithDescendants();
  void unhideSelectedTrees();
  // Without a primary body (a copied scene has pairs but none) nothing.
  void hideAllButLastSelected();
  void hideAllBodiesOf(VagAnim* anim, bool withChildren);
  void unhideAllBodiesOf(VagAnim* anim, bool withChildren);
  // Only for direct child animations.
  void hideBodyOfChild(VagAnim* anim, int bodyId);
  void unhideBodyOfChild(VagAnim* anim, int bodyId);
  void unhideAllChildren();

  // The frame check of each direct child's motion; it passes every frame.
  bool checkMotions();

  // ---- Axes ----
  void hideBodyAxes();
  void showBodyAxes();
  void hideAllAxes();
  void showAllAxes();

  // ---- Selection ----
  bool hasSelection() const { return selection.count() > 0; }
  VagBody* selectedBody() const { return primaryBody; }
  VagAnim* selectedAnim() const { return primaryAnim; }
  VagBody* selectedBody() { return primaryBody; }
  VagAnim* selectedAnim() { return primaryAnim; }
  bool hasPrimaryAnim() const { return primaryAnim != nullptr; }
  void clearSelection();
  void forgetSelection();
  void addToSelection(VagAnim* anim, VagBody* body);
  void removeFromSelection(VagAnim* anim, VagBody* body);
  void removeAnimationFromSelection(VagAnim* anim);
  // Mode 0 replaces the selection, 1 toggles the body, 2 extends it along
  // the body tree from the primary body. An id the animation's model does
  // not hold, or an animation without a model, changes nothing.
  void selectBody(VagAnim* anim, int bodyId, int mode);
  void animationRemoved(VagAnim* anim);
  void copySelection(VtDArray<VagAnimBody_t>& out) const;
  void selectionByAnimation(VagSceneSelectionMap& out) const;
  void selectBodySet(const VagSceneSelectionMap& set, VagAnim* lastAnim, VagBody* lastBody);
  // Whether the body filter lets the body be selected or picked.
  bool bodyAllowed(VagAnim* anim, int bodyId);

  // ---- Click selection ----
  // The body a click at (x, y) selects: the hit after the primary body, the
  // nearest one without it (or when reset); both null without a hit.
  void pickAt(VagAnim*& anim, VagBody*& body, bool reset, float x, float y);
  // Mode 1 toggles the nearest allowed hit; other modes select with the
  // cycling of repeated clicks, a click on nothing clearing the selection.
  void selectAt(int mode, void* event, float x, float y);

  // ---- Screen-rectangle hit test (scene/VagSceneHitTest.cpp) ----
  // The rectangle in pixels of the viewport; the scene's tree with the GL
  // model-view and projection, pickable animations only, hidden bodies only
  // with includeHidden and showHiddenBodies.
  void hitTestPixels(int vx0, int vx1, int vy0, int vy1, float x0, float y0, float x1, float y1, bool cull,
                     bool includeHidden, HitFaceCallback faceCallback, HitVertexCallback vertexCallback,
                     void* context);
  // Headless: the animation's tree under a matrix to clip space, the
  // rectangle in device coordinates.
  static void hitTestAnimation(VagAnim* anim, bool pickableOnly, bool cull, bool includeHidden,
                               const VtCoordSystem& matrix, HitFaceCallback faceCallback, float xmin,
                               float ymin, float xmax, float ymax, HitVertexCallback vertexCallback,
                               void* context);
  static void hitTestBody(VagAnim* anim, VagBody* body, const VtCoordSystem& parentModel,
                          const VtCoordSystem& matrix, const HitTestParams_t& params);
  // The face's part inside the rectangle, device coordinates, in out; false
  // for no hit (beyond the far plane, behind the eye, culled, outside).
  static bool clipFaceToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& points, const HitClip_t& clip);
  // The same without the far test and culling (box faces, bones).
  static bool clipPolygonToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& points, const HitClip_t& clip);
  // Pixel p of the viewport bounds lo..hi in device coordinates.
  static float pixelToDevice(float p, int lo, int hi);

  // ---- Lights (forwarded to the scene's light holder) ----
  void setLights(VagSceneLights* array) { lighting.setLights(array); }
  VagSceneLights* lights() const { return lighting.lights(); }
  void ensureDefaultLight() { lighting.ensureDefaultLight(); }
  int addDefaultLight() { return lighting.addDefaultLight(); }
  VagLight* lightAt(int slot) const { return lighting.lightAt(slot); }
  int highestLightSlot() const { return lighting.highestLightSlot(); }
  VagLight* takeLight(int slot) { return lighting.takeLight(slot); }
  void deleteLight(int slot) { lighting.deleteLight(slot); }
  void setLightCastsShadows(int slot, bool flag) { lighting.setLightCastsShadows(slot, flag); }
  void setLightShowsShadowVolume(int slot, bool flag) { lighting.setLightShowsShadowVolume(slot, flag); }
  void applyLights(bool eyeFixed, bool leaveOut) const {
    lighting.applyLights(eyeFixed, leaveOut, shadowMode);
  }
  void setLightPositions(bool zUp) { lighting.setLightPositions(zUp); }

  // ---- Fields ----
  bool skipFramesWithoutData = true;
  bool showHiddenBodies = false;
  bool pickHiddenBodies = false;
  int shadowMode = 0;
  bool fogEnabled = false;
  uint32_t fogColour = 0;
  float fogDensity = 0.01f;
  float shadowAlpha = 0.5f;
  VagFloor floor;
  VagAxes axes;
  int wireOverlayMode = 0;
  int transparencyBlendMode = 1;
  VagShadowVolumeRenderer shadowRenderer;
  VagScenePreRenderCallback preRenderCallback = nullptr;
  void* preRenderData = nullptr;
  VagScenePostRenderCallback postRenderCallback = nullptr;
  void* postRenderData = nullptr;
  VagSceneBodyFilter bodyFilter = nullptr;
  void* bodyFilterData = nullptr;
  VagAnim* primaryAnim = nullptr;
  VagBody* primaryBody = nullptr;
  VtDArray<VagAnimBody_t> selection;
  long lastClickTicks = 0;
  // The clock of the click cycling and its ticks per second; tests set
  // their own.
  long (*clockTicks)() = nullptr;
  long clockTicksPerSecond = 0;
  // The light array (not owned) and the lighting model.
  VagSceneLighting lighting;

 private:
  void initScene();
  void initClock();
  // The stencil shadow passes of every shadow-casting light.
  void drawShadows(VgGLConfig& view);
  int selectionIndex(const VagAnim* anim, const VagBody* body) const;
  void forgetPrimary();
  void electPrimary();
  void dropAnimationPairs(VagAnim* anim);
  void selectionPath(VtDArray<VagAnimBody_t>& out, VagAnim* toAnim, VagBody* toBody) const;
};

struct HitTestParams_t {
  bool pickableOnly = false;
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool cull = false;
  bool includeHidden = false;
  VagScene::HitFaceCallback faceCallback = nullptr;
  VagScene::HitVertexCallback vertexCallback = nullptr;
  void* context = nullptr;
};

// Per body: the rectangle, the near plane in body coordinates and the
// body-to-clip matrix.
struct HitClip_t {
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  VtPoint nearPoint;
  VtPoint nearNormal;  // toward the inside of the view
  bool cull = false;
  VtCoordSystem bodyToClip;
};

struct BodyVertHit_t {
  VagVertex* vertex = nullptr;
  float depth = 0;
};

struct BoundingPolyHit_t {
  VtDArray<VtPoint> polygon;
  VtPoint normal;
};
