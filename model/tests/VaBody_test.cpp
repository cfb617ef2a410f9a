// Bodies, their element lists, the 'X' record and the hierarchy of a table.
#include "model/VaBody.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaBodyTest = ModelTest;

VaBodyObj* bodyObj(int id, int parent, const char* name = "b") {
  auto* b = new VaBodyObj;
  b->setId(id);
  b->setParentId(parent);
  b->setName(name);
  return b;
}

// A table with one entry per (id, parent) pair; -2 leaves the slot empty.
void fill(VaBodyObjTable& table, std::initializer_list<int> parents) {
  // The id of a body is its position in the list, and an empty slot uses up an id too: -1, 0, -2,
  // 1 gives bodies 0, 1 and 3, with body 3 below body 1.
  int id = 0;
  for (int p : parents) {
    table.bodies.append(p == -2 ? nullptr : bodyObj(id, p));
    ++id;
  }
  // The bodies were appended straight to the list, so the count is brought up to date before the
  // table is used.
  table.countBodies();
}

// A table either resolves without a message or adds exactly one error and ends up empty.
TEST_F(VaBodyTest, TableResolution) {
  struct Case {
    std::initializer_list<int> parents;
    const char* error;  // null: resolves
  };
  // A parent id beyond the table and one that points at an empty slot give the same error. Only
  // body 0 may go without a parent. A cycle is reported at its lowest id: with parents -1, 0, 3,
  // 4, 2 the chain runs 2, 3, 4 and back to 2, so body 2 is named.
  const Case cases[] = {
      {{-1, 0, 1}, nullptr},
      {{-1, 0, -2, 1}, nullptr},
      {{-1, 0, 5}, "Could not find parent body 5 for child body 2."},
      {{-1, -1}, "Body 1 has an invalid parent id."},
      {{-1, 0, -2, 2}, "Could not find parent body 2 for child body 3."},
      {{-1, 2, 1}, "Body 1 is its own ancestor: the parent ids form a cycle."},
      {{-1, 0, 2}, "Body 2 is its own ancestor: the parent ids form a cycle."},
      {{-1, 0, 3, 4, 2}, "Body 2 is its own ancestor: the parent ids form a cycle."},
  };
  for (const Case& c : cases) {
    // The handler is global, and the check below wants the complete list of messages, so those of
    // the previous case must go first.
    VtGlobalExceptionHandler().clear();
    VaBodyObjTable table;
    fill(table, c.parents);
    const bool ok = table.resolveHierarchy();
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(chain(), std::vector<std::string>{std::string("E ") + c.error});
      EXPECT_EQ(table.bodies.count(), 0);
      EXPECT_EQ(table.numBodies, 0);
    } else {
      EXPECT_TRUE(chain().empty());
      EXPECT_EQ(table.bodies[0]->parent(), nullptr);
    }
  }
}

TEST_F(VaBodyTest, ChainAndAncestry) {
  VaBodyObjTable table;
  fill(table, {-1, 0, 1});
  ASSERT_TRUE(table.resolveHierarchy());
  VaBodyObj* root = table.bodies[0];
  VaBodyObj* a = table.bodies[1];
  VaBodyObj* b = table.bodies[2];
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(a->child(0), b);
  EXPECT_TRUE(b->isDescendantOf(*a));
  EXPECT_TRUE(b->isDescendantOf(*root));
  // A body does not count as its own descendant.
  EXPECT_FALSE(b->isDescendantOf(*b));
  EXPECT_FALSE(root->isDescendantOf(*a));
  EXPECT_FALSE(a->isDescendantOf(*b));

  // The copy holds bodies of its own, and their parent links lead to bodies of the copy, not back
  // into the source table.
  VaBodyObjTable copy(table);
  ASSERT_EQ(copy.numBodies, 3);
  EXPECT_EQ(copy.bodies[2]->parent(), copy.bodies[1]);
  EXPECT_NE(copy.bodies[2], b);

  // Renumbering a parent has to reach its children, whose stored parent id would otherwise name a
  // body that no longer has that number.
  a->setId(7);
  EXPECT_EQ(b->parentId(), 7);
  a->removeChild(b);
  EXPECT_EQ(a->numChildren(), 0);
}

// The text starts at the name, without the letter line, since read expects that line to be
// consumed already. Passing fewer than four rows gives a matrix that breaks off.
std::string bodyText(const std::string& name, int id, const std::string& parentName, int parentId,
                     int rows = 4) {
  std::string s =
      name + "\n " + std::to_string(id) + "\n" + parentName + "\n " + std::to_string(parentId) + "\n";
  for (int r = 0; r < rows; ++r) s += "  1  2  3\n";
  return s;
}

TEST_F(VaBodyTest, RecordReads) {
  VaBody b;
  // Blanks around the name are dropped and the one inside it stays. The parent is known by its id;
  // the name beside it may be the placeholder or, as in the next case, 200 characters long.
  readFrom(b, bodyText("  Upper arm  ", 3, " <NOT_YET_ASSIGNED>", 2));
  ASSERT_TRUE(chain().empty());
  EXPECT_EQ(b.name(), "Upper arm");
  EXPECT_EQ(b.id(), 3);
  EXPECT_EQ(b.parentId(), 2);
  EXPECT_EQ(b.coordSystem().m[3][2], 3);
  EXPECT_EQ(b.coordSystem().m[3][3], 1);

  VaBody longParent;
  readFrom(longParent, bodyText(" hand", 4, " " + std::string(200, 'p'), 3));
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(longParent.parentId(), 3);

  VaBody twoRows;
  // Rows read before the text ends are kept: row 1 has the 1 from the text, while row 2 still has
  // its 0.
  readFrom(twoRows, bodyText(" hand", 4, " arm", 3, 2));
  EXPECT_EQ(newestMessage(), "Unable to read matrix.");
  EXPECT_EQ(twoRows.coordSystem().m[1][0], 1);
  EXPECT_EQ(twoRows.coordSystem().m[2][0], 0);

  VaBody noId;
  readFrom(noId, " hand\n x\n");
  EXPECT_EQ(newestMessage(), "Unable to read id.");
  VaBody noName;
  readFrom(noName, "");
  EXPECT_EQ(newestMessage(), "Unable to read name.");
}

// With just a parent id set, the writer puts the placeholder where the parent's name goes. Once a
// parent is linked the text is written again, and both texts must read back to the same body.
TEST_F(VaBodyTest, RecordWritesAndReadsBack) {
  VaBody parent;
  parent.setId(1);
  parent.setName(VtStr(std::string(200, 'p').c_str()));
  VaBody b;
  b.setId(2);
  b.setParentId(1);
  b.setName("fore arm");
  b.coordSystemRef().m[3][0] = 5;
  const std::string unassigned = writeOf(b);
  // Searching backwards from position 0 can only succeed at the very start, so this tests the
  // beginning of the text.
  EXPECT_EQ(unassigned.rfind("   X\n fore arm\n 2\n <NOT_YET_ASSIGNED>\n 1\n  1.000000", 0), 0u)
      << unassigned;
  b.setParent(&parent);
  for (const std::string& text : {unassigned, writeOf(b)}) {
    std::istringstream in(text);
    std::string letterLine;
    // The writer emits the letter line, but read begins after it, so it is taken off here.
    std::getline(in, letterLine);
    VaBody back;
    back.read(in);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(back.name(), "fore arm");
    EXPECT_EQ(back.parentId(), 1);
    EXPECT_EQ(back.coordSystem(), b.coordSystem());
  }
  VaBody unnamed;
  writeOf(unnamed);
  EXPECT_EQ(newestMessage(), "Unable to write name and id.");
}

// A new id is passed on to the polygon, the mesh and the bone, and also to the effects in the
// mesh's vertices. Effects in the polygon's vertices keep the old 4.
TEST_F(VaBodyTest, SetIdRenamesMeshReferencesOnly) {
  VaBody b;
  b.setId(4);
  VaPolygon polygon;
  VaTMesh mesh;
  // Both elements are filled from this one array, yet their effects end with different ids, so
  // each holds effects of its own.
  VtDArray<VaVertex> v(1);
  v[0].addEffect(new VaVertexFlex2Effect(0.5f, 4));
  polygon.setVertices(v);
  polygon.bodyId = 4;
  mesh.vertices = v;
  mesh.bodyId = 4;
  VaBone bone;
  b.addPolygon(&polygon);
  b.addTMesh(&mesh);
  b.addBone(&bone);
  b.setId(9);
  EXPECT_EQ(polygon.bodyId, 9);
  EXPECT_EQ(mesh.bodyId, 9);
  EXPECT_EQ(bone.bodyId, 9);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(mesh.vertices[0].effects[0])->bodyId, 9);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(polygon.vertices[0].effects[0])->bodyId, 4);
}

// The body keeps pointers to elements that live on the stack here, so it must not delete them, and
// removing one just takes it off the list.
TEST_F(VaBodyTest, ElementLists) {
  VaBody b;
  VaBone bone;
  b.addBone(&bone);
  EXPECT_FALSE(b.hasGeometry());
  VaPolygon p1, p2, p3, other;
  b.addPolygon(&p1);
  EXPECT_TRUE(b.hasGeometry());
  // The first polygon reserves room for 100, and trimming cuts that down to the number in use.
  EXPECT_EQ(b.polygons.capacity(), 100);
  b.trimLists();
  EXPECT_EQ(b.polygons.capacity(), 1);
  b.removePolygon(&other);
  EXPECT_EQ(b.polygons.count(), 1);
  b.removePolygon(&p1);
  EXPECT_EQ(b.polygons.count(), 0);
  VaPolygon* three[] = {&p1, &p2, &p3};
  b.setPolygons(three, 3);
  // The last entry fills the gap: p3 moves from index 2 to index 0. Indices held from before a
  // removal may therefore name another polygon.
  b.removePolygon(0);
  EXPECT_EQ(b.polygons[0], &p3);

  // Copying a body leaves its element lists behind, so a copy does not share elements with its
  // source.
  VaBody copy(b);
  EXPECT_EQ(copy.polygons.count(), 0);
}

TEST_F(VaBodyTest, PrintDump) {
  VaBodyObjTable table;
  fill(table, {-1, 0});
  // The parent exists but has an empty name, and the dump must show NULL for it.
  table.bodies[0]->setName(VtStr());
  ASSERT_TRUE(table.resolveHierarchy());
  std::ostringstream out;
  table.bodies[1]->print(out);
  EXPECT_EQ(
      out.str().rfind("---\nName:\tb\nId:\t1\nParent Id:\t0\nParent Name:\tNULL\nNum Children:\t0\n\n[\n", 0),
      0u)
      << out.str();
}

}  // namespace
