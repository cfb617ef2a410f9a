// The "Markers" dialog on a private display: the list merged and named,
// the selection kept in step with the controller, and the weight and local
// fields committing only for a single selected marker.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/MotifMarkerDialog.h"

#include <Xm/MessageB.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/XtTestApp.h"
#include "widgets/VwTextField.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/tests/DialogProbe.h"
#include "windows/tests/MarkerTestClient.h"

namespace {

using pvtest::text;

class MarkerDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // Ids come from two sources: 1 to 4 from the highest id, and 3 and 7 from the positioned
    // markers. Merged they give 1, 2, 3, 4, 7, with 3 listed once. Markers 2 and 4 get no entry
    // below, so their rows have no name.
    client.highestGlobId = 4;
    client.positioned = {3, 7};
    client.markers[1] = {"LShoulder", 1.0f, VtPoint(0.5f, 0, 0)};
    client.markers[3] = {"LKnee", 0.5f, VtPoint(1, 2, 3)};
    // A null point: this marker has a weight but no local position.
    client.markers[7] = {"RHeel", 2.0f, VtNullable<VtPoint>()};
    dialog.setClient(&client);
  }
  void TearDown() override { pvtest::drain(); }
  // Kept out of SetUp() because some tests act on the dialog before it has widgets, or before it
  // is shown.
  void build() {
    dialog.create(dialog, pvtest::XtTestApp::get().shell, "markerDlg", VwArgList());
    dialog.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(dialog.shell()); });
    pvtest::drain();
  }
  MotifMarkerDialog::LocalData& data() { return *dialog.localData(); }
  std::vector<std::string> listTexts() {
    std::vector<std::string> out;
    for (const VtStr& s : data().list.items()) out.push_back(s.chars());
    return out;
  }
  Widget button(int i) { return data().list.buttons.entries[size_t(i)]->widget; }
  // Setting the text alone commits nothing; calling the activate callback does, as the Return key
  // would. Tests use VwSetTextFieldString() by itself to prepare a field without sending it.
  void enter(Widget field, const char* value) {
    VwSetTextFieldString(field, value);
    XtCallCallbacks(field, XmNactivateCallback, nullptr);
  }
  // The message of the error box a failed entry shows, lines joined.
  std::string errorOf(Widget field, const char* value) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    // The answer is set up before the entry so that it is waiting when the box comes up. The
    // message is filled in from the box, which is what the loop below waits for.
    pvtest::answerBox(dialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    enter(field, value);
    pvtest::pumpUntil([&]() { return !message.empty(); });
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }

  // Declared before the dialog, which holds a pointer to it, and so destroyed after it.
  pvtest::RecordingMarkerClient client;
  MotifMarkerDialog dialog;
};

TEST_F(MarkerDialogGui, ListsEveryMarkerOnceWithItsName) {
  dialog.rebuild();  // before the widgets: nothing
  dialog.update();
  EXPECT_FALSE(dialog.isCreated());
  build();
  EXPECT_TRUE(dialog.isCreated());
  EXPECT_STREQ(XtName(XtParent(data().weightField.form)), "attributeForm");
  EXPECT_STREQ(XtName(data().weightField.form), "weightForm");
  EXPECT_STREQ(XtName(data().localFields.form), "localForm");
  EXPECT_STREQ(XtName(data().list.outerForm), "list");
  // The id is right-aligned in five columns and followed by two spaces. A name in parentheses is
  // padded to 50 characters: "(LShoulder)" has 11 and takes 39 spaces, "(LKnee)" has 7 and takes
  // 43. A row without a name ends after the two spaces.
  const std::vector<std::string> expected{
      "    1  " + std::string("(LShoulder)") + std::string(39, ' '), "    2  ",
      "    3  " + std::string("(LKnee)") + std::string(43, ' '), "    4  ",
      "    7  " + std::string("(RHeel)") + std::string(43, ' ')};
  EXPECT_EQ(expected, listTexts());
}

TEST_F(MarkerDialogGui, TheControllersSelectionIsShownAndMissingMarkersReported) {
  build();
  // Marker 9 has no row. It is reported on stderr and skipped, while 3 and 7 are still selected.
  client.selected = {3, 9, 7};
  ::testing::internal::CaptureStderr();
  dialog.update();
  EXPECT_EQ("Marker 9 is not in the list.\n", ::testing::internal::GetCapturedStderr());
  const VtDArray<int> selected = data().selectedMarkers();
  EXPECT_EQ((std::vector<int>(selected.begin(), selected.end())), (std::vector<int>{3, 7}));
  // Two markers share no single weight or position to show, so the fields are blank. "Remove"
  // works on several, "Select Body" needs exactly one.
  EXPECT_EQ("", text(data().weightField.textField));
  EXPECT_FALSE(data().localFields.hasText());
  EXPECT_TRUE(XtIsSensitive(button(0)));   // "Remove"
  EXPECT_FALSE(XtIsSensitive(button(1)));  // "Select Body"
  pvtest::press(button(0));
  EXPECT_EQ((std::vector<std::string>{"removeMarkers 3 7"}), client.log);

  client.selected = {3};
  dialog.update();
  // Weights show two decimals and coordinates three: 0.5 reads "0.50" and 2 reads "2.000".
  EXPECT_EQ("0.50", text(data().weightField.textField));
  EXPECT_EQ("2.000", text(data().localFields.yText));
  pvtest::drain();
  pvtest::saveShot(dialog, "marker_dialog");
  EXPECT_TRUE(XtIsSensitive(button(1)));
  pvtest::press(button(1));
  // Only the last entry is compared, as the log still holds the removal from above.
  EXPECT_EQ("selectBodyOfMarker 3", client.log.back());
}

TEST_F(MarkerDialogGui, UserSelectionGoesToTheControllerInListOrder) {
  build();
  // The list's keys are marker ids cast to pointers. They are given as 7, 2 and reach the client
  // as 2, 7, the order of the rows.
  data().list.selectKeys(VtDArray<void*>{reinterpret_cast<void*>(7), reinterpret_cast<void*>(2)}, true);
  EXPECT_EQ((std::vector<std::string>{"selectMarkers 2 7"}), client.log);
}

TEST_F(MarkerDialogGui, WeightAndLocalCommitOnlyForOneMarker) {
  build();
  client.selected = {3};
  dialog.update();
  Widget weight = data().weightField.textField;
  enter(weight, "  ");  // emptied: the stored weight again, nothing sent
  EXPECT_EQ("0.50", text(weight));
  enter(weight, "1.25");
  EXPECT_EQ((std::vector<std::string>{"setMarkerWeight 3 1.250000"}), client.log);

  client.log.clear();
  // Both fields are emptied without being activated. Activating X then reads all three, stops at
  // Y, the first empty one, and sends nothing.
  VwSetTextFieldString(data().localFields.yText, "");
  VwSetTextFieldString(data().localFields.zText, "");
  EXPECT_EQ("No value entered for Y Local.", errorOf(data().localFields.xText, "4"));
  EXPECT_TRUE(client.log.empty());
  VwSetTextFieldString(data().localFields.yText, "5");
  VwSetTextFieldString(data().localFields.zText, "-6");
  // One activation sends the whole point, so Y and Z need no entry of their own.
  enter(data().localFields.xText, "4");
  EXPECT_EQ((std::vector<std::string>{"setMarkerLocal 3 4.000000 5.000000 -6.000000"}), client.log);

  // Several selected: an entry only resets the fields.
  client.log.clear();
  // These markers have different weights, 1.0 and 0.5, so the weight field is blank before the
  // entry and must be blank again after it.
  client.selected = {1, 3};
  dialog.update();
  enter(weight, "9");
  enter(data().localFields.xText, "1");
  EXPECT_EQ("", text(weight));
  EXPECT_TRUE(client.log.empty());
}

TEST_F(MarkerDialogGui, DetailsRefreshOnlyOnceShown) {
  // Created but not shown, unlike build(). update() fills the fields even so, which is why 2.00 is
  // there to go stale when the client's weight changes to 3.
  dialog.create(dialog, pvtest::XtTestApp::get().shell, "markerDlg", VwArgList());
  client.selected = {7};
  dialog.update();
  client.markers[7].weight = 3.0f;
  dialog.refreshDetails();  // never shown yet
  EXPECT_EQ("2.00", text(data().weightField.textField));
  dialog.show();
  dialog.refreshDetails();
  EXPECT_EQ("3.00", text(data().weightField.textField));
}

// The main window deletes its dialogs with their widgets still up and a
// field holding the focus: nothing reaches the client (run under ASan).
TEST_F(MarkerDialogGui, DeletedWithItsWidgetsShown) {
  // A dialog of its own on the heap, so that reset() destroys it at a chosen moment while the
  // client lives on to record any call.
  auto shown = std::make_unique<MotifMarkerDialog>();
  shown->setClient(&client);
  shown->create(*shown, pvtest::XtTestApp::get().shell, "markerDlg", VwArgList());
  shown->show();
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return pvtest::isViewable(shown->shell()); }));
  client.selected = {3};
  shown->update();
  // Gives the weight field the focus, so that destroying it can set off focus handling.
  XmProcessTraversal(shown->localData()->weightField.textField, XmTRAVERSE_CURRENT);
  pvtest::drain();
  // Cleared just before the deletion: whatever is logged afterwards comes from the destructor or
  // from events still queued, which the last drain() delivers.
  client.log.clear();
  shown.reset();
  pvtest::drain();
  EXPECT_TRUE(client.log.empty());
}

}  // namespace
