/*
 * Shows markers in a list, with the weight and local position of the selected one in editable
 * fields below. Rows are keyed by marker id, so selections enter and leave as ids and never as row
 * numbers. Display calls go to LocalData, whose list and field methods check that their widgets
 * exist and otherwise do nothing or return an empty result. Edits and button presses take the
 * other way, from widget callbacks through LocalData to the client, and an id of 0 there means
 * that there is no marker to act on.
 */
#include "windows/motif/MotifMarkerDialog.h"

#include <Xm/Form.h>

#include <cfloat>
#include <cstdint>

#include "widgets/VwTextField.h"

namespace {

// The list's keys carry the marker ids.
void* keyOf(int id) { return reinterpret_cast<void*>(intptr_t(id)); }
// Reverses keyOf. The id is stored as the pointer's value, so id 7 becomes pointer value 7 and
// comes back as 7; such a key must never be dereferenced.
int idOf(void* key) { return int(reinterpret_cast<intptr_t>(key)); }

}  // namespace

// ---- MotifMarkerDialog -------------------------------------------------------------

MotifMarkerDialog::MotifMarkerDialog() : local_(new LocalData(this)) {
  setTitle("Markers");
  setModal(false);
  setResizable(true);
  setButtons(VwNoButtons);
}

MotifMarkerDialog::~MotifMarkerDialog() { delete local_; }

bool MotifMarkerDialog::isShown() { return shownOnce; }

// build creates the list, so its widget tells whether the contents exist yet.
bool MotifMarkerDialog::isCreated() { return local_->list.widget() != nullptr; }

MarkerWindow::Impl* MotifMarkerDialog::impl() { return local_; }

void MotifMarkerDialog::createContents(Widget childArea) { local_->build(childArea); }

// Updates that arrive earlier can be skipped, because build fills the list and refreshes the
// selection itself.
void MotifMarkerDialog::rebuildIfShown() {
  if (isShown()) rebuild();
}

void MotifMarkerDialog::showDetailsIfShown() {
  if (isShown()) local_->showDetails();
}

// ---- MotifMarkerDialog::LocalData ------------------------------------------------------

MotifMarkerDialog::LocalData::LocalData(MotifMarkerDialog* owner) : GUI<LocalData>(this), owner(owner) {
  // These back pointers must be set before any input arrives: valuesEntered and apply follow them
  // without a null check.
  listener.data = this;
  weightField.owner = this;
}

void MotifMarkerDialog::LocalData::build(Widget parent) {
  VwArgList formArgs;
  formArgs.attachForm("LRB");
  // Created before the list, whose bottom edge is attached to this form, but managed only once its
  // fields are in place.
  Widget attributeForm = VwCreateWidget(XmCreateForm, parent, "attributeForm", formArgs);

  VwArgList weightArgs;
  weightArgs.attachForm("L");
  weightField.create(attributeForm, "weightForm", 7, weightArgs);

  localFields.label = "Local";
  localFields.listener = &listener;
  VwArgList localArgs;
  localArgs.attachForm("R");
  localFields.create(attributeForm, "localForm", localArgs);

  list.visibleItems = 40;
  list.widthChars = 80;
  list.selectionType = 3;
  list.extendedHook = selectionChanged;
  list.extendedData = this;
  list.addButton("Remove", removePressed, this, 1, false);
  // oneSelected ties this button to a selection of exactly one row, since a body is looked up from
  // a single marker.
  list.addButton("Select Body", selectBodyPressed, oneSelected, this, false);
  VwArgList listArgs;
  listArgs.attachForm("LRT").attachWidget("B", attributeForm);
  list.create(parent, "list", listArgs);
  list.manage();

  XtManageChild(attributeForm);
  // Filling has to wait until here, as clearList and addMarkerItem return early while the list has
  // no widget.
  rebuildList();
  refreshSelection();
}

bool MotifMarkerDialog::LocalData::hasSelection() { return list.widget() && list.hasSelection(); }

void MotifMarkerDialog::LocalData::deselectAll() {
  if (list.widget()) list.deselectAll(false);
}

void MotifMarkerDialog::LocalData::selectMarkers(const VtArray<int>& ids) {
  if (!list.widget()) return;
  VtDArray<void*> keys;
  for (int id : ids) {
    // Each id is brought into view in turn, so with ids 4 and 9 the request for 9 comes last. The
    // selection itself is made once, with all keys together.
    list.makeKeyVisible(keyOf(id));
    keys.append(keyOf(id));
  }
  list.selectKeys(keys, false);
}

bool MotifMarkerDialog::LocalData::containsMarker(int id) {
  // Widens the id through intptr_t as keyOf does, so that the number compared matches the stored
  // key.
  return list.widget() && list.keyedList()->containsKey(uint64_t(intptr_t(id)));
}

void MotifMarkerDialog::LocalData::showLocal(const VtNullable<VtPoint>& local) {
  if (localFields.xText) localFields.show(local);
}

// The field shows the weight times factor, and weightEntered divides by it again. With a factor of
// 100, for instance, 0.12346 appears as "12.35", and entering that text unchanged stores 0.1235. A
// null weight leaves the field empty.
void MotifMarkerDialog::LocalData::showWeight(const VtNullable<float>& weight) {
  if (!weightField.textField) return;
  if (weight.isNull())
    VwSetTextFieldString(weightField.textField, "");
  else
    VwSetTextFieldFloat(weightField.textField, "%.2f", weight.value() * weightField.factor);
}

VtDArray<int> MotifMarkerDialog::LocalData::selectedMarkers() {
  VtDArray<int> ids;
  if (!list.widget()) return ids;
  for (void* key : list.selectedKeys()) ids.append(idOf(key));
  return ids;
}

void MotifMarkerDialog::LocalData::clearList() {
  if (!list.widget()) return;
  list.keyedList()->deleteAllItems();
  list.buttons.updateButtons();
}

void MotifMarkerDialog::LocalData::addMarkerItem(const VtStr& text, int id) {
  if (!list.widget()) return;
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
  texts.append(text);
  keys.append(keyOf(id));
  list.appendItems(texts, keys);
}

// Without a marker to edit, or with an empty field, the typed text is dropped and the current
// details are shown again.
void MotifMarkerDialog::LocalData::weightEntered() {
  const int id = selectedMarkerId();
  if (id == 0) {
    showDetails();
    return;
  }
  VtStr text;
  if (VwGetTextFieldString(text, weightField.textField).isEmpty()) {
    showDetails();  // the stored weight again
    return;
  }
  float value = 0.0f;
  // Text that fails to parse ends here: the client is not called and the field is not rewritten.
  // The limits admit negative weights too.
  if (!VwGetTextFieldFloat(weightField.textField, weightField.name(), &value, -FLT_MAX, FLT_MAX)) return;
  if (client) client->setMarkerWeight(id, value / weightField.factor);
}

void MotifMarkerDialog::LocalData::localEntered() {
  const int id = selectedMarkerId();
  if (id == 0) {
    showDetails();
    return;
  }
  VtNullable<VtPoint> local;
  // A failed read leaves the marker unchanged, while a null point, read without failure, brings
  // back the stored position.
  if (!localFields.readInto(local, "Local")) return;
  if (local.isNull()) {
    showDetails();
    return;
  }
  if (client) client->setMarkerLocal(id, local.value());
}

void MotifMarkerDialog::LocalData::WeightLabelText::apply() {
  static_cast<LocalData*>(owner)->weightEntered();
}

void MotifMarkerDialog::LocalData::LocalListener::valuesEntered(XYZTextFields&) { data->localEntered(); }

void MotifMarkerDialog::LocalData::selectionChanged(VwList*, void* data) {
  static_cast<LocalData*>(data)->userSelectionChanged();
}

void MotifMarkerDialog::LocalData::removePressed(VwList*, void* data, VwListButton*) {
  auto* d = static_cast<LocalData*>(data);
  // The ids are copied out of the list before the client is called, so rebuilding the list during
  // the removal does not disturb them.
  if (d->client) d->client->removeMarkers(d->selectedMarkers());
}

void MotifMarkerDialog::LocalData::selectBodyPressed(VwList*, void* data, VwListButton*) {
  auto* d = static_cast<LocalData*>(data);
  const int id = d->selectedMarkerId();
  // The id is checked here as well, independently of the button's oneSelected condition.
  if (id != 0 && d->client) d->client->selectBodyOfMarker(id);
}

bool MotifMarkerDialog::LocalData::oneSelected(VwList* list, void*, VwListButton*) {
  return list->selectedItemCount() == 1;
}
