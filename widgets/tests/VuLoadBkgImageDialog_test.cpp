// The background-image dialog's logic through a subclass that records its
// fields and errors, on a folder of numbered files.
#include "widgets/VuLoadBkgImageDialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"

namespace {

// Setters store into plain fields and getters return them, so a test feeds input by assigning a
// field, calls a dialog handler, then reads the result from the same fields.
class Recorder : public VuLoadBkgImageDialog {
 public:
  bool isUncreated() const override { return false; }
  void setTitle(const char*) override {}
  void show() override {}
  void hide() override {}
  // The field number goes in front of the text, so one string comparison checks both where an
  // error belongs and what it says.
  void showError(int field, const char* text) override {
    errors.push_back(std::to_string(field) + " " + text);
  }
  void showLowerForm(bool on) override { lower = on; }
  void showNumberedForm(bool on) override { numberedForm = on; }
  bool isSingleSet() override { return single; }
  // The new state is stored before singleToggled() runs, because that handler reads it back
  // through isSingleSet(). Switching off notifies nobody.
  void setSingle(bool on, bool notify) override {
    single = on;
    if (notify && on) singleToggled();
  }
  bool isNumberedSet() override { return numbered; }
  void setNumbered(bool on) override { numbered = on; }
  VtStr directory() override { return dir; }
  void setDirectory(const VtStr& t) override { dir = t; }
  VtStr fileTemplate() override { return tmpl; }
  void setFileTemplate(const VtStr& t) override { tmpl = t; }
  VtStr filePath() override { return path; }
  void setFilePath(const VtStr& t) override { path = t; }
  void setBrowseDirectory(const VtStr& t) override { browse = t; }
  // A value below min leaves *out untouched and logs the field's name. With start = 0 and a
  // minimum of 1, the entry is "range Start".
  bool get(int value, int* out, int min, const char* name) {
    if (value < min) {
      errors.push_back(std::string("range ") + name);
      return false;
    }
    *out = value;
    return true;
  }
  bool getStart(int* out, int min, bool) override { return get(start, out, min, "Start"); }
  bool getEnd(int* out, int min, bool) override { return get(end, out, min, "End"); }
  bool getStep(int* out, int min, bool) override { return get(step, out, min, "Step"); }
  void setStart(int v) override { start = v; }
  void setEnd(int v) override { end = v; }
  void setStep(int v) override { step = v; }
  void setTotal(int n) override { total = std::to_string(n); }
  // A blank total is one space, which keeps it distinct from the "0" that setTotal(0) leaves.
  void clearTotal() override { total = " "; }

  bool lower = false, numberedForm = false, single = true, numbered = false;
  VtStr dir, tmpl, path, browse;
  int start = 0, end = 0, step = 1;
  std::string total = " ";
  std::vector<std::string> errors;
};

}  // namespace

TEST(VuCountFramesOnGrid, StaysOnTheFramesFound) {
  const int frames[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12};
  // Both -1 and 0 in all three places give the full range 1 to 12 with step 1. Start 2, end 9,
  // step 3 visits 2, 5 and 8, so 3. A start of 20 is pulled back to the last frame, 12, and counts
  // just that one. Start 9 with end 3 is swapped to 3 to 9, which holds 7 frames.
  struct Case {
    int start, end, step;
    int count, startAfter, endAfter, stepAfter;
  } cases[] = {
      {-1, -1, -1, 10, 1, 12, 1}, {2, 9, 3, 3, 2, 9, 3},   {20, 12, 1, 1, 12, 12, 1},
      {9, 3, 1, 7, 3, 9, 1},      {0, 0, 0, 10, 1, 12, 1},
  };
  for (const Case& c : cases) {
    int s = c.start, e = c.end, d = c.step;
    EXPECT_EQ(VuCountFramesOnGrid(frames, 10, &s, &e, &d), c.count)
        << c.start << " " << c.end << " " << c.step;
    EXPECT_EQ(s, c.startAfter);
    EXPECT_EQ(e, c.endAfter);
    EXPECT_EQ(d, c.stepAfter);
  }
  // With no frames the three values are zeroed as well, whatever they held before.
  int s = 5, e = 6, d = 2;
  EXPECT_EQ(VuCountFramesOnGrid(frames, 0, &s, &e, &d), 0);
  EXPECT_EQ(s + e + d, 0);
  const int huge[] = {7, INT_MAX};
  s = 1;
  e = INT_MAX;
  d = 1000;
  EXPECT_EQ(VuCountFramesOnGrid(huge, 2, &s, &e, &d), 0);  // neither 6 nor 2147483646 is a multiple of 1000
  // 7 + 2147483639 is 2147483646, one short of INT_MAX, so the grid misses the second frame. One
  // more step would not fit in int, so the count must not get there by plain addition.
  s = 7;
  e = INT_MAX;
  d = 2147483639;
  EXPECT_EQ(VuCountFramesOnGrid(huge, 2, &s, &e, &d), 1);  // 7, and 7 + step is past the last frame
}

class VuLoadBkgImageDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The numbers 10 and 11 stay unused, so the last frame (12) differs from the number of files
    // (10).
    for (int i = 1; i <= 9; ++i) dir.write("take_" + std::to_string(i) + ".rgb", "x");
    dir.write("take_12.rgb", "x");
    d.dir = dir.path().c_str();
  }
  // Resetting the dialog finds its folder inside the data folder, which
  // computes the default data folder and exports it; the next test of the
  // process must find none set, as a fresh process does.
  void TearDown() override { VtRestoreStartupDataDir(); }
  // Members are built in this order: the folder must exist before base takes its path, and base
  // must be set before the dialog is constructed.
  pvtest::TempDir dir;
  // The default data folder lies under the base folder, never the user's.
  pvtest::ScopedEnv base{"ZENTU_DIR", dir.path().c_str()};
  Recorder d;
};

TEST_F(VuLoadBkgImageDialogTest, TemplateAndRangeCounts) {
  d.tmpl = "take_#.rgb";
  // Entering a template scans the folder and fills in the first frame, the last frame and the
  // count.
  d.templateEntered();
  EXPECT_EQ(d.start, 1);
  EXPECT_EQ(d.end, 12);
  EXPECT_EQ(d.total, "10");
  d.start = 2;
  d.end = 9;
  d.step = 3;
  d.rangeEntered();
  EXPECT_EQ(d.total, "3");
  // The start lies past the last file, so it comes back as 12 and the range holds a single frame.
  d.start = 20;
  d.end = 12;
  d.step = 1;
  d.rangeEntered();
  EXPECT_EQ(d.start, 12);
  EXPECT_EQ(d.total, "1");
  // Without a # there is nothing to number: the error goes to field 1, the range becomes 0 to 0
  // with step 1, and the total reads 0 instead of blank.
  d.tmpl = "take.rgb";
  d.templateEntered();
  EXPECT_EQ(d.errors.back(), "1 The file template does not contain a #.");
  EXPECT_EQ(d.start, 0);
  EXPECT_EQ(d.end, 0);
  EXPECT_EQ(d.step, 1);
  EXPECT_EQ(d.total, "0");
  d.tmpl = "#_#.rgb";
  d.templateEntered();
  EXPECT_EQ(d.errors.back(), "1 The file template contains more than one #.");
  // A well-formed template that matches no file zeroes the step too, unlike the rejected template
  // above, after which it reads 1.
  d.tmpl = "none_#.rgb";
  d.templateEntered();
  EXPECT_EQ(d.start + d.end + d.step, 0);
  EXPECT_EQ(d.total, "0");
}

TEST_F(VuLoadBkgImageDialogTest, PaddedNumbersAndFramesNearTheLimit) {
  dir.write("take_0007.rgb", "x");
  dir.write("take_2147483647.rgb", "x");
  d.tmpl = "take_#.rgb";
  // The range is entered without a templateEntered() before it, so rangeEntered() has to look up
  // the files itself. From 1 in steps of 1000 the last grid point within int is 2147483001; the
  // next, 2147484001, would overflow.
  d.start = 1;
  d.end = 2147483647;
  d.step = 1000;
  d.rangeEntered();
  EXPECT_EQ(d.end, 2147483647);
  EXPECT_EQ(d.total, "1");  // frame 1 only: 7 and the big one are off the grid
}

TEST_F(VuLoadBkgImageDialogTest, ValidateAndToggles) {
  d.path = VtStr();
  EXPECT_FALSE(d.validate());
  EXPECT_EQ(d.errors.back(), "0 Select a background image file.");
  d.path = (dir.path() + "/take_1.rgb").c_str();
  EXPECT_TRUE(d.validate());
  d.single = false;
  d.numbered = true;
  d.tmpl = "take_#.rgb";
  // Start and step are both 0 here, yet the newest error names Start: Step is not reported after
  // it. Once start and end are 1, Step is the one refused.
  d.step = 0;
  EXPECT_FALSE(d.validate());
  EXPECT_EQ(d.errors.back(), "range Start");
  d.start = d.end = 1;
  EXPECT_FALSE(d.validate());
  EXPECT_EQ(d.errors.back(), "range Step");
  d.step = 1;
  EXPECT_TRUE(d.validate());

  d.single = false;
  d.singleToggled();  // switched off: on again
  EXPECT_TRUE(d.single);
  // Switching to numbered files clears the single toggle, replaces the template with the last part
  // of the file path, and blanks the total until files are counted again.
  d.numbered = true;
  d.numberedToggled();
  EXPECT_TRUE(d.numberedForm);
  EXPECT_FALSE(d.single);
  EXPECT_STREQ(d.tmpl.chars(), "take_1.rgb");
  EXPECT_EQ(d.total, " ");
  d.reset();
  EXPECT_TRUE(d.path.isNull());
  EXPECT_TRUE(d.single);
  EXPECT_FALSE(d.lower);
}
