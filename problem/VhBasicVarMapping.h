#pragma once
// How one degree-of-freedom slot of a body is driven by the system variables:
// not at all (variable id 0), by one variable (id > 0), or by a constant plus
// a linear combination of variables (id < 0, with -id - 1 terms; -1 is a
// constant alone).
#include <set>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"

template <class T>
struct VhVarMappingTerm {
  int sysVarId;
  T coefficient;
};

template <class T>
class VhBasicVarMapping {
 public:
  typedef VhVarMappingTerm<T> Term;

  VhBasicVarMapping() = default;
  VhBasicVarMapping(const VhBasicVarMapping& other) : varId(other.varId), constant(other.constant) {
    appendTerms(other.terms);
  }
  VhBasicVarMapping& operator=(const VhBasicVarMapping& other) {
    if (this == &other) return *this;
    clearTerms();
    varId = other.varId;
    constant = other.constant;
    appendTerms(other.terms);
    return *this;
  }
  ~VhBasicVarMapping() {
    clearTerms();
    varId = 0;
    constant = T(0);
  }

  // The plain mapping of one variable (0: the slot is not driven).
  static VhBasicVarMapping variable(int id) {
    VhBasicVarMapping m;
    m.varId = id;
    return m;
  }

  bool isCombination() const { return varId < 0; }
  int termCount() const { return terms.count(); }

  // Appends a copy of the term; the variable id is left as it is.
  void appendTerm(const Term& term) { terms.append(new Term(term)); }
  void appendTerm(int sysVarId, T coefficient) { appendTerm(Term{sysVarId, coefficient}); }
  // Appends copies of the live terms of another term list, in order.
  void appendTerms(const VtDoubleLinkedList& other) {
    if (&other == &terms) {
      VhBasicVarMapping copy(*this);
      appendTerms(copy.terms);
      return;
    }
    for (VtDLListReadRange r(other); r.begin() != r.end(); r.begin().next())
      appendTerm(*static_cast<const Term*>(r.begin().data()));
  }
  void clearTerms() {
    while (terms.count() > 0) delete static_cast<Term*>(terms.remove(terms.lastNode()));
  }

  // Removes every term whose variable is in the set and records the new
  // term count in the id; returns the number removed. For combinations.
  int removeTermsOf(const std::set<int>& ids) {
    int removed = 0;
    {
      VtDLListCursor c(terms);
      while (!c.atEnd()) {
        Term* t = static_cast<Term*>(c.data());
        if (t && ids.count(t->sysVarId)) {
          delete static_cast<Term*>(c.removeCurrent());
          ++removed;
        }
        c.next();
      }
    }
    varId = -terms.count() - 1;
    return removed;
  }

  // The variable ids used: the one variable, or the term ids in term order
  // (repeats kept), or none.
  VtArray<int> sysVarIds() const {
    VtArray<int> ids;
    if (varId > 0) {
      ids.append(varId);
    } else if (varId < 0) {
      forEachTerm([&ids](const Term& t) { ids.append(t.sysVarId); });
    }
    return ids;
  }

  template <class F>
  void forEachTerm(F f) const {
    for (VtDLListReadRange r(terms); r.begin() != r.end(); r.begin().next())
      f(*static_cast<const Term*>(r.begin().data()));
  }
  template <class F>
  void forEachTerm(F f) {
    for (VtDLListReadRange r(terms); r.begin() != r.end(); r.begin().next())
      f(*static_cast<Term*>(r.begin().data()));
  }

  // Ids equal; for combinations also the constants; then the terms pairwise.
  // Floats compare exactly, so a NaN is never equal.
  bool operator==(const VhBasicVarMapping& other) const {
    if (varId != other.varId) return false;
    if (varId < 0 && !(constant == other.constant)) return false;
    if (terms.count() != other.terms.count()) return false;
    VtDLListReadRange a(terms), b(other.terms);
    for (; a.begin() != a.end() && b.begin() != b.end(); a.begin().next(), b.begin().next()) {
      const Term* ta = static_cast<const Term*>(a.begin().data());
      const Term* tb = static_cast<const Term*>(b.begin().data());
      if (ta->sysVarId != tb->sysVarId || !(ta->coefficient == tb->coefficient)) return false;
    }
    return true;
  }
  bool operator!=(const VhBasicVarMapping& other) const { return !(*this == other); }

  int varId = 0;
  T constant = T(0);
  // Owned Term records, in order.
  VtDoubleLinkedList terms;
};

// The term list is a head, a tail and a count, and its nodes do not point
// back at it, so a mapping may move bytewise inside an array.
template <class T>
struct VtBytewiseMovable<VhBasicVarMapping<T>> : std::true_type {};
