/*
 * Exercises the growable array and the nullable value through what their elements can observe.
 * Strings report how many owners share their block, and counted records report how many objects
 * are alive, so a lost or doubled construction or release shows as a wrong number. Plain ints
 * cover contents, assignment and sorting. The last test lets an allocation fail in a child process
 * and checks the message it dies with.
 */
#include "toolkit/VtArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "toolkit/VtNullable.h"

namespace {

// The difference serves as the order because the values sorted here are small and cannot overflow
// it.
int compareInts(const int* a, const int* b) { return *a - *b; }
int compareStrs(const VtStr* a, const VtStr* b) { return a->compare(b->chars()); }

// Puts a comma after each element, the last one included, so an empty array gives an empty text.
template <class T>
std::string joined(const VtArray<T>& a) {
  std::string out;
  for (const T& v : a) out += std::to_string(v) + ",";
  return out;
}

TEST(VtArrayStorage, EmptyArraysHoldNoStorage) {
  VtArray<int> a(0);
  EXPECT_EQ(nullptr, a.items());
  EXPECT_EQ(0, a.count());
  a.setCount(5, 7);
  EXPECT_NE(nullptr, a.items());
  EXPECT_EQ("7,7,7,7,7,", joined(a));
  a.setCount(0);
  EXPECT_EQ(nullptr, a.items());
  EXPECT_EQ(0, a.count());
}

TEST(VtArrayStorage, DeleteAllDeletesPointeesAndEmpties) {
  struct Counted {
    explicit Counted(int* n) : live(n) { ++*live; }
    ~Counted() { --*live; }
    int* live;
  };
  int live = 0;
  VtArray<Counted*> a;
  a.append(new Counted(&live));
  // Deleting a null pointer does nothing, so null entries are allowed and do not change the live
  // count.
  a.append(nullptr);
  a.append(new Counted(&live));
  EXPECT_EQ(2, live);
  a.deleteAll();
  EXPECT_EQ(0, live);
  EXPECT_EQ(0, a.count());
  EXPECT_EQ(nullptr, a.items());
  a.deleteAll();  // an empty array stays empty
  EXPECT_EQ(0, a.count());
}

TEST(VtArrayStrings, ResizeAddsNullStringsAndShrinkReleases) {
  VtStr first("one");
  VtStr second("two");
  VtArray<VtStr> a;
  a.append(first);
  a.append(second);
  // One owner is the local variable, the other the array's slot; the counts below fall as slots
  // are destroyed.
  EXPECT_EQ(2, second.shareCount());
  a.resize(4);
  ASSERT_EQ(4, a.count());
  EXPECT_EQ(a[0], "one");
  EXPECT_EQ(a[1], "two");
  EXPECT_TRUE(a[2].isNull());
  EXPECT_TRUE(a[3].isNull());
  a.setCount(1);
  EXPECT_EQ(1, second.shareCount());
  EXPECT_EQ(2, first.shareCount());
  a.clear();
  EXPECT_EQ(1, first.shareCount());
}

TEST(VtArrayStrings, SetCountGivesSafeSlots) {
  // New string slots can be assigned without constructing them first.
  VtArray<VtStr> a;
  a.setCount(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(a[i].isNull());
  a[1] = "x";
  // The fill value goes only to the new slots 3 and 4; existing ones keep their content.
  a.setCount(5, VtStr("y"));
  EXPECT_EQ(a[1], "x");
  EXPECT_EQ(a[4], "y");
}

// Slots of types with a constructor of their own start as that constructor
// makes them, also where the storage held other values before.
TEST(VtArraySetCount, NewSlotsOfConstructedTypesAreConstructed) {
  struct Counted {
    int count = -1;
  };
  VtArray<VtNullable<double>> points;
  points.setCount(3, VtNullable<double>(1.5));
  points.setCount(1);
  points.setCount(3);
  EXPECT_FALSE(points[0].isNull());
  EXPECT_TRUE(points[1].isNull());
  EXPECT_TRUE(points[2].isNull());
  VtArray<Counted> records;
  records.setCount(2, Counted{7});
  records.setCount(0);
  records.setCount(4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i].count, -1) << i;
}

TEST(VtArrayStrings, AppendOfOwnElementSurvivesGrowth) {
  VtArray<VtStr> a;
  a.append(VtStr("seed"));
  // The argument refers into the array's own storage, which append may have to replace while
  // growing; the element must be taken over before the old storage goes.
  for (int i = 0; i < 100; ++i) a.append(a[0]);
  EXPECT_EQ(101, a.count());
  EXPECT_EQ(a[100], "seed");
  // All 101 slots share one block; the temporary that brought the text is gone.
  EXPECT_EQ(101, a[0].shareCount());
}

TEST(VtArrayAssign, ShorterAndLongerSources) {
  VtArray<int> three{1, 2, 3};
  VtArray<int> five{9, 9, 9, 9, 9};
  VtArray<int> target(five);
  target = three;
  EXPECT_EQ("1,2,3,", joined(target));
  target = five;
  EXPECT_EQ("9,9,9,9,9,", joined(target));
  const auto& self = target;  // through a reference: a self-assignment on purpose
  target = self;
  EXPECT_EQ(5, target.count());
  VtDArray<int> d(three);
  EXPECT_EQ("1,2,3,", joined(d));
  // Assigning through the base type must work on the derived array too, here growing it from 3 to
  // 5.
  VtArray<int>& base = d;
  base = five;
  EXPECT_EQ(5, d.count());
}

TEST(VtArraySort, AscendingDescendingAndEmpty) {
  VtArray<int> empty;
  // The arguments after the comparison are the direction (0 ascending, 1 descending) and the first
  // and last index, both inclusive. For an empty array the last index is therefore -1.
  empty.sort(compareInts, 0, 0, -1);
  EXPECT_EQ(0, empty.count());
  VtArray<int> a{3, 1, 2};
  a.sort(compareInts, 0, 0, a.count() - 1);
  EXPECT_EQ("1,2,3,", joined(a));
  a.sort(compareInts, 1, 0, a.count() - 1);
  EXPECT_EQ("3,2,1,", joined(a));
  VtArray<int> part{5, 4, 3, 2, 1};
  // Only indices 1 to 3 are sorted: 4, 3, 2 become 2, 3, 4 between the untouched 5 and 1.
  part.sort(compareInts, 0, 1, 3);
  EXPECT_EQ("5,2,3,4,1,", joined(part));

  VtArray<int> many;
  // 5003 is prime and does not divide 7919, so the 5000 values are distinct and well mixed.
  for (int i = 0; i < 5000; ++i) many.append((i * 7919) % 5003);
  many.sort(compareInts);
  for (int i = 1; i < many.count(); ++i) ASSERT_LE(many[i - 1], many[i]);
}

TEST(VtArraySort, StringsShareTheirBlocks) {
  VtArray<VtStr> a{VtStr("pear"), VtStr("apple"), VtStr("fig")};
  VtStr keep = a[1];
  a.sort(compareStrs, 0);
  EXPECT_EQ(a[0], "apple");
  EXPECT_EQ(a[1], "fig");
  EXPECT_EQ(a[2], "pear");
  // Sorting moves the string handles, not their text, so the block of "apple" is still the one
  // held by keep.
  EXPECT_TRUE(a[0].sharesBlockWith(keep));
}

// Counts live objects, to show construction and destruction are paired.
struct Counted {
  static int live;
  std::string text;  // not movable bytewise (short-string buffer)
  Counted() : text("default") { ++live; }
  Counted(const Counted& o) : text(o.text) { ++live; }
  // A move counts as a construction too, because the source is still destroyed later. Assignment
  // neither starts nor ends an object and leaves the count alone.
  Counted(Counted&& o) noexcept : text(std::move(o.text)) { ++live; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
};
int Counted::live = 0;

TEST(VtArrayRecords, ConstructionAndDestructionArePaired) {
  {
    VtArray<Counted> a(3);
    EXPECT_EQ(3, Counted::live);
    Counted c;
    c.text = "appended text long enough to leave the short buffer";
    for (int i = 0; i < 50; ++i) a.append(c);
    // 3 default elements, 50 appended copies and c itself.
    EXPECT_EQ(54, Counted::live);
    EXPECT_EQ(c.text, a[52].text);
    EXPECT_EQ("default", a[0].text);
    a.setCount(2);
    // Two elements and c. After the insertion the array is default, c, default, and removing the
    // first leaves c in front.
    EXPECT_EQ(3, Counted::live);
    a.insertAt(1, c);
    EXPECT_EQ(c.text, a[1].text);
    a.removeAt(0);
    EXPECT_EQ(c.text, a[0].text);
    EXPECT_EQ(2, a.count());
  }
  EXPECT_EQ(0, Counted::live);
}

TEST(VtNullableValue, AssignmentFollowsTheOther) {
  VtNullable<int> five;
  five = 5;
  EXPECT_FALSE(five.isNull());
  VtNullable<int> null;
  five = null;
  EXPECT_TRUE(five.isNull());
  VtNullable<int> seven;
  seven = 7;
  VtNullable<int> target;
  target = seven;
  EXPECT_FALSE(target.isNull());
  EXPECT_EQ(7, target.value());
  VtNullable<int> copy(target);
  EXPECT_EQ(7, copy.value());
  copy.setNull();
  EXPECT_TRUE(copy.isNull());
}

TEST(VtNullableValue, SetNullReleasesAString) {
  VtStr s("shared");
  VtNullable<VtStr> n;
  n = s;
  EXPECT_EQ(2, s.shareCount());
  n.setNull();
  EXPECT_EQ(1, s.shareCount());
  VtArray<VtNullable<VtStr>> a;
  a.resize(2);
  a[1] = s;
  a.append(a[1]);
  // The owners are s, a[1] and the appended a[2].
  EXPECT_EQ(3, s.shareCount());
  EXPECT_TRUE(a[0].isNull());
}

// At 131072 bytes each, 2147483647 elements need 281474976579584 bytes, the total in the expected
// message; the product does not fit in 32 bits.
struct Huge {
  char bytes[1 << 17];
};

TEST(VtArrayDeathTest, FailedGrowthIsFatalWithMessage) {
  // Re-executed child, so the sanitizer (if any) lets malloc return null;
  // the options go back for the tests that follow (gtest restores the flag).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string options = "allocator_may_return_null=1";
  // Options already set are kept, with the new one added after them.
  if (const char* old = std::getenv("ASAN_OPTIONS")) options = std::string(old) + ":" + options;
  pvtest::ScopedEnv sanitizer("ASAN_OPTIONS", options.c_str());
  EXPECT_DEATH(
      {
        VtArray<Huge> a;
        a.setCount(2147483647);
      },
      "\nUnable to allocate memory!\nAttempted to allocate 2147483647 elements, total size: "
      "281474976579584\\.\n");
}

}  // namespace
