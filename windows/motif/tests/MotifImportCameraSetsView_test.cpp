// "Import Camera Sets" on a private display, with a model and a controller
// that do what the interfaces promise: a project path entered through the
// selector lists its camera sets, "Import" hands the selected positions on,
// a file that is no project shows the reader's message and keeps the list.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
// clang-format on
#include "windows/motif/MotifImportCameraSetsView.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

#include "setup/PendravineProject.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

// Holds no trailing slash; each use adds its own "/" before a file name.
const std::string kData = PV_TEST_DATA_DIR;

// Reads into a temporary and swaps only on success; refuses indices outside
// its count. Camera sets are named after their take or movie here.
class FakeModel : public ImportCameraSet::Model {
 public:
  bool readProject(const VtStr& path) override {
    PendravineProject read;
    if (!read.readFile(path)) return false;
    project = read;
    return true;
  }
  // Names come out in project order, so a name's place in the list, less one, is the index that
  // importCameraSets() takes. A null or empty take falls back to the movie.
  VtDArray<VtStr> cameraSetNames() override {
    VtDArray<VtStr> names;
    for (const auto& set : project.cameraSets)
      names.append(VtBaseName(!set.take.isNull() && !set.take.isEmpty() ? set.take : set.movie));
    return names;
  }
  // Gathers the indices locally and records the call only after all of them pass, so a bad index
  // leaves no half-filled entry in imports. An empty array still records an empty entry, which is
  // how a test tells "imported nothing" from "never called".
  bool importCameraSets(const VtArray<int>& indices) override {
    std::vector<int> call;
    for (int i : indices) {
      if (i < 0 || i >= int(project.cameraSets.size())) {
        VtReportError("No such camera set.");
        return false;
      }
      call.push_back(i);
    }
    imports.push_back(call);
    return true;
  }
  VtStr defaultDirectory() override { return (kData + "/").c_str(); }

  PendravineProject project;
  std::vector<std::vector<int>> imports;
};

class FakeController : public ImportCameraSet::Controller {
 public:
  FakeController(ImportCameraSet::Model& m, ImportCameraSet::View& v) : model(m), view(v) {}
  // A refused read returns before the view is touched, so the names already listed stay. After a
  // good read the view fetches the new names from the model itself.
  bool projectPathEntered(const VtStr& path) override {
    if (!model.readProject(path)) return false;
    view.listCameraSets(model);
    return true;
  }
  // The dialog closes whatever the import returned.
  void importPressed() override {
    model.importCameraSets(view.selectedCameraSets());
    view.hide();
  }
  ImportCameraSet::Model& model;
  ImportCameraSet::View& view;
};

}  // namespace

class ImportCameraSetsGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The handler is global: messages from an earlier test would otherwise count in this one.
    VtGlobalExceptionHandler().clear();
    dog = pvtest::watchdog(window.form);
    view.controller = &controller;
    view.PVDialogBase::create(view, window.form, "importCameraSetsDlg", VwArgList());
    // The named child only wraps the list, so the loose "*" binding looks for the real list widget
    // at any depth below it. XtNameToWidget() gives null when nothing matches, and the fatal
    // assertion then keeps the test body from running.
    list = XtNameToWidget(pvtest::child(view.VwDialogBase::dialogWidget(), "cameraSetList"), "*scrolledList");
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    XtRemoveTimeOut(dog);
    VtGlobalExceptionHandler().clear();
  }
  // Mapping a window needs the X server to answer, so events are pumped until the shell is
  // viewable, and those still queued are handled before a test goes on.
  void showAndWait() {
    view.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(view.shell()); });
    pvtest::drain();
  }
  // As the user does: browse, type the path into the selection, OK.
  void enterPath(const std::string& path) {
    view.projectPath.browse();
    // The cast is needed because Motif declares a plain char* here; it copies the text and leaves
    // the argument alone.
    XmTextFieldSetString(view.projectPath.dialog.selectionText, const_cast<char*>(path.c_str()));
    view.projectPath.accept();
  }
  std::vector<std::string> items() {
    XmStringTable t = nullptr;
    int n = 0;
    // XmNitems hands out the list's own table, not a copy: it must not be freed, hence the copying
    // into strings.
    XtVaGetValues(list, XmNitems, &t, XmNitemCount, &n, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(VwXmStringText(t[i]));
    return out;
  }
  // Control-clicks in this order.
  void click(std::vector<int> positions) {
    // Under the extended policy each XmListSelectPos() would replace the selection before it;
    // under the multiple policy they add up. Positions count from 1, and False leaves the
    // selection callbacks uncalled. The extended policy is put back for the code under test.
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    for (int p : positions) XmListSelectPos(list, p, False);
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
  }
  // Declaration order matters: HOME points at the temporary directory before the window and the
  // view are built, and the model exists before the view that takes its address. Destruction runs
  // backwards, so the view goes before its parent window and its model.
  pvtest::TempDir home;
  pvtest::ScopedEnv homeEnv{"HOME", home.path().c_str()};
  pvtest::TestWindow window{400, 300};
  XtIntervalId dog = 0;
  FakeModel model;
  MotifImportCameraSetsView view{&model};
  FakeController controller{model, view};
  Widget list = nullptr;
};

TEST_F(ImportCameraSetsGui, BuildsTheNamedContents) {
  Widget d = view.VwDialogBase::dialogWidget();
  EXPECT_STREQ(view.title(), "Import Camera Sets");
  EXPECT_EQ(pvtest::xmStringResource(view.okButton(), XmNlabelString), "Import");
  ASSERT_NE(pvtest::child(d, "projectPathSelector"), nullptr);
  EXPECT_EQ(pvtest::xmStringResource(view.projectPath.label, XmNlabelString), "From Project");
  EXPECT_EQ(view.projectPath.dialog.fileNamePattern, VtStr("*.pvp"));
  // Must be unsigned char, the size of this resource: XtVaGetValues() writes just that many bytes,
  // so a wider variable would be partly filled.
  unsigned char policy = 0;
  XtVaGetValues(list, XmNselectionPolicy, &policy, nullptr);
  EXPECT_EQ(policy, XmEXTENDED_SELECT);
  EXPECT_TRUE(view.selectedCameraSets().isEmpty());
}

TEST_F(ImportCameraSetsGui, EnteredProjectListsItsSetsAndImportPassesListPositions) {
  showAndWait();
  enterPath(kData + "/three_sets.pvp");
  EXPECT_FALSE(view.projectPath.dialog.isShown());
  EXPECT_EQ(items(), (std::vector<std::string>{"walk.tak", "run.mov", "jump.tak"}));
  // Clicked as 3 then 1, yet expected back in list order and counted from 0: positions 1 and 3
  // become indices 0 and 2.
  click({3, 1});
  const VtDArray<int> selected = view.selectedCameraSets();
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected[0], 0);
  EXPECT_EQ(selected[1], 2);
  pvtest::saveShot(view, "ImportCameraSetsDlg");
  pvtest::press(view.okButton());
  pvtest::drain();
  EXPECT_EQ(model.imports, (std::vector<std::vector<int>>{{0, 2}}));
  EXPECT_FALSE(view.isShown());

  // Nothing selected: an empty import, and the dialog closes.
  showAndWait();
  // Drops whatever selection the first round left on the list, which is the same widget after
  // hiding and showing again.
  XmListDeselectAllItems(list);
  pvtest::press(view.okButton());
  pvtest::drain();
  ASSERT_EQ(model.imports.size(), 2u);
  EXPECT_TRUE(model.imports[1].empty());
  EXPECT_FALSE(view.isShown());
}

TEST_F(ImportCameraSetsGui, AFileThatIsNoProjectShowsTheReadersMessageAndKeepsTheList) {
  showAndWait();
  enterPath(kData + "/three_sets.pvp");
  std::string text;
  Widget over = nullptr;
  // Registered before the bad path is entered, because the checks follow enterPath() without
  // pumping events: the box must have appeared, been read and been closed by the time that call
  // returns.
  pvtest::whenShown(view.VwDialogBase::dialogWidget(), "exceptionDialog", [&](Widget d) {
    over = d;
    // XmTextGetString() returns an allocated copy that the caller frees with XtFree().
    char* s = XmTextGetString(XtNameToWidget(d, "*text"));
    text = s;
    XtFree(s);
    XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
  });
  enterPath(kData + "/not_a_project.pvp");
  EXPECT_NE(over, nullptr);
  // The box wraps a long path onto further lines: compare without the
  // white space the wrapping moves.
  auto squeezed = [](std::string t) {
    // The cast matters for path bytes above 127: with a signed char they turn negative, which
    // std::isspace() does not accept.
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return std::isspace((unsigned char)c); }),
            t.end());
    return t;
  };
  // rfind(x, 0) == 0 means "starts with x", so the box may say more after this sentence. Both
  // sides are squeezed since the path itself may contain spaces.
  EXPECT_EQ(squeezed(text).rfind(squeezed("Error reading file '" + kData + "/not_a_project.pvp'."), 0), 0u)
      << text;
  EXPECT_EQ(items(), (std::vector<std::string>{"walk.tak", "run.mov", "jump.tak"}));
  // The model kept the project the list shows.
  EXPECT_EQ(model.project.cameraSets.size(), 3u);
  // Showing the message has used it up, so it can't turn up again later.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  // Ends the refused entry before the selector is opened again.
  view.projectPath.cancel();

  // A good file after a refused one replaces the three names with its single one and does not
  // append to them.
  enterPath(kData + "/one_set.pvp");
  EXPECT_EQ(items(), std::vector<std::string>{"sit.tak"});
  view.hide();
  pvtest::drain();
}

TEST_F(ImportCameraSetsGui, CancelHidesWithoutACall) {
  showAndWait();
  enterPath(kData + "/three_sets.pvp");
  // With a set selected, an import made by mistake would be recorded as {1}, so the empty record
  // below shows that Cancel made no call.
  click({2});
  pvtest::press(view.cancelButton());
  pvtest::drain();
  EXPECT_FALSE(view.isShown());
  EXPECT_TRUE(model.imports.empty());
}

TEST_F(ImportCameraSetsGui, WindowStateIsKept) {
  WindowState state;
  state.x = 30;
  state.y = 20;
  state.width = 380;
  state.height = 360;
  // Restored before the dialog is first shown, and captured once it is viewable, so the numbers
  // compared have been through a real window. isOpen is not set here; capture() reports it from
  // the dialog being up.
  view.restore(state);
  showAndWait();
  const WindowState back = view.capture();
  EXPECT_TRUE(back.isOpen.value());
  EXPECT_EQ(back.x.value(), 30);
  EXPECT_EQ(back.y.value(), 20);
  EXPECT_EQ(back.width.value(), 380);
  EXPECT_EQ(back.height.value(), 360);
  view.hide();
  pvtest::drain();
}
