/*
 * Builds body maps for a skeleton's roots and bones, giving each transform, scale and numeric
 * attribute a system variable number. One counter and one list of group records pass by reference
 * through the whole build, so numbers depend on the order of the walk, and entries of different
 * bones that share a dof group can share a variable. Changing the order of any step renumbers what
 * follows it.
 */
#include "interchange/VaASFMapping.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "toolkit/VtExceptionHandler.h"

// Pads with -1 up to the position: setId(2, 5) on an empty list gives -1, -1, 5. A negative
// position is ignored.
void DOFGroupSV::setId(int position, int id) {
  if (position < 0) return;
  while (ids.count() <= position) ids.append(-1);
  ids[position] = id;
}

// Advances nextId only when a new variable is handed out. With nextId 4 and a group listing rx and
// ry, the first rx gets 4, another bone's rx in that group gets 4 again, and the first ry gets 5,
// leaving nextId at 6.
void VaDOFGroupSysVarId(int& id, int& nextId, const VaASFDof& dofEntry, VtDArray<DOFGroupSV>& groups) {
  const VaASFDofList* group = dofEntry.limitsSource;
  // A code its group does not list has no shared place: it takes a
  // variable of its own, as an entry without a group does.
  const int position = group ? group->indexOf(dofEntry.dof) : -1;
  if (!group || position < 0) {
    id = nextId++;
    return;
  }
  for (DOFGroupSV& g : groups) {
    if (g.group != group) continue;
    if (position >= g.ids.count() || g.ids[position] == -1) g.setId(position, nextId++);
    id = g.ids[position];
    return;
  }
  DOFGroupSV added;
  added.group = group;
  added.setId(position, nextId);
  groups.append(added);
  id = nextId++;
}

VtStr VaAttributeTypeName(const VaASFNode& node, const VtStr& attributeName) {
  const VtStr key = attributeName + ".type";
  const VaASFConst* c = node.findConstant(key);
  // Only a text declares a type; any other kind of ".type" constant counts
  // as no declaration.
  if (!c || !c->isString()) return "float";
  const VtStr& text = static_cast<const VaASFStrConst*>(c)->value;
  if (strcasecmp(text.chars(), "float") == 0) return "float";
  return text;
}

// Names match in any case. An unlisted name yields USER_DEFINED and not numeric; numeric may be
// null when the caller needs just the code.
int VaASFAttributeTypeCode(const VtStr& typeName, bool* numeric) {
  struct Row {
    const char* name;
    int code;
    bool numeric;
  };
  static const Row kRows[] = {
      {"float", VaBodyMapAttribute::FLOAT, true},    {"int", VaBodyMapAttribute::INT, true},
      {"boolean", VaBodyMapAttribute::BOOL, true},   {"double", VaBodyMapAttribute::DOUBLE, false},
      {"string", VaBodyMapAttribute::STRING, false}, {"timecode", VaBodyMapAttribute::TIMECODE, false},
  };
  for (const Row& r : kRows) {
    if (strcasecmp(typeName.chars(), r.name) == 0) {
      if (numeric) *numeric = r.numeric;
      return r.code;
    }
  }
  if (numeric) *numeric = false;
  return VaBodyMapAttribute::USER_DEFINED;
}

namespace {

[[noreturn]] void impossibleDof(const char* text) {
  fputs(text, stderr);
  abort();
}

void checkDofCode(int code) {
  if (code == -1) impossibleDof("Invalid transform type.\n");
  if (code == -2) impossibleDof("Unsupported transform type.\n");
}

// The root at the top of a bone's parent chain; the walk is bounded so a
// skeleton built by hand with a cycle cannot loop.
const VaASFRoot* rootOf(const VaASFBone& bone, int boneCount) {
  const VaASFBone* b = &bone;
  for (int steps = 0; b->parentBone && steps <= boneCount; ++steps) b = b->parentBone;
  // A parent still left here means the step limit ran out, so the null result matches no root and
  // the bone gets no body map.
  return b->parentBone ? nullptr : b->parentRoot;
}

}  // namespace

// Rotations are appended from last entry to first, translations in listed order before them unless
// reversed. Entries tx ty tz rx ry rz give tx ty tz rz ry rx, or rz ry rx tz ty tx with
// reverseTranslations. Variables are numbered in that same order.
void VaBuildASFBodyMap(VaUnlockedBodyMap& bodyMap, int bodyId, int& nextId, VtDArray<DOFGroupSV>& groups,
                       const VaASFNode& node, bool reverseTranslations, bool withAttributes) {
  bodyMap.bodyId = bodyId;
  const VtDArray<VaASFDof*>& entries = node.dofs.entries;
  auto append = [&](int code, const VaASFDof& entry) {
    int id = 0;
    VaDOFGroupSysVarId(id, nextId, entry, groups);
    bodyMap.appendTransform(code, id);
  };
  if (!reverseTranslations) {
    for (const VaASFDof* e : entries) {
      checkDofCode(e->dof);
      if (e->dof >= VA_DOF_TX && e->dof <= VA_DOF_TZ) append(e->dof, *e);
    }
  }
  for (int i = entries.count() - 1; i >= 0; --i) {
    const VaASFDof& e = *entries[i];
    checkDofCode(e.dof);
    if (e.dof >= VA_DOF_TX && e.dof <= VA_DOF_TZ) {
      if (reverseTranslations) append(e.dof, e);
    } else if (e.dof >= VA_DOF_RX && e.dof <= VA_DOF_RZ) {
      append(e.dof, e);
    } else if (e.dof == 7) {
      VtGlobalExceptionHandler().addError(
          "A bone in the asf file contains the 'l' degree\nof freedom which is currently not supported.");
    }
  }
  bodyMap.completeDofs();
  // Scales are numbered after the transforms, in entry order, and take fresh variables without
  // consulting the groups.
  for (const VaASFDof* e : entries) {
    if (e->dof == VA_DOF_SX) bodyMap.scaleXSysVarId = nextId++;
    if (e->dof == VA_DOF_SY) bodyMap.scaleYSysVarId = nextId++;
    if (e->dof == VA_DOF_SZ) bodyMap.scaleZSysVarId = nextId++;
  }
  if (!withAttributes) return;
  for (const VaASFAttr* a : node.attributes) {
    bool numeric = false;
    const int code = VaASFAttributeTypeCode(VaAttributeTypeName(node, a->name), &numeric);
    // Numbering starts at 1, so 0 cannot clash with a variable and marks an attribute that has
    // none.
    bodyMap.addAttribute(VaBodyMapAttribute(a->name, numeric ? nextId++ : 0, code));
  }
}

void VaBuildASFMapping(VaGraphicMapping& mapping, const VaASFSkeleton& skeleton, bool withAttributes) {
  int nextId = 1;
  VtDArray<DOFGroupSV> groups;
  for (const VaASFRoot* root : skeleton.roots) {
    {
      VaExtBodyMap map;
      VaBuildASFBodyMap(map, root->id, nextId, groups, *root, false, withAttributes);
      mapping.addBodyMapCopy(map);
    }
    // Bones are taken root by root, so a root's bones are numbered before the next root begins.
    for (const VaASFBone* bone : skeleton.bones) {
      if (rootOf(*bone, skeleton.bones.count()) != root) continue;
      if (bone->dofs.count() == 0 && bone->attributes.count() == 0) continue;
      VaExtBodyMap map;
      VaBuildASFBodyMap(map, bone->id, nextId, groups, *bone, skeleton.reverseTranslations, withAttributes);
      mapping.addBodyMapCopy(map);
    }
  }
  mapping.updateNumSysVars();
}
