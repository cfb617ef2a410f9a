#pragma once
// "Problem Setup": the problem set-up window's dialog, a menu bar (File,
// View, Marker, Show, Body) over the window's 3-D viewer. It owns the
// window's Motif half and carries out the File menu, which opens and saves
// the problem set-up documents of the controller's ProblemSetupData.
#include <GL/glx.h>

#include "windows/ProblemSetupWindow.h"
#include "windows/motif/MotifSetupDialogLocalData.h"
#include "windows/motif/PVDialog.h"

class VagBody;
class VagSceneManip;
class VgwGLWidget;

class MotifSetupDialog : public PVDialog<MotifSetupDialog>, public ProblemSetupWindow {
 public:
  explicit MotifSetupDialog(ProblemSetupData* setupData);
  ~MotifSetupDialog() override;

  void createContents(Widget childArea) override;

  // ---- ProblemSetupWindow ----
  bool isBuilt() override { return VwDialogBase::dialogWidget() != nullptr; }
  void show() override { PVDialogBase::show(*this); }
  void hide() override { VwDialogBase::hide(); }
  ProblemSetupWindow::Impl* impl() override { return localData; }

  void setSharedContextSlot(GLXContext* slot) { localData->sharedContextSlot = slot; }
  void selectBody(VagBody* body);
  VagBody* selectedBody();
  void setRealMarkerBodyName(int id, const VtStr& name);
  void setBodyDefMarkerPosition(int id, const VtPoint& position);
  void postRedraw(Transaction& t) { localData->postRedraw(t); }
  WindowState windowState() const { return capture(); }
  void setWindowState(const WindowState& state) { restore(state); }

  // Never called by the program.
  VgwGLWidget& glWidget() { return localData->viewer.glWidget; }
  VagSceneManip& scene() { return localData->viewer; }
  VtStr problemDefinitionPath() const;
  VtStr bodyDefinitionPath() const;
  VtStr limitsPath() const;
  void setSelectedMarker(int id) { localData->setSelectedMarker(id); }
  void deleteMarker(int id) { localData->deleteMarker(id); }

  MotifSetupDialog_LocalData* localData;
};
