// Argument arrays and lists, Form attachment shorthands, key names and
// accelerator texts, and the button-row arithmetic: all without a display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwArgList.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <cstdarg>
#include <new>
#include <string>
#include <vector>

#include "widgets/VwAccelerator.h"
#include "widgets/VwArgArray.h"
#include "widgets/VwButtonRow.h"

namespace {

// The array's constructor takes a va_list, and va_start needs a named parameter, hence dummy.
// Callers cast values to XtArgVal and the end mark to char*, because a plain int may be narrower
// than what the array reads.
int arrayCount(int dummy, ...) {
  va_list list;
  va_start(list, dummy);
  VwArgArray a(list);
  va_end(list);
  return a.count();
}

// Names come out in list order with duplicates kept, so one comparison covers both order and
// count.
std::vector<std::string> names(const VwArgList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.count(); ++i) out.push_back(l.args()[i].name);
  return out;
}

}  // namespace

TEST(VwArgArray, CollectsPairsUpToTheNullName) {
  EXPECT_EQ(arrayCount(0, "width", XtArgVal(100), "height", XtArgVal(50), static_cast<char*>(nullptr)), 2);
  // A null name ends the list at once; the value behind it is not counted.
  EXPECT_EQ(arrayCount(0, static_cast<char*>(nullptr), XtArgVal(1)), 0);
  VwArgArray a;
  a.add("x", 1);
  // Arg holds a non-const name pointer, hence the casts on the literals.
  Arg more[2] = {{const_cast<char*>("y"), 2}, {const_cast<char*>("z"), 3}};
  a.append(more, 2);
  VwArgArray b;
  // Appending keeps the order x, y, z, so index 2 is the last pair of the C array.
  b.appendArray(a);
  ASSERT_EQ(b.count(), 3);
  EXPECT_STREQ(b.args()[2].name, "z");
  EXPECT_EQ(b.args()[2].value, 3);
  b.clear();
  EXPECT_EQ(b.count(), 0);
}

TEST(VwArgArrayDeathTest, UseAfterDestructionAborts) {
  // Raw storage lets the test run the destructor itself: no second one follows at the end of the
  // scope, and the bytes stay in place for the check on the magic number.
  alignas(VwArgArray) unsigned char storage[sizeof(VwArgArray)];
  auto* a = new (storage) VwArgArray;
  a->add("width", 1);
  a->~VwArgArray();
  // The message goes to standard output; the death test reads standard error.
  EXPECT_DEATH((dup2(2, 1), a->count()), "ArgList has invalid magic number");
}

TEST(VwArgListDeathTest, UnknownSideLetterAborts) {
  VwArgList l;
  // L is a valid side, so the abort is due to the X behind it.
  EXPECT_DEATH(l.attachForm("LX"), "invalid direction");
}

TEST(VwArgList, AttachmentShorthandsAppendPairsInLetterOrder) {
  // This address is made up. It is just stored and compared as a number, so nothing may
  // dereference it.
  Widget w = reinterpret_cast<Widget>(0x1234);
  // The values 1 to 5 are Motif's attachment constants: form, opposite form, widget, opposite
  // widget and position. Each list is copied into its case, so the copies have to hold the same
  // pairs.
  struct Case {
    const char* what;
    VwArgList list;
    std::vector<std::string> names;
    std::vector<XtArgVal> values;
  };
  std::vector<Case> cases;
  // Letters work in either case, and pairs follow the letters: l first, then T.
  cases.push_back({"form", VwArgList().attachForm("lT"), {"leftAttachment", "topAttachment"}, {1, 1}});
  cases.push_back(
      {"form offset", VwArgList().attachFormOffset("B", 7), {"bottomAttachment", "bottomOffset"}, {1, 7}});
  cases.push_back({"opposite form",
                   VwArgList().attachOppositeFormOffset("r", 3),
                   {"rightAttachment", "rightOffset"},
                   {2, 3}});
  // A widget attachment takes one side per call, so the B adds no pairs.
  cases.push_back({"widget, first letter only",
                   VwArgList().attachWidgetOffset("TB", w, 4),
                   {"topAttachment", "topWidget", "topOffset"},
                   {3, XtArgVal(w), 4}});
  cases.push_back({"opposite widget",
                   VwArgList().attachOppositeWidget("L", w),
                   {"leftAttachment", "leftWidget"},
                   {4, XtArgVal(w)}});
  cases.push_back({"position",
                   VwArgList().attachPositionOffset("R", 50, 2),
                   {"rightAttachment", "rightPosition", "rightOffset"},
                   {5, 50, 2}});
  for (const Case& c : cases) {
    EXPECT_EQ(names(c.list), c.names) << c.what;
    // A wrong number of names does not stop the test, so the loop is bounded by both lengths to
    // avoid reading past either list.
    for (int i = 0; i < c.list.count() && i < int(c.values.size()); ++i)
      EXPECT_EQ(c.list.args()[i].value, c.values[size_t(i)]) << c.what << " pair " << i;
  }
}

TEST(VwArgList, ValuesLookupCopyAndAppend) {
  VwArgList l("width", XtArgVal(100), "height", XtArgVal(50), static_cast<char*>(nullptr));
  // add() appends without looking for the name, so the list now holds two width pairs.
  l.add("width", 7);
  EXPECT_EQ(l.valueOf("width"), 100);  // the first pair counts
  // A missing name gives 0, the same as a stored 0. get() tells the two apart through its result,
  // and its output pointer may be left out.
  EXPECT_EQ(l.valueOf("missing"), 0);
  XtArgVal v = 0;
  EXPECT_TRUE(l.get("height", &v));
  EXPECT_EQ(v, 50);
  EXPECT_FALSE(l.get("depth"));
  VwArgList other;
  other.add("x", 1);
  other.append(l);
  EXPECT_EQ(names(other), (std::vector<std::string>{"x", "width", "height", "width"}));
  // Appending a list to itself doubles it from 4 pairs to 8. The count has to be taken before the
  // list grows, or the loop would chase its own end.
  other.append(other);
  EXPECT_EQ(other.count(), 8);
}

TEST(VwArgList, ACopySharesTheOwnedCompoundString) {
  VwArgList source;
  // addXmString() returns the string, and the pair that uses it is added separately. Both lists
  // then hold the same pointer, and when they are destroyed the string must be freed once, not
  // twice.
  XmString s = source.addXmString("Label");
  source.add(XmNlabelString, XtArgVal(s));
  VwArgList copy(source);
  EXPECT_EQ(copy.valueOf(XmNlabelString), XtArgVal(s));
  EXPECT_STREQ(VwXmStringText(reinterpret_cast<XmString>(copy.valueOf(XmNlabelString))), "Label");
}

TEST(VwArgList, SetValuesOfAnEmptyListMakesNoXtCall) {
  // A null widget would crash any Xt call.
  VwArgList().setValues(nullptr);
  // A list emptied by clear() must behave like one that never had a pair.
  VwArgList l;
  l.add("x", 1);
  l.clear();
  l.setValues(nullptr);
}

TEST(VwXmStr, TextRoundTripAndAssignment) {
  VwXmStr a("two\nlines");
  EXPECT_STREQ(a.text().chars(), "two\nlines");
  VwXmStr b(a);
  EXPECT_STREQ(b.text().chars(), "two\nlines");
  b = "other";
  EXPECT_STREQ(b.text().chars(), "other");
  // After clear() the string pointer is null and the text is null too, not merely empty.
  b.clear();
  EXPECT_EQ(b.xmString(), nullptr);
  EXPECT_TRUE(b.text().isNull());
}

TEST(VwKeyNames, TableAndLookups) {
  // The expected size is fixed here, so adding or removing a key name means changing this number
  // as well.
  EXPECT_EQ(VwKeyNameCount, 115);
  struct Case {
    const char* text;
    KeySym keysym;
  } cases[] = {{"Tab", XK_Tab},         {"q", XK_q},       {"Q", XK_Q},    {"Left Control", XK_Control_L},
               {"Keypad +", XK_KP_Add}, {"%", XK_percent}, {"F12", XK_F12}};
  for (const Case& c : cases) {
    KeySym k = 0;
    EXPECT_TRUE(VwKeyNameToKeysym(c.text, &k)) << c.text;
    EXPECT_EQ(k, c.keysym) << c.text;
  }
  KeySym k = 0;
  // The two lookups use separate vocabularies: the first knows display names such as "Left
  // Control", the second X names such as "Control_L". "qq" must not match on its first letter.
  EXPECT_FALSE(VwKeyNameToKeysym("Control_L", &k));
  EXPECT_FALSE(VwKeyNameToKeysym("qq", &k));
  EXPECT_TRUE(VwKeysymNameToKeysym("Control_L", &k));
  EXPECT_EQ(k, KeySym(XK_Control_L));
  // Letters are shown in upper case, although "q" and "Q" look up different keysyms.
  EXPECT_STREQ(VwKeysymText(XK_a, false), "A");
  EXPECT_STREQ(VwKeysymText(XK_Escape, false), "Escape");
  EXPECT_STREQ(VwKeysymText(XK_KP_Add, false), "Keypad +");
  // The flag permits modifier keys; with false, asking for one aborts, as the death test below
  // checks for the right Control key.
  EXPECT_STREQ(VwKeysymText(XK_Shift_L, true), "Left Shift");
  EXPECT_STREQ(VwKeysymName(XK_z), "Z");
  EXPECT_STREQ(VwKeysymName(XK_KP_Add), "KP_Add");
  testing::internal::CaptureStderr();
  // A keysym without a name is returned as its hex digits and reported on standard error.
  // VwKeysymName() aborts for the same key.
  EXPECT_STREQ(VwKeysymText(XK_F20, false), "ffd1");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unhandled keysym 0xffd1\n");
  EXPECT_EQ(VwToUpper('q'), 'Q');
  EXPECT_EQ(VwToUpper('%'), '%');
}

TEST(VwKeyNamesDeathTest, ProgrammingErrorsAbort) {
  EXPECT_DEATH(VwKeysymText(XK_Control_R, false), "Unexpected modifier.");
  EXPECT_DEATH(VwKeysymName(XK_F20), "unhandled keysym 0xffd1");
}

TEST(VwParseAccelerator, ModifierWordsAndKeyNames) {
  // Modifiers add up as X masks: Shift 1, Control 4, Alt or Meta 8. So "a c s" gives 8 + 4 + 1 =
  // 13, while None and Hyper add nothing. The key keeps its case: O and a give different kinds of
  // letter keysym.
  struct Case {
    const char* text;
    KeySym keysym;
    int modifiers;
  } cases[] = {
      {"Ctrl<Key>O", XK_O, 4},     {"<Key>Esc", XK_Escape, 0}, {"  Shift Ctrl <Key>a", XK_a, 5},
      {"a c s<Key>F1", XK_F1, 13}, {"Meta<Key>x", XK_x, 8},    {"None Hyper<Key>Delete", XK_Delete, 0},
  };
  for (const Case& c : cases) {
    // Neither start value is an expected result, so an output the parser fails to write shows up.
    KeySym k = 1;
    int m = -1;
    VwParseAccelerator(c.text, &k, &m);
    EXPECT_EQ(k, c.keysym) << c.text;
    EXPECT_EQ(m, c.modifiers) << c.text;
  }
}

TEST(VwParseAccelerator, MalformedTextsGiveKeysymZeroWithoutReadingPastTheEnd) {
  // Modifiers read before the fault are kept: "Ctrl" gives 4 with keysym 0. Without a complete
  // <Key> the key name counts as empty, so "Ctrl q" does not report q.
  struct Case {
    const char* text;
    const char* message;
    int modifiers;
  } cases[] = {
      {"Ctrl", "Unknown keysym string: \n", 4},   {"", "Unknown keysym string: \n", 0},
      {"<Ke", "Unknown keysym string: \n", 0},    {"<Key>NoSuchKey", "Unknown keysym string: NoSuchKey\n", 0},
      {"Ctrl q", "Unknown keysym string: \n", 4},
  };
  for (const Case& c : cases) {
    KeySym k = 1;
    int m = -1;
    testing::internal::CaptureStderr();
    VwParseAccelerator(c.text, &k, &m);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
    EXPECT_EQ(k, 0u) << c.text;
    EXPECT_EQ(m, c.modifiers) << c.text;
  }
}

TEST(VwButtonRowSpacing, SplitsTheFreeWidthOrPacksFromTheLeft) {
  // Three buttons of 80 in 400 leave 160 free: 60 goes to each side, and the remaining 40 makes
  // two gaps of 20. A single button of 100 in 300 is centred with 100 on either side. With no
  // buttons both results are 0.
  struct Case {
    int formWidth, n, width, start, gap;
  } cases[] = {
      {400, 3, 80, 60, 20},  // free 160: 160 x 3 / 8
      {240, 3, 80, 0, 0},    // exactly full
      {200, 3, 80, 0, 0},    // too narrow: packed
      {300, 1, 100, 100, 100}, {100, 0, 80, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that both outputs are written even when there are no buttons or no free
    // width.
    int start = -1, gap = -1;
    VwButtonRowSpacing(c.formWidth, c.n, c.width, &start, &gap);
    EXPECT_EQ(start, c.start) << c.formWidth << " " << c.n << " " << c.width;
    EXPECT_EQ(gap, c.gap) << c.formWidth << " " << c.n << " " << c.width;
  }
}
