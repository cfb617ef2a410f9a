/*
 * Lets the user pick a project file and choose camera sets from it, and passes these actions to
 * the controller. A path goes from the selector through pathEntered to the controller, which
 * accepts or refuses it. The list is filled from a model with row indices as keys, and the
 * selection is read back as those same indices. They hold only for the name order the model gave
 * when the list was last filled.
 */
#include "windows/motif/MotifImportCameraSetsView.h"

#include <cstdint>

#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwExceptionDialog.h"

MotifImportCameraSetsView::MotifImportCameraSetsView(ImportCameraSet::Model* m) : model(m) {
  projectPath.labelText = "File:";
  setTitle("Import Camera Sets");
  setButtons(2);
  setOkLabel("Import");
  // The controller is looked up at each press, so it may be set after construction; without one, a
  // press does nothing.
  okHook = [](MotifImportCameraSetsView* view, void*) {
    if (view->controller) view->controller->importPressed();
  };
}

void MotifImportCameraSetsView::show() { PVDialogBase::show(*this); }

void MotifImportCameraSetsView::hide() { VwDialogBase::hide(); }

void MotifImportCameraSetsView::listCameraSets(ImportCameraSet::Model& m) {
  // Old rows must go first: the new keys start at 0 again and would otherwise repeat those of the
  // rows still there.
  list.keyedList()->deleteAllItems();
  list.buttons.updateButtons();
  const VtDArray<VtStr> names = m.cameraSetNames();
  for (int i = 0; i < names.count(); ++i) {
    VtDArray<VtStr> texts;
    VtDArray<void*> keys;
    texts.append(names[i]);
    // The key is the index itself, not an address. The first row therefore has a null key, which
    // is a valid selection.
    keys.append(reinterpret_cast<void*>(intptr_t(i)));
    list.appendItems(texts, keys);
  }
}

VtDArray<int> MotifImportCameraSetsView::selectedCameraSets() {
  VtDArray<int> out;
  // Without a keyed list the answer is an empty selection.
  if (!list.keyedList()) return out;
  // Keys come back in list order, whatever order they were clicked in.
  for (void* key : list.selectedKeys()) out.append(int(intptr_t(key)));
  return out;
}

bool MotifImportCameraSetsView::pathEntered(VwOptionalPathSelector*, void* data, const VtStr& path) {
  auto* view = static_cast<MotifImportCameraSetsView*>(data);
  if (view->controller && view->controller->projectPathEntered(path)) return true;
  // Reached when the controller refuses the path, and also when there is no controller.
  VwReportPendingError(view->VwDialogBase::dialogWidget());
  return false;
}

void MotifImportCameraSetsView::createContents(Widget childArea) {
  VwArgList pathArgs;
  pathArgs.attachForm("LR");
  projectPath.setShowToggle(false);
  projectPath.create(childArea, "projectPathSelector", pathArgs);
  projectPath.setLabel("From Project");
  if (model) projectPath.dialog.setDirectory(model->defaultDirectory(), false);
  projectPath.dialog.setFileName("*.pvp");
  projectPath.pathCheckHook = pathEntered;
  projectPath.clientData = this;
  projectPath.manage();

  list.title.title = "Camera Sets";
  list.visibleItems = 10;
  list.selectionType = 3;
  VwArgList listArgs;
  // The list hangs below the path selector's form, so projectPath has to be created before this.
  listArgs.attachForm("LR").attachWidget("T", projectPath.form);
  list.create(childArea, "cameraSetList", listArgs);
  list.manage();
}
