// The animation drawable: its body table and records, selection serials,
// drawable lists, palette and destruction; its mapping tables, frame index,
// frame queries and frame rate.
#include "animation/VagAnim.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "model/VaMaterial.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"

namespace {

// A drawable that draws nothing and has just a name, enough to fill the lists and to be found in
// printed output.
class Named : public VagDrawable {
 public:
  explicit Named(const char* n) { name = VtStr(n); }
  void draw(bool) override {}
};

VtDArray<int> ids(std::initializer_list<int> list) {
  VtDArray<int> out;
  for (int i : list) out.append(i);
  return out;
}

// A std::vector can be compared with EXPECT_EQ, which prints both contents when they differ.
std::vector<int> asVector(const VtDArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// A model whose body table holds bodies of these ids (-1: an empty slot),
// every body but 0 hung on body 0.
VagGraphicModel* modelOf(std::initializer_list<int> slots) {
  // The caller owns the model; the tests put it in a unique_ptr.
  auto* m = new VagGraphicModel;
  for (int id : slots) {
    VagBody* b = nullptr;
    if (id >= 0) {
      b = new VagBody;
      b->bodyId = id;
      // Body 0 is left out of bodyCount, and so are empty slots: {0, 1, -1, 3} gives four slots
      // but a bodyCount of 2.
      if (id != 0) ++m->bodyCount;
    }
    // An empty slot is appended as a null pointer, so that the bodies after it keep a position
    // equal to their id.
    m->bodies.append(b);
  }
  return m;
}

class VagAnimTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(VagAnimTest, Defaults) {
  VagAnim a;
  EXPECT_STREQ(a.name.chars(), "Animation");
  EXPECT_EQ(a.magic, VagAnim::kMagic);
  // A new animation reads its frame from its own currentFrame, through a pointer.
  EXPECT_EQ(a.frameRef, &a.currentFrame);
  EXPECT_EQ(a.frame(), 0);
  EXPECT_TRUE(a.isPickable());
  EXPECT_FALSE(a.drawOptions.backfaceRemoval);
  EXPECT_TRUE(a.drawOptions.flexiblePolygons);
  EXPECT_EQ(a.drawOptions.overrideAlpha, 0.5f);
  EXPECT_EQ(a.attachMode, 2);
  EXPECT_EQ(a.forcedAlphaLevel, -1.0f);
  EXPECT_EQ(a.frameRate, -1.0f);
  // -1 means no frame; without a motion there is neither a first nor a last one.
  EXPECT_EQ(a.firstFrame(), -1);
  EXPECT_EQ(a.lastFrame(), -1);
  EXPECT_FALSE(a.hasMotion());
  EXPECT_FALSE(a.reservedQuery());
  VagAnimBodyData_t record;
  EXPECT_EQ(record.bodyId, -1);
  // A body record starts with backface removal on, while the animation's own draw options above
  // start with it off.
  EXPECT_TRUE(record.drawOptions.backfaceRemoval);
}

// The table has one record for each existing body, without gaps. The index is read by body id and
// gives the row in the table, or -1 where there is no body.
TEST_F(VagAnimTest, BodyTables) {
  VtDArray<VagAnimBodyData_t> table;
  VtDArray<int> index;
  // The root alone.
  VagAnim::buildBodyTable(ids({0}), 1, table, index);
  ASSERT_EQ(table.count(), 1);
  EXPECT_EQ(table[0].bodyId, 0);
  EXPECT_EQ(asVector(index), std::vector<int>({0}));
  // Empty slots after a renumbering.
  VagAnim::buildBodyTable(ids({0, 1, -1, 3}), 3, table, index);
  ASSERT_EQ(table.count(), 3);
  EXPECT_EQ(table[2].bodyId, 3);
  EXPECT_EQ(asVector(index), std::vector<int>({0, 1, -1, 2}));

  // A refresh after a body was added keeps every old record.
  Named d("on body 1");
  // The state is set directly on the record, so the refresh below has something to lose in each
  // field that is checked.
  table[1].hidden = true;
  VagAnim::setBodySelected(table[1], true);
  table[1].drawOptions.styleSet = true;
  table[1].drawOptions.style = 2;
  table[1].drawables.append(&d);
  const uint64_t serial = table[1].selectionSerial;
  // Body 4 gets row 3, and the earlier bodies keep their rows and records. buildBodyTable, by
  // contrast, starts from default records.
  VagAnim::refreshBodyTable(ids({0, 1, -1, 3, 4}), 4, table, index);
  ASSERT_EQ(table.count(), 4);
  EXPECT_EQ(asVector(index), std::vector<int>({0, 1, -1, 2, 3}));
  EXPECT_TRUE(table[1].hidden);
  EXPECT_TRUE(table[1].selected);
  // The serial must stay the same: a refresh is not a new selection, and a new number would change
  // the order of selection.
  EXPECT_EQ(table[1].selectionSerial, serial);
  EXPECT_EQ(table[1].drawOptions.style, 2);
  ASSERT_EQ(table[1].drawables.count(), 1);
  EXPECT_EQ(*table[1].drawables.at(0), &d);
  EXPECT_EQ(table[3].bodyId, 4);
  EXPECT_FALSE(table[3].hidden);
  EXPECT_EQ(table[3].drawables.count(), 0);
}

TEST_F(VagAnimTest, SetModelBuildsTheTableAndThePaletteOnce) {
  // Both models are declared before the animation, so they outlive it.
  std::unique_ptr<VagGraphicModel> rootOnly(modelOf({0}));
  std::unique_ptr<VagGraphicModel> gaps(modelOf({0, 1, -1, 3}));
  VagAnim a;
  a.setModel(rootOnly.get());
  ASSERT_EQ(a.bodyTable.count(), 1);
  EXPECT_EQ(a.bodyTable[0].bodyId, 0);
  EXPECT_EQ(asVector(a.bodyTableIndex), std::vector<int>({0}));
  ASSERT_EQ(a.palette.count(), 8);
  EXPECT_TRUE(a.paletteDirty);
  // Kept to show later that a second setModel leaves the same material objects in place rather
  // than making new ones.
  VagMaterial* first = a.palette[0];

  // Both models have a body 0, so a refresh by id would carry this flag over. setModel must not do
  // that.
  a.bodyData(0).hidden = true;
  a.setModel(gaps.get());
  ASSERT_EQ(a.bodyTable.count(), 3);
  EXPECT_FALSE(a.bodyData(0).hidden);  // a new model: state lost
  EXPECT_EQ(a.bodyData(3).bodyId, 3);
  EXPECT_EQ(asVector(a.bodyTableIndex), std::vector<int>({0, 1, -1, 2}));
  EXPECT_EQ(a.palette[0], first);
  // Id 2 is within the index but its slot is empty, so the lookup gives null.
  EXPECT_EQ(a.findBodyData(2), nullptr);

  // A copy has a full table of default records.
  a.bodyData(1).hidden = true;
  // The copy shares the model by pointer but builds its own records, so the flag set on body 1
  // doesn't come along.
  VagAnim copy(a);
  ASSERT_EQ(copy.bodyTable.count(), 3);
  EXPECT_FALSE(copy.bodyData(1).hidden);
  EXPECT_EQ(copy.graphicModel(), gaps.get());
  // The constructor that takes a model fills the body table but makes no palette; in this test the
  // palette comes from setModel.
  VagAnim built(gaps.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(built.bodyTable.count(), 3);
  EXPECT_EQ(built.palette.count(), 0);
}

// Adding, renumbering and removing bodies through the animation keeps the state of the other
// bodies, unlike setModel with another model.
TEST_F(VagAnimTest, BodyEditsKeepTheRecords) {
  VagGraphicModel model;
  model.addReferenceSystemZero();
  VagAnim a;
  a.setModel(&model);
  VagBody* one = a.addModelBody(model.body(0), 1);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(a.addModelBody(one, 2), nullptr);
  ASSERT_EQ(a.bodyTable.count(), 3);
  a.bodyData(1).hidden = true;
  VagAnim::setBodySelected(a.bodyData(2), true);
  Named d("handle");
  a.bodyData(2).drawables.append(&d);
  // The drawable was put into the list directly, without an attach call, so its body id is set by
  // hand. The renumbering below is expected to update it.
  d.attachedBodyId = 2;
  ASSERT_NE(a.addModelBody(one, 3), nullptr);
  EXPECT_TRUE(a.bodyData(1).hidden);
  EXPECT_TRUE(a.bodyData(2).selected);
  EXPECT_FALSE(a.bodyData(3).hidden);

  // The record moves with its body: id 2 stops resolving, and id 9 has the selection and the
  // drawable.
  ASSERT_TRUE(a.renumberModelBody(2, 9));
  EXPECT_EQ(a.findBodyData(2), nullptr);
  ASSERT_NE(a.findBodyData(9), nullptr);
  EXPECT_TRUE(a.bodyData(9).selected);
  EXPECT_EQ(d.attachedBodyId, 9);
  EXPECT_TRUE(a.bodyHasDrawable(9, &d));

  ASSERT_TRUE(a.removeModelBody(3));
  EXPECT_EQ(a.findBodyData(3), nullptr);
  EXPECT_TRUE(a.bodyData(1).hidden);
  // Removing an id that is already gone fails. So does adding a body under an id in use, as with 9
  // below, or without a model.
  EXPECT_FALSE(a.removeModelBody(3));
  EXPECT_EQ(a.addModelBody(one, 9), nullptr);
  VagAnim noModel;
  EXPECT_EQ(noModel.addModelBody(one, 20), nullptr);
  // Empties the body table, whose record for body 9 still lists d. d is declared after a and so is
  // destroyed before it.
  a.setModel(nullptr);
}

// Mapping sliders are matched to model sliders by name, and each match links a slider's position
// in the model to a variable of the mapping.
TEST_F(VagAnimTest, SliderLinks) {
  std::unique_ptr<VagGraphicModel> model(modelOf({0}));
  auto* face = new VagSliderGroup;
  face->name = VtStr("face");
  VtDArray<VagSlider> sliders;
  for (const char* n : {"smile", "blink"}) {
    VagSlider s;
    s.index = sliders.count();
    s.name = VtStr(n);
    sliders.append(s);
  }
  face->setSliders(sliders);
  model->sliderGroups.append(face);
  VaLoadedMapping mapping;
  VaBlendEffectMap faceMap;
  faceMap.sliderGroup = VtStr("face");
  faceMap.sliders.append(VaBlendEffectSlider{VtStr("blink"), 4});
  faceMap.sliders.append(VaBlendEffectSlider{VtStr("frown"), 5});
  mapping.blendEffectMaps.append(faceMap);

  VagAnim a;
  a.setModel(model.get());
  EXPECT_EQ(a.sliderGroups.count(), 0);  // no mapping yet
  VtReportError("older trouble");        // an old error costs nothing
  // Marks the newest entry, so that the check below sees just what setMapping adds and not the
  // older error.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  a.setMapping(&mapping);
  ASSERT_EQ(a.sliderGroups.count(), 1);
  EXPECT_EQ(a.sliderGroups[0].group, face);
  ASSERT_EQ(a.sliderGroups[0].count(), 1);
  // blink is the second slider of the model, so index 1, and the mapping ties it to variable 4.
  // frown has no match and is left out.
  EXPECT_EQ(a.sliderGroups[0][0].sliderIndex, 1);
  EXPECT_EQ(a.sliderGroups[0][0].sysVarId, 4);
  // The message about frown is in the chain, yet it doesn't count as an error: a missing slider is
  // tolerated, a missing group is not.
  EXPECT_FALSE(VtErrorAddedSince(mark));
  EXPECT_EQ(pvtest::newestMessage(), "The mapping specifies slider frown, which doesn't exist in the model.");

  // A group the model lacks: its error, then "Unable to set up sliders.",
  // and no slider groups at all, those before it included.
  VaBlendEffectMap bodyMap;
  bodyMap.sliderGroup = VtStr("body");
  mapping.blendEffectMaps.append(bodyMap);
  VtGlobalExceptionHandler().clear();
  a.setMapping(&mapping);
  EXPECT_EQ(a.sliderGroups.count(), 0);
  // The messages are listed newest first, so the closing "Unable to set up sliders." is at the top
  // and the note on frown, the first one reported, at the bottom.
  EXPECT_EQ(
      pvtest::messages(),
      (std::vector<std::string>{"Unable to set up sliders.",
                                "The mapping specifies a slider group that doesn't exist in the model.",
                                "The mapping specifies slider frown, which doesn't exist in the model."}));
  a.setModel(nullptr);
}

TEST_F(VagAnimTest, RecordLookUpRefusesIdsWithoutABody) {
  VagAnim a;
  VagAnim::buildBodyTable(ids({0, -1, 2}), 2, a.bodyTable, a.bodyTableIndex);
  EXPECT_NE(a.findBodyData(2), nullptr);
  // The ids are a negative one, an empty slot, the first one past the end of the index, and one
  // far beyond it.
  for (int id : {-1, 1, 3, 1000000}) {
    EXPECT_EQ(a.findBodyData(id), nullptr) << id;
    a.hideBody(id);  // nothing happens
    Named d("x");
    EXPECT_FALSE(a.bodyHasDrawable(id, &d));
  }
  a.hideBody(2);
  EXPECT_TRUE(a.bodyData(2).hidden);
  a.hideBody(0);
  // Bodies 0 and 2 are the only ones in the table and both are hidden by now, so the flag comes
  // out true.
  a.updateAllBodiesHidden();
  EXPECT_TRUE(a.allBodiesHidden);
  a.unhideAllBodies(false);
  EXPECT_FALSE(a.allBodiesHidden);
  EXPECT_FALSE(a.bodyData(2).hidden);
}

// The serials come from one count shared by all animations, so the order of selection can be
// compared between bodies of different animations.
TEST_F(VagAnimTest, SelectionSerialsRiseAcrossAnimations) {
  VagAnim a, b;
  VagAnim::buildBodyTable(ids({0, 1}), 2, a.bodyTable, a.bodyTableIndex);
  VagAnim::buildBodyTable(ids({0, 1}), 2, b.bodyTable, b.bodyTableIndex);
  VagAnim::setBodySelected(a.bodyData(1), true);
  VagAnim::setBodySelected(b.bodyData(0), true);
  EXPECT_GE(a.bodyData(1).selectionSerial, 1u);
  EXPECT_GT(b.bodyData(0).selectionSerial, a.bodyData(1).selectionSerial);
  VagAnim::setBodySelected(a.bodyData(1), false);
  EXPECT_FALSE(a.bodyData(1).selected);
  // 0 stands for not selected, which is why the serial of a selected body is at least 1.
  EXPECT_EQ(a.bodyData(1).selectionSerial, 0u);
}

TEST_F(VagAnimTest, DrawableLists) {
  VagAnim a;
  std::ostringstream empty;
  a.printDrawables(empty);
  EXPECT_EQ(empty.str(), "  There are no drawables on this animation.\n");
  Named one("floor"), two("axes"), three("glass");
  a.drawables.append(&one);
  a.drawables.append(&two);
  // The transparent list is separate: glass is neither printed nor found by hasDrawable, just by
  // the query for its own list.
  a.transparentDrawables.append(&three);
  std::ostringstream listed;
  a.printDrawables(listed);
  EXPECT_EQ(listed.str(), "  The list of drawables on this animation are:\n    floor\n    axes\n");
  EXPECT_TRUE(a.hasDrawable(&two));
  EXPECT_FALSE(a.hasDrawable(&three));
  EXPECT_TRUE(a.hasTransparentDrawable(&three));
}

TEST_F(VagAnimTest, PaletteAndModelChanges) {
  VagAnim a;
  a.makePalette();
  ASSERT_EQ(a.palette.count(), 8);
  // The cast gives null if the slot is empty or holds another kind of attribute, and the next
  // check then stops the test before d is used.
  const auto* d = dynamic_cast<const Va_MatRGBAttr*>(a.palette[0]->findAttribute(VA_DIFFUSE_SLOT));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->red, 0.0f);
  // Colour parts are stored from 0 to 1, so a byte value of 66 becomes about 0.259 and 159 about
  // 0.624.
  EXPECT_FLOAT_EQ(d->green, 66 / 255.0f);
  EXPECT_FLOAT_EQ(d->blue, 159 / 255.0f);
  VagMaterial* first = a.palette[0];
  // No model: empty tables and slider links, the palette kept.
  VagAnim::buildBodyTable(ids({0, 1}), 2, a.bodyTable, a.bodyTableIndex);
  // Gives setModel something to clear; without these entries the counts of 0 below would prove
  // nothing.
  a.sliderGroups.resize(2);
  a.setModel(nullptr);
  EXPECT_EQ(a.bodyTable.count(), 0);
  EXPECT_EQ(a.bodyTableIndex.count(), 0);
  EXPECT_EQ(a.sliderGroups.count(), 0);
  ASSERT_EQ(a.palette.count(), 8);
  EXPECT_EQ(a.palette[0], first);
}

TEST_F(VagAnimTest, DestructionLeavesDrawablesAndChildrenAndUnhidesTheChildren) {
  Named kept("kept");
  VagAnim child;
  VagAnim::buildBodyTable(ids({0, 1}), 2, child.bodyTable, child.bodyTableIndex);
  child.hideBody(1);
  {
    // Created on the heap so that it can be destroyed while kept and child still exist and can be
    // looked at.
    auto* parent = new VagAnim;
    // The child is put into the lists directly, so its own parent pointer is not set; the
    // destructor has to work from the parent's list.
    parent->children.push_back(&child);
    parent->drawables.append(&kept);
    parent->drawables.append(&child);
    // The same drawable is in two lists. The destructor owns neither entry: a delete would hit an
    // object on the stack.
    parent->transparentDrawables.append(&kept);
    delete parent;
  }
  EXPECT_TRUE(kept.isValid());
  EXPECT_EQ(child.magic, VagAnim::kMagic);
  // Body 1 was hidden before the parent went; the parent's destructor shows the bodies of its
  // children again.
  EXPECT_FALSE(child.bodyData(1).hidden);
}

TEST_F(VagAnimTest, CopiesAreNotAttachedAndStartEmpty) {
  VaMotion motion;
  motion.appendFrame(VaFrame(2, 1));
  VagAnim a;
  a.name = VtStr("walk");
  a.attachedBodyId = 3;
  a.attachMode = 1;
  a.missingFrameMode = 1;
  a.pickable = false;
  a.currentFrame = 7;
  // Any entry will do here, even the animation itself, to show that the copy's list starts empty.
  a.drawables.append(&a);
  a.setMotion(&motion);
  VagAnim copy(a);
  EXPECT_STREQ(copy.name.chars(), "walk");
  EXPECT_EQ(copy.attachedBodyId, -1);
  EXPECT_EQ(copy.attachMode, 1);
  EXPECT_EQ(copy.missingFrameMode, 1);
  EXPECT_FALSE(copy.isPickable());
  // The copy constructor takes over settings such as the name and modes, but not the place in the
  // tree or the current frame: 7 becomes 0.
  EXPECT_EQ(copy.frame(), 0);
  EXPECT_EQ(copy.drawables.count(), 0);
  EXPECT_EQ(copy.motion(), &motion);
  // The motion pointer is copied but the frame index is not built; that takes a call to
  // motionChanged, as shown below.
  EXPECT_EQ(copy.frameIndex.count(), 0);

  VagAnim other;
  other.copyFrom(a);
  // Unlike the copy constructor, copyFrom does take over the current frame.
  EXPECT_EQ(other.frame(), 7);
  EXPECT_EQ(other.motion(), &motion);
  EXPECT_EQ(other.frameIndex.count(), 0);
  other.motionChanged();
  // The index has one entry for each frame from 1 to the last id, so a motion with the single
  // frame 2 gives two.
  EXPECT_EQ(other.frameIndex.count(), 2);
}

// A motion with frames of the given ids, one variable each.
void fill(VaMotion& motion, std::initializer_list<int> frameIds) {
  // Frames are appended in the order given and not sorted, so the caller must list the ids in
  // ascending order where the test needs that.
  for (int id : frameIds) motion.appendFrame(VaFrame(id, 1));
}

TEST_F(VagAnimTest, FrameIndexAndQueries) {
  VaMotion motion;
  fill(motion, {2, 3, 6});
  VagAnim a;
  a.setMotion(&motion);
  // Entry i stands for frame i + 1 and holds the position of the latest motion frame at or before
  // it, or -1. Frames 4 and 5 therefore repeat position 1, that of frame 3.
  EXPECT_EQ(asVector(a.frameIndex), std::vector<int>({-1, 0, 1, 1, 1, 2}));
  // The index does give a position for frame 4, but it is that of frame 3, so the id has to be
  // compared as well.
  EXPECT_FALSE(a.hasMotionFrame(4));
  EXPECT_TRUE(a.hasMotionFrame(2));
  EXPECT_EQ(a.motionFrame(3), motion.frameAt(1));
  EXPECT_EQ(a.motionFrame(0), nullptr);
  EXPECT_EQ(a.motionFrame(7), nullptr);

  a.currentFrame = 5;
  EXPECT_EQ(a.currentMotionFrame(false), nullptr);
  a.missingFrameMode = 1;
  // Mode 1 fills a gap with the latest earlier frame: at 5 that is frame 3, position 1. Passing
  // true asks for the exact frame and gives null again.
  EXPECT_EQ(a.currentMotionFrame(false), motion.frameAt(1));
  EXPECT_EQ(a.currentMotionFrame(true), nullptr);
  a.currentFrame = 1;  // before the first frame with data
  EXPECT_EQ(a.currentMotionFrame(false), nullptr);

  const struct {
    int frame, next, previous;
  } steps[] = {{0, 2, -1}, {2, 3, -1}, {3, 6, 2}, {5, 6, 3}, {6, -1, 3}, {9, -1, 6}};
  // The start need not have data: from 5, in the gap, the search finds 6 and 3, and from 9, past
  // the end, it finds 6 going back.
  for (const auto& s : steps) {
    EXPECT_EQ(a.nextOwnFrame(s.frame), s.next) << s.frame;
    EXPECT_EQ(a.previousOwnFrame(s.frame), s.previous) << s.frame;
  }
  EXPECT_EQ(a.firstFrame(), 2);
  EXPECT_EQ(a.lastFrame(), 6);
}

TEST_F(VagAnimTest, EmptyAndMissingMotions) {
  VaMotion empty;
  VagAnim a;
  // Both elements must have the same type for the list to be deduced, hence the cast on nullptr.
  for (VaMotion* m : {&empty, static_cast<VaMotion*>(nullptr)}) {
    a.setMotion(m);
    EXPECT_EQ(a.frameIndex.count(), 0);
    EXPECT_FALSE(a.hasMotionFrame(1));
    EXPECT_EQ(a.motionFrame(1), nullptr);
    EXPECT_EQ(a.currentMotionFrame(false), nullptr);
    EXPECT_EQ(a.nextOwnFrame(0), -1);
    EXPECT_EQ(a.previousOwnFrame(5), -1);
    EXPECT_EQ(a.firstOwnFrame(), -1);
    EXPECT_EQ(a.lastOwnFrame(), -1);
  }
}

TEST_F(VagAnimTest, FrameIdsOutsideTheIndex) {
  // Ids below 1 are left out of the index.
  VaMotion low;
  fill(low, {-3, 0, 2});
  VagAnim a;
  a.setMotion(&low);
  // Frame 1 has no entry although frames -3 and 0 come before it. Frame 2 has position 2, because
  // positions still count the frames left out.
  EXPECT_EQ(asVector(a.frameIndex), std::vector<int>({-1, 2}));
  EXPECT_TRUE(a.hasMotionFrame(2));
  EXPECT_TRUE(pvtest::messages().empty());

  // A last id beyond the bound: an error and no index, nothing allocated.
  VaMotion high;
  // The index needs an entry for each number up to the last id, so two frames like these would
  // take two billion entries.
  fill(high, {1, 2000000000});
  a.setMotion(&high);
  EXPECT_EQ(a.frameIndex.count(), 0);
  EXPECT_EQ(pvtest::newestMessage(),
            "The motion's frame ids run to 2000000000; an animation can show frames up to 10000000 only.");
  // Frame 1 is in the motion, but lookups go through the index and find nothing without it.
  EXPECT_EQ(a.motionFrame(1), nullptr);
}

// An index kept through motionFrameInserted is the one a rebuild makes,
// after every frame: inserted in order, appended out of order, or changed
// behind the animation's back.
TEST_F(VagAnimTest, InsertedFramesIndexAsARebuild) {
  // kInsert puts the frame in its place by id, kAppend puts it at the end whatever its id, and
  // kUntold appends it without telling the animation.
  enum How { kInsert, kAppend, kUntold };
  struct Step {
    int id;
    How how;
  };
  const struct {
    const char* name;
    std::vector<int> start;
    // The number at which the index starts; frames with lower ids stay in the motion but get no
    // entry.
    int firstFrameNumber;
    std::vector<Step> steps;
  } cases[] = {
      {"first frame", {}, 1, {{1, kInsert}, {2, kInsert}, {3, kInsert}}},
      {"at the end", {1, 2, 3}, 1, {{4, kInsert}, {5, kInsert}, {6, kAppend}}},
      {"gaps at the end", {2, 5}, 1, {{9, kInsert}, {10, kInsert}, {14, kAppend}}},
      {"in the middle", {1, 3, 7, 8}, 1, {{2, kInsert}, {5, kInsert}, {4, kInsert}, {6, kInsert}}},
      {"gaps filled", {1, 10}, 1, {{5, kInsert}, {3, kInsert}, {9, kInsert}, {2, kInsert}, {11, kInsert}}},
      {"new first frame", {5, 6}, 1, {{2, kInsert}, {1, kInsert}, {3, kInsert}}},
      {"duplicate ids", {1, 2, 3}, 1, {{3, kInsert}, {2, kInsert}, {3, kAppend}, {1, kInsert}, {4, kInsert}}},
      {"an appended unsorted frame", {1, 2, 5}, 1, {{3, kAppend}, {6, kInsert}, {4, kInsert}, {7, kAppend}}},
      {"a lower last frame", {1, 2, 5}, 1, {{4, kAppend}, {8, kInsert}}},
      {"ids below 1",
       {-3, 0, 2},
       1,
       {{-1, kInsert}, {1, kInsert}, {4, kInsert}, {-5, kInsert}, {0, kInsert}}},
      {"ids all below 1 at first", {-2, 0}, 1, {{-1, kInsert}, {3, kInsert}, {5, kInsert}}},
      {"frames below firstFrameNumber",
       {1, 2, 6},
       4,
       {{3, kInsert}, {5, kInsert}, {8, kInsert}, {4, kInsert}}},
      {"an untold change", {1, 2, 3}, 1, {{5, kUntold}, {4, kInsert}, {6, kInsert}}},
      {"beyond the bound", {1, 2}, 1, {{20000000, kInsert}, {3, kInsert}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VaMotion motion;
    for (int id : c.start) motion.appendFrame(VaFrame(id, 1));
    VagAnim kept;
    // Must be set before setMotion, which builds the index from this number.
    kept.firstFrameNumber = c.firstFrameNumber;
    kept.setMotion(&motion);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.id);
      const VaFrame frame(step.id, 1);
      const VaFrame* added = step.how == kInsert ? motion.insertFrame(frame) : motion.appendFrame(frame);
      // The index of kept is now out of date. The next step that does report a frame must notice
      // this and account for both frames.
      if (step.how == kUntold) continue;
      // With frames 1, 3, 7, 8 the index is 0, 0, 1, 1, 1, 1, 2, 3. Inserting frame 2 must also
      // move up the positions after it: 0, 1, 2, 2, 2, 2, 3, 4.
      kept.motionFrameInserted(added);
      VagAnim rebuilt;
      rebuilt.firstFrameNumber = c.firstFrameNumber;
      rebuilt.setMotion(&motion);
      // A mismatch ends the whole test, since later steps would start from a wrong index and fail
      // as a result.
      ASSERT_EQ(asVector(kept.frameIndex), asVector(rebuilt.frameIndex));
      EXPECT_EQ(kept.firstOwnFrame(), rebuilt.firstOwnFrame());
    }
  }
}

TEST_F(VagAnimTest, FrameRate) {
  VaMotion motion;
  fill(motion, {1});
  VagAnim a;
  // With no motion there is no rate, which is reported as -1.
  a.updateFrameRate();
  EXPECT_EQ(a.frameRate, -1.0f);
  a.setMotion(&motion);
  a.frameRate = 24;
  a.updateFrameRate();  // no FRAME_RATE: the old rate stays
  EXPECT_EQ(a.frameRate, 24.0f);
  motion.setFrameRate(30);
  a.updateFrameRate();
  EXPECT_EQ(a.frameRate, 30.0f);
  // A rate of 0 that is present resets the animation to -1, whereas a missing attribute leaves the
  // old rate alone.
  motion.setAttribute(VtStr("FRAME_RATE"), VtStr("0"));
  a.updateFrameRate();
  EXPECT_EQ(a.frameRate, -1.0f);
}

TEST_F(VagAnimTest, WritableBodyMaps) {
  VaLoadedMapping mapping;
  VaUnlockedBodyMap three, seven;
  three.bodyId = 3;
  seven.bodyId = 7;
  mapping.addBodyMap(three);
  mapping.addBodyMap(seven);
  VagAnim a;
  a.setMapping(&mapping);
  // The array is read by body id, so it runs to the highest id, 7, and has 8 entries; those
  // without a body map are empty.
  ASSERT_EQ(a.writableBodyMaps.count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bool(a.writableBodyMaps[i]), i == 3 || i == 7) << i;
  EXPECT_EQ(a.writableBodyMaps[7]->bodyMap->bodyId, 7);
  // The entry points into the mapping and doesn't copy it, so the mapping has to outlive the
  // animation's use of it.
  EXPECT_EQ(a.writableBodyMaps[7]->lockedVariables, &mapping.lockedVariables);
  // Added by hand so that the clearing of the slider links by setMapping(nullptr) can be seen.
  a.sliderGroups.resize(1);
  a.setMapping(nullptr);
  EXPECT_EQ(a.writableBodyMaps.count(), 0);
  EXPECT_EQ(a.sliderGroups.count(), 0);
  EXPECT_EQ(a.mapping(), nullptr);
}

}  // namespace
