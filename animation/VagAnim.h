#pragma once
// The animation drawable: one drawable graphic model posed by a motion
// through a mapping, with per-body display state, drawables attached to the
// animation or to its bodies, and child animations. The scene derives from
// it. The animation owns its tables, its palette materials and the holders
// of its list entries; never its model, mapping, motion, body scalings,
// drawables, children or parent.
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "animation/VagDrawable.h"
#include "animation/VagSliderGroup.h"
#include "motion/VaBodyMap.h"
#include "motion/VaLocalCoordSystem.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtColor.h"
#include "toolkit/VtList.h"
#include "toolkit/VtNullable.h"
#include "toolkit/math/VtCoordSystem.h"

class VagBody;
class VagGraphicModel;
class VagVertex;
struct VagBodyDrawContext;
class VaUnlockedTransformList;
class VaLoadedMapping;
class VaMotionGroupRef;
class VtInterpCurve;
class VagMaterial;
class VaFrame;
class VaGraphicMapping;
class VaGraphicScaling;
class VaMotion;

// Draw options: the animation's own, and per body the ones that replace
// them where styleSet or flagsSet says so.
struct VagDrawOptions_t {
  VagDrawOptions_t() = default;
  VagDrawOptions_t(const VagDrawOptions_t&) = default;
  VagDrawOptions_t& operator=(const VagDrawOptions_t&) = default;
  ~VagDrawOptions_t() { overrideColour.setNull(); }

  bool styleSet = false;
  int style = 0;  // 0 smooth shaded, 1 flat shaded, 2 bounding box
  bool flagsSet = false;
  bool wireFrame = false;
  bool flexiblePolygons = true;
  bool flexibleNormals = false;
  bool backfaceRemoval = true;
  bool castShadows = true;
  bool bonesPickOnly = false;
  float overrideAlpha = 0.5f;
  // 0x00BBGGRR with the alpha in the top byte.
  VtNullable<unsigned> overrideColour;
  VagMaterial* overrideMaterial = nullptr;  // not owned
};

// One record per model body.
struct VagAnimBodyData_t {
  VagAnimBodyData_t() = default;
  // New holders for the same pointers.
  VagAnimBodyData_t(const VagAnimBodyData_t& other);
  VagAnimBodyData_t& operator=(const VagAnimBodyData_t& other);
  ~VagAnimBodyData_t() = default;

  int bodyId = -1;
  VtList<class VagAnim*> childAnims;
  VtList<VagDrawable*> drawables;
  VtList<VagDrawable*> overlayDrawables;
  bool current = false;
  bool hidden = false;
  bool showAxes = false;
  VagDrawOptions_t drawOptions;
  bool selected = false;
  uint64_t selectionSerial = 0;
};

// What findBodies looks for.
struct VagBodyFilter {
  bool stopAtTested = false;     // nothing below a tested body is looked at
  bool drivenOnly = false;       // the body map drives a translation or a rotation
  bool allTranslations = false;  // ... translations along X, Y and Z
  bool allRotations = false;     // ... rotations about X, Y and Z
  bool visibleOnly = false;      // the body's record is not hidden
};

// The bodies findBodies collects, per animation, ordered by body id.
struct VagBodyIdLess {
  bool operator()(const VagBody* a, const VagBody* b) const;
};
typedef std::map<VagAnim*, std::set<VagBody*, VagBodyIdLess>> VagBodyCollector;

// An (animation, body) pair.
struct VagAnimBody_t {
  VagAnim* anim = nullptr;
  VagBody* body = nullptr;
};

class VagAnim : public VagDrawable {
 public:
  static constexpr uint64_t kMagic = 0x987654;
  // Motion frame ids an animation indexes (one int each): 10,000,000.
  static constexpr int kMaxFrameIndex = 10000000;

  VagAnim();
  // setMapping of this class (not an override) with the mapping, and the
  // body table when a model is given; no palette, no frame index yet.
  VagAnim(VagGraphicModel* model, VaGraphicMapping* mapping, VaMotion* motion,
          VaGraphicScaling* bodyScalings);
  // The copy is not attached and starts with empty lists, frame 0, no
  // palette and no frame index.
  VagAnim(const VagAnim& other);
  VagAnim& operator=(const VagAnim&) = delete;
  // Unhides the bodies of this animation and its children; deletes neither
  // drawables nor children and tells no parent. It does leave its parent's
  // lists and unlinks its children, so that no pointer to it is left behind
  // whichever of a tree's animations is freed first.
  ~VagAnim() override;

  // ---- Virtual operations ----
  void draw(bool pushMatrix) override;
  bool isPickable() const override { return pickable; }
  virtual void setModel(VagGraphicModel* model);
  virtual void setMapping(VaGraphicMapping* mapping);
  virtual void setBodyScalings(VaGraphicScaling* scalings) { bodyScalingTable = scalings; }
  // A fresh table for the model: every per-body state is lost.
  virtual void rebuildBodyTable();
  // Rebuilds the frame index from the motion.
  virtual void motionChanged();
  virtual bool hasMotion() const { return playedMotion != nullptr; }
  virtual VaMotion* getMotion() const { return playedMotion; }
  virtual void reservedHook1() {}
  virtual void reservedHook2() {}
  virtual void reservedHook3() {}
  virtual void reservedHook4() {}
  // Through a default range finder: the first and last frame with data of
  // this animation alone.
  virtual int firstFrame() const;
  virtual int lastFrame() const;
  // The motion frame at the current frame; without exact and with
  // missingFrameMode 1 the nearest earlier frame with data.
  virtual VaFrame* currentMotionFrame(bool exact) const;
  virtual bool reservedQuery() const { return false; }
  // Writes the frame, then every child follows through syncFrameToParent.
  virtual void setFrame(int frame);
  // Tells the parent; the root (the scene) does something with it.
  virtual void treeChanged(VagAnim* changed);
  virtual void hideBody(int bodyId);
  virtual void unhideBody(int bodyId);

  // ---- Structure and copying ----
  // Display settings and data pointers of the other (see the source).
  void copyFrom(const VagAnim& other);
  // The table for the model keeping each surviving body's record.
  void refreshBodyTable();
  // Body-tree edits of the model that keep the records of the other bodies
  // (and, for a renumbering, of the body itself and its drawables).
  VagBody* addModelBody(VagBody* parent, int newId);
  bool removeModelBody(int bodyId);
  bool renumberModelBody(int oldId, int newId);
  VagGraphicModel* graphicModel() const { return model; }
  VaGraphicMapping* mapping() const { return graphicMapping; }
  VaMotion* motion() const { return playedMotion; }
  VaGraphicScaling* bodyScalings() const { return bodyScalingTable; }

  // ---- Body records ----
  // The record of a body id, null for an id outside the index or without a
  // body; every per-body operation goes through it.
  VagAnimBodyData_t* findBodyData(int bodyId);
  const VagAnimBodyData_t* findBodyData(int bodyId) const;
  // The same for an id the caller knows to be there (asserted).
  VagAnimBodyData_t& bodyData(int bodyId);
  const VagAnimBodyData_t& bodyData(int bodyId) const;
  static void setBodySelected(VagAnimBodyData_t& record, bool selected);
  // The next serial a selection takes; starts at 1, shared by every animation.
  static uint64_t selectionCounter;

  // The table for a model whose body table holds, per slot, the id of its
  // body or -1 for an empty slot, with recordCount records. The refresh
  // form keeps the old record of every body that is still there.
  static void buildBodyTable(const VtArray<int>& slotIds, int recordCount, VtDArray<VagAnimBodyData_t>& table,
                             VtDArray<int>& index);
  static void refreshBodyTable(const VtArray<int>& slotIds, int recordCount,
                               VtDArray<VagAnimBodyData_t>& table, VtDArray<int>& index);

  // ---- Drawables ----
  bool hasDrawable(const VagDrawable* d) const;
  bool hasTransparentDrawable(const VagDrawable* d) const;
  bool bodyHasDrawable(int bodyId, const VagDrawable* d) const;
  void printDrawables(std::ostream& out) const;

  // ---- Visibility ----
  void unhideAllBodies(bool recursive);
  void updateAllBodiesHidden();

  // ---- Children (animation/VagAnimTree.cpp) ----
  // Position negative: at the end. Body id -1: the animation as a whole.
  // A child that is this animation or one of its ancestors, or a body id
  // without a body, is refused (false, with an error for the first).
  bool insertChild(VagAnim* child, int position, int bodyId);
  bool addChild(VagAnim* child) { return insertChild(child, -1, -1); }
  bool insertChildAt(VagAnim* child, int position) { return insertChild(child, position, -1); }
  bool addChildToBody(int bodyId, VagAnim* child) { return insertChild(child, -1, bodyId); }
  // Called on the child: out of its parent, into the new one; no
  // treeChanged.
  bool moveToParent(VagAnim* newParent, int bodyId, int position);
  // Out of the parent's lists, quietly (no treeChanged).
  void leaveParent();
  void removeChild(VagAnim* child);
  void removeChildFromBody(int bodyId, VagAnim* child);
  void removeFromChildren(VagAnim* child);
  // Whether the animation is this one or one of its ancestors.
  bool isSelfOrAncestor(const VagAnim* anim) const;

  // ---- Drawables (attachTo on add, detach on remove) ----
  // The see-through drawables of the scene's pass are overlayDrawables;
  // the transparent pass draws transparentDrawables.
  void addDrawable(VagDrawable* d);
  void removeDrawable(VagDrawable* d);
  void addTransparentDrawable(VagDrawable* d);
  void removeTransparentDrawable(VagDrawable* d);
  void addOverlayDrawable(VagDrawable* d);
  void removeOverlayDrawable(VagDrawable* d);
  void addBodyDrawable(int bodyId, VagDrawable* d);
  void removeBodyDrawable(int bodyId, VagDrawable* d);
  void addBodyOverlayDrawable(int bodyId, VagDrawable* d);
  void removeBodyOverlayDrawable(int bodyId, VagDrawable* d);
  void removeBodyChildAnim(int bodyId, VagAnim* anim);

  // ---- Frames across the tree ----
  void syncFrameToParent();
  void setFrameOffset(int offset);
  static int frameInAncestor(const VagAnim* ancestor, const VagAnim* anim, int frame);
  static float frameInAncestor(const VagAnim* ancestor, const VagAnim* anim, float frame);
  static int frameFromAncestor(const VagAnim* ancestor, const VagAnim* anim, int frame);
  static float frameFromAncestor(const VagAnim* ancestor, const VagAnim* anim, float frame);
  static int frameBetween(const VagAnim* ancestor, const VagAnim* from, int frame, const VagAnim* to);
  static float frameBetween(const VagAnim* ancestor, const VagAnim* from, float frame, const VagAnim* to);
  int frameForDescendant(const VagAnim* descendant, int frame) const;
  int firstFrameWithData() const;
  int lastFrameWithData() const;
  // The tree has any frame with data.
  bool hasFrameWithData() const;
  int treeFirstFrameNumber() const;
  bool hasFrameWithDataAt(int frame) const;
  int stepFrame(int frame, int count) const;
  int previousFrameWithData(int frame) const;
  // This animation alone, and the whole tree; ties to the later frame
  // unless preferEarlier.
  int nearestOwnFrame(int frame, bool preferEarlier = false) const;
  int nearestFrameWithData(int frame, bool preferEarlier = false) const;
  bool hasFrameWithDataIn(int first, int last) const;
  int countFramesWithData(int first, int last) const;

  // ---- Tree and body queries ----
  void allDescendants(VtDArray<VagAnim*>& out) const;
  int childIndex() const;
  int countChildren(bool recursive) const;
  bool hasBodyAttachedChild() const;
  bool isEmptyTree() const;
  // The body is this model's body of its id, or a descendant owns it.
  bool ownsBody(const VagBody* body) const;
  // The model of the animation or of a descendant has elements, bones, a
  // light that is on; the models' lights set up, pre-order.
  bool hasElementsTree() const;
  bool hasBonesTree() const;
  bool hasLightsOnTree() const;
  void setupLightsTree();
  bool hasDepthOnlyTree() const;
  bool hasCompleteAnimTree() const;
  static bool chainReady(const VagAnim* ancestor, const VagAnim* anim);
  VtDArray<VagAnim*> bodyChildAnims(int bodyId) const;
  void bodyChildAnimations(VtArray<VagAnim*>& anims, VtArray<int>& bodyIds) const;
  int countBodyChildAnims() const;
  bool hasBodyChildAnims() const;
  bool hasBodyDrawables() const;
  static void appendBodyAncestors(VtDArray<VagBody*>& list, VagBody* body);
  static VtDArray<VagBody*> bodyAncestors(VagBody* body);
  static void appendBodySubtree(VtDArray<VagBody*>& list, VagBody* body);
  static VtDArray<VagBody*> bodyDescendants(VagBody* body);
  // From (none, none) above the root down to (anim, none).
  static void attachmentPath(VtDArray<VagAnimBody_t>& out, VagAnim* anim);
  static void commonAncestor(VagAnimBody_t& out, VagAnim* a, VagAnim* b);
  // This animation and every descendant.
  void setLabelAxes(bool on);

  // ---- Render options (animation/VagAnimDisplay.cpp) ----
  // With recursive set, every child animation the same, down the tree. The
  // scene's and dialogs' names: hideAllExcept is hideAllBodiesBut,
  // setShowBodyAxes setShowAxesAll, resetBodyDrawState
  // clearBodyDrawOptions, topLevelBodies drivenBodies, "mark primary"
  // setCurrentBody; their hideBody (with the recount) is hideBodyAndUpdate.
  void setWireFrame(bool on, bool recursive);
  // Off puts every deformed vertex of the model back at rest at once.
  void setFlexiblePolygons(bool on, bool recursive);
  void setFlexibleNormals(bool on, bool recursive);
  void setBackfaceRemoval(bool on, bool recursive);
  void setBonesPickOnly(bool on, bool recursive);
  void setRenderStyle(int style, bool recursive);
  // Also tints the palette with the material's diffuse colour (white
  // without one) at overrideAlpha, or clears the tint for null.
  void setOverrideMaterial(VagMaterial* material, bool recursive);
  void setDrawOptions(const VagDrawOptions_t& options, bool recursive);
  void setShowSkin(bool on, bool recursive);
  void setShowBones(bool on, bool recursive);
  void setWireOverlayPass(bool on, bool recursive);
  void setFlatShading(int value, bool recursive);
  // The whole tree, always.
  void setAxesSize(float size);
  void setAxesOnHiddenBodies(bool on);
  static VtFColor overrideMaterialColour(const VagMaterial* material);
  void tintPalette(const VtFColor& colour, float factor);
  void clearPaletteTint();
  bool paletteHasDisplayList() const;

  // ---- Body display state ----
  bool isBodyHidden(int bodyId) const;
  void hideBodyAndUpdate(int bodyId);
  void unhideBodyAndUpdate(int bodyId);
  // The kept body keeps its own state.
  void hideAllBodiesBut(int bodyId);
  void hideSelectedBodies();
  void hideUnselectedBodies();
  void hideAllBodies(bool recursive);
  int countHiddenOwnBodies() const;
  int countHiddenBodies() const;
  void hiddenBodyIds(VtDArray<int>& out) const;
  void setShowAxes(int bodyId, bool value);
  bool showsAxes(int bodyId) const;
  int countShowingAxes() const;
  // Every body but 0, the whole tree.
  void setShowAxesAll(bool value);
  void selectBody(int bodyId);
  void deselectBody(int bodyId);
  bool isBodySelected(int bodyId) const;
  bool anyBodySelected() const;
  int countSelectedBodies() const;
  void setCurrentBody(int bodyId);
  void clearCurrentBody();
  bool isBodyCurrent(int bodyId) const;
  VagBody* selectedCurrentBody() const;
  bool hasSelectedCurrentBody() const { return selectedCurrentBody() != nullptr; }
  // The body of the latest selection and its serial; null and 0 for none.
  void lastSelectedBody(VagBody*& body, uint64_t& serial) const;
  void selectedBodies(VtArray<VagBody*>& out) const;
  // Recursive: also every body below it in the model's body tree.
  void setBodyDrawOptions(int bodyId, const VagDrawOptions_t& options, bool recursive);
  // Style and flags no longer set, no override colour; the record's
  // override material stays.
  void clearBodyDrawOptions(bool recursive);
  bool castsShadow(int bodyId) const;
  // Null for an id without a body.
  VagDrawOptions_t* bodyDrawOptions(int bodyId);
  // An empty entry past the end of the table.
  const VtWrapperPtr<VaWritableBodyMapWrapper>& writableBodyMap(int bodyId) const;
  void forgetMaterial(const VagMaterial* material, bool recursive);
  void findBodies(VagBodyCollector& collector, const VagBodyFilter& filter, bool recursive);
  bool isBodyDriven(const VagBody* body) const;
  // The bodies the mapping moves below body 0, driven descendants standing
  // in for an undriven body.
  VtDArray<VagBody*> drivenBodies(bool skipHidden) const;
  void collectDrivenBodies(const VagBody* body, VtDArray<VagBody*>& list, bool skipHidden) const;
  bool collectDrivenBelow(const VagBody* body, VtDArray<VagBody*>& list, bool skipHidden) const;

  // ---- Palette ----
  // The eight palette materials at positions 0 to 7.
  void makePalette();

  // ---- Mapping, sliders and motion ----
  // Rebuilds sliderGroups; "Unable to set up sliders." when a group the
  // mapping names is missing from the model.
  void setupSliders();
  void setMotion(VaMotion* motion);
  // After the animation's motion gained the one frame given (and changed in
  // no other way since the index was made), the same index as
  // motionChanged: updated in place while the motion's ids ascend, without
  // reading the motion's other frames, and rebuilt otherwise.
  void motionFrameInserted(const VaFrame* frame);
  bool hasMotionFrames() const;
  bool hasMotionFrame(int frame) const;
  VaFrame* motionFrame(int frame) const;
  int firstOwnFrame() const;
  int lastOwnFrame() const;
  int previousOwnFrame(int frame) const;
  int nextOwnFrame(int frame) const;
  void updateFrameRate();
  // The current frame.
  int frame() const { return *frameRef; }
  // Through the virtual setFrame; the flip book shows each frame with it.
  void showFrame(int frame) { setFrame(frame); }
  // Shows the other's model: model, body scalings and mapping through the
  // virtual setters, then its motion and a copy of its transform. The data
  // are shared, not copied (animation/VagAnimSceneAccess.cpp).
  void copyModelFrom(const VagAnim& other);
  // The display lists of the whole tree rebuilt.
  void compileAllDisplayLists();
  // A view's new GL context: textures modulate, then every display list of
  // the tree is compiled. Before the context goes: the current material
  // ended and the tree's lists deleted.
  void initGLContext();
  void releaseGLContext();

  // ---- Posing and transforms (animation/VagAnimPose.cpp) ----
  // Names the scene and dialogs use: localMatrixAt is toParentTransformAtFrame,
  // bodyOrigin is currentBodyOrigin; transformBodyPoint keeps its name. A
  // model-space transform runs from the body up to (not including) body 0:
  // S_b L_b R_b S_p L_p R_p ..., S the scale, L the local transform of the
  // frame, R the rest coordinate system. Frame-number operations whose
  // number has no motion frame give the rest-pose result.
  static void applyTransforms(VtCoordSystem& m, const VaFrame& frame, const VaUnlockedTransformList& list);
  static void localTransform(VtCoordSystem& out, const VaFrame& frame, const VaUnlockedTransformList& list);
  // Identity for a body without a body map.
  static void bodyLocalTransform(VtCoordSystem& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                                 const VagBody& body);
  // Without a frame or mapping the local transforms are left out (the rest
  // pose).
  static void bodyTransformAt(VtCoordSystem& out, const VaFrame* frame, const VaGraphicMapping* mapping,
                              const VagBody& body);
  static void restBodyTransform(VtCoordSystem& out, const VagBody& body);
  static void pointFromBodyAt(VtPoint& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                              const VagBody& body, const VtPoint& in);
  // Through the affine inverse: bodies carry scale.
  static void pointToBodyAt(VtPoint& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                            const VagBody& body, const VtPoint& in);
  static void pointFromRestBody(VtPoint& out, const VagBody& body, const VtPoint& in);
  static void pointToRestBody(VtPoint& out, const VagBody& body, const VtPoint& in);
  // By the orthonormalised rotation part.
  static void directionFromRestBody(VtPoint& out, const VagBody& body, const VtPoint& direction);
  static void directionFromBodyAt(VtPoint& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                                  const VagBody& body, const VtPoint& direction);
  // Onto the current GL matrix, through the call layer.
  static void multLocalTransform(const VaFrame& frame, const VaUnlockedTransformList& list);
  // The rotation values by axis (a later rotation of an axis wins).
  static void rotationAnglesAt(VtPoint& out, const VaFrame& frame, const VaUnlockedTransformList& list);
  static void aboutPivot(VtCoordSystem& out, const VtCoordSystem& m, const VtPoint& pivot);
  static void composeTransform(VtCoordSystem& out, const VtPoint& translation, const VtMatrix3& rotation,
                               const VtPoint& scale);
  // The rotation turns about Z, then Y, then X (a point is turned about X
  // first).
  static void composeTransformFromAngles(VtCoordSystem& out, const VtPoint& translation,
                                         const VtPoint& angles, const VtPoint& scale);
  static void eulerAnglesZYX(VtPoint& out, const VtMatrix3& rotation);
  static void decomposeTransform(VtPoint& translation, VtPoint& angles, VtPoint& scale,
                                 const VtCoordSystem& m);
  // The descendant's toParentTransform, then its parent's, up to the
  // ancestor (not included).
  static void toAncestorTransform(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* descendant);
  static void pointToAncestor(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                              const VtPoint& point);
  static void pointToDescendant(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                const VtPoint& point);
  // The body's transform at the motion frame of that id (rest without it),
  // then the animation's and each further one's toParentTransformNow up to
  // the ancestor (not included).
  static void bodyTransformInAncestor(const VagAnim* ancestor, VtCoordSystem& out, int frameId,
                                      const VagAnim* anim, const VagBody& body);
  static void bodyTransformInAncestor(const VagAnim* ancestor, VtCoordSystem& out, int frameId,
                                      const VagAnim* anim, int bodyId);
  static void chainTransform(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* anim);

  // The pose matrix for drawing: false (output untouched) without a
  // mapping or motion, or for a body without a writable body map.
  bool bodyPoseTransform(VtCoordSystem& out, const VagBody& body, const VaFrame& frame) const;
  // Each body of the subtree gets its pose, or the identity.
  void poseBodyTree(VagBody* body, const VaFrame* frame) const;
  // The linked sliders take the frame's values (0 without a frame); a link
  // whose variable the frame lacks leaves its slider.
  void applySliders(const VaFrame* frame);
  void poseAndDeformAll(const VaFrame* frame);
  void deformBodyRange(VagBody& body, const VaFrame* frame, int first, int count);
  void deformBody(VagBody& body, const VaFrame* frame);
  // The deformed position of effect vertex index; false outside the table.
  bool deformedVertexPosition(VtPoint& out, const VaFrame* frame, VagBody& body, int index);
  void pointOnTriangle(VtPoint& out, const VaFrame* frame, VagBody& body, VagVertex* const triangle[3],
                       const VtPoint& weights);
  // The barycentric weights of the surface point nearest the point, with
  // its triangle; false for a body without polygons or meshes.
  bool nearestSurfaceWeights(VtPoint& weights, VagVertex* triangle[3], const VaFrame* frame, VagBody& body,
                             const VtPoint& point);
  // The first nearest; null without vertices.
  VagVertex* nearestVertex(const VaFrame* frame, VagBody& body, const VtPoint& point);
  // Per body id (the arrays grow as needed), each body computed once.
  void modelSpaceMatricesAt(const VagBody& body, const VaFrame* frame, VtDArray<VtCoordSystem>& matrices,
                            VtDArray<bool>& done) const;
  void bodyTransform(VtCoordSystem& out, const VagBody& body, int frameNumber) const;
  void transformBodyPoint(VtPoint& out, const VagBody& body, const VtPoint& point, int frameNumber) const;
  void currentBodyTransform(VtCoordSystem& out, const VagBody& body) const;
  void currentBodyTransformById(VtCoordSystem& out, int bodyId) const;
  // False (output untouched) when the motion has no frame now.
  bool currentBodyOrigin(VtPoint& out, const VagBody& body) const;
  bool currentBodyCentre(VtPoint& out, VagBody& body) const;
  bool currentPointToBody(VtPoint& out, const VagBody& body, const VtPoint& point) const;
  static void restBodyOrigin(VtPoint& out, const VagBody& body);
  static void restBodyCentre(VtPoint& out, VagBody& body);
  void bodyOriginAtFrame(VtPoint& out, const VagBody& body, int frameNumber) const;
  void bodyCentreAtFrame(VtPoint& out, VagBody& body, int frameNumber) const;
  void pointToBodyAtFrame(VtPoint& out, const VagBody& body, const VtPoint& point, int frameId) const;
  // The frame from the given motion by id, or the own one by number.
  void bodyTransformAtFrame(VtCoordSystem& out, int bodyId, int frameNumber,
                            const VaMotion* motion = nullptr) const;
  void parentBodyTransform(VtCoordSystem& out) const;
  // Child model space to parent model space, at the current frames.
  void toParentTransform(VtCoordSystem& out) const;
  // The parent at frame + frameOffset, with the given motion or its own.
  void parentBodyTransformAtFrame(VtCoordSystem& out, int frame, const VaMotion* motion) const;
  void toParentTransformAtFrame(VtCoordSystem& out, int frame, const VaMotion* motion) const;
  void toParentTransformNow(VtCoordSystem& out) const;
  void setTransformFromAngles(const VtPoint& translation, const VtPoint& angles, const VtPoint& scale);
  void setTransformFromRotation(const VtPoint& translation, const VtMatrix3& rotation, const VtPoint& scale);
  void transformComponents(VtPoint& translation, VtPoint& angles, VtPoint& scale) const;
  void setTransform(const VtCoordSystem& m) { transform = m; }
  void getTransform(VtCoordSystem& m) const { m = transform; }
  void postMultiplyTransform(const VtCoordSystem& m);

  // ---- Poses and positions over animation trees (animation/VagAnimTreeQueries.cpp) ----
  // Results are in the model space of root, which must be the pairs'
  // animations or one of their ancestors (the frame animation likewise).
  // Chain walks that do not meet their ancestor stop at the top of the tree
  // and answer in the top's model space.
  // Per pair its body's matrix into root space at the current frames, and
  // whether it was computed (not for an animation without a model, a body
  // outside its model, or a motion without the current frame).
  static void bodyPoses(const VagAnim* root, VtDArray<VtCoordSystem>& out, VtDArray<bool>& valid,
                        const VtArray<VagAnimBody_t>& pairs);
  // The same at frame of the frame animation, shifted down by each level's
  // frameOffset.
  static void bodyPosesAt(const VagAnim* root, VtDArray<VtCoordSystem>& out, VtDArray<bool>& valid,
                          const VtArray<VagAnimBody_t>& pairs, const VagAnim* frameAnim, int frame);
  // 8 corners per computed pair (VtBoxCorners order).
  static void bodyBoxCorners(const VagAnim* root, VtDArray<VtPoint>& out,
                             const VtArray<VagAnimBody_t>& pairs);
  static void bodyBoxCornersAt(const VagAnim* root, VtDArray<VtPoint>& out,
                               const VtArray<VagAnimBody_t>& pairs, const VagAnim* frameAnim, int frame);
  // The corners of the box around them all; false (out kept) without any.
  static bool bodiesBoxAt(const VagAnim* root, VtDArray<VtPoint>& out, const VtArray<VagAnimBody_t>& pairs,
                          const VagAnim* frameAnim, int frame);
  static void chainPointToAncestor(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                   const VtPoint& in);
  static void chainPointFromAncestor(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                     const VtPoint& in);
  // From the model space of from into that of to, both below the ancestor.
  static void chainTransformBetween(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* from,
                                    const VagAnim* to);
  // As chainTransform at a frame of the descendant.
  static void chainTransformAt(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* descendant,
                               int frame, const VaMotion* motion);
  static void chainPointToAncestorAt(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                     const VtPoint& in, int frame);
  static void chainPointFromAncestorAt(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                       const VtPoint& in, int frame, const VaMotion* motion);
  void parentBodyTransformNow(VtCoordSystem& out) const;
  // Mean origin or box centre in root space; found false (out kept) when
  // every pair was dropped.
  static void averageBodyOrigin(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                const VtList<VagBody*>& bodies, bool& found);
  static void averageBodyCentre(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                const VtList<VagBody*>& bodies, bool& found);
  static void averageBodyOriginAt(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                  const VtList<VagBody*>& bodies, int frame, bool& found);
  static void averageBodyCentreAt(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                                  const VtList<VagBody*>& bodies, int frame, bool& found);
  // Appends the selected bodies of the animation and those shown with
  // something to draw; nothing of a hidden animation or its children.
  static void collectShownBodies(const VagAnim* anim, VtList<VagAnimBody_t>& list, bool recursive);
  static void shownBodies(const VagAnim* anim, VtDArray<VagAnimBody_t>& out, bool recursive);
  // The deepest (animation, body) on which every listed animation hangs.
  static void commonAttachment(VagAnimBody_t& out, const VtList<VagAnim*>& anims);
  static void commonAttachmentOfSet(VagAnimBody_t& out, const std::set<VagAnim*>& anims);

  // ---- Motion editing (animation/VagAnimMotionEdit.cpp) ----
  // Names of other layers: the body handles' setBodyPoseFromMatrix (body,
  // matrix, f, f) is setBodyFrameFromTransform (body, M, f, false);
  // VaBodyMapOffset / VaApplyBodyMapOffset are VaRelativeRotationTranslation /
  // VaSetFrameFromRelative; VaInterpolateBodyMapValues is VaInterpolateBody;
  // VaFramesForSpeeds is VaRetimeFrameCount; VaMotionGroup is
  // VaMotionGroupRef; the node's resampleRange, resampleRangeBySpeeds and
  // resampleRangeByFactor are retimeSpan, retimeSpanBySpeeds and
  // retimeSpanByCount. Frames are set with VaSetFrameOptions {false, true,
  // 0.1} and translation tolerance 0.1.
  // Asked with the frame (or pass) about to be made; false aborts.
  typedef bool (*VagAnimCallback)(VagAnim* anim, VaMotion* output, void* data, int frame);
  // One level of a spliced tree.
  struct VagSpliceRecord {
    VagAnim* target;
    int first, last;
    bool targetHasMaster;
    VagAnim* source;
    int sourceFirst, sourceLast;
    bool sourceHasMaster;
    VagAnim* output;
  };

  // The motion frame at that number takes the body's values for m; false
  // without the frame or a writable body map.
  bool setBodyFrameFromTransform(const VagBody& body, const VtCoordSystem& m, int frame, bool useReference);
  void preTransformBodyMotion(const VagBody& body, const VtCoordSystem& m, int first, int last);
  void postTransformBodyMotion(const VagBody& body, const VtCoordSystem& m, int first, int last,
                               bool useReference);
  void transformBodyMotionInModel(const VagBody& body, const VtCoordSystem& m, int first, int last,
                                  bool useReference);
  // Frames without data between first and last interpolated between their
  // neighbours; none made after the last frame with data.
  bool fillMotionGaps(int first, int last, VaMotion& output, const VtInterpCurve* easing,
                      VagAnimCallback callback, void* data);
  // False with an error, output unchanged, when a frame of the range is
  // missing from the motion or the output.
  bool retimeBodyMotion(VaMotion& output, const VagBody* body, bool recursive, int first, int last,
                        const VtInterpCurve* easing, VagAnimCallback callback, void* data);
  static void reinterpolateRange(VaMotion& motion, int first, int last, const VaWritableBodyMapWrapper& map,
                                 const VtInterpCurve* easing);
  static void reinterpolateBodyTree(const VagBody& body, VaMotion& motion, const VaLoadedMapping& mapping,
                                    int first, int last, bool recursive, const VtInterpCurve* easing);
  // Rotation R_B R_A^T R_B, translation 2 t_B - t_A.
  static void extrapolateTransform(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b);
  // False with an error, output unchanged, when a frame it reads is missing.
  static bool smoothBodyMotion(VaMotion& output, const VaMotion& input, int first, int last,
                               const VaWritableBodyMapWrapper& map);
  bool smoothBodyTree(VaMotion& output, const VagBody& body, bool recursive, int first, int last, int pass,
                      VagAnimCallback callback, void* data);
  // The animation's own motion is back afterwards, also after an abort.
  bool smoothMotion(VaMotion& output, const VagBody& body, bool recursive, int first, int last, int passes,
                    VagAnimCallback callback, void* data);
  // From body 0 with every descendant.
  bool smoothMotion(VaMotion& output, int first, int last, int passes, VagAnimCallback callback, void* data);
  void distributeBodyOffset(const VaMotion& other, int first, int last, const VaWritableBodyMapWrapper& map,
                            int mode, const VtInterpCurve* easing);
  void distributeOffsets(const VaMotion& other, int first, int last, int mode, const VtInterpCurve* easing);
  // Cross-fade from target to source over first..last; the appended source
  // frames keep the source's steps (from first + 1 when the target has no
  // frame after first).
  static bool spliceMotions(const VaMotion& target, int first, int last, const VaMotion& source,
                            int sourceStart, const VaGraphicMapping* mapping, VaMotion& output,
                            VagAnimCallback callback, VagAnim* anim, void* data, const VtInterpCurve* easing);
  bool spliceMotionTree(VagAnim* output, int first, int length, VagAnim* source, int sourceStart,
                        VagAnimCallback callback, void* data, const VtInterpCurve* easing,
                        VtList<VagSpliceRecord>* log = nullptr);
  bool spliceOwnMotionTree(int first, int last, int sourceStart, VagAnimCallback callback, void* data,
                           const VtInterpCurve* easing, VtList<VagSpliceRecord>* log = nullptr);
  static void fitBodyTreeFrames(const VagBody& body, VaMotion& motion, const VaLoadedMapping& mapping,
                                const VtDArray<int>& frameIds, bool recursive);
  // False (nothing written) for ids that do not ascend.
  bool blendEditedFrames(const VaMotion& other, const VtDArray<int>& frameIds,
                         const VtArray<VagBody*>& editedBodies, int mode);
  bool resampleRange(int a, int b, int count, VaMotion& output, const VtInterpCurve* curve,
                     VagAnimCallback callback, void* data);
  bool resampleRangeBySpeeds(int a, int b, float startSpeed, float endSpeed, VaMotion& output,
                             VagAnimCallback callback, void* data);
  bool resampleRangeByFactor(int a, int b, float count, VaMotion& output, const VtInterpCurve* curve,
                             VagAnimCallback callback, void* data);
  static int framesForSpeeds(int first, int last, float s1, float s2);
  // Passes a motion operation's progress on to the caller's callback.
  static bool callbackAdapter(void* node, VaMotion& built, void* context, int frameId, float count);
  void setMotionsFromGroup(const VaMotionGroupRef& node);
  void motionsToGroup(VaMotionGroupRef& node) const;
  void frameToGroup(VaMotionGroupRef& node, int frame) const;
  bool groupMatchesFrame(const VaMotionGroupRef& node, int groupFrameId, int frame) const;
  void groupToFrame(const VaMotionGroupRef& node, int groupFrameId, int frame);
  bool validateMotion() const;

  // ---- Body segments (animation/VagAnimSegments.cpp) ----
  // A segment is a driven body with the undriven bodies below it; without a
  // mapping each child of body 0 is one. Names the scene uses:
  // hideWithDescendants / unhideWithDescendants are hideBodyAndDescendants /
  // unhideBodyAndDescendants, hideTopLevelTree / unhideTopLevelTree are
  // hideSegment / unhideSegment, hideToRoot is hideBodyAndAncestors, and
  // topLevelBodyOf is segmentRootOf (a body without a root stands for itself,
  // as in segmentBodies). Body and animation lists are filled in step.
  // The topmost driven bodies below body 0 (undriven ones looked through).
  VtDArray<VagBody*> drivenRoots() const;
  VtDArray<VagBody*> segmentRoots(bool skipHidden) const;
  VagBody* segmentRootOf(const VagBody& body) const;
  VagBody* drivenRootOf(const VagBody& body) const;
  int drivenRootCount() const;
  // The descendants of the body's segment root, then the root.
  void segmentBodies(VtList<VagBody*>& list, int bodyId) const;
  static void firstSegmentRoot(const VagAnim* anim, VagBody*& out);
  static void findFirstSegment(VagAnim* anim, VagAnim*& outAnim, VagBody*& outBody);
  bool hasSegments() const;
  void hideBodies(const VtList<VagBody*>& list);
  void unhideBodies(const VtList<VagBody*>& list);
  void unhideBodyAndDescendants(int bodyId);
  void hideBodyAndDescendants(int bodyId);
  // The body and its ancestors below body 0.
  void hideBodyAndAncestors(int bodyId);
  void unhideSegment(int bodyId);
  void hideSegment(int bodyId);
  void hideDescendantsOfSelected();
  // Per selected body its driven root's subtree, then every child the same.
  static void hideSegmentsOfSelected(VagAnim* anim);
  // Depth first over the tree, the animation before its children.
  void collectSegments(VtList<VagBody*>& bodies, VtList<VagAnim*>& anims, bool skipHidden);
  void collectDrivenSegments(VtList<VagBody*>& bodies, VtList<VagAnim*>& anims);
  static int segmentCount(VagAnim* anim);
  static int drivenSegmentCount(VagAnim* anim);
  // The mean box centre of the segments (less those named in excluded) in
  // root's space; false (out kept) without any.
  static bool segmentPivot(const VagAnim* root, VtPoint& out, VagAnim* anim, bool skipHidden,
                           const std::set<VtStr>* excluded = nullptr);
  static void meanSegmentOriginAt(VagAnim* anim, VtPoint& out, int frame, bool& found);
  static bool segmentTranslates(const VagAnim* anim, const VagBody& body);
  static bool segmentMovesFreely(const VagAnim* anim, const VagBody& body);
  bool hasTranslatingSegment() const;
  bool hasFreeSegment() const;
  static bool treeHasTranslatingSegment(VagAnim* anim);
  static bool treeHasFreeSegment(VagAnim* anim);
  // The moves act on the body's driven root over the frames with data from
  // first to last; T(f, body) is the body's model-space transform at frame f
  // (affine inverses: bodies carry scale).
  static void moveSegmentToPose(VagAnim* anim, const VagBody& a, int frameA, const VagBody& b, int frameB,
                                int first, int last);
  static void transformSegmentInBody(VagAnim* anim, const VagBody& body, const VtCoordSystem& x, int frame,
                                     int first, int last);
  // Returns the frame it stopped at (-1 or the first frame with data past
  // last); a first frame without data starts at the next one with data.
  static int dragSegmentPoint(VagAnim* anim, const VagBody& body, const VtPoint& p, const VtPoint& target,
                              int first, int last);
  static void transformSegmentAbout(VagAnim* anim, const VagBody& body, const VtCoordSystem& m,
                                    const VtPoint& pivot, int first, int last);
  static void transformSegmentAboutOrigin(VagAnim* anim, const VagBody& body, const VtCoordSystem& m,
                                          int first, int last, int frame);
  // False with (0, 0, 0) without driven roots with data at the frame.
  static bool meanDrivenRootPosition(VtPoint& out, const VagAnim* anim, int frame);
  static void transformFreeRoots(VagAnim* anim, const VtCoordSystem& m, int first, int last,
                                 bool useReference);
  static void transformDrivenRoots(VagAnim* anim, const VtCoordSystem& m, int first, int last,
                                   bool useReference);
  // axes: three flags, or null for all three.
  static void offsetMotion(VagAnim* anim, VaMotion* motion, int first, int last, int to, int from,
                           const bool* axes, const VagBody* body);
  static void rotateRootsAboutMean(VagAnim* anim, const VtCoordSystem& m, int first, int last, int frame);
  void applyTransformToTree(const VtCoordSystem& m, int first, int last);
  // The tree's motions end as they were; group receives the aligned ones.
  void alignMotionTree(VaMotionGroupRef& group, int first, int last, int a, int b, const bool* axes,
                       VagAnim* anim, const VagBody* body);
  static bool stitchMotionTree(VagAnim* anim, VaMotionGroupRef& group, int first, int last, int sourceStart,
                               const bool* axes, VagAnimCallback callback, void* data,
                               const VtInterpCurve* easing, VagAnim* bodyAnim, const VagBody* body,
                               VtList<VagSpliceRecord>* log = nullptr);

  // ---- Drawing (drawing/VagAnimDraw.cpp, through the drawer; the alpha
  // override and the state the passes ask about: animation/VagAnimAlpha.cpp) ----
  // Names the scene uses: "draw see-through content" is drawOverlays (its
  // test needsOverlayPass), "draw with selectors" is drawContents, and the
  // tree-wide alpha override and its restore are setAlphaOverride /
  // reapplyAlphaOverride with recursive true. The pick context's animStack
  // is innermost last: drawContents appends at the end and removes the last
  // entry before it returns (with a null entry around its own drawables).
  virtual void drawAtFrame(bool pushMatrix, int frame);
  virtual void drawContents(bool pushMatrix, bool transparentPass, bool depthOnlyPass, bool hiddenPass);
  virtual void postDrawBody(VagBody* body, VagBodyDrawContext* context, bool hasChildren);
  virtual void drawOverlays(bool pushMatrix);
  // Sets the body's per-frame members and multiplies its pose onto the GL
  // matrix; true when a pose was produced.
  virtual bool preDrawBody(VagBody* body, VagBodyDrawContext* context, VtCoordSystem* pose);
  virtual bool hasAlphaOverride(bool recursive) const;
  virtual void compileDisplayLists(bool recursive);
  virtual void deleteDisplayLists(bool recursive);
  virtual bool setAlphaOverride(bool flag, bool recursive, float alpha);
  virtual bool clearAlphaOverride(bool flag, bool recursive);
  virtual bool hasForcedAlpha() const { return forcedAlphaLevel != -1.0f; }
  virtual float forcedAlpha() const { return forcedAlphaLevel; }
  // The GL halves of the virtual drawing operations above (the drawing
  // library's drawing/VagAnimDraw.cpp): these operations hand their work to
  // the installed drawer, which calls them.
  void drawGL(bool pushMatrix);
  void drawAtFrameGL(bool pushMatrix, int frame);
  void drawContentsGL(bool pushMatrix, bool transparentPass, bool depthOnlyPass, bool hiddenPass);
  void postDrawBodyGL(VagBody* body, VagBodyDrawContext* context, bool hasChildren);
  void drawOverlaysGL(bool pushMatrix);
  bool preDrawBodyGL(VagBody* body, VagBodyDrawContext* context, VtCoordSystem* pose);
  void compileDisplayListsGL(bool recursive);
  void deleteDisplayListsGL(bool recursive);
  static void drawTransparent(VagAnim* anim, bool pushMatrix);
  void drawNormalPass(bool pushMatrix);
  void drawTransparentPass(bool pushMatrix);
  void drawHiddenBodies(bool pushMatrix);
  void drawWithoutDrawables(bool pushMatrix);
  void drawFrame(bool pushMatrix, int frame);
  static bool preDrawThunk(VagBody* body, VagBodyDrawContext* context, VtCoordSystem& pose, void* data);
  static void postDrawThunk(VagBody* body, VagBodyDrawContext* context, bool hasChildren, void* data);
  static bool hasTransparentContent(const VagAnim* anim);
  bool hasHiddenBodies(bool recursive) const;
  static bool needsOverlayPass(const VagAnim* anim, bool recursive);
  bool materialsValid(bool recursive) const;
  void updateOverrideMaterial();
  void drawTreeWithoutDrawables(bool pushMatrix);
  void drawTreeHiddenBodies(bool pushMatrix);
  void drawTreeDepthOnly(bool pushMatrix);
  void buildPalette();
  void deletePaletteDisplayLists();
  void storeAlphaOverride(float value, bool recursive);
  bool applyAlphaOverride(float value, bool recursive);
  bool setAlphaOverrideNoRefresh(bool flag, bool recursive, float alpha);
  bool clearMaterialAlphaOverrides(bool recursive);
  void reapplyAlphaOverride(bool recursive);

  // ---- Members ----
  uint64_t magic = kMagic;
  VagAnim* parent = nullptr;
  VagBody* parentBody = nullptr;
  VagGraphicModel* model = nullptr;
  VaGraphicMapping* graphicMapping = nullptr;
  VaMotion* playedMotion = nullptr;
  VaGraphicScaling* bodyScalingTable = nullptr;
  int currentFrame = 0;
  VtList<VagDrawable*> drawables;
  VtList<VagDrawable*> transparentDrawables;
  VtList<VagDrawable*> overlayDrawables;
  VtDArray<VagAnimBodyData_t> bodyTable;
  VtDArray<int> bodyTableIndex;
  VtDArray<VagSliderGroupMap> sliderGroups;
  bool drawDrawables = true;
  float axesSize = 100.0f;
  VagDrawOptions_t drawOptions;
  VtDArray<VtWrapperPtr<VaWritableBodyMapWrapper>> writableBodyMaps;
  bool labelAxes = true;
  bool axesOnHiddenBodies = false;
  bool showSkin = true;
  bool showBones = false;
  bool depthOffset = false;
  bool depthOnly = false;
  bool wireOverlayPass = false;
  bool pickable = true;
  bool cullBackfaces = false;
  bool allBodiesHidden = false;
  int flatShading = 0;
  VtCoordSystem transform;
  int missingFrameMode = 0;
  float forcedAlphaLevel = -1.0f;
  VtDArray<VagMaterial*> palette;  // owned
  bool usePalette = false;
  bool paletteDirty = false;
  int* frameRef;
  int firstFrameNumber = 1;
  VtDArray<int> frameIndex;
  float frameRate = -1.0f;
  // The timecode of the first frame when the motion's source names one: its
  // stream, then hours, minutes, seconds, frames and rate.
  VtStr timecodeStartStream;
  int timecodeStart[5] = {0, 0, 0, 0, 0};
  std::vector<VagAnim*> children;
  int frameOffset = 0;

 private:
  void initDefaults();
  void rebuildBodyTableNow();
  void setMappingNow(VaGraphicMapping* mapping);
  void collectMatchingBodies(VagBody* body, const VagBodyFilter& filter, VagBodyCollector& collector);
  bool bodyMatches(const VagBody* body, const VagBodyFilter& filter, bool& descend) const;
  bool recordHidden(const VagBody* body) const;
  // The frame number the motion frame at index entry f - 1 has, or -1.
  int indexedFrameId(int frame) const;
  // Whether the index can take the frame at that position of the motion
  // in place, and doing it.
  bool canIndexInsertedFrame(int position) const;
  void indexInsertedFrame(int position);

  // What the frame index was made from: the motion, its frame count (-1
  // when the index must be rebuilt for any change) and whether its ids
  // ascended (repeats allowed).
  const VaMotion* indexedMotion_ = nullptr;
  int indexedFrameCount_ = -1;
  bool indexedIdsAscend_ = false;

  // What the animation reads of its model, in one source
  // (VagAnimLookups.cpp): per slot of the model's body table the body's id
  // or -1, the number of bodies besides body 0, and its slider groups.
  static void modelSlotIds(const VagGraphicModel* model, VtDArray<int>& slotIds);
  static int modelBodyCount(const VagGraphicModel* model);
  static const VtArray<VagSliderGroup*>* modelSliderGroups(const VagGraphicModel* model);
  // The model's body of that id, null without one.
  static VagBody* modelBodyAt(const VagGraphicModel* model, int bodyId);
  static void chainTransformInto(const VagAnim* ancestor, VtCoordSystem& m, const VagAnim* anim);
  bool retimeBodyTree(VaMotion& output, const VagBody* body, bool recursive, int first, int last,
                      const VtInterpCurve* easing, VagAnimCallback callback, void* data,
                      const VaLoadedMapping& mapping);
  template <class Run>
  bool throughTreeNode(Run run);
  bool anyBodySelectedOrCarrying() const;
  void drawBodies(bool transparentPass, bool hiddenPass);
  void applyTextureFrames(const VaFrame& frame);
  void drawDepthOnlyContents(bool pushMatrix);
  void drawTreeWith(bool pushMatrix, void (VagAnim::*pass)(bool));
  static void averageNow(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                         const VtList<VagBody*>& bodies, bool& found, bool centre);
  static void averageAt(const VagAnim* root, VtPoint& out, const VtList<VagAnim*>& anims,
                        const VtList<VagBody*>& bodies, int frame, bool& found, bool centre);
};
