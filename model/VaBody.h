#pragma once
// Bodies of the graphic model and their hierarchy. A body has an id (its
// slot in the model), a name, a parent id, a coordinate system relative to
// the parent and a uniform scale; VaBody also refers, without owning them,
// to the elements of the model that belong to it.
#include <cstdint>
#include <iosfwd>

#include "model/VaLine.h"
#include "model/VaPolygon.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"

// The highest body id the model library accepts anywhere: readers,
// conversions and merges refuse larger ones before they size any array.
constexpr int VaMaxBodyId = 100000;

class VaGenericBody {
 public:
  virtual ~VaGenericBody() = default;
  virtual const VtStr& name() const = 0;
  virtual int parentId() const = 0;
  virtual int id() const = 0;
  virtual VaGenericBody* parent() const = 0;
  virtual int numChildren() const = 0;
  virtual VaGenericBody* child(int index) const = 0;
  virtual void coordSystem(VtCoordSystem& out) const = 0;
  virtual float scale() const = 0;
};

class VaBodyObj : public VaGenericBody {
 public:
  static constexpr uint64_t kMarker = 0x98AB12;
  VaBodyObj() = default;
  // Copies id, parent id, name, coordinate system and scale; no links.
  VaBodyObj(const VaBodyObj& other);
  VaBodyObj& operator=(const VaBodyObj&) = delete;
  ~VaBodyObj() override;

  const VtStr& name() const override { return name_; }
  int parentId() const override { return parentId_; }
  int id() const override { return id_; }
  VaGenericBody* parent() const override { return parent_; }
  int numChildren() const override { return children_.count(); }
  VaBodyObj* child(int index) const override { return children_[index]; }
  void coordSystem(VtCoordSystem& out) const override { out = coordSystem_; }
  const VtCoordSystem& coordSystem() const { return coordSystem_; }
  float scale() const override { return scale_; }

  // Sets the id and the parent id of every child.
  void setId(int id);
  void setName(const VtStr& name) { name_ = name; }
  void setParentId(int id) { parentId_ = id; }
  void setParent(VaGenericBody* parent) { parent_ = parent; }
  void setCoordSystem(const VtCoordSystem& cs) { coordSystem_ = cs; }
  VtCoordSystem& coordSystemRef() { return coordSystem_; }
  void setScale(float s) { scale_ = s; }
  VtDArray<VaBodyObj*>& children() { return children_; }
  const VtDArray<VaBodyObj*>& children() const { return children_; }
  void addChild(VaBodyObj* child) { children_.append(child); }
  void removeChild(VaBodyObj* child);
  // Parent id, id, name and coordinate system of another body.
  void assignFrom(const VaGenericBody& other);
  bool isDescendantOf(const VaGenericBody& other) const;
  // A readable dump of the body.
  void print(std::ostream& out) const;

  uint64_t marker = kMarker;

 protected:
  int32_t id_ = -1;
  int32_t parentId_ = -1;
  VtStr name_;
  VtCoordSystem coordSystem_;
  float scale_ = 1.0f;
  VaGenericBody* parent_ = nullptr;
  VtDArray<VaBodyObj*> children_;
};

// A list of element pointers that grows its storage in fixed steps; the
// elements belong to the model.
template <class T>
class VaElementRefs {
 public:
  explicit VaElementRefs(int step) : step_(step) {}
  int count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  T* operator[](int i) const { return items_[i]; }
  T* const* begin() const { return items_.items(); }
  T* const* end() const { return items_.items() + count_; }
  void append(T* element) {
    if (count_ == items_.count()) items_.setCount(count_ + step_);
    items_[count_++] = element;
  }
  void append(T* const* elements, int n) {
    for (int i = 0; i < n; ++i) append(elements[i]);
  }
  void set(T* const* elements, int n) {
    clear();
    items_.setCount(n);
    for (int i = 0; i < n; ++i) items_[i] = elements[i];
    count_ = n;
  }
  void clear() {
    items_.clear();
    count_ = 0;
  }
  // The last entry moves into the removed one's place.
  void removeAt(int i) {
    if (i < 0 || i >= count_) return;
    items_[i] = items_[count_ - 1];
    --count_;
  }
  void remove(const T* element) { removeAt(indexOf(element)); }
  int indexOf(const T* element) const {
    for (int i = 0; i < count_; ++i)
      if (items_[i] == element) return i;
    return -1;
  }
  void trim() { items_.setCount(count_); }
  int capacity() const { return items_.count(); }

 private:
  VtDArray<T*> items_;
  int count_ = 0;
  int step_;
};

class VaBody : public VaBodyObj {
 public:
  VaBody() = default;
  // The body part only; the element lists start empty.
  VaBody(const VaBody& other) : VaBodyObj(other) {}
  explicit VaBody(const VaBodyObj& other) : VaBodyObj(other) {}
  ~VaBody() override = default;

  VaBody* parent() const override { return static_cast<VaBody*>(parent_); }
  VaBody* child(int index) const override { return static_cast<VaBody*>(children_[index]); }

  // Also gives every element the new body id (and the meshes' flex2
  // references to the old one).
  void setId(int id);

  void addPolygon(VaPolygon* p) { polygons.append(p); }
  void addFlexiblePolygon(VaFlexiblePolygon* p) { flexiblePolygons.append(p); }
  void addTexturedPolygon(VaTexturedPolygon* p) { texturedPolygons.append(p); }
  void addTMesh(VaTMesh* m) { tMeshes.append(m); }
  void addTexturedTMesh(VaTexturedTMesh* m) { texturedTMeshes.append(m); }
  void addLine(VaLine* l) { lines.append(l); }
  void addBone(VaBone* b) { bones.append(b); }
  void appendPolygons(VaPolygon* const* p, int n) { polygons.append(p, n); }
  void appendTexturedPolygons(VaTexturedPolygon* const* p, int n) { texturedPolygons.append(p, n); }
  void appendTMeshes(VaTMesh* const* m, int n) { tMeshes.append(m, n); }
  void appendTexturedTMeshes(VaTexturedTMesh* const* m, int n) { texturedTMeshes.append(m, n); }
  void setPolygons(VaPolygon* const* p, int n) { polygons.set(p, n); }
  void setTexturedPolygons(VaTexturedPolygon* const* p, int n) { texturedPolygons.set(p, n); }
  void setFlexiblePolygons(VaFlexiblePolygon* const* p, int n) { flexiblePolygons.set(p, n); }
  void setTMeshes(VaTMesh* const* m, int n) { tMeshes.set(m, n); }
  void setTexturedTMeshes(VaTexturedTMesh* const* m, int n) { texturedTMeshes.set(m, n); }
  void clearPolygons() { polygons.clear(); }
  void clearFlexiblePolygons() { flexiblePolygons.clear(); }
  void clearTexturedPolygons() { texturedPolygons.clear(); }
  void clearTMeshes() { tMeshes.clear(); }
  void clearTexturedTMeshes() { texturedTMeshes.clear(); }
  void clearBones() { bones.clear(); }
  void removePolygon(const VaPolygon* p) { polygons.remove(p); }
  void removePolygon(int index) { polygons.removeAt(index); }
  void removeTexturedPolygon(const VaTexturedPolygon* p) { texturedPolygons.remove(p); }
  void removeTexturedPolygon(int index) { texturedPolygons.removeAt(index); }
  void trimLists();

  // Any polygon, flexible polygon, textured polygon, mesh or line (bones do
  // not count).
  bool hasGeometry() const;
  // On the vertices of polygons, textured polygons and both kinds of mesh.
  void renameFlex2Body(int oldId, int newId);
  void collectFlex2Bodies(VtList<int>& ids) const;
  void collectVertices(VtDArray<VaVertex*>& out) const;
  // Removes, here and in every descendant, flex2 effects toward bodies
  // outside the set; true when any was removed.
  bool removeFlex2EffectsOutside(const std::set<int>& bodyIds);
  // Neighbour flexing of the body's geometry with the current flexing
  // tolerance; the body must have a parent. False after reporting.
  bool smoothFlex();

  // The 'X' record; read starts on the line after the letter.
  void read(std::istream& in);
  void write(std::ostream& out) const;

  VaElementRefs<VaPolygon> polygons{100};
  VaElementRefs<VaFlexiblePolygon> flexiblePolygons{50};
  VaElementRefs<VaTexturedPolygon> texturedPolygons{50};
  VaElementRefs<VaTMesh> tMeshes{100};
  VaElementRefs<VaTexturedTMesh> texturedTMeshes{100};
  VaElementRefs<VaLine> lines{100};
  VaElementRefs<VaBone> bones{1};
};

// Body objects by id; owns them.
class VaBodyObjTable {
 public:
  VaBodyObjTable() = default;
  VaBodyObjTable(const VaBodyObjTable& other) { assign(other); }
  VaBodyObjTable& operator=(const VaBodyObjTable& other) {
    if (this != &other) assign(other);
    return *this;
  }
  ~VaBodyObjTable() { deleteAll(); }

  // Copies of the other's bodies, then resolveHierarchy.
  void assign(const VaBodyObjTable& other);
  // Links every body to its parent by id. Refuses (one error, empty table)
  // a negative or missing parent, and parent ids that form a cycle.
  bool resolveHierarchy();
  void deleteAll();
  void countBodies();
  void print(std::ostream& out) const;
  // The bodies of a graphic model file, through a temporary model.
  bool readFile(const char* path);
  bool read(std::istream& in);

  VtDArray<VaBodyObj*> bodies;
  int numBodies = 0;
};
