/*
 * Holds a tree of named nodes in which a node carries either a value or children, addressed by
 * dotted paths such as "a.b2.c". Path lookups resolve a component through splitIndex and child,
 * and the editing methods build on find and findOrCreate. Children are stored by value in vectors,
 * so adding or removing a node can invalidate pointers to its siblings and to what lies below
 * them. Reading and writing recurse over the same structure, a null value marking a block.
 */
#include "toolkit/VtKeyNode.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

// Everything before the last '.', or null when there is none.
VtStr parentPath(const VtStr& path) {
  int dot;
  return path.findLast('.', &dot) ? path.left(dot) : VtStr();
}

VtStr lastComponent(const VtStr& path) {
  int dot;
  return path.findLast('.', &dot) ? path.tail(dot + 1) : path;
}

}  // namespace

VtKeyNode::VtKeyNode(const VtKeyNode& other)
    : validity(kValid), name(other.name), value(other.value), children(other.children) {}

VtKeyNode& VtKeyNode::operator=(const VtKeyNode& other) {
  if (this != &other) {
    std::vector<VtKeyNode> copy(other.children);  // other may be one of ours
    name = other.name;
    value = other.value;
    // The old children end up in copy and die at the end of this scope, after the last use of
    // other.
    children.swap(copy);
  }
  return *this;
}

VtKeyNode::~VtKeyNode() { validity = 0; }

bool VtKeyNode::operator==(const VtKeyNode& other) const {
  if (this == &other) return true;
  return name == other.name && value == other.value && children == other.children;
}

// Splits a trailing 1-based number off a component: "item3" gives "item" and 2, while "item" and
// "item1" both give ordinal 0. The component stays whole when it is only digits, has more than 7
// of them, or its number is 0 or above kMaxIndex, so "item0" is a plain name.
void VtKeyNode::splitIndex(const VtStr& component, VtStr* name, int* ordinal) {
  const char* s = component.chars();
  int n = component.length();
  int digits = n;
  while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
  *name = component;
  *ordinal = 0;
  if (digits == 0 || digits == n || n - digits > 7) return;
  long v = strtol(s + digits, nullptr, 10);
  if (v <= 0 || v > kMaxIndex) return;
  *name = component.left(digits);
  *ordinal = int(v - 1);
}

int VtKeyNode::countNamed(const VtStr& childName) const {
  int n = 0;
  for (const VtKeyNode& c : children)
    if (c.name == childName) ++n;
  return n;
}

// The ordinal counts down only on a name match, so 1 picks the second child of that name.
VtKeyNode* VtKeyNode::child(const VtStr& childName, int ordinal) {
  for (VtKeyNode& c : children)
    if (c.name == childName && ordinal-- == 0) return &c;
  return nullptr;
}

VtKeyNode* VtKeyNode::find(const VtStr& path) {
  VtStr rest(path);
  VtStr component = rest.takeToken(".");
  if (component.isNull()) return nullptr;
  VtStr childName;
  int ordinal;
  splitIndex(component, &childName, &ordinal);
  VtKeyNode* c = child(childName, ordinal);
  // A null rest means this was the last component, so the child found, or null, is the answer.
  if (!c || rest.isNull()) return c;
  return c->find(rest);
}

const VtKeyNode* VtKeyNode::find(const VtStr& path) const { return const_cast<VtKeyNode*>(this)->find(path); }

VtKeyNode* VtKeyNode::findOrCreate(const VtStr& path) {
  if (VtKeyNode* found = find(path)) return found;
  VtKeyNode* node = this;
  VtStr rest(path);
  for (VtStr component = rest.takeToken("."); !component.isNull(); component = rest.takeToken(".")) {
    VtStr childName;
    int ordinal;
    splitIndex(component, &childName, &ordinal);
    // Fills up the missing siblings: "item3" with one item present adds two more.
    for (int have = node->countNamed(childName); have <= ordinal; ++have)
      node->children.push_back(VtKeyNode(childName));
    // Looked up after the insertions, since push_back may have moved the children.
    node = node->child(childName, ordinal);
  }
  return node == this ? nullptr : node;
}

// Appends a new child even when the name exists already. The last component is taken as written,
// without splitting off a number; only the parent part is resolved by index and created if needed.
VtKeyNode* VtKeyNode::add(const VtStr& path) {
  VtStr parent = parentPath(path);
  VtKeyNode* node = parent.isNull() ? this : findOrCreate(parent);
  if (!node) node = this;
  node->children.push_back(VtKeyNode(lastComponent(path)));
  return &node->children.back();
}

// For "a.b2.c" this gives the number of children named c in the second b of a. It creates nothing
// on the way.
int VtKeyNode::count(const VtStr& path) const {
  if (path.isEmpty()) return 0;
  VtStr leading = parentPath(path);
  const VtKeyNode* node = this;
  VtStr rest(leading);
  for (VtStr component = rest.takeToken("."); !component.isNull(); component = rest.takeToken(".")) {
    VtStr childName;
    int ordinal;
    splitIndex(component, &childName, &ordinal);
    const VtKeyNode* next = const_cast<VtKeyNode*>(node)->child(childName, ordinal);
    if (!next) return node->countNamed(childName);
    node = next;
  }
  return node->countNamed(lastComponent(path));
}

void VtKeyNode::setValue(const VtStr& path, const VtStr& newValue) {
  VtKeyNode* node = findOrCreate(path);
  if (!node || node->value == newValue) return;
  // An empty text that differs from the stored value removes the node, along with parents left
  // empty.
  if (newValue.isEmpty()) {
    remove(path);
    return;
  }
  node->value = newValue;
  // A node with a value keeps no children.
  node->children.clear();
}

void VtKeyNode::setValueFormat(const VtStr& path, const char* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  // Text beyond 1023 characters has been cut by now.
  setValue(path, buf);
}

void VtKeyNode::setNode(const VtStr& path, const VtKeyNode& source) {
  VtKeyNode copy(source);  // source may live inside this tree
  VtKeyNode* node = findOrCreate(path);
  if (!node) return;
  // A null value means the source is a block: the target takes over its children but keeps its own
  // name. Otherwise the value is stored under the same rules as in setValue.
  if (copy.value.isNull()) {
    node->value = VtStr();
    node->children.swap(copy.children);
  } else if (node->value != copy.value) {
    if (copy.value.isEmpty()) {
      remove(path);
    } else {
      node->value = copy.value;
      node->children.clear();
    }
  }
}

void VtKeyNode::remove(const VtStr& path) {
  VtStr parent = parentPath(path);
  VtKeyNode* parentNode = parent.isNull() ? nullptr : find(parent);
  std::vector<VtKeyNode>& list = parentNode ? parentNode->children : children;
  VtKeyNode* node = find(path);
  // Erases only a node that really lies in this list, as the index is computed from its address.
  if (!node || node < list.data() || node >= list.data() + list.size()) return;
  list.erase(list.begin() + (node - list.data()));
  // Goes up through parents left empty: removing "a.b.c" also removes b and a if each had no other
  // child. It ends at the top level, so the node it was called on stays.
  if (list.empty() && parentNode) remove(parent);
}

void VtKeyNode::removeChild(VtKeyNode*& c) {
  if (!c || c < children.data() || c >= children.data() + children.size()) return;
  children.erase(children.begin() + (c - children.data()));
  // After the erase the address would hold the next sibling or the end of the list, so the
  // caller's pointer is reset. A pointer that is not a direct child is left as it was.
  c = nullptr;
}

void VtKeyNode::clear() {
  value = VtStr();
  children.clear();
}

// Adds to the children already there; call clear() first to replace them. Tags with empty text are
// skipped.
void VtKeyNode::read(std::istream& in) {
  for (;;) {
    VtStr tag, text;
    bool isValue = false;
    if (!VtReadTag(in, tag, text, &isValue) || in.fail() || in.bad()) return;
    if (text.isEmpty()) continue;
    if (isValue) {
      VtKeyNode c(tag);
      c.value = text;
      children.push_back(c);
      continue;
    }
    VtKeyNode block(tag);
    // The block's text gets a stream of its own, so the nested read ends with the block.
    VtISStream body(text.chars());
    block.read(body);
    // A block that yielded no children is dropped.
    if (!block.children.empty()) children.push_back(block);
  }
}

void VtKeyNode::write(VtDataFileWriter& writer) const {
  if (!value.isNull()) {
    writer.writeValue(name, value.chars());
    return;
  }
  writer.beginBlock(name);
  writeChildren(writer);
  writer.endBlock();
}

void VtKeyNode::writeChildren(VtDataFileWriter& writer) const {
  for (const VtKeyNode& c : children) c.write(writer);
}

namespace {

// Only the length of the text counts, rounded down to an even number: 5 characters give 4 blanks,
// and null gives none.
VtStr indentLike(const VtStr* indentText) {
  VtStr indent("");
  if (indentText) indent.appendFill(2 * (indentText->length() / 2), ' ');
  return indent;
}

}  // namespace

void VtKeyNode::write(std::ostream& out, const VtStr* indentText) const {
  VtDataFileWriter writer(out, indentLike(indentText));
  write(writer);
}

// Leaves out this node's own name and block, unlike write.
void VtKeyNode::writeChildren(std::ostream& out, const VtStr* indentText) const {
  VtDataFileWriter writer(out, indentLike(indentText));
  writeChildren(writer);
}
