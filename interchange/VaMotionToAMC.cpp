/*
 * Turns a motion back into AMC samples by way of the skeleton's declared channels and the mapping
 * that drives them. VaBuildASFNodeChannels runs first and resolves the node entries to transforms,
 * scale ids and attributes, so the frame loop in VaMotionToAMC only evaluates what was found. The
 * two share parallel arrays: names[j] belongs to sets[j], and each set's lists follow the node's
 * own entry order. Errors go to the process-wide exception chain, and a mark taken at the start
 * tells new ones from old. Samples reach the document after the last frame, so an early return
 * leaves them unset.
 */
#include "interchange/VaMotionToAMC.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "interchange/VaAMCMotion.h"
#include "interchange/VaAMCTimecodes.h"
#include "interchange/VaASFMapping.h"
#include "motion/VaMotionConversion.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Case does not matter. "double" is not among these, so such an attribute is read from the frame's
// text and not through a system variable.
bool isNumericType(const VtStr& t) {
  return !strcasecmp(t.chars(), "float") || !strcasecmp(t.chars(), "boolean") ||
         !strcasecmp(t.chars(), "int");
}

// Relies on the three scale codes being consecutive.
bool isScale(int code) { return code >= VA_DOF_SX && code <= VA_DOF_SZ; }

// Walks from the newest entry back to the mark, which itself is not looked at. Entries that are
// not errors are passed over, and a null mark means the whole chain is searched.
bool errorsSince(const VtExceptionHandler::Entry* mark) {
  for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e && e != mark;
       e = e->next())
    if (e->isError()) return true;
  return false;
}

// The cast to unsigned char is needed because tolower is undefined for a negative char.
VtStr kindName(int kind) {
  std::ostringstream out;
  VaWriteTransformKind(out, kind);
  std::string s = out.str();
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s.c_str();
}

}  // namespace

// Scales are left out of dofCount, while attributeCount takes in attributes of any type. Each
// pointer may be null when the caller has no use for that count.
void VaASFNode::channelCounts(int* dofCount, int* attributeCount, int* numericAttributes) const {
  int d = 0, n = 0;
  for (const VaASFDof* e : dofs.entries) d += isScale(e->dof) ? 0 : 1;
  for (const VaASFAttr* a : attributes) n += isNumericType(VaAttributeTypeName(*this, a->name)) ? 1 : 0;
  if (dofCount) *dofCount = d;
  if (attributeCount) *attributeCount = attributes.count();
  if (numericAttributes) *numericAttributes = n;
}

// Both arrays are cleared first and then grow together, one entry per node kept. After false they
// hold what was gathered up to the failing node, with one name more than sets if the failure came
// inside a node, so the caller must drop them.
bool VaBuildASFNodeChannels(VtDArray<VaASFNodeChannelSet>& channelSets, VtDArray<VtStr>& names,
                            const VaASFSkeleton& skeleton, const VaGraphicMapping& mapping) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  VtDArray<VaASFNode*> nodes;
  skeleton.allNodes(nodes);
  channelSets.clear();
  names.clear();
  for (const VaASFNode* node : nodes) {
    int dofs = 0, attributes = 0, numeric = 0;
    node->channelCounts(&dofs, &attributes, &numeric);
    // Skipped before the name is appended, which keeps names and channelSets at the same index.
    if (dofs == 0 && attributes == 0) continue;
    const VaUnlockedBodyMap* map = mapping.bodyMap(node->id);
    // A node that has only non-numeric attributes passes without a map, since their values come
    // from the frame. That is why the code below still tests map for null.
    if (!map && (node->dofs.count() > 0 || numeric > 0)) {
      chain.addError("No mapping for body id %d.", node->id);
      chain.addError(
          "The number of channels in the AMC does not match the number of channels in the ASF for %s '%s'.",
          node->isRoot() ? "root" : "bone", node->name.chars());
      return false;
    }
    VaASFNodeChannelSet set;
    names.append(node->name);
    for (const VaASFDof* e : node->dofs.entries) {
      // Scales are gathered in the second loop, so they follow the transforms in a group wherever
      // the skeleton lists them.
      if (e->limitsSource || isScale(e->dof)) continue;
      const int code = e->dof;
      // This only prints. A code outside 1 to 6 leaves t null and so ends in the error below.
      if (code <= 0 || code > 10)
        fprintf(stderr, "Invalid dof %d for bone '%s'.\n", code, node->name.chars());
      const VaUnlockedTransform* t = nullptr;
      if (map) {
        const bool driven[7] = {false,
                                map->hasUnlockedTranslationX(),
                                map->hasUnlockedTranslationY(),
                                map->hasUnlockedTranslationZ(),
                                map->hasUnlockedRotationX(),
                                map->hasUnlockedRotationY(),
                                map->hasUnlockedRotationZ()};
        // The range test must stand first, as it keeps the index inside driven[7]. A transform the
        // map holds but does not drive counts as absent.
        if (code >= 1 && code <= 6 && driven[code]) t = map->findTransformForDof(code);
      }
      if (!t) {
        const VtStr dofName = VaDofName(code);
        chain.addError("No \"%s\" transform exists.", dofName.chars() ? dofName.chars() : "");
        chain.addError(
            "The degrees of freedom in the mapping do not match the degrees of freedom in the ASF for '%s'.",
            node->name.chars());
        return false;
      }
      set.transforms.append(t);
      // Only codes 1 to 6 get this far, so a code from VA_DOF_RX up is a rotation. The flag shares
      // its index with the transform and selects angle or length units when the value is written.
      set.rotationFlags.append(code >= VA_DOF_RX);
    }
    for (const VaASFDof* e : node->dofs.entries) {
      // An axis the node does not declare keeps id 0, which the writer takes as no scale channel.
      if (e->limitsSource || !map) continue;
      if (e->dof == VA_DOF_SX) set.scaleIds[0] = map->scaleXSysVarId;
      if (e->dof == VA_DOF_SY) set.scaleIds[1] = map->scaleYSysVarId;
      if (e->dof == VA_DOF_SZ) set.scaleIds[2] = map->scaleZSysVarId;
    }
    for (const VaASFAttr* a : node->attributes) {
      if (!isNumericType(VaAttributeTypeName(*node, a->name))) {
        // The null holds the place, so that set.attributes[a] still matches node->attributes[a]
        // when the frames are written.
        set.attributes.append(nullptr);
        continue;
      }
      const VaBodyMapAttribute* m = map ? map->findAttribute(a->name) : nullptr;
      if (!m) {
        chain.addError("No \"%s\" float attribute exists.", a->name.chars());
        chain.addError(
            "The float attributes in the mapping does not match the float attributes in the ASF for '%s'.",
            node->name.chars());
        return false;
      }
      set.attributes.append(m);
    }
    channelSets.append(set);
  }
  return true;
}

// A null header leaves the one already in amc in use. The order matters: header, units and
// timecode specs are settled before the frames are read, because the loop converts and writes by
// them.
void VaMotionToAMC(VaAMCData& amc, const VaASFSkeleton& skeleton, const VaAMCHeader* header,
                   const VtDArray<VtTimecodeStream>& streams, const VaGraphicMapping& mapping,
                   const VaMotion& motion) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Taken before any work, so that errors raised while the timecode streams are put in also stop
  // the conversion, but older ones on the chain do not.
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  if (header) amc.header = *header;
  delete amc.header.effectiveUnits;
  // Built after the header is copied in, since the units come from skeleton and header together.
  // The header holds this raw pointer, hence the delete before it is replaced.
  amc.header.effectiveUnits = new VaASFUnits(skeleton, amc.header);
  const VaASFUnits units = *amc.header.effectiveUnits;
  VaPutAMCTimecodeStreams(amc.header, streams, motion);
  VtDArray<VaASFNodeChannelSet> sets;
  VtDArray<VtStr> names;
  if (!VaBuildASFNodeChannels(sets, names, skeleton, mapping) || errorsSince(mark)) return;
  std::map<std::string, const VaASFNode*> byName;
  // emplace keeps the first entry of a name, so a root wins over a bone called the same.
  for (const VaASFRoot* r : skeleton.roots) byName.emplace(r->name.chars(), r);
  for (const VaASFBone* b : skeleton.bones) byName.emplace(b->name.chars(), b);
  // The small tolerance lets a version held as a float fall slightly under 2.1 and still count.
  // From there on channel values carry their kind's name.
  const bool named = amc.header.version >= 2.1f - 0.0001f;
  const float angleFactor = units.angle.effectiveFactor();
  VtDArray<VaAMCSample> samples;
  for (int fi = 0; fi < motion.frameCount(); ++fi) {
    const VaFrame& frame = *motion.frameAt(fi);
    VtDArray<VaAMCDOFGroup> groups;
    for (int j = 0; j < sets.count(); ++j) {
      const VaASFNodeChannelSet& set = sets[j];
      auto it = byName.find(names[j].chars());
      const VaASFNode* node = it == byName.end() ? nullptr : it->second;
      VaAMCDOFGroup group;
      for (int i = 0; i < set.transforms.count(); ++i) {
        const VaUnlockedTransform& t = *set.transforms[i];
        for (int id : VaTransformSysVarIds(t)) {
          // Ids count from 1, so one equal to numSysVars() is the last valid one. The check comes
          // before t.value(frame) reads the variables.
          if (id > frame.numSysVars()) {
            chain.addError(
                "The dofs for skeleton node \"%s\" specifies a system variable id (%d) that is not in the "
                "motion.  The last system variable id of the motion is %d.",
                names[j].chars(), id, frame.numSysVars());
            return;
          }
        }
        float v = t.value(frame);
        if (set.rotationFlags[i]) {
          // The model's angles are radians. With angleFactor 1 and code 1, 1.5707964 becomes 90;
          // with angleFactor 2 it becomes 45.
          v = v / angleFactor;
          if (units.angle.code == 1) v *= 57.295776f;
        } else {
          v = units.lengthFromInches(v);
        }
        VaAMCChannelValue value;
        value.kind = VaAMCDouble;
        value.number = v;
        if (named) value.name = kindName(t.canonicalIndex());
        group.values.append(value);
      }
      for (int axis = 0; axis < 3; ++axis) {
        if (set.scaleIds[axis] <= 0) continue;
        VaAMCChannelValue value;
        // Starts at 1, so a scale that the call leaves unset is written as no scaling.
        float s = 1;
        frame.scaleValue(set.scaleIds[axis], &s);
        value.number = s;
        group.values.append(value);
      }
      for (int a = 0; node && a < node->attributes.count(); ++a) {
        const VtStr& name = node->attributes[a]->name;
        const VtStr type = VaAttributeTypeName(*node, name);
        VaAMCChannelValue value;
        value.name = name;
        const VaBodyMapAttribute* m = a < set.attributes.count() ? set.attributes[a] : nullptr;
        if (isNumericType(type) && m) {
          const int id = m->sysVarId;
          // Id 5 reads values[4]. An id outside the frame gives 0 here, where a transform's id
          // would end the conversion with an error.
          value.number = id >= 1 && id <= frame.numSysVars() ? frame.values[id - 1].value : 0.0f;
        } else {
          // An attribute named grip is looked up as "$$a_grip". A frame without that text gives an
          // unknown value and no error.
          const VtStr text = frame.attributes.get(VtStr("$$a_") + name);
          if (text.isNull()) {
            value.unknown = true;
          } else if (!strcasecmp(type.chars(), "string")) {
            value.kind = VaAMCString;
            value.text = text;
          } else if (!strcasecmp(type.chars(), "double")) {
            double d = 0;
            if (text.toDouble(&d))
              value.number = d;
            else
              value.unknown = true;
          } else if (strcasecmp(type.chars(), "float") != 0) {
            value.kind = VaAMCWord;
            value.text = text;
          } else {
            float f = 0;
            if (text.toFloat(&f))
              value.number = f;
            else
              value.unknown = true;
          }
        }
        group.values.append(value);
      }
      groups.append(group);
    }
    VaAMCSample sample;
    sample.number = frame.id;
    sample.setDOFGroups(groups);
    for (const VaAMCTimecodeSpec& spec : amc.header.timecodeSpecs) {
      const bool specDropFrame = !spec.rateUnknown && !spec.dropFrameUnknown && spec.dropFrame;
      VaAMCTimecodeValue tc;
      // Starts out unknown and is replaced only by a timecode that was found and read, so each
      // spec gets an entry and the list stays in step with timecodeSpecs.
      tc.unknown = true;
      tc.subframe = -1;
      tc.dropFrame = specDropFrame;
      if (spec.name == "master") {
        if (frame.hasTimecode("master")) {
          tc.unknown = false;
          tc.time = frame.masterTimecode.value();
          // Only a true fraction counts: 0.5 is kept, while 0 or 1 leaves the -1 that stands for
          // no subframe.
          if (frame.subframe > 0 && frame.subframe < 1) tc.subframe = frame.subframe;
        }
      } else {
        const VtStr text = frame.attributes.get(VtStr("$$tc_") + spec.name);
        if (!text.isNull()) {
          const VtExceptionHandler::Entry* before = chain.newestEntry();
          std::istringstream in(text.chars());
          bool adjusted = false;
          VaAMCTimecodeValue read;
          // The reader may report an error and still return true, so both are tested. The
          // drop-frame flag is then taken from the spec and not from the text.
          if (VaAMCReadTimecodeValue(read, in, spec, &adjusted) && !errorsSince(before)) {
            tc = read;
            tc.dropFrame = specDropFrame;
          } else {
            tc.unknown = true;
          }
        }
      }
      sample.timecodes.append(tc);
    }
    if (const VaTagValueList* list = frame.attributes.list()) {
      for (int i = 0; i < list->count(); ++i) {
        const VaTagValue& p = list->at(i);
        // Tags starting with "$$" carry the attributes and timecodes handled above; copying them
        // would put them in the sample twice.
        if (strncmp(p.tag.chars(), "$$", 2) != 0) sample.attributes.set(p.tag, p.value);
      }
    }
    samples.append(sample);
  }
  // Must wait until the frame loop is done, because byName is searched with the root's real name.
  if (skeleton.roots.count() > 0 && !named && skeleton.isVersion2()) {
    for (VtStr& n : names) {
      if (n == skeleton.roots[0]->name) {
        n = "root";
        break;
      }
    }
  }
  amc.setSamples(samples);
  amc.setBoneNames(names);
  amc.bindASF(skeleton);
  VtDArray<VtStr> withSubframes;
  for (const VtTimecodeStream& s : streams)
    if (s.spareFlag) withSubframes.append(s.name);
  amc.keepSubframes(withSubframes);
  float rate = 0;
  // A motion without a rate leaves the header's samplesPerSecond as it was.
  if (motion.getFrameRate(&rate)) amc.header.samplesPerSecond = rate;
}
