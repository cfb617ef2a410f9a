// The 3D View over the sample project: Window > 3D View... builds the
// dialog once, and its client answers from the working model: the
// predicted and measured markers where the sample put them, the selected
// marker's rays ending at its measured point, the current camera and its
// pose, and the options saved with the project.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/IntrinsicP.h>
#include <Xm/PushBG.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "graphics/VgRect.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/ShownSample.h"
#include "scene/VagScene.h"
#include "setup/CameraParams.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/VwTextField.h"
#include "widgets/tests/GuiProbe.h"

namespace {

float distance(const VtPoint& a, const VtPoint& b) { return (a - b).length(); }

// The sample (2 cameras, 4 frames) opened in a shown main window, frame 1's
// globs found and each given the id of the marker whose blob it lies on,
// and the measured positions built from them.
class ThreeDViewSample : public ::testing::Test, protected pvtest::ShownSample {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    ASSERT_NO_FATAL_FAILURE(openSample(900, 800));
    {
      Transaction t;
      mw->_setCurrentFrameId(t, 1);
    }
    pvtest::drain();
    const SampleScene scene(settings);
    world = scene.markerPositions(scene.pose(1));
    for (int c = 1; c <= settings.cameras; ++c) {
      const VhRDCamera* globs = mw->_rawDataCameraAt(1, c, set);
      ASSERT_TRUE(globs);
      for (int g = 0; g < globs->globs.count(); ++g) {
        float gx = 0, gy = 0;
        VtReferenceToImage(globs->globs[g].x, globs->globs[g].y, settings.width, settings.height, 0.0f, gx,
                           gy);
        for (size_t m = 0; m < world.size(); ++m) {
          float px = 0, py = 0;
          scene.projectToPixel(world[m], c - 1, px, py);
          if (std::hypot(px - gx, py - gy) <= 1) mw->_setGlobId(g, int(m) + 1, set, c - 1, 1);
        }
      }
    }
    mw->_updateMeasuredPositions();
  }
  void TearDown() override { closeSample(); }
  Widget windowEntry(const char* label) {
    Widget pulldown = XtNameToWidget(mw->mainForm, "*windowPulldown");
    CompositeWidget c = reinterpret_cast<CompositeWidget>(pulldown);
    for (Cardinal i = 0; i < c->composite.num_children; ++i)
      if (XmIsPushButtonGadget(c->composite.children[i]) &&
          pvtest::xmStringResource(c->composite.children[i], XmNlabelString) == label)
        return c->composite.children[i];
    return nullptr;
  }

  // The shown dialog's viewer looking along -z at the sample from beyond
  // its cameras, as the 3-D views look by default, only farther off.
  VagwSceneManip& viewFromAbove() {
    mw->setThreeDWindowVisible(true);
    MotifThreeDDialog& d = mw->threeDDialog;
    EXPECT_TRUE(pvtest::pumpUntil([&] { return d.localData->viewer.glWidget.normal.glInitialised; }));
    VtCoordSystem pose;
    pose.setTranslation(VtPoint(0, 0, 600));
    d.localData->viewer.setCameraTransform(pose);
    return d.localData->viewer;
  }
  void setShown(int toggle, bool on) {
    XmToggleButtonSetState(mw->threeDDialog.localData->showToggles[toggle].toggle, on, True);
  }
  // The window pixel (y from the top) of a scene point.
  static void pixelOf(VagwSceneManip& v, const VtPoint& p, int& x, int& y) {
    v.beginDrawing();
    VtCoordSystem m;
    v.sceneToClipMatrix(m);
    v.endDrawing();
    VtPoint ndc;
    VagScene::projectPoint(ndc, p, m);
    const int w = v.glWidget.normal.width, h = v.glWidget.normal.height;
    x = int(std::lround((ndc.x + 1) / 2 * (w - 1)));
    y = int(std::lround((h - 1) - (ndc.y + 1) / 2 * (h - 1)));
  }
  // Whether a pixel within one of the point's shows the colour (0xRRGGBB).
  static bool shows(VagwSceneManip& v, const VgLRect& image, const VtPoint& p, uint32_t colour) {
    int x = 0, y = 0;
    pixelOf(v, p, x, y);
    const int w = v.glWidget.normal.width, h = v.glWidget.normal.height;
    EXPECT_TRUE(x > 0 && y > 0 && x < w - 1 && y < h - 1) << "off the view: " << x << ", " << y;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((image.pixel(x + dx, h - 1 - (y + dy)) >> 8) == colour) return true;
    return false;
  }
  // Camera 1 gets a calibration frame per frame of the sample, moving by
  // step along x at each.
  void moveFirstCamera(float step) {
    VhCalibration& cal = *set->calibration.data;
    for (int f = 1; f <= settings.frames; ++f) cal.storeFrame(0, f);
    set->rebuildCameraTransforms();
    for (int f = 1; f <= settings.frames; ++f) {
      FrameTransform t;
      t.translation = VtPoint(step * float(f - 1), 0, 0);
      set->cameraTransforms[0][f - 1] = frameTransformToCoordSystem(t);
    }
    mw->_setCombinedCamerasToSceneFrame();
  }
  static VgLRect redrawAndRead(VagwSceneManip& v) {
    v.glWidget.normal.redrawNow();
    VgLRect image;
    EXPECT_TRUE(v.glWidget.normal.readPixels(image));
    return image;
  }

  std::vector<VtPoint> world;
};

TEST_F(ThreeDViewSample, TheMenuBuildsTheDialogOnceOverTheProject) {
  Widget entry = windowEntry("3D View...");
  ASSERT_NE(entry, nullptr);
  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  MotifThreeDDialog& d = mw->threeDDialog;
  ASSERT_FALSE(d.hasNoWidget());
  EXPECT_STREQ(XtName(d.dialogWidget()), "threeDDlg");
  EXPECT_EQ(XtNameToWidget(mw->mainForm, "*threeDDlg"), d.dialogWidget());
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  EXPECT_TRUE(mw->threeDWindowWasOpen() || d.isShown());
  // The model's 3-D twin is in the dialog's scene and is the handles' one.
  ASSERT_NE(mw->modelAnims.anims[1], nullptr);
  EXPECT_EQ(mw->modelAnims.anims[1]->parent, &d.scene());
  EXPECT_EQ(d.localData->masterAnimation, mw->modelAnims.anims[1]);
  mw->setThreeDSceneFrame(3);
  EXPECT_EQ(d.scene().frame(), 3);
  mw->setThreeDSceneFrame(1);

  // Rays of marker 1 and its neighbours over the sample, looked at through
  // camera 2.
  mw->_selectMarker(1);
  XmToggleButtonSetState(d.localData->showToggles[ThreeDDialog_LocalData::kRays].toggle, True, True);
  mw->threeDDialogClient.setCurrentCamera(1);
  testing::internal::CaptureStderr();
  d.localData->lookThroughCamera();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  d.localData->viewer.glWidget.normal.redrawNow();
  pvtest::drain();
  std::string written;
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(d.shell()), XtWindow(d.shell()), "ThreeDViewSample", &written))
      << written;

  mw->setThreeDWindowVisible(false);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !pvtest::isViewable(d.shell()); }));
}

// The model joins the 3D View with the Show menu's Skin and Bones, which
// are on from the start: its skeleton shows without touching the menu.
TEST_F(ThreeDViewSample, TheModelDrawsAsTheShowMenuSays) {
  const VagAnim* model = mw->modelAnims.anims[1];
  ASSERT_NE(model, nullptr);
  const ThreeDDialog_LocalData& show = *mw->threeDDialog.localData;
  ASSERT_TRUE(show.isShown(ThreeDDialog_LocalData::kBones));
  EXPECT_TRUE(model->showBones);
  EXPECT_EQ(model->showSkin, show.isShown(ThreeDDialog_LocalData::kSkin));
}

TEST_F(ThreeDViewSample, TheClientAnswersFromTheModel) {
  MotifMainWindow::Impl::ThreeDDialogClient& client = mw->threeDDialogClient;
  ASSERT_FALSE(world.empty());

  // Predicted markers: every marker, ids ascending.
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  client.predictedMarkerPositions(points, ids);
  ASSERT_EQ(ids.count(), int(world.size()));
  for (int i = 1; i < ids.count(); ++i) EXPECT_LT(ids[i - 1], ids[i]);

  // Measured points: where the sample put the markers.
  VtDArray<VtPoint> raw;
  VtDArray<int> rawIds;
  client.rawPointPositions(raw, rawIds);
  ASSERT_GT(rawIds.count(), 0);
  for (int i = 0; i < rawIds.count(); ++i) {
    ASSERT_GE(rawIds[i], 1);
    ASSERT_LE(rawIds[i], int(world.size()));
    EXPECT_LT(distance(raw[i], world[size_t(rawIds[i] - 1)]), 1.0f) << "marker " << rawIds[i];
  }

  // No single selected marker: no rays. One: a ray from each camera that
  // sees it, ending at its measured point.
  VtDArray<Ray> rays;
  VtDArray<int> cameras;
  client.cameraRays(rays, cameras);
  EXPECT_EQ(rays.count(), 0);
  const int id = rawIds[0];
  client.selectMarker(id);
  EXPECT_EQ(client.selectedMarker(), id);
  EXPECT_TRUE(client.selectedMarkerHasPosition());
  client.cameraRays(rays, cameras);
  ASSERT_EQ(rays.count(), 2);
  EXPECT_EQ(cameras[0], 0);
  EXPECT_EQ(cameras[1], 1);
  for (const Ray& r : rays) EXPECT_LT(distance(r.pos + r.dir, raw[0]), 1.0f);
  client.selectMarker(0);
  EXPECT_EQ(client.selectedMarkers().count(), 0);

  // The current camera, its number across the sets, and its pose: the
  // camera looks at the markers (down its -z axis).
  EXPECT_EQ(client.currentCamera(), 0);
  client.setCurrentCamera(1);
  EXPECT_EQ(set->currentCamera, 1);
  EXPECT_EQ(client.currentCamera(), 1);
  const VtNullable<VtCoordSystem> pose = client.currentCameraTransform();
  ASSERT_FALSE(pose.isNull());
  const VtPoint eye = pose.value().getTranslation();
  const VtPoint back(pose.value().m[2][0], pose.value().m[2][1], pose.value().m[2][2]);
  EXPECT_NEAR(back.length(), 1.0f, 1e-4);
  VtPoint centre(0, 0, 0);
  for (const VtPoint& p : world) centre = centre + p * (1.0f / float(world.size()));
  const VtPoint toCentre = centre - eye;
  EXPECT_GT(-back.dot(toCentre) / toCentre.length(), 0.9f);

  EXPECT_FLOAT_EQ(client.markerSize(), mw->markerSize);
}

TEST_F(ThreeDViewSample, SelectionAndHiddenBodiesFollowTheThreeDScene) {
  MotifMainWindow::Impl::ThreeDDialogClient& client = mw->threeDDialogClient;
  VagAnim* twin = mw->modelAnims.anims[1];
  ASSERT_TRUE(twin && twin->graphicModel());
  VagBody* body = twin->graphicModel()->findBody(mw->_markerBodyName(1));
  ASSERT_NE(body, nullptr);

  // A body picked in the 3-D scene is the same body of the main animation.
  mw->threeDDialog.scene().selectBody(twin, body->bodyId, 0);
  client.selectionChanged();
  EXPECT_EQ(mw->scene.selectedAnim(), mw->modelAnims.anims[0]);
  EXPECT_EQ(mw->scene.selectedBody(), body);
  mw->clearSceneSelections();
  EXPECT_FALSE(mw->scene.hasSelection());
  EXPECT_FALSE(mw->threeDDialog.scene().hasSelection());

  // Markers of a body hidden in the 3-D scene are not shown there.
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  client.predictedMarkerPositions(points, ids);
  const int all = ids.count();
  int onBody = 0;
  for (int id : ids) onBody += mw->_markerBodyName(id) == body->name();
  ASSERT_GT(onBody, 0);
  twin->hideBody(body->bodyId);
  VtDArray<VtPoint> shown;
  VtDArray<int> shownIds;
  client.predictedMarkerPositions(shown, shownIds);
  EXPECT_EQ(shownIds.count(), all - onBody);
  for (int id : shownIds) EXPECT_NE(mw->_markerBodyName(id), body->name()) << id;
  twin->unhideBody(body->bodyId);
}

TEST_F(ThreeDViewSample, TheRawPathIsMadeOnFirstDrawAndLeavesTheFrameAsItWas) {
  MotifMainWindow::Impl::ThreeDDialogClient& client = mw->threeDDialogClient;
  VtDArray<VtPoint> before;
  VtDArray<int> beforeIds;
  client.rawPointPositions(before, beforeIds);
  ASSERT_GT(beforeIds.count(), 0);
  const int id = beforeIds[0];
  client.selectMarker(id);
  mw->setThreeDWindowVisible(true);
  MotifThreeDDialog& d = mw->threeDDialog;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return d.localData->viewer.glWidget.normal.glInitialised; }));
  XmToggleButtonSetState(d.localData->showToggles[ThreeDDialog_LocalData::kRawPath].toggle, True, True);
  EXPECT_FALSE(mw->rawPathValid);
  testing::internal::CaptureStderr();
  d.localData->viewer.glWidget.normal.redrawNow();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mw->rawPathValid);
  EXPECT_EQ(mw->rawPathFirstFrame, 1);
  EXPECT_EQ(mw->rawPathLastFrame, settings.frames);
  ASSERT_EQ(mw->rawPath.count(), settings.frames);
  // Frame 1's point lies where the sample put the marker.
  ASSERT_FALSE(mw->rawPath[0].isNull());
  EXPECT_LT(distance(mw->rawPath[0].value(), world[size_t(id - 1)]), 1.0f);
  // The later frames have no globs, so no point: none is left over from
  // the frame measured before.
  for (int f = 2; f <= settings.frames; ++f) EXPECT_TRUE(mw->rawPath[f - 1].isNull()) << "frame " << f;
  // The measured frame is the scene's again.
  VtDArray<VtPoint> after;
  VtDArray<int> afterIds;
  client.rawPointPositions(after, afterIds);
  ASSERT_EQ(afterIds.count(), beforeIds.count());
  for (int i = 0; i < after.count(); ++i) EXPECT_LT(distance(after[i], before[i]), 1e-3f);
}

// A moving camera's axis paths: made from its calibration frames on the
// first draw, kept while it stays current, made again for another camera,
// and an optimisation's smoothed set drawn in its own colour.
TEST_F(ThreeDViewSample, CameraPathsFollowTheCurrentCamerasMotion) {
  moveFirstCamera(12.0f);
  mw->threeDDialogClient.setCurrentCamera(0);
  VagwSceneManip& viewer = viewFromAbove();
  // The model's skin stands before a stretch of the paths in this view.
  setShown(ThreeDDialog_LocalData::kSkin, false);

  const uint32_t kOwnPath = 0x2F2FFF, kSmoothedPath = 0xFF7F7F;
  VgLRect image = redrawAndRead(viewer);
  EXPECT_EQ(mw->cameraAxisPaths1.count(), 0) << "not made while Camera Paths is off";
  setShown(ThreeDDialog_LocalData::kCameraPaths, true);
  image = redrawAndRead(viewer);
  ASSERT_EQ(mw->cameraAxisPaths1.count(), 3);
  const VtDArray<VtPoint> centres = mw->cameraAxisPaths1[0];
  ASSERT_EQ(centres.count(), settings.frames);
  for (int f = 2; f <= settings.frames; ++f)
    EXPECT_NEAR(distance(centres[f - 1], centres[f - 2]), 12.0f, 0.05f) << f;
  for (int a = 0; a < 3; ++a)
    for (int f = 1; f < settings.frames; ++f) {
      const VtDArray<VtPoint>& path = mw->cameraAxisPaths1[a];
      const VtPoint mid = (path[f - 1] + path[f]) * 0.5f;
      EXPECT_TRUE(shows(viewer, image, mid, kOwnPath)) << "path " << a << " frame " << f;
    }
  std::string written;
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(mw->threeDDialog.shell()), XtWindow(mw->threeDDialog.shell()),
                                     "ThreeDViewCameraPaths", &written))
      << written;

  // Another camera without motion: no paths.
  mw->threeDDialogClient.setCurrentCamera(1);
  image = redrawAndRead(viewer);
  ASSERT_EQ(mw->cameraAxisPaths1.count(), 3);
  EXPECT_EQ(mw->cameraAxisPaths1[0].count(), 0);
  EXPECT_FALSE(shows(viewer, image, (centres[0] + centres[1]) * 0.5f, kOwnPath));

  // A smoothed set stands for the camera it was made for, whichever is
  // current, over the camera's own.
  mw->cameraAxisPaths3.setCount(1);
  for (const VtPoint& p : centres) mw->cameraAxisPaths3[0].append(p + VtPoint(0, 30, 0));
  image = redrawAndRead(viewer);
  EXPECT_TRUE(shows(viewer, image, (centres[1] + centres[2]) * 0.5f + VtPoint(0, 30, 0), kSmoothedPath));

  setShown(ThreeDDialog_LocalData::kCameraPaths, false);
  image = redrawAndRead(viewer);
  EXPECT_FALSE(shows(viewer, image, (centres[1] + centres[2]) * 0.5f + VtPoint(0, 30, 0), kSmoothedPath));
}

// View > Generate Camera puts the current camera where the view's camera
// is; looking through it gives the view back.
TEST_F(ThreeDViewSample, GenerateCameraPlacesTheCurrentCameraAtTheView) {
  MotifMainWindow::Impl::ThreeDDialogClient& client = mw->threeDDialogClient;
  VagwSceneManip& viewer = viewFromAbove();
  // A view that is not square to the axes: camera 2's, moved aside.
  client.setCurrentCamera(1);
  mw->threeDDialog.localData->lookThroughCamera();
  VtCoordSystem view;
  viewer.cameraTransform(view);
  view.setTranslation(view.getTranslation() + VtPoint(20, -10, 15));
  viewer.setCameraTransform(view);
  viewer.cameraTransform(view);

  client.setCurrentCamera(0);
  moveFirstCamera(12.0f);
  setShown(ThreeDDialog_LocalData::kCameraPaths, true);
  redrawAndRead(viewer);
  ASSERT_EQ(mw->cameraAxisPaths1.count(), 3);
  ASSERT_EQ(mw->cameraAxisPaths1[0].count(), settings.frames);
  Widget entry = XtNameToWidget(mw->threeDDialog.dialogWidget(), "*generateCamera");
  ASSERT_NE(entry, nullptr);
  testing::internal::CaptureStderr();
  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  testing::internal::GetCapturedStderr();
  pvtest::drain();
  // The placed camera stands still: the paths of its old motion are gone.
  redrawAndRead(viewer);
  ASSERT_EQ(mw->cameraAxisPaths1.count(), 3);
  EXPECT_EQ(mw->cameraAxisPaths1[0].count(), 0);
  const VtNullable<VtCoordSystem> pose = client.currentCameraTransform();
  ASSERT_FALSE(pose.isNull());
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(pose.value().m[r][k], view.m[r][k], r == 3 ? 0.05f : 1e-3f) << r << "," << k;

  // The point 100 ahead of the view is at the middle of the camera's image.
  const VtPoint ahead = view.getTranslation() - VtPoint(view.m[2][0], view.m[2][1], view.m[2][2]) * 100.0f;
  float x = 0, y = 0;
  mw->cameraSets.combined.merged.projectPoint(ahead, 0, x, y);
  EXPECT_NEAR(x, 256.0f, 1.0f);
  EXPECT_NEAR(y, 220.0f, 1.0f);

  viewer.setCameraTransform(VtCoordSystem());
  mw->threeDDialog.localData->lookThroughCamera();
  VtCoordSystem back;
  viewer.cameraTransform(back);
  EXPECT_LT((back.getTranslation() - view.getTranslation()).length(), 0.05f);

  // Without a current camera nothing moves.
  set->currentCamera = -1;
  testing::internal::CaptureStderr();
  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No current camera\n");
}

// A value typed into Window > System Variables... moves the model that the
// 3-D view shows.
TEST_F(ThreeDViewSample, AVariableTypedInSystemVariablesMovesTheModelInTheView) {
  MotifMainWindow::Impl::ThreeDDialogClient& client = mw->threeDDialogClient;
  VagwSceneManip& viewer = viewFromAbove();
  client.setCurrentCamera(1);
  mw->threeDDialog.localData->lookThroughCamera();
  const VgLRect before = redrawAndRead(viewer);
  VtDArray<VtPoint> was;
  VtDArray<int> wasIds;
  client.predictedMarkerPositions(was, wasIds);
  ASSERT_GT(wasIds.count(), 0);

  Widget entry = windowEntry("System Variables...");
  ASSERT_NE(entry, nullptr);
  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  VarDialog::LocalData* vars = mw->varDialog.localData();
  ASSERT_NE(vars, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(mw->varDialog.shell()); }));
  // The first variable moves the whole model: the root's first degree.
  ASSERT_GT(vars->variables.count(), 0);
  const VarInfo first = vars->variables[0];
  ASSERT_FALSE(first.value.isNull());
  VtDArray<void*> keys;
  keys.append(reinterpret_cast<void*>(intptr_t(first.id)));
  vars->list.selectKeys(keys, true);
  char typed[32];
  std::snprintf(typed, sizeof typed, "%.3f", first.value.value() * vars->valueField.factor + 30.0f);
  VwSetTextFieldString(vars->valueField.textField, typed);
  testing::internal::CaptureStderr();
  XtCallCallbacks(vars->valueField.textField, XmNactivateCallback, nullptr);
  pvtest::drain();
  testing::internal::GetCapturedStderr();

  VtDArray<VtPoint> now;
  VtDArray<int> nowIds;
  client.predictedMarkerPositions(now, nowIds);
  ASSERT_EQ(nowIds.count(), wasIds.count());
  for (int i = 0; i < now.count(); ++i) EXPECT_GT(distance(now[i], was[i]), 1.0f) << "marker " << nowIds[i];
  const VgLRect after = redrawAndRead(viewer);
  int changed = 0;
  for (int y = 0; y < viewer.glWidget.normal.height; ++y)
    for (int x = 0; x < viewer.glWidget.normal.width; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_GT(changed, 50);
  // Side by side for the shot.
  XtVaSetValues(mw->threeDDialog.shell(), XmNx, 0, XmNy, 0, nullptr);
  XtVaSetValues(mw->varDialog.shell(), XmNx, 460, XmNy, 0, nullptr);
  pvtest::drain();
  viewer.glWidget.normal.redrawNow();
  Display* dpy = XtDisplay(mw->threeDDialog.shell());
  XSync(dpy, False);
  std::string written;
  EXPECT_TRUE(pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "ThreeDViewAfterVariableEdit", &written))
      << written;
}

TEST_F(ThreeDViewSample, OptionsGoIntoTheProjectAndComeBack) {
  mw->setThreeDWindowVisible(true);
  ThreeDViewOptions options;
  options.show.rays = true;
  options.backgroundColor = 0x204060;
  mw->restoreThreeDViewState(options);
  PendravineProject project;
  mw->saveWindowStates(project);
  ASSERT_FALSE(project.threeDViewOptions.show.rays.isNull());
  EXPECT_TRUE(project.threeDViewOptions.show.rays.value());
  EXPECT_EQ(project.threeDViewOptions.backgroundColor.value(), 0x204060);
  EXPECT_TRUE(project.threeDViewOptions.show.skin.isNull());
  EXPECT_TRUE(project.threeDViewOptions.window.isOpen.value());
}

}  // namespace
