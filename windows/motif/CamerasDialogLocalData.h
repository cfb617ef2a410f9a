#pragma once
// What the cameras dialog keeps behind its widgets: the window logic's
// hooks, the fields and panes, and the handlers of every control.
#include <X11/Intrinsic.h>

#include "widgets/VwCallbackHandler.h"
#include "widgets/VwFSDialog.h"
#include "widgets/VwList.h"
#include "widgets/VwOptionMenu.h"
#include "widgets/VwRangeDialog.h"
#include "widgets/VwScaleText.h"
#include "widgets/VwTabBox.h"
#include "windows/CamerasWindow.h"
#include "windows/motif/CameraSetHList.h"
#include "windows/motif/LabelText.h"
#include "windows/motif/MotifCamerasDialog.h"
#include "windows/motif/TwoValueFrame.h"

class CamerasDialog_LocalData : public CamerasWindow::Impl, public GUI<CamerasDialog_LocalData> {
 public:
  // What the tree has selected, which decides the mapped pane.
  enum Selection { NoSelection, CameraSetSelected, CameraSelected, ModelSelected };

  // Holds the owning local data. (GUI<T>::Member is the callback type: name
  // this one in full inside the field classes.)
  struct Member {
    explicit Member(CamerasDialog_LocalData* data) : data(data) {}
    CamerasDialog_LocalData* data;
  };

  // Commits through the dialog's commit handler; named by its label.
  class LabelText : public ::LabelText, public CamerasDialog_LocalData::Member {
   public:
    explicit LabelText(CamerasDialog_LocalData* data) : CamerasDialog_LocalData::Member(data) {
      owner = data;
    }
    void apply() override { data->commitField(textField); }
    const char* name() const override { return labelText(); }
  };
  class StartTimeLabelText : public LabelText {
   public:
    using LabelText::LabelText;
    const char* labelText() const override { return "Start Time"; }
  };
  class FrameRateLabelText : public LabelText {
   public:
    using LabelText::LabelText;
    const char* labelText() const override { return "Frame Rate"; }
  };
  class RayWeightLabelText : public LabelText {
   public:
    using LabelText::LabelText;
    const char* labelText() const override { return "Ray Weight"; }
  };
  class FocalLengthLabelText : public LabelText {
   public:
    using LabelText::LabelText;
    const char* labelText() const override { return "Focal Length"; }
  };

  class CameraApertureFrame : public TwoValueFrame, public CamerasDialog_LocalData::Member {
   public:
    explicit CameraApertureFrame(CamerasDialog_LocalData* data) : CamerasDialog_LocalData::Member(data) {}
    void applyFirst() override { data->commitField(x.textField); }
    void applySecond() override { data->commitField(y.textField); }
    const char* firstLabel() const override { return "Width"; }
    const char* secondLabel() const override { return "Height"; }
    const char* title() const override { return "Camera Aperture"; }
  };
  class PlacementOffsetFrame : public TwoValueFrame, public CamerasDialog_LocalData::Member {
   public:
    explicit PlacementOffsetFrame(CamerasDialog_LocalData* data) : CamerasDialog_LocalData::Member(data) {}
    void applyFirst() override { data->commitPlacementOffset(); }
    void applySecond() override { data->commitPlacementOffset(); }
    const char* firstLabel() const override { return "X"; }
    const char* secondLabel() const override { return "Y"; }
    const char* title() const override { return "Placement Offset"; }
  };

  class XFormListener : public XYZTextFields::Listener, public Member {
   public:
    using Member::Member;
  };
  class CameraSetXFormListener : public XFormListener {
   public:
    using XFormListener::XFormListener;
    void valuesEntered(XYZTextFields&) override { data->cameraSetPlacementEntered(); }
  };
  class CameraXFormListener : public XFormListener {
   public:
    using XFormListener::XFormListener;
    void valuesEntered(XYZTextFields&) override { data->cameraTransformEntered(); }
  };

  class CameraSetListClient : public CameraSetListInterface::Client {
   public:
    explicit CameraSetListClient(CamerasDialog_LocalData* data) : data(data) {}
    void selectionChanged() override { data->treeSelectionChanged(); }
    Widget popupMenu() override { return data->popupMenuForSelection(); }
    CamerasDialog_LocalData* data;
  };

  explicit CamerasDialog_LocalData(MotifCamerasDialog* dialog);
  ~CamerasDialog_LocalData() override;

  // ---- Hooks of the window logic ----
  void refreshCameraSetList() override;
  void updateCameraSetFields() override;
  CamerasWindow::Client* client() override { return windowClient; }
  bool readStartTime(float& value) override;
  bool readFrameRate(float& value) override;
  bool readPlacement(float placement[6]) override;
  void selectCameraSet(CameraSet* set) override;
  int fillCameraSetContents(CameraSet* set) override;

  // ---- Building ----
  void build(Widget childArea);
  void buildCameraSetPane(Widget pane);
  void buildSyncPage(Widget page);
  void buildTransformPage(Widget page);
  void buildImagePage(Widget page);
  void buildCameraPane(Widget pane);

  void buildTree(Widget childArea);
  void buildPopupMenus();

  // ---- Tree ----
  void addCameraSet(CameraSet* set);
  void removeCameraSet(CameraSet* set);
  void clearCameraSets();
  // The selection handling: the dialog's set and camera, the sync rows and
  // the panes.
  void treeSelectionChanged();
  Widget popupMenuForSelection();
  void makeMaster();
  void moveCameraSet(int direction);
  void removeSelectedCameraSet();
  void removeSelectedModel();

  // ---- File commands of the popup menus ----
  void openModel();
  void openCalibration();
  void saveGlobIds();
  void importCameraParams();
  void exportCameraParams();
  void exportBakedCameraParams();
  void exportImageFeatures();

  // ---- Panes ----
  // Maps the pane of the selection and fills it.
  void showPanes(Selection kind);
  // The camera pane's fields from the main window.
  void showCameraFields();
  // The current camera of the dialog's set; -1 without one.
  int currentCamera() const;

  // ---- Handlers ----
  void commitField(Widget committed);
  void commitPlacementOffset();
  void cameraSetPlacementEntered();
  void cameraTransformEntered();
  // Sends an entered camera transform; false when it did not parse.
  bool commitCameraTransform();
  void showErrorText(const VtStr& text);
  void reportPending();

  void deinterlaceChanged();
  void linearizeChanged();
  void yScaleEntered();
  void frameOffsetEntered();
  void optimizeStartTime();
  void optimizeStartTimeAndFrameRate();
  void optimizeSync(bool withFrameRate);
  void optimizeTransformForRange();
  void optimizeTransformForFrame();
  void applyToScene();
  void resetCameraMotion();
  void optimizeCameraMotion();

  // ---- Sync points ----
  // "%-20.20s  %5s" of the sync point's name and the set's frame there.
  VtStr syncRowText(int index) const;
  void rebuildSyncRows();
  int selectedSyncIndex() const;
  void addSyncPoint();
  void removeSyncPoint();
  void setSyncFrame(bool set);
  void goToSyncFrame();
  bool goToAllowed() const;

  MotifCamerasDialog* dialog;
  CamerasWindow::Client* windowClient = nullptr;
  MotifCamerasDialog::MotifClient* motifClient = nullptr;
  Selection selection = NoSelection;

  MotifCameraSetHList tree;
  CameraSetListClient listClient;
  Widget cameraSetMenu = nullptr;
  Widget cameraMenu = nullptr;
  Widget modelMenu = nullptr;

  StartTimeLabelText startTime;
  FrameRateLabelText frameRate;
  RayWeightLabelText rayWeight;
  FocalLengthLabelText focalLength;
  CameraApertureFrame cameraAperture;
  PlacementOffsetFrame placementOffset;
  CameraSetXFormListener cameraSetXFormListener;
  CameraXFormListener cameraXFormListener;
  TransRotTextFields cameraSetXForm;
  TransRotTextFields cameraXForm;
  VwTabBox tabBox;
  VwList syncList;
  VwOptionMenu dominanceMenu;
  VwOptionMenu rotationMenu;
  VwOptionMenu deresMenu;
  VwScaleText gamma;

  Widget attributeForm = nullptr;
  Widget cameraSetPane = nullptr;
  Widget cameraPane = nullptr;
  Widget deinterlaceToggle = nullptr;
  Widget linearizeToggle = nullptr;
  Widget yScaleText = nullptr;
  Widget frameOffsetText = nullptr;

  // ---- File commands and the camera-motion range (CamerasDialogFiles.cpp) ----
  enum FileKind { ModelFiles, CalibrationFiles, GlobIdFiles, CameraParamFiles, ImageFeatureFiles };
  // Built on first use under the dialog's widget.
  VwFSDialog& fileDialog(FileKind kind);
  // The chosen path of the kind's dialog, null when cancelled.
  VtStr chooseFile(FileKind kind, const VtStr& defaultPath, const char* title, int mode);
  // "No camera set is selected." in an error box without one.
  bool needCameraSet();
  void buildFrameRangeDialog();
  // Weight defaults of the camera-motion optimisation.
  static const float kSmoothness, kCurrentWeight, kSceneMarkerWeight;

  VwFSDialog fileDialogs[5];
  VwRangeDialog<int> frameRangeDialog;
  Widget smoothnessText = nullptr;
  Widget currentWeightText = nullptr;
  Widget sceneMarkerWeightText = nullptr;

  static const VwOptionMenu::Item dominanceItems[];
  static const VwOptionMenu::Item rotationItems[];
  static const VwOptionMenu::Item deresItems[];
};
