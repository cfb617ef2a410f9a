// Vertex walks of the graphic model, localising, bounding spheres, the
// default materials and bones made from the hierarchy.
#include "model/VaModelVisitors.h"

#include <vector>

#include "model/VaGraphicModelData.h"

namespace {

template <class T>
void visitKind(VtDArray<T*>& list, int bodyId, VaVertexVisitor& visitor) {
  for (T* e : list) {
    if (!e || e->bodyId != bodyId) continue;
    VtDArray<VaVertex> copy(e->vertices);
    for (VaVertex& v : copy) visitor.visit(v);
    e->vertices = std::move(copy);
  }
}

// Slot indexes of the bodies by parent id, each in slot order.
std::vector<std::vector<int>> childSlots(const VtDArray<VaBody*>& bodies) {
  std::vector<std::vector<int>> out(size_t(bodies.count()));
  for (int i = 0; i < bodies.count(); ++i) {
    const VaBody* b = bodies[i];
    if (!b || i == 0) continue;  // body 0 stands for the world
    const int p = b->parentId();
    if (p >= 0 && p < bodies.count() && p != i) out[size_t(p)].push_back(i);
  }
  return out;
}

// Each body below the parent with the product of its chain's coordinate
// systems; a stack of its own, so that a chain of any length is localised.
void localize(VaGraphicModelData& m, const std::vector<std::vector<int>>& children) {
  std::vector<std::pair<int, VtCoordSystem>> stack;
  for (auto k = children[0].rbegin(); k != children[0].rend(); ++k) stack.emplace_back(*k, VtCoordSystem());
  while (!stack.empty()) {
    const int i = stack.back().first;
    const VtCoordSystem parentMatrix = stack.back().second;
    stack.pop_back();
    VaBody* b = m.bodies[i];
    VtCoordSystem g;
    VtCoordSystemMultiply(g, b->coordSystem(), parentMatrix);
    VtCoordSystem inverse;
    inverse.setAffineInverse(g);
    LocalizeVisitor visitor(&inverse);
    m.visitVertices(*b, visitor);
    for (auto k = children[size_t(i)].rbegin(); k != children[size_t(i)].rend(); ++k)
      stack.emplace_back(*k, g);
  }
}

}  // namespace

void VaGraphicModelData::visitVertices(VaBody& body, VaVertexVisitor& visitor) {
  const int id = body.id();
  visitKind(polygons, id, visitor);
  visitKind(texturedPolygons, id, visitor);
  visitKind(tMeshes, id, visitor);
  visitKind(texturedTMeshes, id, visitor);
}

void VaGraphicModelData::visitVertices(const VaBody& body, VaConstVertexVisitor& visitor) {
  ToConstVertexVisitor adapter(&visitor);
  visitVertices(const_cast<VaBody&>(body), adapter);
}

void VaGraphicModelData::localizeVertices() {
  if (bodies.count() == 0) return;
  localize(*this, childSlots(bodies));
}

void VaGraphicModelData::boundingSphere(const VaBody& body, VtPoint& centre, float& radius) {
  const float big = 3.4028235e38f;
  float x0 = big, x1 = -big, y0 = big, y1 = -big, z0 = big, z1 = -big;
  BoundingBoxVisitor box(&x0, &x1, &y0, &y1, &z0, &z1);
  visitVertices(body, box);
  if (x0 == big) {
    centre = VtPoint(0, 0, 0);
    radius = 1;
    return;
  }
  centre = VtPoint((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
  radius = 0;
  FurthestDistanceVisitor furthest(&radius, centre.x, centre.y, centre.z);
  visitVertices(body, furthest);
}

VaMaterial* VaGraphicModelData::addBoneMaterial(int id) {
  VaMaterial m;
  m.setBoneMaterial(id);
  return addMaterial(m);
}

VaMaterial* VaGraphicModelData::addDefaultMaterial(int id) {
  VaMaterial m;
  m.setDefaultMaterial(id);
  return addMaterial(m);
}

namespace {

// Depth first from the parent, each body before its children, with a stack
// of its own so that a chain of any length gets its bones.
void addBonesBelow(VaGraphicModelData& m, const std::vector<std::vector<int>>& children, int parent,
                   int materialId, bool leafBones, bool leafBonesAtOrigin) {
  std::vector<int> stack(children[size_t(parent)].rbegin(), children[size_t(parent)].rend());
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    VaBody* b = m.bodies[i];
    const std::vector<int>& kids = children[size_t(i)];
    const int n = int(kids.size());
    if (n >= 1) {
      VtPoint c;
      for (int k : kids) c += m.bodies[k]->coordSystem().getTranslation();
      c /= float(n);
      // The scan for a body's old bones runs over every bone of the model.
      if (!b->bones.isEmpty()) m.deleteElementsOf<VaBone>(i);
      m.addBone(VaBone(i, materialId, VtPoint(), c));
      if (n != 1)
        for (int k : kids) {
          const VtPoint t = m.bodies[k]->coordSystem().getTranslation();
          if ((t - c).length() > 0) m.addBone(VaBone(i, materialId, c, t));
        }
    } else if (leafBones) {
      if (!b->bones.isEmpty()) m.deleteElementsOf<VaBone>(i);
      m.addBone(VaBone(i, materialId, VtPoint(),
                       leafBonesAtOrigin ? VtPoint() : b->coordSystem().getTranslation()));
    }
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
}

}  // namespace

void VaGraphicModelData::addBones(int parentId, int materialId, bool leafBones, bool leafBonesAtOrigin) {
  if (parentId < 0 || parentId >= bodies.count()) return;
  addBonesBelow(*this, childSlots(bodies), parentId, materialId, leafBones, leafBonesAtOrigin);
}
