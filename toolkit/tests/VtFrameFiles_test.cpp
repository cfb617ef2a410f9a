/*
 * Checks the search for numbered files in a folder, where a single '#' in the pattern stands for
 * the frame number, and the sort that orders such numbers. Each test fills its own temporary
 * folder, then compares the names and numbers found. The helper find() passes fresh arrays on
 * every call and joins the names into one string, so a single comparison covers both choice and
 * order. The sort tests need no files and check that values travel with their keys.
 */
#include "toolkit/VtFrameFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class VtFrameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  // The search goes by name, so empty files are enough.
  void files(std::initializer_list<const char*> names) {
    for (const char* n : names) tmp.write(n, "");
  }
  // The names found, joined with spaces.
  std::string find(const char* pattern, int first, int last, int step, std::vector<int>* numbers = nullptr) {
    VtDArray<VtStr> names;
    VtDArray<int> frames;
    int n = VtFindFrameFiles(tmp.path().c_str(), pattern, first, last, step, &names, &frames);
    // Names and frames are filled side by side, so both must have as many elements as the call
    // reports.
    EXPECT_EQ(n, names.count());
    EXPECT_EQ(n, frames.count());
    std::string out;
    for (const VtStr& s : names) out += (out.empty() ? "" : " ") + std::string(s.chars());
    if (numbers) numbers->assign(frames.begin(), frames.end());
    return out;
  }

  pvtest::TempDir tmp;
};

TEST_F(VtFrameFilesTest, RangeAndStep) {
  // The last two names contain a match but are not matches as a whole, and 10 must come after 3 by
  // number although it sorts before 2 as text.
  files({"1.rgb", "2.rgb", "3.rgb", "10.rgb", "notes.txt", "x1.rgb", "1.rgb.bak"});
  // A first or last of -1 leaves that end open, and counting then starts at the lowest frame
  // present. With step 3 the wanted frames are 1, 4, 7 and 10, so 2 and 3 are passed over and 10
  // is taken.
  struct {
    int first, last, step;
    const char* names;
  } cases[] = {
      {-1, -1, 1, "1.rgb 2.rgb 3.rgb 10.rgb"},
      {2, 3, 1, "2.rgb 3.rgb"},
      // After 3 the wanted frame is 5; 10 raises it to 7, 9, 11: not taken.
      {1, -1, 2, "1.rgb 3.rgb"},
      {-1, -1, 3, "1.rgb 10.rgb"},
      {5, -1, 1, "10.rgb"},
      {-1, 2, 1, "1.rgb 2.rgb"},
      {11, -1, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find("#.rgb", c.first, c.last, c.step), c.names) << c.first << " " << c.last << " " << c.step;
  }
  std::vector<int> frames;
  find("#.rgb", -1, -1, 1, &frames);
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 10}));
  // Only the count is wanted.
  EXPECT_EQ(VtFindFrameFiles(tmp.path().c_str(), "#.rgb", -1, -1, 1, nullptr, nullptr), 4);
}

TEST_F(VtFrameFilesTest, PaddedNumbers) {
  files({"img01.rgb", "img1.rgb", "img002.rgb", "img0007.rgb"});
  std::vector<int> frames;
  std::string names = find("img#.rgb", -1, -1, 1, &frames);
  // 01 and 1 are both frame 1; only one of them is taken.
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 7}));
  // Sorting by number does not settle which of two names with the same number comes first, so
  // either is accepted.
  EXPECT_TRUE(names == "img01.rgb img002.rgb img0007.rgb" || names == "img1.rgb img002.rgb img0007.rgb")
      << names;
}

TEST_F(VtFrameFilesTest, PatternCharactersAreLiteral) {
  // Most names with a special character have a partner that a regular expression would confuse
  // with them: "axb1" for the dot in "a.b#", "s1_5" for the brackets in "s[1]_#".
  files({"a.b1", "axb1", "a+1", "aa1", "s[1]_5", "s1_5", "c(2)3", "q$1", "p|1", "p1"});
  EXPECT_EQ(find("a.b#", -1, -1, 1), "a.b1");
  EXPECT_EQ(find("a+#", -1, -1, 1), "a+1");
  EXPECT_EQ(find("s[1]_#", -1, -1, 1), "s[1]_5");
  EXPECT_EQ(find("c(2)#", -1, -1, 1), "c(2)3");
  EXPECT_EQ(find("q$#", -1, -1, 1), "q$1");
  EXPECT_EQ(find("p|#", -1, -1, 1), "p|1");
}

TEST_F(VtFrameFilesTest, BadPatternsAndNoMatchesLeaveTheArrays) {
  files({"1.rgb", "11.rgb"});
  struct {
    const char* pattern;
    const char* message;
  } cases[] = {{"##.rgb", "More than one '#' found in pattern.\n"},
               {"#.#", "More than one '#' found in pattern.\n"},
               {".rgb", "No '#' found in pattern.\n"},
               {"#.jpg", ""}};
  for (const auto& c : cases) {
    VtDArray<VtStr> names;
    // The entries put in beforehand show that a call returning 0 neither appends nor clears,
    // whether the pattern is refused or, like "#.jpg", merely finds nothing and prints nothing.
    names.append("kept");
    VtDArray<int> frames;
    frames.append(42);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VtFindFrameFiles(tmp.path().c_str(), c.pattern, -1, -1, 1, &names, &frames), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.pattern;
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names[0], "kept");
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames[0], 42);
  }
  // A folder that does not exist counts as one without matches.
  EXPECT_EQ(VtFindFrameFiles(tmp.file("missing").c_str(), "#.rgb", -1, -1, 1, nullptr, nullptr), 0);
}

// A wide gap between frames is crossed at once, not one step at a time.
TEST_F(VtFrameFilesTest, WideGaps) {
  // The larger number also lies near the int limit of 2147483647, so there is little room for
  // adding steps beyond it.
  files({"f1.jpg", "f2000000000.jpg"});
  std::vector<int> frames;
  find("f#.jpg", -1, -1, 1, &frames);
  EXPECT_EQ(frames, (std::vector<int>{1, 2000000000}));
  find("f#.jpg", -1, -1, 3, &frames);
  EXPECT_EQ(frames, (std::vector<int>{1}));  // 2000000000 - 1 is not a multiple of 3
}

TEST_F(VtFrameFilesTest, SortByIntKeysMovesTheValues) {
  std::vector<int> input = {5, -3, 9, 0, 12, 7, 1, 8, 2, 100, -50, 4};
  for (int order : {0, 1}) {
    VtArray<int> keys;
    VtArray<VtStr> values;
    for (int k : input) {
      keys.append(k);
      // Each value is its own key as text, so a value parted from its key is noticed in either
      // order.
      values.append(VtStr(std::to_string(k).c_str()));
    }
    // Order 0 sorts upwards and 1 downwards. Both bounds are included, hence count() - 1.
    VtSortByIntKeys(keys, values, order, 0, keys.count() - 1);
    std::vector<int> expected = input;
    if (order == 0)
      std::sort(expected.begin(), expected.end());
    else
      std::sort(expected.rbegin(), expected.rend());
    for (int i = 0; i < keys.count(); ++i) {
      EXPECT_EQ(keys[i], expected[i]) << order;
      EXPECT_EQ(values[i], std::to_string(keys[i]).c_str());
    }
  }
  // A sub-range only.
  VtArray<int> keys = {3, 2, 1, 0};
  VtArray<VtStr> values = {"3", "2", "1", "0"};
  // Only indices 1 and 2 take part: 3, 2, 1, 0 becomes 3, 1, 2, 0, and the outer elements stay
  // although they are out of order.
  VtSortByIntKeys(keys, values, 0, 1, 2);
  EXPECT_EQ(keys[0], 3);
  EXPECT_EQ(keys[1], 1);
  EXPECT_EQ(keys[2], 2);
  EXPECT_EQ(values[1], "1");
  EXPECT_EQ(keys[3], 0);
}

}  // namespace
