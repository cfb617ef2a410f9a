// The file-selection dialog on a fixture folder: lists, "..", hidden names,
// the Filter and Selection fields with their questions, New Directory, the
// history and multiple selection.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwFSDialog.h"

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "GuiProbe.h"
#include "testsupport/Nobody.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtPath.h"

namespace {

// Copies the texts into plain strings in list order, so a test compares a snapshot that a later
// refresh of the list cannot change.
std::vector<std::string> itemsOf(VwList& l) {
  std::vector<std::string> out;
  VtArray<VtStr> items = l.items();
  for (int i = 0; i < items.count(); ++i) out.push_back(items[i].chars());
  return out;
}

std::string fieldText(Widget w) {
  char* s = XmTextFieldGetString(w);
  // Motif hands out an allocated copy of the text, which the caller owns: it is copied into the
  // string before XtFree gives it back.
  std::string t = s;
  XtFree(s);
  return t;
}

// Setting the text does not run the activate callback. A test that means "typed and Enter pressed"
// has to call XmNactivateCallback itself afterwards.
void setField(Widget w, const std::string& t) { XmTextFieldSetString(w, const_cast<char*>(t.c_str())); }

}  // namespace

// A test gets a fresh folder with two ordinary files, a settings file and one subfolder. The
// dialog is not made in SetUp but by open(), so that a test can first add files or build a dialog
// of its own. One stored in d is hidden and deleted by TearDown, while the window it was created
// on still exists.
class VwFSDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dir.write("a.pvp", "a");
    dir.write("b.txt", "b");
    dir.write(".zentu_dir_config", "Zentu Studios Directory Configuration File\nv1.00\nHIDDEN_FILES {\n}\n");
    mkdir(dir.file("sub").c_str(), 0755);
    // The trailing slash matters: tests append names directly to root and compare it with
    // directory(), which ends in a slash too.
    root = dir.path() + "/";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override {
    // Null in tests that build no dialog through d, such as the locked-folder one, whose dialog is
    // a local variable.
    if (d) {
      d->hide();
      delete d;
    }
    XtRemoveTimeOut(dog);
  }
  VwFSDialog& open(bool multiple = false) {
    // The counter gives every dialog opened here its own context name, "fsTest1", "fsTest2" and so
    // on. The history is looked up by context, so folders recorded by one test do not turn up in
    // the next. The counter is static because gtest builds a new fixture object for each test.
    d = new VwFSDialog(VtStr(("fsTest" + std::to_string(++contexts)).c_str()));
    d->multipleSelection = multiple;
    // Mode, folder and pattern are set before create(), so the first listing already uses them.
    d->setDirectory(root.c_str(), false);
    d->setFileName("*.pvp|*.txt");
    d->create(window.form, "fileDialog");
    d->show();
    // Tests use the windows and row bounds of the dialog straight after open(), so it returns
    // after waiting for the dialog to be viewable.
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d->dialogWidget()); });
    return *d;
  }
  pvtest::TempDir dir;
  std::string root;
  pvtest::TestWindow window{300, 200};
  VwFSDialog* d = nullptr;
  XtIntervalId dog = 0;
  static int contexts;
};
int VwFSDialogGui::contexts = 0;

TEST_F(VwFSDialogGui, ListsTheFixtureFolder) {
  VwFSDialog& f = open();
  EXPECT_EQ(itemsOf(f.fileList), (std::vector<std::string>{"a.pvp", "b.txt"}));
  // The pattern applies to files alone: "sub" is listed though it matches neither "*.pvp" nor
  // "*.txt".
  EXPECT_EQ(itemsOf(f.dirList), (std::vector<std::string>{"..", "sub"}));
  EXPECT_EQ(fieldText(f.filterText), root + "*.pvp|*.txt");
  // Pending expose events are handled first, or the picture could show a half-drawn dialog.
  pvtest::drain();
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(f.dialogWidget()), XtWindow(f.shell()), "file_dialog"));
}

TEST_F(VwFSDialogGui, ParentEntries) {
  VwFSDialog& f = open();
  mkdir(dir.file("sub/deeper").c_str(), 0755);
  f.changeDirectory((root + "sub/deeper/").c_str());
  f.dirList.keyedList()->selectPosition(1, false);  // ".."
  // Apart from the reason the structure is zero and names no item, so the double click has to act
  // on the row selected just before. From sub/deeper/ the ".." entry leads to sub/.
  XmListCallbackStruct cbs = {};
  cbs.reason = XmCR_DEFAULT_ACTION;
  XtCallCallbacks(f.dirList.widget(), XmNdefaultActionCallback, &cbs);
  EXPECT_STREQ(f.directory().chars(), (root + "sub/").c_str());
  f.changeDirectory("/");
  // The root folder has no parent to go to. The test for an empty list keeps [0] from reading past
  // the end.
  EXPECT_TRUE(itemsOf(f.dirList).empty() || itemsOf(f.dirList)[0] != "..");
}

TEST_F(VwFSDialogGui, HidingAndShowingHiddenNames) {
  VwFSDialog& f = open();
  f.fileList.keyedList()->selectPosition(2, true);  // b.txt
  // A hand-made right click: Xt finds the target widget from the display and window in the event,
  // so both must be filled in. The y coordinate, set below, picks the row.
  XEvent press = {};
  press.xbutton.type = ButtonPress;
  press.xbutton.button = 3;
  press.xbutton.display = XtDisplay(f.fileList.widget());
  press.xbutton.window = XtWindow(f.fileList.widget());
  // The popup's toggle, as the right click makes it.
  Position x = 0, y = 0;
  Dimension w = 0, h = 0;
  // Fails when row 2 is not visible. Otherwise y + h / 2 is the middle of the row, clear of the
  // borders to its neighbours.
  ASSERT_TRUE(XmListPosToBounds(f.fileList.widget(), 2, &x, &y, &w, &h));
  press.xbutton.y = y + Position(h / 2);
  XtDispatchEvent(&press);
  ASSERT_NE(f.fileHiddenToggle, nullptr);
  // The menu is taken down before its toggle is driven by hand, since a posted Motif menu keeps
  // the pointer grabbed.
  XtUnmanageChild(f.popupMenu);
  // The last True asks for the value-changed callback, as a real click would run it. Without it
  // only the look of the toggle changes and nothing is hidden.
  XmToggleButtonSetState(f.fileHiddenToggle, True, True);
  EXPECT_EQ(itemsOf(f.fileList), (std::vector<std::string>{"a.pvp"}));
  // The hidden name goes into the folder's settings file, indented by two blanks and in quotes.
  EXPECT_NE(pvtest::TempDir::read(dir.file(".zentu_dir_config")).find("  \"b.txt\""), std::string::npos);
  // The hidden file was the selected one, so the Selection field falls back to the bare folder.
  EXPECT_EQ(fieldText(f.selectionText), root);
  // With hidden names shown, every row gets a two-character prefix, "H " for a hidden file and two
  // blanks for the others, which keeps the names aligned.
  XmToggleButtonSetState(f.showHiddenToggle, True, True);
  EXPECT_EQ(itemsOf(f.fileList), (std::vector<std::string>{"  a.pvp", "H b.txt"}));
}

TEST_F(VwFSDialogGui, FilterField) {
  VwFSDialog& f = open();
  // The answer is arranged before the callback runs, because the question is asked and waited for
  // inside that callback.
  pvtest::answerBox(f.filterForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON);  // No
  setField(f.filterText, root + "missing/*.log");
  XtCallCallbacks(f.filterText, XmNactivateCallback, nullptr);
  // After No the two halves of the typed text part ways: the missing folder is dropped and the old
  // one kept, but the pattern "*.log" is taken over.
  EXPECT_STREQ(f.directory().chars(), root.c_str());
  EXPECT_STREQ(f.fileNamePattern.chars(), "*.log");
  EXPECT_FALSE(VtFileExists(dir.file("missing").c_str()));
  // A pattern without a folder part applies to the current folder.
  setField(f.filterText, "*.txt");
  XtCallCallbacks(f.filterText, XmNactivateCallback, nullptr);
  EXPECT_STREQ(f.directory().chars(), root.c_str());
  EXPECT_STREQ(f.fileNamePattern.chars(), "*.txt");
  EXPECT_EQ(itemsOf(f.fileList), (std::vector<std::string>{"b.txt"}));
  // Every name matches "*", those starting with a dot too; the folder's own
  // settings file is never listed, with Show Hidden neither.
  dir.write(".dot", "d");
  setField(f.filterText, "*");
  XtCallCallbacks(f.filterText, XmNactivateCallback, nullptr);
  EXPECT_EQ(itemsOf(f.fileList), (std::vector<std::string>{".dot", "a.pvp", "b.txt"}));
  XmToggleButtonSetState(f.showHiddenToggle, True, True);
  EXPECT_EQ(itemsOf(f.fileList), (std::vector<std::string>{"  .dot", "  a.pvp", "  b.txt"}));
}

// A forked child's own connection to the test display, in an application
// context of its own, which the waits of XtTestApp.h then use: the parent's
// connection, which the child shares, is never written to again.
bool connectAfresh() {
  // get() returns a reference to the one shared object, so the assignments below redirect every
  // later helper that uses it.
  pvtest::XtTestApp& t = pvtest::XtTestApp::get();
  // The name is copied while t.display is still the parent's. DisplayString reads it from memory
  // and sends nothing to the server.
  const std::string name = DisplayString(t.display);
  XtAppContext app = XtCreateApplicationContext();
  // Xt parses the arguments and may rewrite them, so argc and argv are real, writable variables
  // rather than literals.
  int argc = 1;
  static char program[] = "pvtest";
  static char* argv[] = {program, nullptr};
  Display* display = XtOpenDisplay(app, name.c_str(), "pvtest", "PvTest", nullptr, 0, &argc, argv);
  if (!display) return false;
  t.shell = XtVaAppCreateShell("pvtest", "PvTest", applicationShellWidgetClass, display, XtNwidth, 400,
                               XtNheight, 300, XmNmappedWhenManaged, True, nullptr);
  XtRealizeWidget(t.shell);
  t.app = app;
  t.display = display;
  return true;
}

// A Filter set to a folder the user may not read says so, in the read
// check's words, and keeps listing the folder it was on.
bool refusesTheLockedFolder(const std::string& root, const std::string& locked) {
  struct Case {
    std::string typed;
    const char* pattern;  // what the Filter then holds after the folder
  } cases[] = {{locked + "/", "*.pvp|*.txt"}, {locked + "/*.pvp", "*.pvp"}};
  // The function makes its own window because it also runs in a forked child, where the fixture's
  // window belongs to the parent's connection. It is declared before f and so outlives it.
  pvtest::TestWindow window{300, 200};
  VwFSDialog f(VtStr("fsTestLocked"));
  f.setDirectory(root.c_str(), false);
  f.setFileName("*.pvp|*.txt");
  f.create(window.form, "fileDialog");
  f.show();
  bool ok = pvtest::pumpUntil([&]() { return pvtest::isViewable(f.dialogWidget()); }) &&
            itemsOf(f.dirList) == std::vector<std::string>{"..", "locked", "sub"};
  for (const Case& c : cases) {
    // Fresh for each case: if no message box appears it stays empty and the case fails, instead of
    // passing on the text of the case before.
    std::string message;
    // Registered before the callback that raises the box. The handler takes the text first and
    // then presses Close, which lets the waiting callback return.
    pvtest::whenShown(f.dialogWidget(), "exceptionDialog", [&message](Widget d) {
      char* text = XmTextGetString(XtNameToWidget(d, "*text"));
      message = text;
      XtFree(text);
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
    setField(f.filterText, c.typed);
    XtCallCallbacks(f.filterText, XmNactivateCallback, nullptr);
    const std::vector<std::string> files = itemsOf(f.fileList);
    // All must hold together: the right message, the old folder, the Filter back on that folder
    // with the new pattern, and both lists still filled. Only the first file is compared, since
    // "*.pvp|*.txt" leaves two and "*.pvp" one.
    const bool held = message == "Insufficient access to read file.  Check permissions." &&
                      root == f.directory().chars() && fieldText(f.filterText) == root + c.pattern &&
                      !files.empty() && files[0] == "a.pvp" && itemsOf(f.dirList).size() == 3;
    // The details go to stderr because a forked child reports no more than its exit code; gtest
    // prints the child's stderr when the exit test fails.
    if (!held)
      std::cerr << c.typed << ": said \"" << message << "\", in " << f.directory().chars() << ", Filter "
                << fieldText(f.filterText) << ", " << files.size() << " files\n";
    ok = ok && held;
  }
  f.hide();
  return ok;
}

TEST_F(VwFSDialogGui, AFolderThatMayNotBeReadIsNotShownEmpty) {
  const std::string locked = dir.file("locked");
  // Created open so that a file can be put inside; access is taken away afterwards.
  ASSERT_EQ(0, mkdir(locked.c_str(), 0700));
  dir.write("locked/take.pvp", "x");
  if (geteuid() != 0) {
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    EXPECT_TRUE(refusesTheLockedFolder(root, locked));
    // Access is given back so that the temporary folder can be cleared away.
    ASSERT_EQ(0, chmod(locked.c_str(), 0700));
    return;
  }
  // Root reads every folder: nobody meets root's folder instead, in a
  // forked child with a connection of its own.
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
  // The child ends with 0 when the refusal was right, 1 when it was not and 2 when it could not
  // change user or connect. It leaves through _exit, so no destructor or exit handler of the
  // parent's state runs there and removes the folder the parent still uses.
  EXPECT_EXIT(
      {
        if (!pvtest::becomeNobody() || !connectAfresh()) _exit(2);
        _exit(refusesTheLockedFolder(root, locked) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(VwFSDialogGui, SelectionInAMissingFolder) {
  // The hook is a lambda without captures, so its counter must be static. It is reset here because
  // a repeated run would start from the old count.
  static int checks;
  checks = 0;
  VwFSDialog& f = open();
  f.okCheckHook = [](VwFSDialog*, void*) {
    ++checks;
    return true;
  };
  const std::string path = root + "new/f.pvp";
  setField(f.selectionText, path);
  // On No, okAllowed() refuses before it reaches the hook, so the count stays 0. On OK it creates
  // the folder first and then runs the hook once.
  pvtest::answerBox(f.selectionForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON);
  EXPECT_FALSE(f.okAllowed());
  EXPECT_EQ(checks, 0);
  pvtest::answerBox(f.selectionForm, "questionMessageBox", XmDIALOG_OK_BUTTON);
  EXPECT_TRUE(f.okAllowed());
  EXPECT_TRUE(VtIsDirectory(dir.file("new").c_str()));
  EXPECT_EQ(checks, 1);
}

TEST_F(VwFSDialogGui, NewDirectoryMessages) {
  VwFSDialog& f = open();
  XtCallCallbacks(XtNameToWidget(f.dialogWidget(), "*newDirBtn"), XmNactivateCallback, nullptr);
  ASSERT_FALSE(f.newDirDialog.isUncreated());
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"  ", "Enter a directory name."},
               {"sub", "Directory already exists."},
               {"a.pvp", "A file with that name already exists."}};
  // A refused name leaves the New Directory dialog open for another try, which is why all the
  // cases can go through the same dialog.
  for (const Case& c : cases) {
    f.newDirDialog.setValue(c.name);
    std::string message;
    pvtest::answerBox(f.newDirDialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    XtCallCallbacks(f.newDirDialog.okButton(), XmNactivateCallback, nullptr);
    // The message is filled in by the arranged answer, which may come after the callback has
    // returned.
    pvtest::pumpUntil([&]() { return !message.empty(); });
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_TRUE(f.newDirDialog.isShown());
  }
  f.newDirDialog.setValue("made");
  XtCallCallbacks(f.newDirDialog.okButton(), XmNactivateCallback, nullptr);
  EXPECT_TRUE(VtIsDirectory(dir.file("made").c_str()));
  EXPECT_FALSE(f.newDirDialog.isShown());
  // A successful creation also reads the folder again: "made" appears in its sorted place without
  // a refresh from the test.
  EXPECT_EQ(itemsOf(f.dirList), (std::vector<std::string>{"..", "made", "sub"}));
}

TEST_F(VwFSDialogGui, SeveralSelectedFilesShowMultiple) {
  VwFSDialog& f = open(true);
  const int both[] = {1, 2};
  // List positions count from 1, while paths below counts from 0, so position 2 is paths[1]. The
  // last argument asks for the callbacks that update the Selection field.
  f.fileList.keyedList()->selectPositions(both, 2, true);
  EXPECT_EQ(fieldText(f.selectionText), "<multiple>");
  Boolean editable = True;
  XtVaGetValues(f.selectionText, XmNeditable, &editable, nullptr);
  // "<multiple>" is no path, so the field may not be edited while it stands there.
  EXPECT_FALSE(editable);
  VtDArray<VtStr> paths = f.selectedPaths();
  ASSERT_EQ(paths.count(), 2);
  EXPECT_STREQ(paths[1].chars(), (root + "b.txt").c_str());
}

TEST_F(VwFSDialogGui, HistoryShowsLiveFoldersAcceptedFirst) {
  VwFSDialog& f = open();
  const std::string gone = root + "gone/";
  mkdir(gone.c_str(), 0755);
  // The folder exists while it is entered and is removed afterwards, so the entry is in the
  // history but its folder is dead when the dialog is shown again.
  VtDirHistLib::instance()->addEntry(f.context, gone.c_str());
  rmdir(gone.c_str());
  f.hide();
  f.show();
  std::vector<std::string> history = itemsOf(f.historyBox.list);
  for (const std::string& h : history) EXPECT_NE(h, gone);
  f.changeDirectory((root + "sub/").c_str());
  // Hiding an accepted dialog records its folder in the history, at the front. Setting the flag
  // takes the place of pressing OK.
  f.accepted = true;
  f.hide();
  VtList<VtStr> entries;
  VtDirHistLib::instance()->entries(f.context, entries);
  ASSERT_GT(entries.count(), 0);
  EXPECT_STREQ(entries.at(0)->chars(), (root + "sub/").c_str());
}

TEST_F(VwFSDialogGui, OddFileNamesComeBackByteForByte) {
  for (const char* odd : {"with space.txt", "quote\"d.txt", "-lead.txt", "back\\slash.txt"})
    dir.write(odd, "x");
  VwFSDialog& f = open();
  f.refresh();
  std::vector<std::string> items = itemsOf(f.fileList);
  for (const char* odd : {"with space.txt", "quote\"d.txt", "-lead.txt", "back\\slash.txt"}) {
    EXPECT_NE(std::find(items.begin(), items.end(), odd), items.end()) << odd;
    // Blank, quote, leading dash and backslash would each be damaged by quoting or escaping on the
    // way from the list row to the path, so the path is compared byte for byte.
    f.fileList.keyedList()->selectItem(odd, true);
    EXPECT_STREQ(f.selectedPath().chars(), (root + odd).c_str());
  }
}

// A missing folder whose creation the user declines, when it is also the
// default folder, is asked about once, not again while the default is listed.
TEST_F(VwFSDialogGui, DecliningAMissingDefaultFolderAsksOnce) {
  const std::string missing = root + "home/";
  pvtest::ScopedEnv home("HOME", missing.c_str());
  // The default folder can come from somewhere other than HOME. The case under test needs it to be
  // the missing folder, so otherwise the test is skipped.
  if (VuFSDialogBase::defaultDirectory() != missing.c_str()) GTEST_SKIP() << "a data folder is set";
  // Every question box that shows up is answered No and counted, until the
  // dialog is up; the state outlives the test for a timer still pending.
  static int asked;
  static bool up;
  static Widget form;
  asked = 0;
  up = false;
  form = window.form;
  // Static, because the function schedules itself again by name and a pending timer may call it
  // after the test body has returned.
  static std::function<void()> declineEach = []() {
    if (up) return;
    Widget box = XtNameToWidget(form, "*questionMessageBox");
    // A question box can exist while it is unmanaged or not yet on the screen. Its parent is the
    // shell, whose window shows whether it can be pressed.
    if (box && XtIsManaged(box) && pvtest::isViewable(XtParent(box))) {
      ++asked;
      pvtest::pressBoxButton(box, XmDIALOG_CANCEL_BUTTON);
      pvtest::after(300, declineEach);  // the answered box is gone by then
      return;
    }
    pvtest::after(20, declineEach);
  };
  pvtest::after(20, declineEach);
  // Built here and not by open(), which would set the fixture folder. Storing it in d still leaves
  // the clean-up to TearDown.
  d = new VwFSDialog(VtStr("fsTestMissingHome"));
  d->setDirectory(missing.c_str(), false);
  d->create(window.form, "fileDialog");
  d->show();
  // The next timer run sees this and returns without scheduling another.
  up = true;
  // A second question would be answered as well, so the fault would show as a count of 2 and not
  // as a hang.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(VtFileExists(missing.c_str()));
  EXPECT_EQ(fieldText(d->filterText), missing + "*");
}
