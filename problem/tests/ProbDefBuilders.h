/*
 * Builds problem definitions piece by piece and flattens them into standard vectors, so that a
 * test can compare a whole array in one assertion. The add functions append a heap-allocated
 * record to the matching array of the definition, and those for markers hand back the stored
 * pointer for further edits. The flattening functions read the arrays and leave them unchanged.
 */
#pragma once
// Small builders for problem-definition fixtures and a test base that
// starts every test with an empty process-wide error chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem/VhProbDefData.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

class ProbDefTest : public ::testing::Test {
 protected:
  // A derived fixture with its own SetUp has to call this one, as ProbDefFile does, or messages of
  // an earlier test stay in the chain.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

inline void addVar(VhProbDefData& d, int id, const char* description) {
  d.sysVars.append(new VhPDDSysVar(id, description));
}
inline VhPDDRealMarker* addReal(VhProbDefData& d, int id, const char* body, float weight = 1.0f,
                                int prediction = 0) {
  d.realMarkers.append(new VhPDDRealMarker(id, prediction, weight, body));
  return d.realMarkers.last();
}
inline VhPDDFixMarker* addFix(VhProbDefData& d, int id, const char* body, float weight = 1.0f) {
  d.fixMarkers.append(new VhPDDFixMarker(id, weight, body));
  return d.fixMarkers.last();
}
inline VhPDDDoubleMarker* addDouble(VhProbDefData& d, int id, int doubleId, const char* body,
                                    float weight = 1.0f) {
  d.doubleMarkers.append(new VhPDDDoubleMarker(id, doubleId, weight, body));
  return d.doubleMarkers.last();
}
inline VhPDDArtificialMarker* addArtificial(VhProbDefData& d, int id, int otherId, const char* body,
                                            const char* otherBody, float weight = 1.0f) {
  d.artificialMarkers.append(new VhPDDArtificialMarker(id, otherId, weight, body, otherBody));
  return d.artificialMarkers.last();
}

inline VhPDDMapping combination(float constant, std::vector<std::pair<int, float>> terms) {
  VhPDDMapping m;
  // A negative varId encodes the number of terms: no terms give -1, a bare constant, and two terms
  // give -3.
  m.varId = -int(terms.size()) - 1;
  m.constant = constant;
  for (auto& t : terms) m.appendTerm(t.first, t.second);
  return m;
}

template <class T>
std::vector<int> idsOf(const VtArray<T*>& markers) {
  std::vector<int> out;
  // A null slot becomes -999 instead of being dereferenced, so a hole left in an array fails the
  // comparison.
  for (const T* m : markers) out.push_back(m ? m->id : -999);
  return out;
}

template <class T>
std::vector<std::string> bodiesOf(const VtArray<T*>& markers) {
  std::vector<std::string> out;
  for (const T* m : markers) out.push_back(m ? m->bodyName.chars() : "<null>");
  return out;
}

inline std::vector<std::string> bodyNames(const VhProbDefData& d) {
  std::vector<std::string> out;
  for (const VhPDDBodyMap* b : d.bodyMaps) out.push_back(b ? b->name.chars() : "<null>");
  return out;
}

inline std::vector<int> sysVarIdsOf(const VhProbDefData& d) {
  std::vector<int> out;
  for (const VhPDDSysVar* v : d.sysVars) out.push_back(v ? v->id : -999);
  return out;
}

template <class T>
std::vector<T> toVector(const VtArray<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

inline std::vector<std::string> toVectorOfStrings(const VtArray<VtStr>& a) {
  std::vector<std::string> out;
  // Null and empty strings stay distinguishable here.
  for (const VtStr& s : a) out.push_back(s.isNull() ? "<null>" : s.chars());
  return out;
}

}  // namespace pvtest
