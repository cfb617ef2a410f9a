// "Problem Setup" under Xvfb: the menus and the viewer it builds, and the
// File menu's commands driven through their file dialogs: Cancel, a limits
// file that fails to read, one that reads, a body definition that does not
// match, and a save.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "windows/motif/MotifSetupDialog.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhProbSpecData.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "setup/ProblemSetupData.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "widgets/VwFSDialog.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/tests/BoxBodies.h"
#include "windows/motif/tests/DialogProbe.h"
#include "windows/tests/SetupTestClient.h"

namespace {

// Runs the File menu's commands through localData on a dialog that is built and shown with a
// temporary data folder. A command returns only after its boxes are answered, so a test first arms
// the answers with answerFileDialog and answerError, whose callbacks run when the named box
// appears, and then calls the command. Afterwards it checks three things together: the client's
// log, the path and saved state kept in the data, and the error text. Failing input is tried first
// in several tests, to show that nothing was taken before the good file is read.
const char kLimits[] = "Vyr System Variable Limits File\nv2.00\n";

class MotifSetupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    // mkdir makes one level at a time, so the parent comes first; the data folder must be set
    // before the dialog is created, and the limits dialog is expected to open in probspec.
    mkdir((dir.path() + "/data").c_str(), 0755);
    mkdir((dir.path() + "/data/probspec").c_str(), 0755);
    VtSetDataDir((dir.path() + "/data").c_str());
    window = std::make_unique<pvtest::TestWindow>(100, 100, "setupOwner");
    // Guards against a box that is never answered; TearDown removes the timer so that it cannot
    // run on into the next test.
    dog = pvtest::watchdog(window->form);
    dialog.setClient(&client);
    dialog.PVDialogBase::create(dialog, window->form, "setupDialog", VwArgList());
    dialog.show();
    // The answers and lookups need a dialog that is really on screen, and showing it takes some
    // turns of the event loop.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(dialog.shell()); }));
  }
  void TearDown() override {
    XtRemoveTimeOut(dog);
    dialog.scene().clearSelection();
    // The data folder goes with the temporary folder; a later test finds
    // the process's own again.
    VtRestoreStartupDataDir();
  }
  Widget entry(const char* menu, const char* label) {
    // The leading * finds the menu at any depth below the dialog, so the test does not depend on
    // the widgets in between.
    Widget m = XtNameToWidget(dialog.dialogWidget(), (std::string("*") + menu).c_str());
    if (!m) return nullptr;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(m, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    // Entries are found by label because several share a widget name; the first match wins, and
    // null means that the label is not there.
    for (Cardinal i = 0; i < n; ++i)
      if (pvtest::xmStringResource(kids[i], XmNlabelString) == label) return kids[i];
    return nullptr;
  }
  std::vector<std::string> names(const char* menu) {
    Widget m = XtNameToWidget(dialog.dialogWidget(), (std::string("*") + menu).c_str());
    WidgetList kids = nullptr;
    Cardinal n = 0;
    // The child list belongs to the menu and is only read, not freed; the names come out in the
    // order of that list.
    XtVaGetValues(m, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    std::vector<std::string> out;
    for (Cardinal i = 0; i < n; ++i) out.push_back(XtName(kids[i]));
    return out;
  }
  // Once the named file dialog is up: records its folder and selection,
  // then submits the path, or cancels for an empty one.
  void answerFileDialog(VwFSDialog& fs, const char* name, const std::string& path) {
    // The callback runs later, inside the command's wait, when this function has already returned.
    // So path is captured by value, while fs belongs to the dialog and may be a reference.
    pvtest::whenShown(dialog.dialogWidget(), name, [this, &fs, path](Widget) {
      // Read before the path is typed in, so the tests see where the dialog opened by itself.
      shownDirectory = fs.directory().chars();
      shownSelection = pvtest::text(fs.selectionText);
      if (path.empty()) {
        // Returns without typing, so a cancelled dialog keeps the folder and selection it came up
        // with.
        fs.pressButton(VwDialogClose);
        return;
      }
      XmTextFieldSetString(fs.selectionText, const_cast<char*>(path.c_str()));
      fs.pressButton(VwDialogOk);
    });
  }
  // Answers the next error box over the set-up dialog, keeping its text.
  void answerError() {
    pvtest::whenShown(dialog.dialogWidget(), "exceptionDialog", [this](Widget box) {
      // Motif returns an allocated copy, so the text is copied into errorText before XtFree
      // releases it.
      char* s = XmTextGetString(XtNameToWidget(box, "*text"));
      errorText = s;
      XtFree(s);
      for (char& c : errorText)  // the box wraps long lines
        if (c == '\n') c = ' ';
      XtCallCallbacks(XtNameToWidget(box, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
  }
  std::string write(const char* name, const std::string& text) {
    const std::string path = dir.path() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when a
    // command reads it. A name with a folder in it needs that folder to exist.
    std::ofstream(path) << text;
    return path;
  }

  // The dialog is declared after the data, client and window it was given, so it is destroyed
  // before them; the temporary folder, declared first, goes last.
  pvtest::TempDir dir;
  std::unique_ptr<pvtest::TestWindow> window;
  XtIntervalId dog = 0;
  ProblemSetupData data;
  RecordingSetupClient client{data};
  MotifSetupDialog dialog{&data};
  std::string shownDirectory, shownSelection, errorText;
};

TEST_F(MotifSetupDialogTest, MenusAndViewer) {
  EXPECT_TRUE(dialog.isBuilt());
  // Two pairs of entries share a widget name, so commands have to be told apart by their labels,
  // as entry() does.
  EXPECT_EQ(names("fileMenu"),
            (std::vector<std::string>{"importFromProjectBtn", "importFromProjectBtn", "openBodyDefBtn",
                                      "openBodyDefBtn", "openSearchParams", "importProbDefMapBtn",
                                      "saveProbDefBtn", "saveBodyDefBtn"}));
  EXPECT_NE(entry("fileMenu", "Open Limits..."), nullptr);
  EXPECT_EQ(names("viewMenu"), (std::vector<std::string>{"aimAtBodyBtn", "aimAtMarkerBtn"}));
  EXPECT_EQ(names("markerMenu"), (std::vector<std::string>{"repositionMarkerToggle", "bindMarkerBtn",
                                                           "deleteMarkerBtn", "unselectMarkerBtn"}));
  EXPECT_EQ(names("showMenu"), (std::vector<std::string>{"skinToggle", "bonesToggle"}));
  EXPECT_EQ(names("bodyMenu").size(), 7u);
  Widget aim = entry("viewMenu", "Aim at Selected Body");
  ASSERT_NE(aim, nullptr);
  // The text shown in the menu and the translation that catches the key are separate resources, so
  // both are checked.
  EXPECT_EQ(pvtest::xmStringResource(aim, XmNacceleratorText), "Ctrl-S");
  char* accelerator = nullptr;
  XtVaGetValues(aim, XmNaccelerator, &accelerator, nullptr);
  EXPECT_STREQ(accelerator, "Ctrl<Key>S");
  XtFree(accelerator);  // Motif hands out a copy
  EXPECT_TRUE(XmToggleButtonGetState(entry("showMenu", "Skin")));
  EXPECT_FALSE(XmToggleButtonGetState(entry("showMenu", "Bones")));
  EXPECT_FALSE(XmToggleButtonGetState(entry("markerMenu", "Reposition")));
  // The local data must hold this very widget, since it reads and resets the toggle when a marker
  // is placed.
  EXPECT_EQ(dialog.localData->repositionToggle, entry("markerMenu", "Reposition"));
  EXPECT_STREQ(XtName(dialog.localData->viewer.form), "sceneManip");
  Dimension w = 0, h = 0;
  XtVaGetValues(dialog.localData->viewer.form, XmNwidth, &w, XmNheight, &h, nullptr);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 400);
  EXPECT_TRUE(dialog.scene().buttonNavigation);
  EXPECT_TRUE(dialog.scene().floor.hidden);
  EXPECT_NE(XtNameToWidget(dialog.localData->viewer.popupMenu, "selectMarkerBtn"), nullptr);

  // A three-body model with three markers, the middle one selected.
  VagMaterial* grey = VagPrimaryMaterial(0);
  grey->plainColor = 0x808080;
  VagGraphicModel model;
  const char* bodyNames[] = {"root", "Pelvis", "Thigh", "Shin"};
  for (int id = 0; id < 4; ++id) {
    auto* b = new VagBody;
    b->bodyId = id;
    b->bodyName = bodyNames[id];
    if (id > 0) {
      b->parentBody = model.bodies[id - 1];
      model.bodies[id - 1]->children.append(b);
      // Offsets are from the parent, so the origins come to y 25, 0 and -25 down the chain.
      b->restLocal.setTranslation(VtPoint(0, id == 1 ? 25.0f : -25.0f, 0));
      b->drawMatrix = b->restLocal;
      addBoxFaces(*b, VtPoint(0, 0, 0), 8, grey);
    }
    model.bodies.append(b);
  }
  model.bodyCount = 3;
  for (VagBody* b : model.bodies) b->classifyTree();
  for (const char* n : {"Pelvis", "Thigh", "Shin"}) data.addRealMarker(n, VtPoint(12, 0, 0));
  // The model lives in this test while the dialog belongs to the fixture and outlives it, so it
  // has to be taken out again before the test ends.
  dialog.localData->setGraphicModel(&model);
  dialog.localData->setSelectedMarker(2);
  client.size = 2;
  // Drawing needs the GL context, which may come up later than the window itself.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return dialog.glWidget().normal.glInitialised; }));
  dialog.glWidget().normal.redrawNow();
  pvtest::saveShot(dialog, "MotifSetupDialog");
  // Skin off through its toggle hides the bodies.
  XmToggleButtonSetState(entry("showMenu", "Skin"), False, True);
  EXPECT_FALSE(dialog.scene().showSkin);
  dialog.localData->setGraphicModel(nullptr);
  // The material is ended as the current one before it is deleted on the next line.
  VagMaterial::endCurrent();
  delete grey;
}

TEST_F(MotifSetupDialogTest, LimitsCancelledRefusedAndRead) {
  VwFSDialog& fs = dialog.localData->limitsDialog;
  // An empty path stands for Cancel. The answer is armed before openLimits, which returns only
  // when its dialog has closed.
  answerFileDialog(fs, "limitsDialog", "");
  dialog.localData->openLimits();
  EXPECT_EQ(shownDirectory, dir.path() + "/data/probspec/");
  EXPECT_TRUE(client.log.empty());
  EXPECT_TRUE(data.limits.path.isNull());

  // The text ends inside a LOWER block that is never closed, so the reader fails after a valid
  // header and version.
  const std::string bad =
      write("bad.lmt", "Vyr System Variable Limits File\nv2.00\nVARIABLE {\n  ID: 1\n  LOWER {\n");
  answerFileDialog(fs, "limitsDialog", bad);
  // Two answers are waiting now: the file dialog's, and then the error box's that the failed read
  // brings up.
  answerError();
  dialog.localData->openLimits();
  EXPECT_FALSE(errorText.empty());
  // A failed read must leave path, saved state and client as they were, so the user can carry on
  // with the earlier limits.
  EXPECT_TRUE(data.limits.path.isNull());
  EXPECT_TRUE(data.limits.isUnchangedSinceSaved());
  EXPECT_TRUE(client.log.empty());

  std::ifstream in(
      VtStr(std::string(getenv("PV_SOURCE_DIR") ? getenv("PV_SOURCE_DIR") : "").c_str()).chars());
  // kLimits holds just the two header lines, which already make a readable limits file.
  const std::string good = write("good.lmt", kLimits);
  answerFileDialog(fs, "limitsDialog", good);
  dialog.localData->openLimits();
  EXPECT_EQ(std::string(data.limits.path.chars()), good);
  EXPECT_TRUE(data.limits.isUnchangedSinceSaved());
  // The log was never cleared, so this single entry also covers the cancelled and the refused
  // attempt.
  EXPECT_EQ(client.log, std::vector<std::string>{"limitsLoaded"});
  // The dialog opens where it was left.
  answerFileDialog(fs, "limitsDialog", "");
  dialog.localData->openLimits();
  // The folder of the last file read, not the data folder the dialog began with.
  EXPECT_EQ(shownDirectory, dir.path() + "/");
}

TEST_F(MotifSetupDialogTest, SavingTheProblemDefinitionMarksItSaved) {
  data.addRealMarker("Pelvis", VtPoint(1, 2, 3));
  // Adding a marker counts as a change, so the save below has something to mark as saved.
  EXPECT_FALSE(data.probDef.isUnchangedSinceSaved());
  const std::string path = dir.path() + "/take.pdf";
  answerFileDialog(dialog.localData->probDefFileDialog, "probDefFileDialog", path);
  dialog.localData->saveProbDef();
  EXPECT_EQ(std::string(data.probDef.path.chars()), path);
  EXPECT_TRUE(data.probDef.isUnchangedSinceSaved());
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
}

TEST_F(MotifSetupDialogTest, ABodyDefinitionOfOtherMarkersIsRefused) {
  data.addRealMarker("Pelvis", VtPoint(1, 2, 3));
  const std::string path = dir.path() + "/one.bdf";
  answerFileDialog(dialog.localData->bodyDefFileDialog, "bodyDefFileDialog", path);
  // Writes a body definition with one marker, which the second part of the test reads back.
  dialog.localData->saveBodyDef();
  ASSERT_EQ(std::string(data.bodyDef.path.chars()), path);

  // The problem definition now has two markers against one in the file, so opening it must be
  // refused.
  data.addRealMarker("Pelvis", VtPoint(4, 5, 6));
  // Kept as a pointer: after the refusal the data must still be the same object, not a copy with
  // equal contents.
  const VhBodyDefData* before = data.bodyDef.data;
  answerFileDialog(dialog.localData->bodyDefFileDialog, "bodyDefFileDialog", path);
  answerError();
  dialog.localData->openBodyDef();
  EXPECT_NE(errorText.find(" markers in the problem definition and body definition do not match."),
            std::string::npos)
      << errorText;
  EXPECT_EQ(data.bodyDef.data, before);
  EXPECT_TRUE(client.log.empty());

  // With the counts equal again the same file is taken, bound to the
  // problem definition and counted as saved.
  VtDArray<int> last;
  // Marker 2 is the one added last; without it the counts are one and one, and the file fits
  // again.
  last.append(2);
  data.deleteMarkers(last);
  answerFileDialog(dialog.localData->bodyDefFileDialog, "bodyDefFileDialog", path);
  dialog.localData->openBodyDef();
  EXPECT_EQ(client.log, std::vector<std::string>{"bodyDefinitionLoaded"});
  // A loaded body definition must refer to the current problem definition, not to one of its own.
  EXPECT_EQ(data.bodyDef.data->probDef, data.probDef.data);
  EXPECT_TRUE(data.bodyDef.isUnchangedSinceSaved());
}

TEST_F(MotifSetupDialogTest, AFailedSaveIsShownAtOnceAndSpoilsNoLaterRead) {
  mkdir((dir.path() + "/gone").c_str(), 0755);
  const std::string path = dir.path() + "/gone/take.pdf";
  // An existing file is what makes the save ask before it overwrites.
  write("gone/take.pdf", "old\n");
  data.addRealMarker("Pelvis", VtPoint(1, 2, 3));
  answerFileDialog(dialog.localData->probDefFileDialog, "probDefFileDialog", path);
  // "File exists.  Overwrite?": Yes, and the folder goes before the write.
  std::string question;
  // Capturing by reference works because saveProbDef does not return before the box is answered,
  // so question and path are still alive.
  pvtest::whenShown(dialog.dialogWidget(), "questionMessageBox", [&](Widget box) {
    question = pvtest::xmStringResource(box, XmNmessageString);
    for (char& c : question)
      if (c == '\n') c = ' ';
    // The file goes first because rmdir removes only an empty folder; with the folder gone the
    // write must fail.
    unlink(path.c_str());
    rmdir((dir.path() + "/gone").c_str());
    pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
  });
  // The third answer armed for this one save, after the file dialog's and the question's.
  answerError();
  dialog.localData->saveProbDef();
  EXPECT_EQ(question, "File exists.  Overwrite?");
  EXPECT_FALSE(errorText.empty());
  // The chosen path is not kept when the write fails, and the changes still count as unsaved.
  EXPECT_TRUE(data.probDef.path.isNull());
  EXPECT_FALSE(data.probDef.isUnchangedSinceSaved());

  const std::string good = write("good.lmt", kLimits);
  answerFileDialog(dialog.localData->limitsDialog, "limitsDialog", good);
  // A following read of a different document must succeed, which shows that the failed write left
  // no error behind.
  dialog.localData->openLimits();
  EXPECT_EQ(std::string(data.limits.path.chars()), good);
  EXPECT_EQ(client.log, std::vector<std::string>{"limitsLoaded"});
}

TEST_F(MotifSetupDialogTest, SearchParamsAreTakenOnlyWhenAllFourRead) {
  VwFSDialog& fs = dialog.localData->searchParamsDialog;
  const float before = data.searchParams.data->value(1);
  // The file breaks off at its third line, a word where a number is needed, and has no fourth
  // value.
  answerFileDialog(fs, "searchParamsDialog", write("bad.sch", "0.5\n1\nword\n"));
  answerError();
  dialog.localData->openSearchParams();
  EXPECT_NE(errorText.find("bad.sch"), std::string::npos) << errorText;
  // The first number, 0.5, could be read, but nothing may be stored unless the whole file is good.
  EXPECT_EQ(data.searchParams.data->value(1), before);
  EXPECT_TRUE(data.searchParams.path.isNull());
  EXPECT_TRUE(client.log.empty());

  const std::string good = write("good.sch", "0.5\n1\n2\n3\n");
  answerFileDialog(fs, "searchParamsDialog", good);
  dialog.localData->openSearchParams();
  EXPECT_EQ(data.searchParams.data->value(1), 0.5f);
  EXPECT_EQ(data.searchParams.data->value(4), 3.0f);
  EXPECT_EQ(std::string(data.searchParams.path.chars()), good);
  EXPECT_TRUE(data.searchParams.isUnchangedSinceSaved());
  EXPECT_EQ(client.log, std::vector<std::string>{"searchParamsLoaded"});
}

TEST_F(MotifSetupDialogTest, TheMappingImportKeepsMarkersPathAndSavedState) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  data.addRealMarker("Pelvis", VtPoint(1, 2, 3));
  const std::string file = dir.path() + "/mapping.pdf";
  answerFileDialog(dialog.localData->probDefFileDialog, "probDefFileDialog", file);
  // Leaves a file with one marker in it, from which the mapping is imported later.
  dialog.localData->saveProbDef();
  ASSERT_TRUE(data.probDef.isUnchangedSinceSaved());
  // Saved elsewhere and changed since: the import must keep both.
  const std::string own = dir.path() + "/own.pdf";
  // The path is set by hand so that it differs from the imported file; the marker added next makes
  // the definition unsaved.
  data.probDef.path = own.c_str();
  data.addRealMarker("Pelvis", VtPoint(4, 5, 6));
  answerFileDialog(dialog.localData->probDefFileDialog, "probDefFileDialog", file);
  testing::internal::CaptureStderr();
  dialog.localData->importProbDefMapping();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("SelectFile: default_path is null\n"), std::string::npos);
  // The file holds one marker and the data two, so a count of 2 shows that the import left the
  // markers alone.
  EXPECT_EQ(data.realMarkerCount(), 2);
  EXPECT_EQ(std::string(data.probDef.path.chars()), own);
  // The import must not mark the definition as saved, or the marker added since would seem to be
  // on disk.
  EXPECT_FALSE(data.probDef.isUnchangedSinceSaved());
  EXPECT_EQ(client.log, std::vector<std::string>{"problemDefinitionMappingImported"});
}

TEST_F(MotifSetupDialogTest, AProbSpecReachesTheClientBeforeItsPathIsKept) {
  VwFSDialog& fs = dialog.localData->openProbSpecDialog;
  answerFileDialog(fs, "openProbSpecDialog", write("bad.psp", "not a probspec\n"));
  answerError();
  dialog.localData->openProbSpec();
  EXPECT_FALSE(errorText.empty());
  // A file that cannot be read leaves no remembered path, and the client hears nothing of it.
  EXPECT_TRUE(dialog.localData->lastProbSpecPath.isNull());
  EXPECT_TRUE(client.log.empty());

  std::ostringstream text;
  // Default data written by the class itself gives a file the reader accepts, without a sample
  // kept beside the tests.
  VhProbSpecData().write(text);
  const std::string good = write("good.psp", text.str());
  answerFileDialog(fs, "openProbSpecDialog", good);
  dialog.localData->openProbSpec();
  EXPECT_EQ(client.log, std::vector<std::string>{"problemSpecOpened"});
  EXPECT_EQ(std::string(dialog.localData->lastProbSpecPath.chars()), good);
}

TEST_F(MotifSetupDialogTest, ACaptureProjectReachesTheClientBeforeItsPathIsKept) {
  VwFSDialog& fs = dialog.localData->openProjectDialog;
  answerFileDialog(fs, "openProjectDialog", write("bad.prj", "not a project\n"));
  answerError();
  dialog.localData->importFromCaptureProject();
  // Passing the file dialog is not enough: the error box must have been answered, which fills
  // errorText.
  EXPECT_FALSE(errorText.empty());
  EXPECT_TRUE(dialog.localData->lastProjectPath.isNull());
  EXPECT_TRUE(client.log.empty());

  // A title, a version and one setting are enough for the reader to accept the project.
  const std::string good = write("take.prj", "Vyr Project File\nv3.00\nNUM_CAMERAS: 8\n");
  answerFileDialog(fs, "openProjectDialog", good);
  dialog.localData->importFromCaptureProject();
  EXPECT_EQ(client.log, std::vector<std::string>{"importFromCaptureProject"});
  EXPECT_EQ(std::string(dialog.localData->lastProjectPath.chars()), good);
}

}  // namespace
