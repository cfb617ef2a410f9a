/*
 * Shows one list row per variable and writes edits back through the client. rebuild(), refresh()
 * and storeValues() each start from fetch(), which replaces the variables array, then bring the
 * rows into line with it and finally fill the value field from the single selected row. Typed
 * values and the Zero button meet in storeValues(), so both take the same path to the client and
 * back to the rows. The row keys are the variable ids, which lets a selection be looked up again
 * after the array has been replaced.
 */
#include "windows/motif/VarDialog.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "widgets/VwTextField.h"

namespace {

// The list's keys carry the variable ids.
void* keyOf(int id) { return reinterpret_cast<void*>(intptr_t(id)); }
// The key is a number in pointer form and is not dereferenced here: id 7 travels as the pointer
// value 7 and comes back as 7.
int idOf(void* key) { return int(reinterpret_cast<intptr_t>(key)); }

const VwOptionMenu::Item kFilterItems[] = {
    {"Show All", "showAllBtn", 1},
    {"Selected Body", "selectedBodyBtn", 2},
    {nullptr, nullptr, 0},
};

}  // namespace

// ---- VarDialog ---------------------------------------------------------------------

VarDialog::VarDialog() : local_(new LocalData(this)) {
  setTitle("System Variables");
  setModal(false);
  setResizable(true);
  setButtons(VwNoButtons);
}

VarDialog::~VarDialog() { delete local_; }

void VarDialog::setClient(Client* client) { local_->client = client; }

void VarDialog::rebuildIfShown() {
  if (isShown()) local_->rebuild();
}

void VarDialog::refreshIfShown() {
  if (isShown()) local_->refresh();
}

// Calls refresh() directly, because refreshIfShown() would do nothing while the dialog is still
// hidden.
void VarDialog::show() {
  local_->refresh();
  PVDialog<VarDialog>::show();
}

void VarDialog::createContents(Widget childArea) { local_->build(childArea); }

// ---- VarDialog::LocalData ----------------------------------------------------------------

VarDialog::LocalData::LocalData(VarDialog* owner) : GUI<LocalData>(this), owner(owner) {
  // ValueLabelText::apply() casts this pointer back to LocalData, so it has to be this very
  // object.
  valueField.owner = this;
}

// The top form and the value field are created before the list, because the list attaches its top
// and bottom edges to them.
void VarDialog::LocalData::build(Widget parent) {
  VwArgList topArgs;
  topArgs.attachForm("TRL");
  Widget topForm = VwCreateWidget(XmCreateForm, parent, "topForm", topArgs);
  VwArgList buttonArgs;
  buttonArgs.add(XmNlabelString, XtArgVal(buttonArgs.addXmString("Analyze"))).attachForm("LT");
  Widget analyze = VwCreateManagedWidget(XmCreatePushButtonGadget, topForm, "analyzeBtn", buttonArgs);
  XtAddCallback(analyze, XmNactivateCallback, analyzePressed, this);
  VwArgList menuArgs;
  menuArgs.attachForm("RT");
  filterMenu.createManaged(topForm, "filterOption", "", kFilterItems, menuArgs);
  // Chosen before the change callback is installed, so this first setting cannot reach
  // filterChanged() while the list is not yet built.
  filterMenu.setValue(1);
  filterMenu.setChangeCallback(filterChanged, this);
  XtManageChild(topForm);

  VwArgList valueArgs;
  valueArgs.attachForm("LB");
  valueField.create(parent, "valueForm", 8, valueArgs);
  valueField.applyOnFocusLoss = false;

  list.visibleItems = 30;
  list.widthChars = 80;
  list.selectionType = 3;
  list.extendedHook = selectionChanged;
  list.extendedData = this;
  list.addButton("Zero", zeroPressed, this, 1, false);
  VwArgList listArgs;
  listArgs.attachForm("LR").attachWidget("T", topForm).attachWidget("B", valueField.form);
  list.create(parent, "list", listArgs);
  list.manage();
}

// Without a menu the filter is 1, and without a client the array becomes empty. Pointers from
// findVariable() and references from varInfo() lead into this array, so do not keep them across a
// fetch.
void VarDialog::LocalData::fetch() {
  const int filter = filterMenu.optionMenu ? filterMenu.value() : 1;
  variables = client ? client->variables(filter) : VtDArray<VarInfo>();
}

VtStr VarDialog::LocalData::itemText(const VarInfo& info) {
  // As a stream writes it (name left in 60, value fixed with 3 decimals
  // right in 8), without a stream per row: thousands of rows per refresh.
  std::string text = info.name.chars();
  // A name of 5 characters gets 55 blanks, so the value field begins at offset 60. A longer name
  // pushes it to the right.
  if (text.size() < 60) text.append(60 - text.size(), ' ');
  if (info.value.isNull()) {
    text.append(8, ' ');
  } else {
    char value[64];
    // 1.5 becomes three blanks and "1.500". Even -FLT_MAX needs only 44 characters: sign, 39
    // digits, point and 3 decimals.
    const int n = std::snprintf(value, sizeof value, "%8.3f", double(info.value.value()));
    if (n > 0) text.append(value, size_t(n) < sizeof value ? size_t(n) : sizeof value - 1);
  }
  return VtStr(text.c_str(), int(text.size()));
}

VtDArray<VarDialog::LocalData::Item> VarDialog::LocalData::items() const {
  VtDArray<Item> out;
  out.setCount(variables.count());
  for (int i = 0; i < variables.count(); ++i) {
    out[i].id = variables[i].id;
    out[i].text = itemText(variables[i]);
  }
  return out;
}

int VarDialog::LocalData::singleSelectedId() const {
  if (!list.widget() || list.selectedItemCount() != 1) return 0;
  return idOf(list.selectedKeys()[0]);
}

void VarDialog::LocalData::setItems(const VtDArray<Item>& newItems) {
  if (!list.widget()) return;
  // Read before the rows are deleted, since the selection goes with them. With several rows
  // selected this is 0 and none is selected again.
  const int remembered = singleSelectedId();
  list.keyedList()->deleteAllItems();
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
  texts.setCount(newItems.count());
  keys.setCount(newItems.count());
  for (int i = 0; i < newItems.count(); ++i) {
    texts[i] = newItems[i].text;
    keys[i] = keyOf(newItems[i].id);
  }
  list.appendItems(texts, keys);
  // After a filter change the remembered variable may no longer be listed, so its key is looked up
  // first.
  if (remembered != 0 && list.keyedList()->containsKey(uint64_t(remembered))) {
    VtDArray<void*> selection;
    selection.append(keyOf(remembered));
    list.selectKeys(selection, true);
  }
}

void VarDialog::LocalData::rebuild() {
  fetch();
  setItems(items());
  showSelectedValue();
}

// Needs a built list, which refresh() checks beforehand. List positions start at 1, so
// variables[0] is compared with keyAt(1). Rows 5, 3 against variables 3, 5 give false, although
// the counts agree.
bool VarDialog::LocalData::listShowsSameIds() const {
  VwKeyedList* k = list.keyedList();
  if (k->count() != variables.count()) return false;
  for (int i = 0; i < variables.count(); ++i)
    if (k->keyAt(i + 1) != uint64_t(intptr_t(variables[i].id))) return false;
  return true;
}

void VarDialog::LocalData::refresh() {
  fetch();
  if (!list.widget()) return;
  const VtDArray<Item> fresh = items();
  // Same ids in the same order: replace in place, through one index of the
  // keys. Other ids under an equal count would leave stale rows behind.
  if (listShowsSameIds()) {
    VtDArray<VwListClosureItem_t> replaced;
    replaced.setCount(fresh.count());
    for (int i = 0; i < fresh.count(); ++i) {
      replaced[i].key = uint64_t(intptr_t(fresh[i].id));
      replaced[i].text = fresh[i].text;
    }
    list.core.replaceItemsOf(replaced);
    list.buttons.updateButtons();
  } else {
    setItems(fresh);
  }
  showSelectedValue();
}

const VarInfo* VarDialog::LocalData::findVariable(int id) const {
  for (const VarInfo& v : variables)
    if (v.id == id) return &v;
  return nullptr;
}

// The field shows the value times the factor, and _updateValue() divides by it again: with a
// factor of 2, a stored 3 is shown as 6.000 and a typed 6 is stored as 3. No selection, several
// selected rows or a variable without a value clear the field.
void VarDialog::LocalData::showSelectedValue() {
  if (!valueField.textField) return;
  const VarInfo* v = nullptr;
  if (const int id = singleSelectedId()) v = findVariable(id);
  if (v && !v->value.isNull())
    VwSetTextFieldFloat(valueField.textField, "%.3f", v->value.value() * valueField.factor);
  else
    VwSetTextFieldString(valueField.textField, "");
}

void VarDialog::LocalData::_updateItem(int id) {
  std::cerr << "_updateItem: var_id=" << id << "\n";
  const VarInfo* v = findVariable(id);
  if (v && list.widget()) list.setKeyText(keyOf(id), itemText(*v).chars(), true);
}

// The client stores first and the array is fetched afterwards, so the rows show what the client
// now holds rather than what was asked for. Only the rows of the passed ids are rewritten.
void VarDialog::LocalData::storeValues(const VtArray<VarValue>& values) {
  if (client) client->setValues(values);
  fetch();
  for (const VarValue& v : values) _updateItem(v.id);
  showSelectedValue();
}

void VarDialog::LocalData::zeroSelected() {
  VtArray<VarValue> values;
  if (list.widget())
    for (void* key : list.selectedKeys()) {
      VarValue v;
      v.id = idOf(key);
      v.value = 0.0f;
      values.append(v);
    }
  storeValues(values);
}

VarInfo& VarDialog::LocalData::varInfo(int id) {
  for (VarInfo& v : variables)
    if (v.id == id) return v;
  // Defined only while there are rows; a blank record otherwise.
  return variables.isEmpty() ? noVariable_ : variables[0];
}

void VarDialog::LocalData::_updateValue() {
  std::cerr << "_updateValue:\n";
  const int id = singleSelectedId();
  if (id == 0) return;
  float number = 0.0f;
  // When no number can be read from the field, nothing is stored.
  if (!VwGetTextFieldFloat(valueField.textField, valueField.name(), &number, -FLT_MAX, FLT_MAX)) return;
  VarValue v;
  v.id = id;
  v.value = number / valueField.factor;
  std::cerr << "_updateValue: selected_var_id=" << id << "\n";
  VtArray<VarValue> values;
  values.append(v);
  storeValues(values);
}

void VarDialog::LocalData::ValueLabelText::apply() { static_cast<LocalData*>(owner)->_updateValue(); }

void VarDialog::LocalData::analyzePressed(Widget, XtPointer data, XtPointer) {
  auto* d = static_cast<LocalData*>(data);
  if (d->client) d->client->analyzeFrame();
}

void VarDialog::LocalData::filterChanged(void* data, VwOptionMenu*) {
  static_cast<LocalData*>(data)->rebuild();
}

void VarDialog::LocalData::selectionChanged(VwList*, void* data) {
  static_cast<LocalData*>(data)->showSelectedValue();
}

void VarDialog::LocalData::zeroPressed(VwList*, void* data, VwListButton*) {
  static_cast<LocalData*>(data)->zeroSelected();
}
