#pragma once
// Marker definitions as the Tovera marker file holds them: markers and
// marker paths that stand free in space, anims (animated models, nested)
// whose objects are bound to one of their bodies by name, and computed
// markers that name the markers they are made from by id. The definitions
// are held, copied, searched, read and written; nothing here evaluates a
// computed marker. The file form is in problem/VhToveraMarkerFile.h.
#include <cstdint>
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"

// A plane shown with a marker. The file leaves out a plane equal to the
// default in every field.
struct VtMDPlane {
  VtPoint normal{0.0f, 1.0f, 0.0f};
  VtPoint perpendicular{0.0f, 0.0f, -1.0f};
  float width = 12.0f;
  float length = 12.0f;
  bool enabled = false;

  bool isDefault() const;
};

// One point of a path.
struct VtMDPosition {
  int frame = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Root of the object tree. Objects held by a definition live on the heap.
class VtMDObj {
 public:
  // Set by every constructor, cleared by the destructor.
  static constexpr uint64_t kMarkerWord = 0x999AA0;

  virtual ~VtMDObj();
  virtual bool isBound() const { return false; }
  virtual bool isMarker() const { return false; }
  virtual bool isPath() const { return false; }
  virtual bool isComputed() const { return false; }
  // A heap copy of the object in its own class; the caller owns it.
  virtual VtMDObj* clone() const = 0;

  uint64_t markerWord() const { return markerWord_; }

 private:
  uint64_t markerWord_;

 public:
  VtStr id;    // as the file gives it; computed markers refer to objects by it
  VtStr name;  // display name

 protected:
  VtMDObj();
  VtMDObj(const VtMDObj& other);
  VtMDObj& operator=(const VtMDObj& other);
};

class VtMDMarker : public VtMDObj {
 public:
  bool isMarker() const override { return true; }
  VtMDMarker* clone() const override = 0;
  // Takes a keyword the common marker reader does not know. Failures go on
  // the global error chain; the result only says whether it was taken.
  virtual bool readTag(const VtStr& tag, const VtStr& value);

 protected:
  VtMDMarker() = default;
  VtMDMarker(const VtMDMarker&) = default;
  VtMDMarker& operator=(const VtMDMarker&) = default;
};

class VtMDUnboundMarker : public VtMDMarker {
 public:
  VtMDUnboundMarker() = default;
  VtMDUnboundMarker(const VtMDUnboundMarker&) = default;
  VtMDUnboundMarker& operator=(const VtMDUnboundMarker&) = default;
  bool isBound() const override { return false; }
  VtMDUnboundMarker* clone() const override { return new VtMDUnboundMarker(*this); }

  VtPoint position;
  VtMDPlane plane;
};

class VtMDBoundMarker : public VtMDUnboundMarker {
 public:
  VtMDBoundMarker() = default;
  VtMDBoundMarker(const VtMDBoundMarker&) = default;
  VtMDBoundMarker& operator=(const VtMDBoundMarker&) = default;
  bool isBound() const override { return true; }
  VtMDBoundMarker* clone() const override { return new VtMDBoundMarker(*this); }
  // BODY_NAME.
  bool readTag(const VtStr& tag, const VtStr& value) override;

  VtStr bodyName;  // a body of the enclosing anim
};

class VtMDPath : public VtMDObj {
 public:
  bool isPath() const override { return true; }
  VtMDPath* clone() const override = 0;
  // As VtMDMarker::readTag.
  virtual bool readTag(const VtStr& tag, const VtStr& value);

 protected:
  VtMDPath() = default;
  VtMDPath(const VtMDPath&) = default;
  VtMDPath& operator=(const VtMDPath&) = default;
};

class VtMDUnboundPath : public VtMDPath {
 public:
  VtMDUnboundPath();
  VtMDUnboundPath(const VtMDUnboundPath& other);
  VtMDUnboundPath& operator=(const VtMDUnboundPath& other);
  bool isBound() const override { return false; }
  VtMDUnboundPath* clone() const override { return new VtMDUnboundPath(*this); }

  // Back to an empty, unnamed path; the id (and a bound path's body and
  // type) stay.
  void reset();
  void addPosition(int frame, float x, float y, float z);

  int firstFrame;
  int lastFrame;
  bool showMarkers;
  bool showLines;
  uint32_t lineColor;              // 0x00RRGGBB
  VtList<VtMDPosition> positions;  // in the order given; frames need not be sorted
};

class VtMDBoundPath : public VtMDUnboundPath {
 public:
  VtMDBoundPath() = default;
  VtMDBoundPath(const VtMDBoundPath&) = default;
  VtMDBoundPath& operator=(const VtMDBoundPath&) = default;
  bool isBound() const override { return true; }
  VtMDBoundPath* clone() const override { return new VtMDBoundPath(*this); }
  // TYPE, BODY_NAME and BONE_NAME.
  bool readTag(const VtStr& tag, const VtStr& value) override;

  VtStr bodyName;
  bool relative = false;  // moves with its body; otherwise fixed
};

class VtMDComputed : public VtMDObj {
 public:
  bool isBound() const override { return false; }
  bool isComputed() const override { return true; }
  VtMDComputed* clone() const override = 0;

  virtual bool isLineConstraint() const { return false; }
  virtual bool isComponent() const { return false; }
  virtual bool isScaled() const { return false; }
  virtual bool isAverage() const { return false; }
  virtual bool isMaxDistance() const { return false; }
  // A kind this system does not define; no class answers true.
  virtual bool isCustom() const { return false; }
  virtual bool isGeo() const { return false; }
  // Writes the marker's block at the current indentation.
  virtual std::ostream& write(std::ostream& out) const = 0;

 protected:
  VtMDComputed() = default;
  VtMDComputed(const VtMDComputed&) = default;
  VtMDComputed& operator=(const VtMDComputed&) = default;
};

// Kept on the line through two markers, as near the attractor as it can be.
class VtMDLineConstraintMarker : public VtMDComputed {
 public:
  bool isLineConstraint() const override { return true; }
  VtMDLineConstraintMarker* clone() const override { return new VtMDLineConstraintMarker(*this); }
  std::ostream& write(std::ostream& out) const override;

  VtStr linePoint1;
  VtStr linePoint2;
  VtStr attractor;
};

// Takes its x, y and z from three markers.
class VtMDComponentMarker : public VtMDComputed {
 public:
  bool isComponent() const override { return true; }
  VtMDComponentMarker* clone() const override { return new VtMDComponentMarker(*this); }
  std::ostream& write(std::ostream& out) const override;

  VtStr xMarker;
  VtStr yMarker;
  VtStr zMarker;
};

class VtMDScaledMarker : public VtMDComputed {
 public:
  bool isScaled() const override { return true; }
  VtMDScaledMarker* clone() const override { return new VtMDScaledMarker(*this); }
  std::ostream& write(std::ostream& out) const override;

  VtStr marker;
  float scaleFactor = 1.0f;  // unscaled until a file says otherwise
};

// Follows a marker, kept within a distance of another one.
class VtMDMaxDistanceMarker : public VtMDComputed {
 public:
  bool isMaxDistance() const override { return true; }
  VtMDMaxDistanceMarker* clone() const override { return new VtMDMaxDistanceMarker(*this); }
  std::ostream& write(std::ostream& out) const override;

  VtStr marker;
  VtStr distanceFromMarker;
  float maxDistance = 0.0f;
};

// Weighted average of markers; the two arrays always have the same length
// and no weight is negative.
class VtMDAverageMarker : public VtMDComputed {
 public:
  bool isAverage() const override { return true; }
  VtMDAverageMarker* clone() const override { return new VtMDAverageMarker(*this); }
  std::ostream& write(std::ostream& out) const override;

  void addMarker(const VtStr& markerId, float weight);

  VtArray<VtStr> markers;
  VtArray<float> weights;
};

// A marker carried along by a body of an anim.
class VtMDGeoMarker : public VtMDComputed {
 public:
  bool isGeo() const override { return true; }
  VtMDGeoMarker* clone() const override { return new VtMDGeoMarker(*this); }
  std::ostream& write(std::ostream& out) const override;

  VtStr marker;
  VtStr animId;
  VtStr bodyName;
};

// Only inside an anim; it has no parameters of its own.
class VtMDCenterOfMassMarker final : public VtMDComputed {
 public:
  VtMDCenterOfMassMarker* clone() const override { return new VtMDCenterOfMassMarker(*this); }
  std::ostream& write(std::ostream& out) const override;
};

// An animated model: its bound objects and its nested anims, all owned.
class VtMDAnim {
 public:
  VtMDAnim() = default;
  VtMDAnim(const VtMDAnim& other);
  VtMDAnim& operator=(const VtMDAnim& other);
  ~VtMDAnim() = default;

  // Deletes every child and object and drops the name; the id stays.
  void clear();
  // Bound markers, bound paths and computed markers here and below.
  int objectCount() const;
  bool hasAnyId() const;
  // The first object whose id (name) equals the text exactly, null text
  // matching only null: this anim's bound markers, bound paths, computed
  // markers, then each child depth first. Null when there is none.
  VtMDObj* findById(const VtStr& text) const;
  VtMDObj* findByName(const VtStr& text) const;

  VtList<VtMDAnim> children;
  VtStr name;
  VtStr id;
  VtList<VtMDBoundMarker> boundMarkers;
  VtList<VtMDBoundPath> boundPaths;
  VtList<VtMDCenterOfMassMarker> computedMarkers;

 private:
  void appendCopiesOf(const VtMDAnim& other);
};

// A whole marker definition.
class VtMDData {
 public:
  VtMDData() = default;
  ~VtMDData();
  VtMDData(const VtMDData&) = delete;
  VtMDData& operator=(const VtMDData&) = delete;

  // The top-level objects plus everything in the root anim.
  int objectCount() const;
  // The first match among the unbound markers, the unbound paths and the
  // computed markers, else the root anim's.
  VtMDObj* findById(const VtStr& text) const;
  VtMDObj* findByName(const VtStr& text) const;
  // Appends the marker and takes ownership of it.
  void addComputedMarker(VtMDComputed* marker);
  // Replaces the computed markers by clones of the other definition's.
  void copyComputedMarkers(const VtMDData& other);

  // The Tovera marker file (problem/VhToveraMarkerFile.cpp). Failures go on
  // the global error chain; each also answers whether it succeeded.
  bool write(std::ostream& out) const;
  // Adds what the stream holds to this definition.
  bool read(std::istream& in);
  bool save(const VtStr& path) const;
  bool load(const VtStr& path);

  VtMDAnim rootAnim;
  VtList<VtMDUnboundMarker> unboundMarkers;
  VtList<VtMDUnboundPath> unboundPaths;
  VtList<VtMDComputed*> computedMarkers;  // owned; every kind but the centre of mass

 private:
  void deleteComputedMarkers();
};
