// The graphic model's GL preparation and drawing.
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagLight.h"
#include "animation/VagMaterial.h"
#include "toolkit/VtExceptionHandler.h"

void VagGraphicModel::buildMaterials() {
  for (VagMaterial* m : primaryMaterials)
    if (m) m->build();
  // Primary materials are rebuilt on each call, but these only while they have no display list, so
  // one built earlier keeps its list.
  for (VagMaterial* m : materials)
    if (m && m->displayList() == 0) m->build();
}

void VagGraphicModel::deleteDisplayLists() {
  for (const VtDArray<VagMaterial*>* table : {&primaryMaterials, &materials})
    for (VagMaterial* m : *table)
      if (m) m->deleteDisplayList();
}

void VagGraphicModel::setupLights() {
  // Counts only the lights that are on, so GL indices are packed: a table of off, on, on gives
  // lights 0 and 1.
  int next = 0;
  for (VagLight* light : lights) {
    if (!light || !light->on) continue;
    // GL light 7 is left to the scene.
    if (next == 7) {
      VtReportWarning("Too many lights are on.  Ignoring extra lights.");
      return;
    }
    light->apply(next++);
  }
}

void VagGraphicModel::prepareGL() {
  setupLights();
  buildMaterials();
}

void VagGraphicModel::draw(VagBodyDrawContext* context) {
  VagBody* root = body(0);
  if (!root) return;
  // Stands in for a null context and lives just for this call, so drawTree gets a valid pointer
  // either way.
  VagBodyDrawContext plain;
  root->drawTree(context ? context : &plain, true);
}

void VagGraphicModel::transformRoot(const VtCoordSystem& m) {
  if (VagBody* root = body(0)) root->applyTransform(m);
}
