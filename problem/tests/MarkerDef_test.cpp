// Marker definition objects: defaults, kinds, copies, lookups and counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "problem/VhMarkerDef.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Covers marker definition objects from single markers and paths up to VtMDAnim trees and
// VtMDData, which holds top-level lists beside a root anim. Objects are filled in directly, then
// cloned, copied, reset, searched or counted. Copy tests change one side and inspect the other,
// and lookup tests use addresses or ids to show which of several matches won. Null strings are
// printed as a visible marker, so they cannot be mistaken for empty ones.
std::string text(const VtStr& s) { return s.isNull() ? "<null>" : s.chars(); }

// Lists the frames in stored order, without sorting or dropping repeats, so tests can see exactly
// what order a path keeps.
std::vector<int> frames(const VtMDUnboundPath& p) {
  std::vector<int> out;
  for (int i = 0; i < p.positions.count(); ++i) out.push_back(p.positions.at(i)->frame);
  return out;
}

VtMDBoundMarker boundMarker(const char* id, const char* name) {
  VtMDBoundMarker m;
  m.id = id;
  m.name = name;
  return m;
}

class MarkerDef : public ::testing::Test {
 protected:
  // The handler is global, so messages from an earlier test would otherwise still be there.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(MarkerDef, NewObjectsHaveTheirDefaults) {
  VtMDUnboundPath path;
  EXPECT_TRUE(path.id.isNull());
  EXPECT_TRUE(path.name.isNull());
  // Both limits start at -1, the same state reset() restores, so the two places have to agree.
  EXPECT_EQ(-1, path.firstFrame);
  EXPECT_EQ(-1, path.lastFrame);
  EXPECT_FALSE(path.showMarkers);
  EXPECT_FALSE(path.showLines);
  EXPECT_EQ(0u, path.lineColor);
  EXPECT_EQ(0, path.positions.count());
  EXPECT_EQ(VtMDObj::kMarkerWord, path.markerWord());

  VtMDBoundMarker marker;
  EXPECT_EQ(0.0f, marker.position.x);
  EXPECT_EQ(0.0f, marker.position.y);
  EXPECT_EQ(0.0f, marker.position.z);
  // The default plane is not all zeros: it has a normal along y, a perpendicular along negative z,
  // and width and length 12. isDefault() has to compare against those values.
  EXPECT_TRUE(marker.plane.isDefault());
  EXPECT_TRUE(marker.bodyName.isNull());
  EXPECT_EQ(1.0f, marker.plane.normal.y);
  EXPECT_EQ(-1.0f, marker.plane.perpendicular.z);
  EXPECT_EQ(12.0f, marker.plane.width);
  EXPECT_EQ(12.0f, marker.plane.length);

  // Any one field off its default makes the plane a written one.
  VtMDPlane plane;
  plane.enabled = true;
  EXPECT_FALSE(plane.isDefault());
  // Assigning a fresh plane undoes the enabled flag, so the next check rests on the perpendicular
  // alone.
  plane = VtMDPlane();
  plane.perpendicular.x = 0.5f;
  EXPECT_FALSE(plane.isDefault());

  EXPECT_EQ(1.0f, VtMDScaledMarker().scaleFactor);
  EXPECT_EQ(0.0f, VtMDMaxDistanceMarker().maxDistance);
  EXPECT_FALSE(VtMDBoundPath().relative);
}

TEST_F(MarkerDef, EachClassAnswersItsKindQueries) {
  struct Case {
    std::shared_ptr<VtMDObj> obj;
    bool bound, marker, path, computed;
  };
  // The queries are called through the base class. Computed objects answer false to isMarker()
  // despite their names, so code that selects by isMarker() passes them over.
  const std::vector<Case> cases = {
      {std::make_shared<VtMDUnboundMarker>(), false, true, false, false},
      {std::make_shared<VtMDBoundMarker>(), true, true, false, false},
      {std::make_shared<VtMDUnboundPath>(), false, false, true, false},
      {std::make_shared<VtMDBoundPath>(), true, false, true, false},
      {std::make_shared<VtMDScaledMarker>(), false, false, false, true},
      {std::make_shared<VtMDCenterOfMassMarker>(), false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bound, c.obj->isBound());
    EXPECT_EQ(c.marker, c.obj->isMarker());
    EXPECT_EQ(c.path, c.obj->isPath());
    EXPECT_EQ(c.computed, c.obj->isComputed());
  }

  // The seven computed-kind queries, in declaration order; each kind answers
  // true to its own alone, the centre of mass to none.
  auto kinds = [](const VtMDComputed& m) {
    return std::vector<bool>{m.isLineConstraint(), m.isComponent(), m.isScaled(), m.isAverage(),
                             m.isMaxDistance(),    m.isCustom(),    m.isGeo()};
  };
  using B = std::vector<bool>;
  // The sixth column, isCustom(), is 0 in each of these rows; the geo marker answers only the
  // seventh.
  EXPECT_EQ(B({1, 0, 0, 0, 0, 0, 0}), kinds(VtMDLineConstraintMarker()));
  EXPECT_EQ(B({0, 1, 0, 0, 0, 0, 0}), kinds(VtMDComponentMarker()));
  EXPECT_EQ(B({0, 0, 1, 0, 0, 0, 0}), kinds(VtMDScaledMarker()));
  EXPECT_EQ(B({0, 0, 0, 1, 0, 0, 0}), kinds(VtMDAverageMarker()));
  EXPECT_EQ(B({0, 0, 0, 0, 1, 0, 0}), kinds(VtMDMaxDistanceMarker()));
  EXPECT_EQ(B({0, 0, 0, 0, 0, 0, 1}), kinds(VtMDGeoMarker()));
  EXPECT_EQ(B({0, 0, 0, 0, 0, 0, 0}), kinds(VtMDCenterOfMassMarker()));
}

TEST_F(MarkerDef, ResetEmptiesAPathButKeepsItsIdentity) {
  VtMDBoundPath path;
  path.id = "p7";
  path.name = "knee";
  path.bodyName = "shin";
  path.relative = true;
  path.firstFrame = 3;
  path.lastFrame = 9;
  path.showMarkers = path.showLines = true;
  path.lineColor = 0xff00ff;
  path.addPosition(3, 1, 2, 3);
  // What stays is the id, the body name and the relative flag. The name is cleared to null along
  // with the frame range, display settings and positions, so callers that still need it must save
  // it first.
  path.reset();
  EXPECT_EQ("p7", text(path.id));
  EXPECT_TRUE(path.name.isNull());
  EXPECT_EQ("shin", text(path.bodyName));
  EXPECT_TRUE(path.relative);
  EXPECT_EQ(-1, path.firstFrame);
  EXPECT_EQ(-1, path.lastFrame);
  EXPECT_FALSE(path.showMarkers || path.showLines);
  EXPECT_EQ(0u, path.lineColor);
  EXPECT_EQ(0, path.positions.count());
}

TEST_F(MarkerDef, CloneOfABoundPathIsAWholeIndependentCopy) {
  VtMDBoundPath path;
  path.id = "p1";
  path.name = "toe";
  path.bodyName = "foot";
  path.relative = true;
  path.firstFrame = 10;
  path.lastFrame = 20;
  path.showLines = true;
  path.lineColor = 0x123456;
  path.addPosition(12, 1, 2, 3);
  path.addPosition(10, 4, 5, 6);
  // Frames are out of order and 12 occurs twice, so the clone has to keep insertion order and both
  // entries. The y of 8 at index 2 shows that the second one kept its own coordinates.
  path.addPosition(12, 7, 8, 9);

  // clone() hands back a new object that the caller must delete, hence the unique_ptr.
  std::unique_ptr<VtMDBoundPath> copy(path.clone());
  EXPECT_TRUE(copy->isBound());
  EXPECT_EQ("p1", text(copy->id));
  EXPECT_EQ("toe", text(copy->name));
  EXPECT_EQ("foot", text(copy->bodyName));
  EXPECT_TRUE(copy->relative);
  EXPECT_EQ(10, copy->firstFrame);
  EXPECT_EQ(20, copy->lastFrame);
  EXPECT_FALSE(copy->showMarkers);
  EXPECT_TRUE(copy->showLines);
  EXPECT_EQ(0x123456u, copy->lineColor);
  EXPECT_EQ((std::vector<int>{12, 10, 12}), frames(*copy));
  EXPECT_EQ(8.0f, copy->positions.at(2)->y);

  copy->addPosition(30, 0, 0, 0);
  // Appending tests that the lists are separate, and this write tests the elements. A copy that
  // shared position pointers would pass the first check and fail this one.
  copy->positions.at(0)->x = 99;
  EXPECT_EQ(3, path.positions.count());
  EXPECT_EQ(1.0f, path.positions.at(0)->x);

  // Cloning through the base keeps the class.
  std::unique_ptr<VtMDObj> viaBase(static_cast<const VtMDObj&>(path).clone());
  EXPECT_NE(nullptr, dynamic_cast<VtMDBoundPath*>(viaBase.get()));
}

TEST_F(MarkerDef, ClonesOfComputedMarkersKeepKindAndParameters) {
  VtMDAverageMarker average;
  average.id = "avg";
  average.addMarker("m1", 0.25f);
  // Markers and weights are parallel arrays, where index i in one belongs to index i in the other.
  // A weight of 0 is kept as an entry, not dropped.
  average.addMarker("m2", 0.0f);
  std::unique_ptr<VtMDComputed> copy(static_cast<const VtMDComputed&>(average).clone());
  ASSERT_TRUE(copy->isAverage());
  // The cast is valid only for an average marker, which is why the kind check above stops the test
  // on failure.
  auto* a = static_cast<VtMDAverageMarker*>(copy.get());
  ASSERT_EQ(2, a->markers.count());
  ASSERT_EQ(2, a->weights.count());
  EXPECT_EQ("m2", text(a->markers[1]));
  EXPECT_EQ(0.25f, a->weights[0]);
  a->markers[0] = "other";
  EXPECT_EQ("m1", text(average.markers[0]));

  VtMDGeoMarker geo;
  geo.marker = "m3";
  geo.animId = "a1";
  geo.bodyName = "hand";
  std::unique_ptr<VtMDGeoMarker> g(geo.clone());
  EXPECT_EQ("m3", text(g->marker));
  EXPECT_EQ("a1", text(g->animId));
  EXPECT_EQ("hand", text(g->bodyName));
}

TEST_F(MarkerDef, DefinitionSearchesTopLevelListsBeforeTheAnim) {
  VtMDData d;
  auto* computed = new VtMDScaledMarker;
  computed->id = "x";
  computed->name = "first";
  // The pointer itself is stored, not a clone: the search by name below returns this same address.
  d.addComputedMarker(computed);
  VtMDUnboundMarker marker;
  marker.id = "x";
  marker.name = "second";
  d.unboundMarkers.append(marker);
  d.rootAnim.boundMarkers.append(boundMarker("y", "first"));
  VtMDUnboundPath path;
  path.id = "y";
  d.unboundPaths.append(path);

  // Two objects carry the id x. The unbound marker wins although the computed one was added
  // earlier, so the order of the lists decides. Likewise y finds the unbound path before the bound
  // marker in the root anim.
  VtMDObj* byId = d.findById("x");
  ASSERT_NE(nullptr, byId);
  EXPECT_TRUE(byId->isMarker());
  EXPECT_EQ(d.unboundMarkers.at(0), byId);
  EXPECT_EQ(d.unboundPaths.at(0), d.findById("y"));
  // The computed marker comes before anything in the root anim.
  EXPECT_EQ(computed, d.findByName("first"));
  EXPECT_EQ(nullptr, d.findById("z"));
  // A null text matches only a null name (the path's), never "".
  EXPECT_EQ(d.unboundPaths.at(0), d.findByName(VtStr()));
  EXPECT_EQ(nullptr, d.findByName(""));
  // One computed marker, one unbound marker, one unbound path and the root anim's bound marker
  // make 4.
  EXPECT_EQ(4, d.objectCount());
}

TEST_F(MarkerDef, AnimSearchesItsOwnListsBeforeChildrenDepthFirst) {
  VtMDAnim root;
  VtMDAnim first;
  first.name = "first child";
  VtMDAnim grandchild;
  grandchild.boundMarkers.append(boundMarker("g", "shared"));
  // Trees are built from the bottom up because append() stores a copy; anything added to
  // grandchild after this would not reach the tree.
  first.children.append(grandchild);
  VtMDAnim second;
  second.boundMarkers.append(boundMarker("s", "shared"));
  second.boundMarkers.append(boundMarker("s2", "late"));
  root.children.append(first);
  root.children.append(second);

  // The earlier child's subtree wins, however deep its match.
  VtMDObj* found = root.findByName("shared");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ("g", text(found->id));
  EXPECT_EQ("s2", text(root.findByName("late")->id));

  // The anim's own objects come before any child's, and computed markers
  // after bound paths.
  VtMDCenterOfMassMarker com;
  com.id = "c";
  com.name = "shared";
  root.computedMarkers.append(com);
  EXPECT_EQ("c", text(root.findByName("shared")->id));
  VtMDBoundPath path;
  path.id = "p";
  path.name = "shared";
  root.boundPaths.append(path);
  // The path was appended after the centre of mass yet is found first, so the order between lists
  // counts, not the order of insertion.
  EXPECT_EQ("p", text(root.findByName("shared")->id));
  EXPECT_EQ("c", text(root.findById("c")->id));
  EXPECT_EQ(nullptr, root.findById("nothing"));
  // The count covers the whole tree: c and p in the root, g in the grandchild, s and s2 in the
  // second child.
  EXPECT_EQ(5, root.objectCount());
}

TEST_F(MarkerDef, AnyIdBelowCountsButObjectsAreCountedOnlyWhereTheyAre) {
  VtMDAnim grandchild;
  grandchild.id = "deep";
  VtMDAnim child;
  child.children.append(grandchild);
  VtMDAnim root;
  root.name = "named";
  root.children.append(child);
  // The only id sits two levels down, below a child that has none, so the query must go through
  // the whole subtree.
  EXPECT_TRUE(root.hasAnyId());
  // Anims are containers and do not count as objects themselves.
  EXPECT_EQ(0, root.objectCount());

  VtMDAnim bare;
  bare.name = "named";
  bare.children.append(VtMDAnim());
  // A name does not stand in for an id.
  EXPECT_FALSE(bare.hasAnyId());
}

TEST_F(MarkerDef, CopiedAnimTreeIsIndependent) {
  VtMDAnim grandchild;
  grandchild.id = "gc";
  grandchild.computedMarkers.append(VtMDCenterOfMassMarker());
  VtMDAnim child;
  child.id = "c";
  child.boundMarkers.append(boundMarker("bm", "m"));
  child.children.append(grandchild);
  VtMDAnim source;
  source.id = "root";
  source.name = "actor";
  source.children.append(child);

  VtMDAnim copy(source);
  EXPECT_EQ("root", text(copy.id));
  EXPECT_EQ("actor", text(copy.name));
  // The child's bound marker and the grandchild's centre of mass make 2.
  EXPECT_EQ(2, copy.objectCount());
  EXPECT_EQ("gc", text(copy.children.at(0)->children.at(0)->id));
  EXPECT_NE(source.children.at(0), copy.children.at(0));

  copy.clear();
  EXPECT_EQ("root", text(copy.id));  // clear keeps the id
  EXPECT_TRUE(copy.name.isNull());
  EXPECT_EQ(0, copy.children.count());
  // Clearing the copy must leave the source's subtree alive; shared children would have been lost
  // here.
  EXPECT_EQ(2, source.objectCount());
  EXPECT_EQ("bm", text(source.findById("bm")->id));

  // Assigning one of an anim's own descendants to it copies before it clears.
  VtMDAnim tree(source);
  // The right-hand side lives inside the tree being replaced, so clearing first would destroy it
  // before it was read. Afterwards the former child is the root, with gc directly below it.
  tree = *tree.children.at(0);
  EXPECT_EQ("c", text(tree.id));
  EXPECT_EQ(2, tree.objectCount());
  EXPECT_EQ("gc", text(tree.children.at(0)->id));
}

TEST_F(MarkerDef, CopyingComputedMarkersReplacesThemWithClones) {
  VtMDData source;
  auto* scaled = new VtMDScaledMarker;
  scaled->id = "s";
  scaled->scaleFactor = 2.5f;
  source.addComputedMarker(scaled);
  auto* component = new VtMDComponentMarker;
  component->xMarker = "a";
  source.addComputedMarker(component);

  VtMDData target;
  // This marker is there to be replaced: a copy that appended would end with three entries instead
  // of two.
  target.addComputedMarker(new VtMDGeoMarker);
  target.copyComputedMarkers(source);
  ASSERT_EQ(2, target.computedMarkers.count());
  // The list stores pointers and at() returns the address of an entry, hence the extra
  // dereference.
  VtMDComputed* first = *target.computedMarkers.at(0);
  VtMDComputed* second = *target.computedMarkers.at(1);
  EXPECT_NE(scaled, first);
  ASSERT_TRUE(first->isScaled());
  // The kind's own field has survived, so the cloning went by the object's real class and not just
  // the computed base.
  EXPECT_EQ(2.5f, static_cast<VtMDScaledMarker*>(first)->scaleFactor);
  ASSERT_TRUE(second->isComponent());
  EXPECT_EQ("a", text(static_cast<VtMDComponentMarker*>(second)->xMarker));

  target.copyComputedMarkers(target);  // copying from itself changes nothing
  EXPECT_EQ(2, target.computedMarkers.count());
  // The address is compared, not just the count, because self-copy must leave the existing objects
  // in place: pointers held to them stay valid.
  EXPECT_EQ(first, *target.computedMarkers.at(0));
}

}  // namespace
