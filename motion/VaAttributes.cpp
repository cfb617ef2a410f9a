/*
 * Keeps an ordered list of tag and value pairs, wraps it so that the list is created on first
 * need, and converts the pairs to and from text. Lookups and copies walk the live nodes of a
 * linked list, and a null value passed to a set means removal. The wrapper treats a null list
 * pointer as having no attributes and forwards to the list otherwise. Parsing consumes the
 * caller's text from the front and stores pairs through the wrapper as it goes, so pairs read
 * before an error stay set.
 */
#include "motion/VaAttributes.h"

#include "toolkit/VtExceptionHandler.h"

const char* const VaTimecodeTagPrefix = "$$tc_";

bool VaIsTimecodeTag(const VtStr& tag) { return tag.compareStart(VaTimecodeTagPrefix) == 0; }

namespace {

// The list holds untyped data pointers, so this cast is valid only for nodes whose data is a
// VaTagValue.
const VaTagValue& pairOf(const VtDLListNode* node) { return *static_cast<const VaTagValue*>(node->data); }

// The next live node after node (or the first from null).
const VtDLListNode* nextLive(const VtDoubleLinkedList& list, const VtDLListNode* node) {
  // A node can be flagged deleted while still linked, so walks must skip it or they would read a
  // removed pair.
  node = node ? node->next : list.head();
  while (node && node->deleted) node = node->next;
  return node;
}

}  // namespace

// ------------------------------------------------------------ VaTagValueList

VaTagValueList::VaTagValueList(const VaTagValueList& other) : VaTagValueList(other, true) {}

VaTagValueList::VaTagValueList(const VaTagValueList& other, bool includeTimecodes) {
  for (const VtDLListNode* n = nextLive(other.pairs_, nullptr); n; n = nextLive(other.pairs_, n))
    if (includeTimecodes || !VaIsTimecodeTag(pairOf(n).tag)) append(pairOf(n));
}

const VaTagValue& VaTagValueList::at(int i) const { return *pairs_.at(i); }

// Removing a node hands back its pair without freeing it, so the pair is deleted here.
void VaTagValueList::clear() {
  while (pairs_.count() > 0) delete static_cast<VaTagValue*>(pairs_.remove(pairs_.lastNode()));
}

// Does not look for an existing tag, so duplicates are possible; find then returns the first one.
void VaTagValueList::append(const VaTagValue& pair) { pairs_.append(pair); }

VtDLListNode* VaTagValueList::find(const VtStr& tag) const {
  for (const VtDLListNode* n = nextLive(pairs_, nullptr); n; n = nextLive(pairs_, n))
    if (pairOf(n).tag == tag) return const_cast<VtDLListNode*>(n);
  return nullptr;
}

// Replaces the value in place, which keeps the pair's position. A null value removes the pair, or
// does nothing if the tag is absent.
void VaTagValueList::set(const VtStr& tag, const VtStr& value) {
  VtDLListNode* n = find(tag);
  if (n) {
    if (value.isNull())
      delete static_cast<VaTagValue*>(pairs_.remove(n));
    else
      static_cast<VaTagValue*>(n->data)->value = value;
  } else if (!value.isNull()) {
    pairs_.append(VaTagValue{tag, value});
  }
}

VtStr VaTagValueList::get(const VtStr& tag) const {
  const VtDLListNode* n = find(tag);
  return n ? pairOf(n).value : VtStr();
}

void VaTagValueList::assign(const VaTagValueList& other, bool includeTimecodes) {
  // Without this check, clear would empty the source before it could be copied.
  if (&other == this) return;
  clear();
  for (const VtDLListNode* n = nextLive(other.pairs_, nullptr); n; n = nextLive(other.pairs_, n))
    if (includeTimecodes || !VaIsTimecodeTag(pairOf(n).tag)) append(pairOf(n));
}

// Values from other win. With a=1 here and a=2, b=3 there, the result is a=2, b=3.
void VaTagValueList::merge(const VaTagValueList& other) {
  if (&other == this) return;
  for (const VtDLListNode* n = nextLive(other.pairs_, nullptr); n; n = nextLive(other.pairs_, n))
    set(pairOf(n).tag, pairOf(n).value);
}

void VaTagValueList::mergeMissing(const VaTagValueList& other, bool includeTimecodes) {
  if (&other == this) return;
  for (const VtDLListNode* n = nextLive(other.pairs_, nullptr); n; n = nextLive(other.pairs_, n)) {
    const VaTagValue& p = pairOf(n);
    if (!includeTimecodes && VaIsTimecodeTag(p.tag)) continue;
    // A tag stored with a null value counts as missing too, since get returns null for both cases.
    if (get(p.tag).isNull()) set(p.tag, p.value);
  }
}

// Order matters: a=1, b=2 is not equal to b=2, a=1.
bool VaTagValueList::operator==(const VaTagValueList& other) const {
  if (count() != other.count()) return false;
  const VtDLListNode* a = nextLive(pairs_, nullptr);
  const VtDLListNode* b = nextLive(other.pairs_, nullptr);
  for (; a && b; a = nextLive(pairs_, a), b = nextLive(other.pairs_, b))
    if (pairOf(a).tag != pairOf(b).tag || pairOf(a).value != pairOf(b).value) return false;
  return true;
}

// -------------------------------------------------------------- VaAttributes

VaTagValueList& VaAttributes::ensureList() {
  if (!list_) list_ = new VaTagValueList;
  return *list_;
}

void VaAttributes::reset() {
  delete list_;
  list_ = nullptr;
}

void VaAttributes::set(const VtStr& tag, const VtStr& value) {
  // Removing from nothing must not allocate a list.
  if (!list_ && value.isNull()) return;
  ensureList().set(tag, value);
  // Dropping the list with its last pair returns to the null state that the other methods test
  // for.
  if (list_->isEmpty()) reset();
}

void VaAttributes::assign(const VaAttributes& other, bool includeTimecodes) {
  if (&other == this) return;
  // Assigning from an object with no list clears this one.
  if (!other.list_) {
    reset();
  } else if (list_) {
    list_->assign(*other.list_, includeTimecodes);
  } else {
    list_ = new VaTagValueList(*other.list_, includeTimecodes);
  }
}

void VaAttributes::merge(const VaAttributes& other) {
  if (!other.list_ || &other == this) return;
  if (list_)
    list_->merge(*other.list_);
  else
    assign(other, true);
}

void VaAttributes::mergeMissing(const VaAttributes& other, bool includeTimecodes) {
  if (!other.list_ || &other == this) return;
  if (list_)
    list_->mergeMissing(*other.list_, includeTimecodes);
  else
    assign(other, includeTimecodes);
}

bool VaAttributes::operator==(const VaAttributes& other) const {
  if (&other == this) return true;
  if (!list_ || !other.list_) return !list_ && !other.list_;
  return *list_ == *other.list_;
}

// ------------------------------------------------------------ free functions

namespace {
const char* const kTokenDelims = " \t\n\r";
}

// A tag is valid when its first token is the whole string, so "a b" fails because the token is
// only "a". Anything starting with "$$" is refused, which includes the timecode tags.
bool VaIsValidTag(const VtStr& tag) {
  if (tag.compareStart("$$") == 0) return false;
  // Parsing consumes its text, so it works on a copy.
  VtStr rest = tag;
  VtStr token;
  VtExceptionHandler discarded;
  if (!rest.parseToken(kTokenDelims, token, discarded)) return false;
  return token == tag;
}

// Values are always quoted. In colon form, a=1 and b=x y become :a "1"  :b "x y".
VtStr VaTagValuesToText(const VaTagValueList& list, bool colonForm) {
  VtStr text = "";
  bool first = true;
  for (const VtDLListNode* n = nextLive(list.pairs(), nullptr); n; n = nextLive(list.pairs(), n)) {
    const VaTagValue& p = pairOf(n);
    if (!first) text += "  ";
    first = false;
    if (colonForm) text += ":";
    text += p.tag;
    text += " ";
    VtStr value = p.value;
    // Backslashes must be doubled before quotes are escaped; otherwise the backslash added before
    // each quote would itself be doubled.
    value.replaceAll("\\", "\\\\");
    value.replaceAll("\"", "\\\"");
    text += "\"";
    text += value;
    text += "\"";
  }
  return text;
}

VtStr VaTagValuesToText(const VaAttributes& attributes, bool colonForm) {
  return attributes.list() ? VaTagValuesToText(*attributes.list(), colonForm) : VtStr("");
}

namespace {

bool onlyWhiteSpace(const VtStr& text) {
  for (const char* s = text.chars(); *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// One pass over the entries; returns at the first stop.
void parseEntries(VtStr& text, VaAttributes& attributes, bool colonForm, VtExceptionHandler& handler) {
  for (;;) {
    if (text.isNull() || text.isEmpty()) return;
    text.trimLeft(false);
    if (colonForm) {
      // In colon form, anything other than a colon ends the pass without an error and is left in
      // the text for the caller.
      if (text.chars()[0] != ':') return;
      text = text.tail(1);
      // As before a tag of the plain form: the tag token itself would keep
      // a leading vertical tab or form feed, which the plain form, as
      // written, then trims.
      text.trimLeft(false);
    }
    VtStr tag;
    if (!text.parseToken(kTokenDelims, tag, handler) || tag.isNull()) {
      VtReportErrorTo(handler, "Unable to read tag.");
      return;
    }
    if (tag.chars()[0] == '"') {
      VtReportErrorTo(handler, "Invalid tag: \"%s\"", tag.chars());
      return;
    }
    // A tag with nothing after it is an error in plain form but simply ends the pass in colon
    // form, and the tag is not stored.
    if (text.isNull() || onlyWhiteSpace(text)) {
      if (!colonForm) VtReportErrorTo(handler, "No value exists for tag: \"%s\"", tag.chars());
      return;
    }
    text.trimLeft(false);
    // An unquoted colon here starts another entry, so the current tag has no value. A value that
    // begins with a colon must therefore be quoted.
    if (colonForm && text.chars()[0] == ':') return;
    VtStr value;
    bool ok;
    if (text.chars()[0] == '"') {
      ok = text.parseQuotedString(value, handler);
    } else {
      ok = text.parseToken(kTokenDelims, value, handler) && !value.isNull();
    }
    if (!ok) {
      VtReportErrorTo(handler, "Unable to read value for tag \"%s\".", tag.chars());
      return;
    }
    // A repeated tag overwrites the earlier one: a 1 a 2 leaves a=2.
    attributes.ensureList().set(tag, value);
  }
}

}  // namespace

void VaParseTagValues(VtStr& text, VaAttributes& attributes, bool colonForm, VtExceptionHandler& handler) {
  parseEntries(text, attributes, colonForm, handler);
  // Adds a general message after the specific one that parseEntries reported.
  if (handler.hasError()) VtReportErrorTo(handler, "Unable to read tag value pair.");
}

void VaParseTagValuesPlain(VtStr& text, VaAttributes& attributes, VtExceptionHandler& handler) {
  VaParseTagValues(text, attributes, false, handler);
}

void VaParseTagValuesColon(VtStr& text, VaAttributes& attributes, VtExceptionHandler& handler) {
  VaParseTagValues(text, attributes, true, handler);
}
