#pragma once
// The "Import Camera Sets" dialog: a project path ("From Project") and the
// list of that project's camera sets; "Import" hands the selection to the
// controller.
#include "widgets/VwList.h"
#include "widgets/VwPathSelector.h"
#include "windows/ImportCameraSet.h"
#include "windows/motif/PVDialog.h"

class MotifImportCameraSetsView : public ImportCameraSet::View, public PVDialog<MotifImportCameraSetsView> {
 public:
  explicit MotifImportCameraSetsView(ImportCameraSet::Model* model);

  void show() override;
  void hide() override;
  void listCameraSets(ImportCameraSet::Model& model) override;
  VtDArray<int> selectedCameraSets() override;
  void createContents(Widget childArea) override;

  ImportCameraSet::Model* model;
  VwOptionalPathSelector projectPath;
  VwList list;

 private:
  static bool pathEntered(VwOptionalPathSelector* selector, void* view, const VtStr& path);
};
