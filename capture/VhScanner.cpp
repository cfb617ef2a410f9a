/*
 * Holds a tagged text as a tree of values and walks it with a stack of open values, the root at
 * the bottom. Look-ups go to the value on top of the stack, which parses one level of its text on
 * the first request and files the entries by tag; deeper sections stay plain text until they are
 * asked about themselves. Opening an entry marks it used and pushes it, closing pops it, and
 * messages take their dotted path from the same stack. The tree owns the values, while the stack
 * only points into it.
 */
#include "capture/VhScanner.h"

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

// ---------------------------------------------------------------------------
// VhScanner::Value

VhScanner::Value::Value(const VtStr& name, const VtStr& text, bool isSingle)
    : name_(name), text_(text), isSingle_(isSingle) {}

VhScanner::Value::Value(std::istream& in) : stream_(&in) {}

VhScanner::Value::~Value() {
  for (auto& entry : children_)
    for (Value* child : entry.second) delete child;
  if (ownsStream_) delete stream_;
}

std::istream& VhScanner::Value::stream() {
  if (!stream_) {
    stream_ = new VtISStream(text_.chars());
    ownsStream_ = true;
  }
  return *stream_;
}

bool VhScanner::Value::parse() {
  // The flag is set before reading, so the text is consumed at most once; later calls return the
  // stored outcome, a failure included.
  if (parsed_) return parseOk_;
  parsed_ = true;
  std::istream& in = stream();
  bool ok = true;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) {
      ok = false;
      break;
    }
    // A successful read that gives a null tag is the end of the entries, not an error.
    if (tag.isNull()) break;
    // Repeated tags collect in one list in text order; openValue relies on this to tell a repeated
    // entry from a single one.
    children_[tag].append(new Value(tag, value, isValue));
  }
  // The text is no longer needed once its entries are held; the stream
  // over it goes with it.
  if (ownsStream_) {
    delete stream_;
    stream_ = nullptr;
    ownsStream_ = false;
  }
  // Parsing a single value empties its text too, so readValue has to come before any look-up
  // inside that value.
  text_ = VtStr();
  parseOk_ = ok;
  return ok;
}

const VhScanner::Value::List* VhScanner::Value::lookUp(const VtStr& tag) {
  parse();
  auto found = children_.find(tag);
  return found == children_.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------
// VhScanner

VhScanner::VhScanner(std::istream& in) : root_(in) { stack_.append(&root_); }

VhScanner::~VhScanner() = default;

const VhScanner::Value::List* VhScanner::lookUp(const VtStr& tag) { return top()->lookUp(tag); }

int VhScanner::count(const VtStr& tag) {
  const Value::List* list = lookUp(tag);
  return list ? list->count() : 0;
}

bool VhScanner::has(const VtStr& tag) { return count(tag) > 0; }

bool VhScanner::openValue(const VtStr& tag, VtExceptionHandler& handler) {
  const Value::List* list = lookUp(tag);
  if (!list || list->count() == 0) {
    VtReportErrorStrTo(handler, "No value specified for " + childPath(tag) + ".");
    return false;
  }
  if (list->count() > 1) {
    VtReportErrorStrTo(handler, "Multiple values specified for " + childPath(tag) + ".");
    return false;
  }
  Value* value = (*list)[0];
  // Only opening counts as use; count() and has() leave the entry unmarked, so warnUnknown still
  // names it.
  value->used_ = true;
  stack_.append(value);
  return true;
}

bool VhScanner::openValue(const VtStr& tag) { return openValue(tag, VtGlobalExceptionHandler()); }

void VhScanner::openValueAt(const VtStr& tag, int index) {
  Value* value = (*lookUp(tag))[index];
  value->used_ = true;
  stack_.append(value);
}

void VhScanner::closeValue() {
  if (stack_.count() > 1) stack_.setCount(stack_.count() - 1);
}

bool VhScanner::expectSection() {
  if (!top()->isSingle_) return true;
  VtReportErrorStr(path() + " specifies a single value, but should be a section.");
  return false;
}

bool VhScanner::readValue() {
  Value* value = top();
  if (value != &root_ && value->isSingle_) {
    valueText_ = value->text_;
    return true;
  }
  VtReportErrorStr("Invalid value specified for " + path() + ".");
  return false;
}

void VhScanner::checkNoExtra() {
  valueText_.skipBlanks(true);
  if (valueText_.length() > 0) VtReportWarningStr("Extra characters after value for " + path() + ".");
}

bool VhScanner::warnUnknown() {
  Value* value = top();
  value->parse();
  // Looks at direct children only and gives one message per tag, however often the tag is
  // repeated.
  for (const auto& entry : value->children_)
    if (entry.second.count() > 0 && !entry.second[0]->used_)
      VtReportWarningStr("Unknown value: " + childPath(entry.first) + ".");
  return true;
}

VhScanner::Value* VhScanner::current() {
  Value* value = top();
  return value->parse() ? value : nullptr;
}

VtStr VhScanner::path() const {
  VtStr result("");
  // Starts at 1 because the root at index 0 has no name.
  for (int i = 1; i < stack_.count(); ++i) {
    if (i > 1) result += ".";
    result += stack_[i]->name_;
  }
  return result;
}

VtStr VhScanner::childPath(const VtStr& tag) const {
  VtStr base = path();
  return base.isEmpty() ? tag : base + "." + tag;
}
