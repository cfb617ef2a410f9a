/*
 * Checks the ordered tag/value list, the attribute holder that owns such a list only while there
 * are pairs, and the text form in which pairs are written and read back. The list tests build
 * pairs with set() and compare order, copies and merges; the holder tests repeat this where the
 * list pointer may be null. The text tests write with VaTagValuesToText, read with
 * VaParseTagValues and collect the errors in a local VtExceptionHandler.
 */
#include "motion/VaAttributes.h"

#include <string>
#include <utility>
#include <vector>

#include "motion/tests/MotionTestSupport.h"

namespace {

using pvtest::MotionTest;

// A holder without a list gives an empty vector, so parse results can be compared as a whole,
// order included. Tests that care about the null pointer itself look at list() directly.
std::vector<std::pair<std::string, std::string>> pairsOf(const VaAttributes& a) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!a.list()) return out;
  for (int i = 0; i < a.list()->count(); ++i)
    out.emplace_back(a.list()->at(i).tag.chars(), a.list()->at(i).value.chars());
  return out;
}

typedef std::vector<std::pair<std::string, std::string>> Pairs;

class VaTagValueListTest : public MotionTest {};
class VaAttributesTest : public MotionTest {};

TEST_F(VaTagValueListTest, SetKeepsPositionsAndNullRemoves) {
  VaTagValueList l;
  l.set("a", "1");
  l.set("b", "2");
  l.set("c", "3");
  l.set("a", "9");  // replaced in place
  EXPECT_EQ(l.at(0).tag, "a");
  EXPECT_EQ(l.get("a"), "9");
  l.set("b", VtStr());   // removed, the others keep their order
  l.set("zz", VtStr());  // absent: nothing
  ASSERT_EQ(l.count(), 2);
  EXPECT_EQ(l.at(0).tag, "a");
  EXPECT_EQ(l.at(1).tag, "c");
  // An absent tag reads back as a null string. That is not the same as an empty value, which stays
  // in the list as a pair.
  EXPECT_TRUE(l.get("b").isNull());
}

TEST_F(VaTagValueListTest, EqualityNeedsTheSameOrder) {
  VaTagValueList a, b;
  a.set("x", "1");
  a.set("y", "2");
  // The same two pairs as in a, but swapped: equality goes by position, not by looking up tags.
  b.set("y", "2");
  b.set("x", "1");
  EXPECT_FALSE(a == b);
  VaTagValueList c(a);
  EXPECT_TRUE(a == c);
}

TEST_F(VaTagValueListTest, CopiesWithoutTimecodesKeepOtherSystemPairs) {
  VaTagValueList l;
  l.set("$$tc_ltc", "01:00:00:00");
  l.set("$$other", "k");
  l.set("plain", "v");
  // False leaves out the timecode pairs. Of the three only "$$tc_ltc" goes; "$$other" shares the
  // "$$" but is kept, so the filter is narrower than that prefix.
  VaTagValueList copy(l, false);
  ASSERT_EQ(copy.count(), 2);
  EXPECT_EQ(copy.at(0).tag, "$$other");
  EXPECT_EQ(copy.at(1).tag, "plain");
  VaTagValueList assigned;
  assigned.set("gone", "1");
  // Assigning replaces the old contents, so "gone" must vanish for the comparison with the
  // filtered copy to hold.
  assigned.assign(l, false);
  EXPECT_TRUE(assigned == copy);
  assigned.assign(assigned, true);  // itself: nothing
  EXPECT_EQ(assigned.count(), 2);
}

TEST_F(VaTagValueListTest, MergeAndMergeMissing) {
  VaTagValueList a, b;
  a.set("x", "1");
  b.set("x", "2");
  b.set("y", "3");
  b.set("$$tc_s", "00:00:00:01");
  VaTagValueList merged(a);
  // The merged-in value wins for a shared tag, and new tags are added: x becomes 2, then y and the
  // timecode make three pairs.
  merged.merge(b);
  EXPECT_EQ(merged.get("x"), "2");
  EXPECT_EQ(merged.count(), 3);
  VaTagValueList missing(a);
  // The opposite preference: x keeps its 1 and only y is added, since false also filters the
  // timecode pair.
  missing.mergeMissing(b, false);
  EXPECT_EQ(missing.get("x"), "1");
  EXPECT_EQ(missing.get("y"), "3");
  EXPECT_TRUE(missing.get("$$tc_s").isNull());
}

TEST_F(VaAttributesTest, HolderEqualityAndLifetimeOfTheList) {
  VaAttributes none, other;
  EXPECT_TRUE(none == other);
  other.set("a", "1");
  EXPECT_FALSE(none == other);
  other.set("a", VtStr());
  EXPECT_EQ(other.list(), nullptr);  // emptied: the list goes
  EXPECT_TRUE(none == other);

  VaAttributes withList;
  withList.set("t", "v");
  VaAttributes copy(withList);
  EXPECT_TRUE(copy == withList);
  // Assigning from a holder without a list must drop the existing list, not leave an empty one
  // behind.
  copy.assign(none, true);
  EXPECT_EQ(copy.list(), nullptr);
  copy.merge(withList);
  EXPECT_TRUE(copy == withList);
  VaAttributes onlyTimecode;
  onlyTimecode.set("$$tc_x", "00:00:00:00");
  VaAttributes target;
  // The only pair is filtered out, so the target has to stay empty.
  target.mergeMissing(onlyTimecode, false);
  EXPECT_TRUE(target.isEmpty());
}

TEST_F(VaAttributesTest, ValidTags) {
  EXPECT_TRUE(VaIsValidTag("A1"));
  EXPECT_TRUE(VaIsValidTag("$a"));
  for (const char* bad : {"$$a", "", "a b", "a\tb", " a"})
    EXPECT_FALSE(VaIsValidTag(bad)) << '"' << bad << '"';
  // A refused tag is reported by the return value alone; nothing may reach the global handler.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VaAttributesTest, TextFormRoundTripsInBothForms) {
  VaAttributes a;
  a.set("A", "x");
  a.set("B", "say \"hi\" \\ there");
  a.set("C", "");
  EXPECT_EQ(std::string(VaTagValuesToText(a, true).chars()),
            ":A \"x\"  :B \"say \\\"hi\\\" \\\\ there\"  :C \"\"");
  // Seven characters cover the first pair and the two spaces after it. The separator stands
  // between pairs only; a trailing one would make the plain form fail to parse.
  EXPECT_EQ(std::string(VaTagValuesToText(a, false).chars()).substr(0, 7), "A \"x\"  ");
  for (bool colon : {true, false}) {
    VtStr text = VaTagValuesToText(a, colon);
    VaAttributes back;
    // A fresh handler for each form keeps messages of one pass out of the next.
    VtExceptionHandler h;
    VaParseTagValues(text, back, colon, h);
    EXPECT_FALSE(h.hasMessages()) << h.toStr().chars();
    EXPECT_TRUE(back == a) << colon;
  }
  VaAttributes empty;
  EXPECT_EQ(VaTagValuesToText(empty, true), "");
}

// One parse and its expected outcome. Pairs read before an error are kept: the plain text A "1"
// with trailing blanks yields A=1 and three messages.
struct ParseCase {
  const char* text;
  bool colon;
  Pairs pairs;
  std::vector<std::string> messages;  // newest first
};

TEST_F(VaAttributesTest, ParsingStopsAndReports) {
  // In the colon cases, text that doesn't fit ends the parse without a message, while the plain
  // form reports it. In the third case the missing value of A stops the parse, so B is never
  // stored.
  const ParseCase cases[] = {
      {"    Value      #   Description", true, {}, {}},
      {":A \"1\"", true, {{"A", "1"}}, {}},
      {":A :B \"2\"", true, {}, {}},  // a tag without a value ends the parse
      {":A \"1\"   ", true, {{"A", "1"}}, {}},
      {":\vA \"1\"", true, {{"A", "1"}}, {}},  // white space after the colon, as in the plain form
      {"\vA 1", false, {{"A", "1"}}, {}},
      {"A \"1\"   ",
       false,
       {{"A", "1"}},
       {"Unable to read tag value pair.", "Unable to read tag.", "Expecting token."}},
      {"A", false, {}, {"Unable to read tag value pair.", "No value exists for tag: \"A\""}},
      {"A 1 B two", false, {{"A", "1"}, {"B", "two"}}, {}},
      {"\"A 1", false, {}, {"Unable to read tag value pair.", "Invalid tag: \"\"A\""}},
      {"A \"open",
       false,
       {},
       {"Unable to read tag value pair.", "Unable to read value for tag \"A\".", "No closing '\"' found."}},
  };
  for (const ParseCase& c : cases) {
    VtStr text(c.text);
    VaAttributes a;
    VtExceptionHandler h;
    VaParseTagValues(text, a, c.colon, h);
    EXPECT_EQ(pairsOf(a), c.pairs) << c.text;
    EXPECT_EQ(pvtest::messages(h), c.messages) << c.text;
  }
}

}  // namespace
