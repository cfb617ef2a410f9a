/*
 * Lists a borrowed collection of animations and shows the placement of the selected one. Each list
 * item carries its collection index as key; the browse hook turns that key back into an index for
 * showAnimation. The list is a snapshot, so a changed collection needs a call to refresh.
 */
#include "windows/motif/SecondaryAnimsDialog.h"

#include <cstdint>

#include "toolkit/VtPath.h"
#include "widgets/VwList.h"
#include "windows/motif/LabelText.h"

struct SecondaryAnimsDialog::LocalData {
  void* owner = nullptr;
  VwList list;
  // Borrowed and not deleted here: the collection must outlive its use by the dialog.
  const AnimSet* animations = nullptr;
  TransRotTextFields attributes;
};

namespace {

bool isSet(const VtStr& path) { return !path.isNull() && !path.isEmpty(); }

}  // namespace

SecondaryAnimsDialog::SecondaryAnimsDialog() : d_(new LocalData) {
  setModal(false);
  setTitle("Secondary Animations");
  setResizable(true);
  setButtons(0);
}

SecondaryAnimsDialog::~SecondaryAnimsDialog() { delete d_; }

void SecondaryAnimsDialog::setOwner(void* owner) { d_->owner = owner; }

void SecondaryAnimsDialog::setAnimations(const AnimSet* animations) { d_->animations = animations; }

VtStr SecondaryAnimsDialog::listName(const VaAnimData& data) {
  if (isSet(data.fileName)) return VtBaseName(data.fileName);
  if (isSet(data.motion.path)) return VtBaseName(data.motion.path);
  for (const VtPath* foreign : {&data.bvh, &data.htr, &data.amc, &data.asf})
    if (isSet(foreign->path)) return VtBaseName(foreign->path);
  if (!isSet(data.model.path)) return "[Animation]";
  return VtBaseName(data.model.path);
}

void SecondaryAnimsDialog::createContents(Widget childArea) {
  VwArgList attrArgs;
  attrArgs.attachForm("LRB");
  // Created before the list, whose bottom edge is attached to it.
  Widget attrForm = d_->attributes.create(childArea, "attrForm", attrArgs);

  VwList& l = d_->list;
  l.visibleItems = 10;
  l.widthChars = 40;
  l.browseData = this;
  l.browseHook = [](VwList* list, void* data) {
    const VtDArray<void*> keys = list->selectedKeys();
    // An empty selection leaves the last shown placement in the fields.
    if (!keys.isEmpty()) static_cast<SecondaryAnimsDialog*>(data)->showAnimation(int(intptr_t(keys[0])));
  };
  VwArgList listArgs;
  listArgs.attachForm("LRT").attachWidget("B", attrForm);
  l.create(childArea, "animList", listArgs);
  l.manage();
  fill();
}

void SecondaryAnimsDialog::refresh() {
  // The inner list widget is null until createContents has run.
  if (d_->list.keyedList()) fill();
}

void SecondaryAnimsDialog::fill() {
  VwList& l = d_->list;
  // Emptied before the collection is tested, so a null collection leaves an empty list and no old
  // names.
  l.keyedList()->deleteAllItems();
  l.buttons.updateButtons();
  if (!d_->animations) return;
  for (int i = 0; i < d_->animations->count(); ++i) {
    VtDArray<VtStr> texts;
    VtDArray<void*> keys;
    texts.append(listName(d_->animations->animData(i)));
    // The index itself travels as the pointer value, the third animation as 2; it must never be
    // dereferenced.
    keys.append(reinterpret_cast<void*>(intptr_t(i)));
    l.appendItems(texts, keys);
  }
}

void SecondaryAnimsDialog::showAnimation(int i) {
  // A key can outlast its animation if the collection shrinks before a refresh, hence the range
  // check.
  if (!d_->animations || i < 0 || i >= d_->animations->count() || !d_->attributes.form) return;
  const VaAnimData& data = d_->animations->animData(i);
  TransRot placement;
  // A failed read falls back to a default point, so the fields do not take a half-read value.
  if (!data.getTranslation(placement.translation)) placement.translation = VtPoint();
  if (!data.getRotation(placement.rotation)) placement.rotation = VtPoint();
  VtNullable<TransRot> shown;
  shown = placement;
  d_->attributes.show(shown);
}
