#pragma once
// The n system variables of one sub-problem: limits, names, prior weights,
// the bones each moves, and the selection, kept both as a flag per variable
// and as an ascending list of the selected 0-based indices with each
// variable's 1-based position in it. Variables are named by id k from 1.
#include <ostream>

#include "toolkit/VtList.h"

class VpBone;

struct VpBoneNode {
  VpBone* bone;
  VpBoneNode* next;
};

class VpVariableSet {
 public:
  VpVariableSet();
  explicit VpVariableSet(unsigned n);
  VpVariableSet(const VpVariableSet& other);
  VpVariableSet& operator=(const VpVariableSet& other);
  ~VpVariableSet();

  void assign(const VpVariableSet& other);
  void resize(unsigned n);
  // Frees everything; safe to repeat.
  void release();

  void setName(unsigned k, const char* name);
  // Does nothing for a selected or non-adjustable variable.
  void select(unsigned k);
  // The weight is stored also when the variable stays unselected.
  void selectWithWeight(unsigned k, double w);
  void deselect(unsigned k);
  void deselectAll();
  void selectAllAdjustable();
  void selectFrom(const VpVariableSet& other);
  void intersect(const VpVariableSet& other);
  void invert();
  // The list and positions from the flags.
  void rebuild();
  // The bone's twist, stretch and transform variables, in that order.
  void selectBoneVariables(const VpBone* bone);
  // Exactly the variables of the bone and of its ancestors.
  void selectForBone(const VpBone* bone);

  void addBone(unsigned k, VpBone* bone);
  // Unlinks the first node holding the bone; returns the new list head.
  VpBoneNode* removeBone(unsigned k, VpBone* bone);
  void freeBoneLists();

  // Ids (from 1) of the selected variables, ascending; the caller owns the list.
  VtList<unsigned>* selectedIdList() const;
  // −1, writing nothing, for k = 0 or k > count; else 0.
  int printVariable(std::ostream& out, unsigned k) const;
  void print(std::ostream& out) const;

  int selectedCount = 0;
  unsigned count = 0;
  VpBoneNode** bones = nullptr;
  int* limitMode = nullptr;  // 0 none, 1 upper, −1 lower, 2 both
  double* lower = nullptr;
  double* lowerSoftness = nullptr;  // < 0: hard
  double* upper = nullptr;
  double* upperSoftness = nullptr;
  char** names = nullptr;
  int* selected = nullptr;
  int* adjustable = nullptr;
  double* weight = nullptr;
  int* position = nullptr;
  unsigned* selectedList = nullptr;

 private:
  void allocate(unsigned n);
};
