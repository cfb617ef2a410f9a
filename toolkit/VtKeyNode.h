#pragma once
// A tree of named values addressed by dotted paths ('MARKER.COLOR'), which
// documents use for free-form settings. It is read from a block body with
// VtReadTag and written back through a VtDataFileWriter.
//
// Several children may share a name; a path component may end in a 1-based
// index that picks one of them: 'FCURVE2' is the second child named FCURVE.
// Pointers to nodes stay valid only until their parent's children change.
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "toolkit/VtStr.h"

class VtDataFileWriter;

class VtKeyNode {
 public:
  static constexpr int32_t kValid = 0x1122eeff;
  // Trailing digits above this are part of the name: no path of a few
  // bytes may make a node grow a million namesakes (a short file once took
  // over 100 MB that way).
  static constexpr long kMaxIndex = 10000;

  VtKeyNode() : validity(kValid) {}
  explicit VtKeyNode(const VtStr& name) : validity(kValid), name(name) {}
  VtKeyNode(const VtKeyNode& other);
  VtKeyNode& operator=(const VtKeyNode& other);
  ~VtKeyNode();

  bool operator==(const VtKeyNode& other) const;
  bool operator!=(const VtKeyNode& other) const { return !(*this == other); }

  // The node at the path, or null (also for an empty path).
  VtKeyNode* find(const VtStr& path);
  const VtKeyNode* find(const VtStr& path) const;
  // find, creating what is missing; namesakes are appended until the
  // component's index exists. Null for an empty path.
  VtKeyNode* findOrCreate(const VtStr& path);
  // Appends a new child named after the last component, taken whole, to the
  // node at the rest of the path (found or created).
  VtKeyNode* add(const VtStr& path);
  // The number of children named as the last component (taken whole) under
  // the node the other components lead to.
  int count(const VtStr& path) const;
  // A non-empty value replaces the node's value and drops its children; an
  // empty or null one removes the node.
  void setValue(const VtStr& path, const VtStr& value);
  void setValueFormat(const VtStr& path, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  // A branch source gives the node copies of its children; a value source
  // acts as setValue.
  void setNode(const VtStr& path, const VtKeyNode& source);
  // Removes the node; a parent left without children goes too, upwards.
  void remove(const VtStr& path);
  // Takes out the child at that address and nulls the pointer; a pointer to
  // no child of this node changes nothing.
  void removeChild(VtKeyNode*& child);
  // Value null and no children; the name stays.
  void clear();

  // Appends the entries of the stream as children; empty values and empty
  // blocks leave no trace. Stops at the first entry VtReadTag rejects.
  void read(std::istream& in);
  // A node with a value writes "name: value", any other a block of its
  // children.
  void write(VtDataFileWriter& writer) const;
  void writeChildren(VtDataFileWriter& writer) const;
  // The same through a writer whose indent has the depth of indentText.
  void write(std::ostream& out, const VtStr* indentText) const;
  void writeChildren(std::ostream& out, const VtStr* indentText) const;

  // Splits a path component into its name and 0-based ordinal.
  static void splitIndex(const VtStr& component, VtStr* name, int* ordinal);

  int32_t validity;
  VtStr name;
  VtStr value;  // null for a branch
  std::vector<VtKeyNode> children;

 private:
  VtKeyNode* child(const VtStr& name, int ordinal);
  int countNamed(const VtStr& name) const;
};
