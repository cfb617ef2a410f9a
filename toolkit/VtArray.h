#pragma once
// The array type of the whole system, and a value that may be absent.
//
// VtArray<T> holds count() elements in one block from the process allocator.
// Elements are moved bytewise (realloc) when the storage moves, for element
// types marked VtBytewiseMovable (trivially copyable types, VtStr, nested
// arrays, nullables of such types). Other element types are moved one by
// one with their move constructor, which is always safe.
//
// A failed allocation is fatal: a fixed message on standard error, then
// abort(). Indexes are not checked.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "toolkit/VtStr.h"

// Whether a T may be moved by copying its bytes. Specialise to true for a
// record type whose members are all bytewise movable, for speed.
template <class T>
struct VtBytewiseMovable : std::is_trivially_copyable<T> {};
template <>
struct VtBytewiseMovable<VtStr> : std::true_type {};

// Quicksort of items[lo..hi] inclusive (indexes outside 0..count-1 sort
// nothing); order 0 ascending, 1 descending. compare(const T*, const T*)
// returns <0, 0 or >0. Not stable. The sort of VtArray and of the other
// arrays of the system that sort in the same order.
template <class T, class Compare>
void VtQuickSort(T* items, int count, Compare compare, int order, int lo, int hi) {
  while (hi >= 0 && lo < count && lo < hi) {
    std::swap(items[lo], items[(lo + hi) / 2]);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i) {
      int r = compare(&items[i], &items[lo]);
      if ((order == 0 && r < 0) || (order == 1 && r > 0)) std::swap(items[++last], items[i]);
    }
    std::swap(items[lo], items[last]);
    // Recurse into the smaller side so the stack stays shallow.
    if (last - lo < hi - last) {
      VtQuickSort(items, count, compare, order, lo, last - 1);
      lo = last + 1;
    } else {
      VtQuickSort(items, count, compare, order, last + 1, hi);
      hi = last - 1;
    }
  }
}

// Writes the allocation-failure message for n elements of elementSize bytes
// to standard error and ends the process.
[[noreturn]] void VtArrayAllocationFailed(int n, unsigned long long elementSize);

template <class T>
class VtArray {
 public:
  VtArray() = default;
  explicit VtArray(int n) { resize(n); }
  VtArray(int n, const T& v) {
    resize(n);
    for (int i = 0; i < count_; ++i) items_[i] = v;
  }
  VtArray(std::initializer_list<T> values) {
    setCountRaw(int(values.size()));
    int i = 0;
    for (const T& v : values) new (items_ + i++) T(v);
  }
  VtArray(const VtArray& other) {
    setCountRaw(other.count_);
    for (int i = 0; i < count_; ++i) new (items_ + i) T(other.items_[i]);
  }
  VtArray(VtArray&& other) noexcept : items_(other.items_), count_(other.count_), capacity_(other.capacity_) {
    other.items_ = nullptr;
    other.count_ = other.capacity_ = 0;
  }
  virtual ~VtArray() { clear(); }

  VtArray& operator=(const VtArray& other) {
    if (this == &other) return *this;
    if (other.count_ <= count_) {
      setCount(other.count_);
      for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
    } else {
      clear();
      setCountRaw(other.count_);
      for (int i = 0; i < count_; ++i) new (items_ + i) T(other.items_[i]);
    }
    return *this;
  }
  VtArray& operator=(VtArray&& other) noexcept {
    if (this != &other) {
      clear();
      std::swap(items_, other.items_);
      std::swap(count_, other.count_);
      std::swap(capacity_, other.capacity_);
    }
    return *this;
  }

  // Access.
  int count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  T* items() { return items_; }
  const T* items() const { return items_; }
  T& operator[](int i) { return items_[i]; }
  const T& operator[](int i) const { return items_[i]; }
  T& last() { return items_[count_ - 1]; }
  const T& last() const { return items_[count_ - 1]; }
  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  // Destroys every element and frees the storage.
  void clear() {
    if (!items_) return;
    destroyRange(0, count_);
    std::free(static_cast<void*>(items_));
    items_ = nullptr;
    count_ = capacity_ = 0;
  }

  // For arrays of owning pointers: deletes every non-null element, then
  // empties the array and frees its storage.
  void deleteAll() {
    static_assert(std::is_pointer<T>::value, "deleteAll needs pointer elements");
    for (int i = 0; i < count_; ++i) delete items_[i];
    clear();
  }

  // Sets the count to n and makes room for n elements; constructs and
  // destroys nothing. Fatal when memory runs out.
  void reallocate(int n);

  // Changes the count. New slots of element types that need destruction or
  // have a constructor of their own (a nullable, a point, a record with
  // member initialisers) are default-constructed, so that no slot is read
  // before it holds a value of its type; new slots of plain types (numbers,
  // pointers, records without initialisers) are left unset for the caller
  // to fill.
  void setCount(int n) {
    if (n == count_) return;
    if (n <= 0) {
      clear();
      return;
    }
    int old = count_;
    if (n < old) destroyRange(n, old);
    reallocate(n);
    if (!std::is_trivially_destructible<T>::value || !std::is_trivially_default_constructible<T>::value)
      for (int i = old; i < n; ++i) new (items_ + i) T;
  }
  void setCount(int n, const T& v) {
    int old = count_;
    if (n > old && isInside(&v)) {
      T copy(v);
      setCount(n, copy);
      return;
    }
    setCount(n);
    // Unset slots are copy-constructed, never assigned: an assignment may
    // read the unset target (a nullable's flag, say).
    for (int i = old; i < count_; ++i) {
      if (std::is_trivially_destructible<T>::value)
        new (items_ + i) T(v);
      else
        items_[i] = v;
    }
  }

  // setCount, then the new elements are default-constructed (element types
  // without a constructor stay unset).
  void resize(int n) {
    int old = count_;
    setCount(n);
    if (std::is_trivially_destructible<T>::value)
      for (int i = old; i < count_; ++i) new (items_ + i) T;
  }

  void append(const T& v) {
    if (isInside(&v)) {
      T copy(v);
      append(std::move(copy));
      return;
    }
    reallocate(count_ + 1);
    new (items_ + count_ - 1) T(v);
  }
  void append(T&& v) {
    if (isInside(&v)) {
      T copy(std::move(v));
      append(std::move(copy));
      return;
    }
    reallocate(count_ + 1);
    new (items_ + count_ - 1) T(std::move(v));
  }
  // Inserts v before index i (0 <= i <= count).
  void insertAt(int i, const T& v) {
    T copy(v);
    append(std::move(copy));
    for (int j = count_ - 1; j > i; --j) std::swap(items_[j], items_[j - 1]);
  }
  // Removes the element at index i (0 <= i < count).
  void removeAt(int i) {
    for (int j = i; j + 1 < count_; ++j) std::swap(items_[j], items_[j + 1]);
    setCount(count_ - 1);
  }

  // Quicksort of the index range lo..hi inclusive; order 0 ascending,
  // 1 descending. compare(const T*, const T*) returns <0, 0 or >0.
  // Not stable.
  template <class Compare>
  void sort(Compare compare, int order, int lo, int hi) {
    VtQuickSort(items_, count_, compare, order, lo, hi);
  }
  template <class Compare>
  void sort(Compare compare, int order = 0) {
    sort(compare, order, 0, count_ - 1);
  }

 private:
  bool isInside(const T* p) const { return items_ && p >= items_ && p < items_ + count_; }
  void destroyRange(int from, int to) {
    if (!std::is_trivially_destructible<T>::value)
      for (int i = from; i < to; ++i) items_[i].~T();
  }
  // setCount without constructing new slots, for callers that construct them.
  void setCountRaw(int n) {
    if (n <= 0) {
      clear();
      return;
    }
    reallocate(n);
  }
  bool moveStorage(int newCapacity, int live);

  T* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;  // allocated elements; never observable
};

template <class T>
bool VtArray<T>::moveStorage(int newCapacity, int live) {
  size_t bytes = size_t(newCapacity) * sizeof(T);
  if constexpr (VtBytewiseMovable<T>::value) {
    void* old = static_cast<void*>(items_);
    void* p = old ? std::realloc(old, bytes) : std::malloc(bytes);
    if (!p) return false;
    items_ = static_cast<T*>(p);
  } else {
    T* p = static_cast<T*>(std::malloc(bytes));
    if (!p) return false;
    for (int i = 0; i < live; ++i) {
      new (p + i) T(std::move(items_[i]));
      items_[i].~T();
    }
    std::free(static_cast<void*>(items_));
    items_ = p;
  }
  capacity_ = newCapacity;
  return true;
}

template <class T>
void VtArray<T>::reallocate(int n) {
  if (n <= 0) {
    // Never asked for by the array itself; keeps the storage rule simple.
    if (n < 0) VtArrayAllocationFailed(n, sizeof(T));
    count_ = 0;
    return;
  }
  int live = count_ < n ? count_ : n;
  count_ = n;
  if (n <= capacity_ && n >= capacity_ / 4) return;
  int grown = n;
  if (n > capacity_ && capacity_ > 0) {
    // Geometric growth keeps repeated appends amortised O(1).
    long long twice = 2LL * capacity_;
    grown = int(twice > n ? (twice > 0x7fffffff ? 0x7fffffff : twice) : n);
  }
  if (moveStorage(grown, live)) return;
  if (grown != n && moveStorage(n, live)) return;
  VtArrayAllocationFailed(n, sizeof(T));
}

// The same array type under its second name; values move freely between
// the two.
template <class T>
class VtDArray : public VtArray<T> {
 public:
  using VtArray<T>::VtArray;
  VtDArray() = default;
  VtDArray(const VtDArray& other) = default;
  VtDArray(VtDArray&& other) noexcept = default;
  VtDArray(const VtArray<T>& other) : VtArray<T>(other) {}
  VtDArray(VtArray<T>&& other) noexcept : VtArray<T>(std::move(other)) {}
  ~VtDArray() override = default;
  VtDArray& operator=(const VtDArray& other) = default;
  VtDArray& operator=(VtDArray&& other) noexcept = default;
  VtDArray& operator=(const VtArray<T>& other) {
    VtArray<T>::operator=(other);
    return *this;
  }
  VtDArray& operator=(VtArray<T>&& other) noexcept {
    VtArray<T>::operator=(std::move(other));
    return *this;
  }
};

template <class T>
struct VtBytewiseMovable<VtArray<T>> : std::true_type {};
template <class T>
struct VtBytewiseMovable<VtDArray<T>> : std::true_type {};

// A value that may be absent. Reading the value of a null nullable gives a
// default-constructed T.
template <class T>
class VtNullable {
 public:
  VtNullable() = default;
  VtNullable(const T& v) : value_(v), isNull_(false) {}  // NOLINT: implicit by design
  VtNullable(const VtNullable& other) = default;
  VtNullable& operator=(const VtNullable& other) {
    if (this == &other) return *this;
    setNull();
    if (!other.isNull_) {
      value_ = other.value_;
      isNull_ = false;
    }
    return *this;
  }
  VtNullable& operator=(const T& v) {
    if (!isNull_ && &v == &value_) return *this;
    T copy(v);
    setNull();
    value_ = std::move(copy);
    isNull_ = false;
    return *this;
  }
  ~VtNullable() = default;

  void setNull() {
    if (isNull_) return;
    value_ = T();
    isNull_ = true;
  }
  bool isNull() const { return isNull_; }
  const T& value() const { return value_; }
  // The storage, for writing a value in place while it is being set.
  T& value() { return value_; }

 private:
  T value_{};
  bool isNull_ = true;
};

template <class T>
struct VtBytewiseMovable<VtNullable<T>> : VtBytewiseMovable<T> {};
