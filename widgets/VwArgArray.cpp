/*
 * Collects name/value pairs in a heap array of Arg, and climbs the window tree to find where a
 * widget's frame stands. Pairs enter singly through add or in blocks through append, and both
 * enlarge the storage with grow before they write. The public methods go through check, which
 * aborts once the destructor has wiped the magic number.
 */
#include "widgets/VwArgArray.h"

#include <X11/StringDefs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

VwArgArray::VwArgArray() : magic(kMagic), items(nullptr), count_(0) {}

VwArgArray::VwArgArray(va_list list) : VwArgArray() { addList(list); }

VwArgArray::~VwArgArray() {
  // clear tests the magic number itself, so it must run before the wipe below.
  clear();
  // Through volatile, so the compiler keeps this store to a dying object.
  *static_cast<volatile uint64_t*>(&magic) = 0;
}

void VwArgArray::check() const {
  if (magic != kMagic) {
    fputs("ArgList has invalid magic number\n", stdout);
    fflush(stdout);
    abort();
  }
}

// Makes room only: count_ stays as it was, and the callers raise it after filling the new slots.
void VwArgArray::grow(int n) {
  void* p = realloc(items, sizeof(Arg) * size_t(count_ + n));
  if (!p) {
    fprintf(stderr, "Unable to allocate memory! (%d x %zu bytes)\n", count_ + n, sizeof(Arg));
    abort();
  }
  items = static_cast<Arg*>(p);
}

void VwArgArray::addList(va_list list) {
  check();
  for (;;) {
    const char* name = va_arg(list, const char*);
    if (!name) break;
    XtArgVal value = va_arg(list, XtArgVal);
    add(name, value);
  }
}

void VwArgArray::add(const char* name, XtArgVal value) {
  check();
  grow(1);
  items[count_].name = const_cast<char*>(name);
  items[count_].value = value;
  ++count_;
}

void VwArgArray::append(const Arg* pairs, int n) {
  check();
  if (n <= 0) return;
  grow(n);
  memcpy(items + count_, pairs, sizeof(Arg) * size_t(n));
  count_ += n;
}

void VwArgArray::appendArray(const VwArgArray& other) {
  other.check();
  append(other.items, other.count_);
}

Arg* VwArgArray::args() const {
  check();
  return items;
}

int VwArgArray::count() const {
  check();
  return count_;
}

void VwArgArray::clear() {
  check();
  free(items);
  items = nullptr;
  count_ = 0;
}

// Needs a realized widget. With client window 10 inside frame 20 under the root, the first query
// gives parent 20, the second gives the root, and 20 is returned.
Window VwFrameWindow(Widget w) {
  Display* dpy = XtDisplay(w);
  Window root = DefaultRootWindow(dpy);
  Window current = XtWindow(w);
  for (;;) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, current, &r, &parent, &children, &n)) return current;
    if (children) XFree(children);
    if (parent == root || parent == 0) return current;
    current = parent;
  }
}

VwFrameGeometry VwGetFrameGeometry(Widget w) {
  VwFrameGeometry g{0, 0, 0, 0};
  XWindowAttributes a;
  if (XGetWindowAttributes(XtDisplay(w), VwFrameWindow(w), &a)) {
    g.x = a.x;
    g.y = a.y;
  }
  // XtVaGetValues writes a Dimension through each pointer, so the int fields of g cannot be passed
  // directly.
  Dimension width = 0, height = 0;
  Widget parent = XtParent(w) ? XtParent(w) : w;
  XtVaGetValues(parent, XtNwidth, &width, XtNheight, &height, nullptr);
  g.width = width;
  g.height = height;
  return g;
}
