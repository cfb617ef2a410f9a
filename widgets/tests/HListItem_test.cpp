// The tree list's item: children in order, parent links, counts, deletion
// of a subtree and copies of one. No display needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/VwHListItem.h"

namespace {

// Node's constructor raises this and its destructor lowers it, so the difference between two
// readings tells how many nodes were freed or leaked in between.
int liveNodes = 0;

// Names starting with "x" refuse to be copied.
class Node : public VwHListItem {
 public:
  explicit Node(std::string n = "") : name(std::move(n)) { ++liveNodes; }
  ~Node() override { --liveNodes; }
  VtStr label() const override { return name.c_str(); }
  VwHListItem* copyItem(const VwHListItem* item) const override {
    auto* from = static_cast<const Node*>(item);
    if (from->name[0] == 'x') return nullptr;
    // The copy is made by the counting constructor because an implicit copy constructor would
    // leave liveNodes unraised while the destructor still lowers it. The assignment that follows
    // brings the children over too, which is how one copy reaches the deeper levels.
    auto* copy = new Node(from->name);
    *copy = *from;
    return copy;
  }
  // Returns the new child, not this node, so a.add("a1").add("a11") builds a chain going down. The
  // child lives on the heap and is freed by deleteChildren on its parent.
  Node& add(const std::string& n) {
    auto* c = new Node(n);
    appendChild(c);
    return *c;
  }
  std::string name;
};

std::string names(const VwHListItem& item) {
  std::string out;
  for (int i = 0; i < item.childCount(); ++i) {
    if (!out.empty()) out += ",";
    out += static_cast<Node*>(item.childAt(i))->name;
  }
  return out;
}

class VwHListItemTest : public testing::Test {
 protected:
  void TearDown() override {
    root.deleteChildren();
    // The one node left is root itself, a member of the fixture that outlives TearDown. Nodes
    // local to a test body are gone by now.
    EXPECT_EQ(liveNodes, 1);
  }
  Node root{"root"};
};

}  // namespace

TEST_F(VwHListItemTest, InsertChildAppendsAtCountAndInsertsBeforeOtherwise) {
  struct Case {
    int index;
    const char* expected;
  } cases[] = {{3, "a,b,c,n"}, {0, "n,a,b,c"}, {1, "a,n,b,c"}, {2, "a,b,n,c"}};
  for (const Case& c : cases) {
    root.deleteChildren();
    root.add("a");
    root.add("b");
    root.add("c");
    auto* n = new Node("n");
    root.insertChild(n, c.index);
    EXPECT_EQ(names(root), c.expected) << c.index;
    EXPECT_EQ(n->parent(), &root);
    EXPECT_EQ(n->indexInParent(), c.index);
  }
}

TEST_F(VwHListItemTest, RemoveChildTakesEveryOccurrenceAndLeavesTheParentLink) {
  Node& a = root.add("a");
  root.add("b");
  root.appendChild(&a);
  EXPECT_TRUE(root.removeChild(&a));
  EXPECT_EQ(names(root), "b");
  EXPECT_EQ(a.parent(), &root);
  // Its parent no longer lists it.
  EXPECT_EQ(a.indexInParent(), -1);
  EXPECT_FALSE(root.removeChild(&a));
  Node orphan("o");
  EXPECT_EQ(orphan.indexInParent(), -1);
  // removeChild only unlinks, so root no longer reaches this node. Without the delete, TearDown
  // would count two live nodes.
  delete &a;
}

TEST_F(VwHListItemTest, CountsAndAncestryWalkEveryDepth) {
  Node& a = root.add("a");
  Node& b = root.add("b");
  Node& a1 = a.add("a1");
  b.add("b1");
  EXPECT_EQ(a1.descendantCount(), 0);
  EXPECT_EQ(root.descendantCount(), 4);
  EXPECT_TRUE(root.isAncestorOf(&a1));
  EXPECT_TRUE(a.isAncestorOf(&a1));
  EXPECT_FALSE(b.isAncestorOf(&a1));
  EXPECT_FALSE(a.isAncestorOf(&a));
  EXPECT_FALSE(a1.isAncestorOf(&a));
}

TEST_F(VwHListItemTest, DeleteChildrenFreesTheSubtreeAndKeepsTheItem) {
  Node& a = root.add("a");
  a.add("a1").add("a11");
  a.add("a2");
  a.appendChild(a.childAt(1));  // listed twice: deleted once
  a.expanded = a.isLeaf = a.highlighted = true;
  // Five nodes live here: root, a, a1, a11 and a2. Deleting three leaves root and a, while freeing
  // a2 once per listing would be a double delete.
  const int before = liveNodes;
  a.deleteChildren();
  EXPECT_EQ(liveNodes, before - 3);
  EXPECT_EQ(a.childCount(), 0);
  EXPECT_EQ(a.parent(), &root);
  EXPECT_TRUE(a.expanded && a.isLeaf && a.highlighted);
  EXPECT_EQ(a.marker, VwHListItem::kMarker);
}

TEST_F(VwHListItemTest, AssignmentCopiesTheSubtreeWithParentsAndSkipsRefusedCopies) {
  Node& set = root.add("set");
  set.add("cam1").add("model");
  set.add("xbroken");
  set.add("cam2");
  set.expanded = set.highlighted = true;
  Node copy("copy");
  copy = set;
  EXPECT_EQ(names(copy), "cam1,cam2");
  // cam1, model and cam2 are the three; xbroken is dropped without leaving a gap in the order.
  EXPECT_EQ(copy.descendantCount(), 3);
  // The parent link is taken from the source, although root was never given this node as a child.
  EXPECT_EQ(copy.parent(), &root);
  EXPECT_TRUE(copy.expanded && copy.highlighted && !copy.isLeaf);
  for (int i = 0; i < copy.childCount(); ++i) EXPECT_EQ(copy.childAt(i)->parent(), &copy);
  VwHListItem* model = copy.childAt(0)->firstChild();
  EXPECT_EQ(model->parent(), copy.childAt(0));
  EXPECT_TRUE(copy.isAncestorOf(model));
  EXPECT_NE(model, set.childAt(0)->firstChild());
  const Node& same = copy;
  // Self-assignment must not delete the children it is about to copy.
  copy = same;
  EXPECT_EQ(copy.childCount(), 2);
  copy.deleteChildren();
}

TEST_F(VwHListItemTest, RootItemHasItsLabelAndNoCopies) {
  VwHList2_RootItem r;
  EXPECT_STREQ(r.label().chars(), "$$ ROOT HLIST ITEM $$");
  EXPECT_EQ(r.copyItem(&root), nullptr);
  EXPECT_EQ(r.pixmap(), Pixmap(2));
  EXPECT_EQ(r.pixmapMask(), Pixmap(2));
  EXPECT_FALSE(r.expanded || r.isLeaf || r.highlighted);
}
