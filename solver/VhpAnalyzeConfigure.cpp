// Configuration of the analysis manager from the four set-up documents:
// checks, the split into independent sub-problems, and per sub-problem a
// renumbered definition from which its bones, markers, variable set and
// optimiser settings are built.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capture/VhErrorScope.h"
#include "capture/VhSearchData.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "solver/VhpAnalyzeManager.h"
#include "solver/VpRotation.h"
#include "toolkit/VtExceptionHandler.h"

using AnalysisData = VhpAnalyzeManager_LocalData::AnalysisData;

namespace {

// Parent name that marks a body as the top of a tree, and the name of the bone created above all
// bodies. checkForSolving refuses a body with this name.
const char* const kRoot = "ReferenceSystemZero";

// Walks from the newest entry back to the mark, so older errors in the same handler don't count.
// With a null mark the whole chain is searched.
bool errorSince(const VtExceptionHandler& h, const VtExceptionHandler::Entry* mark) {
  for (const VtExceptionHandler::Entry* e = h.newestEntry(); e && e != mark; e = e->next())
    if (e->isError()) return true;
  return false;
}

std::string str(const VtStr& s) { return s.isNull() ? std::string() : std::string(s.chars()); }

// The variable ids a body map names, each with whether it exists: slots,
// combination terms, and the flagged fore-arm and stretch variables.
template <class F>
void forEachNamedVariable(const VhPDDBodyMap& b, F f) {
  for (const VhPDDMapping& m : b.mappings) {
    // Zero and -1 name no variable: zero is an empty slot and -1 a combination with a constant but
    // no terms.
    if (m.varId > 0)
      f(m.varId);
    else if (m.varId < -1)
      m.forEachTerm([&](const VhPDDMapping::Term& t) { f(t.sysVarId); });
  }
  if (b.type & 1) f(b.typeOneVar);
  if (b.type & 2) f(b.typeTwoVar);
}

// The checks beyond the documents' own that configuration needs before it
// may build anything; each reports its first failure on the global chain.
bool checkForSolving(const VhProbDefData& pd) {
  // Names lead back to indices in bodyMaps; if a name occurs twice, the later body is the one
  // found.
  std::map<std::string, int> byName;
  for (int i = 0; i < pd.bodyMaps.count(); ++i)
    if (pd.bodyMaps[i]) byName[str(pd.bodyMaps[i]->name)] = i;
  for (const VhPDDBodyMap* b : pd.bodyMaps)
    if (b && str(b->name) == kRoot) {
      VtReportError("The body name '%s' is reserved in the problem definition.", kRoot);
      return false;
    }
  // Parent loops: a walk of more steps than there are bodies never reaches the root.
  for (const VhPDDBodyMap* b : pd.bodyMaps) {
    if (!b) continue;
    const VhPDDBodyMap* at = b;
    int steps = 0;
    // With A under B, B under A and two bodies, the walk reaches its third step without meeting
    // the root and stops, and 3 > 2 reports the loop. A sound chain of n bodies needs at most n -
    // 1 steps. An unknown parent ends the walk at null and is not reported here.
    while (at && str(at->parentName) != kRoot && steps <= pd.bodyMaps.count()) {
      auto it = byName.find(str(at->parentName));
      at = it == byName.end() ? nullptr : pd.bodyMaps[it->second];
      ++steps;
    }
    if (at && steps > pd.bodyMaps.count()) {
      VtReportError("The parents of body '%s' form a loop in the problem definition.", b->name.chars());
      return false;
    }
  }
  std::set<int> vars;
  for (const VhPDDSysVar* v : pd.sysVars)
    if (v) vars.insert(v->id);
  for (const VhPDDBodyMap* b : pd.bodyMaps) {
    if (!b) continue;
    int missing = 0;
    bool bad = false;
    // Only the first missing id is kept, because the callback can't stop the iteration early.
    forEachNamedVariable(*b, [&](int id) {
      if (!bad && !vars.count(id)) {
        bad = true;
        missing = id;
      }
    });
    if (bad) {
      VtReportError("Body '%s' uses system variable %d, which is not in the problem definition.",
                    b->name.chars(), missing);
      return false;
    }
  }
  // Marker ids of every kind.
  auto badId = [](int id) {
    // Ids count from 1 because masks and slot arrays are indexed by id - 1.
    if (id >= 1) return false;
    VtReportError("Invalid marker ID: %d", id);
    return true;
  };
  for (const VhPDDRealMarker* m : pd.realMarkers)
    if (m && badId(m->id)) return false;
  for (const VhPDDFixMarker* m : pd.fixMarkers)
    if (m && badId(m->id)) return false;
  for (const VhPDDDoubleMarker* m : pd.doubleMarkers)
    if (m && badId(m->id)) return false;
  for (const VhPDDArtificialMarker* m : pd.artificialMarkers)
    if (m && (badId(m->id) || badId(m->otherId))) return false;
  // A double marker pairs with one real or fix marker, which no other double marker takes.
  std::set<int> pairable, taken;
  // Only real and fix ids go in, so a double marker can't pair with another double marker or with
  // an artificial one.
  for (const VhPDDRealMarker* m : pd.realMarkers)
    if (m) pairable.insert(m->id);
  for (const VhPDDFixMarker* m : pd.fixMarkers)
    if (m) pairable.insert(m->id);
  for (const VhPDDDoubleMarker* m : pd.doubleMarkers) {
    if (!m) continue;
    if (!pairable.count(m->doubleId)) {
      VtReportError("Double marker %d is paired with marker %d, which is not a real or fix marker.", m->id,
                    m->doubleId);
      return false;
    }
    // insert() reports false when the id was already there, meaning an earlier double marker has
    // claimed the same pair.
    if (!taken.insert(m->doubleId).second) {
      VtReportError("Marker %d is paired with more than one double marker.", m->doubleId);
      return false;
    }
  }
  return true;
}

// ---- Split into independent sub-problems --------------------------------------

struct Split {
  // The three vectors run in parallel: entry i of each describes sub-problem i.
  std::vector<std::vector<std::string>> bodyLists;
  std::vector<std::vector<char>> markerMasks;  // index global id − 1
  std::vector<std::vector<char>> varMasks;     // index global id − 1
};

// Treats each tree of bodies below the root as one unit, then joins trees that share a variable or
// are tied by a marker. What remains apart can be solved apart. It keeps a reference to the
// problem definition, which must outlive it.
class Splitter {
 public:
  Splitter(const VhProbDefData& pd, int maxMarker, int maxVar)
      : pd_(pd), maxMarker_(maxMarker), maxVar_(maxVar) {
    int n = pd.bodyMaps.count();
    for (int i = 0; i < n; ++i)
      if (pd.bodyMaps[i]) index_[str(pd.bodyMaps[i]->name)] = i;
    children_.resize(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
      const VhPDDBodyMap* b = pd.bodyMaps[i];
      if (!b) continue;
      std::string parent = str(b->parentName);
      if (parent == kRoot) {
        children_[0].push_back(i);
        roots_.push_back(i);
      } else if (index_.count(parent)) {
        // A body whose parent is neither the root nor a known body joins no tree, and so ends up
        // in no sub-problem.
        children_[size_t(index_[parent]) + 1].push_back(i);
      }
    }
  }

  // Finds which trees are coupled, merges them into groups, then lists the bodies, markers and
  // variables of each group.
  Split run() {
    size_t r = roots_.size();
    // Holds the first tree that uses each variable. Later users are coupled to that tree only,
    // which is enough: the merge below is transitive, so all users of a variable still meet in one
    // group.
    std::vector<int> owner(size_t(maxVar_) + 1, -1);
    std::vector<std::vector<char>> coupled(r, std::vector<char>(r, 0));
    for (size_t m = 0; m < r; ++m) {
      // Counts a variable once per tree; otherwise a second use within the tree would couple the
      // tree with itself.
      std::set<int> seen;
      std::vector<int> ids;
      for (int b : tree(roots_[m]))
        for (int v : pd_.bodyMaps[b]->sysVarIds())
          if (v >= 0 && v <= maxVar_ && seen.insert(v).second) ids.push_back(v);
      for (int v : ids) {
        if (owner[size_t(v)] == -1)
          owner[size_t(v)] = int(m);
        else
          coupled[m][size_t(owner[size_t(v)])] = 1;
      }
    }
    // Names that lead to no root, or to the same tree, add no coupling. The matrix is filled on
    // one side only, so the merge looks at both [t][u] and [u][t].
    auto couple = [&](const VtStr& a, const VtStr& b) {
      int i = rootOf(str(a)), j = rootOf(str(b));
      if (i >= 0 && j >= 0 && i != j) coupled[size_t(i)][size_t(j)] = 1;
    };
    for (const VhPDDArtificialMarker* m : pd_.artificialMarkers)
      if (m) couple(m->bodyName, m->otherBodyName);
    // A double marker and its pair belong to one sub-problem.
    for (const VhPDDDoubleMarker* m : pd_.doubleMarkers) {
      if (!m) continue;
      const VhPDDFixMarker* pair = pairOf(m->doubleId);
      if (pair) couple(m->bodyName, pair->bodyName);
    }
    // Each tree starts as its own group. When t is coupled to u, all earlier trees carrying u's
    // label take t's. With couplings 0-1 and 1-2 the labels go from 0,1,2 to 1,1,2 and then to
    // 2,2,2. A group thus ends up labelled with its highest tree index.
    std::vector<size_t> label(r);
    for (size_t t = 0; t < r; ++t) label[t] = t;
    for (size_t t = 1; t < r; ++t)
      for (size_t u = 0; u < t; ++u)
        if (coupled[t][u] || coupled[u][t]) {
          size_t l = label[u];
          for (size_t v = 0; v < t; ++v)
            if (label[v] == l) label[v] = t;
        }
    Split out;
    for (size_t l = 0; l < r; ++l) {
      std::vector<std::string> bodies;
      for (size_t t = 0; t < r; ++t)
        if (label[t] == l)
          for (int b : tree(roots_[t])) bodies.push_back(str(pd_.bodyMaps[b]->name));
      // Labels given up during merging have no trees left, as 0 and 1 in a chain of three coupled
      // trees.
      if (bodies.empty()) continue;
      std::set<std::string> in(bodies.begin(), bodies.end());
      std::vector<char> markers(size_t(maxMarker_), 0), vars(size_t(maxVar_), 0);
      auto mark = [&](int id) {
        if (id >= 1 && id <= maxMarker_) markers[size_t(id) - 1] = 1;
      };
      for (const VhPDDRealMarker* m : pd_.realMarkers)
        if (m && in.count(str(m->bodyName))) mark(m->id);
      for (const VhPDDFixMarker* m : pd_.fixMarkers)
        if (m && in.count(str(m->bodyName))) mark(m->id);
      for (const VhPDDDoubleMarker* m : pd_.doubleMarkers)
        if (m && in.count(str(m->bodyName))) mark(m->id);
      // Both ids are marked through the first body alone, since couple() has already put the two
      // bodies' trees in one group.
      for (const VhPDDArtificialMarker* m : pd_.artificialMarkers)
        if (m && in.count(str(m->bodyName))) {
          mark(m->id);
          mark(m->otherId);
        }
      for (const std::string& name : bodies)
        for (int v : pd_.bodyMaps[index_[name]]->sysVarIds())
          if (v >= 1 && v <= maxVar_) vars[size_t(v) - 1] = 1;
      out.bodyLists.push_back(bodies);
      out.markerMasks.push_back(markers);
      out.varMasks.push_back(vars);
    }
    return out;
  }

 private:
  // The root and its descendants, depth first in pre-order.
  std::vector<int> tree(int root) const {
    std::vector<int> out, stack{root};
    while (!stack.empty()) {
      int b = stack.back();
      stack.pop_back();
      out.push_back(b);
      // Children are pushed last to first so that the first child is popped first and its whole
      // branch comes before its siblings.
      const std::vector<int>& c = children_[size_t(b) + 1];
      for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back(*it);
    }
    return out;
  }
  // Index in roots_ of the root above a body, or −1.
  int rootOf(const std::string& name) const {
    auto it = index_.find(name);
    for (int steps = 0; it != index_.end() && steps <= pd_.bodyMaps.count(); ++steps) {
      const VhPDDBodyMap* b = pd_.bodyMaps[it->second];
      if (str(b->parentName) == kRoot) {
        for (size_t r = 0; r < roots_.size(); ++r)
          if (roots_[r] == it->second) return int(r);
        return -1;
      }
      it = index_.find(str(b->parentName));
    }
    return -1;
  }
  // Real markers are searched before fix markers, so a real marker wins if both kinds use the id.
  // Null means no such marker.
  const VhPDDFixMarker* pairOf(int id) const {
    for (const VhPDDRealMarker* m : pd_.realMarkers)
      if (m && m->id == id) return m;
    for (const VhPDDFixMarker* m : pd_.fixMarkers)
      if (m && m->id == id) return m;
    return nullptr;
  }

  const VhProbDefData& pd_;
  int maxMarker_, maxVar_;
  std::map<std::string, int> index_;
  std::vector<std::vector<int>> children_;  // [0]: the roots; [i + 1]: children of body map i
  std::vector<int> roots_;
};

// ---- One sub-problem ----------------------------------------------------------

struct SubProblemDefinition {
  VhProbDefData problem;
  VhBodyDefData bodies;
  VhLimitData limits;
  std::vector<std::string> bodyList;  // in body-map order
};

// Picks the non-null entries whose id is set in the mask, in their source order. An id beyond the
// mask counts as not set. The result holds the source's own pointers.
template <class T>
VtDArray<T*> masked(const VtArray<T*>& all, const std::vector<char>& mask) {
  VtDArray<T*> out;
  for (T* m : all)
    if (m && m->id >= 1 && size_t(m->id) <= mask.size() && mask[size_t(m->id) - 1]) out.append(m);
  return out;
}

// Turns an old-to-new table into a new-to-old one, both 1-based in value, with entries of zero or
// less meaning dropped. For example {0, 1, 0, 0, 2} becomes {2, 5}: new id 1 was 2 and new id 2
// was 5.
VtDArray<int> inverted(const VtArray<int>& table) {
  int n = 0;
  for (int v : table) n = std::max(n, v);
  VtDArray<int> out(n, 0);
  for (int old = 1; old <= table.count(); ++old)
    if (table[old - 1] > 0) out[table[old - 1] - 1] = old;
  return out;
}

// Cuts one sub-problem out of the full documents and gives it its own ids. The lists must be set
// before renumbering, and the maps that the problem definition returns are then applied to the
// bodies and limits so that all three agree on the new ids. The inverses go to the record as the
// way back to the document's ids.
void defineSubProblem(SubProblemDefinition& sub, AnalysisData& rec, const VhProbDefData& pd,
                      const VhBodyDefData& bd, const VhLimitData& limits,
                      const std::vector<std::string>& bodyList, const std::vector<char>& markerMask,
                      const std::vector<char>& varMask) {
  std::set<std::string> in(bodyList.begin(), bodyList.end());
  VtDArray<VhPDDBodyMap*> maps;
  for (VhPDDBodyMap* b : pd.bodyMaps)
    if (b && in.count(str(b->name))) {
      maps.append(b);
      // Taken in body-map order, which can differ from the tree order of the bodyList argument.
      sub.bodyList.push_back(str(b->name));
    }
  VtDArray<VhPDDSysVar*> vars;
  for (VhPDDSysVar* v : pd.sysVars)
    if (v && v->id >= 1 && size_t(v->id) <= varMask.size() && varMask[size_t(v->id) - 1]) vars.append(v);
  sub.problem.setSysVars(vars);
  sub.problem.setBodyMaps(maps);
  sub.problem.setRealMarkers(masked(pd.realMarkers, markerMask));
  sub.problem.setFixMarkers(masked(pd.fixMarkers, markerMask));
  sub.problem.setDoubleMarkers(masked(pd.doubleMarkers, markerMask));
  sub.problem.setArtificialMarkers(masked(pd.artificialMarkers, markerMask));
  // The renumbering also remaps a double marker's pair and an artificial marker's second id.
  VtDArray<int> markerMap = sub.problem.renumberMarkers();
  VtDArray<int> varMap = sub.problem.renumberSysVars();
  rec.markerIds = inverted(markerMap);
  rec.sysVarIds = inverted(varMap);

  sub.bodies.setRealMarkers(masked(bd.realMarkers, markerMask));
  sub.bodies.setFixMarkers(masked(bd.fixMarkers, markerMask));
  sub.bodies.setDoubleMarkers(masked(bd.doubleMarkers, markerMask));
  sub.bodies.setArtificialMarkers(masked(bd.artificialMarkers, markerMask));
  sub.bodies.renumberMarkers(markerMap);
  VtDArray<VhBDBody*> bodies;
  // One entry per name, the first that matches. A name without model data is skipped, and its bone
  // then keeps the default base frame from buildSkeleton.
  for (const std::string& name : bodyList)
    for (VhBDBody* b : bd.bodies)
      if (b && str(b->name) == name) {
        bodies.append(b);
        break;
      }
  sub.bodies.setBodies(bodies);

  for (VhSysVarLimit* l : limits.limitEntries())
    if (l && l->id >= 1 && size_t(l->id) <= varMask.size() && varMask[size_t(l->id) - 1])
      sub.limits.addLimit(*l);
  sub.limits.renumberSysVars(varMap);
}

// Adds one degree of freedom to a bone. Codes 1 to 3 give kind 0 and codes 4 to 6 kind 1, each
// over axes 0 to 2; code 5 is kind 1, axis 1. A slot with varId 0 adds nothing.
void appendTransform(VpBone* bone, int code, const VhPDDMapping& slot) {
  int v = slot.varId;
  if (v == 0 || code < 1 || code > 6) return;
  int kind = code <= 3 ? 0 : 1, axis = (code - 1) % 3;
  VpTransform* t;
  if (v > 0) {
    t = new VpTransform(kind, axis, v);
  } else {
    std::vector<unsigned> ids;
    // The constant comes first, so coefs is one longer than ids: two terms give two ids, three
    // coefficients and a count argument of -3.
    std::vector<double> coefs{double(slot.constant)};
    slot.forEachTerm([&](const VhPDDMapping::Term& term) {
      ids.push_back(unsigned(term.sysVarId));
      coefs.push_back(double(term.coefficient));
    });
    // The terms present decide the count, so nothing is read past them.
    t = new VpTransform(kind, axis, -int(ids.size()) - 1, ids.data(), coefs.data());
  }
  VtDoubleLinkedList list;
  list.append(t);
  bone->appendTransforms(list);
}

// Reads the axes from the matrix columns and the translation from its fourth row, then picks the
// VpFrame constructor that carries no more than is needed. The identity test is exact, so a
// rotation that is off by rounding alone is still kept as a rotation.
VpFrame baseFrame(const VhBDBody& body) {
  const auto& m = body.baseMatrix.m;
  VpPosVector a(m[0][0], m[1][0], m[2][0]), b(m[0][1], m[1][1], m[2][1]);
  VpPosVector t(m[3][0], m[3][1], m[3][2]);
  bool identity = a.x == 1 && a.y == 0 && a.z == 0 && b.x == 0 && b.y == 1 && b.z == 0;
  VpMatrix3 r;
  VpFrameFromVectors(r, a, b);
  bool moved = VpDot(t, t) != 0;
  if (moved && !identity) return VpFrame(r, t.x, t.y, t.z);
  if (moved) return VpFrame(t.x, t.y, t.z);
  if (!identity) return VpFrame(r);
  return VpFrame();
}

// Returns the root of a new bone hierarchy, or null with the reason on the error chain. The
// hierarchy is not linked yet: configure() calls relink() once the bones have been looked up.
VpBone* buildSkeleton(const SubProblemDefinition& sub) {
  VhErrorMark mark;
  // Checks the renumbered copy before any bone exists, so a failure here has nothing to destroy.
  sub.problem.validate();
  if (mark.errorSince()) return nullptr;
  VpBone* root = new VpBone(kRoot, kRoot, VpFrame(), nullptr, 0);
  for (const VhPDDBodyMap* b : sub.problem.bodyMaps) {
    VpBone* bone = new VpBone(b->name.chars(), b->parentName.chars(), VpFrame(), root, 0);
    bone->graphicsId = b->id;
    bone->bodyType = b->type;
    // Transforms are added in the order the document gives, which matters because rotations about
    // different axes don't commute. The code picks the slot as well as the kind and axis.
    for (int k = 0; k < 6 && k < b->transformationOrder.count(); ++k) {
      int code = b->transformationOrder[k];
      if (code >= 1 && code <= b->mappings.count()) appendTransform(bone, code, b->mappings[code - 1]);
    }
    if (b->type & 1) bone->twistVariable = b->typeOneVar;
    if (b->type & 2) bone->stretchVariable = b->typeTwoVar;
  }
  for (const VhBDBody* body : sub.bodies.bodies) {
    // The model data is matched by name and may only describe bodies that already have a bone.
    VpBone* bone = root->findByName(body->name.chars());
    if (!bone) {
      VtReportError(
          "Model data file references body '%s'\nbut this body is not in the problem definition file.",
          body->name.chars());
      break;
    }
    bone->base = baseFrame(*body);
    if (bone->bodyType & 3) {
      VpPosVector d(body->direction.x, body->direction.y, body->direction.z);
      // The axis is stored at unit length; the lengths are kept in their own fields below.
      d.normalize();
      bone->bodyAxis = d;
      if (bone->bodyType & 1) bone->foreArmLength = body->typeOneLength;
      if (bone->bodyType & 2) bone->stretchLength = body->typeTwoValue;
    }
  }
  // Catches the missing body above and any other error reported while building; the half-built
  // bones go with the root.
  if (mark.errorSince()) {
    VpDestroySkeleton(root);
    return nullptr;
  }
  return root;
}

// Creates a marker for each id and stores it at id - 1. The record receives the array only when
// all markers were placed; on failure the array is deleted here and the record's marker fields
// stay untouched.
bool buildMarkers(AnalysisData& rec, const SubProblemDefinition& sub) {
  const VhProbDefData& pd = sub.problem;
  // An artificial marker takes two ids, hence the factor 2. With two real and one artificial
  // marker, n is 4.
  int n = pd.realMarkers.count() + pd.fixMarkers.count() + pd.doubleMarkers.count() +
          2 * pd.artificialMarkers.count();
  // The trailing () clears the slots, and place() relies on that: a non-null slot means the id is
  // in use. At least one slot is allocated, even with no markers.
  VpMarker** slots = new VpMarker*[size_t(n > 0 ? n : 1)]();
  VpBone* root = rec.skeleton;
  auto place = [&](int id, int type, const VtStr& body, double weight, VpMarker* pair) -> VpMarker* {
    VpBone* bone = root->findByName(body.chars());
    if (!bone) {
      VtReportError("Couldn't find body '%s' for marker %d.", body.chars(), id);
      return nullptr;
    }
    if (id < 1 || id > n || slots[id - 1]) {
      VtReportError("Multiple instances of marker %d in model data file.", id);
      return nullptr;
    }
    VpMarker* m = new VpMarker(id, type, VpPosVector(0, 0, 0), bone, pair);
    m->weight = weight;
    slots[id - 1] = m;
    return m;
  };
  bool ok = true;
  for (const VhPDDRealMarker* m : pd.realMarkers)
    if (ok && !place(m->id, VpMarkerReal, m->bodyName, m->weight, nullptr)) ok = false;
  for (const VhPDDFixMarker* m : pd.fixMarkers)
    if (ok && !place(m->id, VpMarkerFixed, m->bodyName, m->weight, nullptr)) ok = false;
  // Must follow the real and fix loops, because the pair is read from its slot and would still be
  // null before them.
  for (const VhPDDDoubleMarker* m : pd.doubleMarkers) {
    if (!ok) break;
    VpMarker* pair = m->doubleId >= 1 && m->doubleId <= n ? slots[m->doubleId - 1] : nullptr;
    if (!place(m->id, VpMarkerDouble, m->bodyName, m->weight, pair)) ok = false;
  }
  for (const VhPDDArtificialMarker* m : pd.artificialMarkers) {
    if (!ok) break;
    // The first half is made without a pair, then handed to the second as its pair. Both halves
    // get the same weight.
    VpMarker* first = place(m->id, VpMarkerArtificial, m->bodyName, m->weight, nullptr);
    if (!first || !place(m->otherId, VpMarkerArtificial, m->otherBodyName, m->weight, first)) ok = false;
  }
  if (!ok) {
    delete[] slots;
    return false;
  }
  // Markers were created at the origin; their local positions come from the model data, matched by
  // the renumbered id. A marker without an entry there stays at the origin.
  for (const VtDArray<VhBDMarker*>* list : {&sub.bodies.realMarkers, &sub.bodies.fixMarkers,
                                            &sub.bodies.doubleMarkers, &sub.bodies.artificialMarkers})
    for (const VhBDMarker* bm : *list)
      if (bm && bm->id >= 1 && bm->id <= n && slots[bm->id - 1])
        slots[bm->id - 1]->local.set(bm->x, bm->y, bm->z);
  rec.markers = slots;
  rec.numMarkers = n;
  return true;
}

// Sizes the variable set to the sub-problem, then fills in names and limits by the new 1-based
// ids. Entries outside the set are skipped.
void buildVariables(AnalysisData& rec, const SubProblemDefinition& sub) {
  VpVariableSet& vars = rec.variables;
  vars.resize(unsigned(sub.problem.sysVars.count()));
  vars.invert();
  for (const VhPDDSysVar* v : sub.problem.sysVars)
    if (v && v->id >= 1 && unsigned(v->id) <= vars.count)
      vars.setName(unsigned(v->id), v->description.chars());
  for (const VhSysVarLimit* l : sub.limits.limitEntries())
    if (l && l->id >= 1 && unsigned(l->id) <= vars.count) VpApplyLimitRecord(vars, unsigned(l->id), *l);
}

}  // namespace

// Checks everything first, then builds every sub-problem, and prepares the optimisers last. It
// returns true only when all sub-problems are ready.
bool VhpAnalyzeManager::configure(const VhProbDefData& pd, const VhBodyDefData& bd, const VhLimitData& limits,
                                  const VhSearchData& search, VtExceptionHandler& handler) {
  // 1. Checks: each judges only the entries it adds; a refused set of
  // documents leaves the manager exactly as it was.
  const VtExceptionHandler::Entry* mark = handler.newestEntry();
  pd.checkRealMarkers(handler);
  if (errorSince(handler, mark)) return false;
  // The mark moves forward so that the next check is judged by its own entries alone.
  mark = handler.newestEntry();
  bd.checkRealMarkerIds(handler);
  if (errorSince(handler, mark)) return false;
  {
    VhErrorMark g;
    // A false result by itself is not fatal: configuration stops only if the check also reported
    // an error.
    if (!pd.checkBodyDefinition(bd) && g.errorSince()) return false;
  }
  {
    VhErrorMark g;
    if (!limits.checkProblemDefinition(pd) && g.errorSince()) return false;
  }
  {
    VhErrorMark g;
    pd.validateStructure();
    if (g.errorSince()) return false;
  }
  if (!checkForSolving(pd)) return false;

  // 2.-4. From here a failure leaves the manager reset and not configured.
  VhpAnalyzeManager_LocalData& d = *d_;
  d.reset();
  d.configured = false;
  d.maxMarkerId = pd.maxMarkerId();
  d.numRealMarkers = pd.realMarkers.count();
  d.numFixMarkers = pd.fixMarkers.count();
  d.numDoubleMarkers = pd.doubleMarkers.count();
  d.numArtificialIds = 2 * pd.artificialMarkers.count();
  int maxVar = pd.maxSysVarId();
  Split split = Splitter(pd, d.maxMarkerId, maxVar).run();
  size_t n = split.bodyLists.size();
  // All records exist before the loop starts; on failure the reset below covers the finished and
  // the untouched ones alike.
  for (size_t i = 0; i < n; ++i) d.analyses.append(new AnalysisData);
  // Ids that end up in no sub-problem keep the default ObjectId.
  d.markerIds.setCount(d.maxMarkerId, ObjectId());
  d.sysVarIds.setCount(maxVar, ObjectId());

  bool failed = false;
  for (size_t i = 0; i < n && !failed; ++i) {
    AnalysisData& rec = *d.analyses[int(i)];
    SubProblemDefinition sub;
    defineSubProblem(sub, rec, pd, bd, limits, split.bodyLists[i], split.markerMasks[i], split.varMasks[i]);
    // Builds the opposite direction of the record's table: if id 2 of sub-problem 1 was marker 5
    // in the documents, markerIds[4] becomes {1, 2}.
    for (int k = 1; k <= rec.markerIds.count(); ++k) {
      int g = rec.markerIds[k - 1];
      if (g >= 1 && g <= d.markerIds.count()) d.markerIds[g - 1] = ObjectId{int(i), k};
    }
    for (int k = 1; k <= rec.sysVarIds.count(); ++k) {
      int g = rec.sysVarIds[k - 1];
      if (g >= 1 && g <= d.sysVarIds.count()) d.sysVarIds[g - 1] = ObjectId{int(i), k};
    }
    rec.skeleton = buildSkeleton(sub);
    if (!rec.skeleton) {
      failed = true;
      break;
    }
    for (const std::string& name : sub.bodyList) rec.bones.append(rec.skeleton->findByName(name.c_str()));
    rec.skeleton->relink();
    // Also catches errors reported while placing markers when buildMarkers itself returned true.
    VhErrorMark markers;
    if (!buildMarkers(rec, sub) || markers.errorSince()) {
      failed = true;
      break;
    }
    buildVariables(rec, sub);
    // Both vectors follow the variable count, so they can be sized only after buildVariables has
    // set it.
    rec.values.resize(rec.variables.count);
    rec.referenceValues.resize(rec.variables.count);
  }
  // One failed sub-problem discards all of them, so no partial set is left behind.
  if (failed) {
    d.reset();
    return false;
  }
  VpOptimizerSettings s;
  // Only these four values come from the search document; the rest are the same for every
  // configuration.
  s.gradientTolerance = search.value1;
  s.stepTolerance = search.value2;
  s.initialStep = search.value3;
  s.lineSearchTolerance = search.value4;
  s.maxInnerIterations = 200;
  s.iterationBudget = 0;
  s.limitWeight = 2000.0;
  for (AnalysisData* rec : d.analyses) {
    VpSkeletonPrepare(rec->skeleton->listHead(), rec->variables);
    rec->optimiser.skeleton = rec->skeleton->listHead();
    // The optimiser keeps a pointer into its own record. The record is allocated on its own with
    // new, so growing the analyses list does not move it.
    rec->optimiser.variables = &rec->variables;
  }
  setSettings(s);
  // A separate loop, because setSettings() has to come between: each optimiser is prepared with
  // its skeleton, variables and settings all in place.
  for (AnalysisData* rec : d.analyses) rec->optimiser.prepare();
  d.configured = true;
  return true;
}
