// "Choose a Color" on the private display: set colours show in every field
// without callbacks, typed bytes and components, ramp drags, the close box;
// and a screenshot for review.
#include <gtest/gtest.h>

#include <Xm/Protocols.h>
#include <Xm/TextF.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "graphics/VgwColorChooserDialog2.h"
#include "testsupport/XtTestApp.h"

namespace {

// The dialog's client data points at one of these, so captureless callbacks can count without
// globals.
struct Calls {
  int changing = 0, changed = 0, cancelled = 0;
};

// XmTextFieldGetString hands back an allocated copy, so the characters go into a std::string
// before XtFree releases them.
std::string text(Widget f) {
  char* t = XmTextFieldGetString(f);
  std::string s = t;
  XtFree(t);
  return s;
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    d = std::make_unique<VgwColorChooserDialog2>();
    // Each callback gets this pointer back as its void* argument. The counters are declared before
    // the dialog, so they are destroyed after it.
    d->setClientData(&calls);
    d->create(pvtest::XtTestApp::get().shell, "colorChooser");
    d->changingCallback = [](VgwColorChooserDialog2*, void* c) { ++static_cast<Calls*>(c)->changing; };
    d->changedCallback = [](VgwColorChooserDialog2*, void* c) { ++static_cast<Calls*>(c)->changed; };
    d->show();
    // The drag test sends pixel positions straight to the ramp, so both GL areas must be
    // initialised and the ramp must have its laid-out width first.
    ASSERT_TRUE(pvtest::pumpUntil([this] {
      return d->valueRamp.normal.glInitialised && d->hexagon.normal.glInitialised && d->valueRamp.normal.width > 40;
    }));
  }
  void TearDown() override {
    d.reset();
    pvtest::drain();
  }
  Calls calls;
  std::unique_ptr<VgwColorChooserDialog2> d;
};

TEST_F(ChooserTest, SetColorShowsInEveryFieldWithoutCallbacks) {
  EXPECT_EQ(d->color(), 0xFFFFFFu);  // starts at white
  // Red sits in the low byte of the packed colour, so 0xff is pure red: bytes 255, 0, 0, which is
  // hue 0, saturation 1 and value 1.
  d->setColor(0xff);
  EXPECT_EQ(text(d->rText), "0xff");
  EXPECT_EQ(text(d->gText), "0x00");
  EXPECT_EQ(text(d->bText), "0x00");
  EXPECT_EQ(text(d->hueText), "0.000");
  EXPECT_EQ(text(d->satText), "1.000");
  EXPECT_EQ(text(d->valText), "1.000");
  EXPECT_EQ(calls.changed + calls.changing, 0);
  int r, g, b;
  d->colorBytes(r, g, b);
  EXPECT_EQ(r, 255);
  // Bytes are not negative, so a sum of zero means both are zero.
  EXPECT_EQ(g + b, 0);
}

TEST_F(ChooserTest, TypedBytesAreCheckedBeforeTheyChange) {
  d->setColor(0x000000);
  // 300 does not fit in a byte, so the field must fall back to the text of the current colour,
  // 0x00.
  XmTextFieldSetString(d->rText, const_cast<char*>("300"));
  EXPECT_EQ(text(d->rText), "0x00");  // refused
  XmTextFieldSetString(d->rText, const_cast<char*>("0x"));
  EXPECT_EQ(text(d->rText), "0x");  // a hexadecimal entry may start
  // Text without the 0x prefix is read as decimal: 200 lands in the low byte as 0xC8.
  XmTextFieldSetString(d->rText, const_cast<char*>("200"));
  EXPECT_EQ(d->color() & 0xff, 200u);
  EXPECT_GE(calls.changed, 1);
}

TEST_F(ChooserTest, TypedValueKeepsItsTextAndCallsChangedOnce) {
  d->setColor(0xFFFFFF);
  // Cleared here so that the exact counts below cover only the typed entries.
  calls.changed = 0;
  XmTextFieldSetString(d->valText, const_cast<char*>("0.5"));
  EXPECT_EQ(calls.changed, 1);
  // The typed text stays as it is; setColor would have shown three decimals, as in 0.500.
  // Rewriting it would disturb someone still typing.
  EXPECT_EQ(text(d->valText), "0.5");
  EXPECT_NEAR(d->hexagon.value, 0.5f, 1e-6);
  // White at value 0.5 gives 127.5 per byte, which rounds up to 128, or 0x80.
  EXPECT_EQ(text(d->rText), "0x80");
  XmTextFieldSetString(d->hueText, const_cast<char*>("1.5"));  // out of range: nothing
  EXPECT_EQ(calls.changed, 1);
}

TEST_F(ChooserTest, RampDragCallsChangingPerMotionAndChangedOnce) {
  auto event = [](int type, int x) {
    XEvent e = {};
    e.type = type;
    e.xbutton.button = Button1;
    e.xbutton.x = x;
    e.xmotion.x = x;
    return e;
  };
  XEvent press = event(ButtonPress, 60), move1 = event(MotionNotify, 40), move2 = event(MotionNotify, 30),
         release = event(ButtonRelease, 30);
  // The handler is called directly, so no pointer has to move and each event is fully handled on
  // return. The press at 60 adds nothing to the changing count; the two motions give 2 and the
  // release gives the single changed call.
  d->valueRamp.handleInput(&press);
  d->valueRamp.handleInput(&move1);
  d->valueRamp.handleInput(&move2);
  d->valueRamp.handleInput(&release);
  EXPECT_EQ(calls.changing, 2);
  EXPECT_EQ(calls.changed, 1);
  EXPECT_LT(d->hexagon.value, 0.5f);
  // The ramp and the hexagon each hold a value, and a drag on the ramp has to keep them equal.
  EXPECT_FLOAT_EQ(d->hexagon.value, d->valueRamp.value);
}

TEST_F(ChooserTest, SwatchArrowsAndTheWindowManagersClose) {
  d->setColor(0x102030);
  // Restoring reports one change, whereas setColor before it and storeCurrentColor below report
  // none, so the count stays at 1.
  d->restoreStoredColor();  // white, stored at construction
  EXPECT_EQ(d->color(), 0xFFFFFFu);
  EXPECT_EQ(calls.changed, 1);
  d->setColor(0x0000FF);
  d->storeCurrentColor();
  EXPECT_EQ(calls.changed, 1);
  d->cancelCallback = [](VgwColorChooserDialog2*, void* c) { ++static_cast<Calls*>(c)->cancelled; };
  // The message below needs the shell's window, so wait until the dialog's shell is really on the
  // screen.
  ASSERT_TRUE(pvtest::pumpUntil([this] { return pvtest::isViewable(XtParent(d->dialog)); }));
  pvtest::drain();
  // The protocol callback the close handler installed, as the window manager would call it.
  Widget shell = XtParent(d->dialog);
  XClientMessageEvent m = {};
  m.type = ClientMessage;
  m.display = XtDisplay(shell);
  m.window = XtWindow(shell);
  m.message_type = XmInternAtom(m.display, const_cast<char*>("WM_PROTOCOLS"), False);
  m.format = 32;
  // A WM_PROTOCOLS message names the protocol in its first long; this atom is what selects the
  // close callback.
  m.data.l[0] = long(XmInternAtom(m.display, const_cast<char*>("WM_DELETE_WINDOW"), False));
  XEvent e;
  e.xclient = m;
  XtDispatchEvent(&e);
  EXPECT_EQ(calls.cancelled, 1);
}

}  // namespace

TEST(ChooserLifetime, ParentDestroyedFirstLeavesNothingToDestroyAgain) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok());
  Widget parent =
      XtVaCreatePopupShell("chooserParent", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell, nullptr);
  auto d = std::make_unique<VgwColorChooserDialog2>();
  d->create(parent, "colorChooser");
  ASSERT_TRUE(d->isCreated());
  // The dialog's widgets go down with their parent while the C++ object lives on, so the object
  // has to notice the destruction and forget them.
  XtDestroyWidget(parent);
  pvtest::drain();
  EXPECT_FALSE(d->isCreated());
  d.reset();  // must not touch the destroyed widgets
}
