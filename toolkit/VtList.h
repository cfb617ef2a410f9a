#pragma once
// Doubly linked list of untyped pointers that stays safe to edit while
// cursors walk it. A node that a cursor stands on is only marked deleted when
// its element is removed; the last cursor to leave it frees it.
#include <ostream>

class Vt_DLListCursor;

struct VtDLListNode {
  void* data;
  bool deleted;
  int useCount;
  VtDLListNode* next;
  VtDLListNode* prev;
};

class VtDoubleLinkedList {
 public:
  VtDoubleLinkedList() = default;
  // Frees every node, live or deleted; the data are the user's. Cursors must be gone first.
  ~VtDoubleLinkedList();
  VtDoubleLinkedList(const VtDoubleLinkedList&) = delete;
  VtDoubleLinkedList& operator=(const VtDoubleLinkedList&) = delete;

  int count() const { return count_; }
  VtDLListNode* head() const { return head_; }
  VtDLListNode* tail() const { return tail_; }

  VtDLListNode* append(void* data);
  VtDLListNode* prepend(void* data);
  // Appends the data of every live node of another list, in order.
  void appendList(const VtDoubleLinkedList& other);
  // Takes the element out and returns its data; a node that cursors hold is
  // only marked deleted, any other is freed at once.
  void* remove(VtDLListNode* node);
  void* removeAt(int index);
  VtDLListNode* lastNode() const;
  VtDLListNode* firstNode() const;
  VtDLListNode* nodeAt(int index) const;
  // Data of the live element at the index; prints a note and gives null when there is none.
  void* operator[](int index) const;
  // Exchanges the data of the elements under two cursors (neither at the end).
  void swap(Vt_DLListCursor& a, Vt_DLListCursor& b);

 private:
  friend class Vt_DLListCursor;
  friend class VtDLListCursor;
  friend class VtDLListReadCursor;

  VtDLListNode* newNode(void* data);
  void linkBefore(VtDLListNode* node, VtDLListNode* before);
  void linkAfter(VtDLListNode* node, VtDLListNode* after);
  void unlink(VtDLListNode* node);

  VtDLListNode* head_ = nullptr;
  VtDLListNode* tail_ = nullptr;
  int count_ = 0;
};

std::ostream& operator<<(std::ostream& out, const VtDoubleLinkedList& list);

// Walks a list. Every move first lets go of the node the cursor stood on.
class Vt_DLListCursor {
 public:
  virtual ~Vt_DLListCursor() = default;
  Vt_DLListCursor(const Vt_DLListCursor&) = delete;
  Vt_DLListCursor& operator=(const Vt_DLListCursor&) = delete;

  virtual const VtDoubleLinkedList* list() const = 0;

  bool atEnd() const { return atEnd_; }
  VtDLListNode* node() const { return current_; }

  void next();
  void prev();  // with no previous live element the cursor goes to the end
  VtDLListNode* _peekPrev() const;
  void toFirst();
  void toLast();
  void toEnd();
  void toIndex(int index);  // index == count (or outside the list) puts it at the end
  // Stands on a node of the cursor's own list, as returned by its insert
  // calls or node(); null or a deleted node puts the cursor at the end.
  void toNode(VtDLListNode* node) { moveTo(node && !node->deleted ? node : nullptr); }
  int index() const;

  // Data of the current node; null at the end, and null with a note when
  // another cursor removed the element.
  void* data() const;
  void setData(void* data);

  bool operator==(const Vt_DLListCursor& other) const;
  bool operator!=(const Vt_DLListCursor& other) const { return !(*this == other); }

 protected:
  Vt_DLListCursor() = default;
  // Stands on the first live node of the list.
  void start();
  // Frees a deleted node that its last holder has left.
  virtual void purge(VtDLListNode* node) = 0;
  void _acquire(VtDLListNode* node) { ++node->useCount; }
  void _release(VtDLListNode* node);
  void moveTo(VtDLListNode* node);
  // Releases the destructor of a derived cursor calls; purge is virtual and
  // must run while the derived part still exists.
  void leave();

  VtDLListNode* current_ = nullptr;
  bool atEnd_ = true;
};

class VtDLListReadCursor : public Vt_DLListCursor {
 public:
  explicit VtDLListReadCursor(const VtDoubleLinkedList& list);
  ~VtDLListReadCursor() override;
  const VtDoubleLinkedList* list() const override { return list_; }

 protected:
  // Leaves a deleted head or tail linked (the list is not ours to change);
  // an editing cursor or the list's destructor frees it later.
  void purge(VtDLListNode* node) override;

 private:
  const VtDoubleLinkedList* list_;
};

class VtDLListCursor : public Vt_DLListCursor {
 public:
  explicit VtDLListCursor(VtDoubleLinkedList& list);
  ~VtDLListCursor() override;
  const VtDoubleLinkedList* list() const override { return list_; }
  VtDoubleLinkedList* editList() const { return list_; }

  // Returns the current data and takes the element out; the node is freed
  // when the last cursor leaves it. Null at the end or on a removed element.
  void* removeCurrent();
  // Both leave the cursor where it is; at the end insertBefore appends and
  // insertAfter prepends.
  VtDLListNode* insertBefore(void* data);
  VtDLListNode* insertAfter(void* data);

 protected:
  void purge(VtDLListNode* node) override;

 private:
  VtDoubleLinkedList* list_;
};

// A pair of read cursors for loops:
//   for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) ... r.begin().data() ...
class VtDLListReadRange {
 public:
  explicit VtDLListReadRange(const VtDoubleLinkedList& list) : list_(&list), end_(list), begin_(list) {
    end_.toEnd();
  }
  VtDLListReadCursor& begin() { return begin_; }
  const VtDLListReadCursor& end() const { return end_; }
  const VtDoubleLinkedList* list() const { return list_; }

 private:
  const VtDoubleLinkedList* list_;
  VtDLListReadCursor end_;
  VtDLListReadCursor begin_;
};

// A list holding heap copies of its elements; cursor data point to them.
template <class T>
class VtList : public VtDoubleLinkedList {
 public:
  VtList() = default;
  ~VtList() {
    while (count() > 0) delete static_cast<T*>(remove(lastNode()));
  }

  VtDLListNode* append(const T& value) { return VtDoubleLinkedList::append(new T(value)); }
  VtDLListNode* prepend(const T& value) { return VtDoubleLinkedList::prepend(new T(value)); }
  // The element at the index, or null (with the list's note) when there is none.
  T* at(int index) const { return static_cast<T*>((*this)[index]); }
  // Removes the element under the cursor and destroys its copy.
  void erase(VtDLListCursor& cursor) { delete static_cast<T*>(cursor.removeCurrent()); }

  static T* item(const Vt_DLListCursor& cursor) { return static_cast<T*>(cursor.data()); }
};
