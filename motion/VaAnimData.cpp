/*
 * Keeps one animation's file entries, settings and user values, together with a tree of sub
 * animations that it owns. setPathEntry, setUserValue and setTimecodeStreams compare old and new
 * and report a change to setModified, which tells the clients only when the modified state flips.
 * Assignment runs through clear and copyEntriesTo, so the target gives up its old content before
 * the new arrives. kind selects the motion file and the entries that isEmpty and checkFiles look
 * at. The stream list starts with a master stream, which constructors and resets put there.
 */
#include "motion/VaAnimData.h"

#include <cstdarg>
#include <cstdio>

#include "capture/VhErrorScope.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

// The factor to inches: 0.39370078 is 1 / 2.54. For skeleton units it is the reciprocal of x, so x
// must not be zero. Other unit values count as inches.
float VaSkinUnitFactor(int units, float x) {
  if (units == VA_SKIN_SKELETON_UNITS) return 1.0f / x;
  if (units == VA_SKIN_CENTIMETERS) return 0.39370078f;
  return 1.0f;
}

// ------------------------------------------------------------- lifetime

VaAnimData::VaAnimData() { timecodeStreams.append(defaultMasterStream()); }

// Clients are not copied, so nobody is told while the new object is filled.
VaAnimData::VaAnimData(const VaAnimData& other) : modified(other.modified) {
  timecodeStreams.append(defaultMasterStream());
  *this = other;
}

VaAnimData& VaAnimData::operator=(const VaAnimData& other) {
  // Needed because copyEntriesTo clears its target first, which would wipe the source in a
  // self-assignment.
  if (this == &other) return *this;
  other.copyEntriesTo(*this);
  // copyEntriesTo leaves the sub animations out, so they are added here. Each is copied with its
  // own subtree, and the two trees share no objects.
  for (const VaAnimData* sub : other.subAnimations) subAnimations.append(new VaAnimData(*sub));
  return *this;
}

VaAnimData::~VaAnimData() {
  // A client may remove itself while it is told.
  const VtDArray<Client*> told(clients);
  // Clients are told before clear runs, so they can still read the entries during the call.
  for (Client* c : told) c->animDataDeleted(*this);
  clear();
  marker = 0;
}

// The client list and the modified flags are not touched and no client is told. A caller that
// needs the change noticed goes through setModified, as copyEntriesTo does.
void VaAnimData::clear() {
  for (VtPath* p : {&wavefrontObj, &model, &mapping, &motion, &scaling, &emgData, &emgMap, &asf, &amc, &htr,
                    &bvh, &skin, &audioFile})
    *p = VtPath();
  fileName = VtStr();
  parentBody = VtStr();
  notes = VtStr();
  frameRate.setNull();
  skinUnits.setNull();
  audioOffset.setNull();
  linearUnits = VA_SKIN_INCHES;
  resetTimecodeStreams();
  userData.name = VtStr();
  userData.clear();
  // Sub animations are owned, so pointers from addSubAnimation end here. Each destructor in turn
  // tells its own clients and clears its own subs.
  for (VaAnimData* sub : subAnimations) delete sub;
  subAnimations.clear();
}

void VaAnimData::copyEntriesTo(VaAnimData& t) const {
  // The target loses its sub animations here and gets none back, so operator= appends them
  // afterwards. A new member has to be added to the list below to be part of copies.
  t.clear();
  t.fileName = fileName;
  t.parentBody = parentBody;
  t.kind = kind;
  t.wavefrontObj = wavefrontObj;
  t.model = model;
  t.mapping = mapping;
  t.motion = motion;
  t.scaling = scaling;
  t.emgData = emgData;
  t.emgMap = emgMap;
  t.asf = asf;
  t.amc = amc;
  t.htr = htr;
  t.bvh = bvh;
  t.skin = skin;
  t.audioFile = audioFile;
  t.frameRate = frameRate;
  t.skinUnits = skinUnits;
  t.audioOffset = audioOffset;
  t.additionalSkins = additionalSkins;
  t.replaceTransformsWithAmcValues = replaceTransformsWithAmcValues;
  t.replaceFrameOffsetWithAmcValue = replaceFrameOffsetWithAmcValue;
  t.enabledSkinsSet = enabledSkinsSet;
  t.enabledSkins = enabledSkins;
  t.linearUnits = linearUnits;
  t.audioEnabled = audioEnabled;
  t.audioTimecodeRate = audioTimecodeRate;
  t.audioModified = audioModified;
  t.notes = notes;
  t.timecodeStreams = timecodeStreams;
  t.userData = userData;
  // Comes last so that clients of the target who are told of a change already see the new entries.
  t.setModified(modified);
}

// ------------------------------------------------------ modified state

void VaAnimData::setModified(bool m) {
  // isModified is compared before and after instead of the flag alone, so clients hear only of
  // real changes. Calling this with true twice in a row tells them once.
  const bool before = isModified();
  modified = m;
  // Being unmodified covers the audio flag as well, so saving state is reset in one call.
  if (!m) audioModified = false;
  const bool after = isModified();
  if (after == before) return;
  // A copy of the list is walked because a client may remove itself while it is told.
  const VtDArray<Client*> told(clients);
  for (Client* c : told) {
    if (after)
      c->animDataModified(*this);
    else
      c->animDataUnmodified(*this);
  }
}

void VaAnimData::removeClient(Client* c) {
  for (int i = 0; i < clients.count(); ++i)
    if (clients[i] == c) {
      // Returning at once matters, as the later entries have moved down. Only the first match is
      // taken out, and an unknown client is ignored.
      clients.removeAt(i);
      return;
    }
}

bool VaAnimData::hasClient(Client* c) const {
  for (Client* x : clients)
    if (x == c) return true;
  return false;
}

VaAnimData* VaAnimData::addSubAnimation() {
  // The new object belongs to this one. The returned pointer is good until clear, an assignment to
  // this object or its destruction.
  VaAnimData* sub = new VaAnimData;
  subAnimations.append(sub);
  return sub;
}

int VaAnimData::countAnimations() const {
  // Counts this animation too, so one without subs gives 1. With two subs, one of which has a sub
  // of its own, the result is 4.
  int n = 1;
  for (const VaAnimData* sub : subAnimations) n += sub->countAnimations();
  return n;
}

// ---------------------------------------------------------- file entries

void VaAnimData::setPathEntry(VtPath& entry, const char* path) {
  // The stamp is set to 0 even when the path stays the same, so it counts as unknown until
  // refreshStamps reads it again. Only a different path marks the animation as modified.
  const VtStr text(path);
  if (text != entry.path) setModified(true);
  entry.path = text;
  entry.modTime = 0;
}

VtPath VaAnimData::motionFile() const {
  // HTR has no case of its own and falls under default. setMotionFile uses the same mapping, and
  // the two have to stay in step, or a path set there would not be found here.
  switch (kind) {
    case VA_ANIM_ZENTU:
      return motion;
    case VA_ANIM_ASF:
      return amc;
    case VA_ANIM_BVH:
      return bvh;
    default:
      return htr;
  }
}

void VaAnimData::setMotionFile(const char* path) {
  switch (kind) {
    case VA_ANIM_ZENTU:
      setPathEntry(motion, path);
      break;
    case VA_ANIM_ASF:
      setPathEntry(amc, path);
      break;
    case VA_ANIM_BVH:
      setPathEntry(bvh, path);
      break;
    default:
      setPathEntry(htr, path);
      break;
  }
}

float VaAnimData::skinUnitFactor(float x) const {
  switch (kind) {
    case VA_ANIM_ASF:
      // Without stated units an ASF skin is taken to be in skeleton units, while HTR and BVH skins
      // without units are left unscaled.
      return skinUnits.isNull() ? 1.0f / x : VaSkinUnitFactor(skinUnits.value(), x);
    case VA_ANIM_HTR:
      if (skinUnits.isNull()) return 1.0f;
      return VaSkinUnitFactor(skinUnits.value(), x);
    case VA_ANIM_BVH:
      if (skinUnits.isNull()) return 1.0f;
      // Skeleton units are not supported for BVH. The break leads to the error below and a factor
      // of 1, as it does for kinds without a case.
      if (skinUnits.value() == VA_SKIN_SKELETON_UNITS) break;
      return skinUnits.value() == VA_SKIN_CENTIMETERS ? 0.39370078f : 1.0f;
    default:
      break;
  }
  VtReportError("Invalid case for switch statement.");
  return 1.0f;
}

// ----------------------------------------------------------- user values

const VtKeyNode* VaAnimData::findUserValue(const VtStr& key) const {
  const VtKeyNode* n = userData.find(key);
  // A node with neither a value nor children counts as absent, so callers need to test only for
  // null.
  if (!n || (n->value.isNull() && n->children.empty())) return nullptr;
  return n;
}

namespace {

bool isPlacementKey(const VtStr& key) { return key == "TRANSLATION" || key == "ROTATION" || key == "SCALE"; }

// Three floats and nothing else; the messages of a placement value.
bool parsePlacement(const VtStr& key, const VtStr& text, VtPoint& out) {
  // Set before parsing, so that an error reported by the parser fails the value even if it did
  // return a point.
  VhErrorMark mark;
  VtStr rest = text;
  VtPoint p = out;
  const bool read = rest.parsePoint(&p);
  // out is replaced as soon as three floats are read, before the remaining checks. For "1 2 3 4"
  // it holds (1, 2, 3) although the result is false.
  if (read) out = p;
  rest.trimLeft(false).trimRight();
  if (!read || !rest.isEmpty() || mark.errorSince()) {
    VtReportError("Invalid value \"%s\" for %s.", text.chars(), key.chars());
    return false;
  }
  // A scale of zero would flatten the animation and a negative one would mirror it, so both are
  // refused. Translation and rotation take any sign.
  if (key == "SCALE" && (out.x <= 0 || out.y <= 0 || out.z <= 0)) {
    VtReportError("Animation SCALE components must be greater than zero.");
    return false;
  }
  return true;
}

}  // namespace

bool VaAnimData::setUserValue(const VtStr& key, const VtStr& text) {
  // A bad placement is turned down before anything is changed. Empty text skips the check because
  // it is how a value is taken away.
  if (!text.isEmpty() && isPlacementKey(key)) {
    VtPoint p;
    if (!parsePlacement(key, text, p)) return false;
  }
  if (key == "WAVEFRONT_OBJ") {
    if (!text.isEmpty()) {
      // The path entry gets the expanded text, while the user value below keeps the variables as
      // written. An unchanged path is left alone and so keeps its stamp.
      VtStr expanded = text;
      expanded.expandEnv();
      if (expanded != wavefrontObj.path) {
        wavefrontObj = VtPath(expanded);
        setModified(true);
      }
    } else if (!wavefrontObj.path.isNull()) {
      wavefrontObj = VtPath();
      setModified(true);
    }
  }
  // The whole tree is copied and compared, so storing a value that is already there does not mark
  // the animation as modified.
  const VtKeyNode before(userData);
  userData.setValue(key, text.isNull() ? VtStr("") : text);
  if (!(userData == before)) setModified(true);
  return true;
}

bool VaAnimData::setUserValuef(const VtStr& key, const char* format, ...) {
  // Formatted text is limited to 1023 characters; vsnprintf cuts off what is longer and still ends
  // the string.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return setUserValue(key, buffer);
}

// Works on the tree directly: unlike setUserValue with empty text, it neither changes the modified
// state nor touches the wavefrontObj entry.
void VaAnimData::removeUserValue(const VtStr& key) { userData.setValue(key, ""); }

VtStr VaAnimData::name() const {
  const VtKeyNode* n = findUserValue("NAME");
  return n ? n->value : VtStr();
}

int VaAnimData::frameOffset() const {
  const VtKeyNode* n = findUserValue("FRAME_OFFSET");
  int v = 0;
  // A missing offset and one that is no integer both read as 0.
  if (!n || !n->value.toInt(&v)) return 0;
  return v;
}

void VaAnimData::setFrameOffset(int n) {
  if (n == frameOffset()) return;
  // Zero is the default, so it is stored as empty text and not as "0".
  if (n != 0)
    setUserValuef("FRAME_OFFSET", "%d", n);
  else
    setUserValue("FRAME_OFFSET", "");
  setModified(true);
}

VtStr VaAnimData::wavefrontObjUnits() const {
  const VtKeyNode* n = findUserValue("WAVEFRONT_OBJ_UNITS");
  return n ? n->value : VtStr();
}

void VaAnimData::setWavefrontObj(const VtStr& path) {
  if (path.isNull()) {
    setUserValue("WAVEFRONT_OBJ", "");
    return;
  }
  // The path is stored in terms of the data directory variable. setUserValue expands it again for
  // the wavefrontObj entry, so the two hold different spellings of one file.
  setUserValue("WAVEFRONT_OBJ", VtStrPathToStore(path, VtDataDirVariable()));
}

bool VaAnimData::getPlacement(const char* key, VtPoint& out) const {
  const bool scale = std::strcmp(key, "SCALE") == 0;
  // The neutral value is 1 for a scale and 0 for the rest. An absent entry yields it and counts as
  // success; false means that an entry exists but cannot be used.
  out = scale ? VtPoint(1, 1, 1) : VtPoint(0, 0, 0);
  const VtKeyNode* n = findUserValue(key);
  if (!n) return true;
  return parsePlacement(key, n->value, out);
}

void VaAnimData::setPlacement(const char* key, const VtPoint& p) {
  const bool scale = std::strcmp(key, "SCALE") == 0;
  const float d = scale ? 1.0f : 0.0f;
  VtStr text = "";
  // A neutral placement is stored as empty text, so a translation of (0, 0, 0) leaves no value
  // while (1.5, 0, 0) becomes "1.5 0 0". Nine significant digits bring each float back exactly.
  if (!(p.x == d && p.y == d && p.z == d))
    text.format("%.9g %.9g %.9g", double(p.x), double(p.y), double(p.z));
  VtPoint old;
  getPlacement(key, old);
  // A scale that is not greater than zero is refused here, and the old value stays.
  if (!setUserValue(key, text)) return;
  if (old.x != p.x || old.y != p.y || old.z != p.z) setModified(true);
}

// ---------------------------------------------------------------- streams

VtTimecodeStream VaAnimData::defaultMasterStream() {
  VtTimecodeStream s;
  s.name = "master";
  s.framesPerSecond = 30.0f;
  s.dropFrame = 0;
  return s;
}

VtTimecodeStream* VaAnimData::findTimecodeStream(const VtStr& name) {
  // The result points into the array, so it must not be kept across changes to the streams. An
  // unknown name gives null.
  for (VtTimecodeStream& s : timecodeStreams)
    if (s.name == name) return &s;
  return nullptr;
}

bool VaAnimData::setMasterStreamValue(bool flag, float value) {
  VtTimecodeStream* master = findTimecodeStream("master");
  if (!master) return false;
  master->spareFloat = value;
  master->spareInt = flag ? 1 : 0;
  return true;
}

bool VaAnimData::hasDefaultTimecodeStreams() const {
  return timecodeStreams.count() == 1 && timecodeStreams[0] == defaultMasterStream();
}

void VaAnimData::resetTimecodeStreams() {
  timecodeStreams.clear();
  timecodeStreams.append(defaultMasterStream());
}

void VaAnimData::setTimecodeStreams(const VtDArray<VtTimecodeStream>& streams) {
  // The list is emptied further down, which would destroy the input if it were the member itself.
  if (&streams == &timecodeStreams) return;
  if (streams.count() == timecodeStreams.count()) {
    bool same = true;
    for (int i = 0; i < streams.count() && same; ++i) same = streams[i] == timecodeStreams[i];
    if (same) return;
  }
  // An empty list asks for the default streams, so nothing changes when they are already in place.
  if (streams.count() == 0 && hasDefaultTimecodeStreams()) return;
  setModified(true);
  resetTimecodeStreams();
  for (const VtTimecodeStream& s : streams) {
    // A master in the input overwrites the default one in place and is not appended, so it stays
    // first wherever it stood. {"a", "master"} becomes {"master", "a"}, and {"a"} alone gets the
    // default master in front.
    if (s.name == "master") {
      VtTimecodeStream& master = timecodeStreams[0];
      master.name = s.name;
      master.bodyNames = s.bodyNames;
      master.framesPerSecond = s.framesPerSecond;
      master.dropFrame = s.dropFrame;
      master.spareFloat = s.spareFloat;
      master.spareInt = s.spareInt;
      master.spareFlag = s.spareFlag;
    } else {
      timecodeStreams.append(s);
    }
  }
}

// ---------------------------------------------------------------- queries

bool VaAnimData::hasModelEntries() const {
  for (const VtPath* p : {&model, &mapping, &motion, &scaling, &emgMap, &emgData})
    if (!p->path.isNull()) return true;
  return false;
}

bool VaAnimData::checkMixing(int entryKind) const {
  // Note the sense of the result: true means that the entry is refused and an error has been
  // reported. Entry kinds other than ASF and Zentu pass.
  bool refused = false;
  if (entryKind == VA_ANIM_ASF) refused = kind == VA_ANIM_ZENTU || hasModelEntries();
  if (entryKind == VA_ANIM_ZENTU) refused = kind == VA_ANIM_ASF || hasAsfOrAmc();
  if (refused) VtReportError("Invalid mixing of ASF, Zentu, HTR, or BVH elements.");
  return refused;
}

bool VaAnimData::isEmpty() const {
  auto none = [](const VtPath& p) { return p.path.isNull(); };
  // Paths count only if they belong to the current kind, so an htr path does not keep a BVH
  // animation from being empty. Frame rate, EMG, audio and user values count for each kind.
  if (kind == VA_ANIM_ZENTU && !(none(model) && none(mapping) && none(motion) && none(scaling))) return false;
  if (!frameRate.isNull() || !none(emgData) || !none(emgMap)) return false;
  if (kind == VA_ANIM_ASF && !(none(asf) && none(amc))) return false;
  if (kind == VA_ANIM_HTR && !(none(htr) && none(skin))) return false;
  if (kind == VA_ANIM_BVH && !(none(bvh) && none(skin))) return false;
  if (!none(audioFile) || !audioOffset.isNull()) return false;
  return userData.children.empty();
}

namespace {

template <class T>
bool sameNullable(const VtNullable<T>& a, const VtNullable<T>& b) {
  // Settles the null cases first, so that value is read only when both sides have one. Two nulls
  // are equal; a null and a value are not.
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  return a.value() == b.value();
}

bool samePath(const VtPath& a, const VtPath& b, bool stamps) {
  return a.path == b.path && (!stamps || a.modTime == b.modTime);
}

}  // namespace

bool VaAnimData::equals(const VaAnimData& o, bool subs, bool fileNameToo, bool userDataToo, bool stamps,
                        bool modifiedToo) const {
  if (&o == this) return true;
  if (fileNameToo && fileName != o.fileName) return false;
  if (parentBody != o.parentBody || kind != o.kind) return false;
  if (modifiedToo && modified != o.modified) return false;
  if (subs) {
    if (subAnimations.count() != o.subAnimations.count()) return false;
    // The flags of this call govern the top level only. Sub animations are compared in order and
    // with everything switched on.
    for (int i = 0; i < subAnimations.count(); ++i)
      if (!subAnimations[i]->equals(*o.subAnimations[i], true, true, true, true, true)) return false;
  }
  // A list of member pointers, so that each entry is compared in the same way on both objects. The
  // audio file is not in it and is compared further down.
  const VtPath VaAnimData::*paths[] = {&VaAnimData::wavefrontObj, &VaAnimData::model,   &VaAnimData::mapping,
                                       &VaAnimData::motion,       &VaAnimData::scaling, &VaAnimData::emgMap,
                                       &VaAnimData::emgData,      &VaAnimData::asf,     &VaAnimData::amc,
                                       &VaAnimData::htr,          &VaAnimData::bvh,     &VaAnimData::skin};
  for (auto p : paths)
    if (!samePath(this->*p, o.*p, stamps)) return false;
  if (!sameNullable(frameRate, o.frameRate) || !sameNullable(skinUnits, o.skinUnits) ||
      !sameNullable(audioOffset, o.audioOffset))
    return false;
  if (linearUnits != o.linearUnits || notes != o.notes || audioFile.path != o.audioFile.path ||
      audioFile.modTime != o.audioFile.modTime || audioEnabled != o.audioEnabled ||
      audioTimecodeRate != o.audioTimecodeRate)
    return false;
  if (timecodeStreams.count() != o.timecodeStreams.count()) return false;
  for (int i = 0; i < timecodeStreams.count(); ++i)
    if (!(timecodeStreams[i] == o.timecodeStreams[i])) return false;
  if (enabledSkinsSet != o.enabledSkinsSet || enabledSkins.count() != o.enabledSkins.count()) return false;
  for (int i = 0; i < enabledSkins.count(); ++i)
    if (enabledSkins[i] != o.enabledSkins[i]) return false;
  if (userDataToo) {
    if (userData.children.size() != o.userData.children.size()) return false;
    for (size_t i = 0; i < userData.children.size(); ++i)
      if (!(userData.children[i] == o.userData.children[i])) return false;
  }
  return true;
}

bool VaIsReadablePath(const VtStr& path, bool tryCompressed) {
  return VtCheckReadable(tryCompressed ? VtFindCompressedFile(path) : path);
}

bool VaAnimData::checkFiles(bool missingMotionIsWarning) const {
  struct Entry {
    const VtPath* path;
    bool compressed;
    bool isMotion;
  };
  // Four is the largest number of entries a kind needs, which is Zentu's. Another entry there
  // needs a larger array.
  Entry entries[4];
  int n = 0;
  if (kind == VA_ANIM_ZENTU) {
    entries[n++] = {&model, true, false};
    entries[n++] = {&mapping, false, false};
    entries[n++] = {&motion, true, true};
    entries[n++] = {&scaling, false, false};
  } else if (kind == VA_ANIM_ASF) {
    entries[n++] = {&asf, false, false};
    entries[n++] = {&amc, true, true};
  } else {
    // For HTR and BVH the one file is not marked as motion, so its absence is an error even when
    // missing motion is let through.
    entries[n++] = {kind == VA_ANIM_BVH ? &bvh : &htr, true, false};
  }
  for (int i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    if (e.path->path.isNull()) continue;
    // Taken before the check, so that only the messages raised by this file are downgraded and
    // earlier errors keep their level.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    if (VaIsReadablePath(e.path->path, e.compressed)) continue;
    if (e.isMotion && missingMotionIsWarning) {
      // A missing file leaves two messages; both become warnings.
      VtDowngradeErrorsSince(mark);
      continue;
    }
    return false;
  }
  for (const VaAnimData* sub : subAnimations) {
    // The sub animation's own file is tested before the files it names.
    if (!sub->fileName.isNull() && !VtCheckReadable(sub->fileName)) return false;
    if (!sub->checkFiles(missingMotionIsWarning) && !sub->fileName.isNull()) {
      VtReportError("Unable to read \"%s\".", sub->fileName.chars());
      return false;
    }
  }
  return true;
}

void VaAnimData::refreshStamps() {
  struct Entry {
    VtPath* path;
    bool compressed;
  };
  // The flag tells whether a compressed version of the file may stand in for it. For the entries
  // that checkFiles also looks at, the flags agree with those used there.
  const Entry entries[] = {{&wavefrontObj, false}, {&model, true},    {&mapping, false}, {&motion, true},
                           {&scaling, false},      {&emgData, false}, {&emgMap, false},  {&asf, false},
                           {&amc, true},           {&htr, true},      {&bvh, true},      {&skin, true},
                           {&audioFile, false}};
  for (const Entry& e : entries)
    if (!e.path->path.isNull()) e.path->modTime = VtFileModTime(e.path->path, e.compressed);
}
