// The animation's render options down the tree, the body display state,
// the override material's palette tint, shadows and the searches by body
// map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "model/VaMaterial.h"
#include "motion/VaGraphicMapping.h"

namespace {

// A model whose body k has parent parents[k] (body 0 the root, -1).
VagGraphicModel* treeModel(std::initializer_list<int> parents) {
  // A parent must be listed before its children, because it is looked up in the table while the
  // child is being made. The position in the list becomes the body id, and the caller owns the
  // model.
  auto* m = new VagGraphicModel;
  int id = 0;
  for (int p : parents) {
    auto* b = new VagBody;
    b->bodyId = id++;
    if (p >= 0) {
      b->parentBody = m->bodies[p];
      m->bodies[p]->children.append(b);
    }
    m->bodies.append(b);
  }
  return m;
}

// A body map driving the given degrees of freedom (codes 1-3
// translations, 4-6 rotations), each by its own variable.
VaUnlockedBodyMap driving(int bodyId, std::initializer_list<int> codes) {
  // Entry c - 1 holds the variable for code c, and 0 leaves that freedom undriven: codes {4} give
  // 0, 0, 0, 1, 0, 0.
  VtIntArray ids(6);
  for (int i = 0; i < 6; ++i) ids[i] = 0;
  int var = 1;
  for (int c : codes) ids[c - 1] = var++;
  return VaUnlockedBodyMap(bodyId, VtIntArray{1, 2, 3, 4, 5, 6}, ids);
}

// Keeps the order of the table, so comparisons with it check the order of a result as well as its
// members. Null entries are not allowed.
std::vector<int> idsOf(const VtDArray<VagBody*>& bodies) {
  std::vector<int> out;
  for (const VagBody* b : bodies) out.push_back(b->id());
  return out;
}

// A six-body tree shown by an animation that only points to it. The fixture owns the model, and
// anim, declared after it, is destroyed first.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    //        0
    //      1   4
    //     2 3   5
    model.reset(treeModel({-1, 0, 1, 1, 0, 4}));
    anim.setModel(model.get());
  }
  void TearDown() override {
    // The children are locals of the test body and are already gone here, so their pointers must
    // leave the list before anim is used further or destroyed.
    anim.children.clear();
    anim.setModel(nullptr);
  }
  std::unique_ptr<VagGraphicModel> model;
  VagAnim anim;
};

TEST_F(Display, RecursiveSettersReachTheWholeTreeOnlyWhenAsked) {
  // A chain of three, linked by hand in both directions, shows whether a setter goes deeper than
  // the direct children.
  VagAnim child, grandchild;
  anim.children.push_back(&child);
  child.parent = &anim;
  child.children.push_back(&grandchild);
  grandchild.parent = &child;
  struct Case {
    const char* what;
    std::function<void(VagAnim&, bool)> set;
    std::function<bool(const VagAnim&)> isSet;
  };
  // Each value set here differs from the starting one; otherwise the check that the child is still
  // unset would prove nothing.
  const std::vector<Case> cases = {
      {"wire frame", [](VagAnim& a, bool r) { a.setWireFrame(true, r); },
       [](const VagAnim& a) { return a.drawOptions.wireFrame; }},
      {"flexible normals", [](VagAnim& a, bool r) { a.setFlexibleNormals(true, r); },
       [](const VagAnim& a) { return a.drawOptions.flexibleNormals; }},
      {"back faces", [](VagAnim& a, bool r) { a.setBackfaceRemoval(true, r); },
       [](const VagAnim& a) { return a.drawOptions.backfaceRemoval; }},
      {"bones pick only", [](VagAnim& a, bool r) { a.setBonesPickOnly(true, r); },
       [](const VagAnim& a) { return a.drawOptions.bonesPickOnly; }},
      {"style", [](VagAnim& a, bool r) { a.setRenderStyle(2, r); },
       [](const VagAnim& a) { return a.drawOptions.style == 2; }},
      {"bones", [](VagAnim& a, bool r) { a.setShowBones(true, r); },
       [](const VagAnim& a) { return a.showBones; }},
      {"wire overlay", [](VagAnim& a, bool r) { a.setWireOverlayPass(true, r); },
       [](const VagAnim& a) { return a.wireOverlayPass; }},
      {"flat shading", [](VagAnim& a, bool r) { a.setFlatShading(1, r); },
       [](const VagAnim& a) { return a.flatShading == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(anim, false);
    EXPECT_TRUE(c.isSet(anim));
    EXPECT_FALSE(c.isSet(child));
    // The top animation already holds this value, so the call also shows that an unchanged parent
    // does not stop the descent.
    c.set(anim, true);
    EXPECT_TRUE(c.isSet(child));
    EXPECT_TRUE(c.isSet(grandchild));
  }
  // The skin starts out shown, so here the test switches it off and expects the child to keep it.
  anim.setShowSkin(false, false);
  EXPECT_TRUE(child.showSkin);
  // The axes setters always reach the whole tree.
  anim.setAxesSize(40);
  anim.setAxesOnHiddenBodies(true);
  EXPECT_EQ(grandchild.axesSize, 40.0f);
  EXPECT_TRUE(grandchild.axesOnHiddenBodies);
  // The options struct is passed down as a whole, the nullable override colour included.
  VagDrawOptions_t options;
  options.style = 1;
  options.overrideColour = 0xFF00FFu;
  anim.setDrawOptions(options, true);
  EXPECT_EQ(grandchild.drawOptions.style, 1);
  EXPECT_EQ(grandchild.drawOptions.overrideColour.value(), 0xFF00FFu);
}

TEST_F(Display, FlexiblePolygonsOffPutsDeformedVerticesBackAtRest) {
  VagVertex v;
  v.x = 5;
  v.y = 6;
  v.z = 7;
  v.setNormal(VtPoint(1, 0, 0));
  // The record holds the rest position, the rest normal and the vertex they belong to. The vertex
  // stands at (5, 6, 7), away from its rest at (1, 2, 3), as if deformed.
  model->body(3)->effectVertices.append(VagBody_EffectVertex{{1, 2, 3}, {0, 0, 1}, &v});
  anim.setFlexiblePolygons(true, false);
  EXPECT_EQ(v.x, 5.0f);  // nothing moves until the next draw
  anim.setFlexiblePolygons(false, false);
  EXPECT_FALSE(anim.drawOptions.flexiblePolygons);
  EXPECT_TRUE(v.almostEqual(VtPoint(1, 2, 3)));
  EXPECT_TRUE(v.normal.almostEqual(VtPoint(0, 0, 1)));
  // The vertex is a local while the model outlives the test body, so the record has to go before
  // its pointer dangles.
  model->body(3)->effectVertices.clear();
}

TEST_F(Display, OverrideMaterialTintsThePalette) {
  VagMaterial bare;  // no diffuse attribute: white
  model->body(2)->overrideMaterial = &bare;
  // Cleared so that the later check can only pass if setting the material raised the flag.
  anim.paletteDirty = false;
  anim.setOverrideMaterial(&bare, false);
  EXPECT_EQ(anim.drawOptions.overrideMaterial, &bare);
  // All eight palette entries take the material's colour at half strength, white here.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(anim.palette[i]->tintFactor(), 0.5f);
    EXPECT_EQ(anim.palette[i]->tintColor().red, 1.0f);
    EXPECT_EQ(anim.palette[i]->tintColor().blue, 1.0f);
  }
  EXPECT_TRUE(anim.paletteDirty);
  EXPECT_EQ(VagAnim::overrideMaterialColour(&bare).green, 1.0f);
  // A second material: the old one comes off every body first.
  VagMaterial red;
  red.addDiffuse()->red = 1;
  // Planted directly on the body, so the next call has an old override to take off.
  model->body(2)->overrideMaterial = &bare;
  anim.setOverrideMaterial(&red, false);
  EXPECT_EQ(model->body(2)->overrideMaterial, nullptr);
  EXPECT_EQ(anim.palette[3]->tintColor().green, 0.0f);
  // A null material removes the tint by setting its factor back to 0.
  anim.setOverrideMaterial(nullptr, false);
  EXPECT_EQ(anim.palette[0]->tintFactor(), 0.0f);

  // Without a model the palette is left alone.
  VagAnim bareAnim;
  // The palette is made by hand so that there are entries whose tint can be seen to stay at 0; the
  // test deletes them itself below.
  bareAnim.makePalette();
  bareAnim.setOverrideMaterial(&red, false);
  EXPECT_EQ(bareAnim.drawOptions.overrideMaterial, &red);
  EXPECT_EQ(bareAnim.palette[0]->tintFactor(), 0.0f);
  for (int i = 0; i < 8; ++i) delete bareAnim.palette[i];
  bareAnim.palette.clear();
}

TEST_F(Display, Hiding) {
  anim.hideBody(2);
  // Body 2 was already hidden and is not shown again by being the one kept, so with the others
  // hidden too no visible body is left.
  anim.hideAllBodiesBut(2);
  EXPECT_TRUE(anim.isBodyHidden(2));  // the kept body keeps its state
  EXPECT_TRUE(anim.allBodiesHidden);
  anim.unhideAllBodies(false);
  anim.hideBodyAndUpdate(1);
  anim.hideBody(5);
  EXPECT_FALSE(anim.allBodiesHidden);
  VtDArray<int> hidden;
  anim.hiddenBodyIds(hidden);
  EXPECT_EQ(std::vector<int>(hidden.begin(), hidden.end()), std::vector<int>({1, 5}));
  VagAnim child;
  // This child has no model, so a table with the single body 0 is built by hand to give hideBody
  // an entry to mark.
  VtDArray<int> slots;
  slots.append(0);
  VagAnim::buildBodyTable(slots, 1, child.bodyTable, child.bodyTableIndex);
  child.hideBody(0);
  anim.children.push_back(&child);
  child.parent = &anim;
  // Bodies 1 and 5 are the animation's own hidden ones; the child's body 0 makes the total 3.
  EXPECT_EQ(anim.countHiddenOwnBodies(), 2);
  EXPECT_EQ(anim.countHiddenBodies(), 3);
  // Nothing is selected yet, so the count must not change.
  anim.hideSelectedBodies();
  EXPECT_EQ(anim.countHiddenOwnBodies(), 2);
  anim.selectBody(4);
  anim.hideUnselectedBodies();
  EXPECT_FALSE(anim.isBodyHidden(4));
  // Of the six bodies, only the selected body 4 stays visible.
  EXPECT_EQ(anim.countHiddenOwnBodies(), 5);
  anim.unhideAllBodies(true);
  EXPECT_FALSE(child.isBodyHidden(0));
  anim.hideAllBodies(true);
  EXPECT_TRUE(child.isBodyHidden(0));
  // An animation with no bodies counts as having all of them hidden.
  VagAnim empty;
  empty.updateAllBodiesHidden();
  EXPECT_TRUE(empty.allBodiesHidden);
  anim.hideBodyAndUpdate(99);  // no such body: nothing
}

TEST_F(Display, SelectionAndCurrentBody) {
  VagBody* body = nullptr;
  // Starts at a nonzero value so that the reset to 0 can be seen when nothing is selected.
  uint64_t serial = 7;
  anim.lastSelectedBody(body, serial);
  EXPECT_EQ(body, nullptr);
  EXPECT_EQ(serial, 0u);
  anim.selectBody(2);
  anim.selectBody(5);
  anim.lastSelectedBody(body, serial);
  EXPECT_EQ(body, model->body(5));
  EXPECT_EQ(serial, anim.bodyData(5).selectionSerial);
  EXPECT_GT(anim.bodyData(5).selectionSerial, anim.bodyData(2).selectionSerial);
  // With the latest selection gone, the one before it, body 2, becomes the last selected.
  anim.deselectBody(5);
  anim.lastSelectedBody(body, serial);
  EXPECT_EQ(body, model->body(2));
  EXPECT_EQ(anim.countSelectedBodies(), 1);
  EXPECT_TRUE(anim.anyBodySelected());
  // Serials past 2^31 still order the selections.
  anim.bodyData(3).selected = true;
  // Cut to 32 unsigned bits this serial would be 5, below the 2147483657 given to body 2, and the
  // wrong body would win. Compared in full, body 3 is later.
  anim.bodyData(3).selectionSerial = (uint64_t(1) << 32) + 5;
  anim.bodyData(2).selectionSerial = (uint64_t(1) << 31) + 9;
  anim.lastSelectedBody(body, serial);
  EXPECT_EQ(body, model->body(3));

  // Being current and being selected are separate: body 4 is current but not selected, so there is
  // no selected current body until body 2, which is both, takes over.
  anim.setCurrentBody(4);
  EXPECT_TRUE(anim.isBodyCurrent(4));
  EXPECT_EQ(anim.selectedCurrentBody(), nullptr);
  anim.setCurrentBody(2);
  EXPECT_FALSE(anim.isBodyCurrent(4));
  EXPECT_EQ(anim.selectedCurrentBody(), model->body(2));
  EXPECT_TRUE(anim.hasSelectedCurrentBody());
  VtDArray<VagBody*> selected;
  anim.selectedBodies(selected);
  EXPECT_EQ(idsOf(selected), std::vector<int>({2, 3}));
  anim.clearCurrentBody();
  EXPECT_FALSE(anim.hasSelectedCurrentBody());
  anim.selectBody(42);  // no such body: nothing
  EXPECT_EQ(anim.countSelectedBodies(), 2);
}

TEST_F(Display, AxesAndShadows) {
  anim.setShowAxes(2, true);
  EXPECT_TRUE(anim.showsAxes(2));
  EXPECT_EQ(anim.countShowingAxes(), 1);
  anim.setShowAxesAll(true);
  // Asking for all axes leaves the root out, hence five of the six bodies.
  EXPECT_FALSE(anim.showsAxes(0));
  EXPECT_EQ(anim.countShowingAxes(), 5);

  EXPECT_TRUE(anim.castsShadow(2));
  anim.setWireFrame(true, false);
  EXPECT_FALSE(anim.castsShadow(2));
  anim.setWireFrame(false, false);
  // Options on body 2 alone stop its shadow, while body 3 goes on casting.
  anim.bodyDrawOptions(2)->flagsSet = true;
  anim.bodyDrawOptions(2)->castShadows = false;
  EXPECT_FALSE(anim.castsShadow(2));
  EXPECT_TRUE(anim.castsShadow(3));
  anim.hideBody(3);
  EXPECT_FALSE(anim.castsShadow(3));
  // Body 4 is neither hidden nor given options of its own, so depthOnly alone has to stop its
  // shadow.
  anim.depthOnly = true;
  EXPECT_FALSE(anim.castsShadow(4));
  EXPECT_FALSE(anim.castsShadow(99));
  EXPECT_EQ(anim.bodyDrawOptions(99), nullptr);
}

TEST_F(Display, BodyDrawOptionsAndForgottenMaterials) {
  VagMaterial m;
  VagDrawOptions_t o;
  o.styleSet = true;
  o.style = 2;
  o.overrideColour = 0x123456u;
  o.overrideMaterial = &m;
  // The recursive call reaches body 1 and its children 2 and 3, but not body 4 on the other
  // branch.
  anim.setBodyDrawOptions(1, o, true);
  for (int id : {1, 2, 3}) EXPECT_EQ(anim.bodyData(id).drawOptions.style, 2) << id;
  EXPECT_EQ(anim.bodyData(4).drawOptions.style, 0);
  anim.setBodyDrawOptions(4, o, false);
  EXPECT_EQ(anim.bodyData(5).drawOptions.style, 0);
  // Clearing with false resets the style and colour but keeps the override material, which
  // forgetMaterial needs to find further down.
  anim.clearBodyDrawOptions(false);
  EXPECT_FALSE(anim.bodyData(2).drawOptions.styleSet);
  EXPECT_TRUE(anim.bodyData(2).drawOptions.overrideColour.isNull());
  EXPECT_EQ(anim.bodyData(2).drawOptions.overrideMaterial, &m);

  VagAnim child;
  child.drawOptions.overrideMaterial = &m;
  anim.children.push_back(&child);
  child.parent = &anim;
  anim.drawOptions.overrideMaterial = &m;
  model->body(5)->overrideMaterial = &m;
  // The material is now held by the body options, the animation's options, a model body and the
  // child animation. One recursive call must clear all of them, or a deleted material would still
  // be pointed to.
  anim.forgetMaterial(&m, true);
  EXPECT_EQ(anim.bodyData(2).drawOptions.overrideMaterial, nullptr);
  EXPECT_EQ(anim.drawOptions.overrideMaterial, nullptr);
  EXPECT_EQ(model->body(5)->overrideMaterial, nullptr);
  EXPECT_EQ(child.drawOptions.overrideMaterial, nullptr);
}

TEST_F(Display, DrivenBodiesAndFindBodies) {
  // Without a mapping: every child of the root body.
  EXPECT_EQ(idsOf(anim.drivenBodies(false)), std::vector<int>({1, 4}));
  // Body 1 undriven: its driven child 2 stands in for it (3 has nothing
  // driven below it); 4 is driven.
  VaLoadedMapping mapping;
  // Body 2 gets a single rotation, which makes it driven without passing the searches for all
  // translations or all rotations.
  mapping.addBodyMap(driving(2, {4}));
  mapping.addBodyMap(driving(4, {1, 2, 3, 4, 5, 6}));
  // Body 5 has its translations driven but lies below the driven body 4, so it turns up only when
  // 4 is passed over.
  mapping.addBodyMap(driving(5, {1, 2, 3}));
  anim.setMapping(&mapping);
  EXPECT_TRUE(anim.isBodyDriven(model->body(2)));
  EXPECT_FALSE(anim.isBodyDriven(model->body(3)));
  EXPECT_EQ(idsOf(anim.drivenBodies(false)), std::vector<int>({2, 4}));
  anim.hideBody(4);
  // With only visible bodies wanted, hidden body 4 is passed over and its driven child 5 stands in
  // for it.
  EXPECT_EQ(idsOf(anim.drivenBodies(true)), std::vector<int>({2, 5}));
  anim.unhideBody(4);

  // Runs one search with a fresh collector and returns the ids gathered under this animation, in
  // the order found.
  auto found = [&](const VagBodyFilter& f) {
    VagBodyCollector collector;
    anim.findBodies(collector, f, false);
    std::vector<int> ids;
    for (const VagBody* b : collector[&anim]) ids.push_back(b->id());
    return ids;
  };
  VagBodyFilter driven;
  driven.drivenOnly = true;
  EXPECT_EQ(found(driven), std::vector<int>({2, 4}));  // below the undriven 1, not below the driven 4
  // The search now ends at the first body tested on each branch, even one that fails: undriven
  // body 1 hides body 2 from it, while body 4 passes.
  driven.stopAtTested = true;
  EXPECT_EQ(found(driven), std::vector<int>({4}));
  VagBodyFilter translations;
  translations.allTranslations = true;
  // Body 5 also has all three translations, but the search does not go below body 4 once that has
  // matched.
  EXPECT_EQ(found(translations), std::vector<int>({4}));
  VagBodyFilter rotations;
  rotations.allRotations = true;
  EXPECT_EQ(found(rotations), std::vector<int>({4}));
  VagBodyFilter visible;
  visible.visibleOnly = true;
  // Hiding body 1 takes its whole branch out of the result: 2 and 3 are not hidden themselves, yet
  // only 4 is found.
  anim.hideBody(1);
  EXPECT_EQ(found(visible), std::vector<int>({4}));
  // Body 3 has no map and 1000 is no body, so both give an empty result; only the mapped body 4
  // yields something to write to.
  EXPECT_FALSE(bool(anim.writableBodyMap(3)));
  EXPECT_TRUE(bool(anim.writableBodyMap(4)));
  EXPECT_FALSE(bool(anim.writableBodyMap(1000)));
  // The mapping is a local of this test, so the animation must let go of it before it is
  // destroyed.
  anim.setMapping(nullptr);
}

}  // namespace
