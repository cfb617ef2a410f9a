// Choosing a path through the file dialog on a private display: where the
// dialog opens, what each mode refuses (the dialog stays for another try),
// cancelling, and a dialog that goes away during the wait.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/SelectFile.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "widgets/VwFSDialog.h"
#include "windows/motif/tests/DialogProbe.h"

TEST(VtNearestExistingDirectory, WalksUpToAnExistingFolder) {
  pvtest::TempDir dir;
  EXPECT_EQ(std::string(VtNearestExistingDirectory((dir.path() + "/a/b/c/d").c_str()).chars()), dir.path());
  EXPECT_EQ(std::string(VtNearestExistingDirectory(dir.path().c_str()).chars()), dir.path());
  EXPECT_TRUE(VtNearestExistingDirectory(VtStr()).isNull());
  EXPECT_TRUE(VtNearestExistingDirectory("no-such-relative-name").isNull());
}

class SelectFileGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
    fs.create(window.form, "fileDlg");
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  // Once the file dialog is up: the action, with its directory and
  // selection recorded first.
  void whenUp(std::function<void()> action) {
    pvtest::whenShown(window.form, "fileDlg", [this, action](Widget) {
      directory = fs.directory().chars();
      selection = pvtest::text(fs.selectionText);
      action();
    });
  }
  void submit(const std::string& path) {
    XmTextFieldSetString(fs.selectionText, const_cast<char*>(path.c_str()));
    fs.pressButton(VwDialogOk);
  }
  // Answers the next box of that name with the button, records its message
  // and then runs the next step.
  void answer(const char* box, unsigned char button, std::string* message, std::function<void()> next) {
    pvtest::whenShown(fs.dialogWidget(), box, [=](Widget b) {
      if (message) *message = pvtest::xmStringResource(b, XmNmessageString);
      pvtest::pressBoxButton(b, button);
      if (next) pvtest::after(20, next);
    });
  }
  pvtest::TempDir dir;
  pvtest::ScopedEnv home{"HOME", dir.path().c_str()};
  pvtest::TestWindow window{300, 200};
  XtIntervalId dog = 0;
  VwFSDialog fs;
  std::string directory, selection;
};

TEST_F(SelectFileGui, ABareNameOpensInTheCurrentFolderAndCancelGivesNull) {
  whenUp([this] { fs.pressButton(VwDialogClose); });
  const VtStr chosen = SelectFile(fs, "take.pvp", "Save Project", SelectFileSave);
  EXPECT_TRUE(chosen.isNull());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(directory, std::string(cwd) + "/");  // the dialog shows "." as the folder it is
  EXPECT_EQ(selection, "./take.pvp");
  EXPECT_STREQ(fs.title(), "Save Project");
  EXPECT_FALSE(fs.isShown());
}

TEST_F(SelectFileGui, OpenStartsAtTheNearestFolderAndRefusesFoldersAndMissingFiles) {
  const std::string deep = dir.path() + "/a/b/c/model.mdl";
  const std::string file = dir.write("model.mdl", "x");
  std::string folderMessage, missingMessage;
  whenUp([&] {
    answer("errorMessageBox", XmDIALOG_OK_BUTTON, &folderMessage, [&] {
      answer("errorMessageBox", XmDIALOG_OK_BUTTON, &missingMessage, [&] { submit(file); });
      submit(dir.path() + "/missing.mdl");
    });
    submit(dir.path());
  });
  const VtStr chosen = SelectFile(fs, deep.c_str(), "Open Model", SelectFileOpen);
  EXPECT_EQ(directory, dir.path() + "/");
  EXPECT_EQ(selection, deep);
  EXPECT_EQ(folderMessage, "File is a directory.");
  EXPECT_EQ(missingMessage, "File does not exist.");
  EXPECT_EQ(std::string(chosen.chars()), file);
  EXPECT_FALSE(fs.isShown());
}

TEST_F(SelectFileGui, ANullDefaultIsReportedOnStandardError) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  fs.setDirectory((dir.path() + "/").c_str(), false);
  whenUp([this] { fs.pressButton(VwDialogClose); });
  testing::internal::CaptureStderr();
  SelectFile(fs, VtStr(), "Open", SelectFileOpen);
  const std::string open = testing::internal::GetCapturedStderr();
  EXPECT_EQ(open, "SelectFile: default_path is null\ndir=" + dir.path() + "/\n");
  whenUp([this] { fs.pressButton(VwDialogClose); });
  testing::internal::CaptureStderr();
  SelectFile(fs, VtStr(), "Save", SelectFileSave);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SelectFile: default_path is null\n");
}

TEST_F(SelectFileGui, SaveAsksBeforeOverwriting) {
  const std::string file = dir.write("ids.gid", "old");
  std::string question;
  whenUp([&] {
    answer("questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question, [&] {
      EXPECT_TRUE(fs.isShown());  // No: still choosing
      answer("questionMessageBox", XmDIALOG_OK_BUTTON, nullptr, nullptr);
      submit(file);
    });
    submit(file);
  });
  const VtStr chosen = SelectFile(fs, file.c_str(), "Save Glob Ids", SelectFileSave);
  for (char& c : question)
    if (c == '\n') c = ' ';
  EXPECT_EQ(question, "File exists.  Overwrite?");
  EXPECT_EQ(std::string(chosen.chars()), file);
  EXPECT_EQ(pvtest::TempDir::read(file), "old");  // choosing writes nothing

  // A new name in a writable folder is taken at once.
  const std::string fresh = dir.path() + "/new.gid";
  whenUp([&] { submit(fresh); });
  EXPECT_EQ(std::string(SelectFile(fs, fresh.c_str(), "Save Glob Ids", SelectFileSave).chars()), fresh);
}

TEST_F(SelectFileGui, SaveIntoAnUnwritableFolderShowsTheErrorAndWaits) {
  // Root may write anywhere a permission bit forbids; a folder the system
  // itself refuses serves then.
  std::string folder = dir.path() + "/locked";
  mkdir(folder.c_str(), 0500);
  if (access(folder.c_str(), W_OK) == 0) folder = "/proc/sys";
  if (access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "no unwritable folder here";
  const std::string target = folder + "/out.gid";
  std::string message;
  whenUp([&] {
    pvtest::whenShown(fs.dialogWidget(), "exceptionDialog", [&](Widget d) {
      char* s = XmTextGetString(XtNameToWidget(d, "*text"));
      message = s;
      XtFree(s);
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
      pvtest::after(20, [this] { fs.pressButton(VwDialogClose); });
    });
    submit(target);
  });
  EXPECT_TRUE(SelectFile(fs, target.c_str(), "Save", SelectFileSave).isNull());
  EXPECT_NE(message.find(target), std::string::npos) << message;
}

TEST_F(SelectFileGui, AWaitEndedWithoutAnAnswerGivesNull) {
  // The dialog's parent goes away: the wait ends with neither OK nor
  // Cancel, and no later wait could end either.
  whenUp([this] { XtUnmanageChild(window.form); });
  EXPECT_TRUE(SelectFile(fs, (dir.path() + "/x.cal").c_str(), "Open", SelectFileOpen).isNull());
  XtManageChild(window.form);
}

TEST_F(SelectFileGui, AFileDialogDestroyedDuringTheWaitGivesNull) {
  whenUp([this] { XtDestroyWidget(XtParent(fs.dialogWidget())); });
  EXPECT_TRUE(SelectFile(fs, (dir.path() + "/x.cal").c_str(), "Open", SelectFileOpen).isNull());
  EXPECT_EQ(fs.dialogWidget(), nullptr);
}
