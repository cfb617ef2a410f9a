// Vertex flexing: joining coincident vertices of neighbouring bodies by
// flex effects, spreading those effects to the vertices around them, and
// moving polygons to the body their vertices follow.
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Shared by the whole file: setTolerance writes it and cellKey reads it. VaFlexVertices and
// VaGraphicModelData::smoothFlex set it first, while VaBody::smoothFlex called on its own works
// with whatever the last call left.
float tolerance = 0.001f;

using Key = std::array<int, 3>;

// The cell of a position: coordinate / tolerance + 0.5, truncated. False
// (with an error) when a component does not fit an int.
bool cellKey(const VtPoint& p, Key& key) {
  for (int i = 0; i < 3; ++i) {
    // With a tolerance of 0.001 a coordinate of 0.0124 gives 12.4 + 0.5 = 12.9 and so cell 12,
    // while 0.0127 gives 13.2 and cell 13.
    const double v = double(p[i]) / double(tolerance) + 0.5;
    if (!std::isfinite(v) || v <= double(INT32_MIN) || v >= double(INT32_MAX)) {
      VtReportError("The vertex position (%g, %g, %g) is too far out for the flexing tolerance %g.",
                    double(p.x), double(p.y), double(p.z), double(tolerance));
      return false;
    }
    key[size_t(i)] = int(v);
  }
  return true;
}

bool setTolerance(float t) {
  if (!(t > 0) || !std::isfinite(t)) {
    VtReportError("The flexing tolerance (%g) must be greater than zero.", double(t));
    return false;
  }
  tolerance = t;
  return true;
}

// The id of the body's parent, or -1 for a body without one: no body is
// then the parent, so every effect becomes a flex2 effect.
int parentOf(const VaBody* b) { return b && b->parent() ? b->parent()->id() : -1; }

// One vertex in the cells. position is a world space copy that the passes of VaFlexVertices move;
// the vertex itself keeps its place. The pointer reaches into an element's vertex array, so the
// elements must not change while records exist.
struct Record {
  VaVertex* vertex;
  int bodyId;
  VtPoint position;
};

using Cells = std::map<Key, std::map<int, std::vector<Record>>>;

// The vertices of the model's polygons, textured polygons and meshes by
// body id, each list in the model's order: one walk of the element lists,
// so that binning stays linear in the model's size.
std::map<int, std::vector<VaVertex*>> verticesByBody(VaGraphicModelData& m) {
  std::map<int, std::vector<VaVertex*>> out;
  auto walk = [&](auto& list) {
    for (auto* e : list)
      if (e)
        for (VaVertex& v : e->vertices) out[e->bodyId].push_back(&v);
  };
  walk(m.polygons);
  walk(m.texturedPolygons);
  walk(m.tMeshes);
  walk(m.texturedTMeshes);
  return out;
}

// w is the body's world system: its own coordinate system times those of
// its ancestors, body 0 included; each child's follows from its parent's.
bool bin(VaBody* b, const VtCoordSystem& w, const std::map<int, std::vector<VaVertex*>>& byBody, Cells& cells,
         int& records) {
  auto it = byBody.find(b->id());
  if (it != byBody.end()) {
    for (VaVertex* v : it->second) {
      VtPoint p;
      VtTransformPoint(p, *v, w);
      Key k;
      if (!cellKey(p, k)) return false;
      cells[k][b->id()].push_back({v, b->id(), p});
      ++records;
    }
  }
  for (int i = 0; i < b->numChildren(); ++i) {
    VaBody* c = b->child(i);
    if (!c) continue;
    VtCoordSystem cw;
    VtCoordSystemMultiply(cw, c->coordSystem(), w);
    if (!bin(c, cw, byBody, cells, records)) return false;
  }
  return true;
}

VtCoordSystem worldSystem(VaGraphicModelData& m, VaBody* b) {
  if (b->id() == 0) return b->coordSystem();
  VtCoordSystem w;
  VaMultiplyToRoot(w, b);
  if (m.bodies.count() > 0 && m.bodies[0]) w *= m.bodies[0]->coordSystem();
  return w;
}

}  // namespace

float VaFlexTolerance() { return tolerance; }

VtCoordSystem VaBodyGlobalCoordSystem(const VaBody& body) {
  VtCoordSystem g;
  VaMultiplyToRoot(g, &body);
  return g;
}

// Works in three stages: bin sorts the vertices into cells by world position, the passes pull
// together close pairs that a cell border separates, and then cells holding two or more bodies
// hand out flex effects. Effects are touched only in the last stage, so a false return leaves the
// vertices as they were. A null start returns false without an error.
bool VaFlexVertices(VaGraphicModelData& model, VaBody* start, const std::vector<int>& bodyIds, float t) {
  if (!setTolerance(t) || !start) return false;
  const std::set<int> listed(bodyIds.begin(), bodyIds.end());
  Cells cells;
  int records = 0;
  if (!bin(start, worldSystem(model, start), verticesByBody(model), cells, records)) return false;

  // Only steps to a higher cell, never to a lower one, so within a pass two cells are compared
  // from one side only.
  static const int offsets[7][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0},
                                    {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  const double tol2 = double(tolerance) * double(tolerance);
  long long previous = -1;
  // A count that alternates would never repeat; the passes are bounded.
  for (int pass = 0;; ++pass) {
    long long count = 0;
    for (auto& [key, bodies] : cells) {
      for (const auto& o : offsets) {
        auto it = cells.find(Key{key[0] + o[0], key[1] + o[1], key[2] + o[2]});
        if (it == cells.end()) continue;
        for (auto& [ida, as] : bodies)
          for (Record& a : as)
            for (auto& [idb, bs] : it->second)
              for (Record& b : bs) {
                const VtPoint d = a.position - b.position;
                if (double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z <= tol2) {
                  // Both now have one position and share a cell after the rebuild. a stays where
                  // it is during this loop, so other records near it are drawn to the same point.
                  b.position = a.position;
                  ++count;
                }
              }
      }
    }
    if (count == 0) break;
    // The same count twice running means the passes make no headway. previous starts at -1, which
    // no count equals, so the first pass cannot end here for that reason.
    if (count == previous || pass >= records) {
      VtReportError("Unable to flex vertices, tolerance is too high.");
      return false;
    }
    VtReportWarning("%lld close pairs unflexed, the tolerance is too high.", count);
    Cells rebuilt;
    for (auto& [key, bodies] : cells)
      for (auto& [id, rs] : bodies)
        for (Record& r : rs) {
          Key k;
          if (!cellKey(r.position, k)) return false;
          rebuilt[k][id].push_back(r);
        }
    cells.swap(rebuilt);
    previous = count;
  }

  // Old effects go once per vertex, just before its first new one. Without this set the second
  // effect would wipe out the first; a vertex that receives none keeps what it had.
  std::set<VaVertex*> cleared;
  for (auto& [key, bodies] : cells) {
    if (bodies.size() < 2) continue;
    // The weight is shared equally, and a body with several vertices in the cell counts once. With
    // three bodies each vertex can get two effects of 1/3, and the remaining 1/3 is its own body's
    // share, as VaDominantBody reckons it.
    const float w = 1.0f / float(bodies.size());
    for (auto& [e, rs] : bodies) {
      const VaBody* be = e >= 0 && e < model.bodies.count() ? model.bodies[e] : nullptr;
      const int p = parentOf(be);
      for (Record& r : rs) {
        for (auto& [f, other] : bodies) {
          if (f == e) continue;
          // A pair is passed over only when neither body is listed; an empty list stands for all
          // bodies.
          if (!listed.empty() && !listed.count(f) && !listed.count(e)) continue;
          if (cleared.insert(r.vertex).second) r.vertex->effects.clear();
          r.vertex->addFlexToBody(f, p, w);
        }
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Neighbour flexing

namespace {

struct Node {
  int flexed = 0;
  std::vector<VaVertex*> vertices;
  std::set<Node*> neighbours;
};

bool hasFlex(const VaVertex& v) {
  for (Va_VertexEffect* e : v.effects)
    if (e && (e->type == VA_FLEX_EFFECT || e->type == VA_FLEX2_EFFECT)) return true;
  return false;
}

}  // namespace

// One step of spreading: the vertices of this body's polygons and strips are gathered into nodes
// by cell, the nodes are joined along edges, and vertices without effects take an average of their
// neighbours' flex weights.
bool VaBody::smoothFlex() {
  VaBody* p = parent();
  if (!p) {
    VtReportError("Body %d has no parent to flex toward.", id());
    return false;
  }
  const int parentId = p->id();
  std::map<Key, Node> graph;
  auto node = [&](VaVertex& v, Node*& out) {
    Key k;
    if (!cellKey(v, k)) return false;
    // A std::map never moves its entries, so this pointer and those in neighbours outlive later
    // insertions.
    out = &graph[k];
    return true;
  };
  auto link = [](Node* a, Node* b) {
    a->neighbours.insert(b);
    b->neighbours.insert(a);
  };
  auto polygonsOf = [&](auto& list) {
    for (auto* e : list) {
      auto& vs = e->vertices;
      const int n = vs.count();
      for (int i = 0; i < n; ++i) {
        Node *a, *b;
        if (!node(vs[i], a) || !node(vs[i == 0 ? n - 1 : i - 1], b)) return false;
        link(a, b);
        a->vertices.push_back(&vs[i]);
      }
    }
    return true;
  };
  auto meshesOf = [&](auto& list) {
    for (auto* m : list) {
      auto& vs = m->vertices;
      const int n = vs.count();
      if (n < 3) continue;
      // kept holds the two vertices the next triangle shares. Without swap flags the triangles are
      // 0 1 2, then 2 1 3, then 2 3 4; a flag at 2 keeps vertex 0, so the second one is 0 2 3.
      int kept[2] = {0, 1}, toggle = 0;
      for (int k = 2; k < n; ++k) {
        const int tri[3] = {kept[0], kept[1], k};
        Node* c[3];
        for (int i = 0; i < 3; ++i)
          if (!node(vs[tri[i]], c[i])) return false;
        link(c[0], c[1]);
        link(c[1], c[2]);
        link(c[0], c[2]);
        for (int i = 0; i < 3; ++i) c[i]->vertices.push_back(&vs[tri[i]]);
        const bool swapped = k < m->swapFlags.count() && m->swapFlags[k] != 0;
        const int pos = swapped ? 1 - toggle : toggle;
        kept[pos] = k;
        toggle = 1 - pos;
      }
    }
    return true;
  };
  if (!polygonsOf(polygons) || !polygonsOf(texturedPolygons) || !meshesOf(tMeshes) ||
      !meshesOf(texturedTMeshes))
    return false;
  // Settled before any effect is added, so what this call adds does not spread further in the same
  // call. The first vertex speaks for its node.
  for (auto& [k, n] : graph) n.flexed = !n.vertices.empty() && hasFlex(*n.vertices.front());
  for (auto& [k, n] : graph) {
    for (VaVertex* v : n.vertices) {
      // A strip vertex is listed once for each of its triangles, and this test also stops a second
      // helping.
      if (!v->effects.isEmpty()) continue;
      std::map<int, float> sums;
      for (Node* o : n.neighbours) {
        if (!o->flexed) continue;
        for (Va_VertexEffect* e : o->vertices.front()->effects) {
          if (!e) continue;
          if (e->type == VA_FLEX2_EFFECT) {
            auto* f = static_cast<VaVertexFlex2Effect*>(e);
            sums[f->bodyId] += f->weight;
          } else if (e->type == VA_FLEX_EFFECT) {
            sums[parentId] += static_cast<VaVertexFlexEffect*>(e)->weight;
          }
        }
      }
      // Divided by all neighbours, flexed or not: one flexed neighbour of weight 0.5 among four
      // gives 0.125.
      for (const auto& [bodyId, sum] : sums)
        v->addFlexToBody(bodyId, parentId, sum / float(n.neighbours.size()));
    }
  }
  return true;
}

bool VaGraphicModelData::smoothFlex(const std::vector<int>& bodyIds, float t) {
  if (!setTolerance(t)) return false;
  const std::set<int> listed(bodyIds.begin(), bodyIds.end());
  for (VaBody* b : bodies) {
    if (!b || !b->parent()) continue;
    if (!listed.empty() && !listed.count(b->id())) continue;
    b->smoothFlex();
    if (VtHasError()) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Re-homing

int VaDominantBody(const VtDArray<VaVertex>& vertices, const VaBody& body, float& total) {
  // Each vertex casts one vote, split by its flex weights, with the rest going to its own body.
  // Four vertices of body 3 that each flex 0.6 to body 2 give body 2 a total of 2.4 and body 3 a
  // total of 1.6, so 2 is returned.
  std::map<int, float> totals;
  const int parentId = parentOf(&body);
  for (const VaVertex& v : vertices) {
    float s = 0;
    for (Va_VertexEffect* e : v.effects) {
      if (!e) continue;
      int target = -1;
      float w = 0;
      if (e->type == VA_FLEX2_EFFECT) {
        target = static_cast<VaVertexFlex2Effect*>(e)->bodyId;
        w = static_cast<VaVertexFlex2Effect*>(e)->weight;
      } else if (e->type == VA_FLEX_EFFECT) {
        target = parentId;
        w = static_cast<VaVertexFlexEffect*>(e)->weight;
      }
      if (target != -1 && target != body.id()) {
        totals[target] += w;
        s += w;
      }
    }
    totals[body.id()] += 1 - s;
  }
  int best = -1;
  total = 0;
  // Ids ascend and the test is strict, so a tie goes to the lowest id. Without a positive total,
  // as for no vertices, the result is -1.
  for (const auto& [id, t] : totals)
    if (t > total) {
      total = t;
      best = id;
    }
  return best;
}

namespace {

// Moves the element to body t, into its coordinates; gone again when it
// keeps two vertices or fewer.
template <class T, class Add, class Remove>
void rehome(VaGraphicModelData& m, VaBody* b, VaElementRefs<T>& list, VaElementIndexer<T>& indexer,
            VtDArray<T*>& all, Add add, Remove remove) {
  // Backwards, because remove takes entry j out of the list being walked.
  for (int j = list.count() - 1; j >= 0; --j) {
    T* e = list[j];
    if (e->vertices.isEmpty()) continue;
    float total;
    const int t = VaDominantBody(e->vertices, *b, total);
    // A dominant body the model does not hold leaves the element in place.
    if (t == -1 || t == b->id() || t >= m.bodies.count() || !m.bodies[t]) continue;
    VaBody* target = m.bodies[t];
    T copy(*e);
    copy.setBodyId(t);
    T* moved = add(t, copy);
    if (!moved) continue;
    indexer.setIndex(moved, all.count() - 1);
    remove(b->id(), j, &indexer);
    // Leads out of the old body's coordinates into the common ones, then by the inverse into the
    // target's.
    VtCoordSystem into = VaBodyGlobalCoordSystem(*b);
    VtCoordSystem inverse;
    inverse.setRigidInverse(VaBodyGlobalCoordSystem(*target));
    into *= inverse;
    for (VaVertex& v : moved->vertices) v.transform(into);
    // Texture coordinates are dropped along with their vertices, or the two arrays would no longer
    // match.
    if constexpr (std::is_same<T, VaTexturedPolygon>::value)
      VaRemoveDuplicateVertices(moved->vertices, &moved->textureCoords);
    else
      VaRemoveDuplicateVertices(moved->vertices);
    moved->numVertices = moved->vertices.count();
    // An effect toward t would now flex the element to its own body.
    for (VaVertex& v : moved->vertices) v.removeFlex2EffectsTo(t);
    if (moved->vertices.count() <= 2) {
      auto& tl = VaGraphicModelData::bodyList<T>(*target);
      remove(t, tl.indexOf(moved), &indexer);
    }
  }
}

}  // namespace

// Both indexers are built once and handed through every move, so each add and remove has to keep
// them current. An element moved to a later body is judged again when the loop gets there.
void VaGraphicModelData::rehomePolygons() {
  VaElementMapIndexer<VaPolygon> polygonIndex(polygons);
  VaElementMapIndexer<VaTexturedPolygon> texturedIndex(texturedPolygons);
  for (int i = 0; i < bodies.count(); ++i) {
    VaBody* b = bodies[i];
    if (!b) continue;
    rehome(
        *this, b, b->polygons, polygonIndex, polygons,
        [this](int t, const VaPolygon& p) { return addPolygon(t, p); },
        [this](int body, int index, VaElementIndexer<VaPolygon>* ix) { removeBodyPolygon(body, index, ix); });
  }
  for (int i = 0; i < bodies.count(); ++i) {
    VaBody* b = bodies[i];
    if (!b) continue;
    rehome(
        *this, b, b->texturedPolygons, texturedIndex, texturedPolygons,
        [this](int t, const VaTexturedPolygon& p) { return addTexturedPolygon(t, p); },
        [this](int body, int index, VaElementIndexer<VaTexturedPolygon>* ix) {
          removeBodyTexturedPolygon(body, index, ix);
        });
  }
}
