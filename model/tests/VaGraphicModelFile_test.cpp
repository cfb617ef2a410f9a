// The graphic model file: version-1 records, the version-2 hand-over, and
// both writers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "model/tests/ModelTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtProcess.h"

namespace {

using namespace pvtest;
using VaGraphicModelFileTest = ModelTest;

// Set by the build through a macro; it has no trailing slash, so users add one.
const std::string kData = PV_TEST_DATA_DIR;

// Puts the two header lines in front of the records. Tests pass an older version to reach the
// checks that tie a record type to the version introducing it.
std::string v1(const std::string& records, const char* version = "1.30") {
  return std::string("Vyr Graphic Model File\nv") + version + "\n" + records;
}

// The name, id, a fixed placeholder and the parent id come first, then three rows of an identity
// matrix and a row of zeros. Parent 0 is the reference body, which the reader supplies itself, so
// no record for it is needed.
std::string body(int id, const char* name = "b", int parent = 0) {
  return "X\n " + std::string(name) + "\n " + std::to_string(id) + "\n <NOT_YET_ASSIGNED>\n " +
         std::to_string(parent) + "\n 1 0 0\n 0 1 0\n 0 0 1\n 0 0 0\n";
}

// Often put in front of a bad record so that the bad one is not the first object, a case with its
// own message.
const char* const kMaterial = "M 1 skin\n0\n";
// A triangle of the body given, material 1.
std::string polygonOf(int bodyId) {
  // Each vertex line ends in -1, which closes its list of effects; here the lists are empty.
  return "F " + std::to_string(bodyId) + " 1 3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n";
}

bool readText(VaGraphicModelData& m, const std::string& text) {
  std::istringstream in(text);
  return m.readStream(in, VtStr("."));
}

TEST_F(VaGraphicModelFileTest, GoldenRoundTrip) {
  VaGraphicModelData m;
  // Captured because the fixture holds a 'V' record, which is skipped with a note on stderr while
  // the read still succeeds.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(m.readFile((kData + "/every_letter.vgm").c_str())) << newestMessage();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported Obj type 'V'\n");
  EXPECT_EQ(m.bodies[1]->name(), "upper_arm");
  EXPECT_EQ(m.texturedPolygons.count(), 1);
  EXPECT_EQ(m.polygons[1]->swapFlag, 1);
  std::ostringstream out;
  ASSERT_TRUE(m.write(out));
  EXPECT_EQ(out.str(), TempDir::read(kData + "/every_letter.out.vgm"));
  // The title has 22 characters and a newline, so the version line starts at offset 23.
  EXPECT_EQ(out.str().substr(23, 6), "v1.30\n");
}

TEST_F(VaGraphicModelFileTest, Header) {
  struct Case {
    std::string text;
    std::vector<std::string> oldestFirst;  // empty: accepted
  };
  // A title line that is cut short, even to nothing, is accepted, while one that runs on past the
  // full title is refused.
  const Case cases[] = {
      {"Vyr Graphic\nv1.30\n", {}},
      {"\nv1.30\n", {}},
      {"Vyr Graphic Model File\nv2.50\n",
       {"Unsupported datafile version 2.50. Application supports versions 1.00 through 2.00.",
        "File is not a valid Vyr Graphic Model File."}},
      {"Vyr Graphic Model File\nv0.99\n",
       {"Unsupported datafile version 0.99. Application supports versions 1.00 through 2.00.",
        "File is not a valid Vyr Graphic Model File."}},
      {"Vyr Graphic Model File, longer\nv1.30\n",
       {"Invalid datafile type.", "File is not a valid Vyr Graphic Model File."}},
      {v1("P 1 1 3\n", "1.05"),
       {"The datafile version (1.05) does not supporttextured polygons.  Support for textured polygons "
        "beganwith "
        "version 1.10.\n\nThe last successfully read object was:\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VaGraphicModelData m;
    EXPECT_EQ(readText(m, c.text), c.oldestFirst.empty());
    EXPECT_EQ(messagesOldestFirst(VtGlobalExceptionHandler()).size() >= c.oldestFirst.size(), true);
    // Pairs are compared in full. Nothing here clears the handler between cases, so this also
    // needs each read to start without messages from the one before. The version message is
    // checked by its start after the loop.
    if (c.oldestFirst.size() == 2) {
      EXPECT_EQ(messagesOldestFirst(VtGlobalExceptionHandler()), c.oldestFirst);
    }
  }
  VaGraphicModelData gated;
  readText(gated, v1(std::string(kMaterial) + "P 1 1 3\n", "1.05"));
  EXPECT_EQ(newestMessage().substr(0, 40), "The datafile version (1.05) does not sup");
  VaGraphicModelData tGate;
  readText(tGate, v1(std::string(kMaterial) + "T 0 1 0\n", "1.10"));
  EXPECT_EQ(newestMessage().substr(0, 70),
            "The datafile version (1.10) does not supporttriangle meshes.  Support ");
}

// Chains of bodies below the reference body, listed from the top down or
// from the bottom up (the deepest first, so the depth is found in one walk).
TEST_F(VaGraphicModelFileTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  // Body n hangs on body n - 1, so the last body listed is the deepest.
  auto downwards = [](int levels) {
    std::string text;
    for (int id = 1; id <= levels; ++id) text += body(id, "b", id - 1);
    return text;
  };
  // Body n hangs on body n + 1 and the last one on the reference body. Parents come later in the
  // file than their children, so they can only be looked up once all records are read.
  auto upwards = [](int levels) {
    std::string text;
    for (int id = 1; id <= levels; ++id) text += body(id, "b", id == levels ? 0 : id + 1);
    return text;
  };
  const std::string deep = " is its own ancestor or lies more than 1000 levels below the reference body.";
  struct Case {
    // One level too many is blamed on the deepest body, which is 1001 in the top-down listing and
    // 1 in the bottom-up one.
    std::string what, records, newest;  // newest "": the read succeeds
  } cases[] = {
      {"body id at the bound", body(VaMaxBodyId), ""},
      {"body id one past", body(VaMaxBodyId + 1), "Body id 100001 is outside the range 0 to 100000."},
      {"depth at the bound, top down", downwards(VaMaxBodyDepth), ""},
      {"depth one past, top down", downwards(VaMaxBodyDepth + 1), "Body 1001" + deep},
      {"depth at the bound, bottom up", upwards(VaMaxBodyDepth), ""},
      {"depth one past, bottom up", upwards(VaMaxBodyDepth + 1), "Body 1" + deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtGlobalExceptionHandler().clear();
    VaGraphicModelData m;
    EXPECT_EQ(readText(m, v1(kMaterial + c.records)), c.newest.empty());
    EXPECT_EQ(newestMessage().substr(0, c.newest.size()), c.newest);
    EXPECT_EQ(m.isEmpty(), !c.newest.empty());
  }
  VaGraphicModelData m;
  ASSERT_TRUE(readText(m, v1(body(VaMaxBodyId))));
  // Slots are indexed by id, so the highest id needs one slot more than its own value.
  ASSERT_GT(m.bodies.count(), VaMaxBodyId);
  EXPECT_EQ(m.bodies[VaMaxBodyId]->id(), VaMaxBodyId);
}

TEST_F(VaGraphicModelFileTest, Records) {
  struct Case {
    std::string records;
    std::string newestStart;  // "": read succeeds
  };
  // Just the start of each message is given, since the text may go on with the last object read.
  // Bodies 1 and 2 naming each other as parent get the same message as a body naming itself. A
  // space in a name is turned into an underscore, so "upper ar\" is reported as "upper_ar\", while
  // a backslash or tab is refused.
  const Case cases[] = {
      {body(1) + body(1), "Duplicate body id 1.\n\nThe last successfully read object was:\n   X\n b\n 1\n"},
      {std::string(kMaterial) + polygonOf(5), "Polygon has an undefined body id (5)."},
      {std::string(kMaterial) + "Q", "Unknown object type 'Q'."},
      {std::string(kMaterial) + body(-1), "Body id -1 is outside the range 0 to 100000."},
      {std::string(kMaterial) + body(100001), "Body id 100001 is outside the range 0 to 100000."},
      {body(2, "b", 7), "Could not find parent body 7 for child body 2."},
      {body(2, "b", -1), "Body 2 has an invalid parent id."},
      {body(1, "a", 2) + body(2, "b", 1), "Body 1 is its own ancestor or lies more than 1000 levels"},
      {body(1, "a", 1), "Body 1 is its own ancestor or lies more than 1000 levels"},
      {std::string(kMaterial) + kMaterial, "Duplicate material id 1."},
      {body(1) + "B 1 9 0 0 0 0 0 1\n", "Bone of body id (1) uses an unspecified material id (9)."},
      {std::string(kMaterial) + "F 0 1 3\n0 0 0 3 0.5 4 -1\n1 0 0 -1\n0 1 0 -1\n",
       "Polygon has a flex2 vertex effect that references an undefined body. (4)"},
      {std::string(kMaterial) + "F 0 1 x", "Unable to read polygon data."},
      {std::string(kMaterial) + body(1, "upper ar\\"), "Body name \"upper_ar\\\" has invalid characters."},
      {std::string(kMaterial) + body(1, "tab\tbed"), "Body name \"tab\tbed\" has invalid characters."},
      {std::string(kMaterial) + polygonOf(0), ""},
      {body(1, std::string(200, 'n').c_str()) + body(2, "child", 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    VtGlobalExceptionHandler().clear();
    VaGraphicModelData m;
    EXPECT_EQ(readText(m, v1(c.records)), c.newestStart.empty());
    EXPECT_EQ(newestMessage().substr(0, c.newestStart.size()), c.newestStart);
    if (!c.newestStart.empty()) {
      // A failed read must not leave the records read before the error in the model.
      EXPECT_TRUE(m.isEmpty());
    }
  }
  VtGlobalExceptionHandler().clear();
  VaGraphicModelData first;
  readText(first, v1("Q"));
  EXPECT_EQ(messages()[0], "Unable to read first object from file.");
}

TEST_F(VaGraphicModelFileTest, ContextCutsLongObjects) {
  VaGraphicModelData m;
  // The polygon itself is valid and becomes the last good object; the unknown Q after it triggers
  // the message that quotes it.
  readText(m, v1(std::string(kMaterial) +
                 "F 0 1 6\n0 0 0 -1\n1 0 0 -1\n1 1 0 -1\n0 1 0 -1\n0 2 0 -1\n0 3 0 -1\nQ"));
  const std::string msg = newestMessage();
  // The quote is written anew from the fields, with wider spacing than the input, and not copied
  // from the file.
  EXPECT_NE(msg.find("The last successfully read object was:\nF   0   1   6\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("(subsequent lines omitted)\n"), std::string::npos) << msg;
}

TEST_F(VaGraphicModelFileTest, BodySlotsAndCancel) {
  VaGraphicModelData m;
  ASSERT_TRUE(readText(m, v1(body(1) + body(2) + body(3) + body(4) + body(120))));
  // Id 120 needs slots 0 to 120; those from 5 to 119 stay empty and do not count as children.
  EXPECT_EQ(m.bodies.count(), 121);
  EXPECT_EQ(m.bodies[0]->numChildren(), 5);

  VaGraphicModelData empty;
  ASSERT_TRUE(readText(empty, v1("")));
  EXPECT_EQ(empty.bodies.count(), 1);

  std::string many;
  // The hook is asked while records are being read, so the padding gives the reader enough lines
  // to reach such a point.
  for (int i = 0; i < 45; ++i) many += "# comment\n";
  VtSetCancelHook([](void*) { return true; }, nullptr);
  VaGraphicModelData cancelled;
  EXPECT_FALSE(readText(cancelled, v1(body(1) + many)));
  // The hook is global and would cancel reads in later tests. The check before it is an EXPECT, so
  // this reset runs even when that check fails.
  VtSetCancelHook(nullptr, nullptr);
  EXPECT_EQ(newestMessage(), "Canceled.");
  EXPECT_TRUE(cancelled.isEmpty());
}

// A model of every element kind, from the golden fixture.
void fixture(VaGraphicModelData& m) {
  testing::internal::CaptureStderr();
  // ASSERT macros need a function returning void, hence the model as a parameter. A failure leaves
  // just this helper, and the calling test goes on.
  ASSERT_TRUE(m.readFile((kData + "/every_letter.vgm").c_str()));
  testing::internal::GetCapturedStderr();
}

TEST_F(VaGraphicModelFileTest, Version2ThroughReadFile) {
  TempDir dir;
  ScopedEnv data("VYR_DATA_DIR", nullptr);
  VaGraphicModelData m;
  fixture(m);
  const std::string v2 = dir.file("m.vgm");
  ASSERT_TRUE(m.writeVersion2File(v2.c_str())) << newestMessage();
  VaGraphicModelData back;
  ASSERT_TRUE(back.readFile(v2.c_str())) << newestMessage();
  EXPECT_EQ(back.fileVersion, 2.0f);
  // The reference body is not counted here, unlike in the numBodies field of VaBodyObjTable.
  EXPECT_EQ(back.numBodies(), 2);
  EXPECT_EQ(back.bodyByName("hand")->parent(), back.bodyByName("upper_arm"));
  EXPECT_EQ(back.materials.count(), 2);
  EXPECT_EQ(back.polygons.count(), m.polygons.count());
  EXPECT_EQ(back.texturedPolygons.count(), 1);
  EXPECT_EQ(back.tMeshes.count(), 1);
  EXPECT_EQ(back.texturedTMeshes.count(), 1);
  EXPECT_EQ(back.bones.count(), 1);
  // What version 2 cannot hold.
  EXPECT_EQ(back.lights.count(), 0);
  EXPECT_EQ(back.muscles.count(), 0);
  EXPECT_EQ(back.flexiblePolygons.count(), 0);
  EXPECT_EQ(back.polygons[1]->swapFlag, 0);
  const VaVertex& corner = back.polygons[0]->vertices[0];
  ASSERT_EQ(corner.effects.count(), 1);
  EXPECT_EQ(corner.effects[0]->type, VA_FLEX2_EFFECT);

  // Includes and units.
  ScopedEnv sub("PV_SUB", v2.c_str());
  const std::string main = dir.write(
      "main.vgm",
      "Vyr Graphic Model File\nv2.00\nUNITS {\n  LENGTH: 1 METERS\n}\nINCLUDE {\n  FILE_NAME: $PV_SUB\n"
      "  BODY_ID_OFFSET: 10\n  BODY_NAME_SUFFIX: _x\n}\n");
  VaGraphicModelData merged;
  ASSERT_TRUE(merged.readFile(main.c_str())) << newestMessage();
  EXPECT_EQ(merged.lengthUnit, "METERS");
  EXPECT_NE(merged.bodyByName("hand_x"), nullptr);
  // The offset is added to the ids of the included file: hand is body 2 there and becomes 2 + 10 =
  // 12, with _x added to its name.
  EXPECT_EQ(merged.bodyByName("hand_x")->id(), 12);

  VaGraphicModelData failed;
  failed.lengthUnit = "METERS";
  const std::string broken = dir.write("broken.vgm", "Vyr Graphic Model File\nv2.00\nFOO: 1\n");
  EXPECT_FALSE(failed.readFile(broken.c_str()));
  EXPECT_TRUE(failed.isEmpty());
  // The newest message names the file, whatever the parser reported about the unknown key before
  // it.
  EXPECT_EQ(newestMessage(), "Unable to read '" + broken + "'.");
}

TEST_F(VaGraphicModelFileTest, CompressedFiles) {
  TempDir dir;
  VaGraphicModelData m;
  fixture(m);
  const std::string gz = dir.file("m.vgm.gz");
  ASSERT_TRUE(m.writeFile(gz.c_str())) << newestMessage();
  VaGraphicModelData back;
  // Asked for without .gz, the reader still has to find the compressed file.
  ASSERT_TRUE(back.readFile(dir.file("m.vgm").c_str())) << newestMessage();
  EXPECT_EQ(back.polygons.count(), m.polygons.count());
  float version = 0;
  EXPECT_TRUE(VaGraphicModelData::checkFileHeader(gz.c_str(), &version));
  // Compared with tolerance, as 1.3 has no exact binary value.
  EXPECT_FLOAT_EQ(version, 1.3f);
}

TEST_F(VaGraphicModelFileTest, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  VaGraphicModelData m;
  fixture(m);
  const std::string path = dir.write("m.vgm", "old contents\n");
  ScopedEnv path_("PATH", "/nonexistent");  // no compressor to be found
  EXPECT_FALSE(m.writeFile((path + ".gz").c_str()));
  // The plain file beside the .gz target must survive as well: a save that used this name for its
  // uncompressed text would destroy it once compression failed.
  EXPECT_EQ(TempDir::read(path), "old contents\n");
  const std::string missingDir = dir.file("no/such/m.vgm");
  EXPECT_FALSE(m.writeFile(missingDir.c_str()));
  EXPECT_EQ(newestMessage(), "Unable to open '" + missingDir + "'.");
}

TEST_F(VaGraphicModelFileTest, BodyTables) {
  VaBodyObjTable table;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(table.readFile((kData + "/every_letter.vgm").c_str()));
  testing::internal::GetCapturedStderr();
  // The reference body is counted here, so two bodies in the file give 3.
  EXPECT_EQ(table.numBodies, 3);
  EXPECT_EQ(table.bodies[2]->parent(), table.bodies[1]);
  std::istringstream in(v1(body(1)));
  VaBodyObjTable fromStream;
  EXPECT_TRUE(fromStream.read(in));
  EXPECT_EQ(fromStream.numBodies, 2);
}

}  // namespace
