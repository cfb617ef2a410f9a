#pragma once
// The kit's style settings, the owner of one compound string and the
// growable Xt argument list with Form-attachment shorthands through which
// the kit creates every widget.
#include <Xm/Xm.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// Kit-wide style, read by every creation function of the kit.
extern int VwShadowThickness;     // 2
extern int VwHighlightThickness;  // 2
extern bool VwCompactLayout;      // off: normal margins and offsets
extern bool VwSlimScrollBars;     // off
void VwSetShadowThickness(int n);
void VwSetHighlightThickness(int n);
void VwSetCompactLayout(bool on);
void VwSetSlimScrollBars(bool on);

// A new compound string of the text with the default tag; a newline starts a
// new line segment. The caller frees it with VwFreeXmString.
XmString VwCreateXmString(const char* text);
void VwFreeXmString(XmString s);
// The text of a compound string for the default tag, in one static buffer
// that the next call replaces; "" when there is none.
const char* VwXmStringText(XmString s);

// Owns at most one compound string.
class VwXmStr {
 public:
  VwXmStr() = default;
  VwXmStr(const char* text);     // NOLINT: implicit, as labels are texts
  VwXmStr(const VtStr& text);    // NOLINT
  explicit VwXmStr(XmString s);  // a copy
  VwXmStr(const VwXmStr& other);
  ~VwXmStr();
  VwXmStr& operator=(const char* text);
  VwXmStr& operator=(const VtStr& text);
  VwXmStr& operator=(XmString s);
  VwXmStr& operator=(const VwXmStr& other);

  // Still owned by this object.
  XmString xmString() const { return string_; }
  // The text for the default tag; null when the string has none.
  VtStr text() const;
  void clear();

 private:
  XmString string_ = nullptr;
};

// Xt argument list. Names are stored as pointers: pass literals or strings
// that outlive the list. A copy shares the compound strings of addXmString
// and must not outlive its source.
class VwArgList {
 public:
  VwArgList() = default;
  explicit VwArgList(const VwXmStr& label);
  // (name, value) pairs up to a null name.
  VwArgList(const char* name, XtArgVal value, ...);
  VwArgList(const VwArgList& other);
  VwArgList& operator=(const VwArgList& other);
  ~VwArgList();

  void assign(const VwArgList& other);
  void resize(int n);
  VwArgList& add(const char* name, XtArgVal value);
  VwArgList& addArgs(const Arg* args, int n);
  VwArgList& append(const VwArgList& other);
  // A compound string of the text, owned by the list, as a value.
  XmString addXmString(const char* text);
  XtArgVal valueOf(const char* name) const;
  bool get(const char* name, XtArgVal* value = nullptr) const;
  // One XtSetValues of every pair; no call for an empty list.
  void setValues(Widget w) const;
  Arg* args() const { return pairs_; }
  int count() const { return count_; }
  void clear();

  // Side letters L, R, T, B in either case; any other aborts with
  // "invalid direction".
  VwArgList& attachForm(const char* sides);
  VwArgList& attachFormOffset(const char* sides, int offset);
  VwArgList& attachOppositeForm(const char* sides);
  VwArgList& attachOppositeFormOffset(const char* sides, int offset);
  // The widget forms use the first letter only.
  VwArgList& attachWidget(const char* side, Widget w);
  VwArgList& attachWidgetOffset(const char* side, Widget w, int offset);
  VwArgList& attachOppositeWidget(const char* side, Widget w);
  VwArgList& attachOppositeWidgetOffset(const char* side, Widget w, int offset);
  VwArgList& attachPosition(const char* sides, int position);
  VwArgList& attachPositionOffset(const char* sides, int position, int offset);

 private:
  Arg* pairs_ = nullptr;
  int count_ = 0;
  VtDArray<VwXmStr*> strings_;
};

// The four Form constraint names of a side: attachment, widget, offset,
// position.
struct VwSideNames {
  const char* attachment;
  const char* widget;
  const char* offset;
  const char* position;
};
VwSideNames VwSideResources(char side);
