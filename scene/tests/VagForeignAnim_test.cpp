// Animations of every description kind loaded into one drawable animation,
// and their motions saved back in the description's own format.
#include "animation/VagForeignAnim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaASFSkeleton.h"
#include "interchange/VaBVHData.h"
#include "interchange/VaCameraModel.h"
#include "interchange/VaHTRData.h"
#include "model/description/VaModelDescription.h"
#include "model/description/VaWFObjectFile.h"
#include "motion/VaAnimData.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "animation/VagAnimFromDescription.h"
#include "animation/VagCameraRig.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

// Loads an animation from each kind of description and, where a motion can be saved, writes it out
// and reads it back to compare. A VaAnimData names the kind and the files, the load fills a
// VagAnim and a VagAnimLoadInfo, and the save takes that same record again because it holds what
// the source format needs beyond the motion, such as the skeleton or the frame time. Inputs are
// short texts written to a temporary directory, plus a few data files from the source tree.
// Problems are read from the global exception handler, where a warning may stand beside a
// successful load.
const std::string kData = std::string(PV_SOURCE_DIR) + "/scene/tests/data/anims/";

// Root hips (tx ty tz rx ry rz) and spine (rx ry rz), centimetres and degrees.
const char* const kSkeleton =
    ":version 2.20\n:name t\n:units\n  mass kg\n  length cm\n  angle deg\n"
    ":root\n  id 1\n  name hips\n  axis xyz\n  order tx ty tz rx ry rz\n  position (0, 0, 0)\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n    rotorder xyz\n"
    "    dof rx ry rz\n  end\n"
    ":hierarchy\n  begin\n    hips spine\n  end\n";

// Each hips line gives six numbers in the root's order, tx ty tz rx ry rz, and each spine line
// three rotations. The numbers differ in size and sign so that a swapped channel shows up in a
// comparison.
const char* const kSamples =
    ":samples\n1 01:00:00:00\nhips 1 2 3 10 20 30\nspine 5 6 7\n"
    "2 01:00:00:01\nhips 2 3 4.5 -11 21 -31\nspine 8 9 10.25\n";

// The extra text goes in straight after the version line and must bring its own line end, because
// none is added. An empty string gives a file that names no skeleton.
std::string amcText(const std::string& asfLine) {
  return ":version 2.1\n" + asfLine + ":samples-per-second 120\n:timecode-specification\n  master 30\n" +
         ":fully-specified\n" + kSamples;
}

// A frame row is the frame number, three translations, three rotations and a scale. A base
// position row has no frame number and ends in the bone length.
const char* const kHtr =
    "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 2\nNumFrames 2\n"
    "DataFrameRate 60\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
    "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1\n"
    "[SegmentNames&Hierarchy]\nHips GLOBAL\nChest Hips\n"
    "[BasePosition]\nHips 10 254 -5 0 0 0 100\nChest 0 50 0 0 0 0 80\n"
    "[Hips]\n1 1 2 3 10 20 30 1\n2 -1 5 2 15 -25 35 1\n"
    "[Chest]\n1 0 0 0 5 0 -60 1\n2 0 0 0 12 0 33 1\n";

// Each motion line has nine numbers, six for Hips and three for Chest. The rotations come in Z, X,
// Y order, so reading them as X, Y, Z would give other angles.
const char* const kBvh =
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 35 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
    "Xrotation "
    "Yrotation\n  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 8 0\n    }\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.04\n"
    "1 36 3 10 20 30 -40 50 60\n-1 34 -3 -10 -20 -30 40 -50 -60\n";

// Holds one animation and one load record per test. Since a save depends on the record of the load
// before it, both live here, and tests that need an independent load declare their own.
class ForeignAnim : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override {
    // Covers the member only; an animation declared inside a test has to be cleared there.
    VagClearAnim(anim);
    VtGlobalExceptionHandler().clear();
  }
  // Gives a name inside the directory without creating the file, so it also serves for inputs that
  // must be missing.
  VtStr path(const std::string& name) const { return dir.file(name).c_str(); }
  VtStr write(const std::string& name, const std::string& text) const {
    return dir.write(name, text).c_str();
  }
  bool load(const VaAnimData& d) { return VagLoadForeignAnim(anim, d, info); }
  // Returns void because the ASSERT macros need it, and a failed one leaves only this helper. The
  // save itself gives no result, so callers look at the exception handler afterwards. An empty
  // second path means one output file.
  void save(const VaAnimData& d, const VtStr& to, const VtStr& second = VtStr()) {
    ASSERT_NE(anim.motion(), nullptr);
    VagSaveForeignAnim(*anim.motion(), to, anim, d, info, VagAmcWriteOptions(), second);
  }
  // A description with its kind set and no files named, which is also how the tests ask for a load
  // with nothing to read.
  static VaAnimData of(int kind) {
    VaAnimData d;
    d.kind = kind;
    return d;
  }

  pvtest::TempDir dir;
  VagAnim anim;
  VagAnimLoadInfo info;
};

// Every value of every frame of a within the tolerance of b.
void expectSameFrames(const VaMotion& a, const VaMotion& b, float tolerance) {
  // The loops below index b with a's counts, so a mismatch has to stop here. It ends this helper
  // only, and the calling test carries on.
  ASSERT_EQ(a.frameCount(), b.frameCount());
  ASSERT_EQ(a.numSysVars(), b.numSysVars());
  for (int f = 0; f < a.frameCount(); ++f) {
    const VaFrame& x = *a.frameAt(f);
    const VaFrame& y = *b.frameAt(f);
    EXPECT_EQ(x.id, y.id);
    // The message adds one because variables are numbered from one while the array starts at zero.
    for (int v = 0; v < x.numSysVars(); ++v)
      EXPECT_NEAR(x.values[v].value, y.values[v].value, tolerance)
          << "frame " << x.id << " variable " << v + 1;
  }
}

TEST_F(ForeignAnim, ObjMeshInTheUnitsItNames) {
  const VtStr obj = write("chair.obj", "v 1 2 3\nv 4 5 6\nv 7 8 10\nf 1 2 3\n");
  struct Case {
    const char* units;  // null: no entry
    float factor;
  };
  // Model lengths are in inches: a centimetre is 1 / 2.54 = 0.3937 and a foot is 12, so the 4 of
  // the second vertex becomes 48 for "ft". An unknown unit or none at all leaves the coordinates
  // unscaled.
  for (const Case& c :
       {Case{"cm", 0.39370078f}, Case{"ft", 12.0f}, Case{"furlong", 1.0f}, Case{nullptr, 1.0f}}) {
    SCOPED_TRACE(c.units ? c.units : "(none)");
    VagClearAnim(anim);
    // A record of its own, so meshLoaded cannot be left over from the case before.
    VagAnimLoadInfo fresh;
    VaAnimData d;
    d.setWavefrontObj(obj);
    if (c.units) d.setWavefrontObjUnits(c.units);
    ASSERT_TRUE(VagLoadForeignAnim(anim, d, fresh)) << pvtest::newestMessage();
    EXPECT_TRUE(fresh.meshLoaded);
    VagGraphicModel* model = anim.graphicModel();
    ASSERT_NE(model, nullptr);
    // The body takes the file's name without its directory and hangs under the reference system as
    // body 1.
    VagBody* body = model->findBody("chair.obj");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->id(), 1);
    ASSERT_NE(body->parentBody, nullptr);
    EXPECT_EQ(body->parentBody->name(), VtStr("ReferenceSystemZero"));
    ASSERT_EQ(body->vertices.count(), 3);
    const VtPoint expected[3] = {VtPoint(1, 2, 3), VtPoint(4, 5, 6), VtPoint(7, 8, 10)};
    for (int i = 0; i < 3; ++i) {
      const VtPoint& p = *body->vertices[i];
      EXPECT_NEAR(p.x, expected[i].x * c.factor, 1e-4);
      EXPECT_NEAR(p.y, expected[i].y * c.factor, 1e-4);
      EXPECT_NEAR(p.z, expected[i].z * c.factor, 1e-4);
    }
  }
  // A mesh that does not read fails the load and leaves the animation alone.
  VagClearAnim(anim);
  VaAnimData missing;
  missing.setWavefrontObj(path("gone.obj"));
  EXPECT_FALSE(load(missing));
  EXPECT_EQ(anim.graphicModel(), nullptr);
}

// Meshes travel without their images (or even their material library): the
// model is built all the same, and the chain holds only warnings.
TEST_F(ForeignAnim, MeshesWithoutTheirTextureFilesStillLoad) {
  const std::string meshes = std::string(PV_SOURCE_DIR) + "/scene/tests/data/meshes/";
  struct Case {
    const char* file;
    int triangles;
    const char* message;  // one warning the load must leave
  } const cases[] = {
      {"crate.obj", 2, "Could not read texture."},
      {"lamp.obj", 3, "Could not read texture."},
      {"stool.obj", 1, nullptr},
  };
  // Chain entries start with a severity letter, and W is a warning. The expected text must match a
  // whole entry, such as "W Could not read texture."; a null asks for no particular message but
  // still rejects anything that is not a warning.
  auto expectOnlyWarnings = [](const char* message) {
    const std::vector<std::string> chain = pvtest::chain();
    for (const std::string& entry : chain) EXPECT_EQ(entry[0], 'W') << entry;
    if (message) {
      EXPECT_NE(std::find(chain.begin(), chain.end(), std::string("W ") + message), chain.end());
    }
  };
  // Each triangle of the file becomes one element. Vertices are only bounded from below, so the
  // check does not depend on how corners are shared.
  auto expectBody = [](VagGraphicModel* model, const char* name, int triangles) {
    ASSERT_NE(model, nullptr);
    VagBody* body = model->findBody(name);
    ASSERT_NE(body, nullptr);
    EXPECT_GE(body->vertices.count(), 3);
    EXPECT_EQ(body->elements.count(), triangles);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string obj = meshes + c.file;

    // Into a drawable model of its own.
    VtGlobalExceptionHandler().clear();
    // The direct route, without VagLoadForeignAnim: the body has to exist before the mesh is
    // imported into it, and the drawable model is built last, from the finished data.
    VaWFObjectFile file;
    file.read(obj.c_str(), false);
    VaGraphicModelData data;
    data.addReferenceSystemZero();
    ASSERT_NE(data.createBody(1, 0, "mesh", VtCoordSystem()), nullptr);
    VaImportWFObject(data, 1, file, true, false, 1.0f);
    VagGraphicModel model;
    model.buildFromModelData(data);
    expectBody(&model, "mesh", c.triangles);
    expectOnlyWarnings(c.message);

    // As a foreign animation.
    VtGlobalExceptionHandler().clear();
    // The handler was cleared again just above, so the warnings checked for this route cannot be
    // those of the direct import.
    VagClearAnim(anim);
    VagAnimLoadInfo fresh;
    VaAnimData d;
    d.setWavefrontObj(obj.c_str());
    EXPECT_TRUE(VagLoadForeignAnim(anim, d, fresh)) << VtGlobalExceptionHandler().toStr().chars();
    EXPECT_TRUE(fresh.meshLoaded);
    expectBody(anim.graphicModel(), c.file, c.triangles);
    expectOnlyWarnings(c.message);
  }
}

TEST_F(ForeignAnim, CameraModelAndMapping) {
  VaAnimData d;
  // The bracketed name stands for the camera rig itself; no file of that name is written for this
  // test.
  d.setModel("[camera]");
  d.setMapping("[camera]");
  ASSERT_TRUE(load(d)) << pvtest::newestMessage();
  // True asks for the full rig, the one with image bodies.
  EXPECT_TRUE(checkCameraRigBodies(anim.graphicModel(), true));
  EXPECT_NE(anim.graphicModel()->findBody("CameraImageScale"), nullptr);
  EXPECT_TRUE(VaIsCameraMapping(anim.mapping()));
  EXPECT_FALSE(info.meshLoaded);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
}

TEST_F(ForeignAnim, NativeMotionAgainstTheMapping) {
  // The camera mapping drives 13 variables.
  VaMotion shortMotion(10, 2);
  ASSERT_TRUE(shortMotion.writeFile(path("short.sv"), VtGlobalExceptionHandler()));
  VaMotion fullMotion(13, 3);
  fullMotion.setFrameRate(50);
  ASSERT_TRUE(fullMotion.writeFile(path("full.sv"), VtGlobalExceptionHandler()));

  VaAnimData d;
  d.setModel("[camera]");
  d.setMapping("[camera]");
  d.setMotion(path("short.sv").chars());
  // The load still succeeds: the motion is dropped with a warning, while the mapping stays.
  // Callers must therefore check motion() and not only the result.
  ASSERT_TRUE(load(d));
  EXPECT_EQ(anim.motion(), nullptr);
  EXPECT_NE(anim.mapping(), nullptr);
  EXPECT_EQ(pvtest::chain().front(),
            "W There are more variables in the mapping (13) than in the motion (10).  The Motion was not "
            "loaded.");
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());

  // Both have to be cleared before the next load, or the old animation and the old warning would
  // still be there to be checked.
  VagClearAnim(anim);
  VtGlobalExceptionHandler().clear();
  d.setMotion(path("full.sv").chars());
  ASSERT_TRUE(load(d));
  ASSERT_NE(anim.motion(), nullptr);
  EXPECT_EQ(anim.motion()->frameCount(), 3);
  EXPECT_EQ(anim.frameRate, 50.0f);

  // A motion file that does not read is a warning; the rest loads.
  VagClearAnim(anim);
  VtGlobalExceptionHandler().clear();
  d.setMotion(write("broken.sv", "not a motion\n").chars());
  ASSERT_TRUE(load(d));
  EXPECT_EQ(anim.motion(), nullptr);
  EXPECT_NE(anim.graphicModel(), nullptr);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
  EXPECT_FALSE(pvtest::chain().empty());

  // Saving a native motion writes a system-variable file.
  VaMotion back;
  // Saves the local motion because the animation has none after the broken file. The description
  // still is of the native kind, which is what selects the output format.
  VagSaveForeignAnim(fullMotion, path("saved.sv"), anim, d, info, VagAmcWriteOptions(), VtStr());
  ASSERT_TRUE(back.readFile(path("saved.sv")));
  // A tolerance of 0 demands exactly the values that were written.
  expectSameFrames(back, fullMotion, 0);
}

TEST_F(ForeignAnim, ModelOfIncludesKeepsItsUnexpandedCopy) {
  // The file holds nothing but an INCLUDE, so whatever bodies the loaded model has must come from
  // arm.vgm.
  const VtStr includes =
      write("inc.vgm", "Vyr Graphic Model File\nv2.00\nINCLUDE {\n  FILE_NAME: " + kData + "arm.vgm\n}\n");
  VaAnimData d;
  d.setModel(includes.chars());
  ASSERT_TRUE(load(d)) << pvtest::newestMessage();
  ASSERT_NE(anim.graphicModel(), nullptr);
  EXPECT_NE(anim.graphicModel()->findBody("arm"), nullptr);
  ASSERT_NE(info.modelDescription, nullptr);
  // The drawable model has the include expanded, while the recorded description still has one
  // include and no bodies of its own.
  EXPECT_EQ(info.modelDescription->includes.count(), 1);
  EXPECT_EQ(info.modelDescription->bodies.count(), 0);

  // A model of its own is not kept.
  VagClearAnim(anim);
  VagAnimLoadInfo own;
  d.setModel((kData + "arm.vgm").c_str());
  ASSERT_TRUE(VagLoadForeignAnim(anim, d, own));
  EXPECT_EQ(own.modelDescription, nullptr);
  EXPECT_FALSE(own.meshLoaded);

  // A model that does not read fails the load.
  VagClearAnim(anim);
  d.setModel(path("gone.vgm").chars());
  EXPECT_FALSE(load(d));
  EXPECT_EQ(anim.graphicModel(), nullptr);
}

TEST_F(ForeignAnim, AsfAndAmcLoadAndSaveBack) {
  const VtStr asf = write("t.asf", kSkeleton);
  const VtStr amc = write("walk.amc", amcText(""));
  // This one kind covers both files: the skeleton gives the model and mapping, the AMC the motion.
  VaAnimData d = of(VA_ANIM_ASF);
  d.asf = VtPath(asf);
  d.amc = VtPath(amc);
  ASSERT_TRUE(load(d)) << ::testing::PrintToString(pvtest::chain());
  ASSERT_NE(anim.graphicModel(), nullptr);
  EXPECT_NE(anim.graphicModel()->findBody("hips"), nullptr);
  EXPECT_NE(anim.graphicModel()->findBody("spine"), nullptr);
  ASSERT_NE(anim.mapping(), nullptr);
  ASSERT_NE(anim.motion(), nullptr);
  EXPECT_EQ(anim.motion()->frameCount(), 2);
  EXPECT_EQ(anim.frameRate, 120.0f);
  ASSERT_NE(info.asf, nullptr);
  EXPECT_EQ(info.asf->bones.count(), 1);
  ASSERT_NE(info.amc, nullptr);
  EXPECT_EQ(info.amc->samplesPerSecond, 120.0f);
  // The stream comes from the timecode section of the AMC. The first sample is stamped
  // 01:00:00:00, so the start time has 1 in its first place.
  ASSERT_EQ(info.timecodeStreams.count(), 1);
  EXPECT_EQ(info.timecodeStreams[0].name, VtStr("master"));
  EXPECT_EQ(anim.timecodeStartStream, VtStr("master"));
  EXPECT_EQ(anim.timecodeStart[0], 1);

  save(d, path("back.amc"));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << ::testing::PrintToString(pvtest::chain());
  VaAMCData written;
  ASSERT_TRUE(written.read(path("back.amc").chars())) << pvtest::newestMessage();
  EXPECT_EQ(written.header.asfPath, asf);           // a 2.1 file names its skeleton
  EXPECT_NEAR(written.header.version, 2.2f, 1e-4);  // as a 2.2 skeleton asks

  VagAnim again;
  VagAnimLoadInfo againInfo;
  VaAnimData d2 = d;
  // Only the motion path changes, so the saved file is read against the same skeleton and any
  // difference in the frames comes from the save.
  d2.amc = VtPath(path("back.amc"));
  ASSERT_TRUE(VagLoadForeignAnim(again, d2, againInfo)) << pvtest::newestMessage();
  ASSERT_NE(again.motion(), nullptr);
  // Values pass through text and unit conversion on the way, so they are compared within a small
  // tolerance.
  expectSameFrames(*again.motion(), *anim.motion(), 1e-4f);
  VagClearAnim(again);

  // An asf-scale section of the root scales the root body of the model.
  VagAnim scaled;
  VagAnimLoadInfo scaledInfo;
  // The scale section reuses the slot after the version line. Only the body it names is checked,
  // with a factor of 2.
  d2.amc = VtPath(write("scaled.amc", amcText(":asf-scale 2.0 hips\n")));
  ASSERT_TRUE(VagLoadForeignAnim(scaled, d2, scaledInfo)) << ::testing::PrintToString(pvtest::chain());
  ASSERT_NE(scaled.graphicModel(), nullptr);
  EXPECT_EQ(scaled.graphicModel()->findBody("hips")->scaleFactor, 2.0f);
  EXPECT_NE(scaled.motion(), nullptr);
  VagClearAnim(scaled);
}

TEST_F(ForeignAnim, AmcAloneUsesTheSkeletonItNames) {
  const VtStr asf = write("t.asf", kSkeleton);
  VaAnimData d = of(VA_ANIM_ASF);
  // Here the skeleton path travels inside the AMC, and d.asf stays empty.
  d.amc = VtPath(write("walk.amc", amcText(":asf " + std::string(asf.chars()) + "\n")));
  ASSERT_TRUE(load(d)) << ::testing::PrintToString(pvtest::chain());
  ASSERT_NE(anim.graphicModel(), nullptr);
  EXPECT_NE(anim.graphicModel()->findBody("spine"), nullptr);
  // A skeleton taken from the AMC also yields this extra body, placed directly under body 0.
  VagBody* stray = anim.graphicModel()->findBody("stray_element_body");
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->parentId(), 0);
  ASSERT_NE(anim.motion(), nullptr);
  EXPECT_EQ(anim.motion()->frameCount(), 2);
  ASSERT_NE(info.asf, nullptr);  // a copy of the AMC's
  EXPECT_EQ(info.asf->roots.count(), 1);

  // Without any skeleton the samples cannot be read.
  VagClearAnim(anim);
  VagAnimLoadInfo none;
  // Neither the description nor the file names a skeleton now. The load fails before any model is
  // made, and the record stays without one.
  d.amc = VtPath(write("bare.amc", amcText("")));
  EXPECT_FALSE(VagLoadForeignAnim(anim, d, none));
  EXPECT_EQ(pvtest::newestMessage(), "Animation contains an amc but no asf.");
  EXPECT_EQ(anim.graphicModel(), nullptr);
  EXPECT_EQ(none.asf, nullptr);

  // A skeleton that does not read fails the load.
  VtGlobalExceptionHandler().clear();
  // The AMC entry is still set, but a skeleton that was asked for and cannot be read is an error,
  // not a warning.
  d.asf = VtPath(path("gone.asf"));
  EXPECT_FALSE(VagLoadForeignAnim(anim, d, none));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

TEST_F(ForeignAnim, EnabledSkinsOutOfRangeAreIgnored) {
  // A version-1 skeleton with one skin file whose group is the root.
  const VtStr skin = write("skin.obj", "g root\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const VtStr asf =
      write("v1.asf",
            ":version 1.10\n:name t\n:units\n  mass 1.0\n  length 1.0\n  angle deg\n"
            ":root\n  axis XYZ\n  order TX TY TZ RX RY RZ\n  position 0 0 0\n  orientation 0 0 0\n"
            ":bonedata\n  begin\n    id 1\n    name spine\n    direction 0 1 0\n    length 2\n"
            "    axis 0 0 0 XYZ\n    dof rx\n  end\n:hierarchy\n  begin\n    root spine\n  end\n"
            ":skin " +
                std::string(skin.chars()) + "\n");
  // Counts the elements of all bodies, stepping over null entries in either list.
  auto elements = [](const VagGraphicModel* m) {
    int n = 0;
    for (const VagBody* b : m->bodies)
      if (b)
        for (const auto* e : b->elements) n += e ? 1 : 0;
    return n;
  };
  struct Case {
    bool set;
    std::vector<int> indexes;
    bool imported;
  };
  // With a single skin, 0 is the only valid index. No selection imports it, {0} imports it, and
  // {5, -1} selects nothing that exists, so the load succeeds with a model that has no elements.
  for (const Case& c : {Case{false, {}, true}, Case{true, {0}, true}, Case{true, {5, -1}, false}}) {
    SCOPED_TRACE(c.indexes.size());
    VagClearAnim(anim);
    VagAnimLoadInfo fresh;
    VaAnimData d = of(VA_ANIM_ASF);
    d.asf = VtPath(asf);
    d.enabledSkinsSet = c.set;
    for (int i : c.indexes) d.enabledSkins.append(i);
    ASSERT_TRUE(VagLoadForeignAnim(anim, d, fresh)) << ::testing::PrintToString(pvtest::chain());
    ASSERT_NE(anim.graphicModel(), nullptr);
    EXPECT_EQ(elements(anim.graphicModel()) > 0, c.imported);
    // No AMC is named, so there is a model but nothing to play.
    EXPECT_EQ(anim.motion(), nullptr);
  }
}

TEST_F(ForeignAnim, HtrLoadsAndSavesBack) {
  VaAnimData d = of(VA_ANIM_HTR);
  d.htr = VtPath(write("walk.htr", kHtr));
  ASSERT_TRUE(load(d)) << ::testing::PrintToString(pvtest::chain());
  ASSERT_NE(anim.graphicModel(), nullptr);
  EXPECT_NE(anim.graphicModel()->findBody("Chest"), nullptr);
  ASSERT_NE(anim.motion(), nullptr);
  EXPECT_EQ(anim.motion()->frameCount(), 2);
  // The hierarchy keeps the order of the file, so Chest is entry 1 with Hips as its parent.
  ASSERT_EQ(info.htrHierarchy.count(), 2);
  EXPECT_EQ(info.htrHierarchy[1].childName, VtStr("Chest"));
  EXPECT_EQ(info.htrHierarchy[1].parentName, VtStr("Hips"));
  EXPECT_EQ(info.htr.header.CalibrationUnits, VtStr("mm"));

  // Two paths are given, and the loop below demands that both files load back to the same motion.
  save(d, path("back.htr"), path("second.htr"));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << ::testing::PrintToString(pvtest::chain());
  for (const char* name : {"back.htr", "second.htr"}) {
    SCOPED_TRACE(name);
    VagAnim again;
    VagAnimLoadInfo againInfo;
    VaAnimData d2 = d;
    d2.htr = VtPath(path(name));
    ASSERT_TRUE(VagLoadForeignAnim(again, d2, againInfo)) << pvtest::newestMessage();
    ASSERT_NE(again.motion(), nullptr);
    expectSameFrames(*again.motion(), *anim.motion(), 1e-3f);
    VagClearAnim(again);
  }

  // Without an HTR entry the record is emptied and nothing loads.
  VagAnim empty;
  // The record still holds the hierarchy of the load above, so the count of 0 below shows that it
  // was emptied and not merely never filled.
  ASSERT_TRUE(VagLoadForeignAnim(empty, of(VA_ANIM_HTR), info));
  EXPECT_EQ(empty.graphicModel(), nullptr);
  EXPECT_EQ(info.htrHierarchy.count(), 0);
}

TEST_F(ForeignAnim, BvhLoadsAndSavesBack) {
  VaAnimData d = of(VA_ANIM_BVH);
  d.bvh = VtPath(write("walk.bvh", kBvh));
  ASSERT_TRUE(load(d)) << ::testing::PrintToString(pvtest::chain());
  ASSERT_NE(anim.graphicModel(), nullptr);
  EXPECT_NE(anim.graphicModel()->findBody("Chest"), nullptr);
  ASSERT_NE(anim.motion(), nullptr);
  EXPECT_EQ(anim.motion()->frameCount(), 2);
  EXPECT_FLOAT_EQ(info.bvhFrameTime, 0.04f);
  // The rate is the inverse of the frame time: 1 / 0.04 = 25.
  EXPECT_FLOAT_EQ(anim.frameRate, 25.0f);

  save(d, path("back.bvh"));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << ::testing::PrintToString(pvtest::chain());
  // Compares the two files channel by channel instead of two loaded animations, so the order of
  // the rotations in the saved file is checked as well.
  VaBVHData source, back;
  source.read(path("walk.bvh"));
  back.read(path("back.bvh"));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  EXPECT_FLOAT_EQ(back.motion.frameTime, 0.04f);
  ASSERT_EQ(back.motion.frames.count(), source.motion.frames.count());
  for (int f = 0; f < source.motion.frames.count(); ++f) {
    ASSERT_EQ(back.motion.frames[f].values.count(), source.motion.frames[f].values.count());
    for (int v = 0; v < source.motion.frames[f].values.count(); ++v)
      EXPECT_NEAR(back.motion.frames[f].values[v], source.motion.frames[f].values[v], 1e-3) << f << " " << v;
  }

  // Without a BVH entry: success, nothing loaded, the frame time kept.
  VagAnim empty;
  // A marker value that no file here contains. Unlike the HTR load, this one leaves the record as
  // it was.
  info.bvhFrameTime = 0.5f;
  ASSERT_TRUE(VagLoadForeignAnim(empty, of(VA_ANIM_BVH), info));
  EXPECT_EQ(empty.graphicModel(), nullptr);
  EXPECT_EQ(info.bvhFrameTime, 0.5f);
}

TEST_F(ForeignAnim, OtherKindsLoadAndSaveNothing) {
  // No loader handles this kind. The model name is set to show that the kind alone decides, since
  // the same name loads a rig in the native kind.
  VaAnimData d = of(7);
  d.setModel("[camera]");
  EXPECT_TRUE(VagLoadAnimOfAnyKind(anim, d, info));
  EXPECT_EQ(anim.graphicModel(), nullptr);
  EXPECT_TRUE(pvtest::chain().empty());

  VaMotion motion(3, 2);
  // The save follows the same rule: an unhandled kind writes no file and reports nothing.
  VagSaveForeignAnim(motion, path("nothing.sv"), anim, d, info, VagAmcWriteOptions(), VtStr());
  EXPECT_FALSE(std::ifstream(path("nothing.sv").chars()).good());
  EXPECT_TRUE(pvtest::chain().empty());

  // An AMC save without a loaded skeleton is refused, not dereferenced.
  VagSaveForeignAnim(motion, path("none.amc"), anim, of(VA_ANIM_ASF), info, VagAmcWriteOptions(), VtStr());
  // The load above left no skeleton in the record, so the save reports an error and creates no
  // file.
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  EXPECT_FALSE(std::ifstream(path("none.amc").chars()).good());
}

}  // namespace
