/*
 * Holds one translation or rotation together with the arrays that its variable reference needs.
 * The sign of varRef decides what copyArrays allocates and what value and print read, so reference
 * and arrays must change together, as setVariable and assign do. Each object owns its two arrays,
 * while next is a plain link that is copied but not freed.
 */
#include "solver/VpTransform.h"

#include "toolkit/VtList.h"

VpTransform::VpTransform() : VpTransform(0, 0, 0) {}

VpTransform::VpTransform(int kind_, int axis_, int varRef_)
    : validity(kValid),
      kind(kind_),
      axis(axis_),
      varRef(varRef_),
      varIds(nullptr),
      coefficients(nullptr),
      work1(0.0, 0.0, 0.0),
      work2(0.0, 0.0, 0.0),
      next(nullptr) {
  setAxisVector();
}

VpTransform::VpTransform(int kind_, int axis_, int varRef_, const unsigned* ids, const double* coefs)
    : VpTransform(kind_, axis_, 0) {
  // The delegated constructor has finished, so a throw from here also runs the destructor; release
  // nulls the pointers and makes that second release harmless.
  varRef = varRef_;
  try {
    copyArrays(varRef_, ids, coefs);
  } catch (...) {
    release();
    validity = 0;
    throw;
  }
}

// The pointers must be null before assign, which begins by deleting them.
VpTransform::VpTransform(const VpTransform& other)
    : validity(kValid), varRef(0), varIds(nullptr), coefficients(nullptr) {
  assign(other);
}

VpTransform& VpTransform::operator=(const VpTransform& other) {
  if (this != &other) assign(other);
  return *this;
}

VpTransform::~VpTransform() {
  release();
  validity = 0;
}

void VpTransform::setAxisVector() {
  if (axis == 0)
    axisVector.set(1.0, 0.0, 0.0);
  else if (axis == 1)
    axisVector.set(0.0, 1.0, 0.0);
  else if (axis == 2)
    axisVector.set(0.0, 0.0, 1.0);
}

// Overwrites the pointers without freeing, so callers release first. A ref of −3 copies 3
// coefficients and ~(−3) = 2 ids.
void VpTransform::copyArrays(int ref, const unsigned* ids, const double* coefs) {
  if (ref == -1) {
    coefficients = new double[1];
    coefficients[0] = coefs[0];
  } else if (ref <= -2) {
    int m = ~ref;
    coefficients = new double[-ref];
    for (int i = 0; i < -ref; ++i) coefficients[i] = coefs[i];
    varIds = new unsigned[m];
    for (int i = 0; i < m; ++i) varIds[i] = ids[i];
  }
}

void VpTransform::release() {
  delete[] varIds;
  delete[] coefficients;
  varIds = nullptr;
  coefficients = nullptr;
}

// The arguments must not be this transform's own arrays, which are freed before the copy.
void VpTransform::setVariable(int ref, const unsigned* ids, const double* coefs) {
  release();
  varRef = ref;
  copyArrays(ref, ids, coefs);
}

void VpTransform::setVariable(int ref) {
  release();
  varRef = ref;
}

// With varRef = −3, coefficients 1, 2, 3 and ids 4, 6 the result is 1 + 2·x.items[3] +
// 3·x.items[5].
double VpTransform::value(const VpVector& x) const {
  double r = coefficients[0];
  if (varRef <= -2)
    for (int i = 1; i <= ~varRef; ++i) r += coefficients[i] * x.items[varIds[i - 1] - 1];
  return r;
}

void VpTransform::assign(const VpTransform& other) {
  if (this == &other) return;
  release();
  kind = other.kind;
  axis = other.axis;
  varRef = other.varRef;
  axisVector = other.axisVector;
  work1 = other.work1;
  work2 = other.work2;
  next = other.next;
  copyArrays(other.varRef, other.varIds, other.coefficients);
}

void VpTransform::print(std::ostream& out) const {
  out << (kind == 1 ? "Rotate   " : "Translate") << "  ";
  out << (axis == 0 ? "XAxis" : axis == 1 ? "YAxis" : "ZAxis") << "  " << varRef;
  if (varRef < 0) out << "\n" << coefficients[0];
  if (varRef <= -2)
    for (int i = 1; i <= ~varRef; ++i) out << "\n" << varIds[i - 1] << "  " << coefficients[i];
}

void VpPrintTransformList(std::ostream& out, const VtDoubleLinkedList& list) {
  bool first = true;
  for (VtDLListReadCursor c(list); !c.atEnd(); c.next()) {
    if (!first) out << "\n";
    first = false;
    static_cast<const VpTransform*>(c.data())->print(out);
  }
}
