/*
 * Manages per-variable arrays and a selection stored three ways: a flag, an ascending index list
 * and a position in that list. select and deselect update all three in place, while the bulk
 * operations change flags and then call rebuild. Methods taking an id k index with k − 1 and,
 * apart from printVariable, do not check it, so k must lie in 1..count. The set owns its names and
 * bone list nodes, but not the bones.
 */
#include "solver/VpVariableSet.h"

#include <cstring>

#include "solver/VpBone.h"

VpVariableSet::VpVariableSet() = default;

VpVariableSet::VpVariableSet(unsigned n) { allocate(n); }

VpVariableSet::VpVariableSet(const VpVariableSet& other) { assign(other); }

VpVariableSet& VpVariableSet::operator=(const VpVariableSet& other) {
  if (this != &other) assign(other);
  return *this;
}

VpVariableSet::~VpVariableSet() { release(); }

// Does not free earlier arrays, so release must come first. With n = 0 the pointers are left as
// they are, null after a release.
void VpVariableSet::allocate(unsigned n) {
  count = n;
  selectedCount = 0;
  if (n == 0) return;
  bones = new VpBoneNode*[n]();
  limitMode = new int[n]();
  lower = new double[n]();
  lowerSoftness = new double[n];
  upper = new double[n]();
  upperSoftness = new double[n];
  names = new char*[n]();
  selected = new int[n]();
  adjustable = new int[n];
  weight = new double[n];
  position = new int[n]();
  selectedList = new unsigned[n]();
  for (unsigned i = 0; i < n; ++i) {
    lowerSoftness[i] = upperSoftness[i] = -1.0;
    adjustable[i] = 1;
    weight[i] = 1.0;
  }
}

// Names and bone nodes go first, while count and the outer arrays still tell where they are.
void VpVariableSet::release() {
  if (bones) freeBoneLists();
  if (names)
    for (unsigned i = 0; i < count; ++i) delete[] names[i];
  delete[] bones;
  delete[] limitMode;
  delete[] lower;
  delete[] lowerSoftness;
  delete[] upper;
  delete[] upperSoftness;
  delete[] names;
  delete[] selected;
  delete[] adjustable;
  delete[] weight;
  delete[] position;
  delete[] selectedList;
  bones = nullptr;
  limitMode = nullptr;
  lower = lowerSoftness = upper = upperSoftness = weight = nullptr;
  names = nullptr;
  selected = adjustable = position = nullptr;
  selectedList = nullptr;
  count = 0;
  selectedCount = 0;
}

void VpVariableSet::resize(unsigned n) {
  release();
  allocate(n);
}

void VpVariableSet::assign(const VpVariableSet& other) {
  if (this == &other) return;
  release();
  allocate(other.count);
  selectedCount = other.selectedCount;
  for (unsigned i = 0; i < count; ++i) {
    weight[i] = other.weight[i];
    selected[i] = other.selected[i];
    adjustable[i] = other.adjustable[i];
    position[i] = other.position[i];
    selectedList[i] = other.selectedList[i];
    limitMode[i] = other.limitMode[i];
    // Limits are copied where the mode uses them; otherwise the defaults from allocate remain.
    if (limitMode[i] > 0) {
      upper[i] = other.upper[i];
      upperSoftness[i] = other.upperSoftness[i];
    }
    if (limitMode[i] == 2 || limitMode[i] == -1) {
      lower[i] = other.lower[i];
      lowerSoftness[i] = other.lowerSoftness[i];
    }
    if (other.names[i]) setName(i + 1, other.names[i]);
    // The same bones in the same order.
    VpBoneNode** tail = &bones[i];
    // Appends through a tail pointer, because addBone inserts at the head and would reverse the
    // order.
    for (VpBoneNode* n = other.bones[i]; n; n = n->next) {
      *tail = new VpBoneNode{n->bone, nullptr};
      tail = &(*tail)->next;
    }
  }
}

// The old name is deleted before the new one is read, so name must not point to the stored string.
// Null just clears it.
void VpVariableSet::setName(unsigned k, const char* name) {
  delete[] names[k - 1];
  names[k - 1] = nullptr;
  if (!name) return;
  size_t n = std::strlen(name);
  names[k - 1] = new char[n + 1];
  std::memcpy(names[k - 1], name, n + 1);
}

void VpVariableSet::select(unsigned k) {
  unsigned i = k - 1;
  if (selected[i] || !adjustable[i]) return;
  selected[i] = 1;
  // The nearest selected variable below i fixes the insertion slot: its 1-based position equals
  // the 0-based slot after it. With list {1, 4}, selecting k = 4 gives i = 3, j = 1 and at = 1, so
  // the list becomes {1, 3, 4} and the position of index 4 rises from 2 to 3.
  int j = int(i) - 1;
  while (j >= 0 && !selected[j]) --j;
  int at = j >= 0 ? position[j] : 0;
  for (int e = selectedCount; e > at; --e) selectedList[e] = selectedList[e - 1];
  selectedList[at] = i;
  position[i] = at + 1;
  for (unsigned a = i + 1; a < count; ++a)
    if (selected[a]) ++position[a];
  ++selectedCount;
}

void VpVariableSet::selectWithWeight(unsigned k, double w) {
  select(k);
  weight[k - 1] = w;
}

void VpVariableSet::deselect(unsigned k) {
  unsigned i = k - 1;
  if (!selected[i]) return;
  --selectedCount;
  // The count is already lowered, so e + 1 reaches the old last entry and no further. Removing
  // index 3 from {1, 3, 4} leaves {1, 4}.
  for (int e = position[i] - 1; e < selectedCount; ++e) selectedList[e] = selectedList[e + 1];
  selectedList[selectedCount] = 0;
  selected[i] = 0;
  position[i] = 0;
  for (unsigned a = i + 1; a < count; ++a)
    if (selected[a]) --position[a];
}

void VpVariableSet::deselectAll() {
  for (unsigned i = 0; i < count; ++i) selected[i] = 0;
  rebuild();
}

void VpVariableSet::selectAllAdjustable() {
  for (unsigned i = 0; i < count; ++i)
    if (adjustable[i]) selected[i] = 1;
  rebuild();
}

// Adds to the present selection. other must have at least count variables, as also in intersect.
void VpVariableSet::selectFrom(const VpVariableSet& other) {
  for (unsigned i = 0; i < count; ++i)
    if (other.selected[i] && adjustable[i]) selected[i] = 1;
  rebuild();
}

void VpVariableSet::intersect(const VpVariableSet& other) {
  for (unsigned i = 0; i < count; ++i)
    if (!other.selected[i]) selected[i] = 0;
  rebuild();
}

// A variable that is not adjustable ends unselected whatever its flag was.
void VpVariableSet::invert() {
  for (unsigned i = 0; i < count; ++i) selected[i] = selected[i] ? 0 : (adjustable[i] ? 1 : 0);
  rebuild();
}

// Storing the position after the increment makes it 1-based, with 0 for unselected. List entries
// past selectedCount keep old contents, so readers must stop there.
void VpVariableSet::rebuild() {
  selectedCount = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (selected[i]) {
      selectedList[selectedCount++] = i;
      position[i] = selectedCount;
    } else {
      position[i] = 0;
    }
  }
}

// Transforms with varRef −1 are constant and name no variable. One shared by several transforms is
// listed once, since select skips those already chosen.
void VpVariableSet::selectBoneVariables(const VpBone* bone) {
  if (bone->bodyType & 1) select(bone->twistVariable);
  if (bone->bodyType & 2) select(bone->stretchVariable);
  for (const VpTransform* t = bone->firstTransform; t; t = t->next) {
    if (t->varRef > 0)
      select(t->varRef);
    else if (t->varRef <= -2)
      for (int i = 0; i < ~t->varRef; ++i) select(t->varIds[i]);
  }
}

// Clearing first also resets the positions that select relies on. The walk ends at a null parent,
// and a null bone leaves the selection empty.
void VpVariableSet::selectForBone(const VpBone* bone) {
  deselectAll();
  for (const VpBone* b = bone; b; b = b->parent) selectBoneVariables(b);
  rebuild();
}

// Inserts at the head without looking for duplicates, so removeBone takes out the newest entry for
// a bone first.
void VpVariableSet::addBone(unsigned k, VpBone* bone) { bones[k - 1] = new VpBoneNode{bone, bones[k - 1]}; }

VpBoneNode* VpVariableSet::removeBone(unsigned k, VpBone* bone) {
  // p points at the link itself, so the head node needs no special case.
  for (VpBoneNode** p = &bones[k - 1]; *p; p = &(*p)->next)
    if ((*p)->bone == bone) {
      VpBoneNode* gone = *p;
      *p = gone->next;
      delete gone;
      break;
    }
  return bones[k - 1];
}

// Deletes the nodes but not the bones, and leaves each head null, ready for addBone.
void VpVariableSet::freeBoneLists() {
  for (unsigned i = 0; i < count; ++i) {
    while (bones[i]) {
      VpBoneNode* n = bones[i];
      bones[i] = n->next;
      delete n;
    }
  }
}

VtList<unsigned>* VpVariableSet::selectedIdList() const {
  auto* list = new VtList<unsigned>;
  for (int e = 0; e < selectedCount; ++e) list->append(selectedList[e] + 1);
  return list;
}

int VpVariableSet::printVariable(std::ostream& out, unsigned k) const {
  if (k == 0 || k > count) return -1;
  unsigned i = k - 1;
  out << k << "  " << weight[i] << "  " << selected[i] << "  " << position[i] << "  " << limitMode[i];
  // Only the limits in force are printed, lower before upper, so the number of columns depends on
  // limitMode.
  if (limitMode[i] == 2 || limitMode[i] == -1) out << "  " << lower[i];
  if (limitMode[i] > 0) out << "  " << upper[i];
  if (names[i]) out << "  " << names[i];
  return 0;
}

void VpVariableSet::print(std::ostream& out) const {
  out << count << "  " << selectedCount << std::endl;
  for (unsigned k = 1; k <= count; ++k) {
    printVariable(out, k);
    if (k < count) out << std::endl;
  }
}
