#pragma once
// The Motif and GL half of the problem set-up window: the window's viewer,
// whose scene manipulator is the window's scene (the set-up's graphic model
// is set on it and its body selection is the window's), the drawable that
// shows the real markers as boxes on their bodies, marker picking with the
// mouse, creating, moving and binding markers, aiming the view, and the
// Body menu's hide options.
//
// A marker whose body is not in the scene's graphic model (or any marker
// while there is no model) has no place in the scene: it is not drawn and
// cannot be picked, and binding or aiming at it changes nothing.
#include <X11/Intrinsic.h>

#include "animation/VagDrawable.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/VhCameraRay.h"
#include "widgets/VwCallbackHandler.h"
#include "widgets/VwFSDialog.h"
#include "windows/ProblemSetupWindow.h"
#include "windows/motif/HideOptions.h"
#include "windows/motif/VagwSceneManip.h"

class MotifSetupDialog;
class VagBody;
class VwArgList;

class MotifSetupDialog_LocalData : public ProblemSetupWindow::Impl,
                                   public VwCallbackHandler<MotifSetupDialog_LocalData> {
 public:
  // Draws every real marker of the problem definition that has a body.
  class Drawable : public VagDrawable {
   public:
    explicit Drawable(MotifSetupDialog_LocalData* owner) : owner(owner) {}
    void draw(bool pushMatrix) override;
    MotifSetupDialog_LocalData* owner;
  };
  // Any hide or unhide redraws the viewer.
  class HideOptionsClient : public HideOptions::Client {
   public:
    explicit HideOptionsClient(MotifSetupDialog_LocalData* owner) : owner(owner) {}
    void hiddenChanged() override;
    MotifSetupDialog_LocalData* owner;
  };

  MotifSetupDialog_LocalData(ProblemSetupData* setupData, MotifSetupDialog* owner);
  ~MotifSetupDialog_LocalData() override;

  // Prepares the scene (floor hidden, the marker drawable added, the viewer
  // callbacks), creates the viewer "sceneManip" under the parent with the
  // given arguments, the shared context slot and the view-mode popup,
  // switches Alt-button navigation on, appends "Select Marker" to the popup
  // and manages the viewer. Once.
  void buildViewer(Widget parent, const VwArgList& args);

  // The dialog's widgets (windows/MotifSetupDialog.cpp): the menus File,
  // View, Marker, Show and Body, then the viewer.
  void createContents(Widget childArea);
  // Widgets, folder, selected folder and file-name pattern on first use
  // only; a null pattern sets the folder alone.
  void prepareFileDialog(VwFSDialog& dialog, const char* name, const VtStr& directory, const char* pattern);

  // ---- File commands ----
  void openProbSpec();
  void importFromCaptureProject();
  void openBodyDef();
  void openLimits();
  void openSearchParams();
  void importProbDefMapping();
  void saveProbDef();
  void saveBodyDef();

  // ---- User-interface hooks ----
  void redraw() override;
  VagGraphicModel* graphicModel() override;
  void clearBodySelection() override;
  void setGraphicModel(VagGraphicModel* model) override;
  void updateHideOptions() override;
  VtPoint toBodyCoordinates(const VtPoint& point, VaGenericBody* body) override;
  void showError(const VtStr& text) override;
  VaGenericBody* selectedBody() override;
  void selectBody(int bodyId) override;

  // ---- Commands ----
  void unselectMarker();
  void deleteSelectedMarker();
  void deleteMarker(int id);
  void bindSelectedMarker();
  void aimAtSelectedBody();
  void aimAtSelectedMarker();
  // 1: the viewer's own mouse handling; 2: a plain left click picks a marker.
  void setSelectMode(int mode);
  void selectMarkerMode() { setSelectMode(2); }
  void skinToggled();
  void bonesToggled();
  void setShowSkin(bool on);
  void setShowBones(bool on);

  bool hasOneSelectedMarker() const { return selectedMarkers.count() == 1; }
  int markerCount() const;
  Ray pixelToRay(int x, int y);

  // The drawable body of the marker's body name, or null.
  VagBody* markerBody(int id);
  // The marker's place in the scene; with verbose, traced on standard
  // error. A marker without a body gives its body-definition position.
  VtPoint markerGlobalPosition(int id, bool verbose);
  // A point placed with the manipulator's marker rays: a new marker, or
  // with "Reposition" on, the selected marker moved there.
  void markerCreated(const VtPoint& point);
  // Picks the marker nearest the ray under a plain button-1 press.
  void handleViewerInput(XEvent* event);

  int selectMode = 1;
  Drawable drawable;
  MotifSetupDialog* owner;
  GLXContext* sharedContextSlot = nullptr;
  VwFSDialog probDefFileDialog;
  VwFSDialog bodyDefFileDialog;
  VwFSDialog limitsDialog;
  VwFSDialog searchParamsDialog;
  VwFSDialog openProjectDialog;
  VwFSDialog openProbSpecDialog;
  VtStr lastProjectPath;
  VtStr lastProbSpecPath;
  HideOptions hideOptions;
  HideOptionsClient hideOptionsClient;
  Widget repositionToggle = nullptr;
  VagwSceneManip viewer;

 private:
  void reportNoBody(int id);
  Widget dialogWidget() const;
  // The chosen path, or null after Cancel.
  VtStr choosePath(VwFSDialog& dialog, const char* name, const char* pattern, const VtStr& defaultPath,
                   const char* title, int mode);
  static void modeChanged(VagSceneManip* scene, void* data, bool notify);
  static void selectionChanged(VagSceneManip* scene, void* data);
  static void markerPlaced(VagSceneManip* scene, void* data, const VtPoint& point, bool shift);
  static void viewerInput(VgwGLWidget* widget, void* data, XEvent* event);
};
