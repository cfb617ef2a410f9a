#pragma once
// Where an element stands in the model's array of its kind, the strict order
// and exact look-up of vertex positions, and the walk over the triangles of
// a triangle strip.
#include <map>

#include "model/VaPolygon.h"
#include "toolkit/VtArray.h"

template <class T>
class VaElementIndexer {
 public:
  virtual ~VaElementIndexer() = default;
  // The element's position in the model's array, or -1.
  virtual int indexOf(const T* element) = 0;
  virtual void forget(const T* element) = 0;
  virtual void setIndex(const T* element, int position) = 0;
};

// Answers by scanning the array, which is its own index.
template <class T>
class VaElementSearchIndexer : public VaElementIndexer<T> {
 public:
  explicit VaElementSearchIndexer(const VtDArray<T*>& list) : list_(&list) {}
  int indexOf(const T* element) override {
    for (int i = 0; i < list_->count(); ++i)
      if ((*list_)[i] == element) return i;
    return -1;
  }
  void forget(const T*) override {}
  void setIndex(const T*, int) override {}

 private:
  const VtDArray<T*>* list_;
};

// Answers from an ordered map of element to position.
template <class T>
class VaElementMapIndexer : public VaElementIndexer<T> {
 public:
  explicit VaElementMapIndexer(const VtDArray<T*>& list) {
    for (int i = list.count() - 1; i >= 0; --i) positions_[list[i]] = i;
  }
  int indexOf(const T* element) override {
    auto it = positions_.find(element);
    return it == positions_.end() ? -1 : it->second;
  }
  void forget(const T* element) override { positions_.erase(element); }
  void setIndex(const T* element, int position) override { positions_[element] = position; }

 private:
  std::map<const T*, int> positions_;
};

// Removes the element from the model's array through the indexer: the last
// element moves into its place. The element is not deleted. False when the
// indexer does not know it (the array is then unchanged).
template <class T>
bool VaRemoveIndexedElement(VtDArray<T*>& list, T* element, VaElementIndexer<T>& indexer) {
  const int k = indexer.indexOf(element);
  indexer.forget(element);
  if (k < 0 || k >= list.count()) return false;
  const int last = list.count() - 1;
  if (k != last) {
    list[k] = list[last];
    indexer.setIndex(list[k], k);
  }
  list.setCount(last);
  return true;
}

// Lexicographic on x, then y, then z, by plain float comparison.
inline bool VaVertexPositionLess(const VtPoint& a, const VtPoint& b) {
  if (a.x < b.x) return true;
  if (b.x < a.x) return false;
  if (a.y < b.y) return true;
  if (b.y < a.y) return false;
  return a.z < b.z;
}

struct VaVertexPositionOrder {
  bool operator()(const VtPoint& a, const VtPoint& b) const { return VaVertexPositionLess(a, b); }
};

class VaVertexIndexMap : public std::map<VtPoint, int, VaVertexPositionOrder> {
 public:
  // The number stored for exactly this position, or -1.
  int numberOf(const VtPoint& vertex) const {
    auto it = lower_bound(vertex);
    if (it == end() || !VaSamePosition(it->first, vertex)) return -1;
    return it->second;
  }
};

// The triangles of a strip: each new vertex replaces the older kept vertex,
// or, after a swap flag, the other one.
class VaTMeshStripWalker {
 public:
  explicit VaTMeshStripWalker(const VaTMesh& mesh) : mesh_(&mesh) {}
  // Writes the current triangle and steps; returns the new parity. The caller
  // stops once nextVertex() reaches the vertex count.
  int next(int out[3]) {
    out[0] = first_;
    out[1] = second_;
    out[2] = next_;
    if (next_ < mesh_->swapFlags.count() && mesh_->swapFlags[next_] != 0) parity_ ^= 1;
    if (parity_ == 0)
      first_ = next_;
    else
      second_ = next_;
    parity_ ^= 1;
    ++next_;
    return parity_;
  }
  int nextVertex() const { return next_; }

 private:
  const VaTMesh* mesh_;
  int parity_ = 0;
  int first_ = 0;
  int second_ = 1;
  int next_ = 2;
};
