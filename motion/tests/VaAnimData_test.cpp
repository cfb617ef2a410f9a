/*
 * Checks an animation description held in memory: its modified state and client notices, placement
 * values, file kinds, skin units, copies, timecode streams and file checks. The tests change an
 * object through its setters, then compare typed getters with the user value text stored behind
 * them. Refusals are read from the process-wide message chain, which later calls add to, so a
 * check for silence needs the chain cleared first.
 */
#include "motion/VaAnimData.h"

#include <memory>

#include "motion/tests/MotionTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

class VaAnimDataTest : public pvtest::MotionTest {};

// Counts the notices, so a test can tell one notice from a repeated one.
struct CountingClient : VaAnimData::Client {
  int deleted = 0, modified = 0, unmodified = 0;
  void animDataDeleted(VaAnimData&) override { ++deleted; }
  void animDataModified(VaAnimData&) override { ++modified; }
  void animDataUnmodified(VaAnimData&) override { ++unmodified; }
};

TEST_F(VaAnimDataTest, ModifiedStateTellsClientsOfChanges) {
  CountingClient c;
  {
    VaAnimData a;
    a.addClient(&c);
    a.setModified(true);
    // A repeated call is no change of state, so the count stays at one.
    a.setModified(true);
    EXPECT_EQ(c.modified, 1);
    // The audio has its own flag; switching the modified state off clears it too, with a single
    // notice.
    a.audioModified = true;
    a.setModified(false);
    EXPECT_EQ(c.unmodified, 1);
    EXPECT_FALSE(a.audioModified);
    a.audioModified = true;
    a.setModified(true);  // already on through the audio
    EXPECT_EQ(c.modified, 1);
    EXPECT_TRUE(a.hasClient(&c));
  }
  // The inner scope has ended, so this notice comes from the destruction of the animation.
  EXPECT_EQ(c.deleted, 1);
}

TEST_F(VaAnimDataTest, PlacementValues) {
  VaAnimData a;
  a.setScale(VtPoint(2, 2, 2));
  a.setModified(false);
  // A scale of one is the default and is stored as no entry at all, yet removing the old entry
  // still counts as a modification.
  a.setScale(VtPoint(1, 1, 1));
  EXPECT_EQ(a.findUserValue("SCALE"), nullptr);
  EXPECT_TRUE(a.modified);
  VtPoint s;
  a.getScale(s);
  EXPECT_EQ(s.x, 1.0f);

  // The snapshot shows that a refused value leaves the stored ones untouched: a zero component,
  // too few numbers and too many are tried in turn.
  const VtKeyNode before(a.userData);
  EXPECT_FALSE(a.setUserValue("SCALE", "1 0 1"));
  EXPECT_EQ(pvtest::newestMessage(), "Animation SCALE components must be greater than zero.");
  EXPECT_FALSE(a.setUserValue("SCALE", "1 1"));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid value \"1 1\" for SCALE.");
  EXPECT_FALSE(a.setUserValue("TRANSLATION", "1 2 3 4"));
  EXPECT_TRUE(a.userData == before);
  VtGlobalExceptionHandler().clear();

  a.setRotation(VtPoint(90, 0, 180));
  EXPECT_EQ(a.findUserValue("ROTATION")->value, "90 0 180");
  VtPoint r;
  a.getRotation(r);
  EXPECT_EQ(r.x, 90.0f);
  EXPECT_EQ(r.z, 180.0f);
  a.setTranslation(VtPoint(0.1f, 0, 0));
  // Nine significant digits are written, enough for a float to read back exactly; 0.1f therefore
  // shows its rounding.
  EXPECT_EQ(a.findUserValue("TRANSLATION")->value, "0.100000001 0 0");
}

TEST_F(VaAnimDataTest, FrameOffsetAndObjPath) {
  VaAnimData a;
  a.setFrameOffset(5);
  EXPECT_EQ(a.frameOffset(), 5);
  a.setModified(false);
  // Setting the offset it already has must not mark the animation as modified.
  a.setFrameOffset(5);
  EXPECT_FALSE(a.modified);
  a.setFrameOffset(0);
  EXPECT_TRUE(a.modified);
  EXPECT_EQ(a.findUserValue("FRAME_OFFSET"), nullptr);

  pvtest::TempDir dir;
  pvtest::ScopedEnv data("ZENTU_DATA_DIR", dir.path().c_str());
  pvtest::ScopedEnv vyr("VYR_DATA_DIR", nullptr);
  a.setWavefrontObj((dir.path() + "/meshes/a.obj").c_str());
  // The user value keeps the data directory as a variable reference, while the path member holds
  // the expanded name.
  EXPECT_EQ(a.findUserValue("WAVEFRONT_OBJ")->value, "$ZENTU_DATA_DIR/meshes/a.obj");
  EXPECT_EQ(a.wavefrontObj.path, (dir.path() + "/meshes/a.obj").c_str());
  a.setWavefrontObj(VtStr());
  EXPECT_TRUE(a.wavefrontObj.path.isNull());
  EXPECT_EQ(a.findUserValue("WAVEFRONT_OBJ"), nullptr);
}

TEST_F(VaAnimDataTest, KindsAndMixing) {
  VaAnimData a;
  a.setModel("m.vgm");
  // A true result means the kinds conflict; the model has already made this a Zentu animation.
  EXPECT_TRUE(a.checkMixing(VA_ANIM_ASF));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid mixing of ASF, Zentu, HTR, or BVH elements.");
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(a.checkMixing(VA_ANIM_HTR));
  // HTR beside a model is accepted, unlike ASF, and leaves no message.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  struct Case {
    int kind;
    VtPath VaAnimData::*path;
  };
  // The kind decides which path member setMotionFile fills and motionFile reads back.
  for (const Case& c : {Case{0, &VaAnimData::motion}, Case{1, &VaAnimData::amc}, Case{2, &VaAnimData::htr},
                        Case{3, &VaAnimData::bvh}}) {
    VaAnimData d;
    d.kind = c.kind;
    d.setMotionFile("x");
    EXPECT_EQ((d.*c.path).path, "x") << c.kind;
    EXPECT_EQ(d.motionFile().path, "x") << c.kind;
  }

  // Notes, a blank sub-animation and an added stream do not count as content; a name does.
  VaAnimData empty;
  empty.notes = "n";
  empty.addSubAnimation();
  empty.timecodeStreams.append(VtTimecodeStream());
  EXPECT_TRUE(empty.isEmpty());
  empty.setName("x");
  EXPECT_FALSE(empty.isEmpty());
}

TEST_F(VaAnimDataTest, SkinUnitFactor) {
  struct Case {
    int kind;
    int units;  // -1: not given
    float expected;
  };
  // The argument is 4 throughout, so 0.25 is its reciprocal: used for kind 1 without units and for
  // kind 2 with units 0.
  const Case cases[] = {{1, -1, 0.25f}, {1, 1, 0.39370078f}, {2, 0, 0.25f}, {2, -1, 1.0f},
                        {3, 2, 1.0f},   {3, 1, 0.39370078f}, {3, -1, 1.0f}, {2, 2, 1.0f}};
  for (const Case& c : cases) {
    VaAnimData a;
    a.kind = c.kind;
    if (c.units >= 0) a.skinUnits = c.units;
    EXPECT_FLOAT_EQ(a.skinUnitFactor(4), c.expected) << c.kind << " " << c.units;
  }
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  // Kinds without a case in the switch leave a message and fall back to a factor of 1.
  for (int kind : {0, 7}) {
    VaAnimData a;
    a.kind = kind;
    EXPECT_EQ(a.skinUnitFactor(4), 1.0f);
    EXPECT_EQ(pvtest::newestMessage(), "Invalid case for switch statement.");
  }
  VaAnimData bvh;
  bvh.kind = 3;
  bvh.skinUnits = 0;
  EXPECT_EQ(bvh.skinUnitFactor(4), 1.0f);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

TEST_F(VaAnimDataTest, CopiesClearAndEquals) {
  CountingClient c;
  std::unique_ptr<VaAnimData> source(new VaAnimData);
  source->addClient(&c);
  // Three levels below the source make four animations in total, as counted in the copy.
  source->addSubAnimation()->addSubAnimation()->addSubAnimation()->setModel("deep.vgm");
  source->setName("walk");
  source->setModified(false);
  VaAnimData copy(*source);
  EXPECT_EQ(copy.clients.count(), 0);
  // Destroying the source first proves that the copy owns its sub-animations.
  source.reset();
  EXPECT_EQ(copy.countAnimations(), 4);
  EXPECT_EQ(copy.subAnimations[0]->subAnimations[0]->subAnimations[0]->model.path, "deep.vgm");

  VaAnimData other(copy);
  other.model.modTime = 42;
  // This call and the next differ only in the fourth argument, which brings the modification times
  // into the comparison.
  EXPECT_TRUE(copy.equals(other, true, true, true, false, true));
  EXPECT_FALSE(copy.equals(other, true, true, true, true, true));
  other.setName("run");
  // Here the third argument is the one that differs; it decides whether the changed name counts.
  EXPECT_TRUE(copy.equals(other, true, true, false, false, false));
  EXPECT_FALSE(copy.equals(other, true, true, true, false, false));

  // clear drops the user values and sub-animations but leaves both skin lists as they are.
  copy.additionalSkins.setCount(1);
  copy.enabledSkins.append(1);
  copy.clear();
  EXPECT_EQ(copy.additionalSkins.count(), 1);
  EXPECT_EQ(copy.enabledSkins.count(), 1);
  EXPECT_TRUE(copy.userData.children.empty());
  EXPECT_EQ(copy.subAnimations.count(), 0);
}

TEST_F(VaAnimDataTest, TimecodeStreams) {
  VaAnimData a;
  // An empty list on a fresh animation stands for the default streams, so nothing changes.
  a.setTimecodeStreams(VtDArray<VtTimecodeStream>());
  EXPECT_FALSE(a.modified);
  EXPECT_TRUE(a.hasDefaultTimecodeStreams());

  VtDArray<VtTimecodeStream> streams;
  VtTimecodeStream master = VaAnimData::defaultMasterStream();
  master.framesPerSecond = 25;
  VtTimecodeStream ltc;
  ltc.name = "ltc";
  // The master is appended last on purpose: setTimecodeStreams must move it to index 0.
  streams.append(ltc);
  streams.append(master);
  a.setTimecodeStreams(streams);
  EXPECT_TRUE(a.modified);
  ASSERT_EQ(a.timecodeStreams.count(), 2);
  EXPECT_EQ(a.timecodeStreams[0].framesPerSecond, 25.0f);
  EXPECT_EQ(a.timecodeStreams[1].name, "ltc");

  VaAnimData b;
  ASSERT_TRUE(b.setMasterStreamValue(true, 0.5f));
  EXPECT_FALSE(b.hasDefaultTimecodeStreams());
  b.resetTimecodeStreams();
  EXPECT_TRUE(b.hasDefaultTimecodeStreams());
}

TEST_F(VaAnimDataTest, CheckFiles) {
  pvtest::TempDir dir;
  const std::string model = dir.write("m.vgm", "x");
  VaAnimData a;
  a.setModel(model.c_str());
  a.setMotion(dir.file("missing.sv").c_str());
  // With true, a missing motion is only a warning and the check passes; with false, the same file
  // makes it fail.
  EXPECT_TRUE(a.checkFiles(true));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  // Every message the missing motion left is a warning, not the newest alone.
  EXPECT_GE(pvtest::chain().size(), 2u);
  EXPECT_FALSE(VtErrorAddedSince(nullptr)) << VtGlobalExceptionHandler().toStr().chars();
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(a.checkFiles(false));
  a.setMotion(nullptr);
  a.setModel(dir.file("none.vgm").c_str());
  EXPECT_FALSE(a.checkFiles(true));

  VaAnimData parent;
  VaAnimData* sub = parent.addSubAnimation();
  sub->setModel(dir.file("none.vgm").c_str());
  EXPECT_TRUE(parent.checkFiles(true));  // an inline sub-animation leaves its reports and the check goes on
  // Once the sub-animation has a file name, its failure ends the parent's check; the empty file
  // exists but cannot be read as an animation.
  sub->fileName = dir.write("sub.anim", "").c_str();
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(parent.checkFiles(true));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to read \"" + dir.file("sub.anim") + "\".");

  VaAnimData stamps;
  stamps.setModel(model.c_str());
  stamps.refreshStamps();
  EXPECT_NE(stamps.model.modTime, 0);
}

}  // namespace
