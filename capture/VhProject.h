#pragma once
// The capture project: one record that names every file of one capture of
// one subject (problem specification and definition, calibration, raw glob
// data, glob identities, body definitions, limits, search parameters,
// motion, images, models, occlusion map) and a few capture-wide settings.
// It is stored as a ".prj" text file ("Vyr Project File", version 3).
//
// Every stored value is an entry with a fixed type code; the entry table
// ties each code to its file keyword. Setters that change a value add the
// entry's label to the change list, which a successful read or save clears.
// Entries the reader does not know are kept and written back unchanged.
#include <iosfwd>
#include <map>

#include "capture/VhSetupLevel.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtKeyNode.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtFCurveFile.h"
#include "toolkit/math/VtLensDistortion.h"
#include "toolkit/math/VtPoint.h"

class VtAbstractEnv;

// The most cameras one range of a CAMERAS list ("1-16") may span: a range is
// expanded into one entry per camera, and no rig has more.
constexpr int kVhMaxCameraRange = 10000;

// The tangent record that goes with a marker property curve's value type.
template <class T>
struct VhTangentSpecFor;
template <>
struct VhTangentSpecFor<float> {
  typedef VtTangentSpec Type;
};
template <>
struct VhTangentSpecFor<VtPoint> {
  typedef VtPointTangentSpec Type;
};

// Exact comparisons used by the records below (floats with ==).
inline bool VhSameValue(float a, float b) { return a == b; }
inline bool VhSameValue(const VtPoint& a, const VtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
template <class T>
bool VhSameNullable(const VtNullable<T>& a, const VtNullable<T>& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.value() == b.value();
}
template <class T>
bool VhSameArray(const VtArray<T>& a, const VtArray<T>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

class VhProject {
 public:
  // ---- Records ---------------------------------------------------------------

  struct PoseFrame {
    VtStr name;
    int frame = 0;  // 1-based
    bool operator==(const PoseFrame& o) const { return name == o.name && frame == o.frame; }
    bool operator!=(const PoseFrame& o) const { return !(*this == o); }
  };

  struct FrameRange {
    int start = 0;  // 1-based; end before start is allowed
    int end = 0;
    VtStr name;
    bool operator==(const FrameRange& o) const { return start == o.start && end == o.end && name == o.name; }
    bool operator!=(const FrameRange& o) const { return !(*this == o); }
  };

  // Colour 0x00BBGGRR. A null rootName means the selected body.
  struct IdPointColorOverride {
    int color = 0;
    VtStr rootName;
    bool operator==(const IdPointColorOverride& o) const {
      return color == o.color && rootName == o.rootName;
    }
    bool operator!=(const IdPointColorOverride& o) const { return !(*this == o); }
  };

  // T is VtPoint for the marker local curves, float for the weight curves.
  template <class T>
  struct MarkerPropertyFCurve {
    typedef typename VhTangentSpecFor<T>::Type TangentSpec;
    struct Key {
      int frameId = 0;  // >= 1
      T value{};
      VtNullable<TangentSpec> tangents;  // null: the key has none
      bool operator==(const Key& o) const {
        return frameId == o.frameId && VhSameValue(value, o.value) && VhSameNullable(tangents, o.tangents);
      }
      bool operator!=(const Key& o) const { return !(*this == o); }
    };
    int markerId = 0;  // >= 1
    VtDArray<Key> keys;
    bool operator==(const MarkerPropertyFCurve& o) const {
      return markerId == o.markerId && VhSameArray(keys, o.keys);
    }
    bool operator!=(const MarkerPropertyFCurve& o) const { return !(*this == o); }
  };
  typedef MarkerPropertyFCurve<VtPoint> MarkerLocalFCurve;
  typedef MarkerPropertyFCurve<float> MarkerWeightFCurve;

  // How a background movie or image sequence is laid under the view.
  struct BackgroundSettings {
    int frameOffset = 0;
    VtNullable<float> zoomFactor;
    VtNullable<int> xOffset;
    VtNullable<int> yOffset;
    float timeScaleNumerator = 60.0f;
    float timeScaleDenominator = 30.0f;
    bool cycle = false;
    bool enabled = true;
    int rotation = 0;  // 0 none, 1 -90 degrees, 2 90 degrees, 3 180 degrees

    // Stores a settings tag's value (errors on the process-wide chain);
    // handled is false for a tag that is not a settings tag.
    void readTag(const VtStr& tag, const VtStr& value, bool& handled);
    static void write(std::ostream& out, const BackgroundSettings& settings, const VtStr& indent);
    bool operator==(const BackgroundSettings& o) const;
    bool operator!=(const BackgroundSettings& o) const { return !(*this == o); }
  };

  struct BackgroundMovie : BackgroundSettings {
    VtStr movie;  // null: no background movie
    void reset() { *this = BackgroundMovie(); }
    bool operator==(const BackgroundMovie& o) const {
      return BackgroundSettings::operator==(o) && movie == o.movie;
    }
    bool operator!=(const BackgroundMovie& o) const { return !(*this == o); }
  };

  // The background image source of an additional camera: one image, or a
  // numbered sequence in a folder.
  struct BackgroundImages {
    bool single = true;
    VtStr image;
    VtStr dir;
    VtStr fileTemplate;  // the sequence's file-name pattern ("TEMPLATE")
    int start = 0;
    int end = 0;
    int step = 0;
    void reset() { *this = BackgroundImages(); }
    // The image, or the sequence's folder joined with its template.
    VtStr path() const;
    bool operator==(const BackgroundImages& o) const;
    bool operator!=(const BackgroundImages& o) const { return !(*this == o); }
  };

  struct AdditionalCamera {
    int frameOffset = 0;
    VtStr cameraFile;  // null: the camera has no camera file
    float fps = 0.0f;  // 0: not given
    float baseFps = 0.0f;
    VtNullable<int> poseRotOrder;  // rotation-order code 0..5
    int interpMode = 0;            // 0 not given, 1 constant, 2 smooth
    VtStr movie;
    BackgroundImages images;
    BackgroundSettings background;  // shared by the movie and the images
    bool operator==(const AdditionalCamera& o) const;
    bool operator!=(const AdditionalCamera& o) const { return !(*this == o); }
  };

  // ---- Entry table -----------------------------------------------------------

  struct EntryDef {
    int block;                   // 1: a section in braces, 0: a one-line value
    const char* keyword;         // also read
    const char* writtenKeyword;  // null when the keyword is written
    int code;
  };
  static const EntryDef entryTable[];
  static const int entryCount;  // 38

  // The written keyword of a code; a code outside the table ends the process.
  static VtStr entryName(int code);
  // The entry name and a colon, padded with spaces to the key column.
  static VtStr entryKey(int code);
  // The change label of a code; null for entries without one.
  static const char* entryLabel(int code);

  // ---- Life cycle --------------------------------------------------------------

  VhProject();
  ~VhProject();
  VhProject(const VhProject&) = default;
  VhProject& operator=(const VhProject&) = default;

  // Resets the texts, thresholds, pose frames, colour overrides, counts,
  // background movie, change list, maximum point error and floor height;
  // keeps image regions, additional cameras, frame ranges, marker curves,
  // extra entries and the file time.
  void clear();
  bool isEmpty() const;
  // Compares the file name and every entry except the marker weight curves
  // and the frame ranges; the change list, file time and extra entries are
  // not compared either.
  bool operator==(const VhProject& other) const;
  bool operator!=(const VhProject& other) const { return !(*this == other); }

  // Gives the entry its default through its setter.
  void unsetEntry(int code);

  // ---- Fields ------------------------------------------------------------------

  const VtStr& fileName() const { return _fileName; }
  const VtStr& acquisitionHost() const { return _acquisitionHost; }
  const VtStr& problemSpecFile() const { return _problemSpecFile; }
  const VtStr& problemType() const { return _problemType; }
  const VtStr& problemDefFile() const { return _problemDefFile; }
  const VtStr& calibrationFile() const { return _calibrationFile; }
  const VtStr& measuredInstrumentFile() const { return _measuredInstrumentFile; }
  const VtStr& measuredFile() const { return _measuredFile; }
  const VtStr& scaleDefFile() const { return _scaleDefFile; }
  const VtStr& unscaledBodyDefFile() const { return _unscaledBodyDefFile; }
  int numCameras() const { return _numCameras; }
  int framesPerSecond() const { return _framesPerSecond; }
  const VtDArray<short>& thresholds() const { return _thresholds; }
  const std::map<int, VtGlobImageRegion>& globImageRegions() const { return _globImageRegions; }
  const VtDArray<IdPointColorOverride>& colorOverrides() const { return _colorOverrides; }
  const VtDArray<AdditionalCamera>& additionalCameras() const { return _additionalCameras; }
  const VtDArray<MarkerLocalFCurve>& markerLocalFCurves() const { return _markerLocalFCurves; }
  const VtDArray<MarkerWeightFCurve>& markerWeightFCurves() const { return _markerWeightFCurves; }
  const VtDArray<FrameRange>& frameRanges() const { return _frameRanges; }
  const VtStr& firstFrameTimecode() const { return _firstFrameTimecode; }
  const VtStr& rawDataFile() const { return _rawDataFile; }
  const VtStr& globIdFile() const { return _globIdFile; }
  const VtStr& threeDDataFile() const { return _threeDDataFile; }
  const VtStr& imagesDir() const { return _imagesDir; }
  const VtStr& bodyDefFile() const { return _bodyDefFile; }
  const VtStr& limitsFile() const { return _limitsFile; }
  const VtStr& searchParamsFile() const { return _searchParamsFile; }
  const VtStr& estimatedPosition() const { return _estimatedPosition; }
  const VtStr& graphicsModelFile() const { return _graphicsModelFile; }
  const VtStr& graphicMappingFile() const { return _graphicMappingFile; }
  const VtStr& graphicScalingFile() const { return _graphicScalingFile; }
  const VtStr& patternFile() const { return _patternFile; }
  const VtStr& motionFile() const { return _motionFile; }
  const VtStr& occlusionMapFile() const { return _occlusionMapFile; }
  const VtStr& notes() const { return _notes; }
  const VtDArray<PoseFrame>& poseFrames() const { return _poseFrames; }
  const BackgroundMovie& backgroundMovie() const { return _backgroundMovie; }
  float maxPointError() const { return _maxPointError; }
  float floorY() const { return _floorY; }
  // Labels of the entries changed since the last read or save, joined with
  // ", "; null when nothing changed.
  const VtStr& changes() const { return _changes; }
  long long modTime() const { return _modTime; }
  const VtKeyNode& extraEntries() const { return _extraEntries; }

  // ---- Setters -----------------------------------------------------------------
  // A changed value adds the entry's change label.

  // A non-null path is made absolute first.
  void setFileName(const VtStr& path);
  void setAcquisitionHost(const VtStr& v);
  void setProblemSpecFile(const VtStr& v);
  // Also clears the problem definition file (without a label).
  void setProblemType(const VtStr& v);
  void setProblemDefFile(const VtStr& v);
  void setMeasuredInstrumentFile(const VtStr& v);
  void setCalibrationFile(const VtStr& v);
  void setFirstFrameTimecode(const VtStr& v);
  void setMeasuredFile(const VtStr& v);
  void setScaleDefFile(const VtStr& v);
  void setUnscaledBodyDefFile(const VtStr& v);
  void setImagesDir(const VtStr& v);
  void set3DDataFile(const VtStr& v);
  void setBodyDefFile(const VtStr& v);
  void setLimitsFile(const VtStr& v);
  void setSearchParamsFile(const VtStr& v);
  void setEstimatedPosition(const VtStr& v);
  void setGraphicMappingFile(const VtStr& v);
  void setGraphicScalingFile(const VtStr& v);
  void setPatternFile(const VtStr& v);
  void setNotes(const VtStr& v);
  void setOcclusionMapFile(const VtStr& v);
  // These four store the name without a trailing ".gz" or ".Z".
  void setRawDataFile(const VtStr& v);
  void setGlobIdFile(const VtStr& v);
  void setMotionFile(const VtStr& v);
  void setGraphicsModelFile(const VtStr& v);
  void setNumCameras(int n);  // -1: not given
  void setFramesPerSecond(int n);
  void setMaxPointError(float v);
  void setFloorY(float v);
  void setBackgroundMovie(const BackgroundMovie& movie);
  void setColorOverrides(const VtArray<IdPointColorOverride>& overrides);
  void setAdditionalCameras(const VtArray<AdditionalCamera>& cameras);
  void setMarkerLocalFCurves(const VtArray<MarkerLocalFCurve>& curves);
  void setMarkerWeightFCurves(const VtArray<MarkerWeightFCurve>& curves);
  void setFrameRanges(const VtArray<FrameRange>& ranges);
  void setPoseFrames(const VtArray<PoseFrame>& frames);
  // No label for these three.
  void setThresholds(const VtArray<short>& thresholds);
  void addPoseFrame(const PoseFrame& frame);
  void setGlobImageRegion(int camera, const VtGlobImageRegion& region);

  void noteChange(const char* label);

  // ---- Extra entries -----------------------------------------------------------

  // Adds one more entry of that name; an empty value is not kept.
  void addExtraEntry(const VtStr& identifier, const VtStr& value);
  // "" when there is no such entry or it holds no value.
  VtStr extraValue(const VtStr& path) const;
  void setExtraValue(const VtStr& path, const VtStr& value);
  void setExtraValues(const std::map<VtStr, VtStr>& values);
  // Every entry with a value; a repeated name is entered as name2, name3...
  std::map<VtStr, VtStr> extraValues() const;
  bool frameRate(float& out) const;
  bool timecodeRate(float& out) const;
  void setFrameRate(const VtStr& rate);
  void setTimecodeRate(const VtStr& rate);
  void rateValues(std::map<VtStr, VtStr>& values) const;

  // ---- File time ---------------------------------------------------------------

  bool statFile(const char* path);
  bool isModifiedOnDisk() const;

  // ---- The ".prj" file -----------------------------------------------------------

  bool readFile(const VtStr& path);
  // The environment expands an additional camera's movie; section notes go
  // to standard error.
  bool readFile(const VtStr& path, VtAbstractEnv& env);
  bool read(std::istream& in);
  bool read(std::istream& in, VtAbstractEnv& env, std::ostream& messages);
  static bool readHeader(std::istream& in);
  static bool isProjectFile(const char* path);
  bool readEntries(std::istream& in, VtAbstractEnv& env, std::ostream& messages);
  // Parses one entry's text (a line value or a section body).
  void setEntry(int code, const char* text, VtAbstractEnv& env, std::ostream& messages);

  // Saves to the project's own file; the change list is cleared only when
  // the save succeeded.
  bool save();
  // Writes to a temporary file beside the path and puts it in place only
  // when everything was written and closed, so a failed save keeps the old
  // file. The project's file name and change list stay as they are.
  bool writeFile(const char* path);
  // False (with an error on the chain) when the stream failed.
  bool write(std::ostream& out) const;

  // ---- Sections ----------------------------------------------------------------

  static void readColorOverrides(VtArray<IdPointColorOverride>& overrides, std::istream& in,
                                 std::ostream& messages);
  static void readAdditionalCamera(AdditionalCamera& camera, std::istream& in, VtAbstractEnv& env);
  static void readBackgroundImage(BackgroundImages& images, BackgroundSettings& settings, std::istream& in);
  static void readBackgroundImages(BackgroundImages& images, BackgroundSettings& settings, std::istream& in);
  static VtNullable<MarkerLocalFCurve> readMarkerLocalFCurve(std::istream& in);
  static VtNullable<MarkerWeightFCurve> readMarkerWeightFCurve(std::istream& in);
  static bool readTagFloat(const VtStr& tag, const VtStr& value, const char* name, float& out);
  static void warnInvalidValue(const VtStr& tag);
  static void reportSectionError(int code);

  static void writeGlobImageRegions(std::ostream& out, const std::map<int, VtGlobImageRegion>& regions);
  static void writeAdditionalCameras(std::ostream& out, const VtArray<AdditionalCamera>& cameras);
  static void writeFrameRanges(std::ostream& out, const VtArray<FrameRange>& ranges);
  static void writeMarkerLocalFCurves(std::ostream& out, const VtStr& keyword,
                                      const VtArray<MarkerLocalFCurve>& curves);
  static void writeMarkerWeightFCurves(std::ostream& out, const VtStr& keyword,
                                       const VtArray<MarkerWeightFCurve>& curves);

  // ---- Folder layout and default file names -----------------------------------
  // Computed from the entries on every call; nothing is created. The null
  // string means that no name can be formed.

  // The file name's base without ".prj" (n).
  VtStr baseName() const;
  // n before its first '.' (s); null when n starts with '.'.
  VtStr subjectName() const;
  VtStr nameAfterSubject() const;
  // From the problem specification or definition entry, else the type (p).
  VtStr problemName() const;
  VtStr projectDir() const;
  // The folder of the raw data, else the project folder + "/" + n (CF).
  VtStr captureDir() const;
  // CF + "/" + n + suffix.
  VtStr captureFile(const VtStr& suffix) const;
  // The ".gz" or ".Z" form where only that exists.
  VtStr defaultRawDataFile() const;
  VtStr defaultGlobIdFile() const;
  VtStr defaultMotionFile() const;
  VtStr defaultRefinedMotionFile() const;
  VtStr defaultThreeDDataFile() const;  // no compressed look-up
  VtStr defaultRawDataDir() const;
  VtStr defaultGlobIdDir() const;
  VtStr defaultMotionDir() const;
  VtStr rawDataDirOrCaptureDir() const;
  VtStr globIdDirOrCaptureDir() const;
  VtStr threeDDataDir() const;
  VtStr estimatedPositionDir() const;
  VtStr defaultImagesDir() const;
  VtStr markerFile() const;
  VtStr problemSpecDir() const;
  VtStr calibrationDir() const;
  VtStr calibrationOrVolume() const;
  // The raw data's folders below the capture data folder ("2009/jan");
  // empty when there are none.
  VtStr captureSubPath() const;
  VtStr matchCaptureDir(const VtStr& folder) const;
  VtStr defaultScalingFile(VtAbstractEnv& env, std::ostream& errors) const;
  VtStr defaultScalingFile() const;
  VtStr defaultScalingDir() const;
  // Removes the raw data, glob ids, images folder and motion, then the
  // project file, and clears the project. Only files inside the capture
  // folder or the data folder are removed (and a folder only inside the
  // capture folder); a project that names anything elsewhere removes
  // nothing. False with the message set on a failure.
  bool removeCaptureFiles(VtStr& message);

  // ---- Problem set-up default file names ---------------------------------------
  // Rules that consult the problem specification read it anew on each call.
  // A null result with an error on the chain: the name could not be
  // determined; without one: the rule has nothing at that level.

  VtStr defaultGraphicsModelFile() const;
  // The folder of the file; the model folder when there is none (the
  // messages of the failed rule are dropped, the caller's kept).
  VtStr defaultGraphicsModelDir() const;
  VtStr defaultSearchParamsFile() const;
  VtStr defaultSearchParamsFile(VhSetupLevel level) const;
  VtStr defaultSearchParamsDir() const;
  VtStr defaultUnscaledBodyDefFile() const;
  VtStr defaultUnscaledBodyDefDir() const;
  VtStr defaultScaleDefFile() const;
  VtStr defaultScaleDefDir() const;
  VtStr defaultProbDefFile() const;
  // Null, without a message, when neither a problem definition nor a
  // problem type is given.
  VtStr typedProbDefFile() const;
  VtStr defaultLimitsFile() const;
  VtStr defaultLimitsDir() const;
  VtStr problemLimitsDir() const;
  VtStr defaultEstimateFile() const;
  VtStr defaultPredictionFile() const;
  VtStr defaultPredictionDir() const;
  VtStr defaultMeasuredFile() const;
  VtStr defaultMeasuredDir() const;
  VtStr subjectDir() const;
  VtStr defaultPpfFile() const;
  VtStr defaultBodyDefFile(VhSetupLevel level) const;
  VtStr defaultBodyDefDir(VhSetupLevel level) const;
  VtStr defaultProbDefFile(VhSetupLevel level) const;
  VtStr defaultProbDefDir(VhSetupLevel level) const;
  VtStr defaultLimitsFile(VhSetupLevel level) const;
  VtStr defaultLimitsDir(VhSetupLevel level) const;
  VtStr defaultScaleDefFile(VhSetupLevel level) const;
  VtStr defaultScaleDefDir(VhSetupLevel level) const;
  VtStr setupDir(VhSetupLevel level, VtAbstractEnv& env, std::ostream& errors) const;
  VtStr setupDir(VhSetupLevel level) const;
  VtStr setupBodyDefFile(VhSetupLevel level) const;

 private:
  void setText(VtStr& field, const VtStr& value, const char* label);
  void setInt(int& field, int value, const char* label);
  void setFloat(float& field, float value, const char* label);
  void setSection(int code, const char* text, VtAbstractEnv& env, std::ostream& messages);
  void writeEntries(std::ostream& out) const;

  VtStr _fileName;
  VtStr _acquisitionHost;
  VtStr _problemSpecFile;
  VtStr _problemType;
  VtStr _problemDefFile;
  VtStr _calibrationFile;
  VtStr _measuredInstrumentFile;
  VtStr _measuredFile;
  VtStr _scaleDefFile;
  VtStr _unscaledBodyDefFile;
  int _numCameras;
  int _framesPerSecond;
  VtDArray<short> _thresholds;
  std::map<int, VtGlobImageRegion> _globImageRegions;
  VtDArray<IdPointColorOverride> _colorOverrides;
  VtDArray<AdditionalCamera> _additionalCameras;
  VtDArray<MarkerLocalFCurve> _markerLocalFCurves;
  VtDArray<MarkerWeightFCurve> _markerWeightFCurves;
  VtDArray<FrameRange> _frameRanges;
  VtStr _firstFrameTimecode;
  VtStr _rawDataFile;
  VtStr _globIdFile;
  VtStr _threeDDataFile;
  VtStr _imagesDir;
  VtStr _bodyDefFile;
  VtStr _limitsFile;
  VtStr _searchParamsFile;
  VtStr _estimatedPosition;
  VtStr _graphicsModelFile;
  VtStr _graphicMappingFile;
  VtStr _graphicScalingFile;
  VtStr _patternFile;
  VtStr _motionFile;
  VtStr _occlusionMapFile;
  VtStr _notes;
  VtDArray<PoseFrame> _poseFrames;
  BackgroundMovie _backgroundMovie;
  float _maxPointError;
  float _floorY;
  VtStr _changes;
  long long _modTime;
  VtKeyNode _extraEntries;
};
