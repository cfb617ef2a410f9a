/*
 * Turns a parsed AMC into frames of a VaMotion, one frame per sample number, with each value
 * converted to the unit its system variable uses. Control runs from readAMCFile through
 * setFromAMC, which picks a skeleton and binds the AMC to it, to VaAMCToMotion, which builds the
 * body mapping and chooses the by-channel or the positional conversion. Both conversions fill one
 * array of values that lives across samples, put it into a frame, and then add text attributes,
 * timecodes and the sample's own attributes to that frame. Failures travel through the global
 * exception handler: a caller remembers its newest entry and later looks for errors added after
 * it.
 */
#include "interchange/VaAMCMotion.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>

#include "interchange/VaAMCTimecodes.h"
#include "interchange/VaASFMapping.h"
#include "motion/VaMotionConversion.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

// Sorted and free of duplicates, so a name that turns up in thousands of samples is reported once.
typedef std::set<std::string> NameSet;

// Tags that begin like this are reserved for the conversion itself; attributeTag makes them and
// copySampleAttributes refuses them from a sample.
const char kReservedPrefix[] = "$$";

bool sameNoCase(const VtStr& a, const char* b) { return strcasecmp(a.chars(), b) == 0; }

// Frame attribute tag for a skeleton attribute: a name "grip" becomes "$$a_grip".
VtStr attributeTag(const VtStr& name) { return VtStr("$$a_") + name; }

// Joins all the names into a single warning after the heading, and stays silent for an empty set,
// so the conversions can call it unconditionally at their end.
void reportSet(const char* heading, const NameSet& names) {
  if (names.empty()) return;
  std::string text = heading;
  for (const std::string& n : names) text += " " + n;
  VtReportWarningStr(VtStr(text.c_str()));
}

VtStr doubleText(double v) {
  // Fixed notation with six decimals, so 0.5 gives "0.500000". The largest double needs 309 digits
  // before the point, which still fits the buffer.
  char buf[512];
  snprintf(buf, sizeof buf, "%lf", v);
  return buf;
}

// Takes a float on purpose: the digits written are those of the single precision value, not of the
// double it was stored in.
VtStr floatText(float v) {
  std::ostringstream out;
  VtWriteFloat(out, v);
  return out.str().c_str();
}

VtStr writtenDouble(double v) {
  std::ostringstream out;
  VtWriteDouble(out, v);
  return out.str().c_str();
}

// The units the values are in: those bound to the AMC, else the skeleton's
// under the AMC's own.
struct Converter {
  // Units already bound to the AMC header win; otherwise they are worked out from the skeleton and
  // the header together.
  Converter(const VaASFSkeleton& skeleton, const VaAMCData& amc)
      : units(amc.header.effectiveUnits ? *amc.header.effectiveUnits : VaASFUnits(skeleton, amc.header)) {}
  // Applies the angle factor first and then, for angle code 1, the degree to radian factor. With
  // code 1 and a factor of 1, 90 becomes about 1.5708.
  float rotation(float v) const {
    float r = v * units.angle.effectiveFactor();
    if (units.angle.code == 1) r *= 0.017453292f;
    return r;
  }
  float translation(float v) const { return units.lengthToInches(v); }
  // Scales are stored as the offset from 1, so an unscaled 1 becomes 0 and 1.25 becomes 0.25.
  static float scale(float v) { return v - 1; }
  VaASFUnits units;
};

// The motion's frame of the sample after inserting one from the values.
VaFrame* putFrame(VaMotion& motion, int number, const VtFloatArray& values) {
  // A number the motion already has is updated, any other is inserted. The frame is then looked up
  // again, because the caller has to add attributes to the motion's own frame and not to the local
  // one. The result can be null, and both conversions skip such a sample.
  VaFrame made(number, values);
  if (motion.frame(number))
    motion.updateFrame(made);
  else
    motion.insertFrame(made);
  return motion.frame(number);
}

// Walks from the newest entry back to the mark and ignores warnings. A null mark, taken while the
// chain was empty, makes it look at the whole chain. The mark must be taken before the work it is
// meant to judge.
bool errorsSince(const VtExceptionHandler::Entry* mark) {
  for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e && e != mark;
       e = e->next())
    if (e->isError()) return true;
  return false;
}

}  // namespace

// Version 3 counts as version 2 here. A version other than 1, 2 or 3 adds an error to the global
// handler and still answers false, so callers that test for new errors will stop.
bool VaASFSkeleton::isVersion2() const {
  if (version == 2 || version == 3) return true;
  if (version != 1) VtGlobalExceptionHandler().addError("Invalid case.");
  return false;
}

// Runs after the conversion has set its own "$$" attributes on the frame. Skipping the reserved
// prefix keeps a sample read from a file from overwriting them.
void VaFrame::copySampleAttributes(const VaAMCSample& sample) {
  const VaTagValueList* list = sample.attributes.list();
  if (!list) return;
  for (int i = 0; i < list->count(); ++i) {
    const VaTagValue& p = list->at(i);
    if (strncmp(p.tag.chars(), kReservedPrefix, 2) == 0) continue;
    attributes.set(p.tag, p.value);
  }
}

// The skeleton is the caller's if given, else the header's ASF, else its reference ASF. Binding
// changes the AMC, which is why it is not const. Errors are the only sign of failure, as nothing
// is returned.
void VaMotion::setFromAMC(const VaASFSkeleton* skeleton, VaAMCData& amc, bool withAttributes) {
  if (!skeleton) skeleton = amc.header.asf;
  if (!skeleton) skeleton = amc.header.referenceASF;
  if (!skeleton) {
    VtGlobalExceptionHandler().addError("Animation contains an amc but no asf.");
    return;
  }
  // Taken before binding, so errors left by earlier, unrelated work do not stop this conversion.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  amc.bindASF(*skeleton);
  if (errorsSince(mark)) return;
  VaAMCToMotion(*this, *skeleton, amc.header.referenceASF, amc, withAttributes);
}

// The header and the timecode streams are handed out only after a conversion without errors; on
// failure both outputs stay as they were. The motion itself may by then hold some frames, since a
// conversion can stop at a later sample.
bool VaMotion::readAMCFile(const char* path, const VaASFSkeleton* skeleton, VaAMCHeader* headerOut,
                           VtDArray<VtTimecodeStream>* streamsOut, float skipFraction) {
  VaAMCData amc;
  if (!amc.read(path, skipFraction)) return false;
  // Placed after the read, whose failure is told by its return value, and before setFromAMC, which
  // reports through the handler alone.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  setFromAMC(skeleton, amc, true);
  if (errorsSince(mark)) return false;
  if (headerOut) *headerOut = amc.header;
  if (streamsOut) VaGetAMCTimecodeStreams(*streamsOut, amc);
  return true;
}

// Nothing here clears the motion: samples are put over frames with the same number. The order of
// the tests matters, since mapping errors must end the work before any frame is made.
void VaAMCToMotion(VaMotion& motion, const VaASFSkeleton& skeleton, const VaASFSkeleton* referenceSkeleton,
                   VaAMCData& amc, bool withAttributes) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaGraphicMapping mapping;
  VaBuildASFMapping(mapping, skeleton, withAttributes);
  if (errorsSince(mark)) return;
  // The positional conversion takes the address of the first sample, so an AMC without samples has
  // to leave here.
  if (amc.samples.count() == 0) return;
  if (amc.header.dataFormat == 1)
    VaAMCByChannelToMotion(motion, skeleton, amc, mapping);
  else
    VaAMCPositionalToMotion(motion, skeleton, referenceSkeleton, amc, mapping);
  // A rate of zero or less means the header gives none, and the motion keeps the rate it has.
  if (amc.header.samplesPerSecond > 0) motion.setFrameRate(amc.header.samplesPerSecond);
}

// ---------------------------------------------------------------- by channel

namespace {

// The outcome of looking up one group name. The node is not null once cached, but the body map may
// be, when the mapping has none for that node.
struct CachedNode {
  const VaASFNode* node = nullptr;
  const VaUnlockedBodyMap* bodyMap = nullptr;
};

// A value without a system variable, kept until the frame exists. It points into the sample being
// converted, so it must not outlive that sample's pass through the loop.
struct Deferred {
  const VaASFNode* node;
  const VaAMCChannelValue* value;
};

// An attribute that the body map has and the sample's group did not give.
struct Missing {
  const VaASFNode* node;
  const VaBodyMapAttribute* attribute;
  int bodyId;
};

// The variable a degree-of-freedom channel drives; 0 when its body map has
// nothing on that axis. -1 when the name is no degree of freedom.
int channelSysVarId(const VtStr& name, const VaUnlockedBodyMap* map, int* kind) {
  const char* n = name.chars();
  // Degree-of-freedom names have exactly two characters, a kind and an axis: "rx" gives kind 1 and
  // axis 0, "tz" gives kind 2 and axis 2. Anything else is left to be looked up as an attribute.
  if (!n || strlen(n) != 2) return -1;
  const char a = static_cast<char>(tolower(static_cast<unsigned char>(n[1])));
  if (a != 'x' && a != 'y' && a != 'z') return -1;
  const int axis = a - 'x';
  if (n[0] == 'r' || n[0] == 'R') {
    *kind = 1;
  } else if (n[0] == 't' || n[0] == 'T') {
    *kind = 2;
  } else if (n[0] == 's') {
    *kind = 3;
  } else {
    return -1;
  }
  // The name was a valid channel, so the answer is 0 and not -1; the caller then reports it
  // instead of trying it as an attribute.
  if (!map) return 0;
  if (*kind == 1) {
    const int ids[3] = {map->rotationXSysVarId(), map->rotationYSysVarId(), map->rotationZSysVarId()};
    return ids[axis];
  }
  if (*kind == 2) {
    const int ids[3] = {map->translationXSysVarId(), map->translationYSysVarId(),
                        map->translationZSysVarId()};
    return ids[axis];
  }
  const int ids[3] = {map->scaleXSysVarId, map->scaleYSysVarId, map->scaleZSysVarId};
  return ids[axis];
}

}  // namespace

// Here each value carries its name, so the order of channels within a group does not matter. A
// group name that is neither bone nor root ends the conversion with an error, leaving the frames
// made so far in the motion.
void VaAMCByChannelToMotion(VaMotion& motion, const VaASFSkeleton& skeleton, VaAMCData& amc,
                            const VaGraphicMapping& mapping) {
  const Converter convert(skeleton, amc);
  const int n = mapping.numSysVars;
  VtFloatArray values;
  values.setCount(n);
  // Zeroed once, before the first sample. A channel that a later sample leaves out therefore keeps
  // the value of the sample before it.
  for (int i = 0; i < n; ++i) values[i] = 0;
  // Group names repeat in every sample, so the skeleton is searched once for each distinct
  // spelling of a name.
  std::unordered_map<std::string, CachedNode> cache;
  NameSet missingAttributeNodes, unexpectedNames, floatWrongType, stringWrongType;
  VtDArray<bool> flags;
  // System variable ids count from 1 while the array counts from 0: id 1 writes values[0], id n
  // writes values[n - 1]. Ids outside that range are dropped.
  auto set = [&](int id, float v) {
    if (id >= 1 && id <= n) values[id - 1] = v;
  };
  for (const VaAMCSample& sample : amc.samples) {
    std::vector<Deferred> deferred;
    std::vector<Missing> missing;
    for (const VaAMCDOFGroup& group : sample.groups) {
      const std::string key = group.nameText();
      auto it = cache.find(key);
      if (it == cache.end()) {
        CachedNode c;
        c.node = skeleton.findBone(VtStr(key.c_str()));
        // Bones are searched before roots, so a bone wins when both have the name.
        if (!c.node) c.node = skeleton.findRoot(VtStr(key.c_str()));
        if (!c.node) {
          VtGlobalExceptionHandler().addError("Could not find a bone or root named \"%s\" in the asf.",
                                              key.c_str());
          return;
        }
        c.bodyMap = mapping.bodyMap(c.node->id);
        it = cache.emplace(key, c).first;
      }
      const VaASFNode* node = it->second.node;
      const VaUnlockedBodyMap* map = it->second.bodyMap;
      // One flag for each attribute of the body map; those still false after the group become
      // Missing entries. Without a body map there is nothing to miss.
      std::vector<bool> present(map ? map->attributes.count() : 0, false);
      for (const VaAMCChannelValue& v : group.values) {
        // Only float and double values can drive a degree of freedom; an integer, boolean or text
        // value goes straight to the attribute search below.
        const bool numeric = v.kind == VaAMCFloat || v.kind == VaAMCDouble;
        const float number = v.unknown ? 0.0f : static_cast<float>(v.number);
        int kind = 0;
        const int id = numeric ? channelSysVarId(v.name, map, &kind) : -1;
        if (id >= 0) {
          // A channel with nothing to drive is reported, never written.
          if (id < 1) {
            unexpectedNames.insert(v.name.chars());
            continue;
          }
          set(id, kind == 1   ? convert.rotation(number)
                  : kind == 2 ? convert.translation(number)
                              : Converter::scale(number));
          continue;
        }
        // Filled by the body map's search and read only when that search found an attribute.
        int index = -1;
        // The attribute has to be declared by the skeleton node and also be present in the node's
        // body map; failing either, it is reported as unexpected and ignored.
        const VaBodyMapAttribute* attribute =
            node->findAttribute(v.name) && map ? map->findAttribute(v.name, &index) : nullptr;
        if (!attribute) {
          unexpectedNames.insert(v.name.chars() ? v.name.chars() : "");
          continue;
        }
        present[index] = true;
        // No numeric variable stands behind this attribute, so its value has to wait and become
        // text on the frame.
        if (attribute->sysVarId < 1) {
          deferred.push_back({node, &v});
        } else if (numeric || v.kind == VaAMCInt || v.kind == VaAMCBool) {
          set(attribute->sysVarId, number);
        } else {
          set(attribute->sysVarId, 0);
          floatWrongType.insert(v.name.chars());
        }
      }
      for (size_t a = 0; a < present.size(); ++a)
        if (!present[a]) missing.push_back({node, &map->attributes[static_cast<int>(a)], map->bodyId});
    }
    // The array must be complete at this point, as the frame is made from it. Attributes can be
    // added only from here on, since they belong to the motion's frame.
    VaFrame* frame = putFrame(motion, sample.number, values);
    if (!frame) continue;
    // The same flags are passed for each sample and then to estimateMissingSubframes, so they must
    // live outside the loop.
    frame->setTimecodesFromAMC(flags, amc.header.timecodeSpecs, sample);
    for (const Deferred& d : deferred) {
      const VaAMCChannelValue& v = *d.value;
      const bool declaredString = sameNoCase(VaAttributeTypeName(*d.node, v.name), "string");
      // Stays empty for an unknown value. Strings and words are used as they are, and each numeric
      // kind has its own way of being written.
      VtStr text = "";
      if (!v.unknown) {
        if (v.kind == VaAMCString || v.kind == VaAMCWord)
          text = v.text;
        else if (v.kind == VaAMCDouble)
          text = doubleText(v.number);
        else if (v.kind == VaAMCFloat)
          text = floatText(static_cast<float>(v.number));
        else
          text = writtenDouble(v.number);
      }
      // Catches a mismatch either way: a declared string given as something else, even as an
      // unquoted word, or a quoted string given for another type. It is only reported; the text is
      // still stored below.
      if (declaredString ? v.kind != VaAMCString : v.kind == VaAMCString)
        stringWrongType.insert(v.name.chars());
      frame->attributes.set(attributeTag(v.name), text);
    }
    for (const Missing& m : missing) {
      // Only attributes without a variable get the text "unknown". A numeric one simply keeps its
      // place in the array, yet its node is named in the warning too.
      if (m.attribute->sysVarId == 0)
        frame->attributes.set(attributeTag(VaBodyMapAttributeKey(*m.attribute, m.bodyId)), "unknown");
      missingAttributeNodes.insert(m.node->name.chars());
    }
    frame->copySampleAttributes(sample);
  }
  // Needs the timecodes of all frames, so it comes after the loop.
  motion.estimateMissingSubframes(amc, flags);
  reportSet("Generated missing AMC attribute values for:", missingAttributeNodes);
  reportSet("Ignoring unexpected AMC attribute names:", unexpectedNames);
  reportSet("AMC float attributes with incorect type set to 0:", floatWrongType);
  reportSet("AMC string attributes with incorect value type:", stringWrongType);
}

// ---------------------------------------------------------------- by position

void VaBuildAMCChannelBindings(VtDArray<VaAMCChannelBindingList>& bindings, const VaASFSkeleton& skeleton,
                               const VaASFSkeleton* referenceSkeleton, VaAMCData& amc,
                               VaAMCSample* firstSample, const VaGraphicMapping& mapping,
                               VtStr& rootFromReference, VtStr& unknownNodes, VtStr& rootReplacement) {
  // Works out, once for the whole AMC, which system variable each value position of each node
  // feeds. Entry g of the result belongs to name g of the bone index, and thus to group g of a
  // sample. The three strings tell the caller which special cases occurred; they are left alone
  // when none did. Errors go to the global handler and end the work early.
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  for (const VaASFBone* bone : skeleton.bones) {
    // Counts the dofs without a limitsSource; a bone that has none of those gives no warning when
    // the first sample lacks it.
    int ungrouped = 0;
    for (const VaASFDof* e : bone->dofs.entries) ungrouped += e->limitsSource ? 0 : 1;
    if (ungrouped > 0 && firstSample && !firstSample->dofGroup(bone->name.chars()))
      chain.addWarning(
          "Adding zero values for dofs of bone \"%s\". The AMC does not contain motion for this bone.",
          bone->name.chars());
  }
  const VtDArray<VtStr>& names = amc.boneIndex.names;
  bindings.clear();
  // Each name gets a list, even one that is skipped below, or the indices would no longer match
  // the sample's groups. An empty list tells the conversion to ignore that group.
  for (int i = 0; i < names.count(); ++i) bindings.append(VaAMCChannelBindingList());
  for (int g = 0; g < names.count(); ++g) {
    const VtStr& name = names[g];
    const VaASFNode* node = skeleton.findBone(name);
    if (!node) node = skeleton.findRoot(name);
    if (!node) {
      // An AMC older than 2.1 may call its root "root" while the skeleton names it otherwise; its
      // data then goes to the skeleton's first root. The small tolerance keeps a header version of
      // 2.1 from counting as older.
      if (name == "root" && amc.header.version < 2.1f - 0.0001f && skeleton.roots.count() > 0 &&
          skeleton.isVersion2()) {
        node = skeleton.roots[0];
        rootReplacement = node->name;
      } else if (skeleton.version == 1 && referenceSkeleton) {
        // With a version 1 skeleton, a name that is a root in the reference ASF is bound to the
        // skeleton's first root. Only the first such name is remembered for the warning, and names
        // that are not roots are passed over without being listed.
        const VaASFNode* r = referenceSkeleton->findNode(name);
        if (r && r->isRoot() && skeleton.roots.count() > 0) {
          node = skeleton.roots[0];
          if (rootFromReference.isNull()) rootFromReference = name;
        } else {
          continue;
        }
      } else {
        unknownNodes = unknownNodes.isNull() ? name : unknownNodes + ", " + name;
        continue;
      }
    }
    const VaUnlockedBodyMap* map = mapping.bodyMap(node->id);
    if (!map) {
      chain.addWarning(
          "The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone '%s'.",
          name.chars());
      continue;
    }
    // When there is a reference ASF, it, and not the skeleton, sets how many values the AMC is
    // expected to give for the node.
    const VaASFNode* ref = referenceSkeleton ? referenceSkeleton->findNode(node->name) : nullptr;
    const VaASFNode& sizeNode = ref ? *ref : *node;
    VaAMCChannelBindingList& list = bindings[g];
    // One position for each dof and attribute, so a node with 6 dofs and 2 attributes gets 8.
    // Positions not filled below keep the INT_MAX id, and their values are read but not stored.
    for (int k = 0; k < sizeNode.attributes.count() + sizeNode.dofs.count(); ++k)
      list.append(VaAMCChannelBinding());
    VtDArray<const VaASFDof*> order;
    // Takes the skeleton's own dof entries in the order of the reference ASF; dofs that the
    // skeleton lacks are left out.
    if (ref) {
      for (const VaASFDof* e : ref->dofs.entries) {
        const int at = node->dofs.indexOf(e->dof);
        if (at >= 0) order.append(node->dofs.entries[at]);
      }
      // A differing count or order is only worth a warning, as the binding goes on with the
      // reference order.
      bool same = order.count() == node->dofs.count();
      for (int k = 0; same && k < order.count(); ++k) same = order[k] == node->dofs.entries[k];
      if (!same)
        chain.addWarning("The ASF dof order for \"%s\" does not match the Reference ASF.",
                         node->name.chars());
    } else {
      for (const VaASFDof* e : node->dofs.entries) order.append(e);
    }
    for (int f = 0; f < order.count() && f < list.count(); ++f) {
      const int code = order[f]->dof;
      if (code == -1 || code == -2) {
        // These two codes end the whole process and do not go through the exception handler.
        fputs(code == -1 ? "Invalid transform type.\n" : "Unsupported transform type.\n", stderr);
        abort();
      }
      VaAMCChannelBinding& b = list[f];
      b.node = node;
      int id = 0;
      // Codes 1 to 3 are translations, 4 to 6 rotations and 8 to 10 scales, each in x, y, z order.
      // The flag set beside the id later selects the unit conversion. Any other code leaves the id
      // at 0, which the check after the switch turns into an error.
      switch (code) {
        case 1:
          id = map->translationXSysVarId();
          b.isTranslation = true;
          break;
        case 2:
          id = map->translationYSysVarId();
          b.isTranslation = true;
          break;
        case 3:
          id = map->translationZSysVarId();
          b.isTranslation = true;
          break;
        case 4:
          id = map->rotationXSysVarId();
          b.isRotation = true;
          break;
        case 5:
          id = map->rotationYSysVarId();
          b.isRotation = true;
          break;
        case 6:
          id = map->rotationZSysVarId();
          b.isRotation = true;
          break;
        case 8:
          id = map->scaleXSysVarId;
          b.isScale = true;
          break;
        case 9:
          id = map->scaleYSysVarId;
          b.isScale = true;
          break;
        case 10:
          id = map->scaleZSysVarId;
          b.isScale = true;
          break;
        default:
          break;
      }
      if (id < 1) {
        chain.addError("No %s.", VaDofName(code).chars() ? VaDofName(code).chars() : "");
        chain.addError(
            "The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone '%s'.",
            name.chars());
        // Leaves the remaining nodes unbound; the caller must check for errors before it uses the
        // bindings.
        return;
      }
      b.sysVarId = id;
    }
    VtDArray<const VaASFAttr*> attributes;
    if (ref) {
      for (const VaASFAttr* a : ref->attributes)
        if (const VaASFAttr* own = node->findAttribute(a->name)) attributes.append(own);
      if (attributes.count() != node->attributes.count()) {
        chain.addWarning(
            "The number of attributes (%d) for \"%s\" in the Reference ASF does not match the original "
            "ASF (%d).",
            attributes.count(), node->name.chars(), node->attributes.count());
      } else {
        bool same = true;
        // Both lists point at the skeleton's own attributes, so comparing pointers is enough to
        // compare the order.
        for (int k = 0; same && k < attributes.count(); ++k) same = attributes[k] == node->attributes[k];
        if (!same)
          chain.addWarning(
              "The attribute order for \"%s\" in the Reference ASF does not match the original ASF.",
              node->name.chars());
      }
    } else {
      for (const VaASFAttr* a : node->attributes) attributes.append(a);
    }
    // Attributes follow the dofs in a group: after 6 dofs the first attribute sits at position 6.
    int position = order.count();
    for (const VaASFAttr* a : attributes) {
      const VaBodyMapAttribute* m = map->findAttribute(a->name);
      if (!m || position >= list.count()) continue;
      VaAMCChannelBinding& b = list[position++];
      // May be below 1 for an attribute with no numeric variable; the conversion then stores its
      // value as text under the name kept here.
      b.sysVarId = m->sysVarId;
      b.node = node;
      b.attributeName = a->name;
    }
  }
}

// Values carry no names in this format, so their meaning rests entirely on the bindings built
// before the loop. The AMC must have at least one sample.
void VaAMCPositionalToMotion(VaMotion& motion, const VaASFSkeleton& skeleton,
                             const VaASFSkeleton* referenceSkeleton, VaAMCData& amc,
                             const VaGraphicMapping& mapping) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  VtDArray<VaAMCChannelBindingList> bindings;
  VtStr rootFromReference, unknownNodes, rootReplacement;
  VaBuildAMCChannelBindings(bindings, skeleton, referenceSkeleton, amc, &amc.samples[0], mapping,
                            rootFromReference, unknownNodes, rootReplacement);
  if (errorsSince(mark)) return;
  if (!rootFromReference.isNull())
    chain.addWarning(
        "An AMC 2.x motion was loaded onto an ASF 1.x.  The AMC node named \"%s\" was chosen to match "
        "to the root node of the skeleton based on the AMC's Reference ASF.",
        rootFromReference.chars());
  if (!unknownNodes.isNull())
    chain.addWarning(
        "The following skeleton nodes are specified in the amc but not in the asf.  The motion for "
        "these skeleton nodes will be ignored: %s.",
        unknownNodes.chars());
  if (!rootReplacement.isNull())
    chain.addWarning(
        "An AMC 1.x motion was loaded onto an ASF 2.x which does not contain a root named \"root\".  "
        "The AMC root's data will instead be placed on the ASF root named \"%s\".",
        rootReplacement.chars());
  const Converter convert(skeleton, amc);
  const int n = mapping.numSysVars;
  VtFloatArray values;
  values.setCount(n);
  // Shared by all samples, as in the by-channel conversion: a variable not written by a sample
  // repeats its previous value, or zero at the start.
  for (int i = 0; i < n; ++i) values[i] = 0;
  NameSet missingValues, extraValues;
  VtDArray<VaASFNode*> nodesWithAttributes;
  skeleton.nodesWithAttributes(nodesWithAttributes);
  VtDArray<bool> flags;
  struct Deferred {
    const VaAMCChannelBinding* binding;
    const VaAMCChannelValue* value;
  };
  for (const VaAMCSample& sample : amc.samples) {
    std::vector<Deferred> deferred;
    for (int g = 0; g < sample.groups.count() && g < bindings.count(); ++g) {
      const VaAMCChannelBindingList& list = bindings[g];
      if (list.count() == 0) continue;
      const VaAMCDOFGroup& group = sample.groups[g];
      // z is the count expected and y the count given. With z = 6 and y = 4, the first four are
      // converted, the last two variables keep their earlier values and the node is reported. With
      // y larger, the surplus is ignored.
      const int z = list.count(), y = group.values.count();
      if (z < y) extraValues.insert(group.nameText());
      if (z > y) missingValues.insert(group.nameText());
      for (int i = 0; i < z && i < y; ++i) {
        const VaAMCChannelBinding& b = list[i];
        const VaAMCChannelValue& v = group.values[i];
        if (b.sysVarId < 1) {
          deferred.push_back({&b, &v});
          continue;
        }
        // Unlike the by-channel form, a value of one of these kinds at a numeric position ends the
        // conversion, because the values can no longer be matched to the skeleton. Frames of
        // earlier samples stay in the motion.
        if (v.kind == VaAMCDouble || v.kind == VaAMCString || v.kind == VaAMCWord) {
          const char* kindWord = v.kind == VaAMCDouble   ? "double"
                                 : v.kind == VaAMCString ? "string"
                                                         : "user-defined";
          const VtStr text = v.kind == VaAMCDouble ? doubleText(v.number) : v.text;
          chain.addError("Invalid value \"%s\" for %s. Expecting a floating point value, not %s %s value.",
                         text.chars() ? text.chars() : "", b.node ? b.node->name.chars() : "", "a", kindWord);
          chain.addError("The AMC is incompatible with the ASF.");
          return;
        }
        float number = 0;
        if (!v.unknown) {
          if (v.kind == VaAMCInt)
            number = std::floor(static_cast<float>(v.number) + 0.5f);
          else if (v.kind == VaAMCBool)
            number = v.number != 0 ? 1.0f : 0.0f;
          else
            number = static_cast<float>(v.number);
        }
        if (b.isRotation)
          number = convert.rotation(number);
        else if (b.isTranslation)
          number = convert.translation(number);
        else if (b.isScale)
          number = Converter::scale(number);
        // INT_MAX marks an unused position and has to be tested for. Ids below 1 were deferred
        // above, so the index cannot be negative.
        if (b.sysVarId != INT_MAX && b.sysVarId <= n) values[b.sysVarId - 1] = number;
      }
    }
    VaFrame* frame = putFrame(motion, sample.number, values);
    if (!frame) continue;
    frame->setTimecodesFromAMC(flags, amc.header.timecodeSpecs, sample);
    for (const VaASFNode* node : nodesWithAttributes) {
      for (const VaASFAttr* a : node->attributes) {
        const VtStr type = VaAttributeTypeName(*node, a->name);
        // Attributes declared with a numeric or boolean type are not stored as text.
        if (sameNoCase(type, "float") || sameNoCase(type, "int") || sameNoCase(type, "boolean")) continue;
        for (const Deferred& d : deferred) {
          // A deferred value belongs to this attribute when both the node and the name, compared
          // without regard to case, agree. The same attribute name may occur on several nodes.
          if (d.binding->node != node || d.binding->attributeName.isNull() ||
              strcasecmp(d.binding->attributeName.chars(), a->name.chars()) != 0)
            continue;
          const VaAMCChannelValue& v = *d.value;
          VtStr text = "";
          if (!v.unknown) {
            if (v.kind == VaAMCFloat)
              text = floatText(static_cast<float>(v.number));
            else if (v.kind == VaAMCString || v.kind == VaAMCWord)
              text = v.text;
            else
              text = writtenDouble(v.number);
          }
          frame->attributes.set(attributeTag(d.binding->attributeName), text);
        }
      }
    }
    frame->copySampleAttributes(sample);
  }
  motion.estimateMissingSubframes(amc, flags);
  reportSet("Generated missing AMC values for:", missingValues);
  reportSet("Ignoring extra AMC values specified for:", extraValues);
}
