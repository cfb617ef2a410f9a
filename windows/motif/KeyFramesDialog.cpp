/*
 * Shows an array of frame numbers owned elsewhere and edits array and list side by side. refill
 * sorts the array and rebuilds the list from it, while Add and Remove make the same change to
 * both, which keeps them in step without a rebuild. The array may be set before the widgets exist;
 * createContents then does the first refill.
 */
#include "windows/motif/KeyFramesDialog.h"

#include <sstream>

#include "widgets/VwList.h"
#include "windows/KeyFrameArray.h"

struct KeyFramesDialog::LocalData {
  Client* client = nullptr;
  VwList list;
  VtDArray<int>* keyFrames = nullptr;
};

namespace {

// The frame number itself, widened to pointer size, is the list key, so a selected row leads back
// to its frame without a lookup.
void* keyOf(int frame) { return reinterpret_cast<void*>(intptr_t(frame)); }
int frameOf(void* key) { return int(reinterpret_cast<intptr_t>(key)); }

VtStr textOf(int frame) {
  std::ostringstream s;
  s << frame;
  return VtStr(s.str().c_str());
}

}  // namespace

KeyFramesDialog::KeyFramesDialog() : d_(new LocalData) {
  setTitle("Key Frames");
  setResizable(true);
  setModal(false);
  setButtons(0);
}

KeyFramesDialog::~KeyFramesDialog() { delete d_; }

void KeyFramesDialog::setClient(Client* client) { d_->client = client; }

// Before the widgets exist the array is only remembered; it is sorted at the first refill.
void KeyFramesDialog::setKeyFrames(VtDArray<int>* keyFrames) {
  d_->keyFrames = keyFrames;
  if (!hasNoWidget()) refill();
}

void KeyFramesDialog::refresh() {
  if (d_->keyFrames && !hasNoWidget()) refill();
}

void KeyFramesDialog::createContents(Widget childArea) {
  VwList& l = d_->list;
  l.addButton(
      "Add",
      [](VwList*, void* data, VwListButton*) { static_cast<KeyFramesDialog*>(data)->addCurrentFrame(); },
      this, 0, false);
  l.addButton(
      "Remove",
      [](VwList*, void* data, VwListButton*) { static_cast<KeyFramesDialog*>(data)->removeSelected(); }, this,
      1, false);
  l.addButton(
      "Go To",
      [](VwList*, void* data, VwListButton*) { static_cast<KeyFramesDialog*>(data)->goToSelected(); },
      [](VwList* list, void*, VwListButton*) { return list->selectedItemCount() == 1; }, this, false);
  l.visibleItems = 10;
  l.selectionType = 3;
  VwArgList args;
  args.attachForm("RLTB");
  l.create(childArea, "keyList", args);
  l.manage();
  refill();
}

void KeyFramesDialog::refill() {
  VwList& l = d_->list;
  if (!l.keyedList()) return;
  l.keyedList()->deleteAllItems();
  l.buttons.updateButtons();
  // The old rows are gone by now, so a null array leaves an empty list.
  if (!d_->keyFrames) return;
  // A hand-edited project may hold any order; the list relies on ascending
  // numbers without repeats.
  KeyFramesNormalize(*d_->keyFrames);
  for (int frame : *d_->keyFrames) {
    VtDArray<VtStr> texts;
    VtDArray<void*> keys;
    texts.append(textOf(frame));
    keys.append(keyOf(frame));
    l.appendItems(texts, keys);
  }
}

void KeyFramesDialog::addCurrentFrame() {
  if (!d_->client || !d_->keyFrames) return;
  const int frame = d_->client->currentFrame();
  // The lower bound is the first index whose number is not below the frame, and list positions are
  // one higher. With 10, 20, 30 and frame 25, i is 2 and the row goes in at position 3, before 30.
  const int i = KeyFramesLowerBound(*d_->keyFrames, frame);
  if (i < d_->keyFrames->count() && (*d_->keyFrames)[i] == frame) return;
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
  texts.append(textOf(frame));
  keys.append(keyOf(frame));
  d_->list.insertItems(texts, keys, i + 1);
  KeyFramesInsert(*d_->keyFrames, frame);
}

void KeyFramesDialog::removeSelected() {
  if (!d_->keyFrames) return;
  VwList& l = d_->list;
  // Taken once, so that the array and the list are given the same frames to drop.
  const VtDArray<void*> selected = l.selectedKeys();
  for (void* key : selected) KeyFramesRemove(*d_->keyFrames, frameOf(key));
  l.core.deleteKeys(selected);
  l.buttons.updateButtons();
}

void KeyFramesDialog::goToSelected() {
  VwList& l = d_->list;
  // The count is checked here too because index 0 below needs a selected row.
  if (!d_->client || l.selectedItemCount() != 1) return;
  d_->client->goToFrame(frameOf(l.selectedKeys()[0]));
}
