// Slider groups, their sorted name index and the mapping's group maps.
#include "animation/VagSliderGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/description/VaModelDescription.h"
#include "motion/VaGraphicMapping.h"
#include "testsupport/ErrorChain.h"

namespace {

// Some tests compare the whole error chain, so each one has to start with an empty handler and
// leave none of its messages behind.
class VagSliderGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Builds a group as a model description declares it. The order of the names matters: a slider's
// index is its position in this list.
VaMDSliderGroup declared(const char* name, const std::vector<const char*>& sliders) {
  VaMDSliderGroup g;
  g.name = name;
  VtDArray<VtStr> names;
  for (const char* s : sliders) names.append(VtStr(s));
  g.setSliders(names);
  return g;
}

// Copies the index into a standard vector, which can be compared with a literal and is printed
// when a check fails.
std::vector<int> sorted(const VagSliderGroup& g) {
  return std::vector<int>(g.sortedIndex().begin(), g.sortedIndex().end());
}

TEST_F(VagSliderGroupTest, SortedIndexAndLookup) {
  VagSliderGroup g;
  g.set(declared("face", {"b", "a", "c"}));
  EXPECT_EQ(-1, g.id);
  EXPECT_STREQ("face", g.name.chars());
  // Declared as b = 0, a = 1, c = 2; in name order a, b, c that reads 1, 0, 2. Lookups return the
  // declared index and not the sorted position, so "b" gives 0 although it stands second in the
  // sorted index.
  EXPECT_EQ((std::vector<int>{1, 0, 2}), sorted(g));
  EXPECT_EQ(2, g.findSlider("c"));
  EXPECT_EQ(0, g.findSlider("b"));
  EXPECT_EQ(1, g.findSlider("a"));
  EXPECT_EQ(-1, g.findSlider("d"));
  EXPECT_EQ(-1, g.findSlider(VtStr()));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(i, g.sliders()[i].index);

  VagSliderGroup empty;
  empty.set(declared("none", {}));
  EXPECT_TRUE(empty.sortedIndex().isEmpty());
  for (const char* name : {"", "a", "zzz"}) EXPECT_EQ(-1, empty.findSlider(name)) << name;
}

TEST_F(VagSliderGroupTest, LookupOverManyNamesInReverseOrder) {
  // Names read from a file may come sorted the wrong way round: every one is
  // found, and the index is a permutation in name order.
  std::vector<std::string> names;
  // Runs from s100000 over s99999 down to s95001. Compared as text, s100000 comes before all the
  // others, and the rest are in exactly reverse order.
  for (int i = 0; i < 5000; ++i) names.push_back("s" + std::to_string(100000 - i));
  std::vector<const char*> ptrs;
  // The pointers lead into the strings of names, so they are taken after the last push_back(),
  // which may move the strings.
  for (const auto& n : names) ptrs.push_back(n.c_str());
  VagSliderGroup g;
  g.set(declared("many", ptrs));
  // Strictly ascending names also rule out an index that appears twice.
  for (int i = 1; i < g.sortedIndex().count(); ++i)
    ASSERT_LT(g.sliders()[g.sortedIndex()[i - 1]].name, g.sliders()[g.sortedIndex()[i]].name);
  for (int i = 0; i < int(names.size()); i += 97) EXPECT_EQ(i, g.findSlider(names[i].c_str()));
}

TEST_F(VagSliderGroupTest, SetShrinksAndKeepsValues) {
  VagSliderGroup g;
  g.set(declared("g", {"x", "y", "z", "w"}));
  // Five values for four sliders: the extra one is ignored.
  g.setValues(VtDArray<float>{1.5f, 2.5f, 3.5f, 4.5f, 9.0f});
  // Set by hand to show that set() puts the id back to -1.
  g.id = 3;
  g.set(declared("h", {"q", "p"}));
  ASSERT_EQ(2, g.sliders().count());
  EXPECT_EQ(-1, g.id);
  EXPECT_STREQ("h", g.name.chars());
  EXPECT_STREQ("q", g.sliders()[0].name.chars());
  EXPECT_STREQ("p", g.sliders()[1].name.chars());
  // Values stay with the position and not with the name: q takes over the 1.5 that x had.
  EXPECT_EQ(1.5f, g.sliders()[0].value);
  EXPECT_EQ(2.5f, g.sliders()[1].value);
  EXPECT_EQ((std::vector<int>{1, 0}), sorted(g));

  // Growing again: new sliders start at 0.
  g.set(declared("h", {"q", "p", "r"}));
  // The third slider once held 3.5; shrinking to two dropped that value and growing does not bring
  // it back.
  EXPECT_EQ(0.0f, g.sliders()[2].value);
  EXPECT_EQ(2, g.sliders()[2].index);
  EXPECT_FALSE(g.setValue(3, 1.0f));
  EXPECT_TRUE(g.setValue(2, 7.0f));
  EXPECT_EQ(7.0f, g.sliders()[2].value);
}

TEST_F(VagSliderGroupTest, SetSlidersRebuildsIndexAndWritesBack) {
  VtDArray<VagSlider> sliders;
  // The count is read before the append, so the indices come out as 0, 1 and 2.
  for (const char* n : {"m", "k", "l"}) sliders.append(VagSlider{sliders.count(), n, 0.25f});
  VagSliderGroup g;
  g.name = "lips";
  g.setSliders(sliders);
  EXPECT_EQ((std::vector<int>{1, 2, 0}), sorted(g));
  EXPECT_EQ(2, g.findSlider("l"));

  VaMDSliderGroup out;
  g.toMDSliderGroup(out);
  EXPECT_STREQ("lips", out.name.chars());
  ASSERT_EQ(3, out.sliders.count());
  // Written back in declared order, m, k, l; the sorted index does not show in the description.
  EXPECT_STREQ("k", out.sliders[1].chars());
  EXPECT_EQ(1, out.sliderIndex("k"));
}

VaBlendEffectMap entry(const char* group, const std::vector<std::pair<const char*, int>>& sliders) {
  VaBlendEffectMap e;
  e.sliderGroup = group;
  for (const auto& s : sliders) e.sliders.append(VaBlendEffectSlider{s.first, s.second});
  return e;
}

TEST_F(VagSliderGroupTest, GroupMapAgainstTheModel) {
  VagSliderGroup face, hand;
  face.set(declared("face", {"smile", "blink", "frown"}));
  hand.set(declared("hand", {"fist"}));
  // The hand comes first, so the face entry is found by its name and not by being at the front.
  VtDArray<VagSliderGroup*> groups{&hand, &face};

  struct Case {
    VaBlendEffectMap entry;
    VagSliderGroup* group;
    std::vector<std::pair<int, int>> maps;  // slider index, variable
    std::vector<std::string> chain;         // newest first
  };
  const std::string missingWarning = "W The mapping specifies slider wink, which doesn't exist in the model.";
  const Case cases[] = {
      {entry("face", {{"frown", 4}, {"wink", 5}, {"smile", 6}}), &face, {{2, 4}, {0, 6}}, {missingWarning}},
      {entry("legs", {{"kick", 1}}),
       nullptr,
       {},
       {"E The mapping specifies a slider group that doesn't exist in the model."}},
      {entry("hand", {}), &hand, {}, {}},
  };
  // The handler is cleared for each case because the whole chain is compared. A missing slider
  // costs a warning and its own map, while the others stay in the entry's order. A missing group
  // gives one error and no group, with nothing said about its sliders.
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VagSliderGroupMap map;
    map.append(VagSliderMap{9, 9});  // anything left from before goes
    map.set(c.entry, groups);
    EXPECT_EQ(c.group, map.group) << c.entry.sliderGroup.chars();
    std::vector<std::pair<int, int>> got;
    for (const VagSliderMap& m : map) got.emplace_back(m.sliderIndex, m.sysVarId);
    EXPECT_EQ(c.maps, got) << c.entry.sliderGroup.chars();
    EXPECT_EQ(c.chain, pvtest::chain()) << c.entry.sliderGroup.chars();
  }
}

TEST_F(VagSliderGroupTest, LongMissingSliderNameIsNotCut) {
  VagSliderGroup face;
  face.set(declared("face", {"smile"}));
  VtDArray<VagSliderGroup*> groups{&face};
  // Long enough to show a message built in a buffer of fixed size. The string has to outlive the
  // entry made from its pointer.
  const std::string name(2000, 'n');
  VagSliderGroupMap map;
  map.set(entry("face", {{name.c_str(), 1}}), groups);
  EXPECT_EQ("The mapping specifies slider " + name + ", which doesn't exist in the model.",
            pvtest::newestMessage());
}

}  // namespace
