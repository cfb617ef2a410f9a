/*
 * Builds a problem definition and a body definition in step: the body and marker helpers append
 * matching entries to both, tied by the same name or id. Variables go to the problem definition
 * alone and limits to their own document. The members are public, so a test can adjust the records
 * afterwards, before it hands the four documents to the manager.
 */
#pragma once
// The four set-up documents for the solver's tests, built in code: bodies
// with their transform slots, markers of the four kinds (each with its
// body-definition record), limits and search parameters.
#include <initializer_list>
#include <utility>

#include "capture/VhSearchData.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"

namespace pvtest {

struct SolverDocs {
  SolverDocs() {
    search.value1 = 1e-7f;
    search.value2 = 0.0f;
    search.value3 = 0.03f;
    search.value4 = 5e-5f;
  }
  void var(int id, const char* name) { pd.sysVars.append(new VhPDDSysVar(id, name)); }
  // slots: (code 1..6, variable id); the order of the codes is 1..6.
  VhPDDBodyMap* body(const char* name, const char* parent, int graphics,
                     std::initializer_list<std::pair<int, int>> slots, float tx = 0, float ty = 0,
                     float tz = 0) {
    VhPDDBodyMap* b = pd.addBody(name, parent, graphics);
    for (int k = 0; k < 6; ++k) b->transformationOrder[k] = k + 1;
    // Codes count from 1 and mapping slots from 0, so code 6 fills slot 5.
    for (auto [code, v] : slots) b->setVariableMapping(code - 1, v);
    auto* bb = new VhBDBody;
    bb->name = name;
    // Row 3 of the base matrix holds the offset from the parent; the other rows stay as the body's
    // constructor leaves them.
    bb->baseMatrix.m[3][0] = tx;
    bb->baseMatrix.m[3][1] = ty;
    bb->baseMatrix.m[3][2] = tz;
    bd.bodies.append(bb);
    return b;
  }
  static VhBDMarker* at(int id, float x, float y, float z) {
    auto* m = new VhBDMarker;
    m->id = id;
    m->x = x;
    m->y = y;
    m->z = z;
    return m;
  }
  void real(int id, const char* body, float x = 0, float y = 0, float z = 0, float w = 1) {
    pd.realMarkers.append(new VhPDDRealMarker(id, 0, w, body));
    bd.realMarkers.append(at(id, x, y, z));
  }
  // The marker is placed at the body's origin; a test that needs another place sets it through
  // bd.fixMarkers.
  void fix(int id, const char* body) {
    pd.fixMarkers.append(new VhPDDFixMarker(id, 1.0f, body));
    bd.fixMarkers.append(at(id, 0, 0, 0));
  }
  void twin(int id, int pairId, const char* body) {
    pd.doubleMarkers.append(new VhPDDDoubleMarker(id, pairId, 1.0f, body));
    bd.doubleMarkers.append(at(id, 0, 0, 0));
  }
  // One problem entry names both ids, but the body definition gets a record for each of the two.
  void artificial(int id, int otherId, const char* body, const char* other) {
    pd.artificialMarkers.append(new VhPDDArtificialMarker(id, otherId, 1.0f, body, other));
    bd.artificialMarkers.append(at(id, 0, 0, 0));
    bd.artificialMarkers.append(at(otherId, 0, 0, 0));
  }
  // Sets no weights; a test that needs a weighted soft limit builds its VhSysVarLimit itself.
  void limit(int id, int mode, float lower, float upper) {
    VhSysVarLimit l(id);
    l.mode = mode;
    l.lower = lower;
    l.upper = upper;
    limits.addLimit(l);
  }

  VhProbDefData pd;
  VhBodyDefData bd;
  VhLimitData limits;
  VhSearchData search;
};

}  // namespace pvtest
