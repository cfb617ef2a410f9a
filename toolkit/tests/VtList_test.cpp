/*
 * Checks a doubly linked list of untyped pointers, the cursors that walk and edit it, and a typed
 * list built on top. Removing an element lowers the count at once, but while a cursor stands on
 * its node the node stays linked and is only marked as deleted, so that the cursor can still find
 * its way on. An editing cursor unlinks such a node on passing or leaving it; a read cursor leaves
 * it alone. Most tests therefore compare two views: contents(), which skips deleted nodes, and
 * chainLength(), which counts them.
 */
#include "toolkit/VtList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/VtStr.h"

namespace {

int kValues[8] = {0, 1, 2, 3, 4, 5, 6, 7};
void* value(int i) { return &kValues[i]; }
// -1 stands for null data, so a missing element cannot be mistaken for element 0.
int valueOf(void* data) { return data ? *static_cast<int*>(data) : -1; }

// The live elements in order, after checking that the links agree both ways
// and that the count matches the live nodes.
std::vector<int> contents(const VtDoubleLinkedList& list) {
  std::vector<int> out;
  const VtDLListNode* prev = nullptr;
  for (const VtDLListNode* n = list.head(); n; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    if (!n->deleted) out.push_back(valueOf(n->data));
    prev = n;
  }
  // prev is now the last linked node, deleted or not, or null for an empty list, and the tail must
  // agree.
  EXPECT_EQ(list.tail(), prev);
  EXPECT_EQ(list.count(), int(out.size()));
  return out;
}

// Counts deleted nodes too. A result above count() means that a cursor still holds a removed node
// or that no editing cursor has passed it yet.
int chainLength(const VtDoubleLinkedList& list) {
  int n = 0;
  for (const VtDLListNode* node = list.head(); node; node = node->next) ++n;
  return n;
}

VtDoubleLinkedList* makeList(VtDoubleLinkedList& list, int n) {
  for (int i = 0; i < n; ++i) list.append(value(i));
  return &list;
}

// body is a plain function pointer, so a lambda given here cannot capture; what it needs travels
// through arg.
std::string captureStdout(void (*body)(void*), void* arg) {
  testing::internal::CaptureStdout();
  body(arg);
  // Text still in the stdio buffer would otherwise be missing from the captured output.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(VtDoubleLinkedList, AppendPrependAndLookups) {
  VtDoubleLinkedList list;
  list.append(value(2));
  list.append(value(3));
  list.prepend(value(1));
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(valueOf(list[2]), 3);
  EXPECT_EQ(valueOf(list.nodeAt(0)->data), 1);
  EXPECT_EQ(list.nodeAt(3), nullptr);
  EXPECT_EQ(valueOf(list.lastNode()->data), 3);
  EXPECT_EQ(valueOf(list.removeAt(1)), 2);
  EXPECT_EQ(contents(list), (std::vector<int>{1, 3}));

  VtDoubleLinkedList other;
  other.appendList(list);
  other.appendList(other);  // a list never appends itself
  EXPECT_EQ(contents(other), (std::vector<int>{1, 3}));
}

TEST(VtDoubleLinkedList, MissingElementPrintsItsIndex) {
  VtDoubleLinkedList list;
  // Starts out non-null, so the null seen afterwards must come from the lookup.
  void* got = value(0);
  std::string out =
      captureStdout([](void* arg) { *static_cast<void**>(arg) = VtDoubleLinkedList()[4]; }, &got);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(out, "VtDoubleLinkedList::operator [] (int) : element 4 not found!\n");
}

TEST(VtDoubleLinkedList, Printing) {
  VtDoubleLinkedList list;
  std::ostringstream empty;
  empty << list;
  EXPECT_EQ(empty.str(), "[\nEmpty\n]");

  list.append(value(1));
  std::ostringstream one, pointer;
  one << list;
  // The list prints the stored address and not the number behind it, so the expected text is made
  // from the same pointer.
  pointer << value(1);
  EXPECT_EQ(one.str(), "[\n   " + pointer.str() + "\n]");
}

TEST(VtDLListCursor, WalkIndexAndEnd) {
  VtDoubleLinkedList list;
  makeList(list, 3);
  VtDLListCursor c(list);
  EXPECT_EQ(valueOf(c.data()), 0);
  // With three elements, index 3 is the position behind the last one, and it counts as the end.
  c.toIndex(3);
  EXPECT_TRUE(c.atEnd());
  EXPECT_EQ(c.index(), 3);
  c.next();  // from the end back to the first element
  EXPECT_EQ(c.index(), 0);
  c.toLast();
  EXPECT_EQ(valueOf(c.data()), 2);
  EXPECT_EQ(valueOf(c._peekPrev()->data), 1);
  c.prev();
  c.prev();
  EXPECT_EQ(c.index(), 0);
  EXPECT_EQ(c._peekPrev(), nullptr);

  VtDoubleLinkedList empty;
  VtDLListReadCursor e(empty);
  EXPECT_TRUE(e.atEnd());
  EXPECT_EQ(e.data(), nullptr);
}

TEST(VtDLListCursor, RangeLoopVisitsEveryElement) {
  VtDoubleLinkedList list;
  makeList(list, 4);
  std::vector<int> seen;
  // begin() has to give access to the range's own cursor each time: the loop advances by calling
  // next() on it, and with a copy it would never end.
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    seen.push_back(valueOf(r.begin().data()));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(VtDLListCursor, RemovingUnderASecondCursor) {
  VtDoubleLinkedList list;
  makeList(list, 3);
  VtDLListCursor first(list);
  VtDLListReadCursor second(list);
  first.next();
  second.next();  // both on element 1
  EXPECT_EQ(valueOf(first.removeCurrent()), 1);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(chainLength(list), 3);  // still linked: both cursors hold it

  std::string note = captureStdout(
      [](void* c) { EXPECT_EQ(static_cast<VtDLListReadCursor*>(c)->data(), nullptr); }, &second);
  EXPECT_EQ(note, "Vt_DLListCursor::data(): retrieving data from deleted node.\n");

  second.next();
  EXPECT_EQ(valueOf(second.data()), 2);
  EXPECT_EQ(chainLength(list), 3);  // the first cursor is still on it
  first.next();
  EXPECT_EQ(chainLength(list), 2);  // the last holder left: freed
  EXPECT_EQ(contents(list), (std::vector<int>{0, 2}));
}

TEST(VtDLListCursor, ReadCursorLeavesADeletedHeadForAnEditingCursor) {
  VtDoubleLinkedList list;
  makeList(list, 3);
  {
    // The reader stands on the head, so remove() can only mark that node. When the reader goes out
    // of scope the node stays marked and linked.
    VtDLListReadCursor reader(list);
    list.remove(list.head());
    EXPECT_EQ(list.count(), 2);
  }
  EXPECT_EQ(chainLength(list), 3);  // not ours to unlink from a read cursor
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2}));
  // Lookup by index passes over the deleted head, so index 0 is the element 1.
  EXPECT_EQ(valueOf(list[0]), 1);

  VtDLListCursor editor(list);
  editor.toEnd();
  editor.next();  // passes over the deleted head
  EXPECT_EQ(valueOf(editor.data()), 1);
  EXPECT_EQ(chainLength(list), 2);
}

TEST(VtDLListCursor, InsertAtTheEnds) {
  VtDoubleLinkedList list;
  makeList(list, 2);
  VtDLListCursor c(list);
  c.toEnd();
  c.insertBefore(value(5));  // at the end: appends
  c.insertAfter(value(6));   // at the end: prepends
  EXPECT_EQ(contents(list), (std::vector<int>{6, 0, 1, 5}));
  c.toFirst();
  c.insertBefore(value(7));  // on the head: prepends, cursor stays
  EXPECT_EQ(valueOf(c.data()), 6);
  c.toLast();
  c.insertAfter(value(4));
  EXPECT_EQ(contents(list), (std::vector<int>{7, 6, 0, 1, 5, 4}));
  EXPECT_EQ(valueOf(list.lastNode()->data), 4);
}

TEST(VtDLListCursor, EditingUnderAnOpenCursor) {
  VtDoubleLinkedList list;
  makeList(list, 4);
  VtDLListCursor walker(list);
  VtDLListCursor editor(list);
  walker.toIndex(2);
  editor.toIndex(2);
  EXPECT_EQ(valueOf(editor.removeCurrent()), 2);
  // The removed 2 keeps its place in the chain because both cursors stand on it, so the new
  // elements go on either side: 0, 1, 5, (2), 6, 3.
  editor.insertBefore(value(5));  // before the removed element, which is still linked
  editor.insertAfter(value(6));
  EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 5, 6, 3}));
  // The live elements ahead of the removed node are now 0, 1 and 5, so the index has grown from 2
  // to 3 without the walker moving.
  EXPECT_EQ(walker.index(), 3);
  walker.next();
  EXPECT_EQ(valueOf(walker.data()), 6);
  editor.next();
  EXPECT_EQ(valueOf(editor.data()), 6);
  // Both cursors have left the removed node, so it has been freed and only the five live ones are
  // linked.
  EXPECT_EQ(chainLength(list), 5);
  EXPECT_EQ(walker, editor);

  VtDLListCursor a(list), b(list);
  b.toLast();
  // The elements under the two cursors trade places: 0 from the front and 3 from the back.
  list.swap(a, b);
  EXPECT_EQ(contents(list), (std::vector<int>{3, 1, 5, 6, 0}));
}

TEST(VtDLListCursor, EmptiedListKeepsNodesThatCursorsHold) {
  VtDoubleLinkedList list;
  makeList(list, 2);
  VtDLListReadCursor reader(list);  // holds element 0
  // No cursor is on node 1, so it can go at once. Node 0 is held by the reader and outlives its
  // removal, although the count drops to zero.
  list.remove(list.nodeAt(1));
  list.remove(list.nodeAt(0));
  EXPECT_EQ(list.count(), 0);
  list.append(value(3));
  EXPECT_EQ(contents(list), (std::vector<int>{3}));
  reader.next();  // the held node still leads on into the list
  EXPECT_EQ(valueOf(reader.data()), 3);
}

TEST(VtDLListCursor, ToNodeStandsOnALiveNode) {
  VtDoubleLinkedList list;
  list.append(value(1));
  VtDLListNode* middle = list.append(value(3));
  list.append(value(5));
  VtDLListCursor cursor(list);
  cursor.toNode(middle);
  ASSERT_FALSE(cursor.atEnd());
  EXPECT_EQ(cursor.index(), 1);
  cursor.insertBefore(value(2));
  cursor.insertAfter(value(4));
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4, 5}));
  {
    // A node removed while another cursor holds it is deleted, not gone.
    VtDLListCursor holder(list);
    holder.toNode(middle);
    list.remove(middle);
    // The holder keeps the removed node in memory, so the pointer may still be passed. A cursor
    // sent to a deleted node, or to null, ends up at the end.
    cursor.toNode(middle);
    EXPECT_TRUE(cursor.atEnd());
  }
  cursor.toNode(nullptr);
  EXPECT_TRUE(cursor.atEnd());
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 4, 5}));
}

TEST(VtList, HoldsCopiesOfItsElements) {
  VtStr name("camera");
  VtList<VtStr> names;
  names.append(name);
  names.append(VtStr("marker"));
  // Changing the original after the append must not reach the list.
  name[0] = 'C';
  EXPECT_EQ(*names.at(0), "camera");
  VtDLListCursor c(names);
  c.next();
  // The cursor itself yields untyped data; item() gives it back as a pointer to the element type.
  EXPECT_EQ(*VtList<VtStr>::item(c), "marker");
  names.erase(c);
  EXPECT_EQ(names.count(), 1);
}

}  // namespace
