#pragma once
// Free tag/value attributes of frames and motions: an ordered list of pairs
// with unique tags, the owning holder that frames embed, and the one-line
// text form of the system-variable files. Tags that begin with "$$" are the
// system's; "$$tc_" + a stream name holds a frame's timecode in that stream.
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VtExceptionHandler;

// The prefix of the timecode-stream pairs.
extern const char* const VaTimecodeTagPrefix;  // "$$tc_"
bool VaIsTimecodeTag(const VtStr& tag);

struct VaTagValue {
  VtStr tag;
  VtStr value;
};

// Pairs in insertion order; no two share a tag and no value is null.
class VaTagValueList {
 public:
  VaTagValueList() = default;
  VaTagValueList(const VaTagValueList& other);
  // Without includeTimecodes the "$$tc_" pairs are left out.
  VaTagValueList(const VaTagValueList& other, bool includeTimecodes);
  VaTagValueList& operator=(const VaTagValueList&) = delete;
  ~VaTagValueList() = default;

  int count() const { return pairs_.count(); }
  bool isEmpty() const { return pairs_.count() == 0; }
  // The pair at a position in list order (0 <= i < count).
  const VaTagValue& at(int i) const;
  const VtList<VaTagValue>& pairs() const { return pairs_; }

  void clear();
  // Appends a copy without looking at its tag.
  void append(const VaTagValue& pair);
  // A null value removes the tag's pair; any other value replaces it in
  // place or appends a new pair.
  void set(const VtStr& tag, const VtStr& value);
  // The tag's value, or the null string.
  VtStr get(const VtStr& tag) const;
  void assign(const VaTagValueList& other, bool includeTimecodes);
  void merge(const VaTagValueList& other);
  void mergeMissing(const VaTagValueList& other, bool includeTimecodes);
  // Same pairs in the same order.
  bool operator==(const VaTagValueList& other) const;
  bool operator!=(const VaTagValueList& other) const { return !(*this == other); }

 private:
  VtDLListNode* find(const VtStr& tag) const;
  VtList<VaTagValue> pairs_;
};

// The owning holder of a list; the list is null while there are no attributes.
class VaAttributes {
 public:
  VaAttributes() = default;
  VaAttributes(const VaAttributes& other) { assign(other, true); }
  VaAttributes& operator=(const VaAttributes& other) {
    assign(other, true);
    return *this;
  }
  ~VaAttributes() { reset(); }

  VaTagValueList* list() const { return list_; }
  bool isEmpty() const { return !list_ || list_->isEmpty(); }
  // The list, made on first use.
  VaTagValueList& ensureList();
  // Deletes the list.
  void reset();
  // set on the list, made when needed; the list is deleted when it empties.
  void set(const VtStr& tag, const VtStr& value);
  VtStr get(const VtStr& tag) const { return list_ ? list_->get(tag) : VtStr(); }

  void assign(const VaAttributes& other, bool includeTimecodes);
  void merge(const VaAttributes& other);
  void mergeMissing(const VaAttributes& other, bool includeTimecodes);
  bool operator==(const VaAttributes& other) const;
  bool operator!=(const VaAttributes& other) const { return !(*this == other); }

 private:
  VaTagValueList* list_ = nullptr;
};

bool VaIsValidTag(const VtStr& tag);

// The pairs as one line: tag (with ':' in front in the colon form), a
// blank, and the value quoted with '\' and '"' escaped; pairs two blanks apart.
VtStr VaTagValuesToText(const VaTagValueList& list, bool colonForm);
VtStr VaTagValuesToText(const VaAttributes& attributes, bool colonForm);

// Consumes pairs off the front of text into the holder; failures go to the
// handler, topped by "Unable to read tag value pair.". What was read before
// a failure stays set.
void VaParseTagValues(VtStr& text, VaAttributes& attributes, bool colonForm, VtExceptionHandler& handler);
void VaParseTagValuesPlain(VtStr& text, VaAttributes& attributes, VtExceptionHandler& handler);
void VaParseTagValuesColon(VtStr& text, VaAttributes& attributes, VtExceptionHandler& handler);
