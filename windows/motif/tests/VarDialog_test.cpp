// The "System Variables" dialog on a private display: row texts, the two
// filters, refreshes in place and rebuilds, "Zero", typed values and the
// trace lines.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/VarDialog.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/XtTestApp.h"
#include "widgets/VwTextField.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

using pvtest::text;

// An empty VtNullable makes a variable without a value, which the dialog shows as blank.
VarInfo var(int id, const char* name, VtNullable<float> value) {
  VarInfo v;
  v.id = id;
  v.name = name;
  v.value = value;
  return v;
}

// A frame of system variables; filter 2 lists the selected body's ids.
struct RecordingVarClient : VarDialog::Client {
  // Filter 2 keeps the rows whose id is a key of bodyIds. The bool stored with the id is not
  // looked at. Any other filter returns the whole table in order.
  VtDArray<VarInfo> variables(int filter) override {
    VtDArray<VarInfo> out;
    for (const VarInfo& v : table)
      if (filter != 2 || bodyIds.count(v.id)) out.append(v);
    return out;
  }
  // Writes the values into the table as well as the log, so a later refresh shows what was stored.
  // std::to_string prints six decimals, hence "7.250000" in the expected lines.
  void setValues(const VtArray<VarValue>& values) override {
    std::string line = "setValues";
    for (const VarValue& v : values) {
      line += " " + std::to_string(v.id) + "=" + std::to_string(v.value);
      for (VarInfo& row : table)
        if (row.id == v.id) row.value = v.value;
    }
    log.push_back(line);
  }
  void analyzeFrame() override { log.push_back("analyzeFrame"); }

  std::vector<VarInfo> table;
  std::map<int, bool> bodyIds;
  std::vector<std::string> log;
};

// The client is a table in memory that tests edit directly. An edit reaches the list only when the
// dialog asks for the variables again.
class VarDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    const char* names[] = {"root_tx", "root_ty", "root_tz", "lknee_rx", "rknee_rx", "neck_rz"};
    // Ids start at 1, so table[i] has id i + 1. The values rise by 0.25: id 2 holds 0.25 and id 3
    // holds 0.5. Id 6 loses its value on the next line to cover the empty case.
    for (int i = 0; i < 6; ++i) client.table.push_back(var(i + 1, names[i], 0.25f * float(i)));
    client.table[5].value.setNull();
    dialog.setClient(&client);
  }
  // With show false the widgets are created but the dialog stays hidden. Otherwise it waits until
  // the shell is viewable, so that tests start with a settled list.
  void build(bool show = true) {
    dialog.create(dialog, pvtest::XtTestApp::get().shell, "varDlg", VwArgList());
    if (!show) return;
    dialog.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(dialog.shell()); });
    pvtest::drain();
  }
  VarDialog::LocalData& data() { return *dialog.localData(); }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const VtStr& s : data().list.items()) out.push_back(s.chars());
    return out;
  }
  // List positions start at 1, as in Motif, while rows() and the client's table count from 0. Each
  // key is the variable's id stored in a pointer.
  std::vector<int> ids() {
    std::vector<int> out;
    VwKeyedList* k = data().list.keyedList();
    for (int p = 1; p <= k->count(); ++p) out.push_back(int(k->keyAt(p)));
    return out;
  }
  // Ids are turned into keys the same way the dialog stores them, as integers in pointers. With
  // notify set, the selection handler runs and fills the value field.
  void select(std::vector<int> which, bool notify = true) {
    VtDArray<void*> keys;
    for (int id : which) keys.append(reinterpret_cast<void*>(intptr_t(id)));
    data().list.selectKeys(keys, notify);
  }
  void pickFilter(const char* buttonName) {
    Widget b = pvtest::child(dialog.dialogWidget(), buttonName);
    // Running the callback directly does not change which entry the option menu shows, so the
    // history is set first, as a real choice would do.
    XtVaSetValues(data().filterMenu.optionMenu, XmNmenuHistory, b, nullptr);
    XtCallCallbacks(b, XmNactivateCallback, nullptr);
  }
  // Enter in the value field, with the trace it writes.
  std::string enterValue(const char* value) {
    VwSetTextFieldString(data().valueField.textField, value);
    ::testing::internal::CaptureStderr();
    XtCallCallbacks(data().valueField.textField, XmNactivateCallback, nullptr);
    return ::testing::internal::GetCapturedStderr();
  }

  // Declared before the dialog, which keeps a pointer to it, so it is destroyed after the dialog.
  RecordingVarClient client;
  VarDialog dialog;
};

// The 7 letters of the name and 53 blanks make 60 columns, followed by the value in 8 columns with
// three decimals. A missing value is 8 blanks. Longer texts are not cut: -1234.568 takes 9
// columns, and a name of 64 characters pushes the value to the right.
TEST(VarDialogItemText, NamePaddedToSixtyThenTheValue) {
  struct Case {
    VarInfo info;
    std::string expected;
  } cases[] = {
      {var(1, "lknee_x", 1.5f), "lknee_x" + std::string(53, ' ') + "   1.500"},
      {var(2, "lknee_x", VtNullable<float>()), "lknee_x" + std::string(53, ' ') + std::string(8, ' ')},
      {var(3, "lknee_x", -1234.5678f), "lknee_x" + std::string(53, ' ') + "-1234.568"},
      {var(4, std::string(64, 'n').c_str(), 0.0f), std::string(64, 'n') + "   0.000"},  // not cut
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, VarDialog::LocalData::itemText(c.info).chars());
}

TEST_F(VarDialogGui, ShowingRefreshesAndTheFilterRebuilds) {
  build();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), ids());
  EXPECT_EQ(VarDialog::LocalData::itemText(client.table[1]).chars(), rows()[1]);
  EXPECT_STREQ(XtName(data().list.outerForm), "list");
  EXPECT_STREQ(XtName(data().valueField.form), "valueForm");
  EXPECT_NE(nullptr, pvtest::child(dialog.dialogWidget(), "topForm.analyzeBtn"));
  EXPECT_EQ("Show All", pvtest::shown(dialog.dialogWidget(), "filterOption"));
  EXPECT_FALSE(data().valueField.applyOnFocusLoss);  // only Enter commits

  select({2});
  EXPECT_EQ("0.250", text(data().valueField.textField));
  select({6});  // no value
  EXPECT_EQ("", text(data().valueField.textField));
  select({4, 5});
  pvtest::drain();
  pvtest::saveShot(dialog, "var_dialog");

  // A variable is selected before the filter empties the list, to show that the value field does
  // not keep the value of a row that is gone.
  select({3});
  pickFilter("selectedBodyBtn");  // no body selected
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ("", text(data().valueField.textField));
  client.bodyIds = {{4, true}, {5, true}};
  // The same entry is picked a second time. It has to ask the client again, because the body
  // selection changed in between.
  pickFilter("selectedBodyBtn");
  EXPECT_EQ((std::vector<int>{4, 5}), ids());

  pvtest::press(pvtest::child(dialog.dialogWidget(), "analyzeBtn"));
  EXPECT_EQ((std::vector<std::string>{"analyzeFrame"}), client.log);
}

TEST_F(VarDialogGui, RefreshReplacesInPlaceOnlyForTheSameIds) {
  // 60 rows make the list longer than its window, so that there is a scroll position to lose.
  for (int i = 7; i <= 60; ++i) client.table.push_back(var(i, "extra", float(i)));
  build();
  select({40});
  XmListSetPos(data().list.widget(), 30);
  // table[39] is id 40, the selected row, so the refresh has to renew both the row and the value
  // field.
  client.table[39].value = 9.5f;
  dialog.refreshIfShown();
  EXPECT_EQ(30, data().list.keyedList()->topItemPosition());  // scroll position kept
  EXPECT_EQ("9.500", text(data().valueField.textField));
  EXPECT_EQ(VarDialog::LocalData::itemText(client.table[39]).chars(), rows()[39]);

  // The same count with other ids: rebuilt, no stale rows, selection kept.
  client.table[0].id = 100;
  // Only the id and name of the first row change and the count stays at 60, so comparing counts
  // would miss it. The ids themselves have to be compared.
  client.table[0].name = "other";
  dialog.refreshIfShown();
  EXPECT_EQ(100, ids()[0]);
  EXPECT_EQ(VarDialog::LocalData::itemText(client.table[0]).chars(), rows()[0]);
  EXPECT_EQ("9.500", text(data().valueField.textField));

  // A different count rebuilds too; a selected id that is gone clears.
  client.table.erase(client.table.begin() + 39);
  dialog.refreshIfShown();
  EXPECT_EQ(59, int(ids().size()));
  EXPECT_EQ(0, data().list.selectedItemCount());
  EXPECT_EQ("", text(data().valueField.textField));
}

TEST_F(VarDialogGui, ZeroStoresTheSelectedInListOrder) {
  build();
  // Selected as 5, 2, 4, yet traced and stored as 2, 4, 5: the order comes from the list and not
  // from the selection.
  select({5, 2, 4});
  ::testing::internal::CaptureStderr();
  pvtest::press(data().list.buttons.entries[0]->widget);
  EXPECT_EQ("_updateItem: var_id=2\n_updateItem: var_id=4\n_updateItem: var_id=5\n",
            ::testing::internal::GetCapturedStderr());
  // One call carries all three values, so the client is told once per click and not once per
  // variable.
  EXPECT_EQ((std::vector<std::string>{"setValues 2=0.000000 4=0.000000 5=0.000000"}), client.log);
  // Row indexes 1, 3 and 4 are ids 2, 4 and 5, and column 60 is where the value starts. Id 3 was
  // not selected and keeps its 0.5.
  for (int row : {1, 3, 4}) EXPECT_EQ("   0.000", rows()[size_t(row)].substr(60)) << row;
  EXPECT_EQ("   0.500", rows()[2].substr(60));
}

TEST_F(VarDialogGui, TypedValuesNeedOneSelectedVariable) {
  build();
  select({2, 3});
  // With two variables selected, the trace ends after its first line and no value reaches the
  // client.
  EXPECT_EQ("_updateValue:\n", enterValue("7"));
  EXPECT_TRUE(client.log.empty());

  select({3});
  EXPECT_EQ("_updateValue:\n_updateValue: selected_var_id=3\n_updateItem: var_id=3\n", enterValue("7.25"));
  EXPECT_EQ((std::vector<std::string>{"setValues 3=7.250000"}), client.log);
  // The field shows the stored value in the list's format, so the typed 7.25 becomes 7.250.
  EXPECT_EQ("7.250", text(data().valueField.textField));

  std::string message;
  // Set up before the bad value is entered, so that the error box finds its answer when it
  // appears. message is filled at that point, which is what the loop below waits for.
  pvtest::answerBox(dialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  enterValue("seven");
  pvtest::pumpUntil([&]() { return !message.empty(); });
  EXPECT_NE(std::string::npos, message.find("Value")) << message;
  // The single entry is the earlier 7.25, so "seven" was not stored.
  EXPECT_EQ(1u, client.log.size());
}

TEST_F(VarDialogGui, NothingWhileHidden) {
  build(false);
  // Neither call fills the list while the dialog is hidden. Showing it does, so a client may call
  // them at any time.
  dialog.rebuildIfShown();
  dialog.refreshIfShown();
  EXPECT_TRUE(ids().empty());
  dialog.show();
  EXPECT_EQ(6u, ids().size());
  dialog.hide();
  // The table now has five rows, but the hidden list keeps its six until the dialog is shown
  // again.
  client.table.pop_back();
  dialog.rebuildIfShown();
  dialog.refreshIfShown();
  EXPECT_EQ(6u, ids().size());
}

// Deleted with its widgets up and the value field holding the focus:
// nothing reaches the client (run under ASan).
TEST_F(VarDialogGui, DeletedWithItsWidgetsShown) {
  auto shown = std::make_unique<VarDialog>();
  shown->setClient(&client);
  shown->create(*shown, pvtest::XtTestApp::get().shell, "varDlg", VwArgList());
  shown->show();
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return pvtest::isViewable(shown->shell()); }));
  // Gives the field the focus, so that destroying it also means losing the focus, the moment at
  // which a field could try to commit its text.
  XmProcessTraversal(shown->localData()->valueField.textField, XmTRAVERSE_CURRENT);
  pvtest::drain();
  // Deletes the dialog in the middle of the test. The drain after it handles the events its
  // widgets left behind, and a handler still holding the old dialog would show up there.
  shown.reset();
  pvtest::drain();
  EXPECT_TRUE(client.log.empty());
}

}  // namespace
