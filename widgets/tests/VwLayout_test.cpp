// Spring boxes and the sash form: the arithmetic as tables, then real forms
// with a sash dragged by synthetic pointer events.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwLayout.h"

#include <Xm/Label.h>

#include <cstring>

#include "testsupport/XtTestApp.h"
#include "widgets/VwWidget.h"

// Checks the layout arithmetic first as plain numbers, which needs no display, then the same rules
// on live widgets. The sash tests call build() to put the form into a 400-pixel window and note
// its width and root position. They then press, move and release on the sash with events handed
// straight to Xt, so the real pointer stays where it is. Positions in those events are root
// coordinates, which is why each drag is written relative to areaX.
TEST(VwSpringOffset, EqualGapsTruncatedTowardZero) {
  // The shadow comes off both sides, 300 - 2 x 2 - 180 = 116, and three children make four gaps;
  // 29.5 is cut to 29.
  EXPECT_EQ(VwSpringOffset(300, 2, 180, 3), 29);   // 116 / 4 + 0.5
  // Children wider than the box give a negative gap and so overlap. Rounding down would give -21
  // here, not -20.
  EXPECT_EQ(VwSpringOffset(100, 2, 180, 3), -20);  // -84 / 4 + 0.5 = -20.5
  // With no children there is still one gap, the whole width, so the divisor is never 0.
  EXPECT_EQ(VwSpringOffset(100, 0, 0, 0), 100);
  EXPECT_EQ(VwSpringCentre(50, 2, 20), 13);  // 26 x 0.5 + 0.5
}

TEST(VwSashLayout, PlacesThePartsForEachCase) {
  struct Case {
    const char* what;
    int W, L, R;
    // keepLeft gives a width change to the right part; byDrag makes L win even when keepLeft is
    // false.
    bool leftHidden, rightHidden, keepLeft, byDrag;
    // The sash takes 9 pixels when both parts show: 100 + 9 = 109 and 500 - 109 = 391. When the
    // left takes the change it gets 500 - 200 - 9 = 291. In 100 pixels a left part of 95 is cut to
    // 100 - 9 = 91. A hidden part leaves no room for the sash, so the other gets the full width.
    int leftWidth, sashX, rightX, rightWidth;
  } cases[] = {
      {"keep left widens the right part", 500, 100, 200, false, false, true, false, 100, 100, 109, 391},
      {"left takes the change", 500, 100, 200, false, false, false, false, 291, 291, 300, 200},
      {"left cannot shrink below 0", 200, 20, 300, false, false, false, false, 0, 0, 9, 191},
      {"drag sets the left width", 500, 300, 200, false, false, false, true, 300, 300, 309, 191},
      {"no room for the right part", 100, 95, 50, false, false, true, false, 91, 91, 0, 0},
      {"right hidden: left takes all", 400, 100, 200, false, true, true, false, 400, 0, 0, 0},
      {"left hidden: right takes all", 400, 100, 200, true, false, true, false, 0, 0, 0, 400},
  };
  for (const Case& c : cases) {
    VwSashPlacement p = VwSashLayout(c.W, c.L, c.R, c.leftHidden, c.rightHidden, c.keepLeft, c.byDrag);
    EXPECT_EQ(p.leftWidth, c.leftWidth) << c.what;
    EXPECT_EQ(p.sashX, c.sashX) << c.what;
    EXPECT_EQ(p.rightX, c.rightX) << c.what;
    EXPECT_EQ(p.rightWidth, c.rightWidth) << c.what;
  }
  EXPECT_EQ(VwSashDragWidth(400, 100, 50, 1000), 391);  // past the right end: W - 9
  EXPECT_EQ(VwSashDragWidth(400, 100, 50, -500), 0);    // past the left end
  // The start width plus the pointer's travel: 100 + (80 - 50) = 130.
  EXPECT_EQ(VwSashDragWidth(400, 100, 50, 80), 130);
}

class VwLayoutGui : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body.
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
};

TEST_F(VwLayoutGui, SpringBoxSpreadsItsChildren) {
  pvtest::TestWindow window(400, 200);
  VwSpringBox box;
  VwArgList args;
  args.add(XmNwidth, 300).add(XmNheight, 50).add(XmNshadowThickness, 2);
  box.create(window.form, "springBox", args);
  // Without XmNrecomputeSize off, a label may resize itself to its text and lose the 60 x 20 the
  // expected offsets rest on.
  for (const char* name : {"a", "b", "c"})
    VwVaCreateManagedWidget(XmCreateLabel, box.form, name, XmNwidth, XtArgVal(60), XmNheight, XtArgVal(20),
                            XmNrecomputeSize, XtArgVal(False), static_cast<char*>(nullptr));
  box.manage();
  pvtest::drain();
  box.relayout();
  WidgetList children = nullptr;
  Cardinal n = 0;
  XtVaGetValues(box.form, XmNchildren, &children, XmNnumChildren, &n, nullptr);
  ASSERT_EQ(n, 3u);
  for (Cardinal i = 0; i < n; ++i) {
    int left = 0, top = 0;
    // Attachments are unsigned char resources, and XtVaGetValues writes exactly the resource's
    // size through the pointer, so the variable's type must match.
    unsigned char attachment = 0;
    XtVaGetValues(children[i], XmNleftOffset, &left, XmNtopOffset, &top, XmNleftAttachment, &attachment,
                  nullptr);
    EXPECT_EQ(left, 29) << i;
    EXPECT_EQ(top, 13) << i;
    // Later children hang on a sibling, so each offset is a gap and not a distance from the box's
    // edge. Measured from the edge they would be 29, 118 and 207.
    EXPECT_EQ(attachment, i == 0 ? XmATTACH_FORM : XmATTACH_WIDGET) << i;
  }
}

namespace {

void sendButton(Widget w, int type, int rootX) {
  XEvent e;
  // Fields not set below stay 0, the window-relative x among them; only x_root carries the
  // position.
  memset(&e, 0, sizeof e);
  e.xbutton.type = type;
  e.xbutton.display = XtDisplay(w);
  e.xbutton.window = XtWindow(w);
  e.xbutton.button = Button1;
  e.xbutton.x_root = rootX;
  e.xbutton.same_screen = True;
  // Delivered at once, without the server. Xt finds the widget by its window, so the widget must
  // be realized.
  XtDispatchEvent(&e);
}

void sendMotion(Widget w, int rootX) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xmotion.type = MotionNotify;
  e.xmotion.display = XtDisplay(w);
  e.xmotion.window = XtWindow(w);
  e.xmotion.x_root = rootX;
  e.xmotion.same_screen = True;
  XtDispatchEvent(&e);
}

Dimension widthOf(Widget w) {
  Dimension d = 0;
  XtVaGetValues(w, XmNwidth, &d, nullptr);
  return d;
}

}  // namespace

class VwSashGui : public VwLayoutGui {
 protected:
  // Must run first in a test: W and areaX are 0 until it has.
  void build() {
    VwArgList args;
    args.attachForm("LRTB");
    sash.create(window.form, "panedWindow", args);
    XtVaSetValues(sash.leftForm, XmNwidth, 100, nullptr);
    XtVaSetValues(sash.rightForm, XmNwidth, 200, nullptr);
    sash.manage();
    pvtest::drain();
    // Read after the drain, when the geometry requests have settled.
    W = widthOf(sash.area);
    Position y = 0;
    XtTranslateCoords(sash.area, 0, 0, &areaX, &y);
  }
  void drag(int from, int to) {
    sendButton(sash.sash, ButtonPress, from);
    // A stop halfway, so that the sash follows more than one motion before the release.
    sendMotion(sash.sash, (from + to) / 2);
    sendMotion(sash.sash, to);
    sendButton(sash.sash, ButtonRelease, to);
    pvtest::drain();
  }
  pvtest::TestWindow window{400, 200};
  VwSashForm sash;
  int W = 0;
  Position areaX = 0;
};

TEST_F(VwSashGui, DraggingPastEitherEnd) {
  build();
  ASSERT_EQ(W, 400);
  drag(areaX + 100, areaX + 2000);
  EXPECT_EQ(widthOf(sash.leftForm), W - 9);
  EXPECT_FALSE(sash.dragging);
  // The release resets the drag state, also when the pointer ended outside the form.
  EXPECT_EQ(sash.line, -1);
  // The press need not lie on the sash, now at 391: only the travel of -2300 counts.
  drag(areaX + 300, areaX - 2000);
  EXPECT_LE(widthOf(sash.leftForm), 1);  // 0, kept as a one-pixel window
  const int before = widthOf(sash.leftForm);
  drag(areaX + 5, areaX + 125);
  EXPECT_EQ(widthOf(sash.leftForm), before + 120);
  Position x = 0;
  XtVaGetValues(sash.rightForm, XmNx, &x, nullptr);
  // The right part starts 9 pixels after the left one ends. If before is 1, the left is 121 wide,
  // the right starts at 130 and gets 270.
  EXPECT_EQ(x, before + 129);
  EXPECT_EQ(widthOf(sash.rightForm), 400 - (before + 129));
}

TEST_F(VwSashGui, KeepLeftWidensOnlyTheRightPart) {
  build();
  sash.layout(false, 0);
  const Dimension left = widthOf(sash.leftForm), right = widthOf(sash.rightForm);
  XtVaSetValues(window.shell, XmNwidth, 500, nullptr);
  // The resize comes back through the server, so the new width is waited for, not read at once.
  pvtest::pumpUntil([&]() { return widthOf(sash.area) == 500; });
  pvtest::drain();
  EXPECT_EQ(widthOf(sash.leftForm), left);
  EXPECT_EQ(widthOf(sash.rightForm), right + 100);
}

TEST_F(VwSashGui, HidingTheRightPartGivesTheLeftAll) {
  build();
  sash.rightHidden = true;
  // The layout call applies the flag: the left part gets all of W, with no 9 pixels kept for the
  // sash.
  sash.layout(false, 0);
  pvtest::drain();
  EXPECT_EQ(widthOf(sash.leftForm), W);
  EXPECT_FALSE(XtIsManaged(sash.sash));
  EXPECT_FALSE(XtIsManaged(sash.rightForm));
  sash.rightHidden = false;
  sash.layout(false, 0);
  EXPECT_TRUE(XtIsManaged(sash.sash));
}
