#pragma once
// The tree of camera sets in the cameras dialog: one top-level entry per
// camera set, its cameras and its models below. The generic part keeps the
// entries and fills them; a subclass shows them in a tree list.
#include <X11/Intrinsic.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "setup/CameraSet.h"
#include "setup/CameraSets.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"
#include "widgets/VwHList2.h"
#include "widgets/VwHListItem.h"

class CameraSetHListBase {
 public:
  virtual ~CameraSetHListBase() = default;
};

template <class ItemBase>
class BasicCameraSetHList : public CameraSetHListBase {
 public:
  class Item : public ItemBase {
   public:
    explicit Item(const VtStr& label) : text(label) {}
    // The entries below go with their parent.
    ~Item() override { this->deleteChildren(); }
    VtStr label() const override { return text; }
    // Entries are not sorted: every kind answers 0.
    int order(const Item& other) const { return other.kindOrder(); }
    virtual int kindOrder() const = 0;
    VtStr text;
  };
  class CameraSetItem : public Item {
   public:
    CameraSetItem(const VtStr& label, CameraSet* set) : Item(label), cameraSet(set) {}
    int kindOrder() const override { return 0; }
    ItemBase* copyItem(const ItemBase* item) const override {
      auto* other = dynamic_cast<const CameraSetItem*>(item);
      return other ? new CameraSetItem(other->text, other->cameraSet) : nullptr;
    }
    CameraSet* cameraSet;
  };
  class CameraItem : public Item {
   public:
    CameraItem(const VtStr& label, int index) : Item(label), index(index) { this->isLeaf = true; }
    int kindOrder() const override { return 0; }
    ItemBase* copyItem(const ItemBase* item) const override {
      auto* other = dynamic_cast<const CameraItem*>(item);
      return other ? new CameraItem(other->text, other->index) : nullptr;
    }
    int index;
  };
  class ModelItem : public Item {
   public:
    explicit ModelItem(const VtStr& label) : Item(label) { this->isLeaf = true; }
    int kindOrder() const override { return 0; }
    ItemBase* copyItem(const ItemBase* item) const override {
      auto* other = dynamic_cast<const ModelItem*>(item);
      return other ? new ModelItem(other->text) : nullptr;
    }
  };

  BasicCameraSetHList() = default;
  ~BasicCameraSetHList() override { deleteEntries(); }
  BasicCameraSetHList(const BasicCameraSetHList&) = delete;
  BasicCameraSetHList& operator=(const BasicCameraSetHList&) = delete;

  virtual void addTopItem(Item* item) = 0;
  virtual void addChildItem(Item* parent, Item* item) = 0;
  // The entries below a parent in one step, where the list can.
  virtual void addChildItems(Item* parent, const std::vector<Item*>& children) {
    for (Item* child : children) addChildItem(parent, child);
  }
  // Takes the entry and its children out of the list; deletes nothing.
  virtual void removeItem(Item* item) = 0;
  virtual void removeChildren(Item* item) = 0;
  virtual void selectItem(Item* item, bool notify) = 0;
  virtual void removeAll() = 0;
  virtual void notifySelection() = 0;
  virtual Item* selectedItem() const = 0;

  // The entry of a camera set, "(master)" behind the master's name, and
  // its contents.
  void addCameraSet(CameraSet* set, bool isMaster) {
    VtStr label = set->name;
    if (isMaster) label += " (master)";
    auto* item = new CameraSetItem(label, set);
    items[set] = item;
    addTopItem(item);
    fillCameraSetContents(set);
  }

  // Rebuilds the set's cameras and models; returns the number of models.
  int fillCameraSetContents(CameraSet* set) {
    auto it = items.find(set);
    if (it == items.end()) return 0;
    CameraSetItem* item = it->second;
    std::vector<ItemBase*> old;
    for (int i = 0; i < item->childCount(); ++i) old.push_back(item->childAt(i));
    removeChildren(item);
    for (ItemBase* child : old) {
      if (child == lastSelected) lastSelected = nullptr;
      delete child;
    }
    // (label, index) of each camera: a take's channel names first.
    std::vector<std::pair<VtStr, int>> names;
    const int count = set->cameraCount();
    if (set->kind == kCameraSetTake)
      for (int i = 0; i < set->channelNames.count(); ++i) names.emplace_back(set->channelNames[i], i);
    for (int i = int(names.size()); i < count; ++i)
      names.emplace_back(VtStr("camera ") + VtStr(std::to_string(i + 1).c_str()), i);
    const VtDArray<AnimSet*>& models = set->anims.children;
    std::vector<Item*> children;
    children.reserve(names.size() + size_t(models.count()));
    for (const auto& n : names) children.push_back(new CameraItem(n.first, n.second));
    for (AnimSet* model : models) children.push_back(new ModelItem(VtBaseName(model->animData.model.path)));
    addChildItems(item, children);
    return models.count();
  }

  // Every set of the collection in order, the current one selected quietly.
  void refresh(const CameraSets& sets) {
    removeAll();
    deleteEntries();
    for (CameraSet* s : sets.sets) addCameraSet(s, s == sets.master);
    auto it = items.find(sets.current);
    if (it != items.end()) {
      selectItem(it->second, false);
      lastSelected = it->second;
    }
  }

  // Selects the set's entry and lets the owner handle it.
  void selectCameraSet(CameraSet* set) {
    auto it = items.find(set);
    if (it == items.end()) return;
    selectItem(it->second, false);
    lastSelected = it->second;
    notifySelection();
  }

  void removeCameraSet(CameraSet* set) {
    auto it = items.find(set);
    if (it == items.end()) return;
    CameraSetItem* item = it->second;
    if (lastSelected == item || (lastSelected && item->isAncestorOf(lastSelected))) lastSelected = nullptr;
    removeItem(item);
    items.erase(it);
    delete item;
  }

  void clear() {
    removeAll();
    deleteEntries();
  }

  // The camera set of an entry: its own, or its parent's.
  static CameraSet* cameraSetOf(const ItemBase* item) {
    if (!item) return nullptr;
    if (auto* s = dynamic_cast<const CameraSetItem*>(item)) return s->cameraSet;
    auto* parent = dynamic_cast<const CameraSetItem*>(item->parent());
    return parent ? parent->cameraSet : nullptr;
  }

  // Keyed by the set's address; owns the entries.
  std::map<CameraSet*, CameraSetItem*> items;
  // The entry selected last, so that selecting it again tells nobody.
  ItemBase* lastSelected = nullptr;

 private:
  void deleteEntries() {
    for (auto& entry : items) delete entry.second;
    items.clear();
    lastSelected = nullptr;
  }
};

class CameraSetListInterface {
 public:
  class Client {
   public:
    virtual void selectionChanged() = 0;
    // The menu for the current selection, or null.
    virtual Widget popupMenu() = 0;

   protected:
    ~Client() = default;
  };
  typedef void (*ButtonHook)(void* data);

  virtual ~CameraSetListInterface() = default;
  virtual void addButton(const char* label, ButtonHook hook, void* data) = 0;

  Client* client = nullptr;

 protected:
  struct ButtonClosure {
    ButtonHook hook;
    void* data;
  };
  std::vector<ButtonClosure*> closures;
};

class MotifCameraSetHList : public BasicCameraSetHList<VwHListItem>, public CameraSetListInterface {
 public:
  MotifCameraSetHList();
  ~MotifCameraSetHList() override;

  void addTopItem(Item* item) override;
  void addChildItem(Item* parent, Item* item) override;
  // One grid insertion for all: a refill costs the same in any tree.
  void addChildItems(Item* parent, const std::vector<Item*>& children) override;
  void removeItem(Item* item) override;
  void removeChildren(Item* item) override;
  void selectItem(Item* item, bool notify) override;
  void removeAll() override;
  void notifySelection() override;
  Item* selectedItem() const override;
  void addButton(const char* label, ButtonHook hook, void* data) override;

  Widget create(Widget parent, const char* name, const VwArgList& args);
  void registerPopupMenu(Widget menu);
  // Button 3 in the list: the menu for the selection, posted at the event.
  void buttonPressed(XEvent* event);

  VwHList2 list;
  VtDArray<Widget> popupMenus;

 private:
  static void selectionChangedHook(VwHList2* list, void* data);
  static void buttonActivated(VwHList2* list, void* data);
  static void pressed(Widget, XtPointer client, XEvent* event, Boolean*);
  static void menuDestroyed(Widget, XtPointer client, XtPointer);
};
