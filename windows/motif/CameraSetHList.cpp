/*
 * Shows the camera-set entries in a Motif tree list and passes selection changes, button presses
 * and popup requests on to the owner. The base class builds and owns the entries; the methods here
 * only put them into the list or take them out. Xt and the list call back through static functions
 * that receive the object as client data, so each registration has to be undone before the object
 * goes.
 */
#include "windows/motif/CameraSetHList.h"

#include <Xm/RowColumn.h>

MotifCameraSetHList::MotifCameraSetHList() { list.setSelectionChangedCallback(selectionChangedHook, this); }

MotifCameraSetHList::~MotifCameraSetHList() {
  // The entries are the map's to delete, but the tree list deletes what
  // stays below its root: take them out first.
  list.setSelectionChangedCallback(nullptr, nullptr);
  // The base destructor deletes the entries after the list member is already gone, so none may
  // still hang in the list by then.
  removeAll();
  for (ButtonClosure* c : closures) delete c;
  for (Widget menu : popupMenus) XtRemoveCallback(menu, XmNdestroyCallback, menuDestroyed, this);
  if (list.tree) XtRemoveEventHandler(list.tree, ButtonPressMask, False, pressed, this);
}

void MotifCameraSetHList::addTopItem(Item* item) { list.addTopLevelItem(item); }

void MotifCameraSetHList::addChildItem(Item* parent, Item* item) { list.addItem(parent, item); }

void MotifCameraSetHList::addChildItems(Item* parent, const std::vector<Item*>& children) {
  VtList<VwHListItem*> items;
  for (Item* child : children) items.append(child);
  list.addItems(parent, items);
}

void MotifCameraSetHList::removeItem(Item* item) { list.removeItem(item->parent(), item); }

void MotifCameraSetHList::removeChildren(Item* item) { list.removeAllChildren(item); }

void MotifCameraSetHList::selectItem(Item* item, bool notify) { list.selectItem(item, notify); }

void MotifCameraSetHList::removeAll() { list.removeAllChildren(nullptr); }

void MotifCameraSetHList::notifySelection() {
  if (client) client->selectionChanged();
}

MotifCameraSetHList::Item* MotifCameraSetHList::selectedItem() const {
  return list.hasSelection() ? dynamic_cast<Item*>(list.selectedItem()) : nullptr;
}

// Each closure has its own heap block because the list keeps its address: growing the vector moves
// the pointers, not the closures.
void MotifCameraSetHList::addButton(const char* label, ButtonHook hook, void* data) {
  closures.push_back(new ButtonClosure{hook, data});
  list.addButton(label, buttonActivated, closures.back(), 0, false);
}

void MotifCameraSetHList::buttonActivated(VwHList2*, void* data) {
  auto* c = static_cast<ButtonClosure*>(data);
  c->hook(c->data);
}

Widget MotifCameraSetHList::create(Widget parent, const char* name, const VwArgList& args) {
  Widget form = list.create(parent, name, args);
  XtAddEventHandler(list.tree, ButtonPressMask, False, pressed, this);
  return form;
}

void MotifCameraSetHList::registerPopupMenu(Widget menu) {
  popupMenus.append(menu);
  XtAddCallback(menu, XmNdestroyCallback, menuDestroyed, this);
}

void MotifCameraSetHList::menuDestroyed(Widget w, XtPointer client, XtPointer) {
  auto* self = static_cast<MotifCameraSetHList*>(client);
  // Stepping back after a removal re-examines the slot the next menu slid into: removing index 0
  // sets i to -1, and the loop resumes at 0.
  for (int i = 0; i < self->popupMenus.count(); ++i)
    if (self->popupMenus[i] == w) self->popupMenus.removeAt(i--);
}

void MotifCameraSetHList::selectionChangedHook(VwHList2*, void* data) {
  auto* self = static_cast<MotifCameraSetHList*>(data);
  Item* item = self->selectedItem();
  // An empty selection leaves lastSelected as it was. It is updated before the client is told, so
  // a repeat from within the client's handler stops here.
  if (!item || item == self->lastSelected) return;
  self->lastSelected = item;
  if (self->client) self->client->selectionChanged();
}

void MotifCameraSetHList::buttonPressed(XEvent* event) {
  if (event->type != ButtonPress || event->xbutton.button != 3 || popupMenus.count() == 0) return;
  // A single registered menu is posted without asking the client; with two or more the client
  // picks one, and null posts nothing.
  Widget menu = popupMenus.count() < 2 ? popupMenus[0] : (client ? client->popupMenu() : nullptr);
  if (!menu) return;
  XmMenuPosition(menu, &event->xbutton);
  XtManageChild(menu);
}

void MotifCameraSetHList::pressed(Widget, XtPointer client, XEvent* event, Boolean*) {
  static_cast<MotifCameraSetHList*>(client)->buttonPressed(event);
}
