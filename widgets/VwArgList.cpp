/*
 * Holds the style settings, wraps compound strings and builds the Arg arrays that go to Xt.
 * VwXmStr owns one string handle and replaces it by freeing the old one, while VwArgList stores
 * bare values and frees only the strings made by its own addXmString. All growth of a list passes
 * through resize, which also sets the count. The attach methods turn side letters into resource
 * names with VwSideResources and add the resulting pairs like any others.
 */
#include "widgets/VwArgList.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int VwShadowThickness = 2;
int VwHighlightThickness = 2;
bool VwCompactLayout = false;
bool VwSlimScrollBars = false;
// The setters only store the value; nothing here passes it on to widgets that already exist.
void VwSetShadowThickness(int n) { VwShadowThickness = n; }
void VwSetHighlightThickness(int n) { VwHighlightThickness = n; }
void VwSetCompactLayout(bool on) { VwCompactLayout = on; }
void VwSetSlimScrollBars(bool on) { VwSlimScrollBars = on; }

XmString VwCreateXmString(const char* text) {
  return XmStringCreateLtoR(const_cast<char*>(text ? text : ""), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

void VwFreeXmString(XmString s) {
  if (s) XmStringFree(s);
}

namespace {
// The text of the default-tag segments, lines joined by newlines; null when
// no segment has text.
char* xmStringToText(XmString s) {
  if (!s) return nullptr;
  XmStringContext context;
  if (!XmStringInitContext(&context, s)) return nullptr;
  VtStr out;
  char* text = nullptr;
  XmStringCharSet tag = nullptr;
  XmStringDirection direction;
  Boolean separator = False;
  while (XmStringGetNextSegment(context, &text, &tag, &direction, &separator)) {
    // out stays null until a segment has been read, which is how the end of the function tells a
    // string without segments from one with empty text.
    if (out.isNull()) out = "";
    if (text) out += text;
    if (separator) out += "\n";
    // Each segment hands over newly allocated text and tag, so both are freed on every pass.
    XtFree(text);
    XtFree(tag);
    text = nullptr;
    tag = nullptr;
  }
  XmStringFreeContext(context);
  if (out.isNull()) return nullptr;
  return XtNewString(out.chars());
}
}  // namespace

const char* VwXmStringText(XmString s) {
  static char* buffer = nullptr;
  // Frees the result of the previous call, so two calls in one printf would leave the first
  // pointer dangling. XtFree accepts the initial null.
  XtFree(buffer);
  buffer = xmStringToText(s);
  return buffer ? buffer : "";
}

VwXmStr::VwXmStr(const char* text) : string_(VwCreateXmString(text)) {}
VwXmStr::VwXmStr(const VtStr& text) : string_(VwCreateXmString(text.chars())) {}
// Takes its own copy, so the caller still has to free the handle passed in.
VwXmStr::VwXmStr(XmString s) : string_(s ? XmStringCopy(s) : nullptr) {}
VwXmStr::VwXmStr(const VwXmStr& other) : VwXmStr(other.string_) {}
VwXmStr::~VwXmStr() { clear(); }

VwXmStr& VwXmStr::operator=(const char* text) {
  clear();
  string_ = VwCreateXmString(text);
  return *this;
}
VwXmStr& VwXmStr::operator=(const VtStr& text) { return *this = text.chars(); }
VwXmStr& VwXmStr::operator=(XmString s) {
  if (s == string_) return *this;
  // The copy is made before the old handle is released, so the source stays valid while it is
  // read.
  XmString copy = s ? XmStringCopy(s) : nullptr;
  clear();
  string_ = copy;
  return *this;
}
VwXmStr& VwXmStr::operator=(const VwXmStr& other) { return *this = other.string_; }

VtStr VwXmStr::text() const {
  char* t = xmStringToText(string_);
  VtStr out(t);
  XtFree(t);
  return out;
}

void VwXmStr::clear() {
  if (string_) XmStringFree(string_);
  string_ = nullptr;
}

// The pair holds the label's own handle, not a copy, so the label must stay alive and unchanged
// while the list is in use.
VwArgList::VwArgList(const VwXmStr& label) { add(XmNlabelString, XtArgVal(label.xmString())); }

VwArgList::VwArgList(const char* name, XtArgVal value, ...) {
  add(name, value);
  va_list list;
  va_start(list, value);
  for (;;) {
    const char* n = va_arg(list, const char*);
    if (!n) break;
    // Reads a full XtArgVal, so callers must pass variadic values at that width; a plain int needs
    // a cast.
    add(n, va_arg(list, XtArgVal));
  }
  va_end(list);
}

VwArgList::VwArgList(const VwArgList& other) { assign(other); }

VwArgList& VwArgList::operator=(const VwArgList& other) {
  if (this != &other) assign(other);
  return *this;
}

VwArgList::~VwArgList() { clear(); }

// Replaces the pairs but leaves strings_ alone: strings this list already owns stay until clear,
// and those of the other list remain the other's to free.
void VwArgList::assign(const VwArgList& other) {
  if (this == &other) return;
  resize(other.count_);
  if (count_) memcpy(pairs_, other.pairs_, sizeof(Arg) * size_t(count_));
}

// Sets the count as well as the storage. Slots gained by growing are uninitialized, so the caller
// must fill them before the list is read.
void VwArgList::resize(int n) {
  if (n <= 0) {
    free(pairs_);
    pairs_ = nullptr;
    count_ = 0;
    return;
  }
  void* p = realloc(pairs_, sizeof(Arg) * size_t(n));
  if (!p) VtArrayAllocationFailed(n, sizeof(Arg));
  pairs_ = static_cast<Arg*>(p);
  count_ = n;
}

VwArgList& VwArgList::add(const char* name, XtArgVal value) {
  resize(count_ + 1);
  // resize has already raised count_: going from 2 pairs to 3, the new one is at index 2.
  pairs_[count_ - 1].name = const_cast<char*>(name);
  pairs_[count_ - 1].value = value;
  return *this;
}

// args must not point into this list's own array, because resize may move it before the copy;
// append takes care of that case.
VwArgList& VwArgList::addArgs(const Arg* args, int n) {
  if (n <= 0) return *this;
  int old = count_;
  resize(count_ + n);
  memcpy(pairs_ + old, args, sizeof(Arg) * size_t(n));
  return *this;
}

VwArgList& VwArgList::append(const VwArgList& other) {
  if (&other == this) {
    // The temporary keeps the source pairs in place while this list grows. Its strings_ is empty,
    // so its destruction frees no compound string, and the returned reference is to this list.
    VwArgList copy(other);
    return addArgs(copy.pairs_, copy.count_);
  }
  return addArgs(other.pairs_, other.count_);
}

// Adds no pair: the returned handle still has to be passed to add, and it stays valid until clear
// or the destructor.
XmString VwArgList::addXmString(const char* text) {
  VwXmStr* s = new VwXmStr(text);
  strings_.append(s);
  return s->xmString();
}

// Gives 0 both for a missing name and for a stored 0; get tells the two apart.
XtArgVal VwArgList::valueOf(const char* name) const {
  XtArgVal v = 0;
  get(name, &v);
  return v;
}

// Compares names by content and stops at the first match, so with duplicates the earliest pair
// wins. On failure *value is left untouched.
bool VwArgList::get(const char* name, XtArgVal* value) const {
  for (int i = 0; i < count_; ++i) {
    if (strcmp(pairs_[i].name, name) == 0) {
      if (value) *value = pairs_[i].value;
      return true;
    }
  }
  return false;
}

void VwArgList::setValues(Widget w) const {
  if (count_ == 0) return;
  XtSetValues(w, pairs_, Cardinal(count_));
}

void VwArgList::clear() {
  resize(0);
  for (int i = 0; i < strings_.count(); ++i) delete strings_[i];
  // Drops the deleted pointers, so the destructor does not delete them again after an explicit
  // clear.
  strings_.clear();
}

VwSideNames VwSideResources(char side) {
  switch (side) {
    case 'L':
    case 'l':
      return {XmNleftAttachment, XmNleftWidget, XmNleftOffset, XmNleftPosition};
    case 'R':
    case 'r':
      return {XmNrightAttachment, XmNrightWidget, XmNrightOffset, XmNrightPosition};
    case 'T':
    case 't':
      return {XmNtopAttachment, XmNtopWidget, XmNtopOffset, XmNtopPosition};
    case 'B':
    case 'b':
      return {XmNbottomAttachment, XmNbottomWidget, XmNbottomOffset, XmNbottomPosition};
    default:
      fputs("invalid direction\n", stderr);
      abort();
  }
}

namespace {
// These numbers go to Motif unchanged as its attachment values, so they must not be renumbered.
enum { kForm = 1, kOppositeForm = 2, kWidget = 3, kOppositeWidget = 4, kPosition = 5 };

// Appends the pairs of one side; negative widget, offset or position mean
// "not given".
void attachSide(VwArgList& list, char side, int kind, Widget w, bool withOffset, int offset, int position) {
  VwSideNames n = VwSideResources(side);
  list.add(n.attachment, kind);
  if (kind == kWidget || kind == kOppositeWidget) list.add(n.widget, XtArgVal(w));
  if (kind == kPosition) list.add(n.position, position);
  // The flag decides, not the number, so an offset of 0 is still added. attachPositionOffset("L",
  // 50, 4) yields left attachment 5, left position 50 and left offset 4.
  if (withOffset) list.add(n.offset, offset);
}

// Handles one letter at a time: "LR" adds the pairs of the left side, then those of the right, and
// an empty text adds nothing. The widget is null because the kinds passed here are form and
// position.
void attachEach(VwArgList& list, const char* sides, int kind, bool withOffset, int offset, int position) {
  for (const char* s = sides; *s; ++s) attachSide(list, *s, kind, nullptr, withOffset, offset, position);
}
}  // namespace

VwArgList& VwArgList::attachForm(const char* sides) {
  attachEach(*this, sides, kForm, false, 0, 0);
  return *this;
}
VwArgList& VwArgList::attachFormOffset(const char* sides, int offset) {
  attachEach(*this, sides, kForm, true, offset, 0);
  return *this;
}
VwArgList& VwArgList::attachOppositeForm(const char* sides) {
  attachEach(*this, sides, kOppositeForm, false, 0, 0);
  return *this;
}
VwArgList& VwArgList::attachOppositeFormOffset(const char* sides, int offset) {
  attachEach(*this, sides, kOppositeForm, true, offset, 0);
  return *this;
}
VwArgList& VwArgList::attachWidget(const char* side, Widget w) {
  // An empty side text passes the terminating null character on, which VwSideResources rejects by
  // aborting.
  attachSide(*this, side[0], kWidget, w, false, 0, 0);
  return *this;
}
VwArgList& VwArgList::attachWidgetOffset(const char* side, Widget w, int offset) {
  attachSide(*this, side[0], kWidget, w, true, offset, 0);
  return *this;
}
VwArgList& VwArgList::attachOppositeWidget(const char* side, Widget w) {
  attachSide(*this, side[0], kOppositeWidget, w, false, 0, 0);
  return *this;
}
VwArgList& VwArgList::attachOppositeWidgetOffset(const char* side, Widget w, int offset) {
  attachSide(*this, side[0], kOppositeWidget, w, true, offset, 0);
  return *this;
}
VwArgList& VwArgList::attachPosition(const char* sides, int position) {
  attachEach(*this, sides, kPosition, false, 0, position);
  return *this;
}
VwArgList& VwArgList::attachPositionOffset(const char* sides, int position, int offset) {
  attachEach(*this, sides, kPosition, true, offset, position);
  return *this;
}
