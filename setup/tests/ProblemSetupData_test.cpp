/*
 * Tests the setup data that joins four holders: problem definition, body definition, limits and
 * search parameters. Each holder pairs data with a path and can tell whether the data differs from
 * what was last saved, which decides if it is written inline. Markers live in both definitions
 * under the same ids, real markers first from 1 and fix markers after them, so adding or deleting
 * one must renumber both documents alike. The body definition also points at the problem
 * definition, a link that has to survive reloads and clearing.
 */
#include "setup/ProblemSetupData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/VaBody.h"
#include "motion/VaFrame.h"
#include "setup/tests/SetupFixtures.h"
#include "testsupport/TempDir.h"

namespace {

// The tests count on this file's contents: three real markers, system variable 1 named "Arm
// rotation X" and 3 named "Finger scale". PV_SOURCE_DIR must be a string literal, as it is joined
// to the path by the compiler.
const std::string kProbDef = PV_SOURCE_DIR "/problem/tests/data/bodies.pdf";

// The shared body definition without its include, which names a file that
// is not there.
class ProblemSetupDataTest : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    std::string bdf = pvtest::TempDir::read(PV_SOURCE_DIR "/problem/tests/data/bodies.bdf");
    // Everything from the include onwards is cut off. Were the marker text absent, find would give
    // npos and the whole text would be kept.
    bdf = bdf.substr(0, bdf.find("INCLUDE {"));
    kBodyDef = dir.write("bodies.bdf", bdf);
  }
  pvtest::TempDir dir;
  std::string kBodyDef;
};

// Leaves contents unset, so the data has to come from the file itself.
FileSource fromPath(const std::string& path) {
  FileSource s;
  s.path = path.c_str();
  return s;
}

// With a path as well as contents, the text given here is what gets loaded, even if the file at
// that path says something else.
FileSource inlineText(const std::string& text, const char* path = nullptr) {
  FileSource s;
  s.path = path;
  s.contents = VtStr::fromBytes(text.data(), int(text.size()));
  return s;
}

// Vectors compare element by element and print their values when an expectation fails.
std::vector<float> xyz(const VtPoint& p) { return {p.x, p.y, p.z}; }
std::vector<float> xyz(float x, float y, float z) { return {x, y, z}; }

std::string text(const VtStr& s) { return std::string(s.chars(), size_t(s.length())); }

VtArray<int> ids(std::initializer_list<int> list) {
  VtArray<int> out;
  for (int id : list) out.append(id);
  return out;
}

// Real markers 1..real on "Arm" (weight 1 + id/10) at (id, 2 id, 3 id) in
// the body definition, then fix markers on "Arm" at (10 id, 0, 0).
void addMarkers(ProblemSetupData& setup, int real, int fix) {
  VhProbDefData& pd = *setup.probDef.data;
  VhBodyDefData& bd = *setup.bodyDef.data;
  for (int id = 1; id <= real; ++id) {
    // Body names B1, B2 and so on carry the first id, so a test can still recognise a marker after
    // it has been renumbered.
    pd.appendRealMarker(VhPDDRealMarker(id, 0, 1.0f + id / 10.0f, VtStr(("B" + std::to_string(id)).c_str())));
    VhBDMarker m;
    m.id = id;
    m.x = float(id);
    m.y = float(2 * id);
    m.z = float(3 * id);
    bd.addRealMarker(m);
  }
  VtDArray<VhPDDFixMarker*> pdFix;
  VtDArray<VhBDMarker*> bdFix;
  // Fix ids go on where the real ones end: with 3 real and 2 fix markers they are 4 and 5, at x 40
  // and 50. Both documents get the same ids.
  for (int id = real + 1; id <= real + fix; ++id) {
    pdFix.append(new VhPDDFixMarker(id, 1.0f, "Arm"));
    auto* m = new VhBDMarker;
    m->id = id;
    m->x = float(10 * id);
    bdFix.append(m);
  }
  pd.setFixMarkers(pdFix);
  bd.setFixMarkers(bdFix);
  // The markers made here still belong to this function. They are deleted once both setters have
  // run, and the tests read the fix markers afterwards, so the setters must keep copies.
  for (auto* p : pdFix) delete p;
  for (auto* p : bdFix) delete p;
}

// Keeps the stored order, so comparing the result checks order and count as well as the ids.
std::vector<int> pdFixIds(const ProblemSetupData& s) {
  std::vector<int> out;
  for (auto* m : s.probDef.data->fixMarkers) out.push_back(m->id);
  return out;
}
std::vector<int> bdFixIds(const ProblemSetupData& s) {
  std::vector<int> out;
  for (auto* m : s.bodyDef.data->fixMarkers) out.push_back(m->id);
  return out;
}

TEST_F(ProblemSetupDataTest, FreshSetupHasOnlyTheSearchParametersChanged) {
  ProblemSetupData setup;
  EXPECT_TRUE(setup.probDef.isUnchangedSinceSaved());
  EXPECT_TRUE(setup.bodyDef.isUnchangedSinceSaved());
  EXPECT_TRUE(setup.limits.isUnchangedSinceSaved());
  // Fresh search parameters count as changed although nobody touched them, which is why they get
  // written out with a new setup.
  EXPECT_FALSE(setup.searchParams.isUnchangedSinceSaved());
  const VhSearchData& s = *setup.searchParams.data;
  EXPECT_EQ(s.value(1), 0.05f);
  EXPECT_EQ(s.value(2), 0.0f);
  EXPECT_EQ(s.value(3), 0.001f);
  EXPECT_EQ(s.value(4), 0.000001f);
  EXPECT_TRUE(setup.probDef.path.isNull());

  setup.searchParams.markSaved();
  EXPECT_TRUE(setup.searchParams.isUnchangedSinceSaved());
  setup.searchParams.data->value(3) = 0.002f;
  EXPECT_FALSE(setup.searchParams.isUnchangedSinceSaved());
  // Putting the old value back makes the holder unchanged again: the state comes from comparing
  // values, not from a flag raised by an edit.
  setup.searchParams.data->value(3) = 0.001f;
  EXPECT_TRUE(setup.searchParams.isUnchangedSinceSaved());
  setup.searchParams.data->value(2) = NAN;
  setup.searchParams.markSaved();
  // NaN is not equal even to itself, so data holding one counts as changed right after being
  // marked saved.
  EXPECT_FALSE(setup.searchParams.isUnchangedSinceSaved());
}

TEST_F(ProblemSetupDataTest, ClearReturnsToTheFreshState) {
  ProblemSetupData setup;
  ASSERT_TRUE(setup.loadProbDef(fromPath(kProbDef)));
  ASSERT_TRUE(setup.loadBodyDef(fromPath(kBodyDef)));
  setup.addRealMarker("Arm", VtPoint(1, 2, 3));
  // Marked as saved first, so that the changed state expected below can only come from clear.
  setup.searchParams.markSaved();
  setup.clear();
  EXPECT_TRUE(setup.probDef.isUnchangedSinceSaved());
  EXPECT_TRUE(setup.bodyDef.isUnchangedSinceSaved());
  EXPECT_TRUE(setup.limits.isUnchangedSinceSaved());
  EXPECT_FALSE(setup.searchParams.isUnchangedSinceSaved());
  EXPECT_TRUE(setup.probDef.path.isNull());
  EXPECT_TRUE(setup.bodyDef.path.isNull());
  EXPECT_TRUE(setup.probDef.data->isEmpty());
  EXPECT_TRUE(setup.bodyDef.data->isEmpty());
  // The link must lead to the problem definition held after clearing, not to one that was
  // replaced.
  EXPECT_EQ(setup.bodyDef.data->probDef, setup.probDef.data);
  EXPECT_EQ(setup.searchParams.data->value(1), 0.05f);
}

TEST_F(ProblemSetupDataTest, HoldersLoadFromPathInlineAndEmptySources) {
  ProblemSetupData setup;
  ASSERT_TRUE(setup.loadProbDef(fromPath(kProbDef)));
  EXPECT_TRUE(setup.probDef.isUnchangedSinceSaved());
  EXPECT_EQ(text(setup.probDef.path), kProbDef);
  EXPECT_EQ(setup.realMarkerCount(), 3);

  ASSERT_TRUE(setup.loadBodyDef(fromPath(kBodyDef)));
  EXPECT_TRUE(setup.bodyDef.isUnchangedSinceSaved());
  EXPECT_EQ(setup.bodyDef.data->probDef, setup.probDef.data);

  ASSERT_TRUE(setup.searchParams.load(inlineText("  0.100000\n  1.000000\n  0.010000\n  0.000100\n")));
  // Inline data without a path counts as changed even straight after loading, unlike data read
  // from a file.
  EXPECT_FALSE(setup.searchParams.isUnchangedSinceSaved());
  EXPECT_EQ(setup.searchParams.data->value(2), 1.0f);

  // A source with neither path nor contents is no error: the load succeeds and the limits stay as
  // they were, unchanged and without a path.
  ASSERT_TRUE(setup.limits.load(FileSource()));
  EXPECT_TRUE(setup.limits.isUnchangedSinceSaved());
  EXPECT_TRUE(setup.limits.path.isNull());
}

TEST_F(ProblemSetupDataTest, FailedLoadsLeaveTheHolders) {
  ProblemSetupData setup;
  ASSERT_TRUE(setup.loadProbDef(fromPath(kProbDef)));
  EXPECT_FALSE(setup.loadProbDef(fromPath("/nonexistent/none.pdf")));
  // The failed load must not have emptied or half replaced the data: the three markers and the old
  // path are still there.
  EXPECT_EQ(setup.realMarkerCount(), 3);
  EXPECT_EQ(text(setup.probDef.path), kProbDef);

  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(setup.searchParams.load(fromPath("/nonexistent/none.sch")));
  EXPECT_EQ(setup.searchParams.data->value(1), 0.05f);
  EXPECT_TRUE(setup.searchParams.path.isNull());
}

TEST_F(ProblemSetupDataTest, FreshSearchParametersGoInline) {
  ProblemSetupData setup;
  FileSource s;
  ASSERT_TRUE(setup.searchParams.toFileSource(s));
  EXPECT_TRUE(s.path.isNull());
  // The values are written with six decimals, so 0.000001 is the smallest step this text can hold.
  EXPECT_EQ(text(s.contents), "  0.050000\n  0.000000\n  0.001000\n  0.000001\n");

  FileSource unchanged;
  ASSERT_TRUE(setup.probDef.toFileSource(unchanged));
  // Unchanged data succeeds as well but writes no contents, so true alone does not mean there is
  // text to read.
  EXPECT_TRUE(unchanged.contents.isNull());
}

// The body definition points at the problem definition it was read with;
// reloading the problem definition must not leave it dangling.
TEST_F(ProblemSetupDataTest, BodyDefinitionSavesAfterTheProblemDefinitionReloads) {
  ProblemSetupData setup;
  ASSERT_TRUE(setup.loadProbDef(fromPath(kProbDef)));
  ASSERT_TRUE(setup.loadBodyDef(fromPath(kBodyDef)));
  // This second load is the point of the test: the body definition was read against the data it
  // replaces.
  ASSERT_TRUE(setup.loadProbDef(fromPath(kProbDef)));
  // The edit makes the body definition differ from its saved state; without it toFileSource would
  // leave the contents null.
  setup.setBodyDefMarkerPosition(1, VtPoint(7, 8, 9));

  FileSource saved;
  ASSERT_TRUE(setup.bodyDef.toFileSource(saved));
  ASSERT_FALSE(saved.contents.isNull());
  ASSERT_TRUE(setup.loadBodyDef(inlineText(text(saved.contents), kBodyDef.c_str())));
  EXPECT_EQ(xyz(setup.bodyDefMarkerPosition(1)), xyz(7, 8, 9));
  EXPECT_EQ(setup.bodyDef.data->bodies.count(), 3);
}

TEST_F(ProblemSetupDataTest, BodyLookUps) {
  ProblemSetupData setup;
  EXPECT_TRUE(setup.hasBody("ReferenceSystemZero"));
  // The reference system is known by name but has no body map, so hasBody may be true while
  // findBody gives null. Check the pointer before using it.
  EXPECT_EQ(setup.findBody("ReferenceSystemZero"), nullptr);
  EXPECT_FALSE(setup.hasBody("Arm"));
  EXPECT_FALSE(setup.hasBody(VtStr()));
  setup.addBodyMap("Arm", "ReferenceSystemZero", 4);
  EXPECT_TRUE(setup.hasBody("Arm"));
  EXPECT_EQ(setup.bodyGraphicsNumber("Arm"), 4);
}

TEST_F(ProblemSetupDataTest, AddingAMarkerToAnEmptySetup) {
  ProblemSetupData setup;
  EXPECT_EQ(setup.realMarker(7), nullptr);
  EXPECT_EQ(setup.addRealMarker("Arm", VtPoint(1.5f, -2, 3)), 1);
  ASSERT_EQ(setup.realMarkerCount(), 1);
  const VhPDDRealMarker* m = setup.realMarker(1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->weight, 2.0f);
  EXPECT_EQ(m->predictionType, 0);
  EXPECT_EQ(text(m->bodyName), "Arm");
  ASSERT_EQ(setup.bodyDef.data->realMarkers.count(), 1);
  EXPECT_EQ(setup.bodyDef.data->realMarkers[0]->id, 1);
  EXPECT_EQ(xyz(setup.bodyDefMarkerPosition(1)), xyz(1.5f, -2, 3));
}

TEST_F(ProblemSetupDataTest, AddingAMarkerMovesTheLaterMarkersInBothDocuments) {
  ProblemSetupData setup;
  addMarkers(setup, 3, 2);
  EXPECT_EQ(setup.addRealMarker("Hand", VtPoint(4, 4, 4)), 4);
  // The fix markers were 4 and 5. The new real marker takes 4 and pushes them to 5 and 6, while
  // their positions stay with them: marker 5 is the one at x 40.
  EXPECT_EQ(pdFixIds(setup), (std::vector<int>{5, 6}));
  EXPECT_EQ(bdFixIds(setup), (std::vector<int>{5, 6}));
  EXPECT_EQ(xyz(setup.bodyDefMarkerPosition(5)), xyz(40, 0, 0));
  EXPECT_EQ(xyz(setup.bodyDefMarkerPosition(4)), xyz(4, 4, 4));
}

TEST_F(ProblemSetupDataTest, DeletingMarkersRenumbersBothDocuments) {
  struct Case {
    std::vector<int> deleted;
    std::vector<int> kept;  // old ids, in their new order
  };
  // Deleting 2 and 4 leaves old 1, 3 and 5 as new 1, 2 and 3, so new marker 2 is still on B3 at
  // (3, 6, 9). The other cases take the last marker and then all of them.
  const Case cases[] = {{{2, 4}, {1, 3, 5}}, {{5}, {1, 2, 3, 4}}, {{1, 2, 3, 4, 5}, {}}};
  for (const Case& c : cases) {
    ProblemSetupData setup;
    addMarkers(setup, 5, 1);
    VtArray<int> list;
    for (int id : c.deleted) list.append(id);
    // A single id goes through deleteMarker and several through deleteMarkers, so both ways in
    // meet the same expectations.
    if (c.deleted.size() == 1)
      setup.deleteMarker(c.deleted[0]);
    else
      setup.deleteMarkers(list);
    ASSERT_EQ(setup.realMarkerCount(), int(c.kept.size()));
    ASSERT_EQ(setup.bodyDef.data->realMarkers.count(), int(c.kept.size()));
    for (size_t i = 0; i < c.kept.size(); ++i) {
      const int id = int(i) + 1, old = c.kept[i];
      SCOPED_TRACE("new id " + std::to_string(id));
      EXPECT_EQ(text(setup.realMarkerBodyName(id)), "B" + std::to_string(old));
      EXPECT_FLOAT_EQ(setup.realMarkerWeight(id), 1.0f + old / 10.0f);
      EXPECT_EQ(xyz(setup.bodyDefMarkerPosition(id)), xyz(float(old), float(2 * old), float(3 * old)));
    }
    // The one fix marker began as 6 at x 60 and closes up behind the real ones: it becomes 4, 5 or
    // 1 in the three cases.
    const int fixId = int(c.kept.size()) + 1;
    EXPECT_EQ(pdFixIds(setup), std::vector<int>{fixId});
    EXPECT_EQ(bdFixIds(setup), std::vector<int>{fixId});
    EXPECT_EQ(xyz(setup.bodyDefMarkerPosition(fixId)), xyz(60, 0, 0));
  }
}

TEST_F(ProblemSetupDataTest, MarkerSettersChangeTheNamedMarker) {
  ProblemSetupData setup;
  addMarkers(setup, 2, 0);
  setup.setRealMarkerWeight(2, 0.5f);
  setup.setRealMarkerBodyName(2, "Hand");
  EXPECT_EQ(setup.realMarkerWeight(2), 0.5f);
  EXPECT_EQ(text(setup.realMarkerBodyName(2)), "Hand");
  // Marker 1 still has the weight addMarkers gave it, so the change reached marker 2 alone.
  EXPECT_EQ(setup.realMarkerWeight(1), 1.1f);
}

TEST_F(ProblemSetupDataTest, SysVarInfosWithAndWithoutAFrame) {
  ProblemSetupData setup;
  ASSERT_TRUE(setup.loadProbDef(fromPath(kProbDef)));
  // Out of order on purpose: the answers follow the request, not the ids. Id 9 is not defined, yet
  // it still gets an entry, with a null name.
  const VtArray<int> wanted = ids({3, 1, 9});
  VtDArray<VarInfo> none = setup.sysVarInfos(nullptr, wanted);
  ASSERT_EQ(none.count(), 3);
  for (const VarInfo& v : none) EXPECT_TRUE(v.value.isNull());
  EXPECT_EQ(none[0].id, 3);
  EXPECT_EQ(text(none[0].name), "Finger scale");
  EXPECT_EQ(text(none[1].name), "Arm rotation X");
  EXPECT_TRUE(none[2].name.isNull());

  VtFloatArray values;
  for (float v : {10.0f, 20.0f, 30.0f}) values.append(v);
  const VaFrame frame(1, values);
  VtDArray<VarInfo> some = setup.sysVarInfos(&frame, wanted);
  ASSERT_FALSE(some[0].value.isNull());
  // Ids count from 1 and the frame's values from 0, so id 3 reads the third value, 30, and id 1
  // the first, 10.
  EXPECT_EQ(some[0].value.value(), 30.0f);
  EXPECT_EQ(some[1].value.value(), 10.0f);
  EXPECT_TRUE(some[2].value.isNull());  // beyond the frame's values
}

TEST_F(ProblemSetupDataTest, ImportMappingKeepsTheMarkers) {
  ProblemSetupData setup;
  addMarkers(setup, 2, 1);
  // A body the imported file lacks, to show that the mappings are replaced and not merged.
  setup.addBodyMap("Old", "ReferenceSystemZero", 9);
  VhProbDefData other;
  ASSERT_TRUE(other.readFile(kProbDef.c_str()));
  setup.importMapping(other);
  EXPECT_TRUE(VhProbDefData::sysVarsEqual(setup.probDef.data->sysVars, other.sysVars));
  EXPECT_TRUE(VhProbDefData::bodyMapsEqual(setup.probDef.data->bodyMaps, other.bodyMaps));
  EXPECT_FALSE(setup.hasBody("Old"));
  EXPECT_EQ(setup.realMarkerCount(), 2);
  EXPECT_EQ(text(setup.realMarkerBodyName(2)), "B2");
  EXPECT_EQ(pdFixIds(setup), std::vector<int>{3});
}

TEST_F(ProblemSetupDataTest, AddBodyAddsItToBothDocuments) {
  VaBodyObj root;
  root.setName("Pelvis");
  root.setId(1);
  VaBodyObj thigh;
  thigh.setName("Thigh");
  thigh.setId(3);
  thigh.setParent(&root);
  VtCoordSystem cs;
  cs.m[3][0] = 5.0f;
  thigh.setCoordSystem(cs);

  ProblemSetupData setup;
  // The root has no parent, so its map is expected to name ReferenceSystemZero as the parent; the
  // thigh names Pelvis.
  setup.addBody(root);
  setup.addBody(thigh);
  const VhPDDBodyMap* map = setup.findBody("Thigh");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(text(map->parentName), "Pelvis");
  EXPECT_EQ(map->id, 3);
  std::vector<int> order;
  for (int code : map->transformationOrder) order.push_back(code);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 6, 5, 4}));
  EXPECT_EQ(text(setup.findBody("Pelvis")->parentName), "ReferenceSystemZero");
  const VhBDBody* body = setup.bodyDef.data->findBody("Thigh");
  ASSERT_NE(body, nullptr);
  // The 5 put into the coordinate system has to arrive in the body definition's base matrix, while
  // the parent and the id go into the problem definition's map.
  EXPECT_EQ(body->baseMatrix.m[3][0], 5.0f);
}

}  // namespace
