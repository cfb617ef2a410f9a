#pragma once
// Arrays of ints and floats with element-wise arithmetic.
//
// Array operands are taken over the indexes both arrays have: elements of
// the left array beyond the right one's count are left as they are, and an
// equality test against a shorter array is false.
#include "toolkit/VtArray.h"

// The shared operations; Derived is the concrete array class.
template <class T, class Derived>
class VtNumberArrayBase : public VtArray<T> {
 public:
  using VtArray<T>::VtArray;
  using VtArray<T>::count;
  VtNumberArrayBase() = default;
  VtNumberArrayBase(const VtArray<T>& other)
      : VtArray<T>(other) {}  // NOLINT: a plain array is a number array
  // count elements: start, then each the one before plus step, summed by
  // repeated addition. A count of 0 or less gives an empty array.
  VtNumberArrayBase(int n, T start, T step) {
    if (n <= 0) return;
    this->setCount(n);
    T offset = T(0);
    for (int i = 0; i < n; ++i) {
      (*this)[i] = start + offset;
      offset = offset + step;
    }
  }

  Derived& operator+=(T v) {
    return apply(v, [](T& a, T b) { a += b; });
  }
  Derived& operator-=(T v) {
    return apply(v, [](T& a, T b) { a -= b; });
  }
  Derived& operator*=(T v) {
    return apply(v, [](T& a, T b) { a *= b; });
  }
  Derived& operator/=(T v) {
    return apply(v, [](T& a, T b) { a /= b; });
  }
  Derived& operator+=(const VtArray<T>& o) {
    return apply(o, [](T& a, T b) { a += b; });
  }
  Derived& operator-=(const VtArray<T>& o) {
    return apply(o, [](T& a, T b) { a -= b; });
  }
  Derived& operator*=(const VtArray<T>& o) {
    return apply(o, [](T& a, T b) { a *= b; });
  }
  Derived& operator/=(const VtArray<T>& o) {
    return apply(o, [](T& a, T b) { a /= b; });
  }

  friend Derived operator+(Derived a, T v) { return a += v; }
  friend Derived operator-(Derived a, T v) { return a -= v; }
  friend Derived operator*(Derived a, T v) { return a *= v; }
  friend Derived operator/(Derived a, T v) { return a /= v; }
  friend Derived operator+(Derived a, const VtArray<T>& b) { return a += b; }
  friend Derived operator-(Derived a, const VtArray<T>& b) { return a -= b; }
  friend Derived operator*(Derived a, const VtArray<T>& b) { return a *= b; }
  friend Derived operator/(Derived a, const VtArray<T>& b) { return a /= b; }

  // Every element equals v (true for an empty array).
  bool allEqual(T v) const {
    for (int i = 0; i < count(); ++i)
      if (!((*this)[i] == v)) return false;
    return true;
  }

  // The elements of this array equal the other's at the same indexes; the
  // other's extra elements are not compared.
  bool operator==(const VtArray<T>& o) const {
    if (o.count() < count()) return false;
    for (int i = 0; i < count(); ++i)
      if (!((*this)[i] == o[i])) return false;
    return true;
  }
  bool operator!=(const VtArray<T>& o) const { return !(*this == o); }

 private:
  template <class Op>
  Derived& apply(T v, Op op) {
    for (int i = 0; i < count(); ++i) op((*this)[i], v);
    return static_cast<Derived&>(*this);
  }
  template <class Op>
  Derived& apply(const VtArray<T>& o, Op op) {
    const int n = o.count() < count() ? o.count() : count();
    for (int i = 0; i < n; ++i) op((*this)[i], o[i]);
    return static_cast<Derived&>(*this);
  }
};

class VtIntArray : public VtNumberArrayBase<int, VtIntArray> {
 public:
  using VtNumberArrayBase::VtNumberArrayBase;
  VtIntArray() = default;
  ~VtIntArray() override;
};

class VtFloatArray : public VtNumberArrayBase<float, VtFloatArray> {
 public:
  using VtNumberArrayBase::VtNumberArrayBase;
  VtFloatArray() = default;
  ~VtFloatArray() override;
};

template <>
struct VtBytewiseMovable<VtIntArray> : std::true_type {};
template <>
struct VtBytewiseMovable<VtFloatArray> : std::true_type {};
