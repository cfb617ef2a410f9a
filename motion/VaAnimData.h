#pragma once
// What one animation of the 3-D view is made of and where it stands: the
// files of its model, mapping, motion and scaling (or its ASF/AMC, HTR or
// BVH files and skins), frame rate, EMG files, notes, audio, timecode
// streams, placement, free user values and its sub-animations. It holds
// names and settings only; its users load the files.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "interchange/VaASFSkin.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtKeyNode.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"
#include "toolkit/math/VtPoint.h"

// -1 unknown (while reading), 0 model-mapping-motion, 1 ASF/AMC, 2 HTR, 3 BVH.
enum VaAnimKind {
  VA_ANIM_UNKNOWN = -1,
  VA_ANIM_ZENTU = 0,
  VA_ANIM_ASF = 1,
  VA_ANIM_HTR = 2,
  VA_ANIM_BVH = 3
};

// SKIN_UNITS and LINEAR_UNITS: 0 "SkeletonUnits", 1 "Centimeters", 2 "Inches".
enum VaSkinUnits { VA_SKIN_SKELETON_UNITS = 0, VA_SKIN_CENTIMETERS = 1, VA_SKIN_INCHES = 2 };

// 0 gives 1 / x, 1 inches per centimetre, anything else 1.
float VaSkinUnitFactor(int units, float x);

// Inline ANIMATION blocks nested deeper than this are refused.
constexpr int VaMaxInlineAnimDepth = 100;

class VaAnimData {
 public:
  static constexpr uint64_t kMarker = 0xFF11AACC;

  class Client {
   public:
    virtual ~Client() = default;
    virtual void animDataDeleted(VaAnimData& data) = 0;
    virtual void animDataModified(VaAnimData& data) = 0;
    virtual void animDataUnmodified(VaAnimData& data) = 0;
  };

  VaAnimData();
  VaAnimData(const VaAnimData& other);
  VaAnimData& operator=(const VaAnimData& other);
  virtual ~VaAnimData();

  void clear();

  // Modified state (modified or audioModified) and its clients.
  void setModified(bool m);
  bool isModified() const { return modified || audioModified; }
  void addClient(Client* c) { clients.append(c); }
  void removeClient(Client* c);
  bool hasClient(Client* c) const;

  VaAnimData* addSubAnimation();
  int countAnimations() const;

  // File entries.
  void setModel(const char* path) { setPathEntry(model, path); }
  void setMapping(const char* path) { setPathEntry(mapping, path); }
  void setMotion(const char* path) { setPathEntry(motion, path); }
  VtPath motionFile() const;
  void setMotionFile(const char* path);
  float skinUnitFactor(float x) const;

  // User values, by '.'-separated key path.
  const VtKeyNode* findUserValue(const VtStr& key) const;
  // False (nothing changes) when a placement text does not read.
  bool setUserValue(const VtStr& key, const VtStr& text);
  bool setUserValuef(const VtStr& key, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void removeUserValue(const VtStr& key);
  VtStr name() const;
  void setName(const VtStr& name) { setUserValue("NAME", name); }
  int frameOffset() const;
  void setFrameOffset(int n);
  VtStr wavefrontObjUnits() const;
  void setWavefrontObjUnits(const VtStr& units) {
    setUserValue("WAVEFRONT_OBJ_UNITS", units.isNull() ? "" : units);
  }
  void setWavefrontObj(const VtStr& path);
  bool getTranslation(VtPoint& out) const { return getPlacement("TRANSLATION", out); }
  bool getRotation(VtPoint& out) const { return getPlacement("ROTATION", out); }
  bool getScale(VtPoint& out) const { return getPlacement("SCALE", out); }
  void setTranslation(const VtPoint& p) { setPlacement("TRANSLATION", p); }
  void setRotation(const VtPoint& p) { setPlacement("ROTATION", p); }
  void setScale(const VtPoint& p) { setPlacement("SCALE", p); }

  // Timecode streams.
  static VtTimecodeStream defaultMasterStream();
  VtTimecodeStream* findTimecodeStream(const VtStr& name);
  bool setMasterStreamValue(bool flag, float value);
  bool hasDefaultTimecodeStreams() const;
  void resetTimecodeStreams();
  void setTimecodeStreams(const VtDArray<VtTimecodeStream>& streams);

  // Queries.
  bool isEmpty() const;
  bool hasAsfOrAmc() const { return !asf.path.isNull() || !amc.path.isNull(); }
  bool hasModelEntries() const;
  bool hasBvhOrSkin() const { return !bvh.path.isNull() || !skin.path.isNull(); }
  bool hasHtrOrSkin() const { return !htr.path.isNull() || !skin.path.isNull(); }
  // True (after the mixing message) when an entry of the kind is refused.
  bool checkMixing(int entryKind) const;
  bool equals(const VaAnimData& other, bool subAnimationsToo, bool fileNameToo, bool userDataToo,
              bool stampsToo, bool modifiedFlagToo) const;
  bool checkFiles(bool missingMotionIsWarning) const;
  void refreshStamps();

  // The animation file ("Vyr Animation File"). Messages go to the
  // process-wide chain; readFile clears it first.
  void readFile(const VtStr& path);
  void read(std::istream& in);
  void readEntries(std::istream& in);
  void parse(const VtStr& keyword, const VtStr& value, bool isLine);
  void loadSubAnimations();
  bool writeFile(const VtStr& path);
  bool save();
  bool write(std::ostream& out) const;
  // Leaves the stream's number format as it found it.
  bool writeEntries(std::ostream& out, int level) const;

  uint64_t marker = kMarker;
  VtStr fileName;
  VtStr parentBody;
  int kind = VA_ANIM_ZENTU;
  bool modified = false;
  VtDArray<VaAnimData*> subAnimations;  // owned
  VtPath wavefrontObj;
  VtPath model, mapping, motion, scaling;
  VtNullable<float> frameRate;
  VtPath emgMap, emgData;
  VtPath asf, amc;
  VtNullable<int> skinUnits;
  VtPath htr, bvh, skin;
  bool replaceTransformsWithAmcValues = false;
  bool replaceFrameOffsetWithAmcValue = false;
  VtDArray<VaASFSkin> additionalSkins;
  bool enabledSkinsSet = false;
  VtDArray<int> enabledSkins;
  int linearUnits = VA_SKIN_INCHES;
  VtStr notes;
  VtPath audioFile;
  VtNullable<int> audioOffset;
  bool audioEnabled = true;
  int audioTimecodeRate = VT_TC_RATE_29_97;
  bool audioModified = false;
  VtDArray<VtTimecodeStream> timecodeStreams;
  VtKeyNode userData;
  VtDArray<Client*> clients;  // not owned

 private:
  friend class VaAnimFileReader;
  void copyEntriesTo(VaAnimData& target) const;
  void readFileOnChain(const VtStr& path);
  void readEntriesAtDepth(std::istream& in, int depth);
  void parseAtDepth(const VtStr& keyword, const VtStr& value, bool isLine, int depth);
  bool loadSubAnimationsOnChain(const std::vector<std::string>& chain);
  bool writeTo(const VtStr& path, const char* failure);
  void setPathEntry(VtPath& entry, const char* path);
  bool getPlacement(const char* key, VtPoint& out) const;
  void setPlacement(const char* key, const VtPoint& p);
};

// 0 "SkeletonUnits", 2 "Inches", 1 "Centimeters"; anything else reports
// "Invalid value for <keyword>." and gives 0.
int VaParseSkinUnits(const VtStr& value, const VtStr& keyword);
void VaWriteSkinUnits(std::ostream& out, int code);
void VaWriteIndent(std::ostream& out, int level);
// The path with a leading data directory written as its variable.
void VaWritePath(std::ostream& out, const VtStr& path);

// True when the path (or, with tryCompressed, its .gz/.Z form) is readable;
// the reason why not is on the process-wide chain.
bool VaIsReadablePath(const VtStr& path, bool tryCompressed);
