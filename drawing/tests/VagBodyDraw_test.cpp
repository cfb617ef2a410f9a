// Body drawing: the passes over hand-built bodies in a pbuffer (pixels,
// GL state, what is sent), the classification and overrides, the boxes,
// axes and the geometry clears.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "drawing/tests/DrawingTestSupport.h"
#include "graphics/VgGL.h"
#include "model/VaMaterial.h"
#include "scene/VagPickContext.h"

namespace {

// The per-frame members a test wants, set by the pre-draw callback.
struct Frame {
  // These defaults draw the skin alone; a test changes the members it needs before calling pass().
  // calls counts the callback runs, so a test can tell a body that was skipped from one that drew
  // nothing visible.
  bool showSkin = true, showBones = false, hidden = false, boundingBox = false, flat = false, wire = false;
  int axesMode = 0;
  int calls = 0;
};

// Runs through the draw context for a body about to be drawn and copies the test's Frame into it.
// The copy has to happen in each pass because drawing resets such members afterwards, so a value
// set once on the body would not reach a second pass. The tests still see pixels after it returns
// false, so false lets the drawing go on.
bool preDraw(VagBody* body, VagBodyDrawContext*, VtCoordSystem&, void* data) {
  auto* f = static_cast<Frame*>(data);
  ++f->calls;
  body->showSkin = f->showSkin;
  body->showBones = f->showBones;
  body->hidden = f->hidden;
  body->boundingBoxStyle = f->boundingBox;
  body->flatShading = f->flat;
  body->wireFrame = f->wire;
  body->axesMode = f->axesMode;
  return false;
}

// Builds a body by hand, without a model. Vertices and elements are allocated here and handed to
// the body as raw pointers; the builder itself deletes nothing.
class BodyBuilder {
 public:
  VagVertex* vertex(float x, float y, float z) {
    auto* v = new VagVertex;
    v->x = x;
    v->y = y;
    v->z = z;
    body.vertices.append(v);
    return v;
  }
  // A square from (x0, y0) to (x1, y1) at depth z, facing +z.
  VagPolygon* square(VagMaterial* m, float x0, float y0, float x1, float y1, float z = 0) {
    // The corners run counterclockwise as seen from +z, which gives the face normal (0, 0, 1).
    // Four new vertices are made per call, so touching squares share none and their vertex normals
    // stay independent.
    auto* p = new VagPolygon;
    p->setVertices(
        VtDArray<VagVertex*>{vertex(x0, y0, z), vertex(x1, y0, z), vertex(x1, y1, z), vertex(x0, y1, z)});
    p->material = m;
    body.addElement(p);
    return p;
  }
  // Call it after the last element has been added: normals, main material, classification and
  // bounds are worked out from what the body holds at that moment.
  void finish() {
    body.computeVertexNormals();
    body.updateMainMaterial();
    body.classifyTree();
    body.computeBounds();
  }
  VagBody body;
};

class VagBodyDrawTest : public pvtest::OrthoPBufferFixture {
 protected:
  void SetUp() override {
    OrthoPBufferFixture::SetUp();
    // This pointer is static and outlives a test, so it is cleared before new materials are made;
    // the ones of the previous test have been deleted.
    VagMaterial::current = nullptr;
    // With w = 0 the light is directional and shines along the z axis, so squares facing +z get
    // the full diffuse term wherever they lie.
    const float white[4] = {1, 1, 1, 1}, position[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    red = VagPrimaryMaterial(0);
    green = VagPrimaryMaterial(1);
    clearView();
    context.preDraw = preDraw;
    context.preDrawData = &frame;
  }
  void TearDown() override {
    // The current material may be red or green, so it has to be ended before they are deleted.
    VagMaterial::endCurrent();
    delete red;
    delete green;
    glDisable(GL_LIGHT0);
    glDisable(GL_BLEND);
    OrthoPBufferFixture::TearDown();
  }
  void clearView() {
    // Alpha is cleared to 0 as well, so blank() can tell an untouched pixel from one painted
    // opaque black.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Sets both pass flags every time, so nothing carries over from the pass before. The depth check
  // holds for all callers: drawing a tree must pop as many modelview matrices as it pushes.
  void pass(VagBody& body, bool transparent, bool hiddenPass = false) {
    context.transparentPass = transparent;
    context.hiddenPass = hiddenPass;
    const int depth = VgMatrixStackDepth(VG_MODELVIEW);
    body.drawTree(&context, true);
    EXPECT_EQ(VgMatrixStackDepth(VG_MODELVIEW), depth);
  }
  std::array<int, 4> pixel(int x, int y) {
    unsigned char p[4];
    readRGBA(x, y, p);
    return {p[0], p[1], p[2], p[3]};
  }
  bool blank(int x, int y) { return pixel(x, y) == std::array<int, 4>{0, 0, 0, 0}; }

  Frame frame;
  VagBodyDrawContext context;
  VagMaterial* red = nullptr;
  VagMaterial* green = nullptr;
};

TEST_F(VagBodyDrawTest, OpaquePassDrawsLitElementsAndResetsTheFrameMembers) {
  BodyBuilder b;
  b.square(red, 10, 10, 30, 30);
  b.square(green, 34, 10, 54, 30);
  b.finish();
  pass(b.body, false);
  pvtest::savePBufferShot("VagBodyDraw_opaque", kWidth, kHeight);
  // The bounds are loose because the colour comes from lighting; the overrides further down are
  // compared exactly.
  EXPECT_GT(pixel(20, 20)[0], 200);
  EXPECT_LT(pixel(20, 20)[1], 30);
  EXPECT_GT(pixel(44, 20)[1], 200);
  EXPECT_TRUE(blank(20, 50));
  EXPECT_EQ(frame.calls, 1);
  // The callback had set showSkin to true, so false here shows that drawing reset it.
  EXPECT_FALSE(b.body.showSkin);
  EXPECT_TRUE(b.body.pickable);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(VagBodyDrawTest, TransparentPassSkipsABodyWithoutTransparentPartsBeforeItsMatrix) {
  BodyBuilder b;
  b.square(red, 10, 10, 30, 30);
  b.finish();
  // A matrix other than identity, so that multiplying it in would change the modelview and show in
  // the comparison below.
  b.body.drawMatrix.postTranslate(5, 0, 0);
  ASSERT_FALSE(b.body.hasTransparentParts);
  float before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  context.transparentPass = true;
  b.body.drawTree(&context, false);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
  // The skip comes even before the pre-draw callback, so a skipped body never gets its per-frame
  // members set.
  EXPECT_EQ(frame.calls, 0);
}

TEST_F(VagBodyDrawTest, HiddenBodiesDrawOnlyInTheHiddenPass) {
  BodyBuilder b;
  b.square(red, 10, 10, 30, 30);
  b.finish();
  frame.hidden = true;
  // Axes are asked for from the start, so the empty feedback below comes from the context flag and
  // not from the axes mode.
  frame.axesMode = 1;
  pass(b.body, false);
  EXPECT_TRUE(blank(20, 20));
  EXPECT_TRUE(pvtest::feedback([&] { pass(b.body, false); }).empty()) << "no axes without the flag";
  context.axesOnHiddenBodies = true;
  const auto axes = pvtest::feedback([&] { pass(b.body, false); });
  EXPECT_FALSE(axes.empty());
  context.axesOnHiddenBodies = false;
  // The same hidden body now shows its skin, since this pass has hiddenPass set.
  pass(b.body, false, true);
  EXPECT_GT(pixel(20, 20)[0], 200);
}

TEST_F(VagBodyDrawTest, OverrideColourByAlpha) {
  BodyBuilder b;
  b.square(red, 10, 10, 30, 30);
  b.body.addBone(VagBone(VtPoint(40, 40, 0), VtPoint(50, 40, 0)));
  // The bone lies at x 40 to 50, clear of the square at 10 to 30, so the x of what is sent tells
  // bones from skin.
  b.body.bones[0].rebuild();
  b.finish();
  frame.showBones = true;

  // The top byte is alpha and the low byte red: 0xFF00FF00 has alpha 255 and green 255. Alpha 255
  // keeps the skin in the opaque pass, and the exact pixel value shows that no lighting is
  // applied.
  b.body.setOverrideColour(0xFF00FF00u);  // opaque green
  pass(b.body, false);
  EXPECT_EQ(pixel(20, 20), (std::array<int, 4>{0, 255, 0, 255}));

  clearView();
  b.body.setOverrideColour(0x8000FF00u);
  b.body.classifyTree();
  // With alpha 0x80 the square is not listed as transparent, yet the body must still report
  // transparent parts, or the transparent pass would skip it along with its bones.
  EXPECT_TRUE(b.body.transparentElements.isEmpty());
  EXPECT_TRUE(b.body.hasTransparentParts);  // its bones
  EXPECT_TRUE(pvtest::feedback([&] { pass(b.body, false); }).empty());
  // The tube is thinner than a pixel here: what is sent tells.
  const auto bones = pvtest::points(pvtest::feedback([&] { pass(b.body, true); }));
  ASSERT_FALSE(bones.empty()) << "bones in the transparent pass";
  // Skin vertices would have x of 30 or less, so this bound fails if the square is sent too.
  for (const auto& p : bones) EXPECT_GE(p[0], 39.5f);
  pass(b.body, true);
  EXPECT_TRUE(blank(20, 20));

  clearView();
  frame.hidden = true;
  frame.showBones = false;
  pass(b.body, true, true);
  // 0x80 arrives as alpha 128 while green stays 255: the colour is stored as given. Blending by
  // source alpha over the black background would have left green near 128.
  EXPECT_EQ(pixel(20, 20), (std::array<int, 4>{0, 255, 0, 128}));
}

TEST_F(VagBodyDrawTest, OpaqueOverrideMaterialDrawsNothingTransparent) {
  VaMaterial glassModel;
  glassModel.setAttribute(VaMatDiffuseAttr(0, 0, 1));
  glassModel.setAttribute(VaMatAlphaAttr(0.5f));
  VagMaterial glass(glassModel);
  ASSERT_TRUE(glass.transparent());
  BodyBuilder b;
  b.square(&glass, 10, 10, 30, 30);
  b.finish();
  ASSERT_EQ(b.body.transparentElements.count(), 1);
  // No classifyTree() follows: setOverrideMaterial() itself has to move the element from the
  // transparent list to the opaque one when the override is opaque.
  b.body.setOverrideMaterial(green, false, false);
  EXPECT_EQ(b.body.opaqueElements.count(), 1);
  pass(b.body, true);
  EXPECT_TRUE(blank(20, 20));
  pass(b.body, false);
  EXPECT_GT(pixel(20, 20)[1], 200);
}

TEST_F(VagBodyDrawTest, BoundingBoxStyle) {
  BodyBuilder b;
  // Without a material or an override colour there is nothing to take a colour from, which is the
  // case that falls back to white.
  b.square(nullptr, 10, 10, 30, 30);
  b.finish();
  frame.boundingBox = true;
  // No material anywhere: an unlit white box.
  pass(b.body, false);
  EXPECT_EQ(pixel(20, 20), (std::array<int, 4>{255, 255, 255, 255}));
  // With an override colour the box is drawn in the opaque pass, whatever
  // the alpha.
  clearView();
  // Alpha 0x40 and red 255. Unlike the skin, the box does not wait for the transparent pass.
  b.body.setOverrideColour(0x400000FFu);
  pass(b.body, false);
  EXPECT_EQ(pixel(20, 20)[0], 255);
  EXPECT_EQ(pixel(20, 20)[1], 0);
}

TEST_F(VagBodyDrawTest, TransparentElementsAreSortedFarthestFirst) {
  VaMaterial glassModel;
  glassModel.setAttribute(VaMatAlphaAttr(0.5f));
  VagMaterial glass(glassModel);
  BodyBuilder b;
  // The eye looks down -z, so -5 is farthest and 5 nearest. Adding them as near, far, middle makes
  // both the insertion order and its reverse wrong, so the sort has to do real work.
  VagPolygon* near = b.square(&glass, 10, 10, 30, 30, 5);
  VagPolygon* far = b.square(&glass, 10, 10, 30, 30, -5);
  VagPolygon* middle = b.square(&glass, 10, 10, 30, 30, 0);
  b.finish();
  b.body.sortByDepth(b.body.transparentElements);
  ASSERT_EQ(b.body.transparentElements.count(), 3);
  EXPECT_EQ(b.body.transparentElements[0], far);
  EXPECT_EQ(b.body.transparentElements[1], middle);
  EXPECT_EQ(b.body.transparentElements[2], near);
}

TEST_F(VagBodyDrawTest, FlatShadingGivesTheStripItsNormalArray) {
  BodyBuilder b;
  // A polygon tilted toward x, then a strip facing the light.
  auto* tilted = new VagPolygon;
  // The edges (10, 0, -10) and (0, 10, 0) give a normal along (1, 0, 1), 45 degrees off the light,
  // so the diffuse term is about 0.71 against 1 for the strip.
  tilted->setVertices(VtDArray<VagVertex*>{b.vertex(10, 10, 0), b.vertex(20, 10, -10), b.vertex(20, 20, -10),
                                           b.vertex(10, 20, 0)});
  tilted->material = red;
  b.body.addElement(tilted);
  auto* strip = new VagTMesh;
  strip->setVertices(VtDArray<VagVertex*>{b.vertex(40, 10, 0), b.vertex(50, 10, 0), b.vertex(40, 20, 0),
                                          b.vertex(50, 20, 0)},
                     VtDArray<int>());
  strip->material = red;
  b.body.addElement(strip);
  b.finish();
  frame.flat = true;
  pass(b.body, false);
  pvtest::savePBufferShot("VagBodyDraw_flat", kWidth, kHeight);
  // Lit by its own strip normal the strip is bright; lit by the tilted
  // polygon's normal it would be as dark as the polygon.
  const int polygonRed = pixel(15, 15)[0], stripRed = pixel(45, 15)[0];
  EXPECT_GT(stripRed, polygonRed + 40) << polygonRed << " " << stripRed;
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

TEST_F(VagBodyDrawTest, PickPassNamesTheBody) {
  BodyBuilder b;
  b.square(red, 10, 10, 30, 30);
  b.finish();
  VagPickContext& pick = VagProgramPickContext();
  // The pick context is shared by the whole program, so entries of earlier picks are dropped
  // first. The pass must run between beginPick() and endPick(), and the results are read after
  // that.
  pick.resetEntries();
  pick.beginPick(20, 20);
  pass(b.body, false);
  pick.endPick();
  VtDArray<VagPickAnimBody> hits;
  pick.results(hits);
  ASSERT_EQ(hits.count(), 1);
  EXPECT_EQ(hits[0].body, &b.body);
}

TEST_F(VagBodyDrawTest, WireBoxOfAnEmptyBodyAndFixedAxesOfBodyZero) {
  VagBody empty;
  // The empty body's box reaches 2 units to either side of the origin; moved to x = 32 it spans 30
  // to 34 and lies inside the view.
  glTranslatef(32, 32, 0);
  const auto box = pvtest::points(pvtest::feedback([&] { empty.drawWireBox(1); }));
  ASSERT_EQ(box.size(), 8u);
  float low = 1e9f, high = -1e9f;
  for (const auto& p : box) {
    low = std::min(low, p[0]);
    high = std::max(high, p[0]);
  }
  EXPECT_FLOAT_EQ(low, 30);
  EXPECT_FLOAT_EQ(high, 34);
  // Back at the origin, the largest window x equals the length of the x axis.
  glLoadIdentity();

  VagBody root;
  root.bodyId = 0;
  // Body 0 ignores its axesSize: 300 still gives a reach of 10, while body 4 below reaches 30 with
  // the same size.
  root.axesSize = 300;
  float reach = 0;
  for (const auto& p : pvtest::points(pvtest::feedback([&] { root.drawAxes(false); })))
    reach = std::max(reach, p[0]);
  EXPECT_NEAR(reach, 10, 1e-3);
  VagBody other;
  other.bodyId = 4;
  other.axesSize = 300;
  reach = 0;
  for (const auto& p : pvtest::points(pvtest::feedback([&] { other.drawAxes(false); })))
    reach = std::max(reach, p[0]);
  EXPECT_NEAR(reach, 30, 1e-3);
}

TEST(VagBodyClassifyTest, SortThenClassifyGivesTwoGroups) {
  VagMaterial a, m2;
  BodyBuilder b;
  b.square(&a, 0, 0, 1, 1);
  b.square(&a, 2, 0, 3, 1);
  b.square(&m2, 4, 0, 5, 1);
  b.square(&a, 6, 0, 7, 1);
  b.finish();
  // Neighbours with the same material form one render element: a a, m2, a makes three.
  EXPECT_EQ(b.body.renderElementCount, 3);
  b.body.sortElementsByMaterial();
  // Sorting only reorders the elements, here to a a a, m2; the groups are rebuilt by classifying
  // again.
  b.body.classifyElements();
  EXPECT_EQ(b.body.renderElementCount, 2);
  EXPECT_EQ(b.body.renderElements[0]->material(), &a);
  EXPECT_EQ(b.body.renderElements[1]->material(), &m2);
}

TEST(VagBodyClassifyTest, OverrideMaterialReclassifiesOnlyWhenTransparencyChanges) {
  VagMaterial opaque, other;
  VaMaterial glassModel;
  glassModel.setAttribute(VaMatAlphaAttr(0.5f));
  VagMaterial glass(glassModel);
  BodyBuilder b;
  b.square(&opaque, 0, 0, 1, 1);
  b.finish();
  ASSERT_EQ(b.body.opaqueElements.count(), 1);
  // A marker: a reclassification would refill the list.
  b.body.opaqueElements.clear();
  // The override is opaque like the square's own material, so the list stays as it was, here
  // empty.
  b.body.setOverrideMaterial(&other, true, false);
  EXPECT_TRUE(b.body.opaqueElements.isEmpty());
  // Opaque to transparent is a change, so the lists are refilled and the square moves over.
  // Clearing the override moves it back.
  b.body.setOverrideMaterial(&glass, true, false);
  EXPECT_EQ(b.body.transparentElements.count(), 1);
  b.body.clearOverrideMaterial(false);
  EXPECT_EQ(b.body.opaqueElements.count(), 1);
  EXPECT_TRUE(b.body.transparentElements.isEmpty());
}

TEST(VagBodyClassifyTest, MainMaterialIsTheFirstOfTheMostUsed) {
  VagMaterial a, m2;
  BodyBuilder b;
  b.square(&m2, 0, 0, 1, 1);
  b.square(&a, 0, 0, 1, 1);
  b.square(nullptr, 0, 0, 1, 1);
  b.square(&a, 0, 0, 1, 1);
  b.square(&m2, 0, 0, 1, 1);
  b.body.updateMainMaterial();
  // Both materials are used twice and the null one once; m2 wins the tie because its first element
  // comes first.
  EXPECT_EQ(b.body.mainMaterial, &m2);
  VagBody none;
  none.updateMainMaterial();
  EXPECT_EQ(none.mainMaterial, nullptr);
}

TEST(VagBodyClassifyTest, ClearElementsAndRemoveSkin) {
  VagMaterial a;
  BodyBuilder b;
  b.square(&a, 0, 0, 1, 1);
  // Bones and squares alternate, so removeSkin() has to close the gaps and still keep the bones in
  // their order.
  auto* bone1 = new VagBone(VtPoint(0, 0, 0), VtPoint(1, 0, 0));
  b.body.addElement(bone1);
  b.square(&a, 2, 0, 3, 1);
  auto* bone2 = new VagBone(VtPoint(0, 0, 0), VtPoint(0, 1, 0));
  b.body.addElement(bone2);
  b.finish();
  b.body.removeSkin();
  EXPECT_EQ(b.body.elementCount, 2);
  EXPECT_EQ(b.body.elements[0], bone1);
  EXPECT_EQ(b.body.elements[1], bone2);
  EXPECT_TRUE(b.body.vertices.isEmpty());

  // Skin is added again so that clearElements() meets bones, skin and filled render lists
  // together.
  b.square(&a, 0, 0, 1, 1);
  b.finish();
  b.body.clearElements();
  EXPECT_EQ(b.body.elementCount, 0);
  EXPECT_TRUE(b.body.elements.isEmpty());
  EXPECT_TRUE(b.body.vertices.isEmpty());
  EXPECT_TRUE(b.body.opaqueElements.isEmpty());
  EXPECT_TRUE(b.body.transparentElements.isEmpty());
  EXPECT_EQ(b.body.renderElementCount, 0);
  EXPECT_EQ(b.body.vertexArray, nullptr);
  EXPECT_TRUE(b.body.boundsValid);
}

}  // namespace
