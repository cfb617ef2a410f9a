// Drawing an animation in a pbuffer: the passes, what its drawables are
// asked, the per-body set-up, and the stacks left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/Vag_BodyElement.h"
#include "drawing/tests/DrawingTestSupport.h"
#include "graphics/VgGL.h"
#include "animation/VgTexture.h"
#include "media/VgImageFile.h"
#include "model/VaMaterial.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/VagPickContext.h"
#include "testsupport/TempDir.h"

namespace {

// Logs each draw call as "name:push".
struct Recorder : VagDrawable {
  // The log is borrowed, not owned. Several recorders push into one vector, so its order is the
  // order in which the drawables were called.
  Recorder(std::vector<std::string>* log, const char* n) : log(log) { name = n; }
  void draw(bool pushMatrix) override {
    log->push_back(std::string(name.chars()) + (pushMatrix ? ":1" : ":0"));
  }
  std::vector<std::string>* log;
};

// Body 0 and body 1 carrying a red square over (10..30, 10..30); body 1
// is moved along x by variable 1; frames 1 and 3 hold data.
class VagAnimDrawTest : public pvtest::OrthoPBufferFixture {
 protected:
  void SetUp() override {
    OrthoPBufferFixture::SetUp();
    // A static pointer, so a material left current by an earlier test in this process would still
    // be set here.
    VagMaterial::current = nullptr;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    red = VagPrimaryMaterial(0);
    // Red sits in the low byte: 0x0000FF reads back as a high first component in redAt.
    red->plainColor = 0x0000FF;
    for (int id = 0; id < 2; ++id) {
      auto* b = new VagBody;
      // The id equals the index in model.bodies. The body map below names body 1 by id, while
      // body() fetches it by index.
      b->bodyId = id;
      model.bodies.append(b);
    }
    // The link is made by hand in both directions, parent pointer and child list.
    body().parentBody = model.bodies[0];
    model.bodies[0]->children.append(&body());
    // The list holds two bodies but the count is 1, so it leaves out body 0.
    model.bodyCount = 1;
    VtDArray<VagVertex*> corners;
    for (auto xy : {std::pair<float, float>{10, 10}, {30, 10}, {30, 30}, {10, 30}}) {
      auto* v = new VagVertex;
      v->x = xy.first, v->y = xy.second;
      body().vertices.append(v);
      // The body and the square refer to the same four vertex objects, so the polygon has no
      // corners of its own.
      corners.append(v);
    }
    auto* square = new VagPolygon;
    square->setVertices(corners);
    square->material = red;
    body().addElement(square);
    // These four calls derive data from the body's elements and vertices, so they come after the
    // square is complete and added.
    body().computeVertexNormals();
    body().updateMainMaterial();
    body().classifyTree();
    body().computeBounds();
    // The two arrays run in parallel: entry 1 is driven by variable 1, and a 0 leaves an entry
    // undriven.
    mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 0, 0, 0, 0, 0}));
    motion.appendFrame(VaFrame(1, VtFloatArray{0}));
    // With 0 at frame 1 and 20 at frame 3, the square covers x 10..30 and then 30..50. Frame 2 is
    // left without data on purpose: one of the tests stops there.
    motion.appendFrame(VaFrame(3, VtFloatArray{20}));
    anim.setModel(&model);
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.currentFrame = 1;
    anim.showSkin = true;
  }
  void TearDown() override {
    // Comes before red is deleted, so that no current material is left pointing to it.
    VagMaterial::endCurrent();
    // The recorders were the tests' locals: only the list holders go.
    while (anim.drawables.count() > 0)
      delete static_cast<VagDrawable**>(anim.drawables.remove(anim.drawables.lastNode()));
    // The square merely refers to this material; the fixture made it and deletes it.
    delete red;
    OrthoPBufferFixture::TearDown();
  }
  VagBody& body() { return *model.bodies[1]; }
  // The bounds leave room for small shading or rounding differences. The cleared background reads
  // 0 in the first component, so an undrawn pixel gives false.
  bool redAt(int x, int y) {
    unsigned char p[4];
    readRGBA(x, y, p);
    return p[0] > 200 && p[1] < 40 && p[2] < 40;
  }
  // One pass with the stacks checked afterwards.
  void pass(bool transparent, bool depthOnly, bool hidden) {
    // Depths are taken before the pass and compared after it, so a push without its pop shows up
    // whatever the stacks held at the start.
    const int depth = VgMatrixStackDepth(0), projection = VgMatrixStackDepth(1);
    const size_t stack = VagProgramPickContext().animStack.size();
    anim.drawContents(true, transparent, depthOnly, hidden);
    EXPECT_EQ(depth, VgMatrixStackDepth(0));
    EXPECT_EQ(projection, VgMatrixStackDepth(1));
    EXPECT_EQ(stack, VagProgramPickContext().animStack.size());
  }
  // Empties the picture and the log together, so that whatever a test finds afterwards comes from
  // its next pass.
  void clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    log.clear();
  }

  // Members are destroyed in reverse order, so anim goes before the motion, mapping and model it
  // points to. Keep it declared after them.
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
  VagMaterial* red = nullptr;
  std::vector<std::string> log;
};

TEST_F(VagAnimDrawTest, NormalPassDrawsBodiesAtTheFrameThenDrawables) {
  Recorder a(&log, "a"), b(&log, "b"), c(&log, "c");
  anim.addDrawable(&a);
  anim.addDrawable(&b);
  anim.addDrawable(&c);
  pass(false, false, false);
  pvtest::savePBufferShot("anim_normal_pass", kWidth, kHeight);
  EXPECT_TRUE(redAt(20, 20));
  // The flag is false just for the last drawable in the list; those with a successor are told to
  // push.
  EXPECT_EQ((std::vector<std::string>{"a:1", "b:1", "c:0"}), log);
  // At frame 3 the body has moved 20 along x.
  clear();
  anim.currentFrame = 3;
  pass(false, false, false);
  EXPECT_FALSE(redAt(20, 20));
  // The square now covers 30..50, so x 45 is inside it and x 20 is background.
  EXPECT_TRUE(redAt(45, 20));
  // The last one hidden: the second still gets true.
  clear();
  c.hidden = true;
  pass(false, false, false);
  // No c:0 entry, and b keeps its 1 although it is now the last one drawn: the flag follows the
  // place in the list, not visibility.
  EXPECT_EQ((std::vector<std::string>{"a:1", "b:1"}), log);
}

TEST_F(VagAnimDrawTest, NoBodiesButDrawables) {
  Recorder a(&log, "a");
  anim.addDrawable(&a);
  struct Case {
    const char* what;
    int frame;
    bool hideAll;
  };
  // The hiding case stays last. Nothing in the loop undoes hideAllBodies, and the transparent
  // hidden pass after the loop needs body 1 still hidden and the frame still at 1.
  const Case cases[] = {{"frame 0 with a motion", 0, false},
                        {"a frame without motion data", 2, false},
                        {"every body hidden, none selected", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    anim.currentFrame = c.frame;
    if (c.hideAll) anim.hideAllBodies(false);
    pass(false, false, false);
    EXPECT_FALSE(redAt(20, 20));
    // The drawable runs even when no body is drawn, and as the sole entry in the list it gets no
    // push.
    EXPECT_EQ((std::vector<std::string>{"a:0"}), log);
  }
  // One body selected: the bodies are drawn (the hidden one in the hidden
  // pass only).
  anim.selectBody(1);
  clear();
  pass(true, false, true);
  EXPECT_TRUE(redAt(20, 20));
  EXPECT_TRUE(log.empty());  // no drawables in a transparent pass
}

TEST_F(VagAnimDrawTest, TransparentAndDepthOnlyPasses) {
  Recorder a(&log, "a");
  anim.addDrawable(&a);
  pass(true, false, false);  // no transparent parts: nothing at all
  EXPECT_FALSE(redAt(20, 20));
  EXPECT_TRUE(log.empty());
  // An animation marked depth-only drops its bodies from the normal pass, but its drawables are
  // still called. The depth-only pass below is the reverse: bodies and no drawables.
  anim.depthOnly = true;
  pass(false, false, false);
  EXPECT_FALSE(redAt(20, 20));
  EXPECT_EQ((std::vector<std::string>{"a:0"}), log);
  clear();
  pass(false, true, false);
  EXPECT_TRUE(redAt(20, 20));
  EXPECT_TRUE(log.empty());
}

TEST_F(VagAnimDrawTest, PickingSkipsAnUnpickableAnimation) {
  Recorder a(&log, "a");
  anim.addDrawable(&a);
  anim.pickable = false;
  VagPickContext& pick = VagProgramPickContext();
  // Drops registrations of earlier picks, so that what results() reports comes from this pick
  // alone.
  pick.resetEntries();
  pick.beginPick(20, 20);
  pass(false, false, false);
  pick.endPick();
  // An unpickable animation leaves out its drawables as well as its bodies while picking.
  EXPECT_TRUE(log.empty());
  VtDArray<VagPickAnimBody> hits;
  pick.results(hits);
  EXPECT_TRUE(hits.isEmpty());
  // Pickable: the body registers with this animation.
  anim.pickable = true;
  pick.resetEntries();
  pick.beginPick(20, 20);
  pass(false, false, false);
  pick.endPick();
  pick.results(hits);
  ASSERT_EQ(1, hits.count());
  EXPECT_EQ(&anim, hits[0].anim);
  EXPECT_EQ(&body(), hits[0].body);
}

TEST_F(VagAnimDrawTest, BodyDrawablesAndTheirPush) {
  Recorder d(&log, "d");
  anim.addBodyDrawable(1, &d);
  pass(false, false, false);
  EXPECT_EQ((std::vector<std::string>{"d:0"}), log);  // body 1 has no children
  // d is a local and dies before the fixture's animation, so it has to be taken off the list here.
  anim.removeBodyDrawable(1, &d);
}

TEST_F(VagAnimDrawTest, PerBodySetUp) {
  VagBodyDrawContext context;
  VtCoordSystem pose;
  anim.bodyDrawOptions(1)->styleSet = true;
  // The style is stored per body in this animation's options; preDrawBody carries it over to the
  // body as boundingBoxStyle, while the selection turns on highlightBox.
  anim.bodyDrawOptions(1)->style = 2;
  anim.selectBody(1);
  anim.setCurrentBody(1);
  EXPECT_TRUE(anim.preDrawBody(&body(), &context, &pose));
  EXPECT_TRUE(body().boundingBoxStyle);
  EXPECT_TRUE(body().highlightBox);
  // With red in the low byte this is yellow, used for the current body. A body that is selected
  // but not current gets white, as checked below.
  EXPECT_EQ(0x00FFFFu, body().highlightColour);
  // Both flags are reset by hand, so the second preDrawBody call starts from an unmarked body.
  body().boundingBoxStyle = body().highlightBox = false;
  anim.clearCurrentBody();
  anim.preDrawBody(&body(), &context, &pose);
  EXPECT_EQ(0xFFFFFFu, body().highlightColour);

  // The record's override colour wins over the animation's material.
  VagMaterial* green = VagPrimaryMaterial(1);
  anim.drawOptions.overrideMaterial = green;
  anim.bodyDrawOptions(1)->overrideColour = 0xFF00FF00u;
  anim.preDrawBody(&body(), &context, &pose);
  EXPECT_FALSE(body().overrideColour.isNull());
  // Colour and material overrides are not combined: with a colour in the body's record, the
  // animation's green material is not passed on.
  EXPECT_EQ(nullptr, body().overrideMaterial);
  // The animation lets go of green before it is deleted, because the same animation is used again
  // below.
  anim.drawOptions.overrideMaterial = nullptr;
  body().clearOverrideColour();
  delete green;

  // Frames: drawAtFrame changes only this animation's.
  VagAnim child;
  anim.addChild(&child);
  child.currentFrame = 7;
  anim.drawAtFrame(true, 3);
  EXPECT_EQ(3, anim.frame());
  EXPECT_EQ(7, child.frame());
  // The child is a local that dies before anim, so it is unlinked first.
  anim.removeChild(&child);
}

TEST_F(VagAnimDrawTest, AlphaOverride) {
  ASSERT_EQ(8, anim.palette.count());
  anim.setAlphaOverride(false, true, 0.5f);
  EXPECT_TRUE(anim.hasForcedAlpha());
  EXPECT_EQ(0.5f, anim.forcedAlpha());
  anim.clearAlphaOverride(false, true);
  EXPECT_FALSE(anim.hasForcedAlpha());
  // Clearing ends the forced alpha of the animation, yet the palette material still holds the 0.5
  // it was given.
  EXPECT_EQ(0.5f, anim.palette[0]->alphaOverride().value());
  EXPECT_TRUE(anim.materialsValid(true));
}

// Records the palette the body draw context carries.
struct PaletteSpy : VagAnim {
  void postDrawBody(VagBody* body, VagBodyDrawContext* context, bool hasChildren) override {
    // Keeps just the address, to be compared and never dereferenced. Each body drawn overwrites
    // it, so the last one counts.
    seen = context->palette;
    called = true;
    VagAnim::postDrawBody(body, context, hasChildren);
  }
  const VtDArray<VagMaterial*>* seen = nullptr;
  // Tells a null palette from a body that was never drawn, since seen starts as null too.
  bool called = false;
};

TEST_F(VagAnimDrawTest, PaletteOfEightOnly) {
  PaletteSpy spy;
  spy.setModel(&model);
  spy.setMapping(&mapping);
  spy.setMotion(&motion);
  spy.currentFrame = 1;
  spy.showSkin = true;
  spy.usePalette = true;
  spy.drawNormalPass(true);
  ASSERT_TRUE(spy.called);
  EXPECT_EQ(&spy.palette, spy.seen);
  // The array holds bare pointers, so the eighth material is deleted while last() still reaches
  // it; setCount then drops the entry.
  delete spy.palette.last();
  spy.palette.setCount(7);
  spy.drawNormalPass(true);
  // seen still held the palette's address from the first draw, so null here means a body was drawn
  // again with no palette.
  EXPECT_EQ(nullptr, spy.seen);
}

TEST_F(VagAnimDrawTest, OverlaysSkipAHiddenChild) {
  Recorder own(&log, "own"), childs(&log, "child");
  VagAnim child;
  anim.addChild(&child);
  anim.addOverlayDrawable(&own);
  child.addOverlayDrawable(&childs);
  anim.drawOverlays(true);
  // The children's overlays come before the animation's own, which therefore end up on top where
  // nothing else decides.
  EXPECT_EQ((std::vector<std::string>{"child:1", "own:1"}), log);
  log.clear();
  child.hidden = true;
  anim.drawOverlays(true);
  EXPECT_EQ((std::vector<std::string>{"own:1"}), log);
  child.removeOverlayDrawable(&childs);
  anim.removeOverlayDrawable(&own);
  anim.removeChild(&child);
}

TEST_F(VagAnimDrawTest, DisplayListsAndTheTree) {
  VagAnim child;
  child.setModel(&model);
  anim.addChild(&child);
  anim.deleteDisplayLists(true);
  anim.compileDisplayLists(false);
  EXPECT_NE(0, anim.palette[0]->displayList());
  // The argument tells whether the children are included: compiling with false leaves the child at
  // 0, and deleting with true clears both. OpenGL never hands out 0 as a list name.
  EXPECT_EQ(0, child.palette[0]->displayList());
  child.compileDisplayLists(false);
  anim.deleteDisplayLists(true);
  EXPECT_EQ(0, anim.palette[0]->displayList());
  EXPECT_EQ(0, child.palette[0]->displayList());
  // The tree passes leave the stacks as they were.
  const int depth = VgMatrixStackDepth(0);
  anim.drawTreeWithoutDrawables(true);
  anim.drawTreeHiddenBodies(true);
  anim.drawTreeDepthOnly(true);
  EXPECT_EQ(depth, VgMatrixStackDepth(0));
  EXPECT_TRUE(VagProgramPickContext().animStack.empty());
  anim.removeChild(&child);
}

// Registers itself while picking, as a drawable with pickable parts does.
struct Registering : VagDrawable {
  bool isPickable() const override { return true; }
  void draw(bool) override {
    VagPickContext& pick = VagProgramPickContext();
    // The number returned by registerBody is kept as text in name, where the test reads it back.
    // Outside a pick the name stays as it was.
    if (pick.isPicking()) name = VtStr(std::to_string(pick.registerBody(nullptr)).c_str());
  }
};

TEST_F(VagAnimDrawTest, PickRegistrationsCarryTheDrawingAnimation) {
  VagAnim child;
  child.setModel(&model);
  child.setMapping(&mapping);
  child.setMotion(&motion);
  child.currentFrame = 1;
  child.showSkin = true;
  // Moves the child's square to x 35..55, clear of the root's at 10..30 and of the pick point. It
  // still has to register, since registration does not wait for a hit.
  child.transform.setTranslation(VtPoint(25, 0, 0));
  anim.addChild(&child);
  Registering reg;
  anim.addDrawable(&reg);
  VagPickContext& pick = VagProgramPickContext();
  pick.resetEntries();
  pick.beginPick(20, 20);
  anim.drawNormalPass(true);
  const int names = pick.nextName;
  // A copy taken while the pick is still open, so the checks do not depend on what endPick leaves
  // behind.
  const VtDArray<VagPickAnimBody> entries = pick.entries;
  pick.endPick();
  // Guards the index below. With exactly three names, entry 0 is the root's, entry 1 (names - 2)
  // the child's and entry 2 the drawable's.
  ASSERT_GE(names, 3);
  // In drawing order: the root's bodies, the child's (the child is one of
  // the root's drawables), then the drawable's registration.
  EXPECT_EQ(&anim, entries[0].anim);
  EXPECT_EQ(&child, entries[names - 2].anim);
  ASSERT_FALSE(reg.name.isEmpty());
  // A registration made by a drawable carries no animation, even though the root is the one
  // drawing it.
  EXPECT_EQ(nullptr, entries[std::atoi(reg.name.chars())].anim);
  EXPECT_TRUE(pick.animStack.empty());
  anim.removeDrawable(&reg);
  anim.removeChild(&child);
}

TEST_F(VagAnimDrawTest, TextureFramesFromTheMotion) {
  pvtest::TempDir dir;
  const uint32_t pixels[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  for (int i = 1; i <= 3; ++i)
    VgWriteImage(VtStr(dir.file("tex" + std::to_string(i) + ".png").c_str()), 2, 2, 100, pixels,
                 VG_IMAGE_PNG24);
  VgTexture2d sequence;
  ASSERT_TRUE(sequence.readSequence(VtStr(dir.file("tex%N.png").c_str())));
  ASSERT_EQ(3, sequence.frames().count());
  const int id = model.addMaterial(VaMaterial());
  model.material(id)->addTexture(&sequence);
  mapping.materialTextureIndexMaps.append(VaMaterialTextureIndexMap{id, 1});
  mapping.materialTextureIndexMaps.append(VaMaterialTextureIndexMap{id, 5});  // beyond the frame
  struct Case {
    float value;
    int index;
  };
  // The value is a frame number counted from 1 and cut to a whole number, then limited to the
  // three frames: 2.7 gives 2, so index 1; -3 gives index 0 and 99 gives index 2.
  const Case cases[] = {{0.0f, 0}, {-3.0f, 0}, {2.7f, 1}, {99.0f, 2}, {1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Variable 1 also moves body 1 along x, which does not matter here because only the texture
    // frame is checked.
    motion.frame(1)->values[0].value = c.value;
    // Overwrites the index left by the case before with a value outside the sequence.
    sequence.setFrame(-7);
    pass(false, false, false);
    EXPECT_EQ(c.index, sequence.frame());
  }
  // The sequence is a local, so the model's material must drop it before it goes out of scope.
  model.material(id)->clearTextures();
  mapping.materialTextureIndexMaps.clear();
}

TEST_F(VagAnimDrawTest, HiddenBodiesOfAChildOnABody) {
  // The child (the same model, at rest) hangs on body 1, which frame 3
  // moves 20 along x; only the child's hidden body is drawn in this pass.
  VagAnim child;
  child.setModel(&model);
  child.showSkin = true;
  ASSERT_TRUE(anim.addChildToBody(1, &child));
  anim.currentFrame = 3;
  // The root has no hidden body and draws nothing here; its bodies keep the
  // poses of its last draw, at frame 3.
  anim.poseBodyTree(model.body(0), motion.frame(3));
  // Root and child share one model, so hiding must be kept in the animation: the root still counts
  // body 1 as visible.
  child.hideBody(1);
  const int depth = VgMatrixStackDepth(0);
  anim.drawTreeHiddenBodies(true);
  EXPECT_EQ(depth, VgMatrixStackDepth(0));
  pvtest::savePBufferShot("anim_hidden_child_on_body", kWidth, kHeight);
  // The child's square rests at 10..30 and body 1 adds 20, so it lands on 30..50. Red at 20 would
  // mean the body's pose was not applied.
  EXPECT_TRUE(redAt(40, 20));
  EXPECT_FALSE(redAt(20, 20));
  anim.removeChildFromBody(1, &child);
}

}  // namespace
