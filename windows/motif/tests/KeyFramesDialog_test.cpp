// The "Key Frames" dialog on a private display: its buttons edit the
// project's array in place and keep the list equal to it; "Go To" hands one
// frame to the client; the window state survives capture and restore.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/KeyFramesDialog.h"

#include <Xm/List.h>

#include <string>
#include <vector>

#include "windows/motif/tests/DialogProbe.h"

namespace {

// Presses the buttons of KeyFramesDialog and compares the frame array, which the test owns, with
// the texts in the list widget. A test fills the array first and then calls build(), which hands
// array and client to the dialog, creates it and waits until it is on screen. The client supplies
// the frame that "Add" inserts and records the frames that "Go To" asks for.
struct RecordingClient : KeyFramesDialog::Client {
  int currentFrame() override { return current; }
  void goToFrame(int frame) override { goneTo.push_back(frame); }
  int current = 1;
  std::vector<int> goneTo;
};

std::vector<int> framesOf(const VtDArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// Appends in the given order and keeps repeats, so a test can start from an unsorted array.
VtDArray<int> arrayOf(std::vector<int> v) {
  VtDArray<int> a;
  for (int x : v) a.append(x);
  return a;
}

}  // namespace

class KeyFramesDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  // The timer belongs to the Xt application and not to the fixture, so it is removed before the
  // fixture goes.
  void TearDown() override { XtRemoveTimeOut(dog); }
  // Kept out of SetUp because tests first fill the array, restore a window state or call refresh()
  // on a dialog without widgets.
  void build() {
    d.setKeyFrames(&frames);
    d.setClient(&client);
    d.PVDialogBase::create(d, window.form, "keyFramesDlg", VwArgList());
    list = pvtest::child(d.dialogWidget(), "keyList");
    ASSERT_NE(list, nullptr);
    // The first lookup finds the list's container by name; from here on the member points at the
    // list widget inside it.
    list = XtNameToWidget(list, "*scrolledList");
    ASSERT_NE(list, nullptr);
    d.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.shell()); });
    pvtest::drain();
  }
  // The widget names only number the buttons, so the label tells which is which.
  Widget button(const char* label) {
    for (int i = 0; i < 3; ++i) {
      Widget b = pvtest::child(d.dialogWidget(), ("button" + std::to_string(i)).c_str());
      if (b && pvtest::xmStringResource(b, XmNlabelString) == label) return b;
    }
    ADD_FAILURE() << "no button " << label;
    return nullptr;
  }
  bool sensitive(const char* label) { return XtIsSensitive(button(label)); }
  std::vector<std::string> items() {
    XmStringTable t = nullptr;
    int n = 0;
    // Motif returns the list's own item table here, not a copy, so nothing is freed.
    XtVaGetValues(list, XmNitems, &t, XmNitemCount, &n, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(VwXmStringText(t[i]));
    return out;
  }
  // Selects exactly these list positions, as the user's clicks do.
  void select(std::vector<int> positions) {
    XmListDeselectAllItems(list);
    // Motif's extended policy replaces the selection on each select call;
    // multiple selection adds, as Control-clicks do.
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    // Positions count from 1. False keeps Motif from running callbacks for each position; the
    // single call below reports the finished selection.
    for (int p : positions) XmListSelectPos(list, p, False);
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    // Only the reason is filled in. The item fields stay zero, so the selection can be learned
    // only from the list widget itself.
    XmListCallbackStruct cbs = {};
    cbs.reason = XmCR_EXTENDED_SELECT;
    XtCallCallbacks(list, XmNextendedSelectionCallback, &cbs);
  }
  pvtest::TestWindow window{400, 300};
  XtIntervalId dog = 0;
  KeyFramesDialog d;
  RecordingClient client;
  VtDArray<int> frames;
  Widget list = nullptr;
};

TEST_F(KeyFramesDialogGui, AddKeepsTheArrayAndTheListSortedWithoutRepeats) {
  frames = arrayOf({10, 20});
  build();
  EXPECT_STREQ(d.title(), "Key Frames");
  EXPECT_STREQ(XtName(d.dialogWidget()), "keyFramesDlg");
  unsigned char policy = 0;
  int visible = 0;
  XtVaGetValues(list, XmNselectionPolicy, &policy, XmNvisibleItemCount, &visible, nullptr);
  EXPECT_EQ(policy, XmEXTENDED_SELECT);
  EXPECT_EQ(visible, 10);
  EXPECT_EQ(items(), (std::vector<std::string>{"10", "20"}));
  pvtest::saveShot(d, "KeyFramesDialog");

  client.current = 15;
  pvtest::press(button("Add"));
  EXPECT_EQ(framesOf(frames), (std::vector<int>{10, 15, 20}));
  EXPECT_EQ(items(), (std::vector<std::string>{"10", "15", "20"}));
  // The current frame is still 15, which the array already holds, so nothing may change.
  pvtest::press(button("Add"));
  EXPECT_EQ(framesOf(frames), (std::vector<int>{10, 15, 20}));
  EXPECT_EQ(items(), (std::vector<std::string>{"10", "15", "20"}));
  // 1234 must come last by number; sorted as text it would stand before "15".
  client.current = 1234;
  pvtest::press(button("Add"));
  EXPECT_EQ(items(), (std::vector<std::string>{"10", "15", "20", "1234"}));
}

TEST_F(KeyFramesDialogGui, RemoveTakesTheSelectedFramesOut) {
  frames = arrayOf({10, 15, 20});
  build();
  EXPECT_FALSE(sensitive("Remove"));
  // Positions 1 and 3 are frames 10 and 20, so 15 is left. Taking out two at once also checks that
  // the first removal does not shift the second.
  select({1, 3});
  EXPECT_TRUE(sensitive("Remove"));
  pvtest::press(button("Remove"));
  EXPECT_EQ(framesOf(frames), std::vector<int>{15});
  EXPECT_EQ(items(), std::vector<std::string>{"15"});
  // The selected rows are gone, so the button must go insensitive without a new click.
  EXPECT_FALSE(sensitive("Remove"));
  select({1});
  pvtest::press(button("Remove"));
  EXPECT_EQ(frames.count(), 0);
  // The emptied array has no storage left, and the next "Add" has to start from that.
  EXPECT_EQ(frames.items(), nullptr);
  EXPECT_TRUE(items().empty());
  // The first frame of an empty array.
  client.current = 7;
  pvtest::press(button("Add"));
  EXPECT_EQ(framesOf(frames), std::vector<int>{7});
  EXPECT_EQ(items(), std::vector<std::string>{"7"});
}

TEST_F(KeyFramesDialogGui, GoToNeedsExactlyOneSelected) {
  frames = arrayOf({10, 15, 20});
  build();
  EXPECT_TRUE(sensitive("Add"));
  EXPECT_FALSE(sensitive("Go To"));
  select({1, 2});
  EXPECT_FALSE(sensitive("Go To"));
  // Position 2 is frame 15, the one the client must receive.
  select({2});
  EXPECT_TRUE(sensitive("Go To"));
  pvtest::press(button("Go To"));
  EXPECT_EQ(client.goneTo, std::vector<int>{15});
}

TEST_F(KeyFramesDialogGui, RefreshShowsAReplacedArraySortedOnce) {
  d.refresh();  // no widgets yet: nothing happens
  // A hand-edited project may hold any order and repeats.
  frames = arrayOf({20, 10, 10});
  build();
  // The dialog tidies the caller's array in place, not just the list: {20, 10, 10} has become {10,
  // 20}.
  EXPECT_EQ(framesOf(frames), (std::vector<int>{10, 20}));
  EXPECT_EQ(items(), (std::vector<std::string>{"10", "20"}));
  // The array object keeps its address and only its contents change, so the dialog needs refresh()
  // but no new pointer.
  frames = arrayOf({30, 5});
  d.refresh();
  EXPECT_EQ(items(), (std::vector<std::string>{"5", "30"}));
  client.current = 6;
  pvtest::press(button("Add"));
  // 6 lands between 5 and 30, which shows that refresh() sorted the array as well as the rows.
  EXPECT_EQ(framesOf(frames), (std::vector<int>{5, 6, 30}));
  VtDArray<int> other = arrayOf({3});
  // Handing over another array updates the visible list without a call to refresh().
  d.setKeyFrames(&other);
  EXPECT_EQ(items(), std::vector<std::string>{"3"});
}

TEST_F(KeyFramesDialogGui, WindowStateComesBackAfterCaptureAndRestore) {
  WindowState state;
  state.isOpen = true;
  state.x = 40;
  state.y = 30;
  state.width = 260;
  state.height = 320;
  // Restored before any widget exists, so the dialog has to keep the state and apply it when
  // build() creates and shows the window.
  d.restore(state);
  build();
  const WindowState back = d.capture();
  ASSERT_FALSE(back.isOpen.isNull());
  EXPECT_TRUE(back.isOpen.value());
  EXPECT_EQ(back.width.value(), 260);
  EXPECT_EQ(back.height.value(), 320);
  EXPECT_EQ(back.x.value(), 40);
  EXPECT_EQ(back.y.value(), 30);
  d.hide();
  pvtest::drain();
  EXPECT_FALSE(d.capture().isOpen.value());
}
