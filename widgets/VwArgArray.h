#pragma once
// A plain Xt argument array collected from a null-terminated list of
// name/value arguments, and where the window manager put a widget.
#include <X11/Intrinsic.h>

#include <cstdarg>
#include <cstdint>

class VwArgArray {
 public:
  static constexpr uint64_t kMagic = 2573669053u;

  VwArgArray();
  // Every (name, value) pair of the list up to a null name.
  explicit VwArgArray(va_list list);
  ~VwArgArray();
  VwArgArray(const VwArgArray&) = delete;
  VwArgArray& operator=(const VwArgArray&) = delete;

  void addList(va_list list);
  void add(const char* name, XtArgVal value);
  void append(const Arg* pairs, int n);
  void appendArray(const VwArgArray& other);
  Arg* args() const;
  int count() const;
  void clear();

 private:
  // Aborts with "ArgList has invalid magic number" on a destroyed array.
  void check() const;
  void grow(int n);

  uint64_t magic;
  Arg* items;
  int count_;
};

// The child of the root window that holds the widget's window: the window
// manager's frame, or the shell's own window without a reparenting manager.
Window VwFrameWindow(Widget w);

struct VwFrameGeometry {
  int x;
  int y;
  int width;
  int height;
};
// Position of the widget's frame window, size of the widget's parent.
VwFrameGeometry VwGetFrameGeometry(Widget w);
