#pragma once
// The ASF skeleton document in memory: header (version, name,
// documentation, units), roots, bones with their degrees of freedom, limits,
// typed constants and attributes, and the skin references; with its reader
// of versions 1.10, 2.10 and 2.20 and its writer.
#include <cfloat>
#include <cstdint>
#include <iosfwd>

#include "interchange/VaASFConst.h"
#include "interchange/VaASFSkin.h"
#include "interchange/VaASFUnit.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"

class VaASFTokenizer;

// Dof codes: 1 tx, 2 ty, 3 tz, 4 rx, 5 ry, 6 rz, 7 l, 8 sx, 9 sy, 10 sz.
typedef int VaASFDofCode;

// Deepest parent chain the reader accepts, so that no walk of the tree
// can loop or exhaust the stack.
constexpr int VaASFMaxHierarchyDepth = 1000;

class VaASFDofList;

struct VaASFDofLimits {
  float lower = -FLT_MAX;
  float upper = FLT_MAX;
};

struct VaASFDof {
  VaASFDofList* limitsSource = nullptr;  // not owned: limits come from there
  int dof = 0;
  float lower = -FLT_MAX;
  float upper = FLT_MAX;
  // Own limits, or those of the source for this dof code; null when the
  // source has no such entry.
  const VaASFDof* limits() const;
};

class VaASFDofList {
 public:
  VaASFDofList() = default;
  VaASFDofList(const VaASFDofList& other) { *this = other; }
  VaASFDofList& operator=(const VaASFDofList& other);
  ~VaASFDofList() { freeEntries(); }

  void addDof(int code);
  void addDofs(const VtArray<int>& codes);
  void setDofs(const VtArray<int>& codes);
  void clear();
  bool contains(int code) const { return indexOf(code) >= 0; }
  int indexOf(int code) const;
  VtDArray<int> rotationAxes() const;
  int scaleDofCount() const;
  int ownLimitsCount() const;
  bool hasRotation() const;
  bool hasTranslation() const;
  bool hasOwnLimits() const { return ownLimitsCount() > 0; }
  bool hasSharedLimits() const;
  bool refersTo(const VtStr& name) const;
  bool dofRefersTo(const VtStr& name, int code) const;
  // The entry holding the limits of the first entry with that code, or null.
  const VaASFDof* limitsOf(int code) const;
  void assignEntries(const VaASFDofList& other);
  int count() const { return entries.count(); }

  VtStr name;
  VtDArray<VaASFDof*> entries;  // owned, file order

 private:
  void freeEntries();
};

class VaASFNode {
 public:
  VaASFNode() = default;
  VaASFNode(const VaASFNode& other);
  VaASFNode& operator=(const VaASFNode& other);
  virtual ~VaASFNode();
  virtual bool isRoot() const { return false; }
  virtual bool isBone() const { return false; }

  void addConstant(const VaASFConst& c) { constants.append(c.clone()); }
  void addAttribute(const VaASFAttr& a) { attributes.append(new VaASFAttr(a.name)); }
  VaASFConst* findConstant(const VtStr& name) const;
  VaASFAttr* findAttribute(const VtStr& name) const;
  void copyConstants(const VtArray<VaASFConst*>& other);

  bool isTypeString(const VtStr& n) const { return isType(n, "string"); }
  bool isTypeBoolean(const VtStr& n) const { return isType(n, "boolean"); }
  bool isTypeInt(const VtStr& n) const { return isType(n, "int"); }
  bool isTypeDouble(const VtStr& n) const { return isType(n, "double"); }
  bool isTypeFloat(const VtStr& n) const { return isType(n, "float"); }
  bool isOverridable(const VtStr& n) const;
  // Entries other than scales, attributes, and attributes declared float,
  // boolean or int (defined with the AMC save direction).
  void channelCounts(int* dofCount, int* attributeCount, int* numericAttributes) const;

  int64_t validity = 11185084;
  int id = 0;
  VtStr name;
  VtDArray<int> rotOrder;
  VaASFDofList dofs;
  float bodyMass = -1;
  float cofMass = -FLT_MAX;
  VtDArray<VaASFConst*> constants;  // owned
  VtDArray<VaASFAttr*> attributes;  // owned

 private:
  bool isType(const VtStr& n, const char* word) const;
  void freeLists();
};

class VaASFRoot : public VaASFNode {
 public:
  VaASFRoot();
  VaASFRoot(const VaASFRoot&) = default;
  VaASFRoot& operator=(const VaASFRoot&) = default;
  bool isRoot() const override { return true; }
  void setOrientation(const VtPoint& p);

  float position[3] = {0, 0, 0};  // internal length units
  VtDArray<float> orientation;    // 3, radians
  VtDArray<int> axis;             // 3 axis codes
  VtDArray<float> scale;          // 3
};

class VaASFBone : public VaASFNode {
 public:
  VaASFBone();
  VaASFBone(const VaASFBone&) = default;
  VaASFBone& operator=(const VaASFBone&) = default;
  bool isBone() const override { return true; }
  bool hasValidAxisOrder() const;

  VaASFRoot* parentRoot = nullptr;  // links into the same skeleton, not owned
  VaASFBone* parentBone = nullptr;
  VaASFBone* firstChild = nullptr;
  float direction[3] = {0, 0, 0};  // as written
  float length = 0;                // internal length units
  VtDArray<float> axis;            // 3, radians
  VtDArray<int> axisOrder;         // 3 axis codes
  VtNullable<bool> parentScaleCompensate;
};

struct VaASFHeader {
  int version = 0;  // 1 for 1.10, 2 for 2.10, 3 for 2.20
  VtStr name;
  VtStr documentation;
  VaASFUnit massUnit{1.0f, true, 3};
  VaASFUnit lengthUnit{1.0f, true, 4};
  VaASFUnit angleUnit{1.0f, true, 1};
};

class VaASFSkeleton : public VaASFHeader {
 public:
  VaASFSkeleton() = default;
  VaASFSkeleton(const VaASFSkeleton& other);
  VaASFSkeleton& operator=(const VaASFSkeleton& other);
  ~VaASFSkeleton();

  void clear();

  VaASFRoot* findRoot(const VtStr& name) const;
  VaASFBone* findBone(const VtStr& name) const;
  VaASFNode* findNode(const VtStr& name) const;
  VaASFBone* findBoneById(int id) const;
  VaASFRoot* findRootById(int id) const;
  VaASFNode* findNodeById(int id) const;
  int maxRootId() const;
  int maxBoneId() const;
  int countRootsWithDofs() const;
  int countBonesWithDofs() const;
  int rootsWithOwnLimits() const;
  int bonesWithOwnLimits() const;
  bool rootsShareLimits() const;
  bool bonesShareLimits() const;
  bool rootsReferTo(const VtStr& name) const;
  bool bonesReferTo(const VtStr& name) const;
  bool isAncestor(const VtStr& boneName, const VtStr& ancestorName) const;
  void childBonesOfRoot(const VtStr& rootName, VtDArray<VaASFBone*>& list) const;
  void childBonesOf(const VtStr& boneName, VtDArray<VaASFBone*>& list) const;
  void childBonesOfId(int id, VtDArray<VaASFBone*>& list) const;
  void allNodes(VtDArray<VaASFNode*>& list) const;
  void nodesWithAttributes(VtDArray<VaASFNode*>& list) const;
  VaASFSkin* findSkin(const VtStr& name) const;
  void addSkin(const VaASFSkin& skin) { skins.append(new VaASFSkin(skin)); }
  void setSkinPaths(const VtArray<VtStr>& paths);
  void addBoneCopy(const VaASFBone& bone) { bones.append(new VaASFBone(bone)); }
  void addRootCopy(const VaASFRoot& root) { roots.append(new VaASFRoot(root)); }

  // File angles to radians in the skeleton's angle unit, and back.
  float angleFromFile(float v) const;
  float angleToFile(float x) const;
  // Versions 2.10 and 2.20; an unknown version code is an error (and false).
  bool isVersion2() const;

  // Skin file stamps; false (with an error) for a version without skins of
  // a known kind.
  bool refreshSkinStamps();
  bool skinFilesChanged(bool* changed) const;

  // Reading: the path form clears the process-wide chain and adds
  // "Unable to read '<path>'." on failure; the stream form (also used inside
  // AMC files) judges success by the entries it added. Both leave an empty
  // skeleton after a failure, except where the hierarchy check says not.
  bool read(const char* path);
  bool read(std::istream& in, const VtStr& baseDirectory);

  // Writing: the stream form pushes failures on the chain and answers
  // whether it wrote everything; the path form saves through the compressed
  // stream, which keeps the old file when the save fails.
  bool write(std::ostream& out) const;
  bool write(const char* path) const;
  bool writeHeader(std::ostream& out) const;
  // 16 hexadecimal digits of a digest of the whole written text.
  VtStr signature() const;

  VtDArray<VaASFRoot*> roots;  // owned, reading order
  VtDArray<VaASFBone*> bones;  // owned, reading order
  VtDArray<VtPath> skinPaths;  // version 1.10
  VtDArray<VaASFSkin*> skins;  // version 2, owned
  // Bones list their translations in reverse order as well; false from the
  // reader, copied with the skeleton.
  bool reverseTranslations = false;
};

const char* VaASFDofName(int code);  // null for codes outside 1-10
void VaASFWriteDofName(std::ostream& out, int code);
void VaASFWriteDof(std::ostream& out, const VaASFDof& dof);
// -1 for a word that is no dof of that version.
int VaASFDofFromWord(const char* word, float version);

// The rotation of angles (by axis) in an axis order: VtEulerToMatrix with
// the order reversed.
void VaASFAxisToMatrix(VtMatrix3& out, const VtArray<float>& angles, const VtArray<int>& axisOrder);
void VaASFComputeBoneFrames(VtCoordSystem& localOut, VtCoordSystem& frameOut, const VaASFBone& bone,
                            const VtCoordSystem& parentFrame);
void VaASFWriteFixed(std::ostream& out, int decimals, float value);
void VaASFWriteFixed(std::ostream& out, int decimals, double value);

// Number helpers of the reader: "Invalid number." on the given chain (the
// process-wide one for the int) and 0 when nothing converts.
float VaASFParseFloat(const char* token, VtExceptionHandler& handler, bool* ok = nullptr);
float VaASFParseLimit(const char* token, VtExceptionHandler& handler, bool* ok = nullptr);
int VaASFParseInt(const char* token, bool* ok = nullptr);

bool VaASFReadVersion(VaASFTokenizer& reader, float* version);
// A path with its environment references expanded, made absolute against
// base, in a form that resolves to itself again (no repeated or trailing
// separators).
VtStr VaASFResolvePath(const VtStr& text, const VtStr& base);

// Writers of node sections, shared with the AMC writer.
bool VaASFWriteRoot(const VaASFRoot& root, std::ostream& out, const VaASFSkeleton& skeleton);
bool VaASFWriteBone(const VaASFBone& bone, std::ostream& out, const VaASFSkeleton& skeleton);
void VaASFWriteDofList(std::ostream& out, const VaASFDofList& list);
bool VaASFWriteLimits(const VaASFDof& limits, std::ostream& out, bool isRotation,
                      const VaASFSkeleton& skeleton);
void VaASFWriteAngles(std::ostream& out, const VtArray<float>& angles, const VaASFSkeleton& skeleton);
// A named dof list as a begin/end block.
void VaASFWriteDofListBlock(const VaASFDofList& list, std::ostream& out, const VaASFSkeleton& skeleton);
// A listing of the bones with their ids and parents, for diagnosis.
std::ostream& VaASFDumpBones(const VaASFSkeleton& skeleton, std::ostream& out);
