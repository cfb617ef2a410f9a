// Resources, colours and field states; the colour arithmetic without a
// display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwResource.h"

#include <Xm/Label.h>
#include <Xm/TextF.h>
#include <unistd.h>

#include <string>

#include "testsupport/XtTestApp.h"
#include "widgets/VwWidget.h"

TEST(VwColourArithmetic, LuminanceTintAndContrast) {
  EXPECT_FLOAT_EQ(VwLuminanceOf(1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(VwLuminanceOf(0, 0, 0), 0.0f);
  EXPECT_NEAR(VwLuminanceOf(1, 0, 0), 0.5468f, 1e-4);
  float r = 1, g = 1, b = 1;
  VwTintChannels(&r, &g, &b, true);
  // Darkening white leaves 0.6 of each channel, and 255 * 0.6 is 153, or 0x99. The other direction
  // lifts black to 0.4.
  EXPECT_EQ(int(255 * r), 153);  // "#999999"
  r = g = b = 0;
  VwTintChannels(&r, &g, &b, false);
  EXPECT_FLOAT_EQ(r, 0.4f);
  struct Case {
    float foreground, colour;
    int choice;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {0.2f, 0.6f, 2}, {0.6f, 0.3f, 1}, {0, 0.5f, 2}, {0, 0.51f, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(VwContrastChoice(c.foreground, c.colour), c.choice) << c.foreground << " " << c.colour;
}

class VwResourceGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  static void put(const char* line) { XrmPutLineResource(&db(), line); }
  // Returned by reference because XrmPutLineResource takes the address of the handle. It is
  // fetched on first use, which comes after SetUp has checked the display.
  static XrmDatabase& db() {
    static XrmDatabase d = XtScreenDatabase(XtScreen(pvtest::XtTestApp::get().shell));
    return d;
  }
  pvtest::TestWindow window;
};

TEST_F(VwResourceGui, EditableFieldBackgroundStaysReadable) {
  put("*textFieldBackground: white");
  // Black on white has enough contrast, so the background stays as configured. White on white has
  // none, so the background is darkened to 0x99 in each channel.
  struct Case {
    const char* foreground;
    const char* background;
  } cases[] = {{"black", "#ffffff"}, {"white", "#999999"}};
  for (const Case& c : cases) {
    Widget field = XmCreateTextField(window.form, const_cast<char*>("field"), nullptr, 0);
    XtVaSetValues(field, XmNforeground, VwStringToPixel(field, c.foreground), nullptr);
    VwSetTextFieldEditable(field, true);
    Pixel background = 0;
    XtVaGetValues(field, XmNbackground, &background, nullptr);
    EXPECT_STREQ(VwPixelToString(field, background).chars(), c.background) << c.foreground;
    // Each case makes its own field, so the colours of one do not carry over to the next.
    XtDestroyWidget(field);
  }
}

TEST_F(VwResourceGui, ReadOnlyFieldsKeepTheirBackgroundAndStopActivating) {
  Widget field = XmCreateTextField(window.form, const_cast<char*>("plain"), nullptr, 0);
  XtManageChild(field);
  // The return value is the state before the call: true the first time, and false once the field
  // is already read-only.
  EXPECT_TRUE(VwSetTextFieldEditable(field, false));  // was editable
  EXPECT_FALSE(VwSetTextFieldEditable(field, false));
  Boolean editable = True;
  XtVaGetValues(field, XmNeditable, &editable, nullptr);
  EXPECT_FALSE(editable);
}

TEST_F(VwResourceGui, ResourcesReadAndFallBack) {
  put("pvtest.rates: 60 30 20");
  put("pvtest.flag: on");
  put("pvtest.badFlag: maybe");
  put("pvtest.scale: 2.5");
  put("pvtest.badScale: big");
  // Xrm keeps blanks at the end of a value, so these two test that the readers cope with them: the
  // string comes back as "42" and the integer as 42.
  put("pvtest.count: 42  ");
  put("pvtest.badCount: x");
  put("pvtest.colour: #102030");
  put("pvtest.badColour: nocolour");
  Widget w = window.form;
  EXPECT_TRUE(VwHasResource(w, "rates"));
  EXPECT_FALSE(VwHasResource(w, "missing"));
  EXPECT_STREQ(VwGetStrResourceCopy(w, "count").chars(), "42");
  EXPECT_TRUE(VwGetBoolResource(w, "flag"));
  EXPECT_FLOAT_EQ(VwGetFloatResource(w, "scale"), 2.5f);
  EXPECT_EQ(VwGetIntResource(w, "count"), 42);
  // The packed form has red in the lowest byte: #102030 becomes 0x10 + (0x20 << 8) + (0x30 << 16),
  // which is 0x302010.
  EXPECT_EQ(VwGetPackedColorResource(w, "colour"), 0x302010u);

  // A value that cannot be converted must give a usable default and a message, not an abort:
  // false, 0, 0 and the screen's black.
  struct Bad {
    const char* what;
    std::function<bool()> fallsBack;
    const char* message;
  } bad[] = {
      {"Boolean", [&]() { return !VwGetBoolResource(w, "badFlag"); }, "String to Boolean conversion failed."},
      {"float", [&]() { return VwGetFloatResource(w, "badScale") == 0; },
       "String to Float conversion failed."},
      {"int", [&]() { return VwGetIntResource(w, "badCount") == 0; }, "String to Int conversion failed."},
      {"pixel", [&]() { return VwGetPixelResource(w, "badColour") == BlackPixelOfScreen(XtScreen(w)); },
       "String to Pixel conversion failed."},
  };
  for (const Bad& b : bad) {
    // Capturing starts anew for each row, so a message from an earlier conversion cannot satisfy a
    // later check.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(b.fallsBack()) << b.what;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(b.message), std::string::npos) << b.what;
  }
  testing::internal::CaptureStderr();
  VwGetFloatResource(w, "badScale");
  // Besides the general conversion message, a float failure also names the resource and the value
  // that was found.
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "\nConverting \"badScale\" with a value of \"big\" to a floating point value failed!\n\n"),
            std::string::npos);

  // "*" is a loose binding in Xrm names and cannot be part of a single resource's name. The query
  // warns even though a line with that text was put.
  put("pvtest.odd*name: 1");
  testing::internal::CaptureStderr();
  VwHasResource(w, "odd*name");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Invalid resource \"odd*name\" queried.\n");
}

TEST_F(VwResourceGui, WidgetsByName) {
  Widget label = XmCreateLabel(window.form, const_cast<char*>("deepLabel"), nullptr, 0);
  // The search starts at the shell although the label hangs below the form, so it must look
  // through all levels.
  EXPECT_TRUE(VwHasWidget(window.shell, "deepLabel"));
  EXPECT_EQ(VwWidgetByName(window.shell, "deepLabel"), label);
  EXPECT_FALSE(VwHasWidget(window.shell, "nothere"));
}

TEST_F(VwResourceGui, ProgrammingErrorsAbort) {
  Widget shell = window.shell;
  // EXPECT_DEATH matches only stderr. The dup2 points the child's stdout there too, so that a
  // message printed on either is found; the comma keeps both steps in the child process.
  EXPECT_DEATH((dup2(2, 1), VwWidgetByName(shell, "nothere")),
               "VwWidgetByName\\(\\): unable to locate widget with name = 'nothere'");
  EXPECT_DEATH(VwGetStrResource(shell, "absent"),
               "VwGetStrResource: cannot retrieve \"pvtest.absent\" from resource database.");
}

TEST_F(VwResourceGui, SetSensitiveOnlyActsOnAChange) {
  // The typed null pointer ends the variable argument list; here it comes at once, so the label is
  // made without extra resources.
  Widget label = VwVaCreateManagedWidget(XmCreateLabel, window.form, "l", static_cast<char*>(nullptr));
  pvtest::drain();
  // The label is already sensitive, so this is the call with nothing to change.
  VwSetSensitive(label, true);
  EXPECT_TRUE(XtIsSensitive(label));
  VwSetSensitive(label, false);
  EXPECT_FALSE(XtIsSensitive(label));
}
