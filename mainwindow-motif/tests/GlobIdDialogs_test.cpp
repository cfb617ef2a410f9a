// The OK buttons of Globs > Reid..., Unid Range... and Delete Unided...
// run their commands over the dialog's frames and cameras.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/TextF.h>

#include "mainwindow-motif/tests/SampleWindow.h"

namespace {

class GlobIdDialogs : public pvtest::SampleWindow {
 protected:
  // Frame 1 of both cameras: four globs, the first three identified as
  // markers 1 to 3, the fourth left unidentified.
  void SetUp() override {
    pvtest::SampleWindow::SetUp();
    set = mw->cameraSets.master;
    ASSERT_NE(set, nullptr);
    VhRawData& raw = *set->rawData.data;
    VhRDFrame frame;
    frame.number = 1;
    frame.setCameraCount(settings.cameras);
    for (int c = 0; c < settings.cameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      for (int g = 0; g < 4; ++g) frame.cameras[c]->globs.append(VhRDGlob{5, 100.0f + 40 * g, 200.0f});
    }
    raw.addFrame(frame);
    set->globIds.data->resizeToRawData(raw);
    for (int c = 0; c < settings.cameras; ++c)
      for (int g = 0; g < 3; ++g) mw->_setGlobId(g, g + 1, set, c, 1);
    mw->_selectCameraSetAndCamera(set, 0);
    pvtest::drain();
    ASSERT_EQ(mw->_currentFrameId(), 1);
  }
  int globWith(int id, int camera = 1) { return mw->_globIndexWithId(id, 1, camera, set); }
  int globCount(int camera = 1) {
    const VhRDCamera* raw = mw->_rawDataCameraAt(1, camera, set);
    return raw ? raw->globs.count() : -1;
  }
  CameraSet* set = nullptr;
};

TEST_F(GlobIdDialogs, OkRunsTheCommand) {
  // Reid: marker 1's glob becomes marker 9.
  mw->_selectMarker(1);
  mw->reidGlobs();
  pvtest::drain();
  Widget to = XtNameToWidget(mw->reidGlobsDialog.dialogWidget(), "*toText");
  ASSERT_NE(to, nullptr);
  XmTextFieldSetString(to, const_cast<char*>("9"));
  mw->reidGlobsDialog.pressButton(VwDialogOk);
  pvtest::drain();
  EXPECT_EQ(globWith(1), -1);
  EXPECT_EQ(globWith(9), 0);

  // Unid Range: marker 2's glob loses its id.
  mw->_selectMarker(2);
  mw->unidRange();
  pvtest::drain();
  mw->unidGlobsDialog.pressButton(VwDialogOk);
  pvtest::drain();
  EXPECT_EQ(globWith(2), -1);
  EXPECT_EQ(globWith(3), 2);

  // Delete Unided: the globs without an id go, those with one stay.
  mw->deleteUnided();
  pvtest::drain();
  mw->deleteGlobsDialog.pressButton(VwDialogOk);
  pvtest::drain();
  EXPECT_EQ(globCount(), 2);
  EXPECT_GE(globWith(9), 0);
  EXPECT_GE(globWith(3), 0);
}

}  // namespace
